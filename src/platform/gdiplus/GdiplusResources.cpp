// The program's built-in pictures and cursors, drawn here so that the program carries no foreign
// artwork. Each is made on first use and kept.
#include "platform/gdiplus/GdiplusPrivate.h"
#include "platform/gdiplus/GdiplusQt.h"

#include <QBuffer>
#include <QPainterPath>

#include <map>

namespace Gdiplus {

namespace {

// Paints a 12 by 12 dot in memory and returns it encoded as PNG file bytes, the form
// FindResourceData hands out. The gradient's centre (4.5, 4.5) lies up and left of the dot's
// middle (6, 6), so the dot looks lit from that side.
QByteArray DotPng(QColor fill, QColor rim) {
  QImage img(12, 12, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The painter has a block of its own so that it has ended before save reads the image.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(4.5, 4.5), 6.5);
    g.setColorAt(0, fill.lighter(170));
    g.setColorAt(1, fill);
    p.setBrush(g);
    p.setPen(QPen(rim, 1));
    // The half-unit inset leaves room for the rim: the ellipse spans 0.5 to 11.5 and the pen adds
    // half its width, reaching exactly 0 and 12.
    p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

QImage NewCursorImage() {
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be cleared before anything is drawn over it.
  img.fill(Qt::transparent);
  return img;
}

// Leaves its pen and antialiasing set on the painter; PointingHand draws its finger creases with
// them afterwards.
void Outline(QPainter& p, const QPainterPath& path) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(path);
}

// A hand with the index finger up; its tip is at (6, 2).
QImage PointingHand() {
  QImage img = NewCursorImage();
  QPainter p(&img);
  QPainterPath path;
  path.moveTo(4.5, 4);
  // The negative sweep runs clockwise from the left, over the top, and ends at (7.5, 3), where the
  // finger's right side begins.
  path.arcTo(QRectF(4.5, 1.5, 3, 3), 180, -180);  // finger tip around (6, 2)
  path.lineTo(7.5, 11);
  path.lineTo(10.5, 11);
  path.lineTo(13.5, 11.5);
  path.lineTo(16.5, 12.5);
  path.lineTo(18.5, 14);
  path.lineTo(18.5, 21);
  path.lineTo(16.5, 25.5);
  path.lineTo(8.5, 25.5);
  path.lineTo(2.5, 17);
  path.lineTo(2.5, 14.5);
  path.lineTo(4.5, 14.5);
  path.closeSubpath();
  Outline(p, path);
  p.drawLine(QPointF(10.5, 11), QPointF(10.5, 15));
  p.drawLine(QPointF(13.5, 11.5), QPointF(13.5, 15));
  p.drawLine(QPointF(16.5, 12.5), QPointF(16.5, 15));
  return img;
}

// A thin cross-hair in a circle centred on (9, 22).
QImage CrossHair() {
  QImage img = NewCursorImage();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The wide, pale ring goes down first and the thin black one over it, so the circle shows on
  // dark and light backgrounds.
  p.setPen(QPen(QColor(255, 255, 255, 200), 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(9.5, 22.5), 6, 6);
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(QPointF(9.5, 22.5), 6, 6);
  // Without antialiasing the two lines fill whole pixels and cross in pixel (9, 22), whose middle
  // (9.5, 22.5) is the circle's centre.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawLine(9, 13, 9, 31);
  p.drawLine(0, 22, 18, 22);
  return img;
}

// An open (or closed, grabbing) hand centred on (15, 15).
QImage Hand(bool closed) {
  QImage img = NewCursorImage();
  QPainter p(&img);
  QPainterPath palm;
  palm.addRoundedRect(QRectF(8.5, 13.5, 14, 12), 4, 4);
  QPainterPath fingers;
  const qreal top = closed ? 11.5 : 6.5;
  // Four fingers of 3.5 span 8.5 to 22.5, the palm's width. Both poses end at y = 22.5 (6.5 + 16
  // or 11.5 + 11), so closing the hand shortens the fingers from the top only.
  for (int i = 0; i < 4; ++i) fingers.addRoundedRect(QRectF(8.5 + i * 3.5, top, 3.5, 16 - (closed ? 5 : 0)), 1.7, 1.7);
  QPainterPath thumb;
  thumb.addRoundedRect(QRectF(closed ? 6.5 : 4.5, closed ? 16.5 : 14.5, 6, 3.5), 1.7, 1.7);
  // Uniting the shapes keeps the palm's edge from being drawn across the fingers.
  Outline(p, fingers.united(palm).united(thumb));
  return img;
}

}  // namespace

// Gives an empty array for another type or an unknown id, and does not cache that answer.
QByteArray FindResourceData(int id, int type) {
  if (type != RT_RCDATA_RES) return {};
  static std::map<int, QByteArray> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  QByteArray bytes;
  if (id == 2004) bytes = DotPng(QColor(40, 80, 200), QColor(10, 30, 90));
  else if (id == 2005) bytes = DotPng(QColor(210, 40, 40), QColor(90, 10, 10));
  else return {};
  cache[id] = bytes;
  return bytes;
}

// An unknown id returns false and leaves *cursor untouched. The hot spots are pixels of the 32 by
// 32 image and must move with the drawings: 2010 uses the fingertip, 2012 and 2013 the crossing of
// the lines.
bool LoadCursorPicture(int id, CursorPicture* cursor) {
  if (cursor == nullptr) return false;
  QImage img;
  int hx = 0, hy = 0;
  switch (id) {
    case 2010: img = PointingHand(); hx = 6; hy = 2; break;
    case 2012:
    case 2013: img = CrossHair(); hx = 9; hy = 22; break;
    case 2014: img = Hand(false); hx = 15; hy = 15; break;
    case 2015: img = Hand(true); hx = 15; hy = 15; break;
    default: return false;
  }
  cursor->image = BitmapFromQImage(img);
  cursor->hotX = hx;
  cursor->hotY = hy;
  return cursor->image != nullptr;
}

}  // namespace Gdiplus
