// Windows, controls and records that record what happens to them, for the window tests.
#pragma once

#include "page/CtrlObject.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WindowQt.h"
#include "common/ActionBase.h"
#include "shell/WndContainer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <vector>

namespace shelltest {

// A record that counts its deletions.
struct CountedAction : TActionLinkUrl {
  // The counter that deleted points to has to outlive the record, since the destructor writes
  // through the pointer.
  CountedAction(void* sender, int32_t code, int* deleted) : TActionLinkUrl(sender, code), Deleted(deleted) {
    Url = QStringLiteral("http://example.org/a-text-long-enough-to-live-on-the-heap");
  }
  ~CountedAction() override { ++*Deleted; }
  int* Deleted;
};

// A top-level window (pop-up) that records commands, keys forwarded to it and position changes.
struct TopWindow : TWndBase {
  // WS_POPUP without WS_CHILD makes the window top-level, so a test needs no parent window for it.
  void CreateParams(DWORD& style, DWORD& exStyle) override {
    style = WS_POPUP | WS_CLIPCHILDREN;
    exStyle = 0;
  }
  void HandleCommand(TActionBase* action) override {
    // The code is stored before the action goes on, so it is on record even if the handler deletes
    // the action.
    Commands.push_back(action->Code);
    if (OnCommand) OnCommand(action);
    else TWndBase::HandleCommand(action);
  }
  LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Recording comes before the base call, so a message counts even when the base class swallows
    // it.
    if (msg == WM_KEYDOWN) KeysDown.push_back(wParam);
    if (msg == WM_KEYUP) KeysUp.push_back(wParam);
    if (msg == WM_WINDOWPOSCHANGED) ++PositionChanges;
    return TWndBase::WndProc(hwnd, msg, wParam, lParam);
  }
  TWndBase* SelectNext() override {
    ++Tabs;
    return this;
  }
  std::vector<int32_t> Commands;
  std::function<void(TActionBase*)> OnCommand;
  std::vector<WPARAM> KeysDown;
  std::vector<WPARAM> KeysUp;
  int PositionChanges = 0;
  int Tabs = 0;
};

// A pop-up that keeps every record handed to it, with its four fields; nothing goes further.
struct RecordedCommand {
  void* Sender;
  int32_t Code;
  intptr_t Param;
  int32_t Value;
};
struct RecordingParent : TopWindow {
  void HandleCommand(TActionBase* action) override {
    // Copies the fields, so the entry stays readable after the action is gone. Commands stays
    // empty here, as the TopWindow handler is not called.
    Records.push_back({action->Sender, action->Code, action->Param, action->Value});
    if (OnCommand) OnCommand(action);
  }
  std::vector<RecordedCommand> Records;
};

// A drawn control that records the events routed to it.
struct RecordingControl : TCtrlObject {
  RecordingControl(int left, int top, int width, int height) {
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
  }
  bool MouseMove(int x, int y) override {
    Moves.push_back(TPoint{x, y});
    return false;
  }
  bool MouseDown(int, int) override {
    ++Downs;
    return true;
  }
  bool MouseUp(int, int) override {
    ++Ups;
    return false;
  }
  void KeyDown(WORD& key) override {
    Keys.push_back(key);
    // key is a reference, so zeroing it shows the caller that it was used up. With ConsumeKey 9, a
    // key 9 is stored as 9 and comes back as 0; the default 0 uses up nothing.
    if (key == ConsumeKey) key = 0;
  }
  void DoEnter() override { ++Enters; }
  void DoExit() override { ++Exits; }
  void PaintControl(Gdiplus::Graphics* g, int x, int y, uint16_t layer) override {
    Layers.push_back(layer);
    TCtrlObject::PaintControl(g, x, y, layer);
  }
  std::vector<TPoint> Moves;
  std::vector<WORD> Keys;
  std::vector<uint16_t> Layers;
  WORD ConsumeKey = 0;
  int Downs = 0;
  int Ups = 0;
  int Enters = 0;
  int Exits = 0;
};

// The point is in the widget's own coordinates. By Qt's convention buttons is the state after the
// event, so a release leaves out its own button. sendEvent returns after delivery, so the records
// can be checked at once.
inline void SendMouse(HWND hwnd, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QWidget* w = WidgetOfWindow(hwnd);
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Goes straight to the window's own widget, whichever one has the focus.
inline void SendKey(HWND hwnd, QEvent::Type type, int key, const QString& text = QString()) {
  QKeyEvent e(type, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(WidgetOfWindow(hwnd), &e);
}

}  // namespace shelltest
