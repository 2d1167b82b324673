#include "page/ParaObject.h"

#include "common/Utils.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

TParaSettings& ParagraphSettings() {
  static TParaSettings settings;
  return settings;
}

TParaPictures& ParagraphPictures() {
  static TParaPictures pictures;
  return pictures;
}

bool IsOpenableLinkUrl(const QString& url) {
  const QString trimmed = url.trimmed();
  for (QChar c : trimmed)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  const QUrl parsed(trimmed, QUrl::StrictMode);
  if (!parsed.isValid()) return false;
  const QString scheme = parsed.scheme().toLower();
  if (scheme == u"http" || scheme == u"https") return !parsed.host().isEmpty();
  if (scheme == u"mailto") return !parsed.path().isEmpty();
  return false;
}

bool CheckLinkUrl(const QString& url) {
  if (IsOpenableLinkUrl(url)) return true;
  ShowMessageBox(QStringLiteral("No se puede abrir la direcci\u00f3n \"%1\": solo se abren direcciones http, https "
                                "y mailto.")
                     .arg(url),
                 QString(), MB_OK | MB_ICONWARNING);
  return false;
}

int TruncPixels(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(value);
}

// ---------------------------------------------------------------------------------------------------------
// TFontFormat

TFontFormat::TFontFormat() = default;

TFontFormat::TFontFormat(const TFontFormat* other) {
  if (other) CopyFrom(other);
}

TFontFormat::~TFontFormat() = default;

void TFontFormat::SetFace(const QString& face) {
  FFace = face.left(MaxFaceLength);
  SetFontChanged(true);
}

void TFontFormat::SetSize(float size) {
  if (size == FSize) return;
  FSize = size;
  SetFontChanged(true);
}

void TFontFormat::SetStyle(int style) {
  if (style == FStyle) return;
  FStyle = style;
  SetFontChanged(true);
}

void TFontFormat::SetUnit(int unit) {
  if (unit == FUnit) return;
  FUnit = unit;
  SetFontChanged(true);
}

void TFontFormat::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  FBrushChanged = true;
}

void TFontFormat::SetAlpha(int alpha) {
  if (alpha == FAlpha) return;
  FAlpha = alpha;
  FBrushChanged = true;
}

void TFontFormat::SetIdxMode(int mode) {
  if (mode == FIdxMode) return;
  FIdxMode = mode;
  SetFontChanged(true);
}

void TFontFormat::SetModified(bool value) {
  FFontChanged = value;
  FBrushChanged = value;
  if (value) FreeFont();
}

void TFontFormat::SetFontChanged(bool value) {
  FFontChanged = value;
  if (value) FreeFont();
}

void TFontFormat::CopyFrom(const TFontFormat* other) {
  if (!other) return;
  SetFace(other->FFace);
  SetStyle(other->FStyle);
  SetSize(other->FSize);
  SetUnit(other->FUnit);
  SetColor(other->FColor);
  SetAlpha(other->FAlpha);
  SetIdxMode(other->FIdxMode);
}

void TFontFormat::FreeFont() {
  Ascent = Descent = LineSpacing = SpaceWidth = 0;
  MetricsKnown = false;
}

bool TFontFormat::SameFont(const TFontFormat& other) const {
  return FSize == other.FSize && FStyle == other.FStyle && FIdxMode == other.FIdxMode && FFace == other.FFace;
}

TFontFormat* TFontFormatList::Find(const TFontFormat& font) const {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->SameFont(font)) return it->get();
  return nullptr;
}

TFontFormat* TFontFormatList::Ensure(const TFontFormat& font) {
  if (TFontFormat* found = Find(font)) return found;
  FItems.push_back(std::make_unique<TFontFormat>(&font));
  return FItems.back().get();
}

// ---------------------------------------------------------------------------------------------------------
// Text family

