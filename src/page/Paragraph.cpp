#include "page/Paragraph.h"

#include "page/CtrlCommon.h"
#include "page/ParaParser.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>
#include <vector>


TParagraph::TParagraph() : FFont(std::make_unique<TFontFormat>()) {
  const TPageSettings& settings = PageSettings();
  FFont->SetFace(settings.DefFontFace);
  FFont->SetSize(float(settings.DefFontsize));
}

TParagraph::~TParagraph() = default;

void TParagraph::SetText(const QString& text) {
  FText = text;
  FLayoutNeeded = true;
}

void TParagraph::SetFont(const TTextFont* font) {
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
  int flags = Gdiplus::StringFormat::GenericTypographic()->GetFormatFlags();
  const int mode = PageSettings().DefBiDiMode;
  if (mode == 0)
    flags &= ~Gdiplus::StringFormatFlagsDirectionRightToLeft;
  else if (mode == 1)
    flags |= Gdiplus::StringFormatFlagsDirectionRightToLeft;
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

// ---------------------------------------------------------------------------------------------------------
// On the drawing layer

TGdiParaMeasurer::TGdiParaMeasurer(Gdiplus::Graphics* graphics)
    : FGraphics(graphics), FFormat(std::make_unique<Gdiplus::StringFormat>(Gdiplus::StringFormat::GenericTypographic())) {
  FFormat->SetFormatFlags(Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
}

TGdiParaMeasurer::~TGdiParaMeasurer() = default;

qsizetype TGdiParaMeasurer::FindAhead(TAhead& ahead, const QString& text) {
  // The reader's run grows one character at a time from where it began, and the next run follows it.
  const QStringView held = ahead.Text;
  if (ahead.LastAt >= 0 && held.mid(ahead.LastAt).startsWith(text)) return ahead.LastAt;
  qsizetype at = ahead.LastAt >= 0 ? held.indexOf(text, ahead.LastAt + 1) : -1;
  if (at < 0) at = held.indexOf(text);
  if (at >= 0) ahead.LastAt = at;
  return at;
}

TParaSize TGdiParaMeasurer::MeasureText(const QString& text, TFontFormat* format) {
  if (auto ahead = FAhead.find(format); ahead != FAhead.end() && !text.isEmpty() && ahead->second.Pieces && ahead->second.Pieces->Derivable()) {
    const qsizetype at = FindAhead(ahead->second, text);
    const Gdiplus::REAL width = at < 0 ? -1 : ahead->second.Pieces->Width(int(at), int(text.size()));
    if (width >= 0) return TParaSize{width, ahead->second.Pieces->Height()};
  }
  QHash<QString, TParaSize>& sizes = FSizes[format];
  if (auto it = sizes.constFind(text); it != sizes.constEnd()) return *it;
  Gdiplus::RectF box;
  FGraphics->MeasureString(text, int(text.size()), format->GetFont(), Gdiplus::RectF(0, 0, 0, 0), FFormat.get(),
                           &box);
  const TParaSize size{box.Width, box.Height};
  Remember(sizes, text, size);
  return size;
}

TParaGlyphs TGdiParaMeasurer::GlyphsOf(const QString& text, TFontFormat* format) {
  auto ahead = FAhead.find(format);
  if (ahead == FAhead.end() || text.isEmpty() || !ahead->second.Pieces || !ahead->second.Pieces->Derivable()) return {};
  const qsizetype at = FindAhead(ahead->second, text);
  if (at < 0) return {};
  return TParaGlyphs{ahead->second.Pieces, int(at)};
}

void TGdiParaMeasurer::Remember(QHash<QString, TParaSize>& sizes, const QString& text, const TParaSize& size) {
  // The parser measures a run after every character it adds, so a run that never breaks (a huge wrap width
  // in hostile markup) would keep every prefix as a key: quadratic memory. Words and short runs, the texts
  // that are measured again, stay cached; longer texts are measured each time.
  if (text.size() > kMaxCachedTextLength) return;
  sizes.insert(text, size);
  FCachedTextLength += size_t(text.size());
}

void TGdiParaMeasurer::MeasureAhead(const QString& text, TFontFormat* format) {
  if (text.isEmpty()) return;
  TAhead& ahead = FAhead[format];
  // The text is part of the last one laid out (mostly its end: the words that follow the last run). The
  // reader's run begins it.
  if (ahead.Pieces) {
    const qsizetype at = ahead.Text.endsWith(text) ? ahead.Text.size() - text.size() : ahead.Text.indexOf(text);
    if (at >= 0) {
      ahead.LastAt = at;
      return;
    }
  }
  auto pieces = std::make_shared<Gdiplus::StringPieces>();
  if (FGraphics->MeasureStringPieces(text, format->GetFont(), FFormat.get(), pieces.get()) != Gdiplus::Ok) return;
  ahead.Text = text;
  ahead.Pieces = std::move(pieces);
  ahead.LastAt = -1;
}

float TGdiParaMeasurer::SpaceWidth(TFontFormat* format) { return format->GetSpaceWidth(FGraphics); }
float TGdiParaMeasurer::Ascent(TFontFormat* format) { return format->GetAscent(); }
float TGdiParaMeasurer::Descent(TFontFormat* format) { return format->GetDescent(); }

void TParagraph::Layout(Gdiplus::Graphics* graphics) {
  TGdiParaMeasurer measurer(graphics);
  Layout(measurer);
}

void TParagraph::Measure() {
  const Gdiplus::REAL dpi = Gdiplus::REAL(Gdiplus::GetScreenLogicalDpi());
  Gdiplus::Bitmap screen(1, 1, Gdiplus::PixelFormat32bppARGB);
  screen.SetResolution(dpi, dpi);
  Gdiplus::Graphics graphics(&screen);
  Layout(&graphics);
}

void TParagraph::Draw(Gdiplus::Graphics* graphics, float x, float y) {
  TGdiParaMeasurer measurer(graphics);
  TParaDrawList list;
  Draw(measurer, list, x, y);
  Paint(graphics, list);
}

namespace {

// The shared pens of outlined buttons: grey at rest, dotted black while the pointer rests on it, black while
// pressed. Null before the control resources exist.
const Gdiplus::Pen* ButtonOutlinePen(int state) {
  if (state == TParaButton::bsHot) return DotPen;
  if (state == TParaButton::bsPressed) return BlackPen;
  return DarkBorderPen;
}

}  // namespace

void TParagraph::Paint(Gdiplus::Graphics* graphics, const TParaDrawList& list) {
  const Gdiplus::TextRenderingHint hint = graphics->GetTextRenderingHint();
  if (list.AntiAlias) graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  format.SetFormatFlags(list.StringFormatFlags);
  // The drawing layer takes the origin of a right-to-left string as its right end: such a node is drawn
  // from its right edge, so that its pixels stand inside the rectangle it was arranged in (and hit-tested).
  const bool fromRightEdge = (list.StringFormatFlags & Gdiplus::StringFormatFlagsDirectionRightToLeft) != 0;
  std::vector<Gdiplus::Graphics::StringPiece> pieces;
  for (size_t i = 0; i < list.Ops.size(); ++i) {
    const TParaDrawOp& op = list.Ops[i];
    switch (op.Kind) {
      case TParaDrawOp::dkText: {
        if (!op.Format) break;
        op.Format->SetColor(op.Color);
        const float x = fromRightEdge ? op.X + op.Width : op.X;
        if (!op.Glyphs.Pieces) {
          graphics->DrawString(op.Text, int(op.Text.size()), op.Format->GetFont(), Gdiplus::RectF(x, op.Y, 0, 0),
                               &format, op.Format->GetBrush());
          break;
        }
        // The words that follow in the same font and colour, measured in the same text, are drawn with
        // this one from the glyphs of that measurement.
        pieces.clear();
        pieces.push_back({op.Glyphs.From, int(op.Text.size()), Gdiplus::PointF(x, op.Y)});
        for (; i + 1 < list.Ops.size(); ++i) {
          const TParaDrawOp& next = list.Ops[i + 1];
          if (next.Kind != TParaDrawOp::dkText || next.Format != op.Format || next.Color != op.Color ||
              next.Glyphs.Pieces != op.Glyphs.Pieces)
            break;
          pieces.push_back({next.Glyphs.From, int(next.Text.size()),
                            Gdiplus::PointF(fromRightEdge ? next.X + next.Width : next.X, next.Y)});
        }
        graphics->DrawStringPieces(*op.Glyphs.Pieces, pieces.data(), int(pieces.size()), op.Format->GetFont(),
                                   &format, op.Format->GetBrush());
        break;
      }
      case TParaDrawOp::dkButtonFrame: {
        const TParaPicture& picture = ParagraphPictures().Button;
        if (!picture.IsPresent()) break;
        graphics->DrawImage(static_cast<Gdiplus::Image*>(picture.Image), Gdiplus::RectF(op.X, op.Y, op.Width, op.Height),
                            float(op.Index) * op.Width, 0, op.Width, op.Height, Gdiplus::UnitPixel);
        break;
      }
      case TParaDrawOp::dkButtonOutline:
        if (const Gdiplus::Pen* pen = ButtonOutlinePen(op.Index))
          graphics->DrawRectangle(pen, Gdiplus::RectF(op.X, op.Y, op.Width, op.Height));
        break;
      case TParaDrawOp::dkTabImage: {
        if (op.Index < 0 || op.Index > 48) break;
        const TParaPicture& picture = ParagraphPictures().Tabs[size_t(op.Index)];
        if (!picture.IsPresent()) break;
        graphics->DrawImage(static_cast<Gdiplus::Image*>(picture.Image), Gdiplus::RectF(op.X, op.Y, op.Width, op.Height));
        break;
      }
    }
  }
  if (list.AntiAlias) graphics->SetTextRenderingHint(hint);
}
