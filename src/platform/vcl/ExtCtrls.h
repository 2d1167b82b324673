// The class library's timer component and picture control.
//
// TTimer calls its OnTimer event every Interval milliseconds while it is enabled. It runs on the window
// layer's timers (through a hidden window of its own), so it fires on the user-interface thread from the
// message loop, and on the manual timer clock in tests.
//
// TImage shows a picture read from a file in its client area (client pixels), scaled as its Stretch,
// Proportional and Center flags say.
//
// TSplitter is a thin upright bar (3 pixels wide) between two side-by-side controls of one parent. Dragging
// it with the left mouse button resizes its Control, the neighbour on one side of it, and moves the bar
// along; the neighbour keeps at least MinSize pixels, and so does the room on the bar's other side up to the
// parent's edge. The pointer shows the left-right sizing arrows over it (crHSplit).
#pragma once

#include "platform/vcl/Controls.h"

#include <functional>
#include <memory>

namespace Gdiplus {
class Image;
}

class TTimer : public TComponent {
 public:
  // Enabled, 1000 ms, no event.
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return FInterval; }
  // A change restarts a running timer; 0 stops it.
  void SetInterval(unsigned ms);
  // Called on every tick; setting it restarts a running timer.
  void SetOnTimer(std::function<void(TTimer* sender)> handler);
  // True while ticks are due: enabled, a non-zero interval and an event.
  bool Running() const { return FWindow != nullptr && FTimerSet; }

 private:
  static LRESULT TimerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void UpdateTimer();

  bool FEnabled = true;
  unsigned FInterval = 1000;
  std::function<void(TTimer*)> FOnTimer;
  HWND FWindow = nullptr;
  bool FTimerSet = false;
};

class TSplitter : public TWinControl {
 public:
  explicit TSplitter(TComponent* owner);

  // The neighbour it resizes (not owned); which side it is on is read from the bounds when a drag starts.
  TWinControl* Control() const { return FControl; }
  void SetControl(TWinControl* control) { FControl = control; }
  int MinSize() const { return FMinSize; }
  void SetMinSize(int size) { FMinSize = size < 1 ? 1 : size; }
  bool Dragging() const { return FDragging; }
  // Called after each drag step that changed the neighbour's width; the parent places its other controls.
  std::function<void(TSplitter* sender)> OnMoved;

  // The sizing arrows on WM_SETCURSOR; a lost capture ends the drag.
  void WndProc(TMessage& message) override;

 protected:
  void PaintWindow(HDC dc) override;
  void MouseDown(TMouseButton button, int shift, int x, int y) override;
  void MouseMove(int shift, int x, int y) override;
  void MouseUp(TMouseButton button, int shift, int x, int y) override;

 private:
  void EndDrag();

  TWinControl* FControl = nullptr;
  int FMinSize = 30;
  bool FDragging = false;
  bool FControlLeft = true;  // the neighbour lies left of the bar
  int FDownX = 0;            // parent pixels of the press
  int FDownSize = 0;         // the neighbour's width at the press
  int FRoom = 0;             // the neighbour's width plus the room beyond the bar at the press
};

class TImage : public TWinControl {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  // Reads the picture file (BMP, PNG, JPEG, GIF, ...) and shows it. False, with the picture unchanged,
  // when the file cannot be read or holds no picture.
  bool LoadPictureFromFile(const QString& path);
  bool HasPicture() const { return FPicture != nullptr; }
  // The picture's own size in pixels; 0 without a picture.
  int PictureWidth() const;
  int PictureHeight() const;

  // Stretch: the picture fills the client area. Proportional: it keeps its aspect ratio and is shrunk to fit
  // a smaller client area (also without Stretch). Center: a picture drawn smaller than the client area sits
  // in its middle instead of its top-left corner. A change repaints.
  bool Stretch() const { return FStretch; }
  void SetStretch(bool on);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool on);
  bool Center() const { return FCenter; }
  void SetCenter(bool on);

  // Where the picture is drawn, in client pixels; empty without a picture.
  TRect DestRect() const;

 protected:
  void PaintWindow(HDC dc) override;

 private:
  std::unique_ptr<Gdiplus::Image> FPicture;
  bool FStretch = false;
  bool FProportional = false;
  bool FCenter = false;
};
