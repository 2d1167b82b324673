/*
 * Runs a skinned film window: two strips of buttons and track bars around a main video, with an
 * optional second video in a corner. Window messages feed the two control lists, whose callbacks
 * meet in ControlEvent and ExecuteCommand and drive the players; the players answer through notify
 * messages and StateChanged, which updates timer, bars and buttons. Resize and LayoutVideo store
 * the rectangles and text positions that painting and hit tests read later, so a change of size,
 * style or film must pass through them. TMoviePlayer moves the same window between its host and a
 * separate form, detaching the video windows before the move and attaching them after it.
 */
#include "media/MoviePlayer.h"

#include "common/BmpBuffer.h"
#include "common/FileListItem.h"
#include "common/Utils.h"
#include "media/FormVisorVideo.h"
#include "media/GraphBuilder.h"
#include "media/VideoPlayer.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTrackBar.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace gp = Gdiplus;

namespace {

// Twenty position reads a second; the idle test for hiding the bars runs on the same tick.
constexpr unsigned kPositionTimerMs = 50;
constexpr DWORD kShowBarsAfterMs = 1000;
constexpr DWORD kHideBarsAfterMs = 4000;
// Compared with the raw 8-bit index of a mask pixel, not with a looked-up colour: 129 and above
// lies inside the window, 128 is still outside.
constexpr int kMaskInside = 128;
// Size of one batch of rectangles; a shape that needs more is built from several regions joined
// together.
constexpr int kRectsPerRegion = 2000;

// A function-local static is built on first use, so a registration made during start-up of another
// source file finds it ready.
TChooseMovieProc& ChooseMovieProc() {
  static TChooseMovieProc proc;
  return proc;
}

TShowTimeListProc& ShowTimeListProc() {
  static TShowTimeListProc proc;
  return proc;
}

// A colour of the class library as an opaque ARGB colour.
gp::Color OpaqueColor(TColor color) {
  // ColorToRGB first resolves system colours. The result keeps red in the low byte, while
  // gp::Color takes alpha, red, green, blue: 0x00FF8000 becomes red 0x00, green 0x80, blue 0xFF.
  const TColor rgb = ColorToRGB(color);
  return gp::Color(0xFF, static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
               static_cast<BYTE>((rgb >> 16) & 0xFF));
}

// One type holds edges, the other an origin and a size: 10, 20, 110, 70 becomes 10, 20, 100, 50.
gp::Rect ToRect(const TRect& r) { return gp::Rect(r.Left, r.Top, r.Width(), r.Height()); }

// A mask boundary (row or column edge) mapped into the window: the first band keeps its pixels, the last
// band keeps them anchored at the far end, and the middle stretches by a 16.16 factor.
int MapBoundary(int b, int first, int last, int maskSize, int windowSize, int64_t factor) {
  // With first and last 10, a mask of 100 and a window of 200, the factor is 2.25: boundary 5
  // stays 5, boundary 50 maps to 10 + 40 * 2.25 = 100, and boundary 95 maps to 200 - 5 = 195.
  if (b <= first) return b;
  if (b >= maskSize - last) return windowSize - (maskSize - b);
  return first + static_cast<int>((static_cast<int64_t>(b - first) * factor) >> 16);
}

// The shift is done in 64 bits so that it cannot overflow for a large window. A window with no
// room between its fixed bands gives 0, which folds the middle boundaries onto the first band's
// edge. maskMiddle must be above zero; UpdateWindowShape checks that before it calls.
int64_t StretchFactor(int windowMiddle, int maskMiddle) {
  return windowMiddle > 0 ? (static_cast<int64_t>(windowMiddle) << 16) / maskMiddle : 0;
}

}  // namespace

// Replaces both registrations at once. An empty function turns its command off, because
// OpenAnotherVideo and OpenTimeList return when they find none.
void SetMovieDialogs(TChooseMovieProc choose, TShowTimeListProc showTimeList) {
  ChooseMovieProc() = std::move(choose);
  ShowTimeListProc() = std::move(showTimeList);
}

// ---- TMovieWindow ----------------------------------------------------------------------------------------

TMovieWindow::TMovieWindow(TComponent* owner)
    : TWinControl(owner),
      FFormOwner(owner),
      FTimer(std::make_unique<TTimer>(nullptr)),
      FMainPlayer(std::make_unique<TVideoPlayer>(nullptr)),
      FTopList(std::make_unique<TCtrlList>()),
      FBottomList(std::make_unique<TCtrlList>()),
      FTopBuffer(std::make_unique<TBmpBuffer>()),
      FBottomBuffer(std::make_unique<TBmpBuffer>()),
      FTitleBrush(std::make_unique<gp::SolidBrush>(gp::Color(0xFF202020))),
      FClockBrush(std::make_unique<gp::SolidBrush>(gp::Color(0xFF202020))),
      FFont(std::make_unique<gp::Font>(DefaultFontFace(), 11.0f, gp::FontStyleBold, gp::UnitPixel)) {
  // The timer stays off until StateChanged sees the film playing.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kPositionTimerMs);
  FTimer->SetOnTimer([this](TTimer*) { PositionTick(); });
  // The player signals with this message, and WndProc answers it by calling PollEvents. The second
  // player gets a message of its own so that the two can be told apart.
  FMainPlayer->SetNotifyMessage(WM_MOVIE_MAIN);
  FMainPlayer->SetParent(this);
  // Counts as activity, so the idle time starts at creation.
  FLastActivity = GetTickCount();
}

TMovieWindow::~TMovieWindow() {
  FTimer->SetEnabled(false);
  if (TimeListOpen()) DestroyWindow(FTimeListWindow);  // frees the list
  FTimeListWindow = nullptr;
  if (GetCapture() != nullptr && GetCapture() == WindowHandle()) ReleaseCapture();
  // Cut before the close below, so that no state change raised by it reaches StateChanged while
  // the window is being taken apart.
  FMainPlayer->OnStateChange = nullptr;
  CloseMedia();
  ClearControls();
  FreeSkinImage();
  FSecondPlayer.reset();
  FMainPlayer.reset();
  FTimer.reset();
}

// A client-aligned window ignores the caller's numbers and fills its parent from the corner;
// without a parent the numbers are used as given.
void TMovieWindow::SetBounds(int left, int top, int width, int height) {
  if (FClientAligned && Parent() != nullptr) {
    left = 0;
    top = 0;
    width = Parent()->ClientWidth();
    height = Parent()->ClientHeight();
  }
  TWinControl::SetBounds(left, top, width, height);
}

void TMovieWindow::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // Keeps this window's painting out of its child windows, so a repaint of the frame does not draw
  // over them.
  params.Style |= WS_CLIPCHILDREN;
}

// A null style is ignored and the old one stays. The style must outlive the controls made from it,
// since the place lists keep plain pointers to its entries for later calls of Resize.
void TMovieWindow::SetStyle(TStyleVideoPlayer* style) {
  if (style == nullptr) return;
  FStyle = style;
  CreateControls();
  UpdateWindowButtons();
  // A window that has its size already lays the new controls out at once.
  if (ClientWidth() > 0 && ClientHeight() > 0) Resize();
}

// Builds a button, dresses it from the style entry of the given name and records the pair for
// Resize. With no matching entry the button still works and sits in the list, but Resize does not
// place it.
TCtrlButton* TMovieWindow::AddButton(TCtrlList* list, int command, const QString& entry) {
  auto* button = new TCtrlButton();  // owned by the list
  button->SetAction(command);
  const TStyleButton* style = nullptr;
  if (FStyle != nullptr) {
    // Entries may be absent from a style, so the pointer is tested before the name.
    const auto find = [&](const std::unique_ptr<TStyleButton>& b) { return b && b->Name() == entry; };
    for (const std::unique_ptr<TStyleButton>* b :
         {&FStyle->BtnClose, &FStyle->BtnPopup, &FStyle->BtnMaximize, &FStyle->BtnRestore, &FStyle->BtnArrange,
          &FStyle->BtnStretch, &FStyle->BtnOpen, &FStyle->BtnBack, &FStyle->BtnPrev, &FStyle->BtnPlay,
          &FStyle->BtnStop, &FStyle->BtnPause, &FStyle->BtnNext, &FStyle->BtnForw, &FStyle->BtnTimes})
      if (find(*b)) style = b->get();
  }
  if (style != nullptr) style->ApplyTo(button);
  // Clicks in both strips go through ControlEvent with kind 0; only the track bars pass a real
  // kind.
  button->SetOnClick([this](TCtrlButton* sender, int32_t action, TCtrlButton*, int32_t value) {
    ControlEvent(sender, action, value, 0);
  });
  list->Add(button);
  (list == FTopList.get() ? FTopPlaces : FBottomPlaces).emplace_back(button, style);
  return button;
}

