// TWndCtrlZoom: the magnifier, a layered pop-up with a skin mask frame ("ToolZoomMask.png") that shows the
// page under it enlarged. The page view makes it on demand and gives it the page, a paint callback and its
// scroll offsets. The reader drags it over the page, resizes it with Ctrl held, and changes the enlargement
// with the wheel (1/15 per notch) or the keys Z and X (0.1), never below 1. It keeps its own bitmap and
// renders it again every 150 ms while shown, so animated content stays live under it.
//
// TMagnifierWindow is what the page view holds (TMagnifier): it owns the window object until the window
// goes with its native window.
//
// Coordinates: screen pixels for the window; the paint callback draws in page units scaled by the zoom.
#pragma once

#include "page/ViewServices.h"
#include "shell/WndDialog.h"

#include <functional>
#include <memory>

class TPagina;

constexpr UINT kMagnifierRefreshMs = 150;
constexpr double kMagnifierWheelStep = 1800.0;  // wheel units per zoom step of 1

class TWndCtrlZoom : public TWndDialog {
 public:
  using TPaintCallback = std::function<void(Gdiplus::Graphics*)>;

  // 400 × 200, zoom 2, the mask frame of the skin, hidden.
  TWndCtrlZoom();
  ~TWndCtrlZoom() override;

  QString GetClassName() const override;

  void SetPaintCallback(TPaintCallback callback) { FPaint = std::move(callback); }
  void SetZoom(double zoom);
  double GetZoom() const { return FZoom; }
  void SetScrollOffset(int x, int y);
  int ScrollX() const { return FScrollX; }
  int ScrollY() const { return FScrollY; }
  // Stores the page and centres the magnifier on the mouse cursor.
  void SetPage(TPagina* page);
  TPagina* Page() const { return FPage; }

  // The buffer of the window's size (a 32-bit bottom-up bitmap in a memory context), made when missing.
  void EnsureBuffer(int width, int height);
  void FreeBuffer();
  // Clears the buffer, draws the page through the callback inside the frame's client insets (white without
  // a callback, nothing without a page), then the mask frame over it.
  void Render();
  // The buffer's picture; null before the first render.
  HBITMAP Buffer() const { return FBuffer; }

  void Paint(HDC dc) override;
  void Invalidate(bool updateNow) override;
  void Update() override;
  bool Show(bool show) override;
  void Timer(UINT_PTR id) override;
  void SetBounds(int left, int top, int width, int height) override;
  void Resize(int width, int height) override;
  void MouseWheel(WORD keys, int delta, int screenX, int screenY) override;
  bool MouseDown(int x, int y) override;
  bool MouseMove(int x, int y) override;
  void KeyDown(WORD& key) override;

 private:
  // The mask picture's size: the smallest the magnifier gets.
  TSize MinimumSize() const;
  void CentreOnCursor();

  TPaintCallback FPaint;
  double FZoom = 2.0;
  HBITMAP FBuffer = nullptr;
  HGDIOBJ FPreviousBitmap = nullptr;
  HDC FMemoryDC = nullptr;
  void* FPixels = nullptr;
  int FBufferWidth = 0;
  int FBufferHeight = 0;
  TPagina* FPage = nullptr;
  int FScrollX = 0;
  int FScrollY = 0;
  bool FMoving = false;
  bool FInMove = false;
};

class TMagnifierWindow : public TMagnifier {
 public:
  TMagnifierWindow();
  // Closes the window (freeing it) when it still exists.
  ~TMagnifierWindow() override;

  void SetOwnerHandle(HWND owner) override;
  void SetPaintCallback(std::function<void(Gdiplus::Graphics*)> paint) override;
  void SetPage(TPagina* page) override;
  void SetScrollOffset(int x, int y) override;
  void Show(bool show) override;
  bool Visible() const override;
  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  float Zoom() const override;
  void Activate() override;
  void MouseDown(int x, int y) override;

  // The window; null once it has gone with its native window.
  TWndCtrlZoom* Window() const { return FWindow; }

 private:
  TWndCtrlZoom* FWindow;  // owned until its native window goes (then it frees itself)
};
