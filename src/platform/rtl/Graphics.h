// Plain graphics values of the class library that stored objects carry: the font description `TFont`.
//
// `TFont` holds what a stored font says (face name, character set, colour, point size, pitch, style bits); it
// creates no system font. The drawing layer turns it into a real font when something is painted.
#pragma once

#include "platform/rtl/Types.h"

#include <QString>

#include <cstdint>

// Font style bits, as they are stored: 1 bold, 2 italic, 4 underline, 8 strikeout.
using TFontStyles = uint32_t;
constexpr TFontStyles fsBold = 0x1;
constexpr TFontStyles fsItalic = 0x2;
constexpr TFontStyles fsUnderline = 0x4;
constexpr TFontStyles fsStrikeOut = 0x8;
constexpr TFontStyles fsAllStyles = 0xF;

enum TFontPitch : int32_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

// Character-set numbers of stored fonts.
using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;

class TFont {
 public:
  TFont();

  QString Name;                       // face name
  TFontCharset Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;        // system colours allowed
  int32_t Size = 8;                   // points
  TFontPitch Pitch = fpDefault;
  TFontStyles Style = 0;              // fs* bits, only the low four are meaningful

  void Assign(const TFont& source) { *this = source; }
  bool HasStyle(TFontStyles bit) const { return (Style & bit) != 0; }

  friend bool operator==(const TFont&, const TFont&) = default;
};

// The face name a new font starts with.
QString DefaultFontName();
