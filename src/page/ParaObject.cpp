/*
 * Turns lines of paragraph nodes into positions, drawing instructions and commands. A line is
 * filled with Append; Arrange then runs SetUp and moves one running x through the nodes, which
 * note where they start, and the spaces take their stretched width. Draw repeats the walk with
 * those widths, so it has to follow Arrange, and notes the drawn positions that hit tests and tool
 * rectangles read. Position queries use the arranged x instead. Node events become command records
 * through CreateAction, which gives null for an event the node does not act on.
 */
#include "page/ParaObject.h"

#include "common/Utils.h"
#include "common/ActionBase.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

TParaPictures& ParagraphPictures() {
  static TParaPictures pictures;
  return pictures;
}

bool IsOpenableLinkUrl(const QString& url) {
  const QString trimmed = url.trimmed();
  // Runs after trimming: a line break at either end is dropped, while one inside the address
  // refuses it.
  for (QChar c : trimmed)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  // Strict mode makes a malformed address invalid, where the tolerant mode would repair it and let
  // it pass.
  const QUrl parsed(trimmed, QUrl::StrictMode);
  if (!parsed.isValid()) return false;
  const QString scheme = parsed.scheme().toLower();
  if (scheme == u"http" || scheme == u"https") return !parsed.host().isEmpty();
  // A mailto address has no host; the recipient is the path, so "mailto:?subject=x" is refused for
  // its empty path.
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

// The limits are tested before the cast because converting an out-of-range double to int is
// undefined, and NaN comes first because it fails every comparison. 3.9 gives 3 and -3.9 gives -3.
int TruncPixels(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(value);
}

// ---------------------------------------------------------------------------------------------------------
// TFontFormat

void TFontFormat::FreeFont() {
  TTextFont::FreeFont();
  // The metrics describe the font just freed. A zero space width also makes GetSpaceWidth measure
  // again with the next font.
  FAscent = FDescent = FLineSpacing = FSpaceWidth = 0;
}

// The metrics are computed only on the call that creates the font; a font already held returns at
// once. If the font cannot be made, or its family is not found, they stay 0.
Gdiplus::Font* TFontFormat::GetFont() {
  if (HasFont()) return FFont.get();
  Gdiplus::Font* font = TTextFont::GetFont();
  if (!font) return nullptr;
  Gdiplus::FontFamily family;
  bool found = false;
  // A private family is looked up by name in the process's own collection, ignoring letter case.
  // The first match ends the search even if that family proves unavailable.
  if (FromPrivateFonts() && PrivateFonts()) {
    const QString face = GetFace();
    for (const QString& name : PrivateFonts()->FamilyNames()) {
      if (name.compare(face, Qt::CaseInsensitive) == 0) {
        family = Gdiplus::FontFamily(name, PrivateFonts());
        found = family.IsAvailable();
        break;
      }
    }
  } else {
    found = font->GetFamily(&family) == Gdiplus::Ok && family.IsAvailable();
  }
  if (found) {
    const int style = GetStyle();
    const float em = family.GetEmHeight(style);
    const float size = font->GetSize();
    // Family metrics are in design units, so they are scaled by size over em height: an ascent of
    // 1800 in an em of 2000 at size 20 gives 18. A zero em would divide by zero.
    if (em != 0) {
      FAscent = float(family.GetCellAscent(style)) * size / em;
      FDescent = float(family.GetCellDescent(style)) * size / em;
      FLineSpacing = float(family.GetLineSpacing(style)) * size / em;
    }
  }
  return font;
}

float TFontFormat::GetSpaceWidth(Gdiplus::Graphics* graphics) {
  // Zero means not measured yet. Without a graphics the result is 0 and nothing is kept, so a
  // later call can still measure.
  if (FSpaceWidth == 0 && graphics) {
    Gdiplus::RectF box;
    graphics->MeasureString(QStringLiteral(" "), 1, GetFont(), Gdiplus::RectF(0, 0, 0, 0), nullptr, &box);
    FSpaceWidth = box.Width;
  }
  return FSpaceWidth;
}

float TFontFormat::GetAscent() {
  // Called for its side effect: creating the font fills in the metrics. The other two getters rely
  // on the same.
  GetFont();
  return FAscent;
}

float TFontFormat::GetDescent() {
  GetFont();
  return FDescent;
}

float TFontFormat::GetLineSpacing() {
  GetFont();
  return FLineSpacing;
}

bool TFontFormat::SameFont(const TTextFont& other) const {
  // The face is compared character by character and letter case counts, so two spellings of one
  // face become two formats.
  return GetSize() == other.GetSize() && GetStyle() == other.GetStyle() && GetIdxMode() == other.GetIdxMode() &&
         std::u16string_view(GetFaceName()) == std::u16string_view(other.GetFaceName());
}

TFontFormat* TFontFormatList::Find(const TTextFont& font) const {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->SameFont(font)) return it->get();
  return nullptr;
}