// Rebuilds both strips from nothing. The order of the calls is the order of the controls in their
// lists.
void TMovieWindow::CreateControls() {
  ClearControls();
  FBtnClose = AddButton(FTopList.get(), cmdMovieClose, QStringLiteral("BtnClose"));
  FBtnMaximize = AddButton(FTopList.get(), cmdMovieMaximize, QStringLiteral("BtnMaximize"));
  FBtnRestore = AddButton(FTopList.get(), cmdMovieRestore, QStringLiteral("BtnRestore"));
  FBtnArrange = AddButton(FTopList.get(), cmdMovieArrange, QStringLiteral("BtnArrange"));
  FBtnStretch = AddButton(FTopList.get(), cmdMovieStretch, QStringLiteral("BtnStretch"));
  FBtnOpen = AddButton(FBottomList.get(), cmdMovieOpen, QStringLiteral("BtnOpen"));
  FBtnBack = AddButton(FBottomList.get(), cmdMovieBack, QStringLiteral("BtnBack"));
  // ExecuteCommand depends on the down action here: value 1 sets the fast rate, and any other
  // value goes back to normal speed.
  FBtnBack->SetDownAction(true);
  FBtnPrev = AddButton(FBottomList.get(), cmdMoviePrev, QStringLiteral("BtnPrev"));
  // Hidden at first together with the next button; UpdateControlStates swaps this pair with the
  // fast buttons when the film is paused.
  FBtnPrev->SetVisible(false);
  FBtnPlay = AddButton(FBottomList.get(), cmdMoviePlay, QStringLiteral("BtnPlay"));
  FBtnStop = AddButton(FBottomList.get(), cmdMovieStop, QStringLiteral("BtnStop"));
  FBtnPause = AddButton(FBottomList.get(), cmdMoviePause, QStringLiteral("BtnPause"));
  FBtnNext = AddButton(FBottomList.get(), cmdMovieNext, QStringLiteral("BtnNext"));
  FBtnNext->SetVisible(false);
  FBtnForw = AddButton(FBottomList.get(), cmdMovieForward, QStringLiteral("BtnForw"));
  FBtnForw->SetDownAction(true);
  FBtnTimes = AddButton(FBottomList.get(), cmdMovieTimes, QStringLiteral("BtnTimes"));
  FBtnTimes->SetVisible(!FTimeList.isEmpty());
  const auto bar = [this](int command, const TStyleTrackBar* style) {
    auto* b = new TCtrlTrackBar();  // owned by the list
    b->SetCommandId(command);
    if (style != nullptr) style->ApplyTo(b);
    b->SetOnChange([this](TCtrlTrackBar* sender, int32_t id, int64_t position, int32_t kind) {
      ControlEvent(sender, id, position, kind);
    });
    FBottomList->Add(b);
    FBottomPlaces.emplace_back(b, style);
    return b;
  };
  FBarSound = bar(cmdMovieSound, FStyle != nullptr ? FStyle->BarSound.get() : nullptr);
  // The bar starts at full volume, and StateChanged hands its position to the players whenever
  // playing begins.
  FBarSound->SetMax(4000);
  FBarSound->SetPosition(4000);
  FBarPosition = bar(cmdMoviePosition, FStyle != nullptr ? FStyle->BarPosition.get() : nullptr);
  FBarPosition->SetEnabled(false);
  // The frame widths are copied out of the style. Without a style the fields keep the values they
  // had.
  if (FStyle != nullptr) {
    SetTitleColor(FStyle->TitleColor);
    SetClockColor(FStyle->ClockColor);
    SetBackColor(FStyle->BackgColor);
    FLeft = FStyle->FrameLeft;
    FTop = FStyle->FrameTop;
    FRight = FStyle->FrameRight;
    FBottom = FStyle->FrameBottom;
    FTopLeft = FStyle->FrameTopLeft;
    FBotLeft = FStyle->FrameBotLeft;
    FTopRight = FStyle->FrameTopRight;
    FBotRight = FStyle->FrameBotRight;
  }
  // Comes last because it ends in UpdateControlStates, which enables and shows the buttons made
  // above.
  ReloadSkinImage();
}

void TMovieWindow::ClearControls() {
  if (GetCapture() != nullptr && GetCapture() == WindowHandle()) ReleaseCapture();
  // The place lists hold plain pointers to the controls, so they are emptied before the control
  // lists free them.
  FTopPlaces.clear();
  FBottomPlaces.clear();
  FTopList->Clear(true);
  FBottomList->Clear(true);
  // Other methods test these pointers before use, so none may be left pointing at a freed control.
  FBtnClose = FBtnMaximize = FBtnRestore = FBtnArrange = FBtnStretch = nullptr;
  FBtnOpen = FBtnBack = FBtnPrev = FBtnPlay = FBtnStop = FBtnPause = FBtnNext = FBtnForw = FBtnTimes = nullptr;
  FBarSound = FBarPosition = nullptr;
}

// The inactive picture is used only while the window looks disabled and the style names one;
// otherwise the normal background serves. With no style, package or name there is no picture, and
// the strips are filled with the plain back colour.
void TMovieWindow::ReloadSkinImage() {
  FreeSkinImage();
  if (FStyle != nullptr && SkinPackage != nullptr) {
    const QString& name = !FEnabledLook && !FStyle->InactImage.isEmpty() ? FStyle->InactImage : FStyle->BackgImage;
    if (!name.isEmpty()) FSkinImage = SkinPackage->GetImage(name);
  }
  UpdateControlStates();
}

void TMovieWindow::FreeSkinImage() { FSkinImage.reset(); }

// Outside window mode these six buttons are all hidden. In window mode maximise and restore
// exclude each other, and stretch shows only while maximised.
void TMovieWindow::UpdateWindowButtons() {
  const auto show = [](TCtrlObject* control, bool visible) {
    if (control != nullptr) control->SetVisible(visible);
  };
  show(FBtnClose, FWindowMode);
  show(FBtnArrange, FWindowMode && FPlayerTile);
  show(FBtnStretch, FWindowMode && FMaximised);
  show(FBtnRestore, FWindowMode && FMaximised);
  show(FBtnMaximize, FWindowMode && !FMaximised);
  show(FBtnOpen, FWindowMode && FPlayerOpen);
  Invalidate();
}

// Derives each control's state afresh from the player's state and the enabled look, so it can be
// called at any time, also before the controls exist.
void TMovieWindow::UpdateControlStates() {
  const int state = FMainPlayer->State();
  const bool on = FEnabledLook;
  const auto enable = [](TCtrlObject* control, bool enabled) {
    if (control != nullptr) control->SetEnabled(enabled);
  };
  for (int i = 0; i < FTopList->Count(); ++i) FTopList->GetControl(i)->SetEnabled(on);
  enable(FBtnOpen, on);
  enable(FBtnTimes, on);
  enable(FBarSound, on);
  // Also enabled while no film is open, since Play opens the file on demand.
  enable(FBtnPlay, on && state != vsPlaying);
  enable(FBtnStop, on && (state == vsPlaying || state == vsPaused));
  enable(FBtnPause, on && (state == vsPlaying || state == vsPaused));
  enable(FBtnPrev, on && state == vsPaused);
  enable(FBtnNext, on && state == vsPaused);
  enable(FBtnBack, on && FCanSetRate);
  enable(FBtnForw, on && FCanSetRate);
  enable(FBarPosition, on && FMainPlayer->CanSeek());
  // The step buttons take the place of the fast buttons while paused.
  const bool steps = FBtnPrev != nullptr && FBtnPrev->Enabled() && !(FBarPosition != nullptr && FBarPosition->GetPressed());
  // The pairs are swapped together, so the strip shows either stepping or fast winding. A held
  // position bar counts as not paused, which keeps the buttons from changing places during a drag.
  if (FBtnPrev != nullptr) FBtnPrev->SetVisible(steps);
  if (FBtnNext != nullptr) FBtnNext->SetVisible(steps);
  if (FBtnBack != nullptr) FBtnBack->SetVisible(!steps);
  if (FBtnForw != nullptr) FBtnForw->SetVisible(!steps);
  Invalidate();
}

