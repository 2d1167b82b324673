#include "page/Paragraph.h"

#include "common/Utils.h"
#include "common/ActionBase.h"

#include "FixedMeasurer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every test starts from the default settings and pictures.
class ParagraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageSettings() = TPageSettings();
    ParagraphPictures() = TParaPictures();
  }
  void TearDown() override {
    PageSettings() = TPageSettings();
    ParagraphPictures() = TParaPictures();
  }
  // A paragraph with a size-10 font: characters 10 pixels wide, lines 16 high, a space alone 6 wide.
  static std::unique_ptr<TParagraph> Make(const QString& text, int width, int alignment) {
    auto p = std::make_unique<TParagraph>();
    p->SetWidth(width);
    p->SetAlignment(alignment);
    p->SetText(text);
    return p;
  }
  const TParaDrawOp* TextOp(const QString& text) const {
    for (const auto& op : List.Ops)
      if (op.Kind == TParaDrawOp::dkText && op.Text == text) return &op;
    return nullptr;
  }
  TFixedMeasurer Measurer;
  TParaDrawList List;
};

TEST_F(ParagraphTest, CreateTakesTheDefaultsOfTheSettings) {
  PageSettings().DefFontFace = QStringLiteral("Tahoma");
  PageSettings().DefFontsize = 12;
  TParagraph p;
  EXPECT_EQ(p.Font()->GetFace(), QStringLiteral("Tahoma"));
  EXPECT_EQ(p.Font()->GetSize(), 12.0f);
  EXPECT_EQ(p.Alignment(), 3);
  EXPECT_EQ(p.RowPoints(), 1);
}

TEST_F(ParagraphTest, HeightSumsLinesSpacingAndRowPoints) {
  // Lines 16 and 18 high (size 10 and 11.25), no spacing, row points 1: 16 + 1 + 18 + 1 + 1.
  auto p = Make(QStringLiteral("a\n<S 11.25>b"), 1000, 0);
  p->LineFeedBreaks = true;
  p->Layout(Measurer);
  ASSERT_EQ(p->Lines().size(), 2u);
  EXPECT_EQ(p->Height(), 37);
  EXPECT_EQ(p->Lines()[1]->Top, 17.0f);
  // Spacing from the P tag goes below its line.
  auto q = Make(QStringLiteral("a<P 5>b"), 1000, 0);
  q->Layout(Measurer);
  EXPECT_EQ(q->Height(), 16 + 5 + 1 + 16 + 1 + 1);
}

TEST_F(ParagraphTest, EmptyTextIsOneEmptyLine) {
  auto p = Make(QString(), 200, 0);
  p->Layout(Measurer);
  ASSERT_EQ(p->Lines().size(), 1u);
  EXPECT_EQ(p->Lines()[0]->NodeCount(), 0);
  EXPECT_EQ(p->Height(), 2);
  EXPECT_EQ(p->TextWidth(), 1);
}

TEST_F(ParagraphTest, TextWidthIsTheWidthWhenJustifiedElseTheLongestLine) {
  auto justified = Make(QStringLiteral("ab cd"), 300, 3);
  justified->Layout(Measurer);
  EXPECT_EQ(justified->TextWidth(), 300);
  auto left = Make(QStringLiteral("abc\nab"), 300, 0);
  left->LineFeedBreaks = true;
  left->Layout(Measurer);
  EXPECT_EQ(left->TextWidth(), 31);
}