TFontFormat* TFontFormatList::Ensure(const TTextFont& font) {
  if (TFontFormat* found = Find(font)) return found;
  // Each format is allocated on its own, so its address holds when the vector grows; nodes keep
  // plain pointers to it. Clear therefore must not run while nodes still use the list.
  FItems.push_back(std::make_unique<TFontFormat>(&font));
  return FItems.back().get();
}

// ---------------------------------------------------------------------------------------------------------
// Commands

std::unique_ptr<TActionBase> TParaNode::CreateAction(int) { return nullptr; }

std::unique_ptr<TActionBase> TParaLinkTxt::CreateAction(int event) {
  if (event != peRelease) return nullptr;
  return std::make_unique<TActionBase>(this, cmdGotoPage, FTarget);
}

// The event is tested before the address because CheckLinkUrl shows a message box for a refused
// one; in the other order a press or hover would bring it up too.
std::unique_ptr<TActionBase> TParaLinkUrl::CreateAction(int event) {
  // A book's address goes to the desktop's opener: anything but a web or mail address is refused here.
  if (event != peRelease || !CheckLinkUrl(FUrl)) return nullptr;
  auto action = std::make_unique<TActionLinkUrl>(this, cmdLinkUrl);
  action->Url = FUrl;
  return action;
}

// The anchor is built from the positions of the last Draw, so the node has to be drawn before its
// tip can be placed. The image and dictionary tools depend on this as well.
std::unique_ptr<TActionBase> TParaToolTip::CreateAction(int event) {
  if (event != peHover) return nullptr;
  auto action = std::make_unique<TActionToolTip>(this, cmdToolTip);
  action->Text = FTip;
  action->Anchor = ToolRect();
  return action;
}

std::unique_ptr<TActionBase> TParaToolImg::CreateAction(int event) {
  if (event != peHover) return nullptr;
  auto action = std::make_unique<TActionToolImg>(this, cmdToolImage, FB, FC);
  action->Image = FA;
  action->Anchor = ToolRect();
  return action;
}

std::unique_ptr<TActionBase> TParaDiccion::CreateAction(int event) {
  if (event != peHover) return nullptr;
  auto action = std::make_unique<TActionDictWord>(this, cmdDictionaryWord);
  action->Word = FWord;
  action->Anchor = ToolRect();
  return action;
}

std::unique_ptr<TActionBase> TParaButton::CreateAction(int event) {
  if (event != peRelease) return nullptr;
  auto action = std::make_unique<TActionToolBtn>(this, cmdToolButton, FB, FC);
  action->Element = FA;
  action->Flag = false;
  action->Anchor = ButtonRect();
  return action;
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

// The baseline offset set by the constructor puts half the spare height above the ascent. With
// ascent 12, descent 4 and height 20 it is (12 + 20 - 4) / 2 = 14, so a baseline at 30 puts the
// box top at 16. A raised run is centred on the top of the preceding ascent: height 10 after
// ascent 12 gives 30 - 5 - 12 = 13.
void TParaText::Draw(TPaintNode& state) {
  const int mode = FFormat ? FFormat->GetIdxMode() : 0;
  if (mode == 0)
    FDrawnY = state.BaselineY - FBaselineOffset;  // sits on the line's baseline
  else if (mode == 1)
    FDrawnY = state.BaselineY - FHeight / 2;  // lowered: centred on the baseline
  else
    FDrawnY = state.BaselineY - FHeight / 2 - state.PreviousAscent;  // raised over the text before it
  FDrawnX = state.OriginX + state.RunningX;
  // The drawn position is already stored here, so a pass without an output list still updates hit
  // testing.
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
    op.Glyphs = FGlyphs;
    state.Out->Ops.push_back(std::move(op));
  }
  // Set only after this run's own position is known, because a raised run needs the ascent of the
  // text before it.
  state.PreviousAscent = FAscent;
  Advance(state);
}

void TParaText::Arrange(TPaintNode& state) {
  // Includes the line's origin, so the x values CharToX and XToChar return for text already carry
  // the shift of a centred or right-aligned line.
  FArrangedX = state.OriginX + state.RunningX;
  Advance(state);
}

