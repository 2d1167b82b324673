#include "page/LstContent.h"

#include "PageFixture.h"
#include "SharedBookTest.h"
#include "TestElements.h"
#include "ViewTestSupport.h"

#include "common/Background.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/CtrlText.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Gdi.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <vector>

namespace {

using testview::TProbe;

// A view that records its timer ticks.
class TTickView : public TLstContent {
 public:
  using TLstContent::TLstContent;
  void TimerTick(UINT_PTR id) override {
    Ticks.push_back(id);
    TLstContent::TimerTick(id);
  }
  std::vector<UINT_PTR> Ticks;
};

class LstContentTest : public testing::Test {
 protected:
  void SetUp() override {
    view.SetPagina(std::make_unique<TPagina>());
    view.SetParentWindow(host.Handle);
    view.SetBounds(0, 0, 800, 600);
    ASSERT_NE(view.Handle(), nullptr);
    view.SetPageSize(800, 600);
    view.SetOwnerWindow(&owner);
    CursorOverView();
  }

  TProbe* AddProbe(int left, int top, int width, int height, uint32_t argb = 0) {
    auto* probe = new TProbe(left, top, width, height, argb);
    view.GetPagina()->Add(probe);
    return probe;
  }
  void CursorOverView() { SetCursorPos(50 + 400, 40 + 300); }
  void CursorAway() { SetCursorPos(5, 5); }

