// The clock window and its settings dialog.
//
// TWndClock floats above the viewer: an analogue dial with hour, minute and second hands and the digital
// time (the full view), or only the countdown's times (the compact view). It runs one countdown: the reader
// sets a finish time (TWndEditClock); the clock then shows the time elapsed since it was set (counted from
// the whole minute) and the time remaining; at the finish time the countdown ends and, when "PlayTimeOut"
// is on and "Alarm.wav" lies in the program's folder, the alarm plays once.
//
// The countdown is process-wide: it outlives the clock window, and a clock opened after its finish time
// ends it. It has a state of its own for "none", so a countdown set in the first minute after midnight
// counts like any other. Times of day come from the class library's clock (Now), the tick from the window
// layer's timer clock. Screen pixels for the windows, client pixels for their contents.
#pragma once

#include "common/Background.h"
#include "common/TextFont.h"
#include "platform/rtl/DateUtils.h"
#include "shell/WndInputDialog.h"

#include <QString>

#include <memory>

namespace Gdiplus {
class Pen;
}
class TCtrlEdit;
class TStyleClockMinim;
class TStyleClockWindow;

constexpr UINT_PTR kClockTimerId = 100;

// The process-wide countdown.
struct TClockCountdown {
  bool Running = false;
  TDateTime Start = 0;   // when it was set, truncated to the whole minute
  TDateTime Finish = 0;  // when it ends
};
TClockCountdown& ClockCountdown();

class TWndClock : public TWndDialog {
 public:
  // One view's look, copied from the skin's clock styles.
  struct TView {
    TBackInfo Frame;
    TSize Size;
    Gdiplus::PointF ElapsedPos;
    Gdiplus::PointF FinishPos;
    QString Image;
    QString ElapsedCaption;
    QString FinishCaption;
    TTextFont TimeFont;
    TTextFont CaptionFont;
    bool PaintCaptions = false;
  };

  // The pens and the buttons change (100), close (101) and view (102); always on top; the background's
  // own transparency shows.
  TWndClock();
  ~TWndClock() override;

  QString GetClassName() const override;
  void CreateParams(DWORD& style, DWORD& exStyle) override;
  // The buttons placed, the time read, the second's timer started.
  void AfterCreateHandle() override;
  void Resize(int width, int height) override;
  void Timer(UINT_PTR id) override;
  void Draw(Gdiplus::Graphics* graphics) override;
  // 100 sets or stops the countdown in the settings dialog, 101 closes, 102 switches the view.
  void HandleCommand(TActionBase* action) override;
  // WM_CLOSE destroys the window through the object (its on-destroy callback runs).
  LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Copies both styles into the views (the pens take the full style's ArrowColor) and applies the view.
  void SetStyles(TStyleClockWindow* full, TStyleClockMinim* compact);
  // The view's picture, frame and size; switching keeps the right edge; the clock stays on the desktop.
  void SetCompact(bool compact);
  // The countdown's times into the texts and onto the graphics in the view's fonts; ends the countdown
  // (and plays the alarm) once its finish time is reached.
  void DrawTimes(Gdiplus::Graphics* graphics, const TView& view);
  // Reads the time of day again (the timer does so every second).
  void ReadTime();

  bool Compact() const { return FCompact; }
  TDateTime TickTime() const { return FTickTime; }
  const QString& ElapsedText() const { return FElapsedText; }
  const QString& RemainingText() const { return FRemainingText; }
  const TView& FullView() const { return FFull; }
  const TView& CompactView() const { return FCompactView; }
  Gdiplus::PointF DialCentre() const { return FCentre; }
  TCtrlButton* ChangeButton() const { return FChange; }
  TCtrlButton* CloseButton() const { return FClose; }
  TCtrlButton* ViewButton() const { return FView; }

 private:
  void PlaceButtons();
  void CopyView(TView& view, const TStyleClockMinim& style, const QString& elapsedKey, const QString& finishKey);
  void EditCountdown();

  std::unique_ptr<Gdiplus::Pen> FSecondPen;
  std::unique_ptr<Gdiplus::Pen> FMinutePen;
  std::unique_ptr<Gdiplus::Pen> FHourPen;
  QString FElapsedText;
  QString FRemainingText;
  TView FFull;
  TView FCompactView;
  Gdiplus::PointF FCentre;
  Gdiplus::PointF FDigital;
  bool FCompact = false;
  TDateTime FTickTime = 0;
  // The window's control list owns them.
  TCtrlButton* FChange;
  TCtrlButton* FClose;
  TCtrlButton* FView;
};

class TWndEditClock : public TWndInputDialog {
 public:
  // 252 × 140: the caption, the stop button (200) and the time edit (mask "!90:00;1;_").
  TWndEditClock();

  QString GetClassName() const override;
  void ApplyStyle(TStyleInputDialog* style) override;
  // The edit takes the keyboard and shows the stored time.
  void AfterCreateHandle() override;
  // 200 ends with 6; the others as the input dialog takes them.
  void HandleCommand(TActionBase* action) override;

  // Stores the time; the edit shows it in the locale's short format when it is above 0.
  void SetFinishTime(TDateTime time);
  // The edit's time; a text that is no time raises an Exception with the text "ClockTimeError".
  TDateTime GetFinishTime() const;
  void SetDeleteVisible(bool visible);

  TCtrlEdit* TimeEdit() const { return FEdit; }
  TCtrlButton* StopButton() const { return FStop; }
  TCtrlLabel* Caption() const { return FCaption; }

 private:
  // OK exactly while the text is a time later than now.
  void Validate();

  TDateTime FFinish = 0;
  TCtrlLabel* FCaption;
  TCtrlButton* FStop;
  TCtrlEdit* FEdit;
};

// Command 106: closes the open clock, or opens one over the owner window with the skin's clock styles,
// the view and place of "ClockM", "ClockX" and "ClockY"; closing writes them back.
void ToggleClock(TWndBase* owner);
// The open clock, or null.
TWndClock* OpenClock();
