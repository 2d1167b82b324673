// The floating viewer form's border (its creation parameters, the dialog frame and the edge table) and the
// list of floating video forms: who joins it, how it is tiled on the screen, and who leaves it.
#include "TestSupport.h"

#include "media/FormVisorBase.h"
#include "media/FormVisorVideo.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class FormVisorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Application()->ProcessMessages();
    FlushDestroyedWindows();
    ASSERT_EQ(FloatingVideoFormCount(), 0);
  }
};

TEST_F(FormVisorTest, EdgeTableSizesTheOuterFivePixels) {
  // A 100 × 80 form: 4 and less from an edge, and more than width − 5 (height − 5), is the edge.
  const struct {
    int x, y;
    LRESULT answer;
  } cases[] = {
      {0, 0, HTTOPLEFT},     {4, 4, HTTOPLEFT},      {4, 5, HTLEFT},         {4, 75, HTLEFT},
      {4, 76, HTBOTTOMLEFT}, {5, 0, HTTOP},          {95, 4, HTTOP},         {96, 4, HTTOPRIGHT},
      {5, 5, HTCLIENT},      {95, 75, HTCLIENT},     {96, 40, HTRIGHT},      {99, 79, HTBOTTOMRIGHT},
      {50, 76, HTBOTTOM},    {-3, 40, HTLEFT},       {120, 40, HTRIGHT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFormVisorBase::EdgeHitTest(c.x, c.y, 100, 80), c.answer) << c.x << "," << c.y;
}

// A form over an owner control lives above that control's window, keeps a dialog frame of 3 pixels around
// its client area and answers the hit test itself while in the normal state; maximised it gives the
// default answer and has no frame.
TEST_F(FormVisorTest, NormalFormAnswersItsEdgesAndMaximisedOneTheDefault) {
  TForm owner(nullptr);
  owner.SetBounds(0, 0, 300, 300);
  owner.Show();
  TFormVisorBase form(&owner);
  form.SetBounds(100, 120, 200, 150);
  form.Show();
  ASSERT_TRUE(form.HandleAllocated());
  EXPECT_EQ(GetParent(form.Handle()), owner.Handle());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(form.Handle(), GWL_STYLE));
  EXPECT_EQ(style & (WS_DLGFRAME | WS_CLIPCHILDREN | WS_CAPTION), WS_DLGFRAME | WS_CLIPCHILDREN);
  EXPECT_EQ(form.ClientWidth(), 200 - 6);
  EXPECT_EQ(form.ClientHeight(), 150 - 6);
  const auto hit = [&](int x, int y) { return SendMessageW(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(101, 121), HTTOPLEFT);
  EXPECT_EQ(hit(102, 200), HTLEFT);
  EXPECT_EQ(hit(298, 268), HTBOTTOMRIGHT);
  EXPECT_EQ(hit(200, 200), HTCLIENT);
  form.SetWindowState(TWindowState::wsMaximized);
  ASSERT_EQ(form.WindowState(), TWindowState::wsMaximized);
  Application()->ProcessMessages();
  TRect r;
  GetWindowRect(form.Handle(), &r);
  EXPECT_EQ(hit(r.Left + 1, r.Top + 40), HTCLIENT);
  EXPECT_EQ(form.ClientWidth(), r.Width());
}

// The forms made with the floating flag are listed, six at most, and tiled: one maximised, more in two
// columns of half the screen's width, row by row; the seventh opens unlisted and untouched by the tiling.
TEST_F(FormVisorTest, FloatingFormsTileInTwoColumnsAndOnlySixAreListed) {
  const int width = Screen()->Width() / 2;
  const int height = Screen()->Height();
  std::vector<std::unique_ptr<TFormVisorVideo>> forms;
  auto add = [&] { forms.push_back(std::make_unique<TFormVisorVideo>(nullptr, 1)); };
  const auto bounds = [](TFormVisorVideo* f) { return TRect{f->Left(), f->Top(), f->Left() + f->Width(), f->Top() + f->Height()}; };

  TFormVisorVideo unlisted(nullptr, 0);
  EXPECT_EQ(FloatingVideoFormCount(), 0);
  EXPECT_EQ(unlisted.Width(), 350);  // as designed
  add();
  EXPECT_EQ(forms[0]->WindowState(), TWindowState::wsMaximized);
  add();
  EXPECT_EQ(forms[0]->WindowState(), TWindowState::wsNormal);
  EXPECT_EQ(bounds(forms[0].get()), (TRect{0, 0, width, height}));
  EXPECT_EQ(bounds(forms[1].get()), (TRect{width, 0, 2 * width, height}));
  for (int i = 2; i < 5; ++i) add();
  const int row = height / 3;
  EXPECT_EQ(bounds(forms[3].get()), (TRect{width, row, 2 * width, 2 * row}));
  EXPECT_EQ(bounds(forms[4].get()), (TRect{0, 2 * row, width, 3 * row}));  // the last row holds one, left
  add();
  add();
  ASSERT_EQ(FloatingVideoFormCount(), kMaxFloatingVideoForms);
  EXPECT_EQ(FloatingVideoForm(5), forms[5].get());
  EXPECT_EQ(bounds(forms[5].get()), (TRect{width, 2 * row, 2 * width, 3 * row}));
  EXPECT_EQ(forms[6]->Width(), 350);  // the seventh is not tiled
  // The seventh leaves no gap in the list; a listed form's going moves the later ones up, untiled.
  forms[6].reset();
  EXPECT_EQ(FloatingVideoFormCount(), 6);
  EXPECT_EQ(FloatingVideoForm(5), forms[5].get());
  forms[1].reset();
  ASSERT_EQ(FloatingVideoFormCount(), 5);
  EXPECT_EQ(FloatingVideoForm(1), forms[2].get());
  EXPECT_EQ(bounds(forms[2].get()), (TRect{0, row, width, 2 * row}));
  forms.clear();
}

}  // namespace
