// The paragraph markup parser and layout over arbitrary text, measured with fixed advances.
//
// The first four bytes are the settings (wrap width up to 2047, alignment, line feeds breaking, row
// points); the rest is the markup as UTF-8. The paragraph is laid out, drawn into a list and hit-tested.
#include "page/ParaParser.h"
#include "page/Paragraph.h"

#include "FixedMeasurer.h"

#include <QGuiApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Fonts and pictures of the text engine need the application object.
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int width = (data[0] | (data[1] << 8)) & 0x7FF;
  const int alignment = data[2] & 3;
  const bool lineFeedBreaks = (data[2] & 4) != 0;
  const int rowPoints = data[3] & 0x1F;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));

  {
    TFontFormatList formats;
    TFontFormat base;
    TFixedMeasurer measurer;
    TParaParser parser(text, &formats, width);
    parser.SetAlignment(alignment);
    parser.SetLineFeedBreaks(lineFeedBreaks);
    const TParaLines lines = parser.Parse(measurer, &base);
    if (lines.empty()) std::abort();  // the parser promises at least one line
  }

  TParagraph paragraph;
  paragraph.SetWidth(width);
  paragraph.SetAlignment(alignment);
  paragraph.SetRowPoints(rowPoints);
  paragraph.LineFeedBreaks = lineFeedBreaks;
  paragraph.SetText(text);
  TFixedMeasurer measurer;
  TParaDrawList list;
  paragraph.Draw(measurer, list, 0, 0);
  (void)paragraph.NodeAt(float(width / 2), float(paragraph.Height() / 2));
  return 0;
}
