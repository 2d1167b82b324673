// TMovieWindow: the program's video window. A windowed control with a skinned top bar (title and window
// buttons), a skinned bottom bar (transport buttons, position and volume bars, the position and length
// clocks), the video area between them bordered by the skin's sides, the main video player as a child
// control, and optionally a second, smaller video that plays in step with the main one in a corner.
//
// It lives either in a floating video form (window mode: TFormVisorVideo) or, as TMoviePlayer, inside a
// book page, from where it can be maximised into a floating form and back. Playback: the main player's
// states drive the buttons and the second player; a 50 ms timer moves the position bar and hides the bars
// of a maximised window after 4 s without the mouse. Every control event and the end of the film reach
// OnCommand.
//
// The media chooser and the time-mark list are dialogs of the shell, which sits above this library: the
// shell hands them in with SetMovieDialogs; without them commands 204 and 218 do nothing.
//
// Client pixels. The window owns its players, controls, timer, pictures and buffers; the style and the
// still picture are not owned. User-interface thread only.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Gdiplus {
class Graphics;
class Image;
class Font;
class SolidBrush;
class Bitmap;
}  // namespace Gdiplus

class TBmpBuffer;
class TCtrlButton;
class TCtrlList;
class TCtrlObject;
class TCtrlTrackBar;
class TFormVisorVideo;
class TStyleObject;
class TStyleVideoPlayer;
class TTimer;
class TVideoPlayer;
class TMovieWindow;
enum class TCloseAction;

// Command codes of the movie window's controls.
constexpr int cmdMoviePlay = 201;
constexpr int cmdMovieStop = 202;
constexpr int cmdMoviePause = 203;
constexpr int cmdMovieOpen = 204;
constexpr int cmdMovieForward = 205;
constexpr int cmdMovieBack = 206;
constexpr int cmdMovieNext = 207;
constexpr int cmdMoviePrev = 208;
constexpr int cmdMoviePosition = 209;
constexpr int cmdMovieSound = 210;
constexpr int cmdMovieClose = 211;
constexpr int cmdMoviePopup = 212;
constexpr int cmdMovieMaximize = 213;
constexpr int cmdMovieRestore = 214;
constexpr int cmdMovieStretch = 215;
constexpr int cmdMovieArrange = 216;
constexpr int cmdMovieEnded = 217;
constexpr int cmdMovieTimes = 218;

// The notify messages of the two players.
constexpr UINT WM_MOVIE_MAIN = 1124;
constexpr UINT WM_MOVIE_SECOND = 1125;

// The element the media chooser gives back.
struct TMovieChoice {
  int Code = 0;
  QString Name;
  QString Path;
};
// Runs the media chooser modally, owned by the window and centred over its parent; true with a choice.
using TChooseMovieProc = std::function<bool(TMovieWindow& window, TMovieChoice& choice)>;
// Shows the time-mark list of the text for the window (not modally, owned by the window's native window);
// its choices reach the window's Seek. The answer is the list's native window (null when none was made):
// destroying it frees the list, and the window does so when it goes first.
using TShowTimeListProc = std::function<HWND(TMovieWindow& window, const QString& timeList)>;
void SetMovieDialogs(TChooseMovieProc choose, TShowTimeListProc showTimeList);

class TMovieWindow : public TWinControl {
 public:
  // (sender control or null, command, value, kind): kind 1 press, 2 release, 3 moved (bars), 0 buttons.
  using TCommandEvent = std::function<void(TCtrlObject* sender, int command, int64_t value, int kind)>;
  // The file's stream (owned by the caller from then on), or null.
  using TGetStreamEvent = std::function<std::unique_ptr<TStream>(const QString& fileName)>;

  explicit TMovieWindow(TComponent* owner);
  ~TMovieWindow() override;

  // With a style: takes it (not owned), builds the controls and the window buttons.
  void SetStyle(TStyleVideoPlayer* style);

  // --- Operations of the movie window, in slot order ---
  virtual void MouseMove(int x, int y);
  virtual void MouseDown(int x, int y);
  virtual void MouseUp(int x, int y);
  virtual void Replay();
  virtual void MediaEnded();
  virtual void UpdateWindowButtons();
  virtual void ExecuteCommand(int command, int64_t value);
  virtual void CreateControls();
  virtual void ClearControls();
  virtual void ReloadSkinImage();
  virtual void FreeSkinImage();
  virtual void UpdateControlStates();

