// The rich-text element inside a shell window: link, tip and image-tip nodes under the pointer make their
// command records, which the window receives; hover tips fire once per visit.
#include "common/Utils.h"
#include "elements/CtrlDBText.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/PageSettings.h"
#include "page/Paragraph.h"

#include "../shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using shelltest::TopWindow;

QStringList gBoxes;
int RecordBox(HWND, const QString& text, const QString&, UINT) {
  gBoxes << text;
  return IDOK;
}

class TextInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    PageSettings() = TPageSettings();
    gBoxes.clear();
    SetMessageBoxProc(&RecordBox);
    SetManualTimerClock(true);
    Window = std::make_unique<TopWindow>();
    ASSERT_NE(Window->GetHandle(), nullptr);
    Window->OnCommand = [this](TActionBase* action) {
      Records.push_back({action->Code, action->Param, action->Sender});
      if (auto* tip = dynamic_cast<TActionToolTip*>(action)) Texts << tip->Text;
      if (auto* url = dynamic_cast<TActionLinkUrl*>(action)) Texts << url->Url;
      if (auto* img = dynamic_cast<TActionToolImg*>(action)) Texts << QString::number(img->Image);
    };
  }
  void TearDown() override {
    Page.Clear(true);
    Window.reset();
    SetManualTimerClock(false);
    SetMessageBoxProc(nullptr);
    FreeControlResources();
  }

  // A text element at (20, 10) in the window, painted once so that its nodes know where they stand.
  TCtrlDBText* AddText(const QString& text) {
    auto* element = new TCtrlDBText;
    element->SetLeft(20);
    element->SetTop(10);
    element->SetWidth(400);
    element->SetText(text);
    Page.Add(element);
    element->SetOwnerWindow(Window.get());
    Gdiplus::Bitmap bmp(500, 200, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bmp);
    element->PaintControl(&g, 0, 0, clLayerMiddle);
    return element;
  }
  // The middle of the tool node whose text is the word, in window coordinates (the paint origin was 0).
  static TPoint PointOn(TCtrlDBText* element, const QString& word) {
    for (const auto& line : element->GetParagraph()->Lines())
      for (int i = 0; i < line->NodeCount(); ++i)
        if (auto* tool = dynamic_cast<TParaTool*>(line->Node(i)); tool && tool->Text().trimmed() == word) {
          // The node's own drawn box (the tool rectangle spreads over neighbours of the same kind).
          return TPoint{int(tool->DrawnX() + tool->GetWidth() / 2), int(tool->DrawnY() + tool->Height() / 2)};
        }
    ADD_FAILURE() << "no node " << word.toStdString();
    return TPoint{};
  }

  struct Record {
    int32_t Code;
    intptr_t Param;
    void* Sender;
  };
  std::unique_ptr<TopWindow> Window;
  TCtrlList Page;
  std::vector<Record> Records;
  QStringList Texts;
};

TEST_F(TextInWindow, ClickOnALinkDispatchesItsPageAtOnceAndShowsTheLinkCursor) {
  TCtrlDBText* text = AddText(QStringLiteral("Ver <L 42>lección<l> siguiente"));
  EXPECT_EQ(text->Height(), text->GetParagraph()->Height());  // the height follows the text
  const TPoint on = PointOn(text, QStringLiteral("lección"));
  SetCursor(ArrowCursor);
  Window->MouseMove(on.X, on.Y);
  EXPECT_EQ(GetCursor(), LinkCursor());  // no click target of its own, but a link under the pointer
  EXPECT_EQ(Window->HotControl(), text);
  Window->MouseDown(on.X, on.Y);
  Window->MouseUp(on.X, on.Y);
  ASSERT_EQ(Records.size(), 1u);  // dispatched, not posted: no message loop has run
  EXPECT_EQ(Records[0].Code, 111);
  EXPECT_EQ(Records[0].Param, 42);
  EXPECT_NE(Records[0].Sender, text);  // the node raised it
}

