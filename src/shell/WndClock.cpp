/*
 * Paints a floating clock and runs its countdown, with a dialog that sets or stops it. A
 * one-second timer stores the time of day in FTickTime and invalidates the window; Draw works from
 * that stored time, and DrawTimes also ends a countdown whose finish has been reached, so expiry
 * is noticed while painting. The countdown lives in a static record apart from the window, and
 * gClock points to the one open clock. Closing is a posted WM_CLOSE, whose handling destroys the
 * object after the on-destroy callback has saved its place and view.
 */
#include "shell/WndClock.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "common/PictureUtils.h"
#include "common/Utils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winmm/PlaySound.h"
#include "shell/BookSettings.h"
#include "shell/ModalDialog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Gdiplus;

namespace {

constexpr int32_t cmdClockChange = 100;
constexpr int32_t cmdClockClose = 101;
constexpr int32_t cmdClockView = 102;
constexpr int32_t cmdClockStop = 200;

// Does not own the clock, which is freed with its native window; the on-destroy callback and the
// destructor both reset it.
TWndClock* gClock = nullptr;

// Hours and minutes of a span of a day as "hh:mm".
QString HoursMinutes(TDateTime span) {
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(span, h, m, s, ms);
  // A TDateTime counts days, so 0.0625 gives "01:30". Seconds are cut off, not rounded: a rest of
  // 59 seconds shows as "00:00".
  return QStringLiteral("%1:%2").arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0'));
}

// The time of day truncated to its minute.
TDateTime WholeMinute(TDateTime time) {
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(time, h, m, s, ms);
  // 10:15:42 becomes 10:15:00, so a countdown set then already has 42 seconds behind it.
  return EncodeTime(h, m, 0, 0);
}

PointF PointOf(const TPoint& p) { return PointF(static_cast<REAL>(p.X), static_cast<REAL>(p.Y)); }

void EndCountdown() {
  ClockCountdown() = TClockCountdown{};
}

}  // namespace

TClockCountdown& ClockCountdown() {
  static TClockCountdown countdown;
  return countdown;
}

// ---- TWndClock ------------------------------------------------------------------------------------------

TWndClock::TWndClock()
    : FSecondPen(std::make_unique<Pen>(Color(0xFF000000), 1.0F)),
      FMinutePen(std::make_unique<Pen>(Color(0xFF000000), 3.0F)),
      FHourPen(std::make_unique<Pen>(Color(0xFF000000), 3.0F)) {
  // The hands are drawn from the centre outwards, so the end cap puts the arrow at the tip.
  for (Pen* pen : {FSecondPen.get(), FMinutePen.get(), FHourPen.get()}) pen->SetEndCap(LineCapArrowAnchor);
  // The start of a hand lies on the centre; the round cap of this one forms the hub of the dial.
  FHourPen->SetStartCap(LineCapRoundAnchor);
  FChange = AddButton(cmdClockChange, QStringLiteral("DlgRelojCambiar.png"));
  FClose = AddButton(cmdClockClose, QStringLiteral("DlgCerrar.png"));
  FView = AddButton(cmdClockView, QStringLiteral("DlgMinim.png"));
  SetStayOnTop(true);
  SetOpaqueClient(false);
}

TWndClock::~TWndClock() {
  // The comparison matters: a clock that goes late must not clear the pointer to a newer one.
  if (gClock == this) gClock = nullptr;
}

QString TWndClock::GetClassName() const { return QStringLiteral("TWndClock"); }

