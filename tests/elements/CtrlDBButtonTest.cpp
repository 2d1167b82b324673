// Book buttons on a page shown in the page view: mouse messages go to the view's window, and the commands
// the buttons post reach its owner window.
#include "elements/CtrlDBButton.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/LstContent.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Gdi.h"

#include "PictureBookTest.h"
#include "platform/gdiplus/PixelCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class ButtonElements : public picturebook::TViewTest {
 protected:
  void SetUp() override {
    TViewTest::SetUp();
    ShowPage(4);
    ASSERT_EQ(view.GetPagina()->Count(), 8);
  }
  TCtrlDBButton* Button(int index) { return Item<TCtrlDBButton>(index); }
};

struct ActionCase {
  const char* action;
  int index;  // of the button on the page
  int evaluateType;
  int code;  // -1: nothing is posted
  intptr_t parameter;
};

TEST_F(ButtonElements, ActionsPostTheirCommands) {
  const ActionCase cases[] = {
      {"Ninguna: the page it names", 1, 0, 111, 7},
      {"Corregir: the check", 2, 0, 140, 0},
      {"Corregir with EvaluateType 1: the element it names", 2, 1, 115, 9},
      {"a script name", 3, 0, 141, 0},
      {"empty: nothing, not even its page", 4, 0, -1, 0},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.action);
    PageSettings().EvaluateType = c.evaluateType;
    owner.Commands.clear();
    TCtrlDBButton* button = Button(c.index);
    ASSERT_NE(button, nullptr);
    Click(button->Left() + 5, button->Top() + 5);
    if (c.code < 0) {
      EXPECT_TRUE(owner.Commands.empty());
      continue;
    }
    ASSERT_EQ(owner.Commands.size(), 1u);
    const auto& posted = owner.Commands[0];
    EXPECT_TRUE(posted.Posted);
    EXPECT_EQ(posted.Sender, button);
    EXPECT_EQ(posted.Code, c.code);
    if (c.code == 141) {
      // The script call's text, in a heap copy the handler frees; CR and LF were stored escaped.
      EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(posted.Parameter)),
                QStringLiteral("MiGuion\rotra línea"));
      std::free(reinterpret_cast<char16_t*>(posted.Parameter));
      owner.Commands.clear();
    } else {
      EXPECT_EQ(posted.Parameter, c.parameter);
    }
    EXPECT_EQ(button->GetState(), TCtrlDBButton::bsHot);
  }
}

TEST_F(ButtonElements, PressInsideAndReleaseOutsideRunsNothing) {
  TCtrlDBButton* button = Button(1);
  Drag(15, 15, 15, 150);
  EXPECT_TRUE(owner.Commands.empty());
  EXPECT_EQ(button->GetState(), TCtrlDBButton::bsNormal);
}

TEST_F(ButtonElements, OutsideItsClientTheMouseReachesTheControlBelow) {
  // Inside the button's 40 x 20 picture but right of its 30 x 20 Client: the link area below takes it.
  TCtrlDBButton* button = Button(1);
  EXPECT_FALSE(button->ContainsPoint(45, 15));
  Click(45, 15);
  ASSERT_EQ(owner.Commands.size(), 1u);
  EXPECT_EQ(owner.Commands[0].Code, 111);
  EXPECT_EQ(owner.Commands[0].Parameter, 77);
  EXPECT_EQ(button->GetState(), TCtrlDBButton::bsNormal);
}

TEST_F(ButtonElements, StatesShowTheirPictures) {
  TCtrlDBButton* button = Button(1);
  const auto shown = [&] {
    Gdiplus::Bitmap bmp(60, 40, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bmp);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    button->Paint(&g, 0, 0, clLayerMiddle);
    return pixelcheck::At(bmp, 20, 15).GetValue();
  };
  EXPECT_EQ(shown(), 0xFF808080u);
  Send(WM_MOUSEMOVE, 15, 15);
  EXPECT_EQ(button->GetState(), TCtrlDBButton::bsHot);
  EXPECT_EQ(shown(), 0xFF00FF00u);
  Send(WM_LBUTTONDOWN, 15, 15);
  EXPECT_EQ(shown(), 0xFF0000FFu);
  Send(WM_LBUTTONUP, 15, 150);
}

TEST_F(ButtonElements, MissingPicturesTakeTheLargestOrKeepThePlacedSize) {
  // Pictures 40 x 20 and 50 x 26: the larger size, and a Client over all of it.
  TCtrlDBButton* partial = Button(5);
  EXPECT_EQ(partial->Width(), 50);
  EXPECT_EQ(partial->Height(), 26);
  EXPECT_EQ(partial->GetClient(), (TRect{0, 0, 50, 26}));
  EXPECT_TRUE(partial->ContainsPoint(10 + 49, 60 + 25));
  // No picture at all: the placed size.
  TCtrlDBButton* empty = Button(6);
  EXPECT_EQ(empty->Width(), 33);
  EXPECT_EQ(empty->Height(), 44);
  EXPECT_EQ(Button(1)->Width(), 40);  // all three pictures: the largest
}

}  // namespace

namespace {

// The option is taken before the block is read: an old container's UTF-8 text is read as UTF-8.
TEST_F(ButtonElements, Utf8OptionHoldsForTheBlockReadBeforeTheRow) {
  TCtrlDBButton* button = Button(7);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->GetUtf8Content());
  EXPECT_EQ(button->GetAction(), QStringLiteral("Acción"));
}

}  // namespace
