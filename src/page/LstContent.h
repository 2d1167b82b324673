// TLstContent: the window control that shows one book page.
//
// The view holds a page and a second control list, the overlay, for items that are not part of the book
// (the reader's reading points and notes), and paints both in three layer passes through a back buffer of
// its outer size in the screen's format. It converts between its pixels and page units through the zoom, the fit mode,
// a horizontal centring offset and the scroll position (TViewGeometry), routes the mouse to the drawn
// controls, shows their hints after a delay, animates them every 40 ms and owns the magnifier pop-up.
//
// The view does not scroll itself: its host window owns the scroll bars and sets the scroll position, the
// margins and the size with bars. The margins are the view's window frame (its answer to WM_NCCALCSIZE):
// the client area, its mouse points and its paint lie inside them, and WM_NCPAINT copies the four margin
// strips from the back buffer.
//
// Ownership: the page, the overlay, the magnifier and the back buffer belong to the view; the owner window
// and the hot and hint controls are only pointed at (cleared when the controls go).
#pragma once

#include "page/ViewGeometry.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Gdi.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Gdiplus {
class Graphics;
}
class TCtrlList;
class TCtrlObject;
class TCtrlOwnerWindow;
class TMagnifier;
class TPagina;

// Timer ids of the view.
constexpr UINT_PTR kVisitedTimerId = 100;
constexpr UINT_PTR kHintTimerIdView = 1000;
constexpr UINT_PTR kAnimationTimerId = 1001;
constexpr UINT kVisitedDelayMs = 25000;
constexpr UINT kAnimationPeriodMs = 40;

// Tool modes: what a release on the page places.
enum : int32_t { tmNone = 0, tmPlacePostit = 350, tmPlaceReadingPoint = 351 };

// A point that no control contains: moves outside the view are sent there so that every control drops its
// hover look.
constexpr int kMouseOutside = -32000;

class TLstContent : public TScrollingWinControl {
 public:
  using TPaintCallback = std::function<void(Gdiplus::Graphics*)>;

  explicit TLstContent(TComponent* owner);
  ~TLstContent() override;

  // ---- Virtual operations of the view ----
  // The page's control at the index; null out of range.
  virtual TCtrlObject* GetControl(int index);
  virtual TPagina* GetPagina();
  // Creates the overlay on first use (CreateOverlay may decline, then this stays null).
  virtual TCtrlList* GetOverlay();
  virtual void TimerTick(UINT_PTR id);
  // Hook run after the page has loaded: the reader's items (the book page view loads them).
  virtual void LoadUserItems(int pageCode);
  virtual void LoadPage(int pageCode);
  virtual std::unique_ptr<TCtrlList> CreateOverlay();
  virtual void Activate();
  virtual void Deactivate();
  virtual void PaintBackground(Gdiplus::Graphics* g);
  virtual void PaintPageBackground(Gdiplus::Graphics* g);
  virtual void PaintContent(Gdiplus::Graphics* g);
  virtual void RealignControls();
  virtual void SaveControlAnchors(int width, int height);
  // Loads and lays out the page of the code, and restarts the visited timer when the window exists.
  // Errors of the page load pass through (the visited timer then stays stopped).
  virtual void ShowPage(int pageCode, int viewMode);
  virtual void LoadLanguage();
  virtual int FindPageByAlias(const QString& alias);
  virtual int FindElementByAlias(const QString& alias);
  virtual void RestoreAnswers(const QString& text);
  // -1: no page.
  virtual int GetLastVisitedPage();
  virtual void ClearContent();
  virtual void SetOwnerWindow(TCtrlOwnerWindow* window);

  // ---- Setup ----
  // Takes the page (the old one is freed).
  void SetPagina(std::unique_ptr<TPagina> page);
  // The size of the back buffer (the view's outer size); drops the buffer and recomputes the scale.
  void SetPageSize(int width, int height);
  void SetFitMode(int mode);
  void SetCenterPage(bool centred);
  void SetZoom(float factor);
  void SetScrollPos(int x, int y);
  void SetClientSizeWithBars(int width, int height);
  void SetMargins(int left, int top, int right, int bottom);
  void SetBookPageSize(int width, int height);
  void UpdateContentSize();
  // The host's back colour: white without a drawn background.
  TColor GetPageColor();
  void RecalcScale();
  void SetToolMode(int mode);

  // ---- Coordinates ----
  void ClientToPage(int& x, int& y) const { FGeometry.ClientToPage(x, y); }
  // Page units to screen pixels.
  TPoint PageToScreen(const TPoint& point);
  // The control's rectangle on the screen: its top-left through PageToScreen, its size unscaled.
  TRect GetControlScreenRect(TCtrlObject* control);