void TWndClock::CreateParams(DWORD& style, DWORD& exStyle) {
  // Both values are assigned, not added to, so nothing of the incoming style remains. The tool
  // window style keeps the clock off the taskbar.
  style = WS_POPUP;
  exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

void TWndClock::CopyView(TView& view, const TStyleClockMinim& style, const QString& elapsedKey,
                         const QString& finishKey) {
  view.Frame = style.BackInfo;
  view.Size = style.Size;
  view.ElapsedPos = PointOf(style.ElapsedPos);
  view.FinishPos = PointOf(style.FinishPos);
  view.Image = style.BackgImage;
  view.ElapsedCaption = GetLanguageText(elapsedKey);
  view.FinishCaption = GetLanguageText(finishKey);
  // The view gets its own copy of each font; where the style has none, the view's present font
  // stays.
  if (style.TimeFont) view.TimeFont.CopyFrom(style.TimeFont.get());
  if (style.TextFont) view.CaptionFont.CopyFrom(style.TextFont.get());
  view.PaintCaptions = style.PaintText;
}

void TWndClock::SetStyles(TStyleClockWindow* full, TStyleClockMinim* compact) {
  // A null style leaves its view and, for the full one, the dial positions and pen colours as they
  // were.
  if (full != nullptr) {
    CopyView(FFull, *full, QStringLiteral("ClockElapsed1"), QStringLiteral("ClockFinish1"));
    FCentre = PointOf(full->HotPoint);
    FDigital = PointOf(full->OrgPoint);
    const Color arrow(ColorToArgb(full->ArrowColor, 255));
    for (Pen* pen : {FSecondPen.get(), FMinutePen.get(), FHourPen.get()}) pen->SetColor(arrow);
  }
  if (compact != nullptr)
    CopyView(FCompactView, *compact, QStringLiteral("ClockElapsed2"), QStringLiteral("ClockFinish2"));
  // Only a clock without a native window is centred, over its owner or else on the screen; a later
  // change of style does not move it to the centre. The owner handle must therefore be set
  // beforehand, as ToggleClock does.
  if (!HandleAllocated()) {
    TRect area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = OwnerHandle(); owner != nullptr) GetWindowRect(owner, &area);
    // An owner from 100 to 900 and a view 200 wide give (100 + 900 - 200) / 2 = 400.
    TWndBase::SetPosition((area.Left + area.Right - FFull.Size.cx) / 2, (area.Top + area.Bottom - FFull.Size.cy) / 2);
  }
  // Passing the present mode applies the new picture and size without the shift that a switch of
  // view brings.
  SetCompact(FCompact);
}

void TWndClock::SetCompact(bool compact) {
  const TView& view = compact ? FCompactView : FFull;
  SetSkinFrame(view.Image, view.Frame);
  int left = Left();
  if (compact != FCompact) {
    FCompact = compact;
    // Width() is still the old width here, so this must precede SetBounds. A clock at 300 and 200
    // wide that shrinks to 80 moves to 420, and its right edge remains at 500.
    left += Width() - view.Size.cx;  // the right edge stays
  }
  // Pulls the clock back when its right edge would pass the screen's: at 1920 pixels a view 200
  // wide starts no further right than 1720.
  left = std::min(left, GetSystemMetrics(SM_CXSCREEN) - view.Size.cx);
  const int top = std::min(Top(), GetSystemMetrics(SM_CYSCREEN) - view.Size.cy);
  FView->SetImageName(compact ? QStringLiteral("DlgMaxim.png") : QStringLiteral("DlgMinim.png"));
  SetBounds(left, top, view.Size.cx, view.Size.cy);
  // The change button depends on the view and not only on the size, so the buttons are placed here
  // even if both views are equally large.
  PlaceButtons();
  Invalidate(false);
}

void TWndClock::Resize(int width, int height) {
  TWndDialog::Resize(width, height);
  PlaceButtons();
}

void TWndClock::PlaceButtons() {
  const TBackInfo& frame = Background()->GetBackInfo();
  // Right and Bottom of ClRect serve as margins measured from the window's far edges, not as
  // coordinates, hence the subtraction from Width() and Height(). The view button is placed from
  // the close button, so that one must move first.
  FClose->MoveTo(Width() - frame.ClRect.Right - FClose->Width() - 4, frame.ClRect.Top);
  FView->MoveTo(FClose->Left() - FView->Width(), frame.ClRect.Top);
  FChange->SetVisible(!FCompact);
  if (!FCompact) FChange->MoveTo(frame.ClRect.Left, Height() - FChange->Height() - frame.ClRect.Bottom);
}

void TWndClock::AfterCreateHandle() {
  TWndDialog::AfterCreateHandle();
  PlaceButtons();
  // The first tick comes a second later; without this reading the first paint would show midnight.
  ReadTime();
  // The timer is tied to the native window, which is why it starts here and not in the
  // constructor.
  SetTimer(GetHandle(), kClockTimerId, 1000, nullptr);
}

