// Helpers of the page view tests: a host window, a recording owner window, recording shell services and
// a probe control that records what the view sends it.
#pragma once

#include "page/CtrlObject.h"
#include "page/CtrlOwner.h"
#include "page/ViewServices.h"
#include "platform/ibx/IBSQL.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Window.h"

#include "PageTestSupport.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testview {

// The wheel and key messages the host window received, in order.
inline std::vector<UINT> gHostInput;

inline LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL || msg == WM_KEYDOWN || msg == WM_KEYUP) gHostInput.push_back(msg);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A visible top-level window at (50, 40), 900 x 700, for the view to live in; manual timer clock. It
// records the wheel and key messages it receives in gHostInput.
class THost {
 public:
  THost() {
    gHostInput.clear();
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &HostProc;
    wc.lpszClassName = QStringLiteral("ViewTestHost");
    RegisterClassExW(&wc);
    Handle = CreateWindowExW(0, QStringLiteral("ViewTestHost"), QString(), WS_POPUP, 50, 40, 900, 700, nullptr,
                             nullptr, nullptr, nullptr);
    ShowWindow(Handle, SW_SHOW);
    SetManualTimerClock(true);
  }
  ~THost() {
    SetManualTimerClock(false);
    if (IsWindow(Handle)) DestroyWindow(Handle);
    FlushDestroyedWindows();
  }
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  HWND Handle = nullptr;
};

// An owner window that records the commands its controls dispatch and post.
using TOwner = testpage::TRecordingWindow;

class TViewerStandIn : public TPostitViewer {
 public:
  explicit TViewerStandIn(std::vector<std::string>* log) : Log(log) {}
  ~TViewerStandIn() override { Log->push_back("freed"); }
  void SetPosition(int, int) override { Log->push_back("position"); }
  void SetUserId(int id) override { UserId = id; }
  void SetOnClose(std::function<void()> onClose) override { OnClose = std::move(onClose); }
  void SetPostitCode(int code) override { Log->push_back("code " + std::to_string(code)); }
  bool IsVisible() const override { return Shown; }
  void Show() override {
    Shown = true;
    Log->push_back("show");
  }
  void LoadCurrentPostit() override { Log->push_back("reload"); }
  void BringToFront() override { Log->push_back("front"); }
  // What the shell's viewer does when the reader closes it: notify, then free itself.
  void Close() {
    auto notify = OnClose;
    if (notify) notify();
    delete this;
  }

  std::vector<std::string>* Log;
  std::function<void()> OnClose;
  int UserId = 0;
  bool Shown = false;
};

class TMagnifierStandIn : public TMagnifier {
 public:
  void SetOwnerHandle(HWND) override {}
  void SetPaintCallback(std::function<void(Gdiplus::Graphics*)> paint) override { Paint = std::move(paint); }
  void SetPage(TPagina* page) override { Page = page; }
  void SetScrollOffset(int x, int y) override { Scroll = {x, y}; }
  void Show(bool show) override { Shown = show; }
  bool Visible() const override { return Shown; }
  int Left() const override { return 0; }
  int Top() const override { return 0; }
  int Width() const override { return 400; }
  int Height() const override { return 200; }
  float Zoom() const override { return 2.0f; }
  void Activate() override { ++Activations; }
  void MouseDown(int x, int y) override { Presses.push_back({x, y}); }

  std::function<void(Gdiplus::Graphics*)> Paint;
  TPagina* Page = nullptr;
  TPoint Scroll;
  bool Shown = false;
  int Activations = 0;
  std::vector<TPoint> Presses;
};

// Shell services that record what the page model asks for; dialogs answer from scripted results.
class TServices : public TPageViewServices {
 public:
  TServices() { Previous = SetPageViewServices(this); }
  ~TServices() override { SetPageViewServices(Previous); }
  TServices(const TServices&) = delete;
  TServices& operator=(const TServices&) = delete;

