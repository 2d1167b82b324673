/*
 * Checks how a question view turns the scores of its controls into a grade on a scale of ten, and
 * how it behaves with no current question. Each table row builds a fresh view, gives it pages of
 * probe controls and compares GetScore with the expected grade. The second test leaves the current
 * index at -1, where the getters for page, control and overlay return null, and then paints the
 * view into a memory bitmap to read one pixel back.
 */
#include "page/Pregunta.h"

#include "ViewTestSupport.h"

#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testview::TProbe;

struct TQuestion {
  double weight;
  std::vector<std::pair<double, double>> controls;  // maximum, obtained; each control scores
  bool declines = false;                            // all controls decline instead
};

TEST(LstContentPregunta, GradeTable) {
  struct TCase {
    const char* what;
    std::vector<TQuestion> questions;
    // -1 grades the whole list; 0 and up pick one question, whose weight then drops out.
    int index;
    double grade;
  };
  // The grade is 10 times the weighted mean of obtained / maximum: weights 1 and 3 with 2/2 and
  // 2/4 give 10 * (1 * 1 + 3 * 0.5) / 4 = 6.25.
  const TCase cases[] = {
      {"no questions", {}, -1, 0},
      {"weights 1 and 3, fractions 1 and 0.5", {{1, {{2, 2}}}, {3, {{4, 2}}}}, -1, 6.25},
      {"one question of them", {{1, {{2, 2}}}, {3, {{4, 2}}}}, 1, 5},
      {"a question of no maximum still weighs", {{2, {{0, 0}}}, {2, {{1, 1}}}}, -1, 5},
      {"a question whose controls decline is left out", {{5, {{1, 0}}, true}, {1, {{1, 1}}}}, -1, 10},
      {"controls add up within a question", {{1, {{1, 1}, {3, 0}}}}, -1, 2.5},
      {"negative sum of all becomes 0", {{1, {{1, -3}}}}, -1, 0},
      {"negative sum of one stays", {{1, {{1, -3}}}}, 0, -30},
      {"total weight too small", {{0.00005, {{1, 1}}}}, -1, 0},
      {"index past the end", {{1, {{1, 1}}}}, 1, 0},
  };
  for (const auto& c : cases) {
    TLstContentPregunta view(nullptr);
    for (const auto& q : c.questions) {
      auto* page = new TQuestionPage(q.weight);
      for (const auto& [maximum, obtained] : q.controls) {
        auto* p = new TProbe(0, 0, 10, 10);
        p->Maximum = maximum;
        p->Obtained = obtained;
        p->Scores = !q.declines;
        page->Add(p);
      }
      view.Questions().Add(page);
    }
    EXPECT_DOUBLE_EQ(view.GetScore(c.index), c.grade) << c.what;
  }
}

TEST(LstContentPregunta, NoCurrentQuestionMeansAnEmptyView) {
  TLstContentPregunta view(nullptr);
  view.Questions().Add(new TQuestionPage(1));
  EXPECT_EQ(view.CurrentIndex(), -1);
  EXPECT_EQ(view.GetPagina(), nullptr);
  EXPECT_EQ(view.GetControl(0), nullptr);
  EXPECT_EQ(view.GetOverlay(), nullptr);
  view.ClearContent();  // keeps the question pages
  EXPECT_EQ(view.Questions().Count(), 1);

  // Painting an empty view paints its background only.
  view.SetBounds(0, 0, 50, 50);
  view.SetPageSize(50, 50);
  BITMAPINFO info;
  info.bmiHeader.biWidth = 50;
  info.bmiHeader.biHeight = 50;
  info.bmiHeader.biBitCount = 32;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  view.OnBeforePaint = [](Gdiplus::Graphics* g) { g->Clear(Gdiplus::Color(0xFF123456)); };
  view.PaintToDC(dc);
  // GetPixel returns a COLORREF with blue in the high byte, so the ARGB colour 0xFF123456 reads
  // back as 0x563412.
  EXPECT_EQ(GetPixel(dc, 25, 25), 0x563412u);
  // GDI does not delete a bitmap that is still selected into a device context.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
}

}  // namespace
