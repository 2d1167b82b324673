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
// Frees a bitmap (refused while it is selected), a font, a brush or a region.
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

// Regions: sets of pixels made of rectangles (window or client pixels, as their use says). A window's
// region (SetWindowRgn) is its shape: pixels outside it are neither shown nor take the mouse.
struct HRGN__;
using HRGN = HRGN__*;

// CombineRgn modes and the kinds of region the region calls answer.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// The header of region data: rdh.nCount rectangles (TRect, 16 bytes each) follow it at rdh.dwSize bytes
// from its start.
constexpr DWORD RDH_RECTANGLES = 1;
struct RGNDATAHEADER {
  DWORD dwSize = 32;
  DWORD iType = RDH_RECTANGLES;
  DWORD nCount = 0;
  DWORD nRgnSize = 0;  // bytes of the rectangles (may be 0)
  TRect rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
};

// A region of one rectangle (empty when right <= left or bottom <= top). Free regions with DeleteObject.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// A region of the rectangles of the data (count is the data's size in bytes: header and rectangles); the
// transform must be null. Null for bad data.
HRGN ExtCreateRegion(const void* xform, DWORD count, const RGNDATA* data);
// dest := src1 mode src2 (src2 unused by RGN_COPY); dest may be one of the sources. The kind of the result.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
BOOL PtInRegion(HRGN region, int x, int y);
// The bounding rectangle; the kind of the region.
int GetRgnBox(HRGN region, TRect* box);
// The window takes the region (window pixels) as its shape and owns it from then on; null gives back the
// plain rectangle. The earlier region is freed. Redraw repaints at once.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window's region into the given one; RGN_ERROR (the region untouched) when the window has none.
int GetWindowRgn(HWND hwnd, HRGN region);