void TWndClock::ReadTime() { FTickTime = Time(); }

void TWndClock::Timer(UINT_PTR id) {
  if (id == kClockTimerId) {
    ReadTime();
    Invalidate(false);
    return;
  }
  // Timers with another id belong to the base class and must reach it.
  TWndDialog::Timer(id);
}

void TWndClock::Draw(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr) return;
  graphics->SetSmoothingMode(SmoothingModeHighQuality);
  graphics->SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  TWndDialog::Draw(graphics);  // the background, then the controls
  if (FCompact) {
    DrawTimes(graphics, FCompactView);
    return;
  }
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(FTickTime, h, m, s, ms);
  const REAL cx = FCentre.X;
  const REAL cy = FCentre.Y;
  // Angles run clockwise from twelve: the sine goes to x, and the cosine is subtracted because y
  // grows downwards. A quarter turn with length 20 ends at (cx + 20, cy).
  auto hand = [&](Pen* pen, double angle, REAL length) {
    graphics->DrawLine(pen, cx, cy, cx + static_cast<REAL>(std::sin(angle)) * length,
                       cy - static_cast<REAL>(std::cos(angle)) * length);
  };
  const double pi = std::numbers::pi;
  // The hour hand creeps with the minutes: 15:30 gives 3.5 twelfths of a turn, or 105 degrees. The
  // other two move in whole steps of 6 degrees.
  hand(FHourPen.get(), (h % 12 + m / 60.0) * pi / 6, 20);
  hand(FMinutePen.get(), m * pi / 30, 25);
  hand(FSecondPen.get(), s * pi / 30, 28);
  const QString digital = QStringLiteral("%1:%2:%3")
                              .arg(h, 2, 10, QChar(u'0'))
                              .arg(m, 2, 10, QChar(u'0'))
                              .arg(s, 2, 10, QChar(u'0'));
  TTextFont& font = FFull.TimeFont;
  graphics->DrawString(digital, -1, font.GetFont(), FDigital, font.GetBrush());
  DrawTimes(graphics, FFull);
}

void TWndClock::DrawTimes(Gdiplus::Graphics* graphics, const TView& view) {
  TClockCountdown& countdown = ClockCountdown();
  // Without a countdown neither the times nor their captions are drawn.
  if (!countdown.Running) return;
  // Set at 10:15 for 11:00, a tick at 10:20:30 gives "00:05" elapsed and "00:39" remaining, since
  // each span loses its seconds separately.
  if (FTickTime < countdown.Finish) {
    FElapsedText = HoursMinutes(FTickTime - countdown.Start);
    FRemainingText = HoursMinutes(countdown.Finish - FTickTime);
  } else {
    // Ended before the sound starts, so the next paint finds no running countdown and the alarm is
    // not repeated. The texts keep their last values for the rest of this pass.
    EndCountdown();
    if (BookSettings().PlayTimeOut) {
      const QString alarm = ExpandExeRelativePath(QStringLiteral("Alarm.wav"));
      // Asynchronous play returns at once; otherwise the paint would wait for the whole sound.
      if (FileExists(alarm)) PlaySoundW(alarm, SND_ASYNC | SND_FILENAME);
    }
  }
  // Tested only here, so a call without graphics still updates the texts and ends a finished
  // countdown.
  if (graphics == nullptr) return;
  // The fonts are the view's copies; their cached drawing objects are made on first use.
  auto& self = const_cast<TView&>(view);
  graphics->DrawString(FElapsedText, -1, self.TimeFont.GetFont(), view.ElapsedPos, self.TimeFont.GetBrush());
  graphics->DrawString(FRemainingText, -1, self.TimeFont.GetFont(), view.FinishPos, self.TimeFont.GetBrush());
  if (!view.PaintCaptions) return;
  // The captions stand above their times, a caption line higher.
  Gdiplus::Font* caption = self.CaptionFont.GetFont();
  // Without a caption font the captions are not raised.
  const REAL lift = caption != nullptr ? caption->GetHeight(graphics) : 0;
  graphics->DrawString(view.ElapsedCaption, -1, caption, PointF(view.ElapsedPos.X, view.ElapsedPos.Y - lift),
                       self.CaptionFont.GetBrush());
  graphics->DrawString(view.FinishCaption, -1, caption, PointF(view.FinishPos.X, view.FinishPos.Y - lift),
                       self.CaptionFont.GetBrush());
}