// ---- Setters ----

void TMovieWindow::SetTimeList(const QString& text) {
  if (text == FTimeList) return;
  FTimeList = text;
  if (FBtnTimes != nullptr) FBtnTimes->SetVisible(!FTimeList.isEmpty());
  // The times button takes its width from the position bar, so showing or hiding it needs a new
  // layout.
  Resize();
}

void TMovieWindow::SetWindowMode(bool value) {
  FWindowMode = value;
  UpdateWindowButtons();
}

void TMovieWindow::SetPlayerOpen(bool value) {
  FPlayerOpen = value;
  UpdateWindowButtons();
}

void TMovieWindow::SetPlayerTile(bool value) {
  FPlayerTile = value;
  // The open button goes with the tile mode: switching tiling off clears it, but switching tiling
  // on does not bring it back.
  if (!value) FPlayerOpen = false;
  UpdateWindowButtons();
}

void TMovieWindow::SetMaximised(bool value) {
  FMaximised = value;
  UpdateWindowButtons();
}

void TMovieWindow::SetEnabled(bool value) {
  if (value == FEnabledLook) return;
  // Changes the skin picture and the state of the controls; nothing here disables the window
  // itself, so it still handles messages.
  FEnabledLook = value;
  ReloadSkinImage();
}

void TMovieWindow::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  LayoutVideo();
  Invalidate();
}

void TMovieWindow::SetHidePanels(bool value) {
  if (value == FHidePanels) return;
  FHidePanels = value;
  // The shape comes off or on first, then the video gets either the whole client area or the part
  // inside the frame.
  UpdateWindowShape();
  LayoutVideo();
}

void TMovieWindow::SetTitleColor(TColor color) {
  FTitleColor = color;
  FTitleBrush->SetColor(OpaqueColor(color));
}

void TMovieWindow::SetClockColor(TColor color) {
  FClockColor = color;
  FClockBrush->SetColor(OpaqueColor(color));
}

// The picture is borrowed, not owned: the caller must keep it alive until another is set or
// playing starts, when StateChanged sets null.
void TMovieWindow::SetImage(Gdiplus::Image* image) {
  FImage = image;
  Invalidate();
}

void TMovieWindow::RecordActivity() { FLastActivity = GetTickCount(); }

// A request to hide counts only while maximised with AutoHide on; a request to show is granted at
// once. The idle time restarts in both cases, so the bars cannot go again right after they were
// shown.
void TMovieWindow::HideBars(bool hide) {
  const bool hidden = hide && FMaximised && AutoHide;
  if (hidden != FBarsHidden) {
    FBarsHidden = hidden;
    LayoutVideo();
  }
  RecordActivity();
}

TPoint TMovieWindow::ClockPosPoint() const { return TPoint{static_cast<int>(FClockPosX), static_cast<int>(FClockPosY)}; }
TPoint TMovieWindow::ClockLenPoint() const { return TPoint{static_cast<int>(FClockLenX), static_cast<int>(FClockLenY)}; }

// Gives null when the parent is no form, as it may be for a player embedded in a page; callers
// then skip moving or activating a form.
TWinControl* TMovieWindow::ParentForm() const { return dynamic_cast<TCustomForm*>(Parent()); }

// ---- Layout ----

void TMovieWindow::Resize() {
  TWinControl::Resize();
  // The form's real state is read at each resize, so maximising it by any route updates the
  // buttons before they are placed below.
  if (auto* form = dynamic_cast<TCustomForm*>(Parent()); form != nullptr && form->HandleAllocated())
    SetMaximised(IsZoomed(form->Handle()) != FALSE);
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  if (FStyle != nullptr && cw > 0 && ch > 0) {
    // A control without a style entry keeps its old place.
    for (const auto& [control, entry] : FTopPlaces)
      if (entry != nullptr) entry->PlaceControl(control, cw, FTop);
    for (const auto& [control, entry] : FBottomPlaces)
      if (entry != nullptr) entry->PlaceControl(control, cw, FBottom);
    int x = 0, y = 0;
    if (FStyle->Title) FStyle->Title->CalcPosition(x, y, cw, FBottom);
    // The title may run up to the first button on its right: the stretch button when it is
    // visible, else the arrange button, or the window edge when neither exists.
    const TCtrlButton* end = FBtnStretch != nullptr && FBtnStretch->Visible() ? FBtnStretch : FBtnArrange;
    FTitleX = static_cast<float>(x);
    FTitleY = static_cast<float>(y);
    FTitleW = static_cast<float>((end != nullptr ? end->Left() : cw) - x);
    FTitleH = static_cast<float>(FTop - y);
    x = y = 0;
    if (FStyle->ClockPos) FStyle->ClockPos->CalcPosition(x, y, cw, FBottom);
    FClockPosX = static_cast<float>(x);
    FClockPosY = static_cast<float>(y);
    x = y = 0;
    if (FStyle->ClockLen) FStyle->ClockLen->CalcPosition(x, y, cw, FBottom);
    FClockLenX = static_cast<float>(x);
    FClockLenY = static_cast<float>(y);
    if (FBarPosition != nullptr) {
      // The bar takes what is left of the strip. With a client width of 800, a bar starting at
      // 120, a right end of 60 and a times button of 40 wide, it gets 580.
      int width = cw - FBarPosition->Left() - FBotRight;
      if (FBtnTimes != nullptr && FBtnTimes->Visible()) width -= FBtnTimes->Width();
      FBarPosition->SetWidth(width);
    }
    // The bars measure their tracks now: the mouse may come before the next paint.
    if (FBarPosition != nullptr) FBarPosition->UpdateLayoutNow();
    if (FBarSound != nullptr) FBarSound->UpdateLayoutNow();
  }
  if (cw > 0) {
    // At least one row, so a style with an empty strip still gives a valid buffer.
    FBottomBuffer->SetSize(cw, std::max(FBottom, 1), 0);
    FTopBuffer->SetSize(cw, std::max(FTop, 1), 0);
  }
  LayoutVideo();
}

// Computes the video area and the largest picture that fits it without distortion, and stores both
// for painting. It has to run after a change of size, film, stretch or bar visibility.
void TMovieWindow::LayoutVideo() {
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  const bool whole = FBarsHidden || FHidePanels;
  FVideoArea = whole ? TRect{0, 0, cw, ch} : TRect{FLeft, FTop, cw - FRight, ch - FBottom};
  const int areaWidth = FVideoArea.Width();
  const int areaHeight = FVideoArea.Height();
  const int w0 = FMainPlayer->VideoWidth();
  const int h0 = FMainPlayer->VideoHeight();
  int x = 0, y = 0, width = 0, height = 0;
  // A film without a natural size is not scaled: the area keeps its fill.
  if (w0 > 0 && h0 > 0 && areaWidth > 0 && areaHeight > 0) {
    // A film that fits is shown at its natural size, unless stretching is on or the bars are
    // hidden.
    if (areaWidth >= w0 && areaHeight >= h0 && !FStretch && !FBarsHidden) {
      width = w0;
      height = h0;
      x = (areaWidth - width) / 2;
      y = (areaHeight - height) / 2;
    } else if (static_cast<int64_t>(areaHeight) * w0 < static_cast<int64_t>(areaWidth) * h0) {
      // The height is the tighter fit (compared exactly: the truncated quotients may tie).
      height = areaHeight;
      // A 1920 x 1080 film in an area of 1000 x 500: 500 * 1920 is less than 1000 * 1080, so the
      // height is 500, the width 888 and the left margin 56.
      width = static_cast<int>(static_cast<int64_t>(w0) * areaHeight / h0);
      x = (areaWidth - width) / 2;
    } else {
      width = areaWidth;
      height = static_cast<int>(static_cast<int64_t>(h0) * areaWidth / w0);
      y = (areaHeight - height) / 2;
    }
  }
  // Up to here x and y count from the corner of the area; the players need them from the corner of
  // the window.
  if (!whole) {
    x += FLeft;
    y += FTop;
  }
  FMainPlayer->SetBounds(x, y, width, height);
  FVideoRect = TRect{x, y, x + width, y + height};
  PlaceSecondVideo();
  Invalidate();
}

