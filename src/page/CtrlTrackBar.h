// The skinned slider: a track picture (whole, or two caps and a stretched middle) and a thumb taken from a
// strip of state pictures (normal, hot, pressed; the last one is the disabled look).
//
// Its position is a 64-bit integer so that media positions in fine time units fit; the arithmetic below
// works in 64 bits with a 128-bit product, so no position, range or pixel count overflows it.
// Pixels are the bar's own container coordinates.
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Gdiplus {
class Image;
}
class TFileList;

// a × b / c truncated toward zero, through a 128-bit product; the result saturates to the 64-bit range.
// c must not be 0.
int64_t TrackMulDiv(int64_t a, int64_t b, int64_t c);
// The position within [minimum, maximum]; the minimum wins when the range is empty or inverted.
int64_t ClampTrackPosition(int64_t position, int64_t minimum, int64_t maximum);
// Pixels from the track start to the thumb: 0 for an empty range; a position outside the range counts as
// its nearer end, so the thumb never leaves the track.
int32_t TrackThumbOffset(int64_t position, int64_t minimum, int64_t maximum, int32_t trackLength);
// The position for a distance in pixels along the track (before clamping); 0 without a track.
int64_t TrackPositionAt(int64_t distance, int64_t minimum, int64_t maximum, int32_t trackLength);
// The number of state pictures the thumb strip is cut into: NumGlyphs, at least 1.
uint32_t TrackGlyphCount(uint32_t numGlyphs);

// Kinds of change a track bar reports.
enum : int32_t { tkPress = 1, tkRelease = 2, tkDrag = 3 };

class TCtrlTrackBar : public TCtrlObject {
 public:
  // Called for every press, drag and release: the bar, its command number, the position and the kind.
  using TChangeEvent = std::function<void(TCtrlTrackBar* bar, int32_t command, int64_t position, int32_t kind)>;

  TCtrlTrackBar();
  ~TCtrlTrackBar() override;

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* graphics, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* graphics) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  // Replaces both pictures from the package (an empty name or a missing entry: none), takes the size of
  // the track picture (or of the whole thumb strip) and lays the bar out.
  void LoadImages(TFileList* package, const QString& trackName, const QString& thumbName);
  // The end of the range; a position beyond it is pulled back to it.
  void SetMax(int64_t value);
  // Clamped to the range; asks for a repaint when the thumb moves.
  void SetPosition(int64_t value);
  void SetCommandId(int32_t command) { FCommand = command; }
  void SetNumGlyphs(uint32_t value);
  void SetMinSize(int32_t value);
  void SetMaxSize(int32_t value);
  void SetHorizontal(bool value);
  void SetMouseLocked(bool value) { FMouseLocked = value; }
  void SetOnChange(TChangeEvent event) { FOnChange = std::move(event); }

  int64_t GetMin() const { return FMin; }
  int64_t GetMax() const { return FMax; }
  int64_t GetPosition() const { return FPosition; }
  int32_t GetCommandId() const { return FCommand; }
  uint32_t GetNumGlyphs() const { return FNumGlyphs; }
  int32_t GetMinSize() const { return FMinSize; }
  int32_t GetMaxSize() const { return FMaxSize; }
  bool GetHorizontal() const { return FHorzBar; }
  bool GetMouseLocked() const { return FMouseLocked; }
  int32_t GetTrackLength() const { return FTrackLength; }
  int32_t GetThumbState() const { return FThumbState; }
  bool GetPressed() const { return FPressed; }

  // Pixels from the track's start to the thumb.
  int32_t GetThumbOffset() const;
  // Whether the bar must be repainted since the last call; clears the flag.
  bool TakeChanged();
  // Reports a change of the kind to the owner window (the whole 64-bit position in the command's parameter)
  // and to the change event.
  void NotifyChange(int32_t kind);
  // Whether the point lies on the thumb.
  bool ThumbHitTest(int x, int y) const;
  // The thumb's look (normal, hot, pressed) for the mouse at the point; true when it changed.
  bool UpdateThumbState(int x, int y);

 private:
  int32_t GlyphWidth() const;
  int32_t ThumbHeight() const;

  TChangeEvent FOnChange;
  int32_t FTrackLength = 0;
  int32_t FPressX = 0;
  int32_t FPressY = 0;
  int32_t FThumbState = 0;
  bool FPressed = false;
  int64_t FPressPosition = 0;
  std::unique_ptr<Gdiplus::Image> FTrack;
  std::unique_ptr<Gdiplus::Image> FThumb;
  int64_t FMin = 0;
  int64_t FMax = 100;
  int64_t FPosition = 0;
  int32_t FMaxSize = 16;
  int32_t FMinSize = 16;
  int32_t FCommand = 0;
  uint32_t FNumGlyphs = 1;
  bool FHorzBar = true;
  bool FNeedsRepaint = false;
  bool FMouseLocked = false;
};
