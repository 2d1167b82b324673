// The function plot: where the mesh nodes go, the steps and their messages, recovery after a mended
// formula, turning, the isometric reduction, the stored form, and what the plot draws.
#include "elements/CtrlDBFunc3D.h"

#include "common/ListObject.h"
#include "elements/ElementClasses.h"
#include "page/BookBlock.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"

#include "../page/PageFixture.h"
#include "../platform/gdiplus/PixelCheck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using F = TCtrlDBFunc3D;

// Z = X + Y over x in [-1, 1] and y in [0, 2], 3 x 2 nodes, origin 0, scales 1, angles 0.
std::unique_ptr<F> Surface(const QString& formula = QStringLiteral("X + Y")) {
  auto p = std::make_unique<F>();
  p->SetFunc2V(formula);
  // The entries follow the order of TExprIndex: the ends of x and y, four parametric ends left
  // empty because this type of plot works without them, then origin, scales and angles. The loop
  // below runs to eExprCount, so a new index needs an entry in its place here, or the read goes
  // past the end of the array.
  const char* exprs[] = {"-1", "1", "0", "2", "", "", "", "", "0", "0", "0", "1", "1", "1", "0", "0", "0"};
  for (int i = 0; i < F::eExprCount; ++i) p->SetExpr(F::TExprIndex(i), QString::fromUtf8(exprs[i]));
  p->SetNodesX(3);
  p->SetNodesY(2);
  return p;
}

// TColor keeps red in its low byte, whereas Gdiplus::Color is written as ARGB, so the same red is
// 0xFFFF0000 there.
constexpr TColor kRed = 0x0000FF;

struct TCanvas {
  TCanvas() : bmp(240, 240, Gdiplus::PixelFormat32bppARGB), g(&bmp) { g.Clear(Gdiplus::Color(0xFFFFFFFF)); }
  // On a white ground, green and blue fall below 120 once red covers a little over half of the
  // pixel (255 * (1 - 0.53) is about 120), so the faint fringe of a smoothed line does not count.
  bool Red(int x, int y) {
    const Gdiplus::Color c = pixelcheck::At(bmp, x, y);
    return c.GetR() > 200 && c.GetG() < 120 && c.GetB() < 120;
  }
  // Within a pixel: a line's last pixel may be left to the next segment.
  bool RedNear(int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (Red(x + dx, y + dy)) return true;
    return false;
  }
  // A looser test than Red, for smoothed letters: a pixel about a quarter covered by red already
  // passes, as 255 * 0.75 = 191 is below 200.
  bool Reddish(int x, int y) {
    const Gdiplus::Color c = pixelcheck::At(bmp, x, y);
    return c.GetR() > 200 && c.GetG() < 200 && c.GetB() < 200;
  }
  bool White(int x, int y) {
    const Gdiplus::Color c = pixelcheck::At(bmp, x, y);
    return c.GetR() == 255 && c.GetG() == 255 && c.GetB() == 255;
  }
  // Red pixels outside the rectangle (left, top, width, height).
  int RedOutside(int l, int t, int w, int h) {
    // Counts every pixel that is not pure white, so faint fringes count too. The right and bottom
    // edges are exclusive, and an empty rectangle leaves nothing out: RedOutside(0, 0, 0, 0)
    // counts the whole canvas.
    int n = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 240; ++x)
        if ((x < l || x >= l + w || y < t || y >= t + h) && !White(x, y)) ++n;
    return n;
  }
  // The bitmap has to stay declared before the graphics: g is built on &bmp, and members are
  // constructed in this order and destroyed in reverse.
  Gdiplus::Bitmap bmp;
  Gdiplus::Graphics g;
};

class CtrlDBFunc3DTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitControlResources(); }
  static void TearDownTestSuite() { FreeControlResources(); }
};

TEST_F(CtrlDBFunc3DTest, ANewPlotHasNoNodes) {
  F p;
  EXPECT_EQ(p.GetClassName(), QStringLiteral("TCtrlDBFunc3D"));
  EXPECT_EQ(p.GetElementType(), 25);
  EXPECT_EQ(p.Dirty(), F::dfAll);
  // No expression or node count has been set, so the recomputation stops with the node message
  // instead of building a mesh.
  p.Recompute();
  EXPECT_TRUE(p.Failed());
  EXPECT_EQ(p.GetErrorMessage(), QStringLiteral("El número de nodos es incorrecto."));
}