void TWndClock::EditCountdown() {
  TModalDialog<TWndEditClock> dialog(new TWndEditClock);
  dialog->ApplyStyle(StyleList != nullptr ? StyleList->InputDialog.get() : nullptr);
  // The clock itself is topmost and could otherwise cover its own dialog.
  dialog->SetStayOnTop(true);
  TClockCountdown& countdown = ClockCountdown();
  // With no countdown the edit is left without a time, and OK stays disabled until one is typed.
  if (countdown.Running) dialog->SetFinishTime(countdown.Finish);
  dialog->SetDeleteVisible(countdown.Running);
  dialog->SetParent(this);
  const int result = dialog.ShowModal();
  // If the dialog was destroyed during its modal loop, its fields can no longer be read and the
  // countdown stays unchanged.
  if (!dialog.Alive()) return;
  if (result == 1) {
    try {
      // Read into a local first: a text that is no time throws here, before any field of the
      // countdown has changed.
      const TDateTime finish = dialog->GetFinishTime();
      countdown.Start = WholeMinute(Time());
      countdown.Finish = finish;
      countdown.Running = true;
    } catch (const Exception& e) {
      ShowMessageBox(e.Message(), GetLanguageText(QStringLiteral("DialogError")), MB_OK | MB_ICONERROR);
    }
  } else if (result == 6) {
    // Result 6 comes from the dialog's stop button. The texts are cleared as well, because
    // DrawTimes no longer touches them once nothing runs.
    EndCountdown();
    FElapsedText.clear();
    FRemainingText.clear();
  }
  ReadTime();
  Invalidate(false);
}

void TWndClock::HandleCommand(TActionBase* action) {
  switch (action->Code) {
    case cmdClockChange: EditCountdown(); return;
    case cmdClockClose:
      // Posted, not sent: the button's command returns before the clock that owns the button is
      // destroyed.
      if (HandleAllocated()) PostMessageW(GetHandle(), WM_CLOSE, 0, 0);
      return;
    case cmdClockView: SetCompact(!FCompact); return;
    default: TWndDialog::HandleCommand(action); return;
  }
}

LRESULT TWndClock::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    // No member may be touched after this call, and the message is not passed on to the base
    // class.
    DestroyHandle();  // frees this object
    return 0;
  }
  return TWndDialog::WndProc(hwnd, msg, wParam, lParam);
}

// ---- TWndEditClock --------------------------------------------------------------------------------------

TWndEditClock::TWndEditClock()
    : FCaption(AddLabel(0, 0)), FStop(AddButton(cmdClockStop, QStringLiteral("DlgDetener.png"))), FEdit(new TCtrlEdit) {
  SetSize(252, 140);
  FEdit->SetWidth(80);
  FEdit->SetVisible(true);
  FEdit->SetEditMask(QStringLiteral("!90:00;1;_"));
  FEdit->SetOwnerWindow(this);  // the dialog's control list takes it
  // The lambda keeps a plain pointer to the dialog, which holds because the edit belongs to the
  // dialog's control list.
  FEdit->SetOnChange([this](TCtrlEdit*) { Validate(); });
  Validate();
}

QString TWndEditClock::GetClassName() const { return QStringLiteral("TWndEditClock"); }