// The second picture is at most a quarter of the window wide and not larger than its natural size:
// 640 x 480 in a window 1200 wide becomes 300 x 225. Nothing happens until its width is known,
// which also keeps the division from hitting zero.
void TMovieWindow::PlaceSecondVideo() {
  if (!FSecondPlayer || FSecondPlayer->VideoWidth() <= 0) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  const int nw = FSecondPlayer->VideoWidth();
  const int width = std::min(cw / 4, nw);
  const int height = static_cast<int>(static_cast<int64_t>(FSecondPlayer->VideoHeight()) * width / nw);
  int x = FLeft + 4;
  int y = FTop + 4;
  // Corners run clockwise from the top left: 1 is top right, 2 bottom right, 3 bottom left. Any
  // other value falls back to 0. Each keeps 4 pixels from the frame.
  switch (FSecondCorner) {
    case 1: x = cw - width - FRight - 4; break;
    case 2:
      x = cw - width - FRight - 4;
      y = ch - height - FBottom - 4;
      break;
    case 3: y = ch - height - FBottom - 4; break;
    default: FSecondCorner = 0; break;
  }
  FSecondPlayer->SetBounds(x, y, width, height);
  // WndProc tests clicks against this rectangle.
  FSecondRect = TRect{x, y, x + width, y + height};
}

// ---- Window shape ----

void TMovieWindow::UpdateWindowShape() {
  // A region belongs to a window handle, so without one there is nothing to shape; a later Resize
  // of TMoviePlayer calls again.
  if (!HandleAllocated()) return;
  if (FWindowMode || FHidePanels || FStyle == nullptr) {
    // A null region removes any earlier shape and makes the window a plain rectangle again.
    SetWindowRgn(Handle(), nullptr, FALSE);
    return;
  }
  // The mask lives only as long as this function, and the plain bitmap pointer below refers to the
  // same object.
  std::unique_ptr<Gdiplus::Image> mask = FStyle->GetMaskImage();
  auto* bitmap = dynamic_cast<gp::Bitmap*>(mask.get());
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  const int mw = mask ? static_cast<int>(mask->GetWidth()) : 0;
  const int mh = mask ? static_cast<int>(mask->GetHeight()) : 0;
  // Only an 8-bit indexed mask counts, and only one that has rows and columns to stretch: a smaller one
  // would divide by nothing, or by less.
  gp::BitmapData bits;
  // The lock comes last in the chain, so a mask that fails an earlier test is not locked and the
  // early return has nothing to unlock.
  if (bitmap == nullptr || mask->GetPixelFormat() != gp::PixelFormat8bppIndexed || mh <= FTop + FBottom ||
      mw <= FTopLeft + FTopRight || mw <= FLeft + FRight || mw <= FBotLeft + FBotRight || cw <= 0 || ch <= 0 ||
      bitmap->LockBits(nullptr, gp::ImageLockModeRead, gp::PixelFormat8bppIndexed, &bits) != gp::Ok) {
    SetWindowRgn(Handle(), nullptr, FALSE);
    return;
  }
  const int64_t rowFactor = StretchFactor(ch - FTop - FBottom, mh - FTop - FBottom);
  // Laid out as ExtCreateRegion expects it: one header, then the rectangles packed behind it.
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + kRectsPerRegion * sizeof(TRect));
  DWORD count = 0;
  HRGN region = nullptr;
  // Turns the gathered rectangles into a region and empties the batch. The first part becomes the
  // result; later parts are merged into it and deleted, since CombineRgn copies what it needs.
  const auto flush = [&] {
    RGNDATAHEADER header;
    header.nCount = count;
    header.nRgnSize = count * sizeof(TRect);
    std::memcpy(data.data(), &header, sizeof(header));
    HRGN part = ExtCreateRegion(nullptr, static_cast<DWORD>(sizeof(RGNDATAHEADER) + header.nRgnSize),
                                reinterpret_cast<const RGNDATA*>(data.data()));
    if (region == nullptr) {
      region = part;
    } else if (part != nullptr) {
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    count = 0;
  };
  // Each mask row becomes a band of window rows from top up to, but not including, bottom. Taking
  // the bottom from the next row's boundary leaves no gaps between bands.
  for (int row = 0; row < mh; ++row) {
    const int top = MapBoundary(row, FTop, FBottom, mh, ch, rowFactor);
    const int bottom = MapBoundary(row + 1, FTop, FBottom, mh, ch, rowFactor);
    // When the window is smaller than the mask, several rows may map to the same place; those
    // without height are dropped.
    if (bottom <= top) continue;
    // The fixed columns of the band the row lies in.
    const int first = row < FTop ? FTopLeft : (row >= mh - FBottom ? FBotLeft : FLeft);
    const int last = row < FTop ? FTopRight : (row >= mh - FBottom ? FBotRight : FRight);
    // The fixed columns differ between the top, middle and bottom bands, so the horizontal factor
    // has to be worked out per row.
    const int64_t columnFactor = StretchFactor(cw - first - last, mw - first - last);
    // Rows are found by the stride, not the width, as they may be padded; the signed offset also
    // suits a negative stride.
    const auto* line = static_cast<const unsigned char*>(bits.Scan0) + static_cast<ptrdiff_t>(row) * bits.Stride;
    for (int x = 0; x < mw;) {
      if (line[x] <= kMaskInside) {
        ++x;
        continue;
      }
      // A run of inside pixels gives one rectangle: for the values 0, 200, 200, 0 the run starts
      // at 1 and ends before 3.
      const int start = x;
      while (x < mw && line[x] > kMaskInside) ++x;
      const int left = MapBoundary(start, first, last, mw, cw, columnFactor);
      const int right = MapBoundary(x, first, last, mw, cw, columnFactor);
      if (right <= left) continue;
      const TRect r{left, top, right, bottom};
      // Copied as bytes to its slot behind the header, because the buffer is a plain byte array.
      std::memcpy(data.data() + sizeof(RGNDATAHEADER) + count * sizeof(TRect), &r, sizeof(TRect));
      if (++count == kRectsPerRegion) flush();
    }
  }
  bitmap->UnlockBits(&bits);
  // A mask with nothing inside still goes through flush, since passing a null region would mean no
  // shape at all.
  if (count > 0 || region == nullptr) flush();
  // The system owns the region after this call, so it is not deleted here.
  SetWindowRgn(Handle(), region, FALSE);
}

// ---- Painting ----

void TMovieWindow::PaintSlices(gp::Graphics* g, int srcTop, int rows, int leftCols, int rightCols) {
  // Draws one strip of the skin across the window: the left and right ends keep their width and
  // the middle columns stretch between them. The caller must have checked that a skin picture is
  // loaded.
  Gdiplus::Image* picture = FSkinImage.get();
  const int cw = ClientWidth();
  const int pw = static_cast<int>(picture->GetWidth());
  const int ph = static_cast<int>(picture->GetHeight());
  // A picture lower than the bottom strip gives a negative start; it is drawn from its first row
  // instead.
  srcTop = std::max(srcTop, 0);
  const int srcRows = std::min(rows, ph - srcTop);
  if (rows <= 0 || srcRows <= 0 || pw <= 0) return;
  // Clamped in turn so that both ends together are not wider than the picture.
  const int left = std::clamp(leftCols, 0, pw);
  const int right = std::clamp(rightCols, 0, pw - left);
  const gp::InterpolationMode mode = g->GetInterpolationMode();
  // Without nearest-neighbour sampling, stretching could blend in pixels from beyond a slice and
  // leave visible seams. The caller's mode is put back at the end.
  g->SetInterpolationMode(gp::InterpolationModeNearestNeighbor);
  if (left > 0) g->DrawImage(picture, gp::Rect(0, 0, left, rows), 0, srcTop, left, srcRows, gp::UnitPixel);
  if (right > 0) g->DrawImage(picture, gp::Rect(cw - right, 0, right, rows), pw - right, srcTop, right, srcRows, gp::UnitPixel);
  const int middle = cw - left - right;
  if (middle > 0 && pw - left - right > 0)
    g->DrawImage(picture, gp::Rect(left, 0, middle, rows), left, srcTop, pw - left - right, srcRows, gp::UnitPixel);
  g->SetInterpolationMode(mode);
}

