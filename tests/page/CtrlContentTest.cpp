/*
 * Checks the topic bar, which slides between its full width and a small tab and reports clicks on
 * its buttons and titles as commands. A manual timer clock moves the slide, so a test decides when
 * each tick happens and can count them. The bar only sends commands; opening and closing is left
 * to its window, whose part the tests play by calling Open and Close themselves. The last test
 * puts the bar into a real window to check hit testing, ownership and the way of a command to the
 * parent.
 */
#include "page/CtrlContent.h"

#include "ControlTestSupport.h"
#include "PageTestSupport.h"

#include "common/Background.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/MainStyleList.h"
#include "shell/WndContainer.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/ExtCtrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An owner window that also counts the repaints the bar asks for.
struct Owner : testpage::TRecordingWindow {
  void InvalidateWindow() override { ++Repaints; }
  int Repaints = 0;
};

class CtrlContentTest : public testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    // Timers advance from here on only through AdvanceTimerClock, so the slide does not depend on
    // real time.
    SetManualTimerClock(true);
    // Four frames of 16 x 16, all of them lighter than the limit DarkPixelsIn uses, so button
    // pictures are not counted as text.
    auto strip = ctrltest::Bands(16, {{16, 0xFF808080}, {16, 0xFFA0A0A0}, {16, 0xFF606060}, {16, 0xFFC0C0C0}}, true);
    for (const char* name : {"CtrlTopicSig.png", "CtrlTopicAnt.png", "CtrlTopicVer.png", "CtrlTopicCer.png"})
      package.Add(QString::fromLatin1(name), strip.get());
    files = package.Open();
    skin = std::make_unique<ctrltest::SkinScope>(files.get());
    family = std::make_unique<Gdiplus::FontFamily>(QStringLiteral("Arial"));
    savedFamily = SharedFontFamily;
    savedSize = SharedFontSizeLarge;
    // The shared font settings are needed while the bar is constructed. They are replaced just
    // around that step and then put back for other tests.
    SharedFontFamily = family.get();
    SharedFontSizeLarge = 15;
    bar = std::make_unique<TCtrlContent>();
    SharedFontFamily = savedFamily;
    SharedFontSizeLarge = savedSize;
    TBackInfo frame;
    frame.Init();
    frame.SizeLT = TSize{20, 10};
    frame.SizeRT = TSize{30, 10};
    // These four numbers are margins and not corners: 8 at the left, 0 at the top, 10 at the right
    // and 6 at the bottom. The column test finds them again in LeftX, RightX and RowBottom.
    frame.ClRect = TRect{8, 0, 10, 6};
    bar->GetBackground()->SetBackInfo(frame);
    bar->MoveTo(0, 0);
  }
  void TearDown() override {
    // The bar goes first, while the skin, the font family and the shared resources it uses still
    // exist.
    bar.reset();
    skin.reset();
    SetManualTimerClock(false);
    FlushDestroyedWindows();
    FreeControlResources();
  }
  // Ticks the slide timer until the slide ends; the number of ticks.
  int Slide() {
    int ticks = 0;
    // The limit of 100 ticks turns a slide that does not end into a failed count instead of an
    // endless loop.
    while (bar->Sliding() && ticks < 100) {
      AdvanceTimerClock(kTopicSlideMs);
      ++ticks;
    }
    return ticks;
  }
  void Click(int x, int y) {
    bar->MouseMove(x, y);
    bar->MouseDown(x, y);
    bar->MouseUp(x, y);
  }
  // Sets the bar open or closed, lays it out, paints it on white and counts the dark pixels inside
  // the rectangle. The bar keeps the state given here after the call.
  uint32_t DarkPixelsIn(const TRect& r, bool expanded) {
    Gdiplus::Bitmap bmp(512, 58, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bmp);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    bar->SetExpanded(expanded);
    bar->Resize(512, 58);  // open at offset 0, closed at the tab
    bar->UpdateLayoutNow();
    bar->Paint(&g, 0, 0, clLayerMiddle);
    uint32_t n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += (testpage::PixelAt(bmp, x, y) & 0xFFFFFF) < 0x404040;
    return n;
  }

  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> files;
  std::unique_ptr<ctrltest::SkinScope> skin;
  std::unique_ptr<Gdiplus::FontFamily> family;
  Gdiplus::FontFamily* savedFamily = nullptr;
  int32_t savedSize = 0;
  std::unique_ptr<TCtrlContent> bar;
  Owner owner;
};

