/*
 * Drives the magnifier window through wheel, key, mouse and timer input and checks its zoom, its
 * bounds and the pixels of its buffer. The fixture builds a package with a mask picture, opens it
 * as the skin and then creates the window, so each test starts from the same known frame. Timers
 * run on a manual clock, which the tests move forward themselves. The last test turns to
 * TMagnifierWindow, the holder that shares the window's lifetime with the native window.
 */
#include "shell/WndCtrlZoom.h"

#include "ControlTestSupport.h"
#include "ShellTestSupport.h"

#include "page/BookPage.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace {

using shelltest::SendMouse;

constexpr uint32_t kMask = 0xFFFF0000;  // the mask picture's frame colour

class WndCtrlZoomTest : public testing::Test {
 protected:
  void SetUp() override {
    SetManualTimerClock(true);
    // A 40 × 30 mask: a 3-pixel red ring, transparent inside.
    Gdiplus::Bitmap mask(40, 30, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        // Distance to the nearest border: (2, 15) gives 2 and is red, (3, 15) gives 3 and stays
        // transparent.
        const int edge = std::min(std::min(x, y), std::min(39 - x, 29 - y));
        mask.SetPixel(x, y, Gdiplus::Color(edge < 3 ? kMask : 0x00000000));
      }
    package.Add(QStringLiteral("ToolZoomMask.png"), &mask);
    files = package.Open();
    skin = std::make_unique<ctrltest::SkinScope>(files.get());
    zoom = new TWndCtrlZoom;  // freed with its native window
    zoom->SetOnDestroy([](TWndBase*, void* flag) { *static_cast<bool*>(flag) = true; }, &gone);
    // A fixed cursor gives the centring known numbers: a 400 × 200 window around (500, 400) starts
    // at (300, 300).
    SetCursorPos(500, 400);
  }
  void TearDown() override {
    // The flag is tested first, because zoom dangles once the destroy callback has run.
    if (!gone && !zoom->DestroyHandle()) delete zoom;  // without a native window nothing frees it
    FlushDestroyedWindows();
    skin.reset();
    SetManualTimerClock(false);
  }
  // A missing buffer reads as 0, fully transparent, so checks for an opaque colour fail on it.
  uint32_t Pixel(int x, int y) {
    QImage* image = ImageOfBitmap(zoom->Buffer());
    return image != nullptr ? image->pixel(x, y) : 0;
  }

  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> files;
  std::unique_ptr<ctrltest::SkinScope> skin;
  TWndCtrlZoom* zoom = nullptr;
  TPagina page;
  bool gone = false;
};

TEST_F(WndCtrlZoomTest, WheelAndKeysChangeTheZoomNeverBelowOne) {
  EXPECT_EQ(zoom->GetZoom(), 2.0);
  zoom->MouseWheel(0, 120, 0, 0);  // one notch away from the reader: 1/15 smaller
  EXPECT_NEAR(zoom->GetZoom(), 2.0 - 1.0 / 15, 1e-9);
  // Two notches the other way: 2 − 1/15 + 2/15.
  zoom->MouseWheel(0, -240, 0, 0);
  EXPECT_NEAR(zoom->GetZoom(), 2.0 + 1.0 / 15, 1e-9);
  // 40 notches would take off 2.67 where only 1.07 is left above 1, so the limit must hold the
  // value at exactly 1.
  for (int i = 0; i < 40; ++i) zoom->MouseWheel(0, 120, 0, 0);
  EXPECT_EQ(zoom->GetZoom(), 1.0);
  zoom->Show(true);
  QWidget* widget = WidgetOfWindow(zoom->GetHandle());
  auto press = [&](Qt::Key key, const char* text) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(widget, &e);
  };
  // Each press adds 0.1, so 30 of them lead from 1 to 4.
  for (int i = 0; i < 30; ++i) press(Qt::Key_Z, "z");
  EXPECT_NEAR(zoom->GetZoom(), 4.0, 1e-9);  // no upper limit
  EXPECT_EQ(zoom->Width(), 400);           // without Ctrl the size stays
  for (int i = 0; i < 50; ++i) press(Qt::Key_X, "x");
  EXPECT_EQ(zoom->GetZoom(), 1.0);
  // KeyDown takes the key by reference and sets it to 0 when it has used it.
  WORD z = 'Z';
  zoom->KeyDown(z);
  EXPECT_EQ(z, 0);  // consumed
  WORD other = 'Q';
  zoom->KeyDown(other);
  EXPECT_EQ(other, 'Q');  // left for the parent
}