// The film's length, not the time itself, decides whether hours are shown, so both clocks have the
// same form. A minute and five seconds reads 00:01:05 in a two-hour film and three spaces plus
// 01:05 in a shorter one, eight characters in each case.
QString TMovieWindow::ClockText(int64_t time) const {
  int dh = 0, dm = 0, ds = 0;
  MediaTimeToHms(FMainPlayer->Duration(), dh, dm, ds);
  int h = 0, m = 0, s = 0;
  MediaTimeToHms(time, h, m, s);
  const QString text = dh > 0 ? QString::asprintf("%02i:%02i:%02i", h, m, s) : QString::asprintf("   %02i:%02i", m, s);
  // Hours above 99 would make the text longer; it is cut to the eight characters of the clock.
  return text.left(8);
}

void TMovieWindow::PaintTopBar(gp::Graphics* g) {
  const int cw = ClientWidth();
  if (FSkinImage) {
    PaintSlices(g, 0, FTop, FTopLeft, FTopRight);
  } else {
    const gp::SolidBrush back(OpaqueColor(FBackgColor));
    g->FillRectangle(&back, gp::Rect(0, 0, cw, FTop));
  }
  if (!FTitle.isEmpty() && FTitleW > 0 && FTitleH > 0) {
    // Saved and restored so that the clip around the title does not also cut the buttons painted
    // next.
    const gp::GraphicsState state = g->Save();
    g->SetTextRenderingHint(gp::TextRenderingHintAntiAlias);
    g->IntersectClip(gp::RectF(FTitleX, FTitleY, FTitleW, FTitleH));
    g->DrawString(FTitle, -1, FFont.get(), gp::PointF(FTitleX, FTitleY), FTitleBrush.get());
    g->Restore(state);
  }
  // Painted last, to lie over the skin and the title.
  FTopList->Paint(g, 0, 0);
}

void TMovieWindow::PaintBottomBar(gp::Graphics* g) {
  const int cw = ClientWidth();
  if (FSkinImage) {
    // The strip is painted in its own coordinates from row 0, but its source rows are the last
    // FBottom rows of the picture.
    PaintSlices(g, static_cast<int>(FSkinImage->GetHeight()) - FBottom, FBottom, FBotLeft, FBotRight);
  } else {
    const gp::SolidBrush back(OpaqueColor(FBackgColor));
    g->FillRectangle(&back, gp::Rect(0, 0, cw, FBottom));
  }
  const gp::GraphicsState state = g->Save();
  g->SetTextRenderingHint(gp::TextRenderingHintAntiAlias);
  g->DrawString(ClockText(FMainPlayer->Position()), -1, FFont.get(), gp::PointF(FClockPosX, FClockPosY), FClockBrush.get());
  g->DrawString(ClockText(FMainPlayer->Duration()), -1, FFont.get(), gp::PointF(FClockLenX, FClockLenY), FClockBrush.get());
  g->Restore(state);
  FBottomList->Paint(g, 0, 0);
}

// Fills the area between the strips with the still picture or the back colour, then draws the side
// borders of the skin.
void TMovieWindow::PaintVideoArea(gp::Graphics* g) {
  const TRect& area = FVideoArea;
  if (area.IsEmpty()) return;
  const gp::SolidBrush back(OpaqueColor(FBackgColor));
  const int iw = FImage != nullptr ? static_cast<int>(FImage->GetWidth()) : 0;
  const int ih = FImage != nullptr ? static_cast<int>(FImage->GetHeight()) : 0;
  if (FImage == nullptr || FBarsHidden || iw <= 0 || ih <= 0) {
    const int state = FMainPlayer->State();
    // In any state but closed and opened the player may be showing a picture, so the fill leaves
    // its rectangle out. A film without a known size has an empty rectangle and gets the plain
    // fill.
    if (state != vsClosed && state != vsOpened && !FVideoRect.IsEmpty()) {
      // The live picture is not overdrawn.
      gp::Region fill(ToRect(area));
      const gp::Region video(ToRect(FVideoRect));
      fill.Exclude(&video);
      g->FillRegion(&back, &fill);
    } else {
      g->FillRectangle(&back, ToRect(area));
    }
  } else {
    // The still picture covers the area with its aspect kept, centred; what sticks out is cut.
    int width = area.Width();
    int height = area.Height();
    // An area of 400 x 300 with a picture of 1000 x 500: 300 * 1000 exceeds 400 * 500, so the
    // picture is drawn 600 x 300, and 100 pixels on each side fall outside the clip.
    if (static_cast<int64_t>(area.Height()) * iw > static_cast<int64_t>(area.Width()) * ih)
      width = static_cast<int>(static_cast<int64_t>(iw) * area.Height() / ih);
    else
      height = static_cast<int>(static_cast<int64_t>(ih) * area.Width() / iw);
    const gp::GraphicsState state = g->Save();
    g->IntersectClip(gp::RectF(gp::Rect(ToRect(area))));
    g->DrawImage(FImage, gp::Rect(area.Left + (area.Width() - width) / 2, area.Top + (area.Height() - height) / 2, width, height));
    g->Restore(state);
  }
  if (!FBarsHidden && !FHidePanels && FSkinImage) {
    const int pw = static_cast<int>(FSkinImage->GetWidth());
    // The borders come from the rows between the two strips of the picture; a picture with no such
    // rows draws none.
    const int rows = static_cast<int>(FSkinImage->GetHeight()) - FTop - FBottom;
    if (rows > 0 && pw > 0) {
      const gp::InterpolationMode mode = g->GetInterpolationMode();
      g->SetInterpolationMode(gp::InterpolationModeNearestNeighbor);
      if (FLeft > 0)
        g->DrawImage(FSkinImage.get(), gp::Rect(0, area.Top, FLeft, area.Height()), 0, FTop, std::min(FLeft, pw), rows,
                     gp::UnitPixel);
      if (FRight > 0)
        g->DrawImage(FSkinImage.get(), gp::Rect(FLeft + area.Width(), area.Top, FRight, area.Height()),
                     std::max(pw - FRight, 0), FTop, std::min(FRight, pw), rows, gp::UnitPixel);
      g->SetInterpolationMode(mode);
    }
  }
}

void TMovieWindow::PaintWindow(HDC dc) {
  std::unique_ptr<gp::Graphics> g = CreateDCGraphics(dc);
  if (!g) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  if (!FHidePanels && !FBarsHidden) {
    // The buffer may have no bitmap before the first Resize with a real width; the strip is
    // skipped then.
    if (FTop > 0 && FTopBuffer->GetBitmap() != nullptr) {
      {
        // Each strip is composed off screen and copied in one step, which avoids flicker. The
        // inner block ends the drawing object before its bitmap is used as a source.
        std::unique_ptr<gp::Graphics> bar = FTopBuffer->CreateGraphics();
        PaintTopBar(bar.get());
      }
      g->DrawImage(FTopBuffer->GetBitmap(), gp::Rect(0, 0, cw, FTop), 0, 0, cw, FTop, gp::UnitPixel);
    }
    if (FBottom > 0 && FBottomBuffer->GetBitmap() != nullptr) {
      {
        std::unique_ptr<gp::Graphics> bar = FBottomBuffer->CreateGraphics();
        PaintBottomBar(bar.get());
      }
      g->DrawImage(FBottomBuffer->GetBitmap(), gp::Rect(0, ch - FBottom, cw, FBottom), 0, 0, cw, FBottom, gp::UnitPixel);
    }
  }
  PaintVideoArea(g.get());
}

// Paints the same view onto any drawing surface. It uses bitmaps of its own, so it does not depend
// on the buffers that Resize prepares.
void TMovieWindow::PaintTo(gp::Graphics* graphics) {
  if (graphics == nullptr) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  if (cw <= 0 || ch <= 0) return;
  if (!FHidePanels && !FBarsHidden) {
    if (FTop > 0) {
      gp::Bitmap bar(cw, FTop, gp::PixelFormat24bppRGB);
      {
        gp::Graphics g(&bar);
        PaintTopBar(&g);
      }
      graphics->DrawImage(&bar, gp::Rect(0, 0, cw, FTop), 0, 0, cw, FTop, gp::UnitPixel);
    }
    if (FBottom > 0) {
      gp::Bitmap bar(cw, FBottom, gp::PixelFormat24bppRGB);
      {
        gp::Graphics g(&bar);
        PaintBottomBar(&g);
      }
      graphics->DrawImage(&bar, gp::Rect(0, ch - FBottom, cw, FBottom), 0, 0, cw, FBottom, gp::UnitPixel);
    }
  }
  PaintVideoArea(graphics);
}