TEST_F(CtrlDBFunc3DTest, SurfaceNodesAreFiveTimesTheirCoordinates) {
  auto p = Surface();
  p->Recompute();
  ASSERT_FALSE(p->Failed()) << p->GetErrorMessage().toStdString();
  ASSERT_EQ(p->NodeCountU(), 3);
  ASSERT_EQ(p->NodeCountV(), 2);
  for (int r = 0; r < 2; ++r) {
    for (int q = 0; q < 3; ++q) {
      // Three nodes over [-1, 1] are 1 apart and two over [0, 2] are 2 apart. Node (2, 1) is
      // therefore u = 1, v = 2, with Z = 5 * (1 + 2) = 15.
      const double u = -1 + q, v = 2 * r;
      EXPECT_DOUBLE_EQ(p->Node(q, r).X, 5 * u);
      EXPECT_DOUBLE_EQ(p->Node(q, r).Y, 5 * v);
      EXPECT_DOUBLE_EQ(p->Node(q, r).Z, 5 * (u + v));
    }
  }
  // The isometric axes at 120 degrees: A = 0.5, B = sin 120.
  double a1, b1, a2, b2;
  p->GetAxes(a1, b1, a2, b2);
  EXPECT_NEAR(a1, 0.5, 1e-15);
  EXPECT_NEAR(b1, std::sqrt(3.0) / 2, 1e-15);
  const F::TPoint3& n = p->Node(2, 1);
  // Height plays no part in the horizontal position. In the vertical one it is subtracted, because
  // screen y grows downwards and a higher node must appear further up.
  EXPECT_DOUBLE_EQ(p->Projected(2, 1).X, n.X * b1 - n.Y * b2);
  EXPECT_DOUBLE_EQ(p->Projected(2, 1).Y, n.X * a1 + n.Y * a2 - n.Z * p->ZFactor());
}

TEST_F(CtrlDBFunc3DTest, EachStepFailsWithItsMessage) {
  const QString ok;
  // Each row spoils one aspect of a plot that otherwise works, so the message can only come from
  // that step. An empty Message means the change must be accepted. The last two rows fail only
  // when evaluated: Ln(X) at x = -1, and Exp(1000 * Y) at y = 2, where e^2000 is beyond a double.
  const struct {
    const char* Name;
    std::function<void(F&)> Change;
    QString Message;
  } rows[] = {
      {"one node along x", [](F& p) { p.SetNodesX(1); }, QStringLiteral("El número de nodos es incorrecto.")},
      {"negative nodes", [](F& p) { p.SetNodesY(-4); }, QStringLiteral("El número de nodos es incorrecto.")},
      {"over 1000 along y", [](F& p) { p.SetNodesY(1001); }, QStringLiteral("El número de nodos es incorrecto.")},
      {"over 250000 in all",
       [](F& p) {
         // Each count is within the limit of 1000 for one direction, but 600 * 600 = 360000 nodes
         // exceed the total, so only the limit on the product can refuse this.
         p.SetNodesX(600);
         p.SetNodesY(600);
       },
       QStringLiteral("El número de nodos es incorrecto.")},
      {"reversed interval", [](F& p) { p.SetExpr(F::eIntvX1, QStringLiteral("1")); p.SetExpr(F::eIntvX2, QStringLiteral("-1")); }, ok},
      {"equal ends", [](F& p) { p.SetExpr(F::eIntvX2, QStringLiteral("-1")); }, QStringLiteral("Error en los intervalos")},
      {"ends too close", [](F& p) { p.SetExpr(F::eIntvY2, QStringLiteral("0.00005")); }, QStringLiteral("Error en los intervalos")},
      {"an interval that raises", [](F& p) { p.SetExpr(F::eIntvY1, QStringLiteral("1/0")); },
       QStringLiteral("Error en los intervalos")},
      {"empty OrigZ", [](F& p) { p.SetExpr(F::eOrigZ, QString()); }, QStringLiteral("Error en las coordenadas del Origen")},
      {"a scale outside the domain", [](F& p) { p.SetExpr(F::eScaleY, QStringLiteral("Sqrt(-4)")); },
       QStringLiteral("Error en la Escala")},
      {"an unknown name in an angle", [](F& p) { p.SetExpr(F::eAngleZ, QStringLiteral("grados")); },
       QStringLiteral("Error en el Ángulo de giro")},
      {"a surface in other names", [](F& p) { p.SetFunc2V(QStringLiteral("X + A")); },
       QStringLiteral("Error en la función de 2 variables")},
      {"parametric formulas", [](F& p) {
         // Only FuncY is broken. The ends of A and B are still empty, yet the formula message is
         // expected, so a bad formula must be reported ahead of any complaint about those
         // intervals.
         p.SetType(1);
         p.SetFuncX(QStringLiteral("A"));
         p.SetFuncY(QStringLiteral("B +"));
         p.SetFuncZ(QStringLiteral("0"));
         p.SetNodesA(3);
         p.SetNodesB(3);
       },
       QStringLiteral("Error en las ecuaciones paramétricas")},
      {"a formula that raises", [](F& p) { p.SetFunc2V(QStringLiteral("Ln(X)")); }, QStringLiteral("Error durante los cálculos")},
      {"a result past the doubles", [](F& p) { p.SetFunc2V(QStringLiteral("Exp(1000 * Y)")); },
       QStringLiteral("Error durante los cálculos")},
  };
  for (const auto& row : rows) {
    // A new plot for each row, since a failure stays with its plot and would spill over into the
    // next row.
    auto p = Surface();
    row.Change(*p);
    p->Recompute();
    EXPECT_EQ(p->Failed(), !row.Message.isEmpty()) << row.Name;
    EXPECT_EQ(p->GetErrorMessage(), row.Message) << row.Name;
  }
}