void TWndEditClock::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  TWndInputDialog::ApplyStyle(style);
  const TRect& client = style->BackInfo.ClRect;
  if (style->LabelFont) FCaption->SetFont(style->LabelFont.get());
  FCaption->MoveTo(client.Left + 16, client.Top + 8);
  FCaption->SetText(GetLanguageText(QStringLiteral("ClockFinish3")));
  // The edit is placed below the caption by its height, so the layout must be brought up to date
  // first.
  FCaption->UpdateLayoutNow();
  TitleLabel()->SetText(GetLanguageText(QStringLiteral("ClockEdit")));
  if (style->EditFont) {
    // Works on a copy, so that the size of 18 does not reach the skin's own font.
    TTextFont font;
    font.CopyFrom(style->EditFont.get());
    font.SetSize(18);
    FEdit->SetFont(&font);
  }
  FEdit->MoveTo(FCaption->Left(), FCaption->Top() + FCaption->Height());
  TCtrlButton* ok = AcceptButton();
  TCtrlButton* cancel = CancelButton();
  // Builds a column at the right margin: OK, cancel, stop, with 6 pixels between them. Each
  // position derives from the button above, so the order of these moves counts.
  ok->MoveTo(Width() - client.Right - ok->Width(), client.Top);
  cancel->MoveTo(ok->Left(), ok->Top() + ok->Height() + 6);
  FStop->MoveTo(ok->Left(), cancel->Top() + cancel->Height() + 6);
}

void TWndEditClock::AfterCreateHandle() {
  TWndInputDialog::AfterCreateHandle();
  SetFocusedControl(FEdit);
  // A time stored before the native window existed is put into the edit again.
  SetFinishTime(FFinish);
}

void TWndEditClock::HandleCommand(TActionBase* action) {
  if (action->Code == cmdClockStop) {
    // The code by which EditCountdown recognises a request to stop.
    SetModalResult(6);
    return;
  }
  TWndInputDialog::HandleCommand(action);
}

void TWndEditClock::SetFinishTime(TDateTime time) {
  FFinish = time;
  // 0 stands for no time set and leaves the text alone; Validate runs in either case.
  if (time > 0) FEdit->SetText(TimeToStr(time));
  Validate();
}

TDateTime TWndEditClock::GetFinishTime() const {
  TDateTime time = 0;
  if (!TryStrToTime(FEdit->GetText(), time)) throw Exception(GetLanguageText(QStringLiteral("ClockTimeError")));
  return time;
}

void TWndEditClock::SetDeleteVisible(bool visible) { FStop->SetVisible(visible); }

void TWndEditClock::Validate() {
  TDateTime time = 0;
  // The text is parsed first, because the comparison uses the time it yields. Both values are
  // times of the same day: at 23:50 a finish of 00:10 counts as earlier and OK stays disabled.
  AcceptButton()->SetEnabled(TryStrToTime(FEdit->GetText(), time) && time > Time());
  Invalidate(false);
}

// ---- Command 106 ----------------------------------------------------------------------------------------

TWndClock* OpenClock() { return gClock; }

void ToggleClock(TWndBase* owner) {
  if (gClock != nullptr) {
    // gClock remains set until the message is handled, so a second call in between cannot open
    // another clock.
    if (gClock->HandleAllocated()) PostMessageW(gClock->GetHandle(), WM_CLOSE, 0, 0);
    return;
  }
  gClock = new TWndClock;  // freed with its native window
  // Must precede SetStyles, which centres the clock over this owner.
  gClock->SetOwnerHandle(owner != nullptr ? owner->GetHandle() : nullptr);
  if (StyleList != nullptr) gClock->SetStyles(StyleList->ClockWindow.get(), StyleList->ClockMinim.get());
  // Comes before the saved place is applied: the switch shifts the left edge, and SetBounds below
  // needs the width and height of the saved view.
  if (BookSettings().ClockM) gClock->SetCompact(true);
  const TBookSettings& s = BookSettings();
  // A 0 in either coordinate means that no place is saved, and the centred position stays.
  if (s.ClockX != 0 && s.ClockY != 0) gClock->SetBounds(s.ClockX, s.ClockY, gClock->Width(), gClock->Height());
  // Runs while the clock object still exists, so its place and view can be read for the settings.
  gClock->SetOnDestroy([](TWndBase* window, void*) {
    auto* clock = static_cast<TWndClock*>(window);
    TBookSettings& settings = BookSettings();
    settings.ClockX = clock->Left();
    settings.ClockY = clock->Top();
    settings.ClockM = clock->Compact();
    if (gClock == clock) gClock = nullptr;
  }, nullptr);
  gClock->Show(true);
}