TEST_F(ParagraphTest, JustifiedLinesSpanTheWrapWidthAndTheLastKeepsNaturalSpaces) {
  // Width 100: "aaa bbb ccc" is 110 wide, so lines break after "bbb", "ddd" ...
  auto p = Make(QStringLiteral("aaa bbb ccc ddd eee fff g h"), 100, 3);
  p->Draw(Measurer, List, 0, 0);
  ASSERT_EQ(p->Lines().size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const TParaLine& line = *p->Lines()[size_t(i)];
    EXPECT_FALSE(line.HardEnded);
    EXPECT_FLOAT_EQ(line.ArrangedWidth, 100.0f) << "line " << i;
  }
  // The last line: "g" (10) + one natural space (6) + "h" (10).
  EXPECT_FLOAT_EQ(p->Lines()[2]->ArrangedWidth, 26.0f);
  const TParaDrawOp* g = TextOp(QStringLiteral("g"));
  const TParaDrawOp* h = TextOp(QStringLiteral("h"));
  ASSERT_TRUE(g && h);
  EXPECT_FLOAT_EQ(h->X - g->X, 16.0f);
  // "aaa bbb ccc" is 102 wide with natural spaces; stretched, its two spaces are 5 each.
  const TParaDrawOp* bbb = TextOp(QStringLiteral("bbb"));
  ASSERT_NE(bbb, nullptr);
  EXPECT_FLOAT_EQ(bbb->X, 35.0f);
}

TEST_F(ParagraphTest, JustifiedLineOfSymbolsSpansTheWrapWidth) {
  // Symbols 10 wide, spaces 6: the third symbol does not fit in 30, so the first line is symbol, space,
  // symbol, space, stretched to 30 (without its wrap width the stretch would go negative).
  auto p = Make(QStringLiteral("<G alfa> <G beta> <G pi>"), 30, 3);
  p->Draw(Measurer, List, 0, 0);
  ASSERT_EQ(p->Lines().size(), 2u);
  EXPECT_FLOAT_EQ(p->Lines()[0]->ArrangedWidth, 30.0f);
  auto* second = dynamic_cast<TParaSymbol*>(p->Lines()[0]->Node(3));
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(second->ArrangedX(), 15.0f);
}

TEST_F(ParagraphTest, AlignmentMovesTheLineOrigin) {
  struct {
    int Alignment;
    float X;
  } cases[] = {{0, 5}, {1, 15}, {2, 25}};  // "abc" is 30 wide in 50
  for (const auto& c : cases) {
    auto p = Make(QStringLiteral("abc"), 50, c.Alignment);
    p->Draw(Measurer, List, 5, 7);
    const TParaDrawOp* op = TextOp(QStringLiteral("abc"));
    ASSERT_NE(op, nullptr);
    EXPECT_FLOAT_EQ(op->X, c.X) << "alignment " << c.Alignment;
    EXPECT_FLOAT_EQ(op->Y, 7.0f);  // baseline offset 12 minus the node's own 12
  }
}

TEST_F(ParagraphTest, RightToLeftFlagFollowsTheSetting) {
  auto p = Make(QStringLiteral("abc"), 50, 0);
  const int typographic = 0x6004;
  for (auto [mode, flags] : {std::pair{0, typographic}, {1, typographic | 1}, {2, typographic}}) {
    PageSettings().DefBiDiMode = mode;
    p->Draw(Measurer, List, 0, 0);
    EXPECT_EQ(List.StringFormatFlags, flags) << "mode " << mode;
  }
}

TEST_F(ParagraphTest, SettersAndFontChangesLayOutAgain) {
  auto p = Make(QStringLiteral("abc def"), 200, 0);
  p->Draw(Measurer, List, 0, 0);
  EXPECT_FALSE(p->NeedsLayout());
  p->SetText(QStringLiteral("abc def"));
  EXPECT_TRUE(p->NeedsLayout());
  p->Draw(Measurer, List, 0, 0);
  p->SetWidth(200);
  EXPECT_FALSE(p->NeedsLayout());  // unchanged value
  // Changing the font object itself is seen at the next draw.
  p->Font()->SetSize(20);
  EXPECT_TRUE(p->NeedsLayout());
  p->Draw(Measurer, List, 0, 0);
  EXPECT_FALSE(p->NeedsLayout());
  EXPECT_EQ(p->Lines()[0]->Height, 32.0f);
  EXPECT_EQ(p->TextWidth(), 141);
}

