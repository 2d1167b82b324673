// A message-box hook for tests: the fixture installs RecordBox with SetMessageBoxProc (common/Utils.h) and
// clears gBoxes in its set-up; each box the code under test shows is recorded and answered with OK.
#pragma once

#include "platform/win32/WinTypes.h"

#include <QString>

#include <vector>

namespace testsupport {

struct BoxCall {
  QString text, caption;
  UINT flags;
};

// The boxes shown since the list was last cleared, oldest first. One list per test program; the fixtures
// that use it clear it before each test.
inline std::vector<BoxCall> gBoxes;

inline int RecordBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gBoxes.push_back({text, caption, flags});
  return IDOK;
}

}  // namespace testsupport
