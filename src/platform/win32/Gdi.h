// Device contexts and device-independent bitmaps: the small part of the platform's drawing interface that
// the window layer needs to double-buffer a window. A memory context holds one selected bitmap; BitBlt
// copies pixels between contexts. Drawing itself goes through the drawing layer, which paints into the
// bitmap that a context holds (see WindowQt.h for the drawing layer's access to it).
//
// Fonts and solid brushes exist for the system controls: WM_SETFONT gives an edit or a combo box a font
// made by CreateFontW, and a parent answers WM_CTLCOLOR... with a brush and the colours it sets on the
// context it is handed.
#pragma once

#include "platform/win32/Window.h"

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD CLR_INVALID = 0xFFFFFFFF;

// A colour as 0x00BBGGRR.
using COLORREF = DWORD;
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct HFONT__;
using HFONT = HFONT__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// A font description. lfHeight below 0 is the character height (em) in pixels, above 0 the cell height
// (ascent plus descent); 0 takes the default size.
struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_DONTCARE;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  QString lfFaceName;  // at most 31 characters are kept
};

// A font for the system controls; free it with DeleteObject once no control uses it. Width, escapement,
// orientation, precision and quality are kept in the description but not applied.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const QString& faceName);
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Copies a font's description into a LOGFONTW; returns sizeof(LOGFONTW), or 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
HBRUSH CreateSolidBrush(COLORREF color);
// The colour of a solid brush; CLR_INVALID for a null brush.
COLORREF GetBrushColor(HBRUSH brush);
// The text and background colours of a context; Set... returns the previous one.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);

struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
};

// Bytes per row of a bitmap: width × bits / 8, rounded up to the next multiple of 4.
constexpr int CalcDibStrideBytes(int width, int bitsPerPixel) {
  return ((width * bitsPerPixel / 8) + 3) & ~3;
}

// A memory context compatible with the given one (or the screen); it starts with no bitmap selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// A 24- or 32-bit bitmap of the header's size, cleared to black. bits receives the first byte of the rows
// as stored in memory (rows top-down, each CalcDibStrideBytes long) when it is not null.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
// A bitmap in the screen's own format, 32 bits a pixel and opaque, cleared to black: what a window is
// double-buffered in, copied to a window or to a 32-bit bitmap without a conversion. Null for an empty size.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// Selects a bitmap into a memory context and returns the one selected before (null at first); a font goes
// into any context and gives back the font selected before.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Frees a bitmap (refused while it is selected), a font or a brush.
BOOL DeleteObject(HGDIOBJ object);
// Width and height of a bitmap; false for a null bitmap.
BOOL GetBitmapSize(HBITMAP bitmap, TSize* size);
// Copies a rectangle of the source context's bitmap to the destination (a paint or a memory context).
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// The pixel of a memory context's bitmap as 0x00BBGGRR; CLR_INVALID outside or without a bitmap.
DWORD GetPixel(HDC hdc, int x, int y);

// Layered windows: a top-level window with WS_EX_LAYERED shows the 32-bit premultiplied picture it was
// last given instead of painting itself; the system composes it with what lies below.
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_ALPHA = 0x00000002;

struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = AC_SRC_ALPHA;
};

// Moves and sizes the layered window to dest/size (screen pixels; null keeps each) and shows the source
// context's bitmap from srcPoint on, with the blend's constant alpha. False for a window without
// WS_EX_LAYERED or a source without a bitmap.
BOOL UpdateLayeredWindow(HWND hwnd, HDC destDC, const TPoint* dest, const TSize* size, HDC srcDC,
                         const TPoint* srcPoint, DWORD colorKey, const BLENDFUNCTION* blend, DWORD flags);
