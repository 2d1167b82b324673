// TWndScrollBar: the viewer's own scroll bar, a small double-buffered child window painted from one skin
// picture strip of the image package. It tracks the part under the mouse, repeats arrow clicks every
// 200 ms while the button is held, lets the thumb be dragged, and reports every change of its position to
// its parent window as a command record {bar, 129 (vertical) or 130 (horizontal), position, 0}, dispatched
// at once.
//
// The strip runs along the bar (x for a horizontal bar, y for a vertical one); t, the bar's thickness, is
// the picture's size across: the first arrow normal, hot and pressed (t each), the second arrow likewise,
// then the track, the thumb and the hovered thumb (16 each: a 4-pixel cap, an 8-pixel middle that is
// stretched, a 4-pixel cap). Without its picture the bar is 16 pixels thick and shows its erase colour.
//
// Coordinates: the bar's client pixels. The bar owns its picture.
#pragma once

#include "page/CtrlScrollBar.h"
#include "shell/WndContainer.h"

#include <memory>

namespace Gdiplus {
class Image;
}
class TFileList;

constexpr UINT_PTR kScrollRepeatTimerId = 100;
constexpr UINT kScrollRepeatMs = 200;
constexpr int kScrollBarDefaultThickness = 16;
constexpr int kScrollBarSkinLength = 128;

class TWndScrollBar : public TWndContainer {
 public:
  TWndScrollBar();
  ~TWndScrollBar() override;

  QString GetClassName() const override;

  // Takes the named picture of the package (the old one is freed) and the thickness from it: a horizontal
  // bar becomes 128 × the picture's height, a vertical one the picture's width × 128.
  void SetSkin(TFileList* package, const QString& name);
  // Raised to the minimum; a position beyond the new end moves back (and is reported).
  void SetMax(int32_t value);
  // Negative values count as 0; a position beyond the new end moves back (and is reported).
  void SetPageSize(int32_t value);
  void SetHorizontal(int32_t value);
  void SetLineStep(int32_t value) { FModel.SetSmallChange(value); }
  void SetBigStep(int32_t value) { FModel.SetLargeChange(value); }
  // Clamped to max − page size, then to the minimum (the minimum wins); a change is reported.
  void SetPosition(int32_t value);

  int32_t Min() const { return FModel.Min(); }
  int32_t Max() const { return FModel.Max(); }
  int32_t Position() const { return FModel.Position(); }
  int32_t PageSize() const { return FModel.PageSize(); }
  int32_t LineStep() const { return FModel.SmallChange(); }
  int32_t BigStep() const { return FModel.LargeChange(); }
  int32_t Horizontal() const { return FModel.Horizontal(); }
  bool RepeatTimerRunning() const { return FRepeatTimer; }
  Gdiplus::Image* SkinImage() const { return FSkin.get(); }
  // Thumb, hot and pressed parts as of the last change.
  const TScrollBarModel& Model() const { return FModel; }

  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  void Timer(UINT_PTR id) override;
  void MouseWheel(WORD keys, int delta, int screenX, int screenY) override;
  void Resize(int width, int height) override;
  void SetBounds(int left, int top, int width, int height) override;
  void DrawControls(Gdiplus::Graphics* graphics) override;

 private:
  void SyncBounds();
  void Report(int32_t position);
  void StopRepeat();

  TScrollBarModel FModel;
  std::unique_ptr<Gdiplus::Image> FSkin;
  bool FRepeatTimer = false;
  HWND FCaptureHolder = nullptr;
};