TEST_F(CtrlContentTest, ColumnsSplitAtTwoAndFiveSevenths) {
  bar->SetExpanded(true);
  bar->Resize(512, 58);
  bar->UpdateLayoutNow();
  // The splits are fractions of the full width with the remainder dropped: 512 * 2 / 7 = 146.3 and
  // 512 * 5 / 7 = 365.7.
  EXPECT_EQ(bar->FirstSplitX(), 146);
  EXPECT_EQ(bar->SecondSplitX(), 365);
  EXPECT_EQ(bar->LeftX(), 8);
  EXPECT_EQ(bar->RightX(), 512 - 10);
  EXPECT_EQ(bar->RowTop(), 19);
  EXPECT_EQ(bar->RowBottom(), 58 - 6);
  // The button is 16 wide and ends at the right margin: 512 - 10 - 16 = 486.
  EXPECT_EQ(bar->CloseButton()->Left(), 512 - 26);
  // Half of the 16 pixel button lies on each side of the first split.
  EXPECT_EQ(bar->PrevButton()->Left(), 146 - 8);
  EXPECT_EQ(bar->TitleLabel()->Width(), 512 - 26 - 8 - 4);
  EXPECT_EQ(bar->GetBackground()->GetWidth(), 512);
}

TEST_F(CtrlContentTest, ClosingTakesFifteenTicksAndLeavesTheTab) {
  bar->SetOwnerWindow(&owner);
  bar->SetExpanded(true);
  bar->Resize(512, 58);
  // The tab is as wide as the two top corners of the frame together, 20 + 30.
  EXPECT_EQ(bar->CollapsedWidth(), 50);
  bar->Close();
  // The two buttons change places as soon as closing starts, before the first tick.
  EXPECT_TRUE(bar->OpenButton()->Visible());
  EXPECT_FALSE(bar->CloseButton()->Visible());
  // The slide covers 512 - 50 = 462 pixels. At 32 pixels a tick, the step seen in the next test,
  // 14 ticks reach 448 and the fifteenth stops at the end instead of going on to 480.
  EXPECT_EQ(Slide(), 15);
  EXPECT_EQ(bar->SlideOffset(), 462);
  EXPECT_EQ(512 - bar->SlideOffset(), 50);
  EXPECT_FALSE(bar->Expanded());
  EXPECT_FALSE(bar->PrevButton()->Visible());
  EXPECT_FALSE(bar->NextButton()->Visible());
  // One repaint for each tick, and none from Resize or Close.
  EXPECT_EQ(owner.Repaints, 15);
  EXPECT_EQ(bar->GetBackground()->GetWidth(), 50);
  bar->Open();
  EXPECT_EQ(Slide(), 15);
  EXPECT_EQ(bar->SlideOffset(), 0);
  EXPECT_TRUE(bar->Expanded());
  EXPECT_TRUE(bar->NextButton()->Visible());
}

TEST_F(CtrlContentTest, TickWithoutAnOwnerWindowOnlyLaysOut) {
  bar->SetExpanded(true);
  bar->Resize(512, 58);
  bar->Close();
  AdvanceTimerClock(kTopicSlideMs);
  EXPECT_EQ(bar->SlideOffset(), 32);
  // The left edge of the content moves along with the slide.
  EXPECT_EQ(bar->LeftX(), 32 + 8);
}