// Only marks the strips as dirty; PaintWindow draws them when the paint message comes.
void TMovieWindow::RepaintBars(bool bottom, bool top) {
  if (FHidePanels || !HandleAllocated()) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  if (top) InvalidateRect(TRect{0, 0, cw, FTop});
  if (bottom) InvalidateRect(TRect{0, ch - FBottom, cw, ch});
}

// ---- Mouse and messages ----

void TMovieWindow::MouseMove(int x, int y) {
  if (FDragging) {
    // The screen position is used because client coordinates shift as the form moves. A form at
    // 200, 100 that was grabbed at 500, 300 goes to 230, 90 when the cursor is at 530, 290.
    TPoint cursor;
    GetCursorPos(&cursor);
    if (TWinControl* form = ParentForm())
      form->SetBounds(FFormStart.X + cursor.X - FDragStart.X, FFormStart.Y + cursor.Y - FDragStart.Y, form->Width(),
                      form->Height());
    // Waiting messages are handled here, so the form follows the mouse at once. A button release
    // may run inside this call and end the drag, so nothing after it relies on the drag state.
    Application()->ProcessMessages();
    return;
  }
  const bool top = FTopList->MouseMove(x, y);
  // The bottom list works in strip coordinates: in a window 600 high with a strip of 40, y 570
  // becomes 10.
  const bool bottom = FBottomList->MouseMove(x, y - (ClientHeight() - FBottom));
  if (top || bottom) RepaintBars(bottom, top);
  const bool captured = FTopList->CapturedControl() != nullptr || FBottomList->CapturedControl() != nullptr;
  // Capture follows the pressed control, so moves and the release still arrive when the mouse
  // leaves the window. It is given up only if this window holds it, so another window's capture is
  // left alone.
  if (captured && HandleAllocated()) SetCapture(Handle());
  else if (!captured && GetCapture() != nullptr && GetCapture() == WindowHandle()) ReleaseCapture();
}

void TMovieWindow::MouseDown(int x, int y) {
  const bool top = FTopList->MouseDown(x, y);
  const bool bottom = FBottomList->MouseDown(x, y - (ClientHeight() - FBottom));
  (void)top;
  (void)bottom;
  RepaintBars(true, true);
  const bool captured = FTopList->CapturedControl() != nullptr || FBottomList->CapturedControl() != nullptr;
  // A press that hits no control starts moving the form, but only in window mode and not while
  // maximised. The start points of cursor and form are kept, and MouseMove works from them.
  if (!captured && FWindowMode && !FDragging && !FMaximised) {
    if (TWinControl* form = ParentForm()) {
      GetCursorPos(&FDragStart);
      FFormStart = TPoint{form->Left(), form->Top()};
      FDragging = true;
    }
  }
  if ((captured || FDragging) && HandleAllocated()) SetCapture(Handle());
}

void TMovieWindow::MouseUp(int x, int y) {
  if (FDragging) {
    // Cleared before the release, which sends WM_CAPTURECHANGED at once. The lists do not see the
    // end of a drag.
    FDragging = false;
    if (GetCapture() != nullptr && GetCapture() == WindowHandle()) ReleaseCapture();
    return;
  }
  // The lists get the release before the capture is dropped: WM_CAPTURECHANGED resets their mouse
  // state, and a click would be lost if it came first.
  FTopList->MouseUp(x, y);
  FBottomList->MouseUp(x, y - (ClientHeight() - FBottom));
  RepaintBars(true, true);
  if (GetCapture() != nullptr && GetCapture() == WindowHandle()) ReleaseCapture();
}