// The position just after the last character counts as inside. Only the upper end is tested here;
// CharToX checks the lower end itself.
bool TParaText::ContainsChar(int pos) const { return pos <= SourcePos() + FLength; }

int TParaText::CharToX(TParaMeasurer& measurer, float& x, int pos) {
  if (pos == SourcePos()) {
    x = float(TruncPixels(FArrangedX));
    return pos;
  }
  if (pos < SourcePos() || !ContainsChar(pos)) return pos;
  const int n = pos - SourcePos();
  // Measures the whole prefix instead of adding up single characters, so the x agrees with the
  // text as it is shaped in one piece.
  x = float(TruncPixels(FArrangedX + measurer.MeasureText(FText.left(n), FFormat).Width));
  return pos;
}

// Grows the prefix until the middle of the next character reaches the point. With characters
// ending at 10 and 20 and a point at 14, the first middle, 5, is passed and the second, 15, is
// not, so the position after the first character is returned. A point left of the run gives its
// start, one beyond it gives the end of the counted length.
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

// One drawn character stands for several source characters, so the result is one end or the other,
// never between. With source position 40 and source length 5, the left half gives 40 and the right
// half 45.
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
  // The left and top edges belong to the box, the right and bottom do not, so two tools that touch
  // never both claim the shared edge.
  return x >= FDrawnX && x < FDrawnX + FWidth && y >= FDrawnY && y < FDrawnY + FHeight;
}

TRect TParaTool::ToolRect() const {
  TRect r;
  r.Left = TruncPixels(FDrawnX);
  r.Top = TruncPixels(FDrawnY);
  // Widths are added to edges already truncated: a left of 3.6 becomes 3, and a width of 10.5 then
  // gives 13. Neighbours are added the same way, by width and not by their drawn position.
  r.Right = TruncPixels(double(r.Left) + FWidth);
  r.Bottom = TruncPixels(double(r.Top) + FHeight);
  // A tip whose text runs over several words (and the stretched spaces between them) is one rectangle.
  for (const TParaNode* n = Next(); n && (dynamic_cast<const TParaSpace*>(n) || SameTool(n)); n = n->Next())
    r.Right = TruncPixels(double(r.Right) + n->GetWidth());
  // The links join nodes of one line only, so a tip broken over two lines has a rectangle for each
  // part. Any node that is neither a space nor the same tool, a colour change for example, ends
  // the walk.
  for (const TParaNode* n = Prev(); n && (dynamic_cast<const TParaSpace*>(n) || SameTool(n)); n = n->Prev())
    r.Left = TruncPixels(double(r.Left) - n->GetWidth());
  return r;
}

// The colour is copied from the settings when the node is made, so a later change shows only in
// nodes made afterwards. The other tool constructors do the same.
TParaLinkTxt::TParaLinkTxt(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, int target)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, PageSettings().ColorLink),
      FTarget(target) {}

TParaLinkUrl::TParaLinkUrl(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, const QString& url)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, PageSettings().ColorLink),
      FUrl(url) {}

TParaToolTip::TParaToolTip(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, const QString& tip)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, PageSettings().ColorToolTip),
      FTip(tip) {}

TParaToolImg::TParaToolImg(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, int a, int b, int c)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, PageSettings().ColorToolImg),
      FA(a),
      FB(b),
      FC(c) {}

TParaDiccion::TParaDiccion(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length,
                           float ascent, float descent, const QString& word)
    : TParaTool(text, sourcePos, size, format, length, ascent, descent, PageSettings().ColorDiction),
      FWord(word) {}

// ---------------------------------------------------------------------------------------------------------
// Button

TParaButton::TParaButton(int a, int b, int c, bool flag, int sourcePos)
    : TParaNode(sourcePos), FA(a), FB(b), FC(c), FFlag(flag) {
  // The size is fixed here, while Draw looks at the picture again: after a skin change existing
  // buttons keep their old room until the paragraph is laid out anew. The division drops the
  // remainder, so a strip 62 wide gives frames of 20.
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
  // A button hangs from the top of the line, unlike text, which is placed from the baseline.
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

// More than a query: when x lies at or beyond the right edge, the button also loses its hot or
// pressed look.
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

// A miss resets the look as well, so testing a point elsewhere is what clears a hot or pressed
// button.
bool TParaButton::HitTest(float x, float y) {
  const bool inside = x >= FDrawnX && x < FDrawnX + FWidth && y >= FDrawnY && y < FDrawnY + FHeight;
  if (!inside) FState = bsNormal;
  return inside;
}

// The state is also the frame or pen index that Draw emits. Release restores the normal look but
// returns false, so it is not reported as consumed.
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
  // Both edges are truncated from the exact position: a left of 3.6 and a width of 10.6 give 3 and
  // 14.
  return TRect{TruncPixels(FDrawnX), TruncPixels(FDrawnY), TruncPixels(double(FDrawnX) + FWidth),
               TruncPixels(double(FDrawnY) + FHeight)};
}