  // --- Playback ---
  // Opens the main file (and the second one); false when the main one failed. Errors are shown when asked;
  // with no error and AutoPlay the film starts.
  bool OpenMedia(bool showErrors);
  void CloseMedia();
  void Play();
  void Pause();
  void Stop();
  void Seek(int64_t time);
  void Step(int frames);
  void SetVolume(int volume);  // 0-4000, both players
  void SetRate(double rate);
  int GetVolume();
  int64_t GetDuration();
  int64_t GetPosition();
  // Reads the main player's position and moves the position bar to it (repainting the bottom bar).
  void RefreshPosition();

  // --- Flags and texts ---
  void SetAutoPlay(bool value) { FAutoPlay = value; }
  void SetLoopPlay(bool value) { FLoopPlay = value; }
  void SetDecodeMode(int value) { FDecodeMode = value; }
  void SetOpenFlag(bool value) { FOpenFlag = value; }
  void SetTimeList(const QString& text);
  void SetWindowMode(bool value);
  void SetPlayerOpen(bool value);
  void SetPlayerTile(bool value);
  void SetMaximised(bool value);
  // The controls' enabled look (the host form is active); not the native window's enabled state.
  void SetEnabled(bool value);
  void SetStretch(bool value);
  void SetHidePanels(bool value);
  void SetTitleColor(TColor color);
  void SetClockColor(TColor color);
  void SetBackColor(TColor color) { FBackgColor = color; }
  // The still picture shown before playback (not owned; null for none).
  void SetImage(Gdiplus::Image* image);
  void SetTitle(const QString& title) { FTitle = title; }
  void SetFileName(const QString& name) { FFileName = name; }
  void SetSecondFile(const QString& name) { FSecondFile = name; }

  // Bars hidden only when asked while maximised with AutoHide; records the activity in every case.
  void HideBars(bool hide);
  // The whole window into the graphics (a page drawn off screen or printed).
  void PaintTo(Gdiplus::Graphics* graphics);
  // Repaints the named bars (nothing with HidePanels).
  void RepaintBars(bool bottom, bool top);
  // The window's shape from the skin's mask (embedded windows only).
  void UpdateWindowShape();
  // Lays the video out in the area between the bars, then the second video.
  void LayoutVideo();
  // The second video at its corner.
  void PlaceSecondVideo();

  // The control handler: every control of the window calls it.
  void ControlEvent(TCtrlObject* sender, int command, int64_t value, int kind);

  TCommandEvent OnCommand;
  // Set: both players read their files through it.
  TGetStreamEvent OnGetStream;
  bool AutoHide = true;
  bool CloseAtEnd = true;

  // --- State, for the owners and the tests ---
  bool AutoPlay() const { return FAutoPlay; }
  bool LoopPlay() const { return FLoopPlay; }
  bool Stretch() const { return FStretch; }
  bool WindowMode() const { return FWindowMode; }
  bool Maximised() const { return FMaximised; }
  bool PlayerOpen() const { return FPlayerOpen; }
  bool PlayerTile() const { return FPlayerTile; }
  bool BarsHidden() const { return FBarsHidden; }
  bool OpenFlag() const { return FOpenFlag; }
  bool HidePanels() const { return FHidePanels; }
  bool ControlsEnabled() const { return FEnabledLook; }
  int DecodeMode() const { return FDecodeMode; }
  const QString& Title() const { return FTitle; }
  const QString& FileName() const { return FFileName; }
  const QString& SecondFile() const { return FSecondFile; }
  const QString& TimeList() const { return FTimeList; }
  const QString& ErrorText() const { return FErrorText; }
  TColor TitleColor() const { return FTitleColor; }
  TColor ClockColor() const { return FClockColor; }
  TColor BackColor() const { return FBackgColor; }
  Gdiplus::Image* GetImage() const { return FImage; }
  TStyleVideoPlayer* Style() const { return FStyle; }
  TVideoPlayer* MainPlayer() const { return FMainPlayer.get(); }
  TVideoPlayer* SecondPlayer() const { return FSecondPlayer.get(); }
  TCtrlList* TopControls() const { return FTopList.get(); }
  TCtrlList* BottomControls() const { return FBottomList.get(); }
  TTimer* PositionTimer() const { return FTimer.get(); }
  bool TimeListOpen() const { return FTimeListWindow != nullptr && IsWindow(FTimeListWindow); }
  HWND TimeListWindow() const { return TimeListOpen() ? FTimeListWindow : nullptr; }
  int SecondCorner() const { return FSecondCorner; }
  bool Dragging() const { return FDragging; }
  int PressState() const { return FPressState; }
  TRect VideoArea() const { return FVideoArea; }
  TRect VideoRect() const { return FVideoRect; }
  TRect SecondRect() const { return FSecondRect; }
  // The bars' heights and the side borders (the style's frame metrics).
  int BarTop() const { return FTop; }
  int BarBottom() const { return FBottom; }
  int SideLeft() const { return FLeft; }
  int SideRight() const { return FRight; }
  // Title rectangle and clock points, as the layout placed them.
  float TitleLeft() const { return FTitleX; }
  float TitleTop() const { return FTitleY; }
  float TitleWidth() const { return FTitleW; }
  float TitleHeight() const { return FTitleH; }
  TPoint ClockPosPoint() const;
  TPoint ClockLenPoint() const;
  DWORD LastActivity() const { return FLastActivity; }

