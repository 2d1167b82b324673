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
// Printing and the PDF export of exam pages (LstContentPrint.cpp) render the page through its off-screen
// painting in page units, which stay 1/96 inch on paper: printing paints straight onto the printer at its
// resolution, a page longer than a sheet going on over further sheets; the export renders bands of the page
// into pictures, one PDF page each.
//
// Ownership: the page, the overlay, the magnifier and the back buffer belong to the view; the owner window
// and the hot and hint controls are only pointed at (cleared when the controls go). The print job's printer
// and context are the view's while a job is open.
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
class Bitmap;
class Graphics;
}
class TCtrlList;
class TPdfDoc;
class TStringList;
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

// The settings of one print run.
struct TPrintDocData {
  QString Title;         // the document's name for the print system
  QString Description1;  // the footer's two lines
  QString Description2;
  QString PageLabel;     // written before the page number
  bool PrintDescription = false;
  bool NoteBox = false;  // carried for the printing form; printing draws nothing for it
  bool NumberPages = false;
  bool PrintBackground = false;
  float MarginX = 28.0f;  // millimetres
  float MarginY = 15.0f;
};

// The PDF page of an exam result, in points from its bottom left: the header box, and the band pictures
// (2043 x 3072 pixels, 3 per page unit) drawn 768 points high below it.
constexpr int kPdfBoxLeft = 56;
constexpr int kPdfBoxRight = 567;
constexpr int kPdfBoxTop = 828;
constexpr int kPdfBoxBottom = 800;
constexpr int kPdfPictureTop = 797;
constexpr int kPdfPictureHeight = 768;
constexpr int kPdfBandPixelsX = 2043;
constexpr int kPdfBandPixelsY = 3072;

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

  // ---- Printing ----
  // Shows the print dialog (owned by the window) and starts the document named by the settings' title on
  // the chosen printer; false, holding nothing, when the reader cancels.
  bool BeginPrint(HWND owner, const TPrintDocData& settings);
  // Prints the page shown, on as many sheets as it needs; a number of 0 or less prints no footer. Raises
  // when the margins leave no room on the paper or the printer refuses a sheet (the sheet is ended and the
  // page detached first); the caller then aborts the job. Nothing without a job.
  void PrintPage(int pageNumber);
  // End the document (printed) or drop it, and let the printer go; nothing without a job.
  void EndPrint();
  void AbortPrint();
  bool IsPrinting() const { return FPrinterDC != nullptr; }
  const TPrintDocData& PrintSettings() const { return FPrintData; }
  // Lets the page's controls get ready (a film still loading), pumping the messages meanwhile; with
  // attach, the page is attached to the view first.
  void WaitUntilReady(bool attach);

  // ---- PDF export of an exam result ----
  // Writes "<page name> - <student> - <date time>.pdf" into the subfolder of the base folder: the page
  // rendered into pictures, one PDF page per band of 681 x 1024 page units that holds something, each
  // under a header with the student, this computer, the date and the grade (two decimals). The file is
  // written under a temporary name first, so a failed export leaves none. Raises the file's error when it
  // cannot be made. Returns the file's path.
  QString ExportResultPdf(const QString& subfolder, const QString& student, double grade, const QString& baseFolder);
  // The bands of the page into the bitmap, each added to the document as a JPEG picture object named
  // "Imagen_<n>" (its name appended to the list); bands where nothing is painted are left out.
  void RenderPdfImages(TPdfDoc* doc, TStringList* names, Gdiplus::Bitmap* bitmap);
  // The picture object of that name on the current page with its top-left corner at (x, top), height points
  // high and as wide as its proportions say; nothing when the document has none of that name.
  void DrawPdfImage(TPdfDoc* doc, int x, int top, const QString& name, int height);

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
  // The window's frame is painted before its client area: the frame's paint renders the buffer, which the
  // client's paint that follows shows as it is.
  bool FRenderedForClient = false;
  std::unique_ptr<TCtrlList> FOverlay;
  TCtrlOwnerWindow* FOwnerWindow = nullptr;
  TCtrlObject* FHotControl = nullptr;
  TCtrlObject* FHintControl = nullptr;
  TViewGeometry FGeometry;
  int32_t FContentWidth = 0;
  int32_t FContentHeight = 0;
  bool FMouseDown = false;
  int32_t FToolMode = tmNone;
  TPrintDocData FPrintData;
  HANDLE FPrinter = nullptr;  // owned while a job is open
  HDC FPrinterDC = nullptr;   // owned while a job is open

 private:
  void PrintFooter(Gdiplus::Graphics* g, int pageNumber, int sheet, bool severalSheets, double left, double pageWidth,
                   double pageHeight, int horzSize, int vertSize);
};