TEST_F(CtrlDBFunc3DTest, AReversedIntervalPlotsTheSameAsTheOrderedOne) {
  // The formula depends on y, so swapped rows would show: node (0, 0) is 5 * (-1 + 0) = -5 in the
  // right order and 5 * (-1 + 2) = 5 in the wrong one.
  auto ordered = Surface(), reversed = Surface();
  reversed->SetExpr(F::eIntvY1, QStringLiteral("2"));
  reversed->SetExpr(F::eIntvY2, QStringLiteral("0"));
  ordered->Recompute();
  reversed->Recompute();
  for (int r = 0; r < 2; ++r)
    for (int q = 0; q < 3; ++q) EXPECT_EQ(reversed->Node(q, r).Z, ordered->Node(q, r).Z);
}

// A failure lasts until a change that asks for recomputation; then the failed step runs again.
TEST_F(CtrlDBFunc3DTest, AMendedPlotShowsItsMeshAgain) {
  auto p = Surface(QStringLiteral("Ln(X)"));
  p->Recompute();
  ASSERT_TRUE(p->Failed());
  p->SetLineColor(255);  // a repaint only: the message stays
  p->Recompute();
  EXPECT_TRUE(p->Failed());
  // Unlike the colour, a formula asks for recomputation, which is what lifts the failure.
  p->SetFunc2V(QStringLiteral("X + Y"));
  p->Recompute();
  ASSERT_FALSE(p->Failed());
  EXPECT_DOUBLE_EQ(p->Node(2, 1).Z, 15);

  // A mended interval does the same (the failure did not clear what it had not run).
  p->SetExpr(F::eIntvX2, QStringLiteral("-1"));
  p->Recompute();
  ASSERT_TRUE(p->Failed());
  p->SetExpr(F::eIntvX2, QStringLiteral("3"));
  p->Recompute();
  ASSERT_FALSE(p->Failed());
  EXPECT_DOUBLE_EQ(p->Node(2, 0).X, 15);  // x = 3
}

