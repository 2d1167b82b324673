/*
 * Checks which link addresses count as openable, and that refusing one shows exactly one message
 * naming it, captured by a replacement message box procedure.
 */
#include "page/ParaObject.h"

#include "common/Utils.h"

#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList gShownTexts;
// Answers IDOK at once, so no dialog waits for a user.
int RecordBox(HWND, const QString& text, const QString&, UINT) {
  gShownTexts << text;
  return IDOK;
}

TEST(LinkUrl, OnlyWebAndMailAddressesAreOpened) {
  // Scheme case and outer spaces are tolerated, but a bare scheme such as "mailto:" is refused, as
  // is a line feed inside an otherwise good address.
  struct {
    const char* Url;
    bool Openable;
  } cases[] = {
      {"http://example.org/a?b=1", true},
      {"HTTPS://example.org", true},
      {" https://example.org/x ", true},
      {"mailto:someone@example.org", true},
      {"http://", false},
      {"mailto:", false},
      {"file:///etc/passwd", false},
      {"/home/reader/file.sh", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"-x http://example.org", false},
      {"http://example.org/\nfile:///x", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsOpenableLinkUrl(QString::fromUtf8(c.Url)), c.Openable) << c.Url;
}

TEST(LinkUrl, RefusedAddressIsReportedOnce) {
  gShownTexts.clear();
  SetMessageBoxProc(&RecordBox);
  EXPECT_TRUE(CheckLinkUrl(QStringLiteral("https://example.org")));
  EXPECT_TRUE(gShownTexts.isEmpty());
  EXPECT_FALSE(CheckLinkUrl(QStringLiteral("file:///bin/sh")));
  // Restored before the ASSERT, which leaves the test on failure and would keep RecordBox
  // installed.
  SetMessageBoxProc(nullptr);
  ASSERT_EQ(gShownTexts.size(), 1);
  EXPECT_TRUE(gShownTexts[0].contains(QStringLiteral("file:///bin/sh")));
}

}  // namespace