TEST_F(WndCtrlZoomTest, ControlResizingStopsAtTheMaskSizeCentredWhereItWas) {
  zoom->Show(true);
  zoom->SetBounds(300, 200, 400, 200);
  const HWND h = zoom->GetHandle();
  // Ctrl-drag far inwards: 40 × 30 at the old centre (500, 300).
  SendMouse(h, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
  // Built by hand because the drag needs Ctrl and a held left button; for a move, the button that
  // caused the event is NoButton.
  QMouseEvent drag(QEvent::MouseMove, QPointF(10, 10), QPointF(WidgetOfWindow(h)->mapToGlobal(QPoint(10, 10))),
                   Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(WidgetOfWindow(h), &drag);
  EXPECT_EQ(zoom->Width(), 40);
  EXPECT_EQ(zoom->Height(), 30);
  EXPECT_EQ(zoom->Left() + zoom->Width() / 2, 500);
  EXPECT_EQ(zoom->Top() + zoom->Height() / 2, 300);
  // Ctrl+X shrinks by a pixel on every side, but not below the mask.
  zoom->SetBounds(300, 200, 44, 34);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, QStringLiteral("x"));
  // Two presses reach the mask's size, 44 × 34 to 42 × 32 to 40 × 30, while the left edge goes
  // from 300 to 302; the other three must change nothing, the position included.
  for (int i = 0; i < 5; ++i) QCoreApplication::sendEvent(WidgetOfWindow(h), &key);
  EXPECT_EQ(zoom->Width(), 40);
  EXPECT_EQ(zoom->Height(), 30);
  EXPECT_EQ(zoom->Left(), 302);
  QKeyEvent grow(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
  QCoreApplication::sendEvent(WidgetOfWindow(h), &grow);
  EXPECT_EQ(zoom->Width(), 42);
  EXPECT_EQ(zoom->Left(), 301);
}

TEST_F(WndCtrlZoomTest, RenderShowsThePageEnlargedInsideTheFrame) {
  zoom->SetPaintCallback([](Gdiplus::Graphics* g) {
    Gdiplus::SolidBrush black{Gdiplus::Color(0xFF000000)};
    // At zoom 2 this covers 20 to 39 both ways, so column 40 is the first one outside.
    g->FillRectangle(&black, 10, 10, 10, 10);  // page units
    // Covers x 0 to 9 and y 100 to 109 in the window; in row 105, pixel 8 is shown and pixel 4 is
    // cut off.
    g->FillRectangle(&black, 0, 50, 5, 5);      // into the frame's left inset
  });
  zoom->SetPage(&page);
  zoom->Render();
  EXPECT_EQ(Pixel(20, 20), 0xFF000000u);  // the 10-pixel square is 20 wide at zoom 2
  EXPECT_EQ(Pixel(39, 39), 0xFF000000u);
  EXPECT_NE(Pixel(40, 25), 0xFF000000u);
  EXPECT_EQ(Pixel(8, 105), 0xFF000000u);
  EXPECT_NE(Pixel(4, 105), 0xFF000000u);  // clipped to the client insets (6 from the left)
  EXPECT_EQ(Pixel(1, 1), kMask);          // the mask over everything
  // No callback: white inside; no page: nothing but the mask.
  zoom->SetPaintCallback(nullptr);
  zoom->Render();
  EXPECT_EQ(Pixel(100, 100), 0xFFFFFFFFu);
  zoom->SetPage(nullptr);
  zoom->Render();
  EXPECT_EQ(qAlpha(Pixel(100, 100)), 0);
  EXPECT_EQ(Pixel(1, 1), kMask);
}

TEST_F(WndCtrlZoomTest, ShownMagnifierRendersEvery150MsAndAPressCentresItOnThePointer) {
  int renders = 0;
  zoom->SetPaintCallback([&](Gdiplus::Graphics*) { ++renders; });
  zoom->SetPage(&page);
  EXPECT_EQ(zoom->Left(), 500 - 200);  // centred on the cursor
  EXPECT_EQ(zoom->Top(), 400 - 100);
  zoom->Show(true);
  // Taken after Show, so that a paint made by showing the window is not counted as a timer tick.
  const int shown = renders;
  AdvanceTimerClock(150);
  EXPECT_EQ(renders, shown + 1);
  AdvanceTimerClock(300);
  EXPECT_EQ(renders, shown + 3);
  const HWND h = zoom->GetHandle();
  // Client (10, 10) of a window at (300, 300) is screen point (310, 310), which becomes the new
  // centre.
  SendMouse(h, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(zoom->Left() + zoom->Width() / 2, 300 + 10);
  EXPECT_EQ(zoom->Top() + zoom->Height() / 2, 300 + 10);
  // After the move (200, 100) is the window's centre, so the pointer is released at the screen
  // point where it was pressed.
  SendMouse(h, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::LeftButton, Qt::NoButton);
  zoom->Show(false);
  const int hidden = renders;
  AdvanceTimerClock(1000);
  EXPECT_EQ(renders, hidden);
}

TEST_F(WndCtrlZoomTest, ThePageViewsMagnifierFreesItsWindowOnce) {
  auto magnifier = std::make_unique<TMagnifierWindow>();
  magnifier->SetPage(&page);
  magnifier->Show(true);
  EXPECT_TRUE(magnifier->Visible());
  EXPECT_EQ(magnifier->Width(), 400);
  EXPECT_FLOAT_EQ(magnifier->Zoom(), 2.0f);
  // The handle is kept because the window object cannot be asked for it after the reset.
  const HWND h = magnifier->Window()->GetHandle();
  magnifier.reset();
  EXPECT_FALSE(IsWindow(h));
  // A window that went first (with its owner) leaves the holder empty.
  auto other = std::make_unique<TMagnifierWindow>();
  other->Show(true);
  // The holder must drop its pointer here, or its destructor would free the window a second time.
  other->Window()->DestroyHandle();
  EXPECT_EQ(other->Window(), nullptr);
  EXPECT_FALSE(other->Visible());
}

}  // namespace