TEST_F(CtrlDBFunc3DTest, Rotate2TurnsBy1Point5DegreesAndRestartsOnAFormulaChange) {
  auto p = Surface();
  p->SetRotate(2);
  p->Recompute();
  EXPECT_EQ(p->GetRotation(), 0);
  // The table is a reflection: at angle 0 the plot is mirrored in z (kept: the books were made so).
  double a1, b1, a2, b2;
  p->GetAxes(a1, b1, a2, b2);
  // A copy, not a reference: it is compared with the node again after the next recomputation.
  const F::TPoint3 n = p->Node(2, 1);
  // With c = 1 and s = 0 the turned height is z = -n.Z, so the subtraction used for a still plot
  // becomes an addition here.
  EXPECT_DOUBLE_EQ(p->Projected(2, 1).Y, n.X * a1 + n.Y * a2 + n.Z * p->ZFactor());

  EXPECT_TRUE(p->Animate(40));
  EXPECT_EQ(p->Dirty() & 0x3, 0x3);
  // One step is pi / 120 radians, which is 1.5 degrees. The two calls that follow bring the angle
  // to three steps, 4.5 degrees.
  EXPECT_EQ(p->GetRotation(), 0.02617993877991494);
  p->Animate(80);
  p->Animate(120);
  EXPECT_DOUBLE_EQ(p->GetRotation(), 3 * M_PI / 120);
  // Animate only advances the angle and marks the plot; the projected points follow when it is
  // recomputed.
  p->Recompute();
  const double c = std::cos(p->GetRotation()), s = std::sin(p->GetRotation());
  // The turn mixes x and z and leaves y alone. Its determinant is -c*c - s*s = -1, which is what
  // makes it a reflection and not a plain rotation.
  const double x = n.X * c + n.Z * s, z = n.X * s - n.Z * c;
  EXPECT_DOUBLE_EQ(p->Projected(2, 1).X, x * b1 - n.Y * b2);
  EXPECT_DOUBLE_EQ(p->Projected(2, 1).Y, x * a1 + n.Y * a2 - z * p->ZFactor());
  EXPECT_DOUBLE_EQ(p->Node(2, 1).Z, n.Z);  // turning does not evaluate the formula again

  p->SetFunc2V(QStringLiteral("X - Y"));
  p->Recompute();
  EXPECT_EQ(p->GetRotation(), 0);

  auto still = Surface();
  TCanvas canvas;
  // A new plot has everything pending, so it must be painted once before Animate can answer that
  // there is nothing to do.
  still->Paint(&canvas.g, 0, 0, 2);
  EXPECT_FALSE(still->Animate(40));  // no turning, nothing pending: no repaint
  EXPECT_EQ(still->GetRotation(), 0);
}

TEST_F(CtrlDBFunc3DTest, CoefRedShrinksTheDrawingWithoutChangingItsShape) {
  auto p = Surface();
  p->Recompute();
  // Copied because the recomputation below overwrites the projected points.
  const F::TPoint2 full = p->Projected(0, 1);
  p->SetCoefRed(true);
  EXPECT_EQ(p->Dirty(), 0x7);
  p->Recompute();
  // The factor is the square root of 2/3. It applies to the height as well as to both axes, so the
  // two screen coordinates shrink alike and the proportions hold.
  EXPECT_EQ(p->ZFactor(), 0.816496580927726);
  EXPECT_DOUBLE_EQ(p->Projected(0, 1).X, full.X * 0.816496580927726);
  EXPECT_DOUBLE_EQ(p->Projected(0, 1).Y, full.Y * 0.816496580927726);
}

