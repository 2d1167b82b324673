// Regions and window shapes (Gdi.h).
#include "platform/win32/Gdi.h"
#include "platform/win32/WindowPrivate.h"

#include <QWidget>

#include <cstddef>
#include <cstring>

namespace {

// QRect built from two corners counts the right and bottom edges as inside, TRect does not, so the
// size is passed: Left 2 and Right 5 cover columns 2, 3 and 4.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

int KindOf(const QRegion& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* region = new HRGN__;  // freed by DeleteObject
  // An empty or inverted rectangle still gives a valid handle, to an empty region.
  if (right > left && bottom > top) region->region = QRegion(left, top, right - left, bottom - top);
  return region;
}

HRGN ExtCreateRegion(const void* xform, DWORD count, const RGNDATA* data) {
  if (xform != nullptr || data == nullptr || count < sizeof(RGNDATAHEADER)) return nullptr;
  const RGNDATAHEADER& header = data->rdh;
  if (header.dwSize < sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES || header.dwSize > count) return nullptr;
  // Dividing the space left, instead of multiplying nCount, cannot overflow: 40 bytes after the
  // header hold at most two 16-byte rectangles.
  if (header.nCount > (count - header.dwSize) / sizeof(TRect)) return nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data) + header.dwSize;
  QList<QRect> rects;
  rects.reserve(static_cast<qsizetype>(header.nCount));
  for (DWORD i = 0; i < header.nCount; ++i) {
    TRect r;
    // Copied out because dwSize may place the rectangles at an unaligned address.
    std::memcpy(&r, bytes + static_cast<size_t>(i) * sizeof(TRect), sizeof(TRect));
    if (!r.IsEmpty()) rects.push_back(ToQRect(r));
  }
  auto* region = new HRGN__;  // freed by DeleteObject
  region->region.setRects(rects.constData(), static_cast<int>(rects.size()));
  return region;
}

// The result is computed before it is assigned, so dest may also be one of the sources. An unknown
// mode leaves dest as it was.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  if (dest == nullptr || src1 == nullptr || (mode != RGN_COPY && src2 == nullptr)) return RGN_ERROR;
  switch (mode) {
    case RGN_AND: dest->region = src1->region.intersected(src2->region); break;
    case RGN_OR: dest->region = src1->region.united(src2->region); break;
    case RGN_XOR: dest->region = src1->region.xored(src2->region); break;
    case RGN_DIFF: dest->region = src1->region.subtracted(src2->region); break;
    case RGN_COPY: dest->region = src1->region; break;
    default: return RGN_ERROR;
  }
  return KindOf(dest->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  return region != nullptr && region->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, TRect* box) {
  if (region == nullptr || box == nullptr) return RGN_ERROR;
  // QRect's right() is the last column inside, so the far edges are rebuilt from left plus width;
  // an empty region gives a box of zeros.
  const QRect r = region->region.boundingRect();
  *box = r.isEmpty() ? TRect{} : TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return KindOf(region->region);
}

// Takes over the region handle in every case, also when the window is unknown: the caller must not
// use or delete it afterwards.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  win32detail::WindowData* d = win32detail::WindowDataOf(hwnd);
  if (d == nullptr) {
    if (region != nullptr) DeleteObject(region);
    return 0;
  }
  // Kept apart from the shape itself, since an empty region (nothing shows) differs from no region
  // (everything shows).
  d->shaped = region != nullptr;
  d->shape = region != nullptr ? region->region : QRegion();
  if (region != nullptr) {
    DeleteObject(region);  // the window keeps its own copy
    // An empty shape shows nothing; a mask without pixels would show everything.
    d->widget->setMask(d->shape.isEmpty() ? QRegion(-1, -1, 1, 1) : d->shape);
  } else {
    d->widget->clearMask();
  }
  if (redraw) d->widget->repaint();
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  win32detail::WindowData* d = win32detail::WindowDataOf(hwnd);
  if (d == nullptr || region == nullptr || !d->shaped) return RGN_ERROR;
  // The caller gets a copy in its own region; the window's shape stays independent of it.
  region->region = d->shape;
  return KindOf(d->shape);
}
