#include "elements/CtrlDBEquation.h"

#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "elements/EquaObjects.h"
#include "elements/EquaParser.h"
#include "elements/EquaVisor.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Encoding.h"

#include <climits>
#include <cmath>

namespace {

// A size of the formula in whole page units, rounded half up and held within the integer range.
int32_t RoundedSize(double value) {
  const double rounded = std::trunc(value + 0.5);
  if (!(rounded > INT_MIN)) return rounded < 0 ? INT_MIN : 0;  // NaN gives 0
  return rounded >= double(INT_MAX) ? INT_MAX : int32_t(rounded);
}

// Puts the graphics' text rendering back, also when drawing raises.
class TTextHintScope {
 public:
  explicit TTextHintScope(Gdiplus::Graphics* g) : FGraphics(g), FHint(g->GetTextRenderingHint()) {
    g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  }
  ~TTextHintScope() { FGraphics->SetTextRenderingHint(FHint); }
  TTextHintScope(const TTextHintScope&) = delete;
  TTextHintScope& operator=(const TTextHintScope&) = delete;

 private:
  Gdiplus::Graphics* FGraphics;
  Gdiplus::TextRenderingHint FHint;
};

}  // namespace

TCtrlDBEquation::TCtrlDBEquation()
    : TCtrlDBLinkObj(22), FVisor(std::make_unique<TEquaVisor>()), FParser(std::make_unique<TEquaParser>()) {
  FParser->GetFont()->SetSize(10);
  FParser->GetFont()->SetFace(QStringLiteral("Arial"));
  FParser->SetText(QByteArrayLiteral("='a''0'"));
}

// The visor goes first, then the parser with its tree and font.
TCtrlDBEquation::~TCtrlDBEquation() {
  FVisor.reset();
  FParser.reset();
}

QString TCtrlDBEquation::GetClassName() const { return QStringLiteral("TCtrlDBEquation"); }

QString TCtrlDBEquation::GetText() const { return AnsiDecode(FParser->GetText()); }

void TCtrlDBEquation::SetText(const QString& text) {
  FParser->SetText(AnsiEncode(text));
  SetChanged(true);
}

TTextFont* TCtrlDBEquation::GetFont() const { return FParser->GetFont(); }

void TCtrlDBEquation::SetFont(const TTextFont* font) {
  FParser->SetFont(font);
  SetChanged(true);
}

void TCtrlDBEquation::WriteProperties(TProjectStream* writer) {
  TCtrlDBLinkObj::WriteProperties(writer);
  writer->WriteString(u"Text", GetText());
  FParser->GetFont()->WriteBlock(writer);
}

void TCtrlDBEquation::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Text") SetText(DecodeTextValue(value));
  else TCtrlDBLinkObj::ReadProperty(key, value);
}

void TCtrlDBEquation::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TTextFont") {
    TTextFont font;
    font.ReadBlock(stream);
    SetFont(&font);
  } else {
    TCtrlDBLinkObj::ReadChild(stream, className, name);
  }
}

void TCtrlDBEquation::LoadElement(TIBSQL& query) {
  // The property block may be UTF-8 (option bit 4), which must be known before it is read.
  ApplyElementOptions(uint16_t(SqlGetInt(query, QStringLiteral("opciones"))));
  LoadContent(query);
  TCtrlDBLinkObj::LoadElement(query);
}

void TCtrlDBEquation::UpdateLayout(Gdiplus::Graphics* g) {
  FVisor->Clear();
  if (ECPObject* root = FParser->GetRoot()) {
    root->BuildSymbols(FVisor.get());
    double width = 0, height = 0;
    root->GetSize(width, height);
    // Set directly: the formula decides the size, and the element is not marked changed again.
    FWidth = RoundedSize(width);
    FHeight = RoundedSize(height);
  }
  TCtrlDBLinkObj::UpdateLayout(g);
}

void TCtrlDBEquation::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  if (g == nullptr) return;
  TTextHintScope hint(g);
  FVisor->Draw(g, double(originX) - FLeft, double(originY) - FTop);
}