TEST_F(TextInWindow, TipShowsOncePerVisitUntilThePointerHasMissedSixTimes) {
  TCtrlDBText* text = AddText(QStringLiteral("Un <M pista>dato<m> y nada más"));
  const TPoint tip = PointOn(text, QStringLiteral("dato"));
  const TPoint blank{300, tip.Y};  // inside the element, right of the text
  Window->MouseMove(tip.X, tip.Y);
  EXPECT_EQ(Texts, QStringList{QStringLiteral("pista")});
  ASSERT_EQ(Records.size(), 1u);
  EXPECT_EQ(Records[0].Code, 132);
  Window->MouseMove(tip.X + 1, tip.Y);  // resting on it shows nothing more
  for (int i = 0; i < 5; ++i) Window->MouseMove(blank.X, blank.Y);
  Window->MouseMove(tip.X, tip.Y);
  EXPECT_EQ(Records.size(), 1u);  // five misses and back: no second tip
  for (int i = 0; i < 6; ++i) Window->MouseMove(blank.X, blank.Y);
  Window->MouseMove(tip.X, tip.Y);
  EXPECT_EQ(Records.size(), 2u);  // more than five: it shows again
}

TEST_F(TextInWindow, ImageTipWaitsForItsDelayOnTheSameNode) {
  TCtrlDBText* text = AddText(QStringLiteral("<W 7 300 200>foto<w> y <W 8 300 200>mapa<w>"));
  const TPoint photo = PointOn(text, QStringLiteral("foto"));
  const TPoint map = PointOn(text, QStringLiteral("mapa"));
  Window->MouseMove(photo.X, photo.Y);
  EXPECT_TRUE(Window->UserTimerRunning());
  AdvanceTimerClock(100);
  Window->MouseMove(map.X, map.Y);  // left before the delay: the first tip never shows
  AdvanceTimerClock(150);
  EXPECT_TRUE(Records.empty());
  AdvanceTimerClock(100);
  ASSERT_EQ(Records.size(), 1u);
  EXPECT_EQ(Records[0].Code, 133);
  EXPECT_EQ(Records[0].Param, 300);
  EXPECT_EQ(Texts, QStringList{QStringLiteral("8")});
  EXPECT_FALSE(Window->UserTimerRunning());
  AdvanceTimerClock(1000);
  EXPECT_EQ(Records.size(), 1u);
}

TEST_F(TextInWindow, OnlyWebAndMailAddressesAreOpened) {
  TCtrlDBText* text =
      AddText(QStringLiteral("<N https://example.org/a>web<n> <N file:///etc/passwd>local<n> "
                             "<N mailto:ana@example.org>mail<n>"));
  for (const char* word : {"web", "local", "mail"}) {
    const TPoint p = PointOn(text, QString::fromLatin1(word));
    Window->MouseMove(p.X, p.Y);
    Window->MouseDown(p.X, p.Y);
    Window->MouseUp(p.X, p.Y);
  }
  EXPECT_EQ(Texts, (QStringList{QStringLiteral("https://example.org/a"), QStringLiteral("mailto:ana@example.org")}));
  for (const Record& r : Records) EXPECT_EQ(r.Code, 145);
  ASSERT_EQ(gBoxes.size(), 1) << gBoxes.join(u"|").toStdString();
  EXPECT_TRUE(gBoxes[0].contains(QStringLiteral("file:///etc/passwd")));
}

TEST_F(TextInWindow, ButtonNodeLightsUpOnHoverAndRaisesItsRecordOnRelease) {
  TCtrlDBText* text = AddText(QStringLiteral("Abrir <E 9 640 480>"));
  TParaButton* button = nullptr;
  for (const auto& line : text->GetParagraph()->Lines())
    for (int i = 0; i < line->NodeCount(); ++i)
      if (auto* b = dynamic_cast<TParaButton*>(line->Node(i))) button = b;
  ASSERT_NE(button, nullptr);
  const TRect r = button->ButtonRect();
  const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  Window->MouseMove(p.X, p.Y);
  EXPECT_EQ(button->State(), TParaButton::bsHot);  // the hover changed its look: no record
  EXPECT_TRUE(Records.empty());
  Window->MouseDown(p.X, p.Y);
  EXPECT_EQ(button->State(), TParaButton::bsPressed);
  Window->MouseUp(p.X, p.Y);
  ASSERT_EQ(Records.size(), 1u);
  EXPECT_EQ(Records[0].Code, 134);
  EXPECT_EQ(Records[0].Param, 640);
}

TEST_F(TextInWindow, AFreedElementStopsItsPendingHover) {
  TCtrlDBText* text = AddText(QStringLiteral("<W 7 300 200>foto<w>"));
  const TPoint photo = PointOn(text, QStringLiteral("foto"));
  Window->MouseMove(photo.X, photo.Y);
  ASSERT_TRUE(Window->UserTimerRunning());
  Page.Clear(true);
  EXPECT_FALSE(Window->UserTimerRunning());
  AdvanceTimerClock(500);
  EXPECT_TRUE(Records.empty());
}

}  // namespace