// ---------------------------------------------------------------------------------------------------------
// Space, tab, indent

void TParaSpace::Arrange(TPaintNode& state) {
  // Zero marks a space still to be stretched. Once set, the width is kept, so arranging again with
  // another stretch needs SetWidth(0) first. The node takes one stretch, whatever its count.
  if (FWidth == 0) FWidth = state.Stretch;
  FArrangedX = state.RunningX;
  Advance(state);
}

int TParaSpace::CharToX(TParaMeasurer&, float& x, int pos) {
  if (pos > SourcePos()) {
    // Shares the width evenly and stops at the last space: in two spaces 12 wide, one position on
    // is 6 to the right, and anything past the second stays at 12.
    const int steps = std::min(FCount, pos - SourcePos());
    x = float(TruncPixels(FArrangedX + FWidth * float(steps) / float(FCount)));
  } else {
    x = float(TruncPixels(FArrangedX));
  }
  return pos;
}

// Counts the spaces whose middle lies left of the point. For two spaces 12 wide starting at 0 the
// middles are 3 and 9, so a point at 8 gives the position after the first, at x 6.
int TParaSpace::XToChar(TParaMeasurer&, float& x, float atX) {
  const float w = FCount > 0 ? FWidth / float(FCount) : 0;
  int i = 0;
  while (i < FCount && float(i) * w + FArrangedX + w / 2 < atX) ++i;
  x = float(TruncPixels(FArrangedX + float(i) * w));
  return SourcePos() + i;
}

void TParaTab::Draw(TPaintNode& state) {
  // Comes before the early returns because the jump to the stop is needed even when no picture is
  // drawn. The stop is set, not added, so the picture is placed from it and not from the text
  // before.
  Advance(state);
  // Only kinds 0 to 48 index the picture array; KindPlain (-1) and KindIndent (49) just move.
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
  // The tab splits halfway between where it began and its stop: from 10 to 40 the middle is 25, so
  // a point at 30 lands behind the tab's whole source text, at x 40.
  if (atX > (float(FStop) + FRecordedX) / 2) {
    x = float(FStop);
    return SourcePos() + FSourceLength;
  }
  x = float(TruncPixels(FRecordedX));
  return SourcePos();
}

void TParaIndent::Arrange(TPaintNode& state) {
  // Keeps the x from before the jump, since Advance overwrites the running x with the indent.
  FRecordedX = state.RunningX;
  Advance(state);
}

// ---------------------------------------------------------------------------------------------------------
// Line

TParaNode* TParaLine::Append(std::unique_ptr<TParaNode> node) {
  // Taken before the move below empties the pointer; the links and the result need it.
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
  // X already includes the natural spaces, so they are added back before sharing out. Wrap width
  // 200, X 180 and four spaces totalling 20 give 40 / 4 = 10 each, against 5 on a hard-ended line.
  // Without spaces the division is avoided and the line starts at the left.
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
  // Stands in for the preceding text at the start of a line: a raised run placed first is centred
  // on the line's top.
  state.PreviousAscent = BaselineOffset;
  state.LineHeight = Height;
  state.FirstHalfLeading = FirstHalfLeading;
}

void TParaLine::Arrange(TPaintNode& state, float paragraphWidth) {
  SetUp(state, paragraphWidth);
  for (auto& node : FNodes) node->Arrange(state);
  // Read after the walk, when the running x has reached the end of the last node and includes
  // stretched spaces and tab jumps.
  ArrangedOriginX = state.OriginX;
  ArrangedWidth = state.RunningX;
}

void TParaLine::Draw(TPaintNode& state, float paragraphWidth) {
  // Needs the same paragraph width as Arrange, or drawn and arranged positions would differ on
  // centred and right-aligned lines.
  SetUp(state, paragraphWidth);
  for (auto& node : FNodes) node->Draw(state);
}

// Asks the nodes in the order they were appended and stops at the first hit, using positions from
// the last Draw.
TParaNode* TParaLine::HitTest(float x, float y) const {
  for (const auto& node : FNodes)
    if (node->HitTest(x, y)) return node.get();
  return nullptr;
}
