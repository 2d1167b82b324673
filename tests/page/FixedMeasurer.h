// A measurer with fixed advances, so that line breaks and positions in the paragraph tests are exact.
// Every character is as wide as the font's size in pixels (0.7 of it in an index mode); a line is 1.6 times
// the size high with an ascent of 1.2 and a descent of 0.4 of it; a space measured alone is 0.6 of it.
#pragma once

#include "page/ParaObject.h"

class TFixedMeasurer : public TParaMeasurer {
 public:
  static float Scale(const TFontFormat* f) { return f->GetSize() * (f->GetIdxMode() != 0 ? 0.7f : 1.0f); }
  TParaSize MeasureText(const QString& text, TFontFormat* format) override {
    ++Measures;
    return TParaSize{Scale(format) * float(text.size()), Scale(format) * 1.6f};
  }
  float SpaceWidth(TFontFormat* format) override { return Scale(format) * 0.6f; }
  float Ascent(TFontFormat* format) override { return Scale(format) * 1.2f; }
  float Descent(TFontFormat* format) override { return Scale(format) * 0.4f; }
  int Measures = 0;
};