  TCtrlButton* BtnClose() const { return FBtnClose; }
  TCtrlButton* BtnMaximize() const { return FBtnMaximize; }
  TCtrlButton* BtnRestore() const { return FBtnRestore; }
  TCtrlButton* BtnArrange() const { return FBtnArrange; }
  TCtrlButton* BtnStretch() const { return FBtnStretch; }
  TCtrlButton* BtnOpen() const { return FBtnOpen; }
  TCtrlButton* BtnBack() const { return FBtnBack; }
  TCtrlButton* BtnPrev() const { return FBtnPrev; }
  TCtrlButton* BtnPlay() const { return FBtnPlay; }
  TCtrlButton* BtnStop() const { return FBtnStop; }
  TCtrlButton* BtnPause() const { return FBtnPause; }
  TCtrlButton* BtnNext() const { return FBtnNext; }
  TCtrlButton* BtnForw() const { return FBtnForw; }
  TCtrlButton* BtnTimes() const { return FBtnTimes; }
  TCtrlTrackBar* BarSound() const { return FBarSound; }
  TCtrlTrackBar* BarPosition() const { return FBarPosition; }

  void WndProc(TMessage& message) override;
  // While a form hosts the window it fills the form's client area, whatever bounds it is given.
  void SetBounds(int left, int top, int width, int height) override;
  void SetClientAligned(bool value) { FClientAligned = value; }
  // The owner of the forms and windows the window opens (the chooser's film, the maximised form).
  TComponent* FormOwner() const { return FFormOwner; }

 protected:
  using TWinControl::MouseDown;
  using TWinControl::MouseMove;
  using TWinControl::MouseUp;

  void CreateParams(TCreateParams& params) override;
  void PaintWindow(HDC dc) override;
  void Resize() override;

  // A button of a bar (owned by the list) with its style entry, wired to the control handler.
  TCtrlButton* AddButton(TCtrlList* list, int command, const QString& entry);
  // The main player's state changed.
  void StateChanged(int state);
  // The timer's tick: the position, then the auto-hide check.
  void PositionTick();
  void OpenAnotherVideo();
  void OpenTimeList();
  // The parent form (in window mode), or null.
  TWinControl* ParentForm() const;
  void RecordActivity();
  void PaintTopBar(Gdiplus::Graphics* g);
  void PaintBottomBar(Gdiplus::Graphics* g);
  void PaintVideoArea(Gdiplus::Graphics* g);
  // The skin picture's rows [srcTop, srcTop + rows) in three slices over a bar of the width.
  void PaintSlices(Gdiplus::Graphics* g, int srcTop, int rows, int leftCols, int rightCols);
  QString ClockText(int64_t time) const;