TParaText::TParaText(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                     float ascent, float descent)
    : TParaNode(sourcePos),
      FFormat(format),
      FWidth(size.Width),
      FHeight(size.Height),
      FBaselineOffset((ascent + size.Height - descent) / 2),
      FLength(length),
      FText(text),
      FAscent(ascent) {}

void TParaText::Draw(TPaintNode& state) {
  const int mode = FFormat ? FFormat->GetIdxMode() : 0;
  if (mode == 0)
    FDrawnY = state.BaselineY - FBaselineOffset;  // sits on the line's baseline
  else if (mode == 1)
    FDrawnY = state.BaselineY - FHeight / 2;  // lowered: centred on the baseline
  else
    FDrawnY = state.BaselineY - FHeight / 2 - state.PreviousAscent;  // raised over the text before it
  FDrawnX = state.OriginX + state.RunningX;
  if (state.Out) {
    TParaDrawOp op;
    op.Kind = TParaDrawOp::dkText;
    op.X = FDrawnX;
    op.Y = FDrawnY;
    op.Width = FWidth;
    op.Height = FHeight;
    op.Text = FText;
    op.Format = FFormat;
    op.Color = DrawColor(state);
    state.Out->Ops.push_back(std::move(op));
  }
  state.PreviousAscent = FAscent;
  Advance(state);
}

void TParaText::Arrange(TPaintNode& state) {
  FArrangedX = state.OriginX + state.RunningX;
  Advance(state);
}

bool TParaText::ContainsChar(int pos) const { return pos <= SourcePos() + FLength; }

int TParaText::CharToX(TParaMeasurer& measurer, float& x, int pos) {
  if (pos == SourcePos()) {
    x = float(TruncPixels(FArrangedX));
    return pos;
  }
  if (pos < SourcePos() || !ContainsChar(pos)) return pos;
  const int n = pos - SourcePos();
  x = float(TruncPixels(FArrangedX + measurer.MeasureText(FText.left(n), FFormat).Width));
  return pos;
}

int TParaText::XToChar(TParaMeasurer& measurer, float& x, float atX) {
  const float rel = atX - FArrangedX;
  float previous = 0;
  int passed = 0;
  for (int i = 1; i <= FLength; ++i) {
    const float w = measurer.MeasureText(FText.left(i), FFormat).Width;
    if ((w + previous) / 2 >= rel) break;
    previous = w;
    passed = i;
  }
  x = float(TruncPixels(FArrangedX + previous + 0.5f));
  return SourcePos() + passed;
}

TParaSymbol::TParaSymbol(QChar ch, int sourcePos, int sourceLength, TParaSize size, TFontFormat* format,
                         float ascent, float descent)
    : TParaText(QString(ch), sourcePos, size, format, 1, ascent, descent), FSourceLength(sourceLength) {}

int TParaSymbol::XToChar(TParaMeasurer&, float& x, float atX) {
  if (FWidth / 2 >= atX - FArrangedX) {
    x = float(TruncPixels(FArrangedX));
    return SourcePos();
  }
  x = float(TruncPixels(FArrangedX + FWidth + 0.5f));
  return SourcePos() + FSourceLength;
}

TParaTool::TParaTool(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                     float ascent, float descent, TColor color)
    : TParaText(text, sourcePos, size, format, length, ascent, descent), FColor(color) {}

bool TParaTool::HitTest(float x, float y) {
  return x >= FDrawnX && x < FDrawnX + FWidth && y >= FDrawnY && y < FDrawnY + FHeight;
}

TRect TParaTool::ToolRect() const {
  TRect r;
  r.Left = TruncPixels(FDrawnX);
  r.Top = TruncPixels(FDrawnY);
  r.Right = TruncPixels(double(r.Left) + FWidth);
  r.Bottom = TruncPixels(double(r.Top) + FHeight);
  // A tip whose text runs over several words (and the stretched spaces between them) is one rectangle.
  for (const TParaNode* n = Next(); n && (dynamic_cast<const TParaSpace*>(n) || SameTool(n)); n = n->Next())
    r.Right = TruncPixels(double(r.Right) + n->GetWidth());
  for (const TParaNode* n = Prev(); n && (dynamic_cast<const TParaSpace*>(n) || SameTool(n)); n = n->Prev())
    r.Left = TruncPixels(double(r.Left) - n->GetWidth());
  return r;
}