TEST_F(CtrlDBFunc3DTest, ThePropertyBlockKeepsItsKeysInOrder) {
  auto p = Surface();
  p->SetLineColor(0x0000FF);
  p->SetLineWidth(2);
  p->SetAntiAlias(true);
  p->SetClipRect(true);
  TProjectStream writer;
  p->WriteProperties(&writer);
  // GetSize counts bytes and the text is UTF-16, hence the division by two.
  const QString text = QString::fromUtf16(static_cast<const char16_t*>(writer.Memory()), writer.GetSize() / 2);
  // Skips whatever is written ahead of the plot's own keys, so the comparison covers just these.
  // It relies on "Type=" not occurring earlier in the block.
  const QString ours = text.mid(text.indexOf(QStringLiteral("Type=")));
  EXPECT_EQ(ours,
            QStringLiteral("Type=0\r\nFunc2V=X + Y\r\nFuncX=\r\nFuncY=\r\nFuncZ=\r\nIntvX1=-1\r\nIntvX2=1\r\nIntvY1=0\r\n"
                           "IntvY2=2\r\nIntvA1=\r\nIntvA2=\r\nIntvB1=\r\nIntvB2=\r\nOrigX=0\r\nOrigY=0\r\nOrigZ=0\r\n"
                           "ScaleX=1\r\nScaleY=1\r\nScaleZ=1\r\nAngleX=0\r\nAngleY=0\r\nAngleZ=0\r\nNodesX=3\r\n"
                           "NodesY=2\r\nNodesA=0\r\nNodesB=0\r\nRotate=0\r\nPerspective=0\r\nCoefRed=0\r\n"
                           "LineColor=$000000FF\r\nLineWidth=2\r\nAntiAlias=1\r\nClipRect=1\r\n"));
  F copy;
  for (const QString& line : ours.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    // Splits at the first equals sign, so a value may contain others. A key with nothing after the
    // sign gives an empty value, as for the unused formulas.
    const qsizetype eq = line.indexOf(u'=');
    copy.ReadProperty(line.left(eq), line.mid(eq + 1));
  }
  EXPECT_EQ(copy.GetFunc2V(), QStringLiteral("X + Y"));
  EXPECT_EQ(copy.GetExpr(F::eIntvY2), QStringLiteral("2"));
  EXPECT_EQ(copy.GetLineColor(), 0x0000FF);
  EXPECT_TRUE(copy.GetClipRect());
  // Succeeds only if the intervals, origin, scales, angles and node counts came back too, beyond
  // the few values compared above.
  copy.Recompute();
  EXPECT_FALSE(copy.Failed());
}

// ---- Pixels ----

std::unique_ptr<F> Placed(std::unique_ptr<F> p, int l, int t, int w, int h) {
  p->SetLineColor(kRed);
  p->SetLineWidth(1);
  p->SetLeft(l);
  p->SetTop(t);
  p->SetWidth(w);
  p->SetHeight(h);
  return p;
}

TEST_F(CtrlDBFunc3DTest, TheMeshIsDrawnThroughItsNodesInLineColor) {
  TCanvas c;
  auto p = Placed(Surface(), 30, 40, 160, 150);
  p->SetExpr(F::eScaleX, QStringLiteral("3"));  // wide enough for segments of several pixels
  p->SetExpr(F::eScaleY, QStringLiteral("3"));
  // No Recompute beforehand: Paint has to bring the dirty plot up to date by itself, which the two
  // checks after it confirm.
  p->Paint(&c.g, 10, 20, 2);  // the origin moves the element by (-10, -20)
  ASSERT_FALSE(p->Failed());
  EXPECT_EQ(p->Dirty(), 0);
  // The plot's origin falls in the middle of its box. The box starts at (30 - 10, 40 - 20) = (20,
  // 20), so the centre is (100, 95).
  const int cx = 20 + 160 / 2, cy = 20 + 150 / 2;
  for (int r = 0; r < 2; ++r) {
    for (int q = 0; q < 3; ++q) {
      const Gdiplus::Point s = F::ScreenPoint(cx, cy, p->Projected(q, r));
      EXPECT_TRUE(c.RedNear(s.X, s.Y)) << "node " << q << "," << r << " at " << s.X << "," << s.Y;
    }
  }
  // The middle of the first row's first segment.
  const Gdiplus::Point a = F::ScreenPoint(cx, cy, p->Projected(0, 0)), b = F::ScreenPoint(cx, cy, p->Projected(1, 0));
  // RedNear looks one pixel around, so on a very short segment the end nodes alone would satisfy
  // the midpoint check. This makes sure the middle is well away from both.
  ASSERT_GT(std::abs(a.X - b.X) + std::abs(a.Y - b.Y), 10);
  EXPECT_TRUE(c.RedNear((a.X + b.X) / 2, (a.Y + b.Y) / 2));
  EXPECT_TRUE(c.White(cx, cy - 60));  // no segment runs there
}