  TStyleVideoPlayer* FStyle = nullptr;
  TComponent* FFormOwner = nullptr;
  bool FClientAligned = false;
  // The position bar's press state: the main player's state at the press, 0 when not pressed.
  int32_t FPressState = 0;
  int32_t FDecodeMode = 0;
  bool FLoopPlay = false;
  bool FAutoPlay = false;
  bool FStretch = false;
  bool FWindowMode = true;
  bool FMaximised = false;
  bool FPlayerOpen = true;
  bool FPlayerTile = true;
  bool FBarsHidden = false;
  bool FOpenFlag = false;
  bool FHidePanels = false;
  bool FEnabledLook = true;
  QString FTitle;
  QString FSecondFile;
  QString FFileName;
  QString FTimeList;
  QString FErrorText;
  TColor FTitleColor = 0;
  TColor FClockColor = 0;
  TColor FBackgColor = 0;
  std::unique_ptr<TTimer> FTimer;
  TRect FVideoArea;
  TRect FVideoRect;
  TRect FSecondRect;
  std::unique_ptr<Gdiplus::Image> FSkinImage;
  std::unique_ptr<TVideoPlayer> FMainPlayer;
  std::unique_ptr<TVideoPlayer> FSecondPlayer;
  HWND FTimeListWindow = nullptr;  // the time-mark list while it is open
  std::unique_ptr<TCtrlList> FTopList;
  std::unique_ptr<TCtrlList> FBottomList;
  // Each control of a bar with the style entry that places it.
  std::vector<std::pair<TCtrlObject*, const TStyleObject*>> FTopPlaces;
  std::vector<std::pair<TCtrlObject*, const TStyleObject*>> FBottomPlaces;
  std::unique_ptr<TBmpBuffer> FTopBuffer;
  std::unique_ptr<TBmpBuffer> FBottomBuffer;
  int32_t FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
  int32_t FTopLeft = 0, FBotLeft = 0, FTopRight = 0, FBotRight = 0;
  std::unique_ptr<Gdiplus::SolidBrush> FTitleBrush;
  std::unique_ptr<Gdiplus::SolidBrush> FClockBrush;
  std::unique_ptr<Gdiplus::Font> FFont;
  float FTitleX = 0, FTitleY = 0, FTitleW = 0, FTitleH = 0;
  float FClockPosX = 0, FClockPosY = 0, FClockLenX = 0, FClockLenY = 0;
  Gdiplus::Image* FImage = nullptr;  // the still picture, not owned
  int FMouseX = 0;
  int FMouseY = 0;
  DWORD FLastActivity = 0;
  TPoint FDragStart;
  TPoint FFormStart;
  bool FDragging = false;
  int FSecondCorner = 2;
  // The controls, owned by the two lists.
  TCtrlButton* FBtnClose = nullptr;
  TCtrlButton* FBtnMaximize = nullptr;
  TCtrlButton* FBtnRestore = nullptr;
  TCtrlButton* FBtnArrange = nullptr;
  TCtrlButton* FBtnStretch = nullptr;
  TCtrlButton* FBtnOpen = nullptr;
  TCtrlButton* FBtnBack = nullptr;
  TCtrlButton* FBtnPrev = nullptr;
  TCtrlButton* FBtnPlay = nullptr;
  TCtrlButton* FBtnStop = nullptr;
  TCtrlButton* FBtnPause = nullptr;
  TCtrlButton* FBtnNext = nullptr;
  TCtrlButton* FBtnForw = nullptr;
  TCtrlButton* FBtnTimes = nullptr;
  TCtrlTrackBar* FBarSound = nullptr;
  TCtrlTrackBar* FBarPosition = nullptr;
  // Whether the main player can change its rate: nothing raises it, so the fast buttons stay disabled.
  bool FCanSetRate = false;
};

// The movie window in a book page: no window buttons there, a shape from the skin's mask, and an enlarge
// button that moves it, playing, into a maximised floating video form; closing that form, its close
// button or the end of the film (with CloseAtEnd) bring it back to its place in the page.
class TMoviePlayer : public TMovieWindow {
 public:
  // Embedded (window mode off). The page element owns the player; the owner only owns the form that the
  // player maximises into.
  explicit TMoviePlayer(TComponent* owner);
  ~TMoviePlayer() override;

  void MediaEnded() override;
  void UpdateWindowButtons() override;
  void ExecuteCommand(int command, int64_t value) override;
  void CreateControls() override;

  // Into a maximised floating form (nothing when already there); back into the page (only from there).
  void Maximize();
  void Restore();

  // The form that hosts the player goes without closing (its owner is freed): the player returns to its page.
  void FormGone(TFormVisorVideo* form);

  // The page element that owns the player (not owned): Restore asks it to place its control again.
  void SetOwnerElement(TCtrlObject* element) { FOwnerElement = element; }
  TCtrlObject* OwnerElement() const { return FOwnerElement; }
  TFormVisorVideo* Form() const { return FForm; }
  TCtrlButton* BtnPopup() const { return FBtnPopup; }
  bool SavedHidePanels() const { return FSavedHidePanels; }

 protected:
  void Resize() override;

 private:
  void FormClosed(TFormVisorVideo* form, TCloseAction& action);

  bool FSavedHidePanels = false;
  TCtrlObject* FOwnerElement = nullptr;
  TCtrlButton* FBtnPopup = nullptr;  // owned by the top list
  TFormVisorVideo* FForm = nullptr;
};