TParaLinkTxt::TParaLinkTxt(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, int target)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, ParagraphSettings().ColorLink),
      FTarget(target) {}

TParaLinkUrl::TParaLinkUrl(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, const QString& url)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, ParagraphSettings().ColorLink),
      FUrl(url) {}

TParaToolTip::TParaToolTip(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, const QString& tip)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, ParagraphSettings().ColorToolTip),
      FTip(tip) {}

TParaToolImg::TParaToolImg(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, int a, int b, int c)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, ParagraphSettings().ColorToolImg),
      FA(a),
      FB(b),
      FC(c) {}

TParaDiccion::TParaDiccion(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, const QString& word)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, ParagraphSettings().ColorDiction),
      FWord(word) {}

// ---------------------------------------------------------------------------------------------------------
// Button

TParaButton::TParaButton(int a, int b, int c, bool flag, int sourcePos)
    : TParaNode(sourcePos), FA(a), FB(b), FC(c), FFlag(flag) {
  const TParaPicture& picture = ParagraphPictures().Button;
  if (picture.IsPresent()) {
    FWidth = float(picture.Width / 3);
    FHeight = float(picture.Height);
  } else {
    FWidth = 10;
    FHeight = 10;
  }
}

void TParaButton::Draw(TPaintNode& state) {
  FDrawnX = state.OriginX + state.RunningX;
  FDrawnY = state.Top;
  if (state.Out) {
    TParaDrawOp op;
    op.Kind = ParagraphPictures().Button.IsPresent() ? TParaDrawOp::dkButtonFrame : TParaDrawOp::dkButtonOutline;
    op.X = FDrawnX;
    op.Y = FDrawnY;
    op.Width = FWidth;
    op.Height = FHeight;
    op.Index = FState;
    state.Out->Ops.push_back(std::move(op));
  }
  Advance(state);
}

void TParaButton::Arrange(TPaintNode& state) {
  FArrangedX = state.RunningX;
  Advance(state);
}

bool TParaButton::IsBeforeX(float x) {
  const bool before = x < FArrangedX + FWidth;
  if (!before) FState = bsNormal;
  return before;
}

int TParaButton::CharToX(TParaMeasurer&, float& x, int) {
  x = FArrangedX;
  return SourcePos();
}

int TParaButton::XToChar(TParaMeasurer&, float& x, float) {
  x = FArrangedX;
  return SourcePos();
}

bool TParaButton::HitTest(float x, float y) {
  const bool inside = x >= FDrawnX && x < FDrawnX + FWidth && y >= FDrawnY && y < FDrawnY + FHeight;
  if (!inside) FState = bsNormal;
  return inside;
}

bool TParaButton::MouseState(int event) {
  switch (event) {
    case pePress:
      FState = bsPressed;
      return true;
    case peRelease:
      FState = bsNormal;
      return false;
    case peHover:
      FState = bsHot;
      return true;
    default:
      return false;
  }
}

TRect TParaButton::ButtonRect() const {
  return TRect{TruncPixels(FDrawnX), TruncPixels(FDrawnY), TruncPixels(double(FDrawnX) + FWidth),
               TruncPixels(double(FDrawnY) + FHeight)};
}

// ---------------------------------------------------------------------------------------------------------
// Space, tab, indent

void TParaSpace::Arrange(TPaintNode& state) {
  if (FWidth == 0) FWidth = state.Stretch;
  FArrangedX = state.RunningX;
  Advance(state);
}

int TParaSpace::CharToX(TParaMeasurer&, float& x, int pos) {
  if (pos > SourcePos()) {
    const int steps = std::min(FCount, pos - SourcePos());
    x = float(TruncPixels(FArrangedX + FWidth * float(steps) / float(FCount)));
  } else {
    x = float(TruncPixels(FArrangedX));
  }
  return pos;
}