void TMovieWindow::WndProc(TMessage& m) {
  // Read for every message but used only by the mouse cases. The macros keep the sign, which
  // matters because captured moves can have negative coordinates.
  const int x = GET_X_LPARAM(m.LParam);
  const int y = GET_Y_LPARAM(m.LParam);
  switch (m.Msg) {
    case WM_MOVIE_MAIN:
      FMainPlayer->PollEvents();
      return;
    case WM_MOVIE_SECOND:
      if (FSecondPlayer) FSecondPlayer->PollEvents();
      return;
    case WM_ERASEBKGND:
      // Reports the background as erased, since painting covers the area itself and a separate
      // erase would flicker.
      m.Result = 1;
      return;
    case WM_SIZE:
      // The base class runs first so that the layout sees the new size.
      TWinControl::WndProc(m);
      LayoutVideo();
      return;
    case WM_MOUSEMOVE:
      if (!FHidePanels) {
        // Moves of one or two pixels are ignored, so a slight tremble does not bring the bars
        // back.
        const bool moved = std::abs(x - FMouseX) > 2 || std::abs(y - FMouseY) > 2;
        // Hiding the bars records activity too, so a move within the next second does not show
        // them but restarts the wait. They return on a clear move after more than a second of
        // rest.
        if (FBarsHidden && FMaximised && moved && GetTickCount() - FLastActivity > kShowBarsAfterMs) HideBars(false);
        else RecordActivity();
        // The pointer vanishes together with the bars.
        SetCursor(FBarsHidden && FMaximised ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
        FMouseX = x;
        FMouseY = y;
        MouseMove(x, y);
      }
      FMouseX = x;
      FMouseY = y;
      return;
    case WM_LBUTTONDOWN:
      // A left click strictly inside the second picture sends it to the next corner and goes no
      // further, so it neither presses a control nor starts a drag.
      if (FSecondPlayer && x > FSecondRect.Left && x < FSecondRect.Right && y > FSecondRect.Top &&
          y < FSecondRect.Bottom) {
        FSecondCorner = (FSecondCorner + 1) % 4;
        PlaceSecondVideo();
        return;
      }
      [[fallthrough]];
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetFocus();
      if (FHidePanels) return;
      // The first click on a window with hidden bars only shows them, so it cannot hit a button
      // the user did not see.
      if (FBarsHidden && FMaximised) {
        HideBars(false);
        return;
      }
      RecordActivity();
      if (m.Msg == WM_LBUTTONDOWN) MouseDown(x, y);
      return;
    case WM_LBUTTONUP:
      if (!FHidePanels) MouseUp(x, y);
      TWinControl::WndProc(m);
      return;
    case WM_LBUTTONDBLCLK:
      if (FWindowMode) {
        if (FBarsHidden && FMaximised) {
          HideBars(false);
        } else if (FTopList->ControlAt(x, y) == nullptr && FBottomList->ControlAt(x, y) == nullptr && y < FTop) {
          ExecuteCommand(FMaximised ? cmdMovieRestore : cmdMovieMaximize, 0);
        }
      }
      RecordActivity();
      return;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window, or to none, ends a drag and any press in progress;
      // without this a control could stay down.
      if (reinterpret_cast<HWND>(m.LParam) != WindowHandle()) {
        FTopList->ResetMouse();
        FBottomList->ResetMouse();
        FDragging = false;
        RepaintBars(true, true);
      }
      return;
    default: TWinControl::WndProc(m); return;
  }
}

// ---- Playback ----

bool TMovieWindow::OpenMedia(bool showErrors) {
  // The text also steers the end of this function: when it is set, a message may be shown and
  // playing does not start by itself.
  FErrorText.clear();
  bool opened = false;
  if (!FFileName.isEmpty()) {
    FMainPlayer->SetNotifyMessage(WM_MOVIE_MAIN);
    FMainPlayer->SetParent(this);
    FMainPlayer->OnStateChange = [this](TVideoPlayer*, int state) { StateChanged(state); };
    // With no stream source the player gets a null stream and the file name alone.
    std::unique_ptr<TStream> stream = OnGetStream ? OnGetStream(FFileName) : nullptr;
    if (FMainPlayer->Open(FFileName, FDecodeMode, std::move(stream))) {
      if (!FSecondFile.isEmpty()) {
        if (!FSecondPlayer) {
          FSecondPlayer = std::make_unique<TVideoPlayer>(nullptr);
          FSecondPlayer->SetNotifyMessage(WM_MOVIE_SECOND);
          FSecondPlayer->SetParent(this);
        }
        std::unique_ptr<TStream> second = OnGetStream ? OnGetStream(FSecondFile) : nullptr;
        // If only the second film fails, it is dropped and the main film stays open: the function
        // still returns true, but the error text is set and auto play is skipped.
        if (!FSecondPlayer->Open(FSecondFile, FDecodeMode, std::move(second))) {
          FErrorText = FSecondPlayer->ErrorText();
          FSecondPlayer.reset();
          FSecondRect = TRect{};
        }
      }
      // The natural sizes are known only now, and the layout depends on them.
      LayoutVideo();
      opened = true;
    } else {
      FErrorText = FMainPlayer->ErrorText();
    }
  }
  if (!FErrorText.isEmpty()) {
    if (showErrors) ShowMessageBox(FErrorText, GetLanguageText(QStringLiteral("DialogError")), MB_ICONERROR);
  } else if (FAutoPlay && opened) {
    Play();
  }
  return opened;
}

// Closes the films but keeps the player objects, so OpenMedia can use them again.
void TMovieWindow::CloseMedia() {
  FTimer->SetEnabled(false);
  FMainPlayer->Close();
  if (FSecondPlayer) FSecondPlayer->Close();
}

// Keeps the second film, the timer and the controls in step with the main player, whose states
// arrive here.
void TMovieWindow::StateChanged(int state) {
  switch (state) {
    case vsStopped:
      if (FSecondPlayer) FSecondPlayer->Stop();
      FTimer->SetEnabled(false);
      RefreshPosition();
      Seek(0);  // a stopped film is rewound to its start
      break;
    case vsPlaying:
      if (FBarSound != nullptr) {
        // The bar's volume is applied to both players and then read back, so the bar shows what
        // the main player really took.
        SetVolume(static_cast<int>(FBarSound->GetPosition()));
        FBarSound->SetPosition(FMainPlayer->GetVolume());
      }
      if (FBarPosition != nullptr) FBarPosition->SetMax(FMainPlayer->Duration());
      if (FSecondPlayer) FSecondPlayer->Run();
      // The still picture gives way to the live one.
      SetImage(nullptr);
      FTimer->SetEnabled(true);
      break;
    case vsPaused:
      if (FSecondPlayer) FSecondPlayer->PauseToggle();
      break;
    case vsEnded:
      // Without looping the end goes to MediaEnded, which TMoviePlayer extends to leave its
      // separate form.
      if (!FLoopPlay) {
        MediaEnded();
        return;
      }
      // Both films run again from the start; the state stays ended, so the buttons show no playback
      // until Play (which runs the graph again) makes the state playing.
      Replay();
      break;
    default: break;
  }
  UpdateControlStates();
}

void TMovieWindow::Play() {
  // Opens the file on demand. With auto play on, OpenMedia calls Play itself, and by then the film
  // is no longer closed, so the calls do not nest further.
  if (FMainPlayer->State() == vsClosed) OpenMedia(true);
  FMainPlayer->Run();
}

void TMovieWindow::Pause() { FMainPlayer->PauseToggle(); }

void TMovieWindow::Stop() { FMainPlayer->Stop(); }

void TMovieWindow::Seek(int64_t time) {
  // A position needs an open film, so a closed one is opened and started first.
  if (FMainPlayer->State() == vsClosed) Play();
  FMainPlayer->SetPosition(time);
  if (FSecondPlayer) FSecondPlayer->SetPosition(time);
  RefreshPosition();
}

void TMovieWindow::Step(int frames) {
  FMainPlayer->Step(frames);
  if (FSecondPlayer) FSecondPlayer->Step(frames);
}

void TMovieWindow::Replay() {
  FMainPlayer->Replay();
  if (FSecondPlayer) FSecondPlayer->Replay();
}

// The film is stopped and the bars are back before the command goes out, so the receiver finds the
// window at rest.
void TMovieWindow::MediaEnded() {
  Stop();
  HideBars(false);
  if (OnCommand) OnCommand(nullptr, cmdMovieEnded, 0, 0);
}

void TMovieWindow::SetVolume(int volume) {
  FMainPlayer->SetVolume(volume);
  if (FSecondPlayer) FSecondPlayer->SetVolume(volume);
}

void TMovieWindow::SetRate(double rate) {
  FMainPlayer->SetRate(rate);
  if (FSecondPlayer) FSecondPlayer->SetRate(rate);
}

int TMovieWindow::GetVolume() { return FMainPlayer->GetVolume(); }
int64_t TMovieWindow::GetDuration() { return FMainPlayer->Duration(); }
int64_t TMovieWindow::GetPosition() { return FMainPlayer->GetPosition(); }

void TMovieWindow::RefreshPosition() {
  const int64_t position = FMainPlayer->GetPosition();
  // An unchanged position ends the tick here, which spares a repaint twenty times a second while
  // nothing moves.
  if (FBarPosition == nullptr || FBarPosition->GetPosition() == position) return;
  FBarPosition->SetPosition(position);
  // The thumb can slide under a mouse that stands still, so its hover state is worked out again
  // from the last known mouse position.
  FBarPosition->UpdateThumbState(FMouseX, FMouseY - (ClientHeight() - FBottom));
  RepaintBars(true, false);
}

void TMovieWindow::PositionTick() {
  RefreshPosition();
  // Auto-hide: a maximised film that plays hides its bars after 4 s without the mouse over the video.
  if (FMainPlayer->State() != vsPlaying || !FMaximised || FBarsHidden) return;
  // GetActiveWindow knows only windows of the calling thread, so it gives null while another
  // program is in front.
  const HWND active = GetActiveWindow();
  TWinControl* form = ParentForm();
  const bool ours = active != nullptr && ((form != nullptr && active == form->WindowHandle()) || active == WindowHandle());
  // While another window is active the idle time keeps restarting, so the bars do not vanish at
  // the moment the user comes back. A mouse resting on one of the strips also keeps them visible.
  if (!ours) {
    RecordActivity();
  } else if (FMouseY >= FTop && FMouseY < ClientHeight() - FBottom && GetTickCount() - FLastActivity > kHideBarsAfterMs) {
    HideBars(true);
  }
}

// ---- Commands ----

void TMovieWindow::ControlEvent(TCtrlObject* sender, int command, int64_t value, int kind) {
  switch (command) {
    case cmdMovieStretch: SetStretch(!FStretch); break;
    case cmdMovieSound:
      if (kind == tkDrag) SetVolume(static_cast<int>(value));
      break;
    case cmdMoviePosition:
      if (FMainPlayer->State() != vsPlaying) {
        // A press on a film that does not play starts it; the bar waits for the next position.
        Play();
        if (FBarPosition != nullptr) FBarPosition->SetPosition(0);
        break;
      }
      // The graph is held during a drag and runs again on release, if it ran at the press. Drag
      // and release reach this part only while State() still reads playing, so PauseGraph must not
      // change that state.
      if (kind == tkPress) {
        FPressState = FMainPlayer->State();
        if (FPressState == vsPlaying) {
          FMainPlayer->PauseGraph();
          if (FSecondPlayer) FSecondPlayer->PauseGraph();
        }
      } else if (kind == tkRelease) {
        if (FPressState == vsPlaying) {
          FMainPlayer->RunGraph();
          if (FSecondPlayer) FSecondPlayer->RunGraph();
        }
        FPressState = 0;
      } else if (kind == tkDrag) {
        Seek(value);
      }
      break;
    default: ExecuteCommand(command, value); break;
  }
  // The listener is told after the action, also for commands handled here, so it sees the new
  // state.
  if (OnCommand) OnCommand(sender, command, value, kind);
}

void TMovieWindow::ExecuteCommand(int command, int64_t value) {
  // The high bit of GetKeyState means the key is down and makes the value negative. With Ctrl
  // held, a step is five frames instead of one.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (command) {
    case cmdMoviePlay:
      // Play, stop, pause and close react only to value 0, so an event with another value does not
      // run them a second time.
      if (value == 0) Play();
      break;
    case cmdMovieStop:
      if (value == 0) Stop();
      break;
    case cmdMoviePause:
      if (value == 0) Pause();
      break;
    case cmdMovieOpen: OpenAnotherVideo(); break;
    // Four times the speed while the value is 1, backwards for the back button, and normal speed
    // on any other value.
    case cmdMovieForward: SetRate(value == 1 ? 4.0 : 1.0); break;
    case cmdMovieBack: SetRate(value == 1 ? -4.0 : 1.0); break;
    case cmdMovieNext: Step(ctrl ? 5 : 1); break;
    case cmdMoviePrev: Step(ctrl ? -5 : -1); break;
    case cmdMovieClose:
      if (value != 0) break;
      Stop();
      HideBars(false);
      // Posted rather than sent: the form closes only after this handler, called from a button
      // inside it, has returned.
      if (Parent() != nullptr && Parent()->HandleAllocated()) PostMessageW(Parent()->Handle(), WM_CLOSE, 0, 0);
      break;
    case cmdMovieMaximize:
    case cmdMovieRestore:
      if (auto* form = dynamic_cast<TCustomForm*>(Parent())) {
        // Hidden until the mouse moves again.
        SetCursor(nullptr);
        form->SetWindowState(command == cmdMovieMaximize ? TWindowState::wsMaximized : TWindowState::wsNormal);
      }
      break;
    case cmdMovieArrange: TileVideoForms(); break;
    case cmdMovieTimes: OpenTimeList(); break;
    default: break;
  }
}