TEST_F(ParagraphTest, IndexModesSitBelowAndAboveTheBaseline) {
  // Base line: ascent 12, so the baseline is at 12. A subscript (7 per character, 11.2 high) is centred on
  // it; a superscript after it is raised by the subscript's ascent (8.4).
  auto p = Make(QStringLiteral("H<X>2<x>O<Y>3"), 500, 0);
  p->Draw(Measurer, List, 0, 0);
  const TParaDrawOp* sub = TextOp(QStringLiteral("2"));
  const TParaDrawOp* sup = TextOp(QStringLiteral("3"));
  const TParaDrawOp* o = TextOp(QStringLiteral("O"));
  ASSERT_TRUE(sub && sup && o);
  EXPECT_FLOAT_EQ(sub->Y, 12 - 11.2f / 2);
  EXPECT_FLOAT_EQ(sup->Y, 12 - 11.2f / 2 - 12);  // after "O", whose ascent is 12
  EXPECT_FLOAT_EQ(o->X, 17.0f);
  auto q = Make(QStringLiteral("<X>2<x><Y>3"), 500, 0);
  q->Draw(Measurer, List, 0, 0);
  // At the start of the line the raise is the line's baseline offset; after the subscript, its ascent.
  EXPECT_FLOAT_EQ(TextOp(QStringLiteral("3"))->Y, q->Lines()[0]->BaselineOffset - 11.2f / 2 - 8.4f);
}

TEST_F(ParagraphTest, ColourNodesCarryAcrossLines) {
  auto p = Make(QStringLiteral("a<C 0000FF>b\nc<c>d"), 500, 0);
  p->LineFeedBreaks = true;
  p->Draw(Measurer, List, 0, 0);
  const TColor blue = 0xFF0000;
  EXPECT_EQ(TextOp(QStringLiteral("a"))->Color, 0);
  EXPECT_EQ(TextOp(QStringLiteral("b"))->Color, blue);
  EXPECT_EQ(TextOp(QStringLiteral("c"))->Color, blue);
  EXPECT_EQ(TextOp(QStringLiteral("d"))->Color, 0);
}

TEST_F(ParagraphTest, ToolsDrawInTheirSettingColour) {
  PageSettings().ColorToolTip = 0x123456;
  auto p = Make(QStringLiteral("<C FF0000>x<M tip>y<m>z"), 500, 0);
  p->Draw(Measurer, List, 0, 0);
  EXPECT_EQ(TextOp(QStringLiteral("x"))->Color, 0x0000FF);
  EXPECT_EQ(TextOp(QStringLiteral("y"))->Color, 0x123456);
  EXPECT_EQ(TextOp(QStringLiteral("z"))->Color, 0x0000FF);
}

TEST_F(ParagraphTest, BulletPictureEndsFivePixelsBeforeTheStop) {
  int dummy = 0;
  ParagraphPictures().Tabs[3] = TParaPicture{&dummy, 8, 6};
  auto p = Make(QStringLiteral("<T 3>item<T 4>"), 500, 0);
  p->Draw(Measurer, List, 100, 50);
  int bullets = 0;
  for (const auto& op : List.Ops) {
    if (op.Kind != TParaDrawOp::dkTabImage) continue;
    ++bullets;
    EXPECT_EQ(op.Index, 3);
    EXPECT_FLOAT_EQ(op.X, 100 + 24 - 8 - 5);
    EXPECT_FLOAT_EQ(op.Y, 50 + (16 - 6) / 2.0f);
  }
  EXPECT_EQ(bullets, 1);  // no picture 4: nothing drawn
}

