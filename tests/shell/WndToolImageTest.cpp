// The picture window and the splash on the program's own skin, with pictures made here (a PNG, a GIF).
#include "shell/WndToolImage.h"

#include "ReaderToolsSupport.h"

#include "common/Background.h"
#include "common/PictureUtils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/GifBuilder.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"
#include "platform/shell/Shell.h"
#include "platform/win32/WindowQt.h"
#include "shell/ModalDialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

std::unique_ptr<Gdiplus::Bitmap> Filled(int width, int height, Gdiplus::ARGB colour) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(bitmap.get());
  g.Clear(Gdiplus::Color(colour));
  return bitmap;
}

QRgb PixelOf(TWndBase* window, int x, int y) {
  const QImage* picture = LayeredPictureOfWindow(window->GetHandle());
  return picture != nullptr ? picture->pixel(x, y) : 0;
}

class PictureWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { skin = new readertest::TReaderSkin; }
  static void TearDownTestSuite() {
    delete skin;
    skin = nullptr;
  }
  void SetUp() override { SetManualTimerClock(true); }
  void TearDown() override {
    FlushDestroyedWindows();
    SetManualTimerClock(false);
  }
  static int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
  static int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

  static inline readertest::TReaderSkin* skin = nullptr;
};

TEST_F(PictureWindowTest, WindowSizesToThePictureWithinTheScreen) {
  struct Case {
    int pictureWidth, pictureHeight, askedWidth, askedHeight;
    int wantWidth, wantHeight;  // the window
  };
  const int sw = ScreenWidth();
  const int sh = ScreenHeight();
  const Case cases[] = {
      {100, 50, 300, 0, 300 + 16, 150 + 16},  // a width alone: the height follows
      {100, 50, 0, 100, 200 + 16, 100 + 16},  // a height alone
      {100, 50, 60, 70, 60 + 16, 70 + 16},    // both
      {100, 50, 0, 0, 100 + 16, 50 + 16},     // the picture's own
      // Larger than the screen: the screen's width less 80, or its height less 60 when that binds first,
      // in the picture's ratio.
      {2000, 1000, 0, 0, sw - 80, (sw - 80) * 1000 / 2000},
      {1000, 3000, 0, 0, (sh - 60) * 1000 / 3000, sh - 60},
  };
  for (const Case& c : cases) {
    TModalDialog<TWndToolImage> window(new TWndToolImage);
    window->SetRequestedSize(c.askedWidth, c.askedHeight);
    window->SetImage(Filled(c.pictureWidth, c.pictureHeight, 0xFF3060C0));
    EXPECT_EQ(window->Width(), c.wantWidth) << c.pictureWidth << "x" << c.pictureHeight;
    EXPECT_EQ(window->Height(), c.wantHeight) << c.pictureWidth << "x" << c.pictureHeight;
    // Centred, never above the screen's top.
    EXPECT_EQ(window->Left(), (sw - c.wantWidth) / 2);
    EXPECT_EQ(window->Top(), std::max(0, (sh - c.wantHeight) / 2));
    EXPECT_EQ(window->CloseButton()->Left(), c.wantWidth - window->CloseButton()->Width() - 12);
    EXPECT_EQ(window->CloseButton()->Top(), 5);
  }
  // The picture fills the frame's client area: 300 × 150 for 100 × 50 at the width 300.
  TModalDialog<TWndToolImage> window(new TWndToolImage);
  window->SetRequestedSize(300, 0);
  window->SetImage(Filled(100, 50, 0xFF3060C0));
  window->Show(true);
  const TRect r = window->PictureRect();
  EXPECT_EQ(r.Width(), 300);
  EXPECT_EQ(r.Height(), 150);
  EXPECT_EQ(PixelOf(window.Get(), r.Left + 1, r.Top + 1) & 0xFFFFFF, 0x3060C0u);
  EXPECT_EQ(PixelOf(window.Get(), r.Right - 2, r.Bottom - 2) & 0xFFFFFF, 0x3060C0u);

  // Placed at a point: its right edge there, its top kept, on the screen.
  TModalDialog<TWndToolImage> placed(new TWndToolImage);
  placed->SetCentered(false);
  placed->SetPosition(500, 100);
  placed->SetImage(Filled(100, 50, 0xFF3060C0));
  EXPECT_EQ(placed->Left(), 500 - 116);
  EXPECT_EQ(placed->Top(), 100);
  TModalDialog<TWndToolImage> edge(new TWndToolImage);
  edge->SetCentered(false);
  edge->SetPosition(50, sh - 10);
  edge->SetImage(Filled(100, 50, 0xFF3060C0));
  EXPECT_EQ(edge->Left(), 0);
  EXPECT_EQ(edge->Top(), sh - 66);
}

