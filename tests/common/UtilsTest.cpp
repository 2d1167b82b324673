#include "common/Utils.h"

#include "common/ResStrings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Call {
  QString text;
  QString caption;
  UINT flags;
};
std::vector<Call> gCalls;
int gAnswer = IDOK;

int RecordingBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gCalls.push_back({text, caption, flags});
  return gAnswer;
}

class MessageBoxHook : public testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    SetMessageBoxProc(&RecordingBox);
  }
  void TearDown() override { SetMessageBoxProc(nullptr); }
};

TEST_F(MessageBoxHook, VariantsResolveTheirResourceStrings) {
  gAnswer = IDNO;
  EXPECT_EQ(ShowMessageBox(QStringLiteral("t"), QStringLiteral("c"), MB_ICONERROR), IDNO);
  EXPECT_EQ(ShowMessageBoxResCaption(QStringLiteral("texto"), SResError, MB_ICONERROR), IDNO);
  ShowMessageBoxRes(31776, SResError, MB_ICONERROR);
  ShowMessageBoxFmt(32868, SResError, QStringLiteral("a.prj"), MB_ICONERROR);
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(gCalls[1].caption, QStringLiteral("Error"));
  EXPECT_EQ(gCalls[1].text, QStringLiteral("texto"));
  EXPECT_EQ(gCalls[2].text, QStringLiteral("Incorrect version of the configuration file."));
  EXPECT_EQ(gCalls[3].text, QStringLiteral("The following file cannot be opened: 'a.prj'"));
  EXPECT_EQ(gCalls[3].flags, MB_ICONERROR);
}

TEST_F(MessageBoxHook, AskYesNoIsTrueOnlyForYes) {
  gAnswer = IDYES;
  EXPECT_TRUE(AskYesNo(QStringLiteral("¿Seguro?"), QStringLiteral("Pregunta")));
  EXPECT_EQ(gCalls.back().flags, 0x24u);
  gAnswer = IDNO;
  EXPECT_FALSE(AskYesNo(QStringLiteral("¿Seguro?"), QStringLiteral("Pregunta")));
}

TEST(FormatResText, ReplacesEachPlaceholder) {
  EXPECT_EQ(FormatResText(QStringLiteral("The '%s' code is already on the list"), QStringLiteral("a")),
            QStringLiteral("The 'a' code is already on the list"));
  EXPECT_EQ(FormatResText(QStringLiteral("%s/%s %d 100%"), QStringLiteral("x")), QStringLiteral("x/x %d 100%"));
}

}  // namespace