  // ---- Controls ----
  // Page units: the overlay's control, else the page's.
  TCtrlObject* ControlAt(int x, int y);
  void RemoveControl(TCtrlObject* control, bool free);
  // The last overlay item of the class name whose reader-item code equals the code.
  TCtrlObject* FindOverlayControl(const QString& className, int code);

  // ---- Mouse, in client pixels; true when something was repainted ----
  bool MouseDown(int x, int y);
  bool MouseUp(int x, int y);
  bool MouseMove(int x, int y);
  // Points in the host's client pixels.
  bool MouseDownAt(int x, int y);
  bool MouseUpAt(int x, int y);
  bool MouseMoveAt(int x, int y);

  // ---- Painting ----
  // Paints the window at once.
  void PaintNow();
  // The window painting into a device context whose origin is the view's outer top-left corner (the
  // client area and the margins at once).
  void PaintToDC(HDC dc);
  // Copies the four margin strips from the back buffer; false without a buffer or without margins.
  bool PaintMargins(HDC dc);
  void FreeBackBuffer();
  // The default paint callback: page background, then the content.
  void PaintBitmap(Gdiplus::Graphics* g);

  // ---- Magnifier ----
  TMagnifier* GetMagnifier();
  void ShowMagnifier(bool show);
  bool IsMagnifierActive() const;
  void UpdateMagnifierScroll();
  void PaintMagnified(Gdiplus::Graphics* g);

  // The page's grade 0 to 10 from its own controls; false (score untouched) when a control cannot score.
  // The points the page's exercises could give go to the maximum when one is asked for (0: nothing to
  // grade).
  bool GetPageScore(double& score, double* maximum = nullptr);

  // ---- State ----
  const TViewGeometry& Geometry() const { return FGeometry; }
  float Scale() const { return FGeometry.Scale; }
  float Zoom() const { return FGeometry.Zoom; }
  int FitMode() const { return FGeometry.FitMode; }
  int ScrollX() const { return FGeometry.ScrollX; }
  int ScrollY() const { return FGeometry.ScrollY; }
  int ContentWidth() const { return FContentWidth; }
  int ContentHeight() const { return FContentHeight; }
  int BufferWidth() const { return FBufferWidth; }
  int BufferHeight() const { return FBufferHeight; }
  HBITMAP BackBuffer() const { return FBufferBitmap; }
  int ToolMode() const { return FToolMode; }
  int UserId() const { return FUserId; }
  void SetUserId(int id) { FUserId = id; }
  TCtrlOwnerWindow* OwnerWindow() const { return FOwnerWindow; }
  TCtrlObject* HotControl() const { return FHotControl; }
  TCtrlObject* HintControl() const { return FHintControl; }
  bool IsMouseDown() const { return FMouseDown; }
  bool HintTimerRunning() const { return FHintTimer != 0; }
  // The overlay without creating it.
  TCtrlList* Overlay() const { return FOverlay.get(); }

  TPaintCallback OnPaint;
  TPaintCallback OnBeforePaint;
  TPaintCallback OnAfterPaint;

  void WndProc(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void PaintWindow(HDC dc) override;
  void Resize() override;
  void MouseDown(TMouseButton button, int shift, int x, int y) override;
  void MouseUp(TMouseButton button, int shift, int x, int y) override;
  void MouseMove(int shift, int x, int y) override;

  // The page shown: GetPagina, which a subclass may answer from elsewhere.
  TPagina* Page() { return GetPagina(); }
  void StopHintTimer();
  void ShowControlHint();
  void CreateBackBuffer();
  // Paints the page into the back buffer (callbacks, then the publisher's mark); false without a buffer.
  bool RenderBackBuffer();
  void KillViewTimer(UINT_PTR id);

  std::unique_ptr<TPagina> FPage;
  std::unique_ptr<TMagnifier> FMagnifier;
  int32_t FUserId = 0;
  UINT_PTR FHintTimer = 0;
  UINT_PTR FAnimationTimer = 0;
  DWORD FAnimationStart = 0;
  int32_t FBufferWidth = 0;
  int32_t FBufferHeight = 0;
  HBITMAP FBufferBitmap = nullptr;
  HDC FBufferDC = nullptr;
  HGDIOBJ FBufferPrevious = nullptr;
  std::unique_ptr<Gdiplus::Graphics> FBufferGraphics;
  std::unique_ptr<TCtrlList> FOverlay;
  TCtrlOwnerWindow* FOwnerWindow = nullptr;
  TCtrlObject* FHotControl = nullptr;
  TCtrlObject* FHintControl = nullptr;
  TViewGeometry FGeometry;
  int32_t FContentWidth = 0;
  int32_t FContentHeight = 0;
  bool FMouseDown = false;
  int32_t FToolMode = tmNone;
};