TEST_F(PictureWindowTest, PictureWithoutASizeOpensAtTheFramesMinimum) {
  TModalDialog<TWndToolImage> window(new TWndToolImage);
  window->SetImage(std::make_unique<Gdiplus::Bitmap>(0, 0, Gdiplus::PixelFormat32bppARGB));
  EXPECT_EQ(window->Width(), window->Background()->GetBackInfo().GetMinWidth());
  EXPECT_EQ(window->Height(), 24);  // the corner columns: 8 above, 16 below
  window->SetImage(nullptr);
  EXPECT_EQ(window->Width(), 24);
  window->Show(true);
  EXPECT_FALSE(window->Animation().Running());
}

TEST_F(PictureWindowTest, AnimatedPictureStepsOnTheTimerAndAStillOneStartsNone) {
  TModalDialog<TWndToolImage> still(new TWndToolImage);
  still->SetImage(Filled(40, 40, 0xFFFF0000));
  still->Show(true);
  EXPECT_FALSE(still->Animation().Running());

  // Red for 100 ms, then blue, on the window layer's clock.
  std::unique_ptr<Gdiplus::Image> gif = Gdiplus::Image::FromBytes(gifbuilder::Animated({10, 10}, 2, 2, 0xFF0000, 0x0000FF));
  ASSERT_TRUE(gif);
  TModalDialog<TWndToolImage> window(new TWndToolImage);
  window->SetImage(std::move(gif));
  window->Show(true);
  EXPECT_TRUE(window->Animation().Running());
  const TRect r = window->PictureRect();
  const int x = (r.Left + r.Right) / 2;
  const int y = (r.Top + r.Bottom) / 2;
  EXPECT_EQ(PixelOf(window.Get(), x, y) & 0xFFFFFF, 0xFF0000u);
  AdvanceTimerClock(80);
  EXPECT_EQ(PixelOf(window.Get(), x, y) & 0xFFFFFF, 0xFF0000u);
  AdvanceTimerClock(40);  // 120 ms: the second frame
  EXPECT_EQ(PixelOf(window.Get(), x, y) & 0xFFFFFF, 0x0000FFu);
  AdvanceTimerClock(100);  // 220 ms: round again
  EXPECT_EQ(PixelOf(window.Get(), x, y) & 0xFFFFFF, 0xFF0000u);
  window->Show(false);
  EXPECT_FALSE(window->Animation().Running());
}

TEST_F(PictureWindowTest, NoticeBoxBlendsTranslucentWhiteOverThePicture) {
  TModalDialog<TWndToolImage> window(new TWndToolImage);
  window->SetNotice(true);
  window->SetImage(Filled(300, 200, 0xFF000000));
  window->Show(true);
  const TRect r = window->PictureRect();
  // Inside the box, below its text: black under white at alpha 0x20.
  const QRgb box = PixelOf(window.Get(), r.Left + 9, r.Bottom - 6);
  EXPECT_NEAR(qRed(box), 0x20, 2);
  EXPECT_NEAR(qGreen(box), 0x20, 2);
  EXPECT_NEAR(qBlue(box), 0x20, 2);
  // Beside it the picture stays black; the mark's text is drawn in the box.
  EXPECT_EQ(PixelOf(window.Get(), r.Right - 4, r.Bottom - 6) & 0xFFFFFF, 0u);
  EXPECT_EQ(PixelOf(window.Get(), r.Left + 6, r.Bottom - 6) & 0xFFFFFF, 0u);
  EXPECT_FALSE(PageSettings().MarkText.isEmpty());
  // Every command ends the modal run with its code; the close button with 1.
  readertest::PostClick(window->GetHandle(), readertest::CentreOf(window->CloseButton()));
  EXPECT_EQ(readertest::RunModal(window), 1);
  window->DispatchCommand(new TActionBase(window.Get(), 77));
  EXPECT_EQ(window->ModalResult(), 77);
}

