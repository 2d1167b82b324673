// Fonts, solid brushes and the text colours of a context (Gdi.h).
#include "platform/win32/Gdi.h"
#include "platform/win32/WindowPrivate.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// Starts from the application's default font, or from a plain QFont while no application object
// exists, so an empty face name keeps that family and a zero height keeps that size.
QFont FontOf(const LOGFONTW& lf) {
  QFont font = QGuiApplication::instance() != nullptr ? QGuiApplication::font() : QFont();
  if (!lf.lfFaceName.isEmpty()) font.setFamily(lf.lfFaceName);
  if (lf.lfHeight < 0) {
    // The height is widened to 64 bits before it is negated, because the lowest LONG has no
    // positive counterpart; anything beyond 65535 pixels is cut to that.
    font.setPixelSize(static_cast<int>(-static_cast<int64_t>(lf.lfHeight) > 0xFFFF ? 0xFFFF : -lf.lfHeight));
  } else if (lf.lfHeight > 0) {
    // A cell height: the em size that gives this ascent plus descent in the chosen face.
    QFont probe = font;
    // Measures the face at 100 pixels and scales: if ascent plus descent come to 125 there, a cell
    // height of 20 gives an em of 20 * 100 / 125 = 16.
    probe.setPixelSize(100);
    const QFontMetricsF metrics(probe);
    const double cell = metrics.ascent() + metrics.descent();
    const double em = cell > 0 ? std::min<double>(lf.lfHeight, 0xFFFF) * 100.0 / cell : lf.lfHeight;
    // A tiny cell could round to 0, which QFont does not accept as a pixel size.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
  }
  // A weight of 0 or below sets normal explicitly, so a bold default font does not show through.
  if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lf.lfWeight, 1, 1000)));
  else font.setWeight(QFont::Normal);
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  return font;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* description) {
  if (description == nullptr) return nullptr;
  auto* font = new HFONT__;  // freed by DeleteObject
  font->log = *description;
  // Shortened before FontOf runs, so the font in use and the description GetObjectW returns carry
  // the same name.
  font->log.lfFaceName = description->lfFaceName.left(31);
  font->font = FontOf(font->log);
  return font;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const QString& faceName) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Compared with 0 before narrowing: a bare cast would turn a flag such as 256 into 0.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  lf.lfFaceName = faceName;
  return CreateFontIndirectW(&lf);
}

// The kind is checked before the downcast to a font. A null buffer asks only for the size needed.
// Otherwise the buffer must hold a constructed LOGFONTW, since the assignment copies a QString
// into it.
int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  auto* gdi = static_cast<TGdiObject*>(object);
  if (gdi == nullptr || gdi->kind != TGdiKind::Font) return 0;
  if (buffer == nullptr) return static_cast<int>(sizeof(LOGFONTW));
  if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
  *static_cast<LOGFONTW*>(buffer) = static_cast<HFONT>(gdi)->log;
  return static_cast<int>(sizeof(LOGFONTW));
}

// Clearing the top byte keeps a real brush's colour distinct from CLR_INVALID, which GetBrushColor
// returns for null.
HBRUSH CreateSolidBrush(COLORREF color) { return new HBRUSH__(color & 0x00FFFFFF); }  // freed by DeleteObject

COLORREF GetBrushColor(HBRUSH brush) { return brush != nullptr ? brush->color : CLR_INVALID; }

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  if (hdc == nullptr) return CLR_INVALID;
  const COLORREF old = hdc->textColor;
  hdc->textColor = color & 0x00FFFFFF;
  // Set even when the colour equals the old one, so an explicit choice can be told from an
  // untouched context.
  hdc->textColorSet = true;
  return old;
}

COLORREF GetTextColor(HDC hdc) { return hdc != nullptr ? hdc->textColor : CLR_INVALID; }

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  if (hdc == nullptr) return CLR_INVALID;
  const COLORREF old = hdc->bkColor;
  hdc->bkColor = color & 0x00FFFFFF;
  hdc->bkColorSet = true;
  return old;
}

COLORREF GetBkColor(HDC hdc) { return hdc != nullptr ? hdc->bkColor : CLR_INVALID; }
