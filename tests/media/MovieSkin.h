// A video-player skin written at test time: a frame picture whose slices have colours of their own, an
// inactive picture, 8-bit indexed and 32-bit masks, button strips and bars, and the skin's video-player
// style (StyleList->VideoPlayer) set to use them. SkinPackage points at the package while the object lives.
#pragma once

#include "TestSupport.h"

#include <QRgb>
#include <QString>

#include <memory>

class TFileList;
class TStyleVideoPlayer;

namespace moviesupport {

// The frame metrics.
constexpr int kLeft = 4;
constexpr int kTop = 20;
constexpr int kRight = 6;
constexpr int kBottom = 30;
constexpr int kTopLeft = 10;
constexpr int kTopRight = 12;
constexpr int kBotLeft = 14;
constexpr int kBotRight = 16;

// The colours of the frame picture's parts (60 × 80): the top bar's three slices, the sides, the bottom
// bar's three slices.
constexpr QRgb kTopLeftColour = 0xFFFF0000;
constexpr QRgb kTopMiddleColour = 0xFF00FF00;
constexpr QRgb kTopRightColour = 0xFF0000FF;
constexpr QRgb kLeftSideColour = 0xFFFFFF00;
constexpr QRgb kRightSideColour = 0xFF00FFFF;
constexpr QRgb kBottomLeftColour = 0xFFFF00FF;
constexpr QRgb kBottomMiddleColour = 0xFF808000;
constexpr QRgb kBottomRightColour = 0xFF000080;
constexpr QRgb kInactiveColour = 0xFF303030;
// BackgColor, TitleColor and ClockColor of the style (TColor values, red in the low byte).
constexpr unsigned kBackColour = 0x00402010;   // ARGB 0xFF102040
constexpr unsigned kTitleColour = 0x00FFFFFF;  // white
constexpr unsigned kClockColour = 0x000000FF;  // red

// The masks in the package: "Mask8.png" (8-bit indexed, 40 × 60: 2 × 2 corners out at the top left and the
// bottom right, a hole in columns 18-21 of rows 22-27, index 128 at (20, 0), 129 at (21, 0), 255 elsewhere),
// "Mask32.png" (the same shape in 32-bit colour) and "MaskSmall.png" (8-bit, 40 × 50: no middle rows).
class TMovieSkin {
 public:
  TMovieSkin();
  ~TMovieSkin();
  TMovieSkin(const TMovieSkin&) = delete;
  TMovieSkin& operator=(const TMovieSkin&) = delete;

  TStyleVideoPlayer* Style() const;
  void SetMask(const QString& name);

 private:
  testsupport::TempDir FFolder;
  std::unique_ptr<TFileList> FPackage;
  TFileList* FOldPackage = nullptr;
};

}  // namespace moviesupport