  struct TTip {
    QString Text;
    TRect Anchor;
  };
  struct TDialog {
    QString Preset;  // name, or title for a note dialog
    QString PresetText;
    bool DeleteVisible = false;
  };

  int EditReadingPointDialog(TCtrlOwnerWindow*, QString& name, bool deleteVisible) override {
    PointDialogs.push_back({name, QString(), deleteVisible});
    if (!EnteredName.isNull()) name = EnteredName;
    return DialogResult;
  }
  int EditPostitDialog(TCtrlOwnerWindow*, QString& title, QString& text) override {
    PostitDialogs.push_back({title, text, false});
    if (!EnteredTitle.isNull()) title = EnteredTitle;
    if (!EnteredText.isNull()) text = EnteredText;
    return DialogResult;
  }
  std::unique_ptr<TPostitViewer> CreatePostitViewer(TCtrlOwnerWindow*) override {
    auto viewer = std::make_unique<TViewerStandIn>(&ViewerLog);
    ViewerLog.push_back("created");
    LastViewer = viewer.get();
    return viewer;
  }
  void RefreshPostitViewers(int userId, bool reload) override { Refreshes.push_back({userId, reload ? 1 : 0}); }
  void ShowToolTip(TCtrlOwnerWindow*, TPoint, const TRect& anchor, const QString& text) override {
    ToolTips.push_back({text, anchor});
  }
  void DispatchToolTip(TCtrlOwnerWindow*, void*, const QString& text, const TRect& rect) override {
    HintCommands.push_back({text, rect});
  }
  TLstContent* HostedView(TCtrlOwnerWindow*) override { return View; }
  std::unique_ptr<TMagnifier> CreateMagnifier() override {
    auto m = std::make_unique<TMagnifierStandIn>();
    Magnifier = m.get();
    return m;
  }
  void ShowToolCursor(int resource) override { Cursors.push_back(resource); }
  void LoadLanguageFromQuery(TIBSQL& query, const QString& column) override {
    LanguageColumn = column;
    LanguageRowShown = !query.Eof();
  }

  TPageViewServices* Previous = nullptr;
  int DialogResult = mrDialogOk;
  QString EnteredName, EnteredTitle, EnteredText;
  std::vector<TDialog> PointDialogs, PostitDialogs;
  std::vector<std::string> ViewerLog;
  TViewerStandIn* LastViewer = nullptr;
  std::vector<TPoint> Refreshes;
  std::vector<TTip> ToolTips, HintCommands;
  std::vector<int> Cursors;
  TLstContent* View = nullptr;
  TMagnifierStandIn* Magnifier = nullptr;
  QString LanguageColumn;
  bool LanguageRowShown = false;
};

// A control that records the mouse calls it gets (page points), fills itself with a colour and scores
// what it is told to.
class TProbe : public TCtrlObject {
 public:
  TProbe(int left, int top, int width, int height, uint32_t argb = 0) : Colour(argb) {
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
  }
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t) override {
    if (g == nullptr || Colour == 0) return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(Colour)};
    g->FillRectangle(&brush, FLeft - originX, FTop - originY, FWidth, FHeight);
  }
  bool MouseMove(int x, int y) override {
    Moves.push_back({x, y});
    return RepaintOnMouse;
  }
  bool MouseDown(int x, int y) override {
    Downs.push_back({x, y});
    return RepaintOnMouse;
  }
  bool MouseUp(int x, int y) override {
    Ups.push_back({x, y});
    return RepaintOnMouse;
  }
  bool AddScore(double& maximum, double& obtained) override {
    maximum += Maximum;
    obtained += Obtained;
    return Scores;
  }
  bool Animate(uint32_t milliseconds) override {
    Ticks.push_back(milliseconds);
    return false;
  }

  uint32_t Colour;
  bool RepaintOnMouse = false;
  double Maximum = 0, Obtained = 0;
  bool Scores = true;
  std::vector<TPoint> Moves, Downs, Ups;
  std::vector<uint32_t> Ticks;
};

}  // namespace testview
