/*
 * Draws a miniature video-player skin in code and installs it globally for the life of one object.
 * The constructor encodes the generated pictures as PNG, packs them into one file in a temporary
 * folder, points SkinPackage at that package and fills the shared video-player style. The
 * destructor puts the globals back, so two such objects must be destroyed in the reverse order of
 * their creation.
 */
#include "MovieSkin.h"

#include "SkinGen.h"
#include "common/FileListItem.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"

#include <QBuffer>
#include <QImage>

#include <vector>

namespace moviesupport {

namespace {

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The rows are tested before the sides, so the corners belong to the bars: rows 0-19 are the top
// bar and rows 50-79 the bottom one. In the top bar the right slice starts at x = 60 - 12 = 48.
QImage Frame() {
  QImage picture(60, 80, QImage::Format_RGB32);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 60; ++x) {
      QRgb c = 0xFF777777;
      if (y < kTop) c = x < kTopLeft ? kTopLeftColour : (x >= 60 - kTopRight ? kTopRightColour : kTopMiddleColour);
      else if (y >= 80 - kBottom)
        c = x < kBotLeft ? kBottomLeftColour : (x >= 60 - kBotRight ? kBottomRightColour : kBottomMiddleColour);
      else if (x < kLeft) c = kLeftSideColour;
      else if (x >= 60 - kRight) c = kRightSideColour;
      picture.setPixel(x, y, c);
    }
  }
  return picture;
}

// The mask's index at (x, y), for a mask of the height.
int MaskIndex(int x, int y, int height) {
  if (x < 2 && y < 2) return 0;
  if (x >= 38 && y >= height - 2) return 0;
  // In a mask of 60 rows the bars take 20 and 30, leaving rows 20-29 to stretch, and the hole lies
  // within them. With 50 rows nothing is left between the bars, so there is no hole.
  if (height == 60 && x >= 18 && x < 22 && y >= 22 && y < 28) return 100;
  if (y == 0 && x == 20) return 128;
  if (y == 0 && x == 21) return 129;
  return 255;
}

QImage IndexedMask(int height) {
  QImage mask(40, height, QImage::Format_Indexed8);
  QList<QRgb> palette;
  // Green falls as the index rises, so index 0 is (0, 255, 0) and 255 is (255, 0, 127): the
  // colours are no plain copy of the indices.
  for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, 255 - i, i / 2));
  // The table must be set before the pixels, because setPixel rejects an index outside it.
  mask.setColorTable(palette);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 40; ++x) mask.setPixel(x, y, static_cast<uint>(MaskIndex(x, y, height)));
  return mask;
}

// Frames lie side by side, each 0x10 bluer than the one before: 0xFF204060 gives blue 60, 70, 80
// and 90 (hex). A sum past 0xFF would carry into green.
QImage Strip(int width, int height, int frames, QRgb colour) {
  QImage strip(width * frames, height, QImage::Format_ARGB32);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) strip.setPixel(f * width + x, y, colour + static_cast<QRgb>(f * 0x10));
  return strip;
}

// With right set, left counts from the bar's right edge to the entry's left: 60 in a window 400
// wide gives x = 340.
void Place(TStyleObject* entry, int left, int top, bool right, const QString& image = QString()) {
  entry->Left = left;
  entry->Top = top;
  entry->HorzAlign = right ? saRight : saLeft;
  if (auto* control = dynamic_cast<TStyleControl*>(entry)) control->ImageFile = image;
}

}  // namespace

