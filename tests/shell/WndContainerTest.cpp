/*
 * Exercises the shell's base window, its container and its panel through real native windows:
 * docking, keys, hit testing, hints, dragging, modal loops, destruction and painting. The fixture
 * puts timers on a manual clock and records hints, so delays are checked to the millisecond
 * without waiting. Tests build a top window with NewTop, add children or controls that the window
 * then owns, send input to the native handle and read back what was recorded. Windows free
 * themselves with their native window, so a test that destroys one from FTops must also clear that
 * list before TearDown walks it.
 */
#include "ShellTestSupport.h"
#include "common/Background.h"
#include "platform/gdiplus/Gdiplus.h"
#include "shell/WndPanel.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QImage>

#include <memory>
#include <stdexcept>

namespace {

using namespace shelltest;

// The time comes from GetTickCount, which moves with the manual timer clock, so it can be compared
// exactly with a start value plus a delay.
struct HintRecord {
  TWndBase* owner;
  TCtrlObject* control;
  QString text;
  DWORD at;
};
std::vector<HintRecord> gHints;
void RecordHint(TWndBase* owner, TPoint, const TRect*, TCtrlObject* control, const QString& text) {
  gHints.push_back({owner, control, text, GetTickCount()});
}

class WndBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    SetManualTimerClock(true);
    SetShowToolTipProc(&RecordHint);
    gHints.clear();
    // The terminate flag belongs to the application and outlasts a test; left set, it would end
    // the next modal loop early.
    Application()->ClearTerminated();
  }
  void TearDown() override {
    // Destroying the handle frees the object as well, so a pointer to a window that is already
    // gone must not be in the list here.
    for (TWndBase* w : FTops)
      if (w != nullptr) w->DestroyHandle();
    FlushDestroyedWindows();
    SetShowToolTipProc(nullptr);
    Application()->ClearTerminated();
    ReleaseCapture();
  }
  TopWindow* NewTop(int left, int top, int width, int height) {
    auto* w = new TopWindow;  // freed with its native window
    w->SetBounds(left, top, width, height);
    // The first GetHandle creates the native window, after the bounds are set, so it starts at the
    // right place.
    w->GetHandle();
    FTops.push_back(w);
    return w;
  }
  // The child is inserted with its size and alignment already set. Its native window is not asked
  // for here, which lets the docking test check that a hidden child gets none.
  static TWndBase* NewChild(TWndBase* parent, uint8_t align, int width, int height) {
    auto* c = new TWndBase;  // owned by the parent's child list
    c->SetSize(width, height);
    c->SetAlign(align);
    parent->InsertWindow(c);
    return c;
  }
  // Plain pointers that own nothing. Call clear() after a test has destroyed its top windows,
  // whether directly or from outside.
  std::vector<TWndBase*> FTops;
};

TEST_F(WndBaseTest, DockingStacksInListOrderAndSkipsHiddenChildren) {
  TopWindow* top = NewTop(0, 0, 300, 200);
  TWndBase* t1 = NewChild(top, alTop, 10, 30);
  TWndBase* hidden = NewChild(top, alTop, 10, 100);
  // Were it counted, its height of 100 would push t2 down to 130.
  hidden->SetVisible(false);
  TWndBase* t2 = NewChild(top, alTop, 10, 20);
  TWndBase* b = NewChild(top, alBottom, 10, 40);
  TWndBase* l = NewChild(top, alLeft, 50, 10);
  TWndBase* r = NewChild(top, alRight, 25, 10);
  TWndBase* client = NewChild(top, alClient, 1, 1);
  TWndBase* free = NewChild(top, alNone, 7, 9);
  free->SetPosition(3, 4);
  top->AlignWindows();
  struct Expect {
    TWndBase* w;
    TRect bounds;
  };
  // The rectangles are edges, not sizes. Top and bottom take the full width first: 30 and 20
  // above, 40 below. Left and right share the height from 50 to 160, and the client gets the rest,
  // 50 to 275 across. The undocked child keeps its position and its 7 by 9 size.
  const Expect expected[] = {
      {t1, {0, 0, 300, 30}},   {t2, {0, 30, 300, 50}},    {b, {0, 160, 300, 200}}, {l, {0, 50, 50, 160}},
      {r, {275, 50, 300, 160}}, {client, {50, 50, 275, 160}}, {free, {3, 4, 10, 13}},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(Bounds(e.w->Left(), e.w->Top(), e.w->Width(), e.w->Height()), e.bounds) << e.w->Align();
    TRect native;
    // The native window must follow the stored bounds, not just the object's fields.
    GetClientRect(e.w->GetHandle(), &native);
    EXPECT_EQ(native.Width(), e.bounds.Width());
  }
  EXPECT_FALSE(hidden->HandleAllocated());  // skipped entirely

  // A resize of the native window docks again.
  top->SetSize(400, 200);
  // 400 less 50 on the left and 25 on the right.
  EXPECT_EQ(client->Width(), 325);
}