TEST_F(ParagraphTest, ButtonWithoutPictureIsATenPixelOutlineThatFollowsThePointer) {
  auto p = Make(QStringLiteral("ab<E 7 8 9>cd"), 500, 0);
  p->Draw(Measurer, List, 10, 20);
  auto* button = dynamic_cast<TParaButton*>(p->NodeAt(35, 25));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->ButtonRect(), (TRect{30, 20, 40, 30}));
  EXPECT_EQ(p->NodeAt(40, 25), nullptr);  // right edge excluded
  auto outline = [&] {
    p->Draw(Measurer, List, 10, 20);
    for (const auto& op : List.Ops)
      if (op.Kind == TParaDrawOp::dkButtonOutline) return op.Index;
    return -1;
  };
  EXPECT_EQ(outline(), TParaButton::bsNormal);
  EXPECT_TRUE(button->MouseState(peHover));
  EXPECT_EQ(outline(), TParaButton::bsHot);
  EXPECT_TRUE(button->MouseState(pePress));
  EXPECT_EQ(outline(), TParaButton::bsPressed);
  EXPECT_FALSE(button->MouseState(peRelease));
  EXPECT_EQ(button->State(), TParaButton::bsNormal);
  button->MouseState(peHover);
  EXPECT_FALSE(button->HitTest(0, 0));  // a miss resets the look
  EXPECT_EQ(button->State(), TParaButton::bsNormal);
  // With the skin's strip the button is one third of it and draws the frame of its state.
  int dummy = 0;
  ParagraphPictures().Button = TParaPicture{&dummy, 45, 12};
  auto q = Make(QStringLiteral("<E 1>"), 500, 0);
  q->Draw(Measurer, List, 0, 0);
  ASSERT_EQ(List.Ops.size(), 1u);
  EXPECT_EQ(List.Ops[0].Kind, TParaDrawOp::dkButtonFrame);
  EXPECT_EQ(List.Ops[0].Width, 15.0f);
  EXPECT_EQ(List.Ops[0].Height, 12.0f);
}

TEST_F(ParagraphTest, TooltipOverJustifiedWordsIsOneRectangle) {
  // "one two" as a tip on a soft-broken justified line: the words and the stretched space between them.
  auto p = Make(QStringLiteral("<M tip>one two<m> three"), 100, 3);
  p->Draw(Measurer, List, 0, 0);
  auto* one = dynamic_cast<TParaToolTip*>(p->NodeAt(5, 5));
  auto* two = dynamic_cast<TParaToolTip*>(p->NodeAt(95, 5));
  ASSERT_TRUE(one && two);
  EXPECT_NE(one, two);
  EXPECT_EQ(one->ToolRect(), (TRect{0, 0, 100, 16}));
  EXPECT_EQ(two->ToolRect(), (TRect{0, 0, 100, 16}));
  EXPECT_EQ(p->NodeAt(50, 5), nullptr);  // the space itself is no tool
  EXPECT_EQ(p->NodeAt(5, 20), nullptr);  // "three" is plain text on the next line
}

TEST_F(ParagraphTest, HoverDelays) {
  auto p = Make(QStringLiteral("<W 1>img<w> <M t>tip<m>"), 500, 0);
  p->Draw(Measurer, List, 0, 0);
  ASSERT_NE(p->NodeAt(5, 5), nullptr);
  EXPECT_EQ(p->NodeAt(5, 5)->GetHoverDelay(), 200);
  ASSERT_NE(p->NodeAt(45, 5), nullptr);
  EXPECT_EQ(p->NodeAt(45, 5)->GetHoverDelay(), 0);
}

TEST_F(ParagraphTest, PositionMappingOfText) {
  auto p = Make(QStringLiteral("abcd"), 500, 0);
  p->Layout(Measurer);
  auto* text = dynamic_cast<TParaText*>(p->Lines()[0]->Last());
  ASSERT_NE(text, nullptr);
  float x = -1;
  EXPECT_EQ(text->XToChar(Measurer, x, 14), 1);  // nearer the boundary at 10 than the one at 20
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(text->XToChar(Measurer, x, 16), 2);
  EXPECT_EQ(text->CharToX(Measurer, x, 3), 3);
  EXPECT_EQ(x, 30.0f);
  x = -1;
  EXPECT_EQ(text->CharToX(Measurer, x, 9), 9);
  EXPECT_EQ(x, -1.0f);  // outside the node: untouched
}