void TMovieWindow::OpenAnotherVideo() {
  // Does nothing once the limit of floating forms is reached or when no chooser is registered.
  if (FloatingVideoFormCount() >= kMaxFloatingVideoForms || !ChooseMovieProc()) return;
  const bool playing = FMainPlayer->State() == vsPlaying;
  // Both are off while the chooser is open, so the bars do not hide and the window does not close
  // at the end of the film beneath it.
  AutoHide = false;
  CloseAtEnd = false;
  if (playing) Pause();
  TMovieChoice choice;
  // A copy: the chooser may replace the registration while it runs.
  const TChooseMovieProc choose = ChooseMovieProc();
  const bool chosen = choose(*this, choice);
  // The new film opens in a form of its own; this window keeps its film and resumes it below if it
  // was playing.
  if (chosen) OpenMovieElement(FFormOwner, choice.Code, choice.Name, false, choice.Path);
  if (playing) Play();
  RecordActivity();
  AutoHide = true;
  CloseAtEnd = true;
}

void TMovieWindow::OpenTimeList() {
  // One list per window. The handle is kept so that the destructor can destroy a list that is
  // still open.
  if (TimeListOpen() || !ShowTimeListProc()) return;
  const TShowTimeListProc show = ShowTimeListProc();
  FTimeListWindow = show(*this, FTimeList);
}

// ---- TMoviePlayer ----------------------------------------------------------------------------------------

TMoviePlayer::TMoviePlayer(TComponent* owner) : TMovieWindow(nullptr) {
  FFormOwner = owner;
  SetWindowMode(false);
}

TMoviePlayer::~TMoviePlayer() {
  if (FForm != nullptr) {
    // The form is not left behind empty: it goes too, once its messages are done.
    TFormVisorVideo* form = FForm;
    FForm = nullptr;
    // The handler captures this object, so it is cut before the form, which lives a little longer,
    // can call it.
    form->OnClose = nullptr;
    form->SetMovieWindow(nullptr);
    form->Hide();
    form->Release();
  }
}

void TMoviePlayer::CreateControls() {
  FBtnPopup = nullptr;  // the inherited step frees the controls
  TMovieWindow::CreateControls();
  // Added after the inherited step, which empties the lists before it fills them.
  FBtnPopup = AddButton(FTopList.get(), cmdMoviePopup, QStringLiteral("BtnPopup"));
}

void TMoviePlayer::UpdateWindowButtons() {
  TMovieWindow::UpdateWindowButtons();
  // The reverse of the close button: it shows while the player is embedded and goes away in its
  // own form.
  if (FBtnPopup != nullptr) FBtnPopup->SetVisible(!FWindowMode);
}

// Closing here means going back to the host, not posting WM_CLOSE as the base class does, so the
// film itself can play on.
void TMoviePlayer::ExecuteCommand(int command, int64_t value) {
  switch (command) {
    case cmdMovieClose:
      // The element hears of the close from the control handler (or of the end from MediaEnded) once.
      if (value == 0) Restore();
      break;
    case cmdMoviePopup:
      if (value == 0) Maximize();
      break;
    default: TMovieWindow::ExecuteCommand(command, value); break;
  }
}

void TMoviePlayer::MediaEnded() {
  TMovieWindow::MediaEnded();
  // The inherited step has stopped the film and told the listener before the window goes back to
  // its host.
  if (CloseAtEnd) ExecuteCommand(cmdMovieClose, 0);
}

void TMoviePlayer::Resize() {
  TMovieWindow::Resize();
  const int cw = ClientWidth();
  if (FStyle != nullptr && FBtnPopup != nullptr && FStyle->BtnPopup) FStyle->BtnPopup->PlaceControl(FBtnPopup, cw, FTop);
  // The embedded player hides the buttons that bound the title in window mode, so the title runs
  // up to the popup button instead.
  if (!FWindowMode && FBtnPopup != nullptr) FTitleW = static_cast<float>(FBtnPopup->Left()) - FTitleX;
  // The region is built for one client size, so it has to be made again at each resize.
  UpdateWindowShape();
}

void TMoviePlayer::Maximize() {
  // Being in window mode already means the form exists; the test comes before ShowCursor, whose
  // counter needs one TRUE for each FALSE.
  if (FWindowMode) return;
  ShowCursor(FALSE);
  // The video windows are detached while the control changes parents and attached again below once
  // it has a handle.
  MainPlayer()->AttachVideoWindow(false);
  if (SecondPlayer() != nullptr) SecondPlayer()->AttachVideoWindow(false);
  // The form always shows the strips; Restore puts the host's own choice back.
  FSavedHidePanels = FHidePanels;
  SetHidePanels(false);
  SetWindowMode(true);
  FForm = new TFormVisorVideo(FFormOwner, 1);  // owned by the player's owner; freed when it closes
  FForm->OnClose = [this](TCustomForm* sender, TCloseAction& action) {
    FormClosed(static_cast<TFormVisorVideo*>(sender), action);
  };
  FForm->SetMovieWindow(this);
  FForm->Show();
  FForm->SetFocus();
  if (HandleAllocated()) {
    MainPlayer()->AttachVideoWindow(true);
    if (SecondPlayer() != nullptr) SecondPlayer()->AttachVideoWindow(true);
  }
  LayoutVideo();
  ShowCursor(TRUE);
}

void TMoviePlayer::Restore() {
  // The mode flag guards against nested calls: it is cleared below before the form is touched, so
  // a second close that arrives meanwhile ends here.
  if (!FWindowMode) return;
  ShowCursor(FALSE);
  SetEnabled(true);
  HideBars(false);
  SetWindowMode(false);
  SetHidePanels(FSavedHidePanels);
  MainPlayer()->AttachVideoWindow(false);
  if (SecondPlayer() != nullptr) SecondPlayer()->AttachVideoWindow(false);
  if (FForm != nullptr) {
    TFormVisorVideo* form = FForm;
    // Forgotten before it is hidden and released, so that FormClosed and FormGone ignore anything
    // the form still reports.
    FForm = nullptr;
    form->OnClose = nullptr;
    form->SetMovieWindow(nullptr);
    // Freed once the message being handled (the close button's) is done.
    form->Hide();
    form->Release();
  }
  // The element that hosts the player gives it its embedded bounds again.
  if (FOwnerElement != nullptr) FOwnerElement->UpdateControlBounds();
  if (HandleAllocated()) {
    MainPlayer()->AttachVideoWindow(true);
    if (SecondPlayer() != nullptr) SecondPlayer()->AttachVideoWindow(true);
  }
  ShowCursor(TRUE);
}

void TMoviePlayer::FormClosed(TFormVisorVideo* form, TCloseAction& action) {
  // A call from a form that is no longer the current one is ignored.
  if (form != FForm || FForm == nullptr) return;
  // The form stores the stretch choice and frees itself, after this handler has returned.
  form->FormClose(form, action);
  form->OnClose = nullptr;
  form->SetMovieWindow(nullptr);
  // Cleared before Restore, which would otherwise hide and release a form that already frees
  // itself.
  FForm = nullptr;
  Restore();
}

void TMoviePlayer::FormGone(TFormVisorVideo* form) {
  // The form is only compared, not used, because it may be in the middle of its destruction. With
  // the pointer cleared, Restore brings the player back without touching it.
  if (form != FForm || FForm == nullptr) return;
  FForm = nullptr;
  Restore();
}