TEST_F(WndBaseTest, KeysNobodyConsumesReachTheParentButTabNever) {
  TopWindow* top = NewTop(0, 0, 200, 200);
  auto* child = new TWndBase;
  child->SetBounds(10, 10, 100, 100);
  top->InsertWindow(child);
  auto* edit = new RecordingControl(0, 0, 50, 20);
  // The control consumes Left and lets Page Down pass, so one press stops at it and the other goes
  // on to the parent.
  edit->ConsumeKey = VK_LEFT;
  child->InsertControl(edit);
  child->SetFocusedControl(edit);
  HWND h = child->GetHandle();

  SendKey(h, QEvent::KeyPress, Qt::Key_PageDown);
  SendKey(h, QEvent::KeyPress, Qt::Key_Left);
  SendKey(h, QEvent::KeyPress, Qt::Key_Tab, QStringLiteral("\t"));
  SendKey(h, QEvent::KeyRelease, Qt::Key_Left);
  EXPECT_EQ(edit->Keys, (std::vector<WORD>{VK_NEXT, VK_LEFT}));  // Tab is the window's, not the control's
  EXPECT_EQ(top->KeysDown, std::vector<WPARAM>{VK_NEXT});
  // The release of Left reaches the parent although its press was consumed; the two are decided
  // separately.
  EXPECT_EQ(top->KeysUp, std::vector<WPARAM>{VK_LEFT});

  // Tab (and the next-control message) run the window's own Tab handling.
  SendMessageW(top->GetHandle(), WM_NEXTDLGCTL, 0, 0);
  SendKey(top->GetHandle(), QEvent::KeyPress, Qt::Key_Tab, QStringLiteral("\t"));
  // One from the message and one from the key, both sent to the top window. The Tab sent to the
  // child earlier is not counted here.
  EXPECT_EQ(top->Tabs, 2);
}