TEST_F(CtrlContentTest, ButtonsAndTitlesSendTheirCommands) {
  bar->SetOwnerWindow(&owner);
  bar->SetTopics(QString(), QStringLiteral("Siguiente"), 3, QStringLiteral("Actual"));
  bar->Open();
  bar->Resize(512, 58);
  bar->UpdateLayoutNow();
  // An empty title disables the button on its side.
  EXPECT_FALSE(bar->PrevButton()->Enabled());
  EXPECT_TRUE(bar->NextButton()->Enabled());
  EXPECT_EQ(bar->NumberText(), QStringLiteral("3"));
  EXPECT_EQ(bar->CurrentLabel()->Text(), QStringLiteral("Actual"));
  const TCtrlLabel* prev = bar->PrevLabel();
  const TCtrlLabel* next = bar->NextLabel();
  Click(prev->Left() + 10, prev->Top() + 5);  // an empty title: nothing
  Click(next->Left() + 10, next->Top() + 5);  // a title counts as its button
  TCtrlButton* close = bar->CloseButton();
  Click(close->Left() + 2, close->Top() + 2);
  std::vector<int> codes;
  for (const auto& c : owner.Commands) codes.push_back(c.Code);
  EXPECT_EQ(codes, (std::vector<int>{cmdTopicNext, cmdTopicClose}));
  bar->Close();  // what the book window does with 203
  Slide();
  TCtrlButton* open = bar->OpenButton();
  Click(open->Left() + 2, open->Top() + 2);
  EXPECT_EQ(owner.Commands.back().Code, cmdTopicOpen);
  bar->SetTopics(QStringLiteral("Anterior"), QString(), 3, QString());
  bar->Open();  // what the book window does with 202
  // The button is hidden while the bar is closed, so the slide has to finish before the click.
  Slide();
  TCtrlButton* back = bar->PrevButton();
  Click(back->Left() + 2, back->Top() + 2);
  EXPECT_EQ(owner.Commands.back().Code, cmdTopicPrev);
}

TEST_F(CtrlContentTest, TopicZeroDrawsNoNumberOpenOrClosed) {
  bar->Resize(512, 58);
  const TRect openNumber{8, 3, 30, 18};
  const TRect closedNumber{512 - 54, 58 - 25, 512 - 4, 58 - 9};
  // A visible number is checked first to prove that both rectangles lie where it is drawn;
  // otherwise the zero counts below would prove nothing.
  bar->SetTopicNumber(7);
  EXPECT_GT(DarkPixelsIn(openNumber, true), 0u);
  EXPECT_GT(DarkPixelsIn(closedNumber, false), 0u);
  bar->SetTopicNumber(0);
  EXPECT_EQ(DarkPixelsIn(openNumber, true), 0u);
  EXPECT_EQ(DarkPixelsIn(closedNumber, false), 0u);
}

TEST_F(CtrlContentTest, InAWindowTheClosedBarTakesOnlyItsTabAndItsButtonsStayItsOwn) {
  TWndBase window;
  window.SetSize(600, 80);
  // After release the fixture's pointer is null, so TearDown does not delete the bar a second
  // time.
  TCtrlContent* hosted = bar.release();  // the window's register owns it from here
  hosted->Resize(512, 58);
  hosted->SetOwnerWindow(&window);
  hosted->UpdateLayoutNow();
  EXPECT_EQ(window.ControlCount(), 1);  // its buttons are painted and hit through it only
  const TRect clip = hosted->ClipRect();
  ASSERT_GT(clip.Left, 0);
  // This point lies inside the bar's bounds but left of its clip, so a click there must not be
  // taken by the bar.
  EXPECT_EQ(window.ControlAt(clip.Left - 20, clip.Top + 10), nullptr);  // the hidden part
  EXPECT_EQ(window.ControlAt(clip.Left + 5, clip.Top + 10), hosted);
  // The open button's command leaves through the window: the record reaches its handler.
  std::vector<int32_t> codes;
  struct Recorder : TWndBase {
    std::vector<int32_t>* Codes = nullptr;
    void HandleCommand(TActionBase* action) override { Codes->push_back(action->Code); }
  } parent;
  // Set before the parent is attached, because HandleCommand writes through this pointer without
  // checking it.
  parent.Codes = &codes;
  window.SetParent(&parent);
  TCtrlButton* open = hosted->OpenButton();
  const int x = open->Left() + open->Width() / 2;
  const int y = open->Top() + open->Height() / 2;
  window.MouseMove(x, y);
  window.MouseDown(x, y);
  window.MouseUp(x, y);
  EXPECT_EQ(codes, std::vector<int32_t>{cmdTopicOpen});
  // The parent is declared after the window and so destroyed before it; detaching keeps the window
  // from holding a dead pointer.
  window.SetParent(nullptr);
}

}  // namespace