  testview::THost host;
  testview::TServices services;
  testview::TOwner owner;
  TTickView view{nullptr};
};

TEST_F(LstContentTest, ZoomScrollAndFitReachTheControls) {
  AddProbe(0, 0, 1600, 600);
  view.SetFitMode(fmWholePage);
  EXPECT_FLOAT_EQ(view.Scale(), 0.5f);
  EXPECT_FLOAT_EQ(view.Zoom(), 1.0f);

  // The current scale: nothing happens, although the stored zoom differs.
  view.SetZoom(0.5f);
  EXPECT_FLOAT_EQ(view.Zoom(), 1.0f);

  view.SetFitMode(fmNone);
  view.SetZoom(2.0f);
  view.SetScrollPos(100, 40);
  EXPECT_FLOAT_EQ(view.Scale(), 2.0f);
  int x = 10, y = 20;
  view.ClientToPage(x, y);
  EXPECT_EQ(x, 55);
  EXPECT_EQ(y, 30);

  // A zoom factor of 0 or below is held at the fit modes' floor, so page coordinates stay finite.
  for (float factor : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
    view.SetZoom(factor);
    EXPECT_FLOAT_EQ(view.Scale(), kMinFitScale) << factor;
    x = 10, y = 20;
    view.ClientToPage(x, y);
    EXPECT_GE(x, 0) << factor;
  }
  view.SetZoom(2.0f);

  // A view shrunk to nothing keeps a positive scale in a fit mode.
  view.SetFitMode(fmPageWidth);
  view.SetBounds(0, 0, 0, 0);
  view.RecalcScale();
  EXPECT_GT(view.Scale(), 0.0f);
}

TEST_F(LstContentTest, MouseGoesToTheControlUnderItAndStaysWithThePressedOne) {
  TProbe* a = AddProbe(10, 10, 50, 50);
  TProbe* b = AddProbe(100, 10, 50, 50);
  TProbe* off = AddProbe(200, 10, 50, 50);
  off->SetEnabled(false);

  view.MouseMove(20, 20);
  ASSERT_EQ(a->Moves.size(), 1u);
  view.MouseMove(110, 20);
  // A sees the point outside itself once, then B takes over.
  ASSERT_EQ(a->Moves.size(), 2u);
  EXPECT_EQ(a->Moves[1], (TPoint{110, 20}));
  ASSERT_EQ(b->Moves.size(), 1u);
  EXPECT_EQ(view.HotControl(), b);

  // Pressed on A, the mouse leaves the view: A keeps getting the real points, and the release.
  view.MouseMove(20, 20);
  view.MouseDown(20, 20);
  ASSERT_EQ(a->Downs.size(), 1u);
  CursorAway();
  view.MouseMove(1000, 900);
  EXPECT_EQ(a->Moves.back(), (TPoint{1000, 900}));
  view.MouseUp(1000, 900);
  ASSERT_EQ(a->Ups.size(), 1u);
  EXPECT_EQ(a->Ups[0], (TPoint{1000, 900}));

  // Not pressed and outside the view: the controls see the mouse far away.
  view.MouseMove(20, 20);
  EXPECT_EQ(a->Moves.back(), (TPoint{kMouseOutside, kMouseOutside}));
  EXPECT_EQ(view.HotControl(), nullptr);
  CursorOverView();

  // A disabled control gets no press and leaves no hot control.
  view.MouseDown(210, 20);
  EXPECT_TRUE(off->Downs.empty());
  EXPECT_EQ(view.HotControl(), nullptr);
  view.MouseUp(210, 20);
  EXPECT_TRUE(off->Ups.empty());
}

// A text takes its height from its layout, which used to happen only at its first paint: the fit and the
// content size of a page just shown came from the placement's height, and the end of the text was cut off.
TEST_F(LstContentTest, FitAndContentSizeTakeTheLaidOutSizesBeforeTheFirstPaint) {
  auto* text = new TCtrlText;
  text->SetWidth(100);
  text->SetHeight(20);
  text->SetText(QStringLiteral("Una frase larga que ocupa varias lineas en un ancho de cien puntos, "
                               "y sigue todavia un poco mas para que sean al menos cuatro."));
  view.GetPagina()->Add(text);
  view.RealignControls();  // as a page shown: placed, aligned, then fitted
  view.SetFitMode(fmWholePage);
  const int laidOut = text->Height();
  EXPECT_GT(laidOut, 100);
  EXPECT_FLOAT_EQ(view.Scale(), 600.0f / float(laidOut));  // the height decides: 800 / 100 is larger
  view.UpdateContentSize();
  EXPECT_EQ(view.ContentHeight(), laidOut);
  // The first paint finds the text laid out and changes nothing of it.
  view.Invalidate();
  UpdateWindow(view.Handle());
  EXPECT_EQ(text->Height(), laidOut);
}

// The view hands wheel turns and keys to its host window, each once: the wheel's default handling would
// hand it on to the parent a second time.
TEST_F(LstContentTest, WheelAndKeysReachTheHostOnce) {
  SendMessageW(view.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(450, 340));
  SendMessageW(view.Handle(), WM_KEYDOWN, VK_NEXT, 0);
  SendMessageW(view.Handle(), WM_KEYUP, VK_NEXT, 0);
  EXPECT_EQ(testview::gHostInput, (std::vector<UINT>{WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP}));
}

// With margins the view's window keeps them as its frame: its client area lies inside them, mouse
// messages carry client pixels, and the tooltip anchor is found through the client area's screen position.
TEST_F(LstContentTest, MarginsAreTheWindowsFrame) {
  TProbe* a = AddProbe(40, 40, 20, 20);
  a->SetHint(QStringLiteral("aquí"));
  a->SetWaitHint(0);
  view.SetMargins(10, 20, 30, 40);
  view.SetPageSize(800, 600);
  TRect client;
  GetClientRect(view.Handle(), &client);
  EXPECT_EQ(client, (TRect{0, 0, 760, 540}));

  SendMessageW(view.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(45, 45));
  ASSERT_EQ(view.HotControl(), a);
  ASSERT_FALSE(a->Moves.empty());
  EXPECT_EQ(a->Moves.back(), (TPoint{45, 45}));
  SendMessageW(view.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(45, 45));
  SendMessageW(view.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(46, 47));
  ASSERT_EQ(a->Ups.size(), 1u);
  EXPECT_EQ(a->Ups[0], (TPoint{46, 47}));

  // The view lies at (50, 40) on the screen; its client area starts 10 and 20 pixels further in.
  SendMessageW(view.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
  SendMessageW(view.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(45, 45));
  PumpMessages(false);
  ASSERT_FALSE(services.ToolTips.empty());
  EXPECT_EQ(services.ToolTips.back().Anchor, (TRect{100, 100, 120, 120}));
}

TEST_F(LstContentTest, PressesGoToTheMagnifierWhileItIsShown) {
  TProbe* a = AddProbe(10, 10, 50, 50);
  view.ShowMagnifier(true);
  ASSERT_NE(services.Magnifier, nullptr);
  EXPECT_TRUE(view.IsMagnifierActive());
  EXPECT_FALSE(view.MouseDown(20, 30));
  EXPECT_TRUE(a->Downs.empty());
  ASSERT_EQ(services.Magnifier->Presses.size(), 1u);
  EXPECT_EQ(services.Magnifier->Presses[0], (TPoint{20, 30}));
  EXPECT_EQ(services.Magnifier->Page, view.GetPagina());
  EXPECT_EQ(services.Magnifier->Activations, 1);
  view.MouseUp(20, 30);
  EXPECT_TRUE(a->Ups.empty());

  view.SetScrollPos(7, 9);
  EXPECT_EQ(services.Magnifier->Scroll, (TPoint{7, 9}));
  view.ShowMagnifier(false);
  EXPECT_FALSE(view.IsMagnifierActive());
}

TEST_F(LstContentTest, MagnifierPaintsThePartOfThePageAroundItsCentre) {
  AddProbe(150, 60, 10, 10, 0xFFFF0000);
  auto* mark = new TProbe(60, 20, 10, 10, 0xFF0000FF);
  view.GetOverlay()->Add(mark);
  view.ShowMagnifier(true);
  ASSERT_NE(services.Magnifier, nullptr);
  ASSERT_TRUE(services.Magnifier->Paint);

  // The magnifier (400 x 200 at the screen's origin, zoom 2) is centred on screen (200, 100), which is
  // client and page point (150, 60) of the view at (50, 40): it shows the page from (150 - 100, 60 - 50).
  Gdiplus::Bitmap canvas(200, 100, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&canvas);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    services.Magnifier->Paint(&g);
  }
  Gdiplus::Color c;
  canvas.GetPixel(105, 55, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
  canvas.GetPixel(15, 15, &c);  // the overlay's item, over the page
  EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
  canvas.GetPixel(50, 50, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);
}

TEST_F(LstContentTest, HintsShowAfterTheControlsDelay) {
  TProbe* slow = AddProbe(10, 10, 50, 50);
  slow->SetHint(QStringLiteral("despacio"));
  TProbe* quick = AddProbe(100, 10, 50, 50);
  quick->SetHint(QStringLiteral("ya"));
  quick->SetWaitHint(0);
  TProbe* mute = AddProbe(200, 10, 50, 50);

  view.MouseMove(20, 20);
  AdvanceTimerClock(499);
  EXPECT_TRUE(services.ToolTips.empty());
  AdvanceTimerClock(1);
  ASSERT_EQ(services.ToolTips.size(), 1u);
  EXPECT_EQ(services.ToolTips[0].Text, QStringLiteral("despacio"));
  // Anchored to the control on the screen: the view's window lies at (50, 40).
  EXPECT_EQ(services.ToolTips[0].Anchor, (TRect{60, 50, 110, 100}));
  // Staying over the control shows nothing more.
  view.MouseMove(25, 25);
  AdvanceTimerClock(1000);
  EXPECT_EQ(services.ToolTips.size(), 1u);

  // A delay of 0 shows on the first move, once the posted message is handled.
  view.MouseMove(110, 20);
  PumpMessages(false);
  ASSERT_EQ(services.ToolTips.size(), 2u);
  EXPECT_EQ(services.ToolTips[1].Text, QStringLiteral("ya"));

  // Leaving a control before its delay cancels its hint.
  view.MouseMove(20, 20);
  AdvanceTimerClock(300);
  view.MouseMove(210, 20);
  AdvanceTimerClock(1000);
  EXPECT_EQ(services.ToolTips.size(), 2u);
  EXPECT_FALSE(view.HintTimerRunning());
  EXPECT_FALSE(mute->GetShowHint());

  // A press stops a running delay.
  view.MouseMove(20, 20);
  EXPECT_TRUE(view.HintTimerRunning());
  view.MouseDown(20, 20);
  EXPECT_FALSE(view.HintTimerRunning());
  view.MouseUp(20, 20);
}

TEST_F(LstContentTest, VisitedTimerRunsOnlyForAViewWithAWindow) {
  view.ShowPage(0, 0);
  AdvanceTimerClock(24999);
  EXPECT_TRUE(view.Ticks.empty());
  AdvanceTimerClock(1);
  EXPECT_EQ(view.Ticks, std::vector<UINT_PTR>{kVisitedTimerId});

  // Showing another page restarts the 25 s.
  view.Ticks.clear();
  view.ShowPage(0, 0);
  AdvanceTimerClock(20000);
  view.ShowPage(0, 0);
  AdvanceTimerClock(20000);
  EXPECT_TRUE(view.Ticks.empty());
  AdvanceTimerClock(5000);
  EXPECT_EQ(view.Ticks, std::vector<UINT_PTR>{kVisitedTimerId});

  // A page that fails to load leaves the visited timer stopped.
  struct TFailingView : TTickView {
    using TTickView::TTickView;
    void LoadPage(int code) override {
      if (Fail) throw Exception(QStringLiteral("página dañada"));
      TTickView::LoadPage(code);
    }
    bool Fail = false;
  } failing(nullptr);
  failing.SetPagina(std::make_unique<TPagina>());
  failing.SetParentWindow(host.Handle);
  failing.SetBounds(0, 0, 100, 100);
  ASSERT_NE(failing.Handle(), nullptr);
  failing.ShowPage(0, 0);
  failing.Fail = true;
  EXPECT_THROW(failing.ShowPage(0, 0), Exception);
  AdvanceTimerClock(30000);
  for (UINT_PTR id : failing.Ticks) EXPECT_NE(id, kVisitedTimerId);

  TTickView early(nullptr);
  early.SetPagina(std::make_unique<TPagina>());
  early.ShowPage(0, 0);
  early.SetParentWindow(host.Handle);
  early.SetBounds(0, 0, 100, 100);
  ASSERT_NE(early.Handle(), nullptr);
  AdvanceTimerClock(30000);
  for (UINT_PTR id : early.Ticks) EXPECT_NE(id, kVisitedTimerId);
}

TEST_F(LstContentTest, AnimationTicksCountFromActivate) {
  TProbe* a = AddProbe(10, 10, 50, 50);
  AdvanceTimerClock(1000);
  view.Activate();
  AdvanceTimerClock(40);
  AdvanceTimerClock(40);
  EXPECT_EQ(a->Ticks, (std::vector<uint32_t>{40, 80}));
  view.Deactivate();
}

TEST_F(LstContentTest, PaintsThePageThroughTheBackBufferAsThePageDrawsItself) {
  AddProbe(0, 0, 100, 60, 0xFFFF0000);
  AddProbe(60, 40, 80, 80, 0xFF0000FF);  // over the first one
  AddProbe(300, 200, 40, 40, 0xFF00FF00);
  view.SetMargins(10, 20, 30, 40);
  view.SetPageSize(800, 600);
  view.SetZoom(2.0f);
  view.SetScrollPos(20, 10);
  view.OnBeforePaint = [](Gdiplus::Graphics* g) { g->Clear(Gdiplus::Color(0xFFFFFFFF)); };
  view.OnAfterPaint = [](Gdiplus::Graphics* g) {
    // Marks the margins so that their strips can be told from the page.
    Gdiplus::SolidBrush grey{Gdiplus::Color(0xFF808080)};
    g->FillRectangle(&grey, 0, 0, 800, 20);
    g->FillRectangle(&grey, 0, 560, 800, 40);
    g->FillRectangle(&grey, 0, 0, 10, 600);
    g->FillRectangle(&grey, 770, 0, 30, 600);
  };

  // The page's own rendering at zoom 1.
  Gdiplus::Bitmap reference(400, 300, Gdiplus::PixelFormat24bppRGB);
  {
    Gdiplus::Graphics g(&reference);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    view.GetPagina()->Paint(&g, 0, 0);
  }

  BITMAPINFO info;
  info.bmiHeader.biWidth = 800;
  info.bmiHeader.biHeight = -600;
  info.bmiHeader.biBitCount = 32;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  view.PaintToDC(dc);
  ASSERT_NE(view.BackBuffer(), nullptr);

  // Client pixel (cx, cy) lies at (cx + 10, cy + 20) in the window and shows page point ClientToPage.
  int compared = 0;
  for (int cy = 1; cy < 540; cy += 23) {
    for (int cx = 1; cx < 760; cx += 29) {
      int px = cx, py = cy;
      view.ClientToPage(px, py);
      if (px < 0 || py < 0 || px >= 400 || py >= 300) continue;
      // Skip pixels at the controls' edges, where a half pixel of scaling may fall either way.
      if (px % 20 == 0 || py % 20 == 0) continue;
      Gdiplus::Color expected;
      reference.GetPixel(px, py, &expected);
      const DWORD bgr = GetPixel(dc, cx + 10, cy + 20);
      const uint32_t argb = 0xFF000000 | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
      EXPECT_EQ(argb, expected.GetValue()) << "client " << cx << "," << cy << " page " << px << "," << py;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
  EXPECT_EQ(GetPixel(dc, 5, 300), 0x808080u);    // left margin
  EXPECT_EQ(GetPixel(dc, 400, 590), 0x808080u);  // bottom margin
  // The client area is painted: the first control at page (20, 20) is red.
  const TPoint red = view.Geometry().PageToClient({20, 20});
  EXPECT_EQ(GetPixel(dc, red.X + 10, red.Y + 20), 0x0000FFu);

  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
}

TEST_F(LstContentTest, PageScoreTable) {
  struct TCase {
    const char* what;
    std::vector<std::pair<double, double>> controls;  // maximum, obtained
    bool declines;                                    // one more control that cannot score
    bool ok;
    double score;
  };
  const TCase cases[] = {
      {"3 of 4", {{1, 1}, {3, 2}}, false, true, 7.5},
      {"negative total", {{4, -2}}, false, true, 0},
      {"no maximum", {{0, 0}}, false, true, 0},
      {"a control declines", {{4, 3}}, true, false, -1},
  };
  for (const auto& c : cases) {
    view.ClearContent();
    for (const auto& [maximum, obtained] : c.controls) {
      TProbe* p = AddProbe(0, 0, 10, 10);
      p->Maximum = maximum;
      p->Obtained = obtained;
    }
    if (c.declines) AddProbe(0, 0, 10, 10)->Scores = false;
    double score = -1;
    EXPECT_EQ(view.GetPageScore(score), c.ok) << c.what;
    EXPECT_DOUBLE_EQ(score, c.score) << c.what;
  }
}

TEST_F(LstContentTest, RemovingTheHotControlForgetsIt) {
  TProbe* a = AddProbe(10, 10, 50, 50);
  a->SetHint(QStringLiteral("x"));
  view.MouseMove(20, 20);
  ASSERT_EQ(view.HotControl(), a);
  view.RemoveControl(a, true);
  EXPECT_EQ(view.HotControl(), nullptr);
  EXPECT_EQ(view.HintControl(), nullptr);
  EXPECT_EQ(view.GetPagina()->Count(), 0);
  AdvanceTimerClock(1000);  // the hint delay that was running finds no control
  EXPECT_TRUE(services.ToolTips.empty());
}

// A page of a fixture book: a header band shown on screen, overlapping body panels and a solid page
// background, shown through the view at zoom 1.25 with centring and margins.
const char* const kPaintBook = R"({
  "elements": [
    {"codigo": 100, "tipo_elem": 8, "nombre": "red", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$000000FF"}}},
    {"codigo": 101, "tipo_elem": 8, "nombre": "green", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$0000C000"}}},
    {"codigo": 102, "tipo_elem": 8, "nombre": "blue", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00FF0000"}}}
  ],
  "blocks": [
    {"codigo": 10, "elementos": [
      {"codigo": 1, "elemento": 100, "orden": 1, "coorx": 100, "coory": 100, "ancho": 200, "altura": 120, "flags": 2},
      {"codigo": 2, "elemento": 102, "orden": 2, "coorx": 250, "coory": 180, "ancho": 150, "altura": 150, "flags": 2}
    ]},
    {"codigo": 11, "elementos": [
      {"codigo": 3, "elemento": 101, "coorx": 0, "coory": 0, "ancho": 300, "altura": 40, "flags": 2}
    ]}
  ],
  "pages": [
    {"codigo": 1, "bloque": 10, "cab_pagina": 11, "cab_flags": 1,
     "propiedades": {"class": "TBackground", "properties": {"BackMode": "0", "BackColor": "$00E0F0FF"}}}
  ]
})";

class FixturePagePaint : public testpage::TSharedBookTest<FixturePagePaint> {
 public:
  static const char* Description() { return kPaintBook; }
};

uint32_t Argb(const Gdiplus::Bitmap& bmp, int x, int y) {
  Gdiplus::Color c;
  bmp.GetPixel(x, y, &c);
  return c.GetValue();
}

TEST_F(FixturePagePaint, ViewPaintsTheLoadedPageAsThePageDrawsItself) {
  ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString();
  TLstContent view(nullptr);
  view.SetPagina(std::make_unique<TPagina>());
  view.SetBounds(0, 0, 900, 700);
  view.SetMargins(8, 12, 8, 12);
  view.SetPageSize(900, 700);
  view.SetCenterPage(true);
  view.ClearContent();
  view.ShowPage(1, 0);
  view.Activate();
  view.UpdateContentSize();
  view.SetZoom(1.25f);
  view.SetScrollPos(30, 10);
  ASSERT_EQ(view.GetPagina()->Count(), 2);
  ASSERT_GT(view.Geometry().CenterX, 0);
  EXPECT_EQ(view.GetPageColor(), static_cast<TColor>(0xE0F0FF));

  // The page's own rendering at zoom 1: its background colour, then its three layers.
  Gdiplus::Bitmap reference(700, 500, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&reference);
    g.Clear(Gdiplus::Color(0xFFFFF0E0));  // the page colour 0xE0F0FF (blue, green, red) as ARGB
    view.GetPagina()->Paint(&g, 0, 0);
  }

  BITMAPINFO info;
  info.bmiHeader.biWidth = 900;
  info.bmiHeader.biHeight = -700;
  info.bmiHeader.biBitCount = 32;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  view.PaintToDC(dc);

  int compared = 0;
  std::vector<uint32_t> colours;
  for (int cy = 0; cy < 676; cy += 7) {
    for (int cx = 0; cx < 884; cx += 11) {
      int px = cx, py = cy;
      view.ClientToPage(px, py);
      if (px < 2 || py < 2 || px >= 698 || py >= 498) continue;
      const uint32_t expected = Argb(reference, px, py);
      // Only where the page is one colour around the point: edges may fall either way when scaled.
      bool uniform = true;
      for (int d : {-2, 2}) {
        uniform = uniform && Argb(reference, px + d, py) == expected && Argb(reference, px, py + d) == expected;
      }
      if (!uniform) continue;
      const DWORD bgr = GetPixel(dc, cx + 8, cy + 12);
      const uint32_t argb = 0xFF000000 | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
      EXPECT_EQ(argb, expected) << "client " << cx << "," << cy << " page " << px << "," << py;
      if (std::find(colours.begin(), colours.end(), expected) == colours.end()) colours.push_back(expected);
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_EQ(colours.size(), 4u);  // background, header green, body red and blue

  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  view.Deactivate();
}

}  // namespace
