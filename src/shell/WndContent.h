// TWndContent: the native window in which the book window and the exam window show pages. It hosts one page
// view (a class-library control parented to this window's native window and covering it), two drawn
// scroll bars lying over the view, and a skin frame painted over the page through the view's paint hooks.
// It turns pages (loading a page code into the view and, once styled, reporting it upward as command
// 123), keeps the scroll bars in step with the page's size and zoom, forwards the mouse to the view, and
// carries out the commands of the reading-point and note tools (135 to 138) for the page that is shown.
//
// Coordinates: client pixels of this window; the view lies at (0, 0) with the window's size. The window
// owns the page view and both bars.
#pragma once

#include "shell/WndContainer.h"

#include <memory>

class TLstContent;
class TWndScrollBar;
class TStyleWindBackgnd;

class TWndContent : public TWndBase {
 public:
  // Takes the page view; loading starts true, so scroll commands before the first page are ignored.
  explicit TWndContent(std::unique_ptr<TLstContent> view);
  ~TWndContent() override;

  QString GetClassName() const override;

  void SetMargins(const TRect& margins);
  const TRect& Margins() const { return FMargins; }
  // Loads the page into the view, resets both bars (their commands are ignored meanwhile) and, when pages
  // are reported, dispatches {this, 123, page code, 0} at the parent.
  void LoadPage(int pageCode, int viewMode);
  // Tool mode 0; nothing more for a code below 1 or the page already shown; otherwise LoadPage and the
  // vertical position (clamped to 0 … max − window height).
  void GotoPage(int pageCode, int viewMode, int scrollY);
  float GetZoom() const;
  void SetZoom(float factor);
  int GetFitMode() const;
  void SetFitMode(int mode);
  void SetToolMode(int mode);
  int GetLastVisitedPage();
  bool IsMagnifierActive() const;
  void ShowMagnifier(bool show);
  // The view's content size, then the bars.
  void UpdateExtent();
  void UpdateScrollBars();
  // The bars' positions become the view's scroll position.
  void ApplyScroll();
  // The skin's look: the bars' steps and pictures, the frame, the margins; pages are reported from then on.
  void ApplyStyle(TStyleWindBackgnd* style);
  // Every page load reported to the parent as command 123 (set by the skin's style).
  void SetReportPages(bool report) { FReportPages = report; }
  bool ReportPages() const { return FReportPages; }

  TLstContent* HostedView() const { return FView.get(); }
  TWndScrollBar* VertBar() const { return FVertBar.get(); }
  TWndScrollBar* HorzBar() const { return FHorzBar.get(); }
  bool Loading() const { return FLoading; }

  // The view's paint hooks: the skin background with the page clipped to the frame's inner rectangle, and
  // the frame over the page.
  void PaintPageBackground(Gdiplus::Graphics* graphics);
  void PaintFrame(Gdiplus::Graphics* graphics);

  void AfterCreateHandle() override;
  void Paint(HDC dc) override;
  void Draw(Gdiplus::Graphics* graphics) override;
  void MouseWheel(WORD keys, int delta, int screenX, int screenY) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  void Resize(int width, int height) override;
  void AlignWindows() override;
  void ClientToScreenRect(TRect& rect) override;
  uint32_t GetBackColor() override;
  void HandleCommand(TActionBase* action) override;

 private:
  bool FLoading = true;
  std::unique_ptr<TLstContent> FView;
  std::unique_ptr<TWndScrollBar> FVertBar;
  std::unique_ptr<TWndScrollBar> FHorzBar;
  TRect FMargins;
  bool FReportPages = false;
};

// The window object of the program's window class whose address is the pointer, or null: a record's
// sender is named only by its address.
TWndBase* FindWindowObject(const void* pointer);
