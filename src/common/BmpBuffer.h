// The off-screen buffer that windows paint into for flicker-free painting.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

#include <memory>

// An off-screen bitmap in the screen's format (32-bit RGB). A window draws into it through a graphics
// made with CreateGraphics and copies it to the screen in one step. The bitmap comes and goes with
// SetSize and FreeBitmap; a new bitmap starts black.
class TBmpBuffer {
 public:
  TBmpBuffer() = default;
  virtual ~TBmpBuffer();
  TBmpBuffer(const TBmpBuffer&) = delete;
  TBmpBuffer& operator=(const TBmpBuffer&) = delete;

  // Makes a width x height black bitmap in the screen's format; depth is not used and not recorded.
  virtual void CreateBitmap(int width, int height, int depth);
  virtual void FreeBitmap();
  // Keeps the bitmap (and its pixels) when the size is the recorded one and depth is the recorded depth,
  // which stays 0; otherwise makes a new black one. So a depth other than 0 always gives a new bitmap.
  void SetSize(int width, int height, int depth);

  // The buffer's bitmap (owned by the buffer); null before the first CreateBitmap or SetSize.
  Gdiplus::Bitmap* GetBitmap() const { return FBitmap.get(); }
  // A graphics over the bitmap, owned by the caller; it must go before the bitmap does.
  std::unique_ptr<Gdiplus::Graphics> CreateGraphics() const;
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  int GetDepth() const { return FDepth; }

 private:
  std::unique_ptr<Gdiplus::Bitmap> FBitmap;
  int FWidth = 0;
  int FHeight = 0;
  int FDepth = 0;
};