int TParaSpace::XToChar(TParaMeasurer&, float& x, float atX) {
  const float w = FCount > 0 ? FWidth / float(FCount) : 0;
  int i = 0;
  while (i < FCount && float(i) * w + FArrangedX + w / 2 < atX) ++i;
  x = float(TruncPixels(FArrangedX + float(i) * w));
  return SourcePos() + i;
}

void TParaTab::Draw(TPaintNode& state) {
  Advance(state);
  if (FKind < 0 || FKind > 48 || !state.Out) return;
  const TParaPicture& picture = ParagraphPictures().Tabs[size_t(FKind)];
  if (!picture.IsPresent()) return;
  TParaDrawOp op;
  op.Kind = TParaDrawOp::dkTabImage;
  op.X = state.OriginX + float(FStop) - float(picture.Width) - 5;  // ends 5 pixels before the stop
  op.Y = state.Top + (state.LineHeight - float(picture.Height)) / 2;
  op.Width = float(picture.Width);
  op.Height = float(picture.Height);
  op.Index = FKind;
  state.Out->Ops.push_back(std::move(op));
}

void TParaTab::Arrange(TPaintNode& state) {
  FRecordedX = state.RunningX;
  Advance(state);
}

int TParaTab::CharToX(TParaMeasurer&, float& x, int pos) {
  if (pos == SourcePos()) x = float(TruncPixels(FRecordedX));
  return pos;
}

int TParaTab::XToChar(TParaMeasurer&, float& x, float atX) {
  if (atX > (float(FStop) + FRecordedX) / 2) {
    x = float(FStop);
    return SourcePos() + FSourceLength;
  }
  x = float(TruncPixels(FRecordedX));
  return SourcePos();
}

void TParaIndent::Arrange(TPaintNode& state) {
  FRecordedX = state.RunningX;
  Advance(state);
}

// ---------------------------------------------------------------------------------------------------------
// Line

TParaNode* TParaLine::Append(std::unique_ptr<TParaNode> node) {
  TParaNode* raw = node.get();
  if (!FNodes.empty()) {
    TParaNode* last = FNodes.back().get();
    last->FNext = raw;
    raw->FPrev = last;
  }
  FNodes.push_back(std::move(node));
  return raw;
}

void TParaLine::SetUp(TPaintNode& state, float paragraphWidth) {
  if (Alignment == 3 && SpaceCount > 0) {
    // A soft-broken justified line spans its wrap width; a hard-ended one keeps natural spaces.
    state.Stretch = HardEnded ? SpaceTotal / float(SpaceCount) : (WrapWidth - X + SpaceTotal) / float(SpaceCount);
  } else {
    state.Stretch = 0;
    if (Alignment == 2)
      state.OriginX += paragraphWidth - X;
    else if (Alignment == 1)
      state.OriginX += (paragraphWidth - X) / 2;
  }
  state.RunningX = 0;
  state.Top = state.Y;
  state.BaselineY = state.Top + BaselineOffset;
  state.PreviousAscent = BaselineOffset;
  state.LineHeight = Height;
  state.FirstHalfLeading = FirstHalfLeading;
}

void TParaLine::Arrange(TPaintNode& state, float paragraphWidth) {
  SetUp(state, paragraphWidth);
  for (auto& node : FNodes) node->Arrange(state);
  ArrangedOriginX = state.OriginX;
  ArrangedWidth = state.RunningX;
}

void TParaLine::Draw(TPaintNode& state, float paragraphWidth) {
  SetUp(state, paragraphWidth);
  for (auto& node : FNodes) node->Draw(state);
}

TParaNode* TParaLine::HitTest(float x, float y) const {
  for (const auto& node : FNodes)
    if (node->HitTest(x, y)) return node.get();
  return nullptr;
}
