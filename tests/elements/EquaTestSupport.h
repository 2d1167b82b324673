// Helpers of the equation tests: fixed advances, so that every size and position of a laid-out formula is
// exact, and a parser that reads markup with them.
//
// A text of n characters in a font of size F measures F/2 per character plus 2 (the padding the drawing
// layer adds around a measured text, which text leaves take off again) wide, and 1.5 F high. At 10 points a
// text leaf of one letter is therefore 5 × 15, a number leaf of one digit 7 × 15.
#pragma once

#include "common/TextFont.h"
#include "common/Utils.h"
#include "elements/EquaObjects.h"
#include "elements/EquaParser.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <memory>

#include "../MessageBoxSupport.h"

namespace equatest {

class TFixedEquaMeasurer : public TEquaMeasurer {
 public:
  TEquaSize MeasureText(const QString& text, TTextFont* font) override {
    ++Measures;
    const float f = font->GetSize();
    return {f / 2 * float(text.size()) + 2, 1.5f * f};
  }
  int Measures = 0;
};

// A parser over fixed advances in 10-point Arial (or the size given).
struct TFixedParser {
  explicit TFixedParser(float size = 10) : parser(&measurer) {
    TTextFont font(QStringLiteral("Arial"), 10);
    font.SetSize(size);
    parser.SetFont(&font);
  }
  ECPObject* Read(const QByteArray& markup) {
    parser.SetText(markup);
    return parser.GetRoot();
  }
  TFixedEquaMeasurer measurer;
  TEquaParser parser;
};

inline QByteArray MarkupOf(const ECPObject* node) {
  QByteArray out;
  node->WriteMarkup(out);
  return out;
}

// Shows the message boxes the code under test left for the event loop.
inline void ShowQueuedBoxes() { QCoreApplication::processEvents(); }

// Records the boxes shown while it lives (testsupport::gBoxes), starting from none: boxes an earlier test
// left queued are shown, unrecorded, first.
class TBoxRecorder {
 public:
  TBoxRecorder() {
    ShowQueuedBoxes();
    SetMessageBoxProc(&testsupport::RecordBox);
    testsupport::gBoxes.clear();
  }
  ~TBoxRecorder() {
    ShowQueuedBoxes();
    SetMessageBoxProc(nullptr);
  }
  TBoxRecorder(const TBoxRecorder&) = delete;
  TBoxRecorder& operator=(const TBoxRecorder&) = delete;
};

}  // namespace equatest
