/*
 * Checks the services that page controls share: counted drawing resources, text folding, action
 * words, data file paths, picture storage and text box drawing. Each test runs inside one
 * acquisition of the control resources, made in SetUp and released in TearDown. The language and
 * style tables have their own user count and are observed through makers that write a log.
 * Settings and makers are global, so a test that changes them puts them back before it ends.
 */
#include "common/ListObject.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Graphics.h"

#include "PageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace Gdiplus;

namespace {

class CtrlCommonTest : public ::testing::Test {
 protected:
  // This acquisition is the outer user, which keeps the shared objects alive when a test acquires
  // and releases them again.
  void SetUp() override { InitControlResources(); }
  void TearDown() override { FreeControlResources(); }
};

TEST_F(CtrlCommonTest, SharedObjectsCarryTheirColoursAndStyles) {
  InitControlResources();  // nested start-ups share one set of objects
  Color c;
  LightBorderPen->GetColor(&c);
  EXPECT_EQ(c.GetValue(), 0xFFC0C0C0u);
  DarkBorderPen->GetColor(&c);
  EXPECT_EQ(c.GetValue(), 0xFF808080u);
  EXPECT_EQ(DotPen->GetDashStyle(), DashStyleDot);
  NoticeBackBrush->GetColor(&c);
  // The alpha of 0x20 makes this white only about one eighth opaque.
  EXPECT_EQ(c.GetValue(), 0x20FFFFFFu);
  EXPECT_EQ(SmallBoldFont->GetStyle(), FontStyleBold);
  EXPECT_EQ(SmallBoldFont->GetSize(), 10.0f);
  ASSERT_NE(GeoDotImage1, nullptr);
  EXPECT_EQ(GeoDotImage1->GetWidth(), 12u);
  EXPECT_NE(ArrowCursor, nullptr);
  // The program's own drawn cursors exist beside the system arrow and are freed with the resources.
  for (HCURSOR cursor : {HandCursor, ReadingPointCursor, NoteCursor, PanCursor, PanDragCursor}) {
    EXPECT_NE(cursor, nullptr);
    EXPECT_NE(cursor, ArrowCursor);
  }
  EXPECT_NE(HandCursor, PanCursor);
  FreeControlResources();
  EXPECT_NE(BlackBrush, nullptr);  // the outer user still holds them
  EXPECT_NE(HandCursor, nullptr);
}

TEST_F(CtrlCommonTest, FoldAccentsFoldsGraveAndAcuteOnly) {
  // The text is changed in place, letter for letter. The tail with tilde, diaeresis, circumflex
  // and cedilla must stay as it is; in Spanish, for one, ñ is a letter of its own.
  QString text = QStringLiteral("ÀÁÈÉÌÍÒÓÙÚàáèéìíòóùúÝý ñÑüÂâç");
  FoldAccents(text);
  EXPECT_EQ(text, QStringLiteral("AAEEIIOOUUaaeeiioouuYy ñÑüÂâç"));
}

TEST_F(CtrlCommonTest, ButtonActionWordsIgnoreLetterCase) {
  EXPECT_EQ(FindButtonActionCode(QStringLiteral("corregir")), 140);
  // 0 is the code of a known word and -1 means unknown, so a caller has to test for a negative
  // result and not for zero.
  EXPECT_EQ(FindButtonActionCode(QStringLiteral("Ninguna")), 0);
  EXPECT_EQ(FindButtonActionCode(QStringLiteral("NINGUNA")), 0);
  EXPECT_EQ(FindButtonActionCode(QStringLiteral("pagina12")), -1);
  EXPECT_EQ(FindButtonActionCode(QString()), -1);
  EXPECT_EQ(ButtonActionDisplayName(QStringLiteral("Corregir")), QStringLiteral("Evaluate"));
  EXPECT_EQ(ButtonActionDisplayName(QStringLiteral("ninguna")), QStringLiteral("Default"));
}

TEST_F(CtrlCommonTest, LanguageAndStylesAreMadeByTheFirstUserAndFreedByTheLast) {
  std::vector<std::string> log;
  TLanguageAndStylesMakers makers;
  makers.CreateLanguage = [&](int id) {
    log.push_back("language " + std::to_string(id));
    // The pointer refers to no object and must not be dereferenced; it may be stored, compared
    // with null and handed back to the makers.
    return reinterpret_cast<TLanguageTable*>(0x10);
  };
  makers.FreeLanguage = [&](TLanguageTable*) { log.push_back("free language"); };
  makers.CreateMainStyleList = [&](const QString& path) {
    log.push_back("styles " + path.toStdString());
    return reinterpret_cast<TMainStyleList*>(0x20);
  };
  makers.FreeMainStyleList = [&](TMainStyleList*) { log.push_back("free styles"); };
  makers.SelectDefaultStyle = [&](TMainStyleList*) { log.push_back("skin 0"); };
  makers.FreePrivateFonts = [&] { log.push_back("free fonts"); };
  // The makers have to be in place before the first acquisition, which is the one that calls them.
  SetLanguageAndStylesMakers(makers);

  AcquireLanguageAndStyles(QStringLiteral("voziv.dat"), 1);
  // The second user only raises the count: its path and language number are ignored, and neither
  // appears in the log.
  AcquireLanguageAndStyles(QStringLiteral("other.dat"), 0);
  EXPECT_EQ(LanguageAndStylesUsers(), 2);
  ReleaseLanguageAndStyles();
  ReleaseLanguageAndStyles();
  ReleaseLanguageAndStyles();  // more releases than acquisitions do nothing
  EXPECT_EQ(LanguageAndStylesUsers(), 0);
  EXPECT_EQ(LanguageTable, nullptr);
  EXPECT_EQ(MainStyleList, nullptr);
  // Freeing runs in the reverse order of creation, styles before language, and the private fonts
  // go last.
  EXPECT_EQ(log, (std::vector<std::string>{"language 1", "styles voziv.dat", "skin 0", "free styles",
                                           "free language", "free fonts"}));
  // The installed makers refer to the local log, so they must be replaced before it goes out of
  // scope.
  SetLanguageAndStylesMakers({});
}

TEST_F(CtrlCommonTest, NumberedDataFilesGoIntoAnEightDigitFolder) {
  const QString saved = PageSettings().DataFolder;
  PageSettings().DataFolder = QStringLiteral("/books/data");
  EXPECT_EQ(GetNumberedDataFilePath(QStringLiteral("a.pdf"), 0), QDir::toNativeSeparators("/books/data/a.pdf"));
  // The number is padded with zeros to eight digits, 12 becoming 00000012, while 0 above means no
  // subfolder at all.
  EXPECT_EQ(GetNumberedDataFilePath(QStringLiteral("a.pdf"), 12),
            QDir::toNativeSeparators("/books/data/00000012/a.pdf"));
  PageSettings().DataFolder = saved;
}

TEST_F(CtrlCommonTest, PicturesAreStoredAsBmpBufferBlocks) {
  TProjectStream empty;
  // A null picture writes nothing, not even the block header.
  WriteImageBufferObject(&empty, nullptr, QStringLiteral("Pic"));
  EXPECT_EQ(empty.GetSize(), 0);

  Bitmap picture(4, 3, PixelFormat32bppARGB);
  TProjectStream writer;
  WriteImageBufferObject(&writer, &picture, QStringLiteral("Pic"));
  // GetSize counts bytes and the text is UTF-16, so half of it is the number of characters.
  const QString text = QString::fromUtf16(static_cast<const char16_t*>(writer.Memory()),
                                          static_cast<qsizetype>(writer.GetSize() / 2));
  EXPECT_TRUE(text.startsWith(QStringLiteral("[TBufferObject:Pic]\r\n"))) << text.left(40).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Data=424D")));  // "BM", the bitmap file signature
}

TEST_F(CtrlCommonTest, TextBoxesAlignVerticallyWithoutTrailingLineBreaks) {
  TFont font;
  font.Name = QStringLiteral("Arial");
  font.Size = 12;
  font.Color = clBlack;
  // Draws the text with the given alignment and returns the first and last rows that hold dark
  // pixels, or -1 for both when nothing was drawn.
  const auto inkRows = [&](int vertAlign) {
    Bitmap bmp(200, 100, PixelFormat32bppARGB);
    {
      // The Graphics object ends with this block, so drawing is complete before the pixels are
      // read.
      Graphics g(&bmp);
      g.Clear(Color(0xFFFFFFFF));
      DrawTextBox(&g, QStringLiteral("HH\r\n\r\n\r\n"), 0, font, vertAlign, TRect{0, 0, 200, 100});
    }
    int first = -1, last = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if ((testpage::PixelAt(bmp, x, y) & 0xFF) < 0x80) {
          if (first < 0) first = y;
          last = y;
        }
    return std::pair<int, int>(first, last);
  };
  const auto top = inkRows(0);
  const auto centre = inkRows(1);
  const auto bottom = inkRows(2);
  // Must hold before the other limits mean anything, since an empty drawing gives -1 and would
  // pass the check for a row below 10.
  ASSERT_GE(top.first, 0);
  EXPECT_LT(top.first, 10);
  EXPECT_GT(bottom.second, 88);  // the empty lines at the end take no room
  EXPECT_GT(centre.first, 30);
  EXPECT_LT(centre.second, 70);
}

}  // namespace