TEST_F(CtrlDBFunc3DTest, ClipRectHoldsASteepSurfaceIn) {
  const auto steep = [] {
    // At the corners x*x + y*y = 2, so the node height is 5 * 20 * 2 = 200, twice the height of
    // the box, and the mesh must leave it.
    auto p = Surface(QStringLiteral("20 * (X*X + Y*Y)"));
    p->SetExpr(F::eIntvY1, QStringLiteral("-1"));
    p->SetExpr(F::eIntvY2, QStringLiteral("1"));
    p->SetNodesX(5);
    p->SetNodesY(5);
    return Placed(std::move(p), 70, 70, 100, 100);
  };
  TCanvas loose, clipped;
  steep()->Paint(&loose.g, 0, 0, 2);
  EXPECT_GT(loose.RedOutside(70, 70, 100, 100), 50);  // it overdraws its neighbours
  auto p = steep();
  p->SetClipRect(true);
  p->Paint(&clipped.g, 0, 0, 2);
  EXPECT_EQ(clipped.RedOutside(70, 70, 100, 100), 0);
  EXPECT_GT(clipped.RedOutside(0, 0, 0, 0), 50);  // the part inside is drawn
  // The clip is given back.
  Gdiplus::SolidBrush black(Gdiplus::Color(0xFF000000));
  // This corner lies outside the plot's box, so if the clip were still set the fill would do
  // nothing and the pixel would stay white.
  clipped.g.FillRectangle(&black, 0, 0, 5, 5);
  EXPECT_FALSE(clipped.White(2, 2));
}

TEST_F(CtrlDBFunc3DTest, AFailedPlotDrawsItsMessageInsideTheInsetRectangle) {
  TCanvas c;
  auto p = Placed(Surface(), 40, 50, 150, 60);
  p->SetNodesX(1);
  p->Paint(&c.g, 0, 0, 2);
  ASSERT_TRUE(p->Failed());
  int inside = 0;
  // The box inset by 4 on each side: x from 44 to 185 and y from 54 to 105, the same 142 x 52 area
  // that is passed to RedOutside below.
  for (int y = 54; y < 106; ++y)
    for (int x = 44; x < 186; ++x) inside += c.Reddish(x, y);
  EXPECT_GT(inside, 40);
  EXPECT_EQ(c.RedOutside(44, 54, 142, 52), 0);
  EXPECT_FALSE(p->Animate(40));  // the message is up: nothing more to draw
}

// ---- From a book ----

TEST_F(CtrlDBFunc3DTest, PlotsAreReadFromTheBook) {
  // The block creates its items from the stored element type, here 25, so the classes must be
  // registered before it is loaded.
  RegisterElementClasses();
  testpage::TPageBook book(R"({
    "elements": [
      {"codigo": 500, "tipo_elem": 25, "nombre": "silla", "contenido": {"project": [
        "[TCtrlDBFunc3D]", "   Type=0", "   Func2V=X*X - Y*Y", "   IntvX1=-1", "   IntvX2=1", "   IntvY1=-1",
        "   IntvY2=1", "   OrigX=0", "   OrigY=0", "   OrigZ=0", "   ScaleX=2", "   ScaleY=2", "   ScaleZ=2",
        "   AngleX=0", "   AngleY=0", "   AngleZ=0", "   NodesX=11", "   NodesY=9", "   LineColor=$00FF0000",
        "   Rotate=3", "[End]"]}}
    ],
    "blocks": [{"codigo": 80, "elementos": [
      {"codigo": 1, "elemento": 500, "orden": 1, "coorx": 10, "coory": 10, "ancho": 200, "altura": 150, "flags": 2}]}]
  })");
  ASSERT_TRUE(book.IsOpen()) << book.Error().toStdString();
  TBloque block;
  block.LoadFromDatabase(80);
  // The cast gives null if the block built another class, and the assertion below stops the test
  // before the pointer is used.
  auto* p = dynamic_cast<F*>(block.GetItem(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetElementName(), QStringLiteral("silla"));
  EXPECT_EQ(p->GetFunc2V(), QStringLiteral("X*X - Y*Y"));
  EXPECT_EQ(p->GetRotate(), 3);
  EXPECT_EQ(p->GetLineColor(), 0xFF0000);
  EXPECT_EQ(p->Width(), 200);
  p->Recompute();
  ASSERT_FALSE(p->Failed());
  // Eleven nodes over [-1, 1] are 0.2 apart and nine are 0.25 apart, so node (10, 4) is x = 1, y =
  // 0.
  EXPECT_EQ(p->NodeCountU(), 11);
  EXPECT_DOUBLE_EQ(p->Node(0, 0).Z, 0);   // (-1)^2 - (-1)^2
  EXPECT_NEAR(p->Node(10, 4).Z, 10, 1e-9);  // (1^2 - 0^2) * 2 * 5, x reached by steps of 0.2
}

}  // namespace
