// Helpers of the loader's tests: a loader folder with the stand-in program, the stand-in's report, boxes
// recorded and answered, and steps run from the message loop while the loader waits.
#pragma once

#include "TestSupport.h"

#include "platform/win32/WinTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace loadertest {

// What the stand-in wrote about itself; Read is false while it has written nothing.
struct TStandInReport {
  bool Read = false;
  int Pid = 0;
  QStringList Args;
  QString Cwd;
  std::vector<int> Fds;
  QString Marker;
};
TStandInReport ReadStandInReport(const QString& path);

// Waits until the file exists, watching its folder for new entries (no polling); false after the time.
bool WaitForFile(const QString& path, int timeoutMs);

// A copy of the stand-in program at the path (folders made as needed), with the given mode bits.
void CopyStandIn(const QString& path, unsigned mode = 0755);

// A box as it was shown; question boxes (MB_YESNO) are answered with gAnswer, every other with IDOK.
struct TShownBox {
  QString Text;
  QString Caption;
  UINT Flags = 0;
};
inline std::vector<TShownBox> gShown;
inline int gAnswer = IDNO;
int AnswerBox(HWND owner, const QString& text, const QString& caption, UINT flags);

// Steps run one per pass of the message loop, each from a message posted once the previous one has run.
// Steps still due when the script is freed never run.
class TStepScript {
 public:
  TStepScript();
  ~TStepScript();
  TStepScript(const TStepScript&) = delete;
  TStepScript& operator=(const TStepScript&) = delete;

  TStepScript& Do(std::function<void()> step);
  // A step that runs again on the next pass until it answers true, at most a few thousand times.
  TStepScript& Until(std::function<bool()> step);
  // Posts the first step.
  void Start();
  bool Finished() const { return FNext >= FSteps.size(); }
  // How many steps ran.
  size_t Ran() const { return FNext; }

  static long long Call(void* self);

 private:
  void Tick();

  void* FWindow = nullptr;
  std::vector<std::function<bool()>> FSteps;
  size_t FNext = 0;
  int FTries = 0;
};

// A synthetic mouse move over the window, as the pointer would make it.
void MoveMouseOver(HWND window, int x, int y);

}  // namespace loadertest
