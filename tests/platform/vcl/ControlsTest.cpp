/*
 * Puts controls into a plain host window and checks the way between them and the toolkit
 * underneath. Windows are made on demand once a parent is known, Qt mouse and key events sent to a
 * control's widget come out as its events or virtual methods, and painting goes through a device
 * context. The tests also keep two lifetimes apart: a window dies with its parent window, a
 * control with its owner.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &HostProc;
    wc.lpszClassName = QStringLiteral("HostWindow");
    RegisterClassExW(&wc);
    FHost = CreateWindowExW(0, QStringLiteral("HostWindow"), QString(), WS_POPUP, 50, 40, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // One test destroys the host itself, so the handle may already be dead here.
    if (IsWindow(FHost)) DestroyWindow(FHost);
    FlushDestroyedWindows();
  }
  HWND FHost = nullptr;
};

struct CountingControl : TScrollingWinControl {
  using TScrollingWinControl::TScrollingWinControl;
  ~CountingControl() override { ++Freed; }
  // Shared by all instances, so a test sets it to zero before it creates any.
  static inline int Freed = 0;
};

TEST_F(ControlsTest, ControlMakesItsWindowOnDemandInsideItsParent) {
  TScrollingWinControl view(nullptr);
  EXPECT_FALSE(view.AutoScroll());
  view.SetBounds(10, 20, 100, 80);
  // Bounds may be set before there is a window. They are kept and used when the window is made.
  EXPECT_EQ(view.Handle(), nullptr);  // no parent window yet
  view.SetParentWindow(FHost);
  HWND h = view.Handle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetParent(h), FHost);
  TPoint p = view.ClientToScreen({0, 0});
  // The host has no frame and stands at 50,40 and the view at 10,20 inside it, so the view's
  // corner is at 60,60.
  EXPECT_EQ(p, (TPoint{60, 60}));

  std::vector<int> resized;
  // The handler is attached after the first bounds were set, so the list holds only the change
  // from 100 to 150.
  view.OnResize = [&](TWinControl* sender) { resized.push_back(sender->Width()); };
  view.SetBounds(10, 20, 150, 80);
  EXPECT_EQ(resized, std::vector<int>{150});
  view.SetBounds(10, 20, 150, 80);  // unchanged: no resize
  EXPECT_EQ(resized.size(), 1u);
}

TEST_F(ControlsTest, MouseMessagesReachTheControlsEvents) {
  TWinControl control(nullptr);
  control.SetParentWindow(FHost);
  control.SetBounds(0, 0, 100, 100);
  std::vector<std::pair<int, int>> downs;
  int lastShift = 0;
  control.OnMouseDown = [&](TWinControl*, TMouseButton button, int shift, int x, int y) {
    if (button == TMouseButton::mbLeft) downs.emplace_back(x, y);
    lastShift = shift;
  };
  // The event goes straight to the widget and is handled before sendEvent returns. Its local
  // position, 12,34, is what the control must report as client pixels.
  QWidget* w = WidgetOfWindow(control.Handle());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), QPointF(w->mapToGlobal(QPoint(12, 34))), Qt::LeftButton,
                    Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(w, &press);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0], std::make_pair(12, 34));
  // The shift state joins the keyboard modifier and the pressed button in one set of bits.
  EXPECT_EQ(lastShift, ssShift | ssLeft);
}

struct KeyControl : TWinControl {
  using TWinControl::TWinControl;
  void KeyDown(WORD& key, int shift) override { Downs.emplace_back(key, shift); }
  std::vector<std::pair<WORD, int>> Downs;
};

TEST_F(ControlsTest, KeysCarryTheirShiftState) {
  KeyControl control(nullptr);
  control.SetParentWindow(FHost);
  control.SetBounds(0, 0, 100, 100);
  QWidget* w = WidgetOfWindow(control.Handle());
  const std::pair<Qt::KeyboardModifiers, int> cases[] = {
      {Qt::NoModifier, 0},
      {Qt::ControlModifier, ssCtrl},
      {Qt::ShiftModifier | Qt::ControlModifier, ssShift | ssCtrl},
  };
  for (const auto& [mods, shift] : cases) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Home, mods);
    QCoreApplication::sendEvent(w, &e);
    // Calling back() on an empty vector is undefined, so a key that did not arrive has to stop the
    // test here.
    ASSERT_FALSE(control.Downs.empty());
    EXPECT_EQ(control.Downs.back(), std::make_pair(static_cast<WORD>(VK_HOME), shift));
  }
  // Three presses gave three calls, so no key was delivered twice.
  EXPECT_EQ(control.Downs.size(), 3u);
}

TEST_F(ControlsTest, ControlOutlivesItsParentWindowAndOwnerFreesWhatItOwns) {
  auto* owner = new TComponent(nullptr);
  CountingControl::Freed = 0;
  auto* view = new CountingControl(owner);
  // The second control never gets a window. The owner must free it all the same.
  new CountingControl(owner);
  view->SetParentWindow(FHost);
  view->SetBounds(0, 0, 10, 10);
  ASSERT_NE(view->Handle(), nullptr);
  DestroyWindow(FHost);
  // Handle() makes a window when asked, so HandleAllocated() is the call that can show the window
  // is gone. The control itself lives on, and its owner still counts two components.
  EXPECT_FALSE(view->HandleAllocated());
  EXPECT_EQ(owner->ComponentCount(), 2);
  delete owner;
  EXPECT_EQ(CountingControl::Freed, 2);
}

// A view that paints itself through the drawing layer, as the page view does.
struct PaintingView : TScrollingWinControl {
  using TScrollingWinControl::TScrollingWinControl;
  void PaintWindow(HDC dc) override {
    std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(dc);
    ASSERT_NE(g, nullptr);
    // Opaque green fills the clip, which the pixel checks below look for.
    g->Clear(Gdiplus::Color(0xFF00FF00));
    ++Paints;
  }
  int Paints = 0;
};

TEST_F(ControlsTest, ViewPaintsItsClientAreaThroughTheDrawingLayer) {
  PaintingView view(nullptr);
  view.SetBounds(0, 0, 40, 30);
  view.SetParentWindow(FHost);
  // Shows the host without activating it.
  ShowWindow(FHost, SW_SHOWNA);
  QWidget* w = WidgetOfWindow(view.Handle());
  const QImage shot = w->grab().toImage();
  // How often the toolkit asks for a repaint is left open. One paint is enough.
  EXPECT_GE(view.Paints, 1);
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 255, 0));
  // The last pixel of the 40 by 30 view, so the paint covered all of it.
  EXPECT_EQ(shot.pixelColor(39, 29), QColor(0, 255, 0));
}

}  // namespace