TMovieSkin::TMovieSkin() {
  InitControlResources();
  const QString button = QStringLiteral("Button.png");
  QImage inactive(60, 80, QImage::Format_RGB32);
  inactive.fill(kInactiveColour);
  const std::vector<TPackageEntry> entries{
      {QStringLiteral("Frame.png"), Png(Frame())},
      {QStringLiteral("Inactive.png"), Png(inactive)},
      {QStringLiteral("Mask8.png"), Png(IndexedMask(60))},
      {QStringLiteral("Mask32.png"), Png(IndexedMask(60).convertToFormat(QImage::Format_ARGB32))},
      {QStringLiteral("MaskSmall.png"), Png(IndexedMask(50))},
      {button, Png(Strip(16, 16, 4, 0xFF204060))},
      {QStringLiteral("Track.png"), Png(Strip(100, 10, 1, 0xFF406080))},
      {QStringLiteral("Thumb.png"), Png(Strip(8, 10, 3, 0xFFC0C0C0))},
  };
  testsupport::WriteFileBytes(FFolder.File("skin.dat"), WriteImagePackage(entries));
  FPackage = std::make_unique<TFileList>(FFolder.File("skin.dat"));
  FOldPackage = SkinPackage;
  // Set before the style names its pictures, which are entries of this package.
  SkinPackage = FPackage.get();
  StyleList->ResetDefaults();
  TStyleVideoPlayer* s = Style();
  s->BackgImage = QStringLiteral("Frame.png");
  s->InactImage = QStringLiteral("Inactive.png");
  s->BMaskImage = QStringLiteral("Mask8.png");
  s->FrameLeft = kLeft;
  s->FrameTop = kTop;
  s->FrameRight = kRight;
  s->FrameBottom = kBottom;
  s->FrameTopLeft = kTopLeft;
  s->FrameTopRight = kTopRight;
  s->FrameBotLeft = kBotLeft;
  s->FrameBotRight = kBotRight;
  s->BackgColor = kBackColour;
  s->TitleColor = kTitleColour;
  s->ClockColor = kClockColour;
  Place(s->BtnClose.get(), 20, 2, true, button);
  Place(s->BtnMaximize.get(), 40, 2, true, button);
  // These three share one spot because the player shows just one of them at a time.
  Place(s->BtnRestore.get(), 40, 2, true, button);
  Place(s->BtnPopup.get(), 40, 2, true, button);
  Place(s->BtnArrange.get(), 60, 2, true, button);
  Place(s->BtnStretch.get(), 80, 2, true, button);
  Place(s->BtnOpen.get(), 2, 7, false, button);
  // Back and Prev overlap, as do Next and Forw below: the step buttons replace the fast ones while
  // paused.
  Place(s->BtnBack.get(), 20, 7, false, button);
  Place(s->BtnPrev.get(), 20, 7, false, button);
  Place(s->BtnPlay.get(), 38, 7, false, button);
  Place(s->BtnStop.get(), 56, 7, false, button);
  Place(s->BtnPause.get(), 74, 7, false, button);
  Place(s->BtnNext.get(), 92, 7, false, button);
  Place(s->BtnForw.get(), 92, 7, false, button);
  Place(s->BtnTimes.get(), 32, 2, true, button);
  Place(s->Title.get(), 4, 3, false);
  Place(s->ClockPos.get(), 112, 14, false);
  Place(s->ClockLen.get(), 180, 14, false);
  Place(s->BarPosition.get(), 112, 2, false, QStringLiteral("Track.png"));
  s->BarPosition->ThumbFile = QStringLiteral("Thumb.png");
  // Must equal the number of frames drawn into Thumb.png, 24 pixels wide at 8 a frame.
  s->BarPosition->NumGlyphs = 3;
  s->BarPosition->HorzBar = true;
  Place(s->BarSound.get(), 80, 16, true, QStringLiteral("Track.png"));
  s->BarSound->ThumbFile = QStringLiteral("Thumb.png");
  s->BarSound->NumGlyphs = 3;
  s->BarSound->HorzBar = true;
  s->BarSound->Width = 60;
}

TMovieSkin::~TMovieSkin() {
  StyleList->ResetDefaults();
  // Restored before the package is freed, or the global would point at a destroyed list.
  SkinPackage = FOldPackage;
  FPackage.reset();
  FreeControlResources();
}

TStyleVideoPlayer* TMovieSkin::Style() const { return StyleList->VideoPlayer.get(); }

// Changes the name only; a window already shaped needs UpdateWindowShape to follow it.
void TMovieSkin::SetMask(const QString& name) { Style()->BMaskImage = name; }

}  // namespace moviesupport
