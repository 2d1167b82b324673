// Inside the PDF writer: one face of the system's fonts as a document uses it. It maps characters to the
// font's glyphs, measures them by their advances and remembers which glyphs were drawn (and the character
// each stands for), so that the file embeds a subset of exactly those.
#pragma once

#include "platform/pdf/PdfDoc.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

struct TPdfCanvas::TFont {
  // Raises EPdfError when the face resolves to no TrueType font file.
  explicit TFont(const QString& face);
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // The glyph ids of the text's characters, in order (0 for a character the font lacks); with record, the
  // glyphs are remembered as drawn.
  std::vector<uint32_t> Glyphs(const QString& text, bool record);
  // The advance of a glyph in thousandths of the font size.
  int Width(uint32_t glyph) const;
  double TextWidth(const QString& text, double size);

  // The TrueType subset of the glyphs drawn so far, their ids kept.
  QByteArray Subset() const;
  // The font's PostScript name, and its metrics in thousandths of the font size.
  QString PostScriptName;
  int Ascent = 0;
  int Descent = 0;
  int CapHeight = 0;
  int BBox[4] = {0, 0, 0, 0};

  QString Face;
  QString ResourceName;  // "F1", "F2", ... within the document
  std::map<uint32_t, char32_t> Used;  // the glyphs drawn, with the first character each stood for

 private:
  hb_blob_t* FBlob = nullptr;
  hb_face_t* FFace = nullptr;
  hb_font_t* FFont = nullptr;
  unsigned FUnitsPerEm = 1000;
};

// The font file that a face resolves to through the system's font configuration, and its index in the
// file; an empty path when there is none in TrueType outlines.
QString FindTrueTypeFontFile(const QString& face, int* index);