TEST_F(WndBaseTest, TheLaterOfTwoControlsIsHitAndHot) {
  TopWindow* top = NewTop(0, 0, 200, 200);
  auto* under = new RecordingControl(10, 10, 50, 50);
  auto* over = new RecordingControl(30, 30, 50, 50);
  top->InsertControl(under);
  top->InsertControl(over);
  // Inserting a control again returns its existing place and does not raise it above the later
  // one, as the next check shows.
  EXPECT_EQ(top->InsertControl(under), 0);  // present already
  // The point lies in both: under covers 10 to 60 and over covers 30 to 80. The search favours the
  // control inserted last.
  EXPECT_EQ(top->ControlAt(40, 40), over);
  EXPECT_EQ(top->ControlAt(15, 15), under);
  EXPECT_EQ(top->ControlAt(80, 80), nullptr);  // right and bottom edges are outside
  SendMouse(top->GetHandle(), QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(top->HotControl(), over);
  EXPECT_TRUE(under->Moves.empty());
  over->SetVisible(false);
  // A hidden control no longer takes hits, so the one beneath it is found.
  EXPECT_EQ(top->ControlAt(40, 40), under);
}

TEST_F(WndBaseTest, HintsShowAtOnceOrAfterTheDelayAndAPendingHintStops) {
  TopWindow* top = NewTop(0, 0, 300, 100);
  auto* now = new RecordingControl(0, 0, 50, 50);
  now->SetHint(QStringLiteral("al instante"));
  // A wait of zero shows the hint within the mouse move itself, with no timer.
  now->SetWaitHint(0);
  auto* later = new RecordingControl(100, 0, 50, 50);
  later->SetHint(QStringLiteral("después"));
  auto* silent = new RecordingControl(200, 0, 50, 50);
  for (auto* c : {now, later, silent}) top->InsertControl(c);
  HWND h = top->GetHandle();

  const DWORD start = GetTickCount();
  SendMouse(h, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(gHints.size(), 1u);
  EXPECT_EQ(gHints[0].control, now);
  EXPECT_EQ(gHints[0].at, start);

  SendMouse(h, QEvent::MouseMove, {110, 10}, Qt::NoButton, Qt::NoButton);
  // One millisecond short of the default delay of 500, to pin the exact moment.
  AdvanceTimerClock(499);
  EXPECT_EQ(gHints.size(), 1u);
  AdvanceTimerClock(1);
  ASSERT_EQ(gHints.size(), 2u);
  EXPECT_EQ(gHints[1].text, QStringLiteral("después"));
  EXPECT_EQ(gHints[1].at, start + 500);
  EXPECT_FALSE(top->HintTimerRunning());

  // Entering the control again starts its delay; leaving for one without a hint stops it.
  SendMouse(h, QEvent::MouseMove, {210, 10}, Qt::NoButton, Qt::NoButton);
  SendMouse(h, QEvent::MouseMove, {110, 10}, Qt::NoButton, Qt::NoButton);
  // Only part of the delay passes before the pointer leaves; the 2000 ms afterwards would have
  // shown the hint had its timer kept running.
  AdvanceTimerClock(200);
  SendMouse(h, QEvent::MouseMove, {210, 10}, Qt::NoButton, Qt::NoButton);
  AdvanceTimerClock(2000);
  EXPECT_EQ(gHints.size(), 2u);
  EXPECT_FALSE(top->HintTimerRunning());
}

TEST_F(WndBaseTest, PressOnEmptyAreaDragsTheWindowAndPressOnAControlDoesNot) {
  TopWindow* top = NewTop(100, 100, 200, 100);
  top->SetDragAllowed(true);
  auto* button = new RecordingControl(150, 0, 50, 50);
  top->InsertControl(button);
  HWND h = top->GetHandle();
  SendMouse(h, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(top->Dragging());
  // Positions are relative to the window. From (10, 10) to (30, 25) is 20 right and 15 down, which
  // takes it from (100, 100) to (120, 115).
  SendMouse(h, QEvent::MouseMove, {30, 25}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(GetCapture(), h);
  EXPECT_EQ(top->Left(), 120);
  EXPECT_EQ(top->Top(), 115);
  TRect r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.Left, 120);
  // The grabbed point stays under the pointer: the next move is relative to the moved window.
  SendMouse(h, QEvent::MouseMove, {15, 12}, Qt::NoButton, Qt::LeftButton);
  // Measured from the grabbed point (10, 10), x = 15 means 5 more: 120 becomes 125.
  EXPECT_EQ(top->Left(), 125);
  SendMouse(h, QEvent::MouseButtonRelease, {15, 12}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(top->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);

  SendMouse(h, QEvent::MouseButtonPress, {160, 10}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(top->Dragging());
  EXPECT_EQ(button->Downs, 1);
  EXPECT_EQ(top->FocusedControl(), button);
  EXPECT_EQ(button->Enters, 1);
  // This point is outside the button, yet the window stays put and the release below still reaches
  // the button that was pressed.
  SendMouse(h, QEvent::MouseMove, {60, 10}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(top->Left(), 125);
  SendMouse(h, QEvent::MouseButtonRelease, {60, 10}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(button->Ups, 1);
}

TEST_F(WndBaseTest, SetBoundsWithTheCurrentValuesTouchesNothing) {
  TopWindow* top = NewTop(10, 20, 100, 50);
  // Creating the window may already have changed the count, so the test compares with this value
  // and not with zero.
  const int before = top->PositionChanges;
  top->SetBounds(10, 20, 100, 50);
  top->SetLeft(10);
  top->SetSize(100, 50);
  EXPECT_EQ(top->PositionChanges, before);
  top->SetBounds(11, 20, 100, 50);
  EXPECT_EQ(top->PositionChanges, before + 1);
  TRect r;
  GetWindowRect(top->GetHandle(), &r);
  EXPECT_EQ(r, (TRect{11, 20, 111, 70}));
}

TEST_F(WndBaseTest, ShowModalReturnsTwoOnTerminateAndGivesTheOwnerBackItsInput) {
  TopWindow* owner = NewTop(0, 0, 300, 300);
  auto* dialog = new TopWindow;
  dialog->SetVisible(false);
  owner->InsertWindow(dialog);
  bool ownerDisabledDuringLoop = false;
  // Runs inside the modal loop, the only time when the owner is disabled, so its state is noted
  // here and checked after the loop. Code 1 ends the loop with a result, any other code terminates
  // the application.
  dialog->OnCommand = [&](TActionBase* a) {
    ownerDisabledDuringLoop = !IsWindowEnabled(owner->GetHandle());
    if (a->Code == 1) dialog->SetModalResult(6);
    else Application()->Terminate();
  };
  dialog->GetHandle();
  // Posted rather than dispatched: it waits in the queue until ShowModal's loop fetches it. Run
  // directly, it would act before the loop exists.
  dialog->PostCommand(new TActionBase(dialog, 1));
  EXPECT_EQ(dialog->ShowModal(), 6);
  EXPECT_TRUE(ownerDisabledDuringLoop);
  EXPECT_TRUE(IsWindowEnabled(owner->GetHandle()));
  EXPECT_FALSE(dialog->Visible());

  dialog->PostCommand(new TActionBase(dialog, 2));
  // Termination gives 2, without any result having been set by the dialog.
  EXPECT_EQ(dialog->ShowModal(), 2);
  EXPECT_TRUE(owner->Enabled());
  EXPECT_TRUE(IsWindowEnabled(owner->GetHandle()));
  EXPECT_EQ(Application()->ModalLevel(), 0);

  // A loop that leaves by an exception still gives the owner back.
  Application()->ClearTerminated();
  // The hook throws out of ShowModal, so the owner, the dialog's visibility and the modal level
  // must be restored while the exception passes through.
  Application()->OnModalBegin = [] { throw std::runtime_error("modal start failed"); };
  EXPECT_THROW(dialog->ShowModal(), std::runtime_error);
  // The hook sits on the application, so it would also throw in later modal loops if left in
  // place.
  Application()->OnModalBegin = nullptr;
  EXPECT_TRUE(IsWindowEnabled(owner->GetHandle()));
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(Application()->ModalLevel(), 0);
}

TEST_F(WndBaseTest, ShowModalEndsWithTwoWhenItsWindowIsDestroyedDuringTheLoop) {
  TopWindow* owner = NewTop(0, 0, 300, 300);
  auto* dialog = new TopWindow;  // freed with its native window, inside the loop
  dialog->SetVisible(false);
  owner->InsertWindow(dialog);
  // The dialog object is freed while ShowModal is still running on it, so the loop has to end
  // without touching the object again.
  dialog->OnCommand = [dialog](TActionBase*) { dialog->DestroyHandle(); };
  dialog->GetHandle();
  dialog->PostCommand(new TActionBase(dialog, 1));
  EXPECT_EQ(dialog->ShowModal(), 2);
  // The destroyed dialog must also have left its owner's child list, or the owner would later free
  // it a second time.
  EXPECT_EQ(owner->Windows()->Count(), 0);
  EXPECT_TRUE(owner->Enabled());
  EXPECT_TRUE(IsWindowEnabled(owner->GetHandle()));
  EXPECT_EQ(Application()->ModalLevel(), 0);

  // The owner's own destruction takes the dialog with it.
  auto* second = new TopWindow;
  second->SetVisible(false);
  owner->InsertWindow(second);
  second->OnCommand = [owner](TActionBase*) { owner->DestroyHandle(); };
  second->GetHandle();
  second->PostCommand(new TActionBase(second, 1));
  // Both windows are gone when this returns; after it only the application's state may be checked.
  EXPECT_EQ(second->ShowModal(), 2);
  FTops.clear();
  EXPECT_EQ(Application()->ModalLevel(), 0);
}

TEST_F(WndBaseTest, SystemCloseDoesNotCloseAShellWindow) {
  TopWindow* top = NewTop(0, 0, 50, 50);
  HWND h = top->GetHandle();
  QCloseEvent close;
  // sendEvent delivers at once, so the window's state can be read straight after it.
  QCoreApplication::sendEvent(WidgetOfWindow(h), &close);
  SendKey(h, QEvent::KeyPress, Qt::Key_F4);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_TRUE(top->HandleAllocated());
}

struct DestroyLog {
  int callbacks = 0;
};
// The data pointer is the one given to SetOnDestroy; the log has to live as long as the window may
// still call back.
void CountDestroy(TWndBase*, void* data) { ++static_cast<DestroyLog*>(data)->callbacks; }

TEST_F(WndBaseTest, DestroyHandleFreesOwnedWindowsAndOnlyForgetsWrappedOnes) {
  DestroyLog log;
  TopWindow* top = NewTop(0, 0, 50, 50);
  auto* child = new TWndBase;
  top->InsertWindow(child);
  // Both handles are kept in locals, because after DestroyHandle the objects can no longer be
  // asked for them.
  HWND childHandle = child->GetHandle();
  HWND h = top->GetHandle();
  top->SetOnDestroy(&CountDestroy, &log);
  top->DestroyHandle();  // top and child are gone now
  FTops.clear();
  EXPECT_EQ(log.callbacks, 1);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsWindow(childHandle));

  // A native window destroyed from outside takes its object with it.
  TopWindow* other = NewTop(0, 0, 10, 10);
  other->SetOnDestroy(&CountDestroy, &log);
  DestroyWindow(other->GetHandle());
  // The object went with its native window, so TearDown must not see the pointer.
  FTops.clear();
  EXPECT_EQ(log.callbacks, 1);  // the callback belongs to DestroyHandle

  TopWindow* native = NewTop(0, 0, 80, 60);
  {
    // A wrapper around an existing handle does not own it. DestroyHandle then runs the callback
    // and drops the handle, but the native window and its real object live on.
    std::unique_ptr<TWndBase> wrapper = TWndBase::CreateForHandle(native->GetHandle());
    EXPECT_FALSE(wrapper->OwnsHandle());
    EXPECT_EQ(wrapper->Width(), 80);
    wrapper->SetOnDestroy(&CountDestroy, &log);
    EXPECT_TRUE(wrapper->DestroyHandle());
    EXPECT_EQ(log.callbacks, 2);
    EXPECT_FALSE(wrapper->HandleAllocated());
  }
  EXPECT_TRUE(IsWindow(native->GetHandle()));
  {
    // Destroying the wrapper without calling DestroyHandle must leave the window alone as well.
    std::unique_ptr<TWndBase> wrapper = TWndBase::CreateForHandle(native->GetHandle());
  }
  EXPECT_TRUE(IsWindow(native->GetHandle()));
  EXPECT_TRUE(native->HandleAllocated());
}

TEST_F(WndBaseTest, WindowFreesItsOwnControlsAndLetsAPagesControlsGo) {
  TListObject page(32);
  auto* pageControl = new RecordingControl(0, 0, 10, 10);
  page.Add(pageControl);
  TopWindow* top = NewTop(0, 0, 50, 50);
  // Attaches the control to the window, which counts it, but its list stays the page. That list
  // decides who frees it.
  pageControl->SetOwnerWindow(top);
  auto* own = new RecordingControl(0, 0, 10, 10);
  top->InsertControl(own);
  EXPECT_EQ(top->ControlCount(), 2);
  EXPECT_EQ(pageControl->List(), &page);
  EXPECT_EQ(own->List(), top->GetControls());
  SendMouse(top->GetHandle(), QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(top->HotControl(), own);

  top->DestroyHandle();
  FTops.clear();
  // The window clears the back pointer as it goes; otherwise the page's control would point to a
  // freed window.
  EXPECT_EQ(pageControl->OwnerWindow(), nullptr);
  EXPECT_EQ(page.Count(), 1);  // the page still holds and later frees it
}

TEST_F(WndBaseTest, ControlsArePaintedOncePerLayerPassInOrder) {
  TopWindow* top = NewTop(0, 0, 50, 50);
  auto* middle = new RecordingControl(0, 0, 10, 10);
  auto* all = new RecordingControl(0, 0, 10, 10);
  all->SetLayerMask(clLayerBottom | clLayerMiddle | clLayerTop);
  auto* hidden = new RecordingControl(0, 0, 10, 10);
  hidden->SetVisible(false);
  for (auto* c : {middle, all, hidden}) top->InsertControl(c);
  // No drawing surface is needed, since the test reads only the layers each control was asked to
  // paint.
  top->DrawControls(nullptr);
  // No mask was set on this control, so the default is the middle layer alone.
  EXPECT_EQ(middle->Layers, std::vector<uint16_t>{clLayerMiddle});
  EXPECT_EQ(all->Layers, (std::vector<uint16_t>{clLayerBottom, clLayerMiddle, clLayerTop}));
  EXPECT_TRUE(hidden->Layers.empty());
}

struct TopContainer : TWndContainer {
  // Replaces the style altogether, so the container can stand as a top window without a parent.
  void CreateParams(DWORD& style, DWORD&) override { style = WS_POPUP; }
};

// A control that fills its rectangle with one colour in the middle layer.
struct FilledControl : RecordingControl {
  FilledControl(int left, int top, int width, int height, Gdiplus::ARGB argb)
      : RecordingControl(left, top, width, height), Argb(argb) {}
  void Paint(Gdiplus::Graphics* g, int x, int y, uint16_t) override {
    Gdiplus::SolidBrush brush{Gdiplus::Color(Argb)};
    // The passed x and y are subtracted from the control's own position: with x = 0 a control at
    // 10 is drawn at 10.
    g->FillRectangle(&brush, Gdiplus::Rect(Left() - x, Top() - y, Width(), Height()));
  }
  Gdiplus::ARGB Argb;
};

TEST_F(WndBaseTest, ContainerKeepsItsBackBufferAcrossPaintsAndRemakesItAfterAResize) {
  auto* box = new TopContainer;
  box->SetBounds(0, 0, 60, 40);
  box->Background()->SetBackMode(0);
  box->Background()->SetBackColor(0x0000FF);  // red
  // The colour orders differ: here alpha comes first and blue last, so this is opaque blue, while
  // the background's 0x0000FF has red in its lowest byte.
  box->InsertControl(new FilledControl(10, 10, 20, 10, 0xFF0000FF));
  FTops.push_back(box);
  QWidget* w = WidgetOfWindow(box->GetHandle());
  ASSERT_NE(w, nullptr);
  // The buffer is made by the first paint, not together with the window.
  EXPECT_EQ(box->BackBuffer(), nullptr);
  const QImage shot = w->grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(15, 15), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixelColor(30, 15), QColor(255, 0, 0));  // right edge of the control is outside
  HBITMAP first = box->BackBuffer();
  ASSERT_NE(first, nullptr);
  TSize size;
  GetBitmapSize(first, &size);
  EXPECT_EQ(size, (TSize{60, 40}));
  w->grab();
  // An unchanged size reuses the same bitmap.
  EXPECT_EQ(box->BackBuffer(), first);

  box->SetSize(90, 30);
  // The resize drops the old buffer at once and the next paint makes the new one, so none of the
  // wrong size is left in between.
  EXPECT_EQ(box->BackBuffer(), nullptr);
  const QImage wider = w->grab().toImage();
  ASSERT_NE(box->BackBuffer(), nullptr);
  GetBitmapSize(box->BackBuffer(), &size);
  EXPECT_EQ(size, (TSize{90, 30}));
  // This point exists only in the widened window; a buffer still 60 wide could not have supplied
  // it.
  EXPECT_EQ(wider.pixelColor(85, 25), QColor(255, 0, 0));
  // Rows are padded to four bytes: 90 pixels of 3 bytes make 270, rounded up to 272. Three pixels
  // make 9, hence 12, while 5 of 4 bytes need no padding.
  EXPECT_EQ(CalcDibStride(90, 24), 272);
  EXPECT_EQ(CalcDibStride(3, 24), 12);
  EXPECT_EQ(CalcDibStride(5, 32), 20);
}

}  // namespace

namespace {

struct PanelPaint {
  HWND window;
  TRect rect;
};
std::vector<PanelPaint> gPanelPaints;
// Stores edges rather than a size, so the test can compare whole rectangles. The graphics is
// ignored, which is why Draw can be given nullptr.
void RecordPanelBackground(Gdiplus::Graphics*, HWND window, int left, int top, int width, int height) {
  gPanelPaints.push_back({window, Bounds(left, top, width, height)});
}

TEST_F(WndBaseTest, PanelPaintsTheSkinBackgroundOfItsOwnRectangle) {
  TopWindow* top = NewTop(0, 0, 300, 300);
  auto* panel = new TWndPanel;
  panel->SetBounds(20, 30, 100, 80);
  top->InsertWindow(panel);
  EXPECT_EQ(panel->GetClassName(), QStringLiteral("TWndPanel"));
  SetWindowBackgroundPainter(&RecordPanelBackground);
  gPanelPaints.clear();
  panel->Draw(nullptr);
  // The painter is a global hook. It is taken out before the checks, since a failing ASSERT leaves
  // the test at once.
  SetWindowBackgroundPainter(nullptr);
  ASSERT_EQ(gPanelPaints.size(), 1u);
  EXPECT_EQ(gPanelPaints[0].window, panel->GetHandle());
  // In the parent's coordinates, not from zero: 20 + 100 and 30 + 80 give the far edges.
  EXPECT_EQ(gPanelPaints[0].rect, (TRect{20, 30, 120, 110}));
}

}  // namespace

namespace {

std::vector<int> gTicks;
void RecordTick(TWndBase*, void*, int value) { gTicks.push_back(value); }

TEST_F(WndBaseTest, UserTimerCallsBackWithItsValueUntilStopped) {
  TopWindow* top = NewTop(0, 0, 20, 20);
  gTicks.clear();
  top->StartTimer(100, 7, &RecordTick, nullptr);
  EXPECT_TRUE(top->UserTimerRunning());
  AdvanceTimerClock(250);
  // In 250 ms an interval of 100 elapses twice, at 100 and 200; the remaining 50 fire nothing.
  EXPECT_EQ(gTicks, (std::vector<int>{7, 7}));
  top->StartTimer(40, 9, &RecordTick, nullptr);  // restarting replaces value and interval
  AdvanceTimerClock(40);
  EXPECT_EQ(gTicks.back(), 9);
  EXPECT_TRUE(top->StopTimer());
  // The result tells whether a timer was running, so a second stop does no harm and returns false.
  EXPECT_FALSE(top->StopTimer());
  const size_t count = gTicks.size();
  AdvanceTimerClock(1000);
  EXPECT_EQ(gTicks.size(), count);
}

}  // namespace