// ---- The splash -----------------------------------------------------------------------------------------

class SplashTest : public PictureWindowTest {
 protected:
  static QString SplashFile() {
    const QFileInfo program(ProgramFilePath());
    return program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".img");
  }
  void TearDown() override {
    QFile::remove(SplashFile());
    PictureWindowTest::TearDown();
  }
};

TEST_F(SplashTest, WithoutItsFileNothingShows) {
  ASSERT_FALSE(FileExists(SplashFile()));
  int shown = 0;
  readertest::WhenLoopRuns([&] { shown += readertest::OpenWindow<TWndSplash>() != nullptr; });
  ShowSplash(nullptr, QStringLiteral("Texto"));
  PumpMessages(false);
  EXPECT_EQ(shown, 0);
}

TEST_F(SplashTest, ShowsTheVersionAndTheTextRightAlignedUntilOk) {
  // A white start picture in a PNG file.
  {
    std::unique_ptr<Gdiplus::Bitmap> picture = Filled(400, 240, 0xFFFFFFFF);
    TFileStream file(SplashFile(), fmCreate);
    SaveImageToStream(picture.get(), &file, QStringLiteral("image/png"));
  }
  const TProgramVersion v = ProgramVersion();
  bool seen = false;
  readertest::WhenLoopRuns([&] {
    TWndSplash* splash = readertest::OpenWindow<TWndSplash>();
    ASSERT_NE(splash, nullptr);
    seen = true;
    EXPECT_EQ(splash->VersionText(),
              QStringLiteral("Versión %1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build));
    const TRect& m = splash->Background()->GetBackInfo().ClRect;
    // The OK button centred between the margins, 4 pixels above the bottom one.
    TCtrlButton* ok = splash->OkButton();
    EXPECT_EQ(ok->Left(), m.Left + (splash->Width() - m.Left - m.Right - ok->Width()) / 2);
    EXPECT_EQ(ok->Top() + ok->Height(), splash->Height() - m.Bottom - 4);
    // The text ends at the right client margin: its rightmost ink lies just left of it.
    const QImage* picture = LayeredPictureOfWindow(splash->GetHandle());
    ASSERT_NE(picture, nullptr);
    const int top = splash->Height() - m.Bottom - 16;
    int rightmost = -1, leftmost = picture->width();
    for (int y = top; y < top + 16; ++y)
      for (int x = m.Left - 4; x < splash->Width() - m.Right + 4; ++x)
        if (qRed(picture->pixel(x, y)) < 128) {
          rightmost = std::max(rightmost, x);
          leftmost = std::min(leftmost, x);
        }
    const int margin = splash->Width() - m.Right;
    EXPECT_GT(rightmost, margin - 4);
    EXPECT_LT(rightmost, margin);
    EXPECT_GE(leftmost, m.Left);  // the version begins at the left margin
    EXPECT_LT(leftmost, m.Left + 3);

    EXPECT_GT(splash->TextWidth(), 0);
    const HWND h = splash->GetHandle();
    readertest::PostClick(h, readertest::CentreOf(ok));
    readertest::WhenLoopRuns([h] {
      if (IsWindow(h) && IsWindowVisible(h)) PostMessageW(h, WM_CLOSE, 0, 0);  // the click failed: no hang
    });
  });
  ShowSplash(nullptr, QStringLiteral("Ciencias 2º"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(readertest::OpenWindow<TWndSplash>(), nullptr);
}

}  // namespace
