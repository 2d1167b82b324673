#include "page/Paragraph.h"

#include "page/ParaParser.h"

#include <algorithm>

namespace {
// The generic typographic string format's flags: no fit to the black box, line limit, no clipping.
constexpr int TypographicFormatFlags = 0x0004 | 0x2000 | 0x4000;
constexpr int DirectionRightToLeft = 0x0001;
}  // namespace

TParagraph::TParagraph() : FFont(std::make_unique<TFontFormat>()) {
  const TParaSettings& settings = ParagraphSettings();
  FFont->SetFace(settings.DefFontFace);
  FFont->SetSize(float(settings.DefFontsize));
}

TParagraph::~TParagraph() = default;

void TParagraph::SetText(const QString& text) {
  FText = text;
  FLayoutNeeded = true;
}

void TParagraph::SetFont(const TFontFormat* font) {
  FFont->CopyFrom(font);
  FLayoutNeeded = true;
}

void TParagraph::SetWidth(int width) {
  if (width == FWidth) return;
  FWidth = width;
  FLayoutNeeded = true;
}

void TParagraph::SetAlignment(int alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  FLayoutNeeded = true;
}

void TParagraph::SetRowPoints(int rowPoints) {
  if (rowPoints == FRowPoints) return;
  FRowPoints = rowPoints;
  FLayoutNeeded = true;
}

void TParagraph::SetAntiAlias(bool on) {
  if (on == FAntiAlias) return;
  FAntiAlias = on;
  FLayoutNeeded = true;
}

void TParagraph::ClearLines() { FLines.clear(); }

void TParagraph::Layout(TParaMeasurer& measurer) {
  ClearLines();
  TParaParser parser(FText, &FFormats, FWidth);
  parser.SetAlignment(FAlignment);
  parser.SetLineFeedBreaks(LineFeedBreaks);
  BeforeParse(&parser);
  FLines = parser.Parse(measurer, FFont.get());

  TPaintNode state;
  state.Y = 0;
  double textWidth = parser.HasJustifiedLines() ? FWidth : 0;
  for (auto& line : FLines) {
    line->Top = state.Y;
    textWidth = std::max<double>(textWidth, TruncPixels(double(line->X) + 1));
    state.OriginX = 0;
    line->Arrange(state, float(FWidth));
    state.Y += line->Height + line->Spacing + float(FRowPoints);
  }
  FTextWidth = TruncPixels(textWidth);
  FHeight = TruncPixels(double(state.Y) + 1);

  AfterParse(&parser);
  FFont->SetModified(false);
  FLayoutNeeded = false;
}

int TParagraph::DrawStringFormatFlags() {
  int flags = TypographicFormatFlags;
  const int mode = ParagraphSettings().DefBiDiMode;
  if (mode == 0)
    flags &= ~DirectionRightToLeft;
  else if (mode == 1)
    flags |= DirectionRightToLeft;
  return flags;
}

void TParagraph::Draw(TParaMeasurer& measurer, TParaDrawList& out, float x, float y) {
  if (NeedsLayout()) Layout(measurer);
  out.Ops.clear();
  out.AntiAlias = FAntiAlias;
  out.StringFormatFlags = DrawStringFormatFlags();
  TPaintNode state;
  state.Y = y;
  state.CurrentColor = 0;  // colour nodes carry the colour from line to line
  state.StringFormatFlags = out.StringFormatFlags;
  state.Out = &out;
  for (auto& line : FLines) {
    state.OriginX = x;
    line->Draw(state, float(FWidth));
    state.Y += line->Height + line->Spacing + float(FRowPoints);
  }
}

TParaNode* TParagraph::NodeAt(float x, float y) const {
  for (const auto& line : FLines)
    if (TParaNode* node = line->HitTest(x, y)) return node;
  return nullptr;
}