// What a host does with a node event: the node's own look first, then its command.
std::unique_ptr<TActionBase> Fire(TParaNode* node, int event) {
  if (node->MouseState(event)) return nullptr;
  return node->CreateAction(event);
}

TEST_F(ParagraphTest, LinksTipsAndButtonsMakeTheirCommands) {
  // Nodes at x: "go" 0, "web" 30, "tip" 70, "pic" 110, "casa" 150, the button 200 (plain spaces between).
  auto p = Make(QStringLiteral("<L 42>go<l> <N http://example.org/a>web<n> <M hint>tip<m> <W 7 300 200>pic<w> "
                               "<D casa>casa<d> <E 9 640 480>"),
                1000, 0);
  p->Draw(Measurer, List, 0, 0);
  struct {
    float X;
    int Event;
    int Code;  // 0: no command
    intptr_t Param;
    int Value;
    TRect Anchor;
  } cases[] = {
      {5, peRelease, cmdGotoPage, 42, 0, {}},
      {5, peHover, 0, 0, 0, {}},
      {35, peRelease, cmdLinkUrl, 0, 0, {}},
      {75, peHover, cmdToolTip, 0, 0, {70, 0, 100, 16}},
      {75, peRelease, 0, 0, 0, {}},
      {115, peHover, cmdToolImage, 300, 200, {110, 0, 140, 16}},
      {155, peHover, cmdDictionaryWord, 0, 0, {150, 0, 190, 16}},
      {205, peHover, 0, 0, 0, {}},  // the button lights up instead
      {205, pePress, 0, 0, 0, {}},
      {205, peRelease, cmdToolButton, 640, 480, {200, 0, 210, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.X << " event " << c.Event);
    TParaNode* node = p->NodeAt(c.X, 5);
    ASSERT_NE(node, nullptr);
    std::unique_ptr<TActionBase> action = Fire(node, c.Event);
    if (c.Code == 0) {
      EXPECT_EQ(action, nullptr);
      continue;
    }
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Sender, node);
    EXPECT_EQ(action->Code, c.Code);
    EXPECT_EQ(action->Param, c.Param);
    EXPECT_EQ(action->Value, c.Value);
    if (auto* url = dynamic_cast<TActionLinkUrl*>(action.get())) {
      EXPECT_EQ(url->Url, QStringLiteral("http://example.org/a"));
    }
    if (auto* tip = dynamic_cast<TActionToolTip*>(action.get())) {
      EXPECT_EQ(tip->Text, QStringLiteral("hint"));
      EXPECT_EQ(tip->Anchor, c.Anchor);
    }
    if (auto* img = dynamic_cast<TActionToolImg*>(action.get())) {
      EXPECT_EQ(img->Image, 7);
      EXPECT_EQ(img->Anchor, c.Anchor);
    }
    if (auto* word = dynamic_cast<TActionDictWord*>(action.get())) {
      EXPECT_EQ(word->Word, QStringLiteral("casa"));
      EXPECT_EQ(word->Anchor, c.Anchor);
    }
    if (auto* button = dynamic_cast<TActionToolBtn*>(action.get())) {
      EXPECT_EQ(button->Element, 9);
      EXPECT_FALSE(button->Flag);
      EXPECT_EQ(button->Anchor, c.Anchor);
    }
  }
}

QStringList gBoxes;
int RecordBox(HWND, const QString& text, const QString&, UINT) {
  gBoxes << text;
  return IDOK;
}

TEST_F(ParagraphTest, UrlLinkToALocalFileMakesNoCommand) {
  gBoxes.clear();
  SetMessageBoxProc(&RecordBox);
  auto p = Make(QStringLiteral("<N file:///etc/passwd>open<n>"), 1000, 0);
  p->Draw(Measurer, List, 0, 0);
  TParaNode* node = p->NodeAt(5, 5);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Fire(node, peRelease), nullptr);
  SetMessageBoxProc(nullptr);
  EXPECT_EQ(gBoxes.size(), 1);
}

}  // namespace
