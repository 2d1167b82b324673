/*
 * Draws a wire-frame plot of a function of two variables (type 0) or of a parametric surface (type
 * 1). Setters do not compute anything; they add bits to FDirty, and Recompute later runs the
 * pending steps in a fixed order, from mesh and formulas through the constants to the 3D nodes and
 * their 2D projection. Paint calls Recompute and then draws the mesh as rows and columns, or the
 * error text of the step that failed. Animate advances the turning angle and asks for a new
 * projection, so a turning plot does not evaluate its formulas again.
 */
#include "elements/CtrlDBFunc3D.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "elements/ExprEvaluate.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// The order must match TExprIndex, because saving and loading both use the index into this table
// to find the expression.
const char16_t* const kExprKeys[] = {u"IntvX1", u"IntvX2", u"IntvY1", u"IntvY2", u"IntvA1", u"IntvA2",
                                     u"IntvB1", u"IntvB2", u"OrigX",  u"OrigY",  u"OrigZ",  u"ScaleX",
                                     u"ScaleY", u"ScaleZ", u"AngleX", u"AngleY", u"AngleZ"};

// The bits each expression's change adds: intervals, origin, scale, angles.
int32_t ExprBits(int index) {
  // The comparisons work upwards, so they depend on the enum keeping intervals, origin, scale and
  // angles in this order. All four values share 0x0B and differ in one further bit: index 2
  // (IntvY1) gives 0x1B, index 9 (OrigY) gives 0x2B.
  if (index <= TCtrlDBFunc3D::eIntvB2) return 0x1B;
  if (index <= TCtrlDBFunc3D::eOrigZ) return 0x2B;
  if (index <= TCtrlDBFunc3D::eScaleZ) return 0x4B;
  return 0x8B;
}

// Drawing takes integer points; farther than this a point is held at the edge (a plot that reaches so far
// is steep beyond what any page shows).
constexpr double kScreenLimit = 1 << 23;

}  // namespace

// Two evaluators are kept so that the compiled formulas of one stay apart from the constant
// expressions worked out by the other.
TCtrlDBFunc3D::TCtrlDBFunc3D()
    : TCtrlDBField(25), FFormulas(std::make_unique<TExprEvaluate>()), FConstants(std::make_unique<TExprEvaluate>()) {}

TCtrlDBFunc3D::~TCtrlDBFunc3D() { FreeMesh(); }

QString TCtrlDBFunc3D::GetClassName() const { return QStringLiteral("TCtrlDBFunc3D"); }

// ---------------------------------------------------------------------------------------------------------
// Properties

void TCtrlDBFunc3D::AddDirty(int32_t bits) {
  // Bits are added, not replaced, so several changes before the next paint are handled by a single
  // recomputation. A pure repaint, such as a new line colour, leaves a failed plot showing its
  // message.
  FDirty |= bits;
  // A change that asks for recomputation gives a failed plot another chance.
  if (bits & ~dfRepaint) FFailed = false;
}

void TCtrlDBFunc3D::SetType(int value) {
  if (value == FType) return;
  FType = value;
  AddDirty(dfAll);
}

// The text is not compiled or checked here; a faulty formula shows up as an error message at the
// next recomputation. The same holds for the three parametric formulas.
void TCtrlDBFunc3D::SetFunc2V(const QString& value) {
  if (value == FFunc2V) return;
  FFunc2V = value;
  AddDirty(0x10B);
}

void TCtrlDBFunc3D::SetFuncX(const QString& value) {
  if (value == FFuncX) return;
  FFuncX = value;
  AddDirty(0x10B);
}

void TCtrlDBFunc3D::SetFuncY(const QString& value) {
  if (value == FFuncY) return;
  FFuncY = value;
  AddDirty(0x10B);
}

void TCtrlDBFunc3D::SetFuncZ(const QString& value) {
  if (value == FFuncZ) return;
  FFuncZ = value;
  AddDirty(0x10B);
}

void TCtrlDBFunc3D::SetExpr(TExprIndex index, const QString& value) {
  // An index outside the table is ignored, as is an unchanged text.
  if (index < 0 || index >= eExprCount || value == FExpr[index]) return;
  FExpr[index] = value;
  AddDirty(ExprBits(index));
}

// Any count is accepted and stored as given; AllocateMesh decides whether it can be used.
void TCtrlDBFunc3D::SetNodesX(int value) {
  if (value == FNodesX) return;
  FNodesX = value;
  AddDirty(0x20B);
}

void TCtrlDBFunc3D::SetNodesY(int value) {
  if (value == FNodesY) return;
  FNodesY = value;
  AddDirty(0x20B);
}

void TCtrlDBFunc3D::SetNodesA(int value) {
  if (value == FNodesA) return;
  FNodesA = value;
  AddDirty(0x20B);
}

void TCtrlDBFunc3D::SetNodesB(int value) {
  if (value == FNodesB) return;
  FNodesB = value;
  AddDirty(0x20B);
}

// A repaint is enough here, because Animate asks for a new projection while an axis is chosen.
// Setting 0 leaves the plot at its last angle until something else projects it again.
void TCtrlDBFunc3D::SetRotate(int value) {
  if (value == FRotate) return;
  FRotate = value;
  AddDirty(dfRepaint);
}

void TCtrlDBFunc3D::SetPerspective(int value) {
  if (value == FPerspective) return;
  FPerspective = value;
  AddDirty(0x7);
}

void TCtrlDBFunc3D::SetCoefRed(bool value) {
  if (value == FCoefRed) return;
  FCoefRed = value;
  AddDirty(0x7);
}

void TCtrlDBFunc3D::SetLineColor(TColor value) {
  if (value == FLineColor) return;
  FLineColor = value;
  AddDirty(dfRepaint);
}

void TCtrlDBFunc3D::SetLineWidth(int value) {
  if (value == FLineWidth) return;
  FLineWidth = value;
  AddDirty(dfRepaint);
}

void TCtrlDBFunc3D::SetAntiAlias(bool value) {
  if (value == FAntiAlias) return;
  FAntiAlias = value;
  AddDirty(dfRepaint);
}

// These are results of the last recomputation, so a change made since then is not in them until
// the next one. This also goes for the two getters below.
void TCtrlDBFunc3D::GetAxes(double& a1, double& b1, double& a2, double& b2) const {
  a1 = FA1;
  b1 = FB1;
  a2 = FA2;
  b2 = FB2;
}

// The values include the factor of EvalScale: an expression of 2 is returned as 10.
void TCtrlDBFunc3D::GetScales(double& sx, double& sy, double& sz) const {
  sx = FSx;
  sy = FSy;
  sz = FSz;
}

// Radians, not the degrees the expressions are written in: 90 is returned as about 1.5708.
void TCtrlDBFunc3D::GetAngles(double& ax, double& ay, double& az) const {
  ax = FAx;
  ay = FAy;
  az = FAz;
}

// ---------------------------------------------------------------------------------------------------------
// Stored form

void TCtrlDBFunc3D::WriteProperties(TProjectStream* writer) {
  TCtrlDBField::WriteProperties(writer);
  writer->WriteInteger(u"Type", FType);
  writer->WriteString(u"Func2V", FFunc2V);
  writer->WriteString(u"FuncX", FFuncX);
  writer->WriteString(u"FuncY", FFuncY);
  writer->WriteString(u"FuncZ", FFuncZ);
  // Expressions are saved as text, not as values, so that something like "2*3" comes back as it
  // was written.
  for (int i = 0; i < eExprCount; ++i) writer->WriteString(QStringView(kExprKeys[i]), FExpr[i]);
  writer->WriteInteger(u"NodesX", FNodesX);
  writer->WriteInteger(u"NodesY", FNodesY);
  writer->WriteInteger(u"NodesA", FNodesA);
  writer->WriteInteger(u"NodesB", FNodesB);
  writer->WriteInteger(u"Rotate", FRotate);
  writer->WriteInteger(u"Perspective", FPerspective);
  writer->WriteBool(u"CoefRed", FCoefRed);
  writer->WriteColor(u"LineColor", FLineColor);
  writer->WriteInteger(u"LineWidth", FLineWidth);
  writer->WriteBool(u"AntiAlias", FAntiAlias);
  writer->WriteBool(u"ClipRect", FClipRect);
}

// Values go through the setters, so whatever is read also marks the steps it affects.
void TCtrlDBFunc3D::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Type") return SetType(ParseIntValue(value));
  if (key == u"Func2V") return SetFunc2V(DecodeTextValue(value));
  if (key == u"FuncX") return SetFuncX(DecodeTextValue(value));
  if (key == u"FuncY") return SetFuncY(DecodeTextValue(value));
  if (key == u"FuncZ") return SetFuncZ(DecodeTextValue(value));
  // Expression keys are found by their place in the table; a key that matches nothing here or
  // below goes to the base class.
  for (int i = 0; i < eExprCount; ++i)
    if (key == QStringView(kExprKeys[i])) return SetExpr(TExprIndex(i), DecodeTextValue(value));
  if (key == u"NodesX") return SetNodesX(ParseIntValue(value));
  if (key == u"NodesY") return SetNodesY(ParseIntValue(value));
  if (key == u"NodesA") return SetNodesA(ParseIntValue(value));
  if (key == u"NodesB") return SetNodesB(ParseIntValue(value));
  if (key == u"Rotate") return SetRotate(ParseIntValue(value));
  if (key == u"Perspective") return SetPerspective(ParseIntValue(value));
  if (key == u"CoefRed") return SetCoefRed(ParseBoolValue(value));
  if (key == u"LineColor") return SetLineColor(ParseColorValue(value));
  if (key == u"LineWidth") return SetLineWidth(ParseIntValue(value));
  if (key == u"AntiAlias") return SetAntiAlias(ParseBoolValue(value));
  if (key == u"ClipRect") return SetClipRect(ParseBoolValue(value));
  TCtrlDBField::ReadProperty(key, value);
}

void TCtrlDBFunc3D::LoadElement(TIBSQL& query) {
  // The row comes first, because its options name the code page in which the property block is
  // then read.
  TCtrlDBField::LoadElement(query);
  LoadContent(query);
}

// ---------------------------------------------------------------------------------------------------------
// The steps

void TCtrlDBFunc3D::FreeMesh() {
  FNodes = {};
  FProjected = {};
  FPolyline = {};
  // With the points gone, the steps that build and fill them must be pending, whoever called this.
  FDirty |= 0x20B;
}

bool TCtrlDBFunc3D::AllocateMesh() {
  // This also marks the computing and projecting steps, which come later in Recompute's order and
  // therefore fill the new mesh in the same pass.
  FreeMesh();
  if (FType == 0) {
    FNu = FNodesX;
    FNv = FNodesY;
  } else if (FType == 1) {
    FNu = FNodesA;
    FNv = FNodesB;
  }
  // Bounded before anything is reserved: a stored count of millions is no mesh a page can show.
  if (FNu <= 1 || FNv <= 1 || FNu > kMaxNodesPerAxis || FNv > kMaxNodesPerAxis ||
      int64_t(FNu) * int64_t(FNv) > kMaxNodes)
    return false;
  FNodes.assign(size_t(FNu) * size_t(FNv), TPoint3());
  FProjected.assign(size_t(FNu) * size_t(FNv), TPoint2());
  // One buffer serves both rows and columns, so it has the longer length: a mesh of 40 by 25 has
  // 1000 nodes and a buffer of 40 points.
  FPolyline.assign(size_t(std::max(FNu, FNv)), Gdiplus::Point());
  return true;
}

bool TCtrlDBFunc3D::CompileFormulas() {
  if (FType == 0) return FFormulas->CompileSurface(FFunc2V);
  if (FType == 1) return FFormulas->CompileParametric(FFuncX, FFuncY, FFuncZ);
  return false;
}

bool TCtrlDBFunc3D::Eval(TExprIndex index, double& value) {
  try {
    return FConstants->EvalConstant(FExpr[index], value);
  } catch (const Exception&) {
    return false;  // "1/0" and its kind fail the step like a formula that does not compile
  }
}

bool TCtrlDBFunc3D::OrderInterval(double& a, double& b) {
  // Written as a negated comparison so that a NaN difference fails too. Reversed limits are
  // allowed: 5 and -5 become -5 and 5, while two limits at most 0.0001 apart are refused.
  if (!(std::fabs(b - a) > 0.0001)) return false;
  if (a > b) std::swap(a, b);
  return true;
}

bool TCtrlDBFunc3D::EvalIntervals() {
  // The four limits are taken as consecutive indexes from the first, so the enum must keep the
  // pairs in the order of kExprKeys.
  const int first = FType == 0 ? eIntvX1 : eIntvA1;
  if (!Eval(TExprIndex(first), FUFrom) || !Eval(TExprIndex(first + 1), FUTo) ||
      !Eval(TExprIndex(first + 2), FVFrom) || !Eval(TExprIndex(first + 3), FVTo))
    return false;
  if (!OrderInterval(FUFrom, FUTo) || !OrderInterval(FVFrom, FVTo)) return false;
  // A row of n nodes has n - 1 gaps: from -10 to 10 with 21 nodes the step is 1, and both ends get
  // a node. The counts come from AllocateMesh, which has to run first.
  FDu = (FUTo - FUFrom) / (FNu - 1);
  FDv = (FVTo - FVFrom) / (FNv - 1);
  return true;
}

bool TCtrlDBFunc3D::EvalOrigin() { return Eval(eOrigX, FOx) && Eval(eOrigY, FOy) && Eval(eOrigZ, FOz); }

bool TCtrlDBFunc3D::EvalScale() {
  if (!Eval(eScaleX, FSx) || !Eval(eScaleY, FSy) || !Eval(eScaleZ, FSz)) return false;
  // The factor is applied to the scale alone. With a scale of 2 and an origin of 7, a value of 3
  // lands at 3 * 10 + 7 = 37.
  FSx *= 5;
  FSy *= 5;
  FSz *= 5;
  return true;
}

bool TCtrlDBFunc3D::EvalAngles() {
  if (!Eval(eAngleX, FAx) || !Eval(eAngleY, FAy) || !Eval(eAngleZ, FAz)) return false;
  FAx *= kPi / 180;
  FAy *= kPi / 180;
  FAz *= kPi / 180;
  return true;
}

void TCtrlDBFunc3D::SetAxes(double angle1, double k1, double angle2, double k2) {
  // The minus sign makes angles beyond 90 degrees give positive values: 120 degrees with k = 1
  // gives FA1 = 0.5 and FB1 = 0.866.
  FA1 = -k1 * std::cos(angle1 * kPi / 180);
  FB1 = k1 * std::sin(angle1 * kPi / 180);
  FA2 = -k2 * std::cos(angle2 * kPi / 180);
  FB2 = k2 * std::sin(angle2 * kPi / 180);
}

void TCtrlDBFunc3D::SetupProjection() {
  if (FPerspective == 0) {
    // Both ground axes lie at 120 degrees and share one factor with the z axis, which makes the
    // view isometric. With FCoefRed the factor is about 0.816, so lengths shrink alike in all
    // three directions.
    const double k = FCoefRed ? std::sqrt(2.0 / 3.0) : 1.0;
    SetAxes(120, k, 120, k);
    FZf = k;
  } else {
    FZf = 1.0;
  }
}

bool TCtrlDBFunc3D::ComputePoints() {
  // New points start from angle 0, so a turning plot begins its turn afresh after a change.
  FRotation = 0;
  try {
    double v = FVFrom;
    for (int r = 0; r < FNv; ++r) {
      // u starts again for each row while v moves on by one step per row.
      double u = FUFrom;
      for (int q = 0; q < FNu; ++q) {
        // Nodes are stored row by row, the layout the projection keeps: with 40 nodes in a row,
        // node 3 of row 2 has index 83.
        TPoint3& node = FNodes[size_t(r) * size_t(FNu) + size_t(q)];
        if (FType == 0) {
          const double z = FFormulas->EvalSurface(u, v);
          node = {u * FSx + FOx, v * FSy + FOy, z * FSz + FOz};
        } else {
          double x, y, z;
          FFormulas->EvalParametric(u, v, x, y, z);
          node = {x * FSx + FOx, y * FSy + FOy, z * FSz + FOz};
        }
        u += FDu;
      }
      v += FDv;
    }
  } catch (const Exception&) {
    // A formula error part way leaves the mesh half filled. It is not drawn, because the step
    // fails and Paint then shows the message.
    return false;
  }
  return true;
}

// The table as the plots were made against (a reflection rather than a turn: a turning plot starts
// mirrored).
void TCtrlDBFunc3D::RotatePoint(double& x, double& y, double& z, double c, double s) const {
  // Both formulas need the old coordinates, so these are copied before the references are
  // overwritten. At angle 0, axis 1 leaves y as it is and turns z = 10 into -10; at 90 degrees y =
  // 0, z = 10 becomes y = 10, z = 0.
  const double ox = x, oy = y, oz = z;
  switch (FRotate) {
    case 1:
      y = oy * c + oz * s;
      z = oy * s - oz * c;
      break;
    case 2:
      x = ox * c + oz * s;
      z = ox * s - oz * c;
      break;
    case 3:
      x = ox * c + oy * s;
      y = ox * s - oy * c;
      break;
    default: break;
  }
}

void TCtrlDBFunc3D::ProjectPoints() {
  const double c = std::cos(FRotation), s = std::sin(FRotation);
  for (size_t i = 0; i < FNodes.size(); ++i) {
    // The turn works on copies and always starts from the stored nodes, so rounding errors do not
    // build up from frame to frame.
    double x = FNodes[i].X, y = FNodes[i].Y, z = FNodes[i].Z;
    RotatePoint(x, y, z, c, s);
    // With factor 1 and no turn, the node (10, 0, 0) is projected to about (8.66, 5).
    FProjected[i] = {x * FB1 - y * FB2, x * FA1 + y * FA2 - z * FZf};
  }
}

void TCtrlDBFunc3D::Recompute() {
  // Without this, a faulty formula would be tried again at each paint.
  if (FFailed) return;  // until a change asks again
  struct TStep {
    int32_t Bit;
    const char16_t* Message;  // null: the step does not fail
  };
  // The order is one of dependence: intervals need the node counts, computing needs the mesh,
  // formulas, intervals, origin and scale, and projecting needs the axes and the computed nodes. A
  // new step must go after those whose results it uses.
  static const TStep kSteps[] = {
      {dfAllocate, u"El número de nodos es incorrecto."}, {dfCompile, nullptr},
      {dfIntervals, u"Error en los intervalos"},          {dfOrigin, u"Error en las coordenadas del Origen"},
      {dfScale, u"Error en la Escala"},                   {dfAngles, u"Error en el Ángulo de giro"},
      {dfSetup, nullptr},                                 {dfCompute, u"Error durante los cálculos"},
      {dfProject, nullptr},
  };
  for (const TStep& step : kSteps) {
    // The live flags are tested, not a copy taken before the loop, because AllocateMesh adds bits
    // for later steps while the loop runs.
    if (!(FDirty & step.Bit)) continue;
    bool ok = true;
    switch (step.Bit) {
      case dfAllocate: ok = AllocateMesh(); break;
      case dfCompile: ok = CompileFormulas(); break;
      case dfIntervals: ok = EvalIntervals(); break;
      case dfOrigin: ok = EvalOrigin(); break;
      case dfScale: ok = EvalScale(); break;
      case dfAngles: ok = EvalAngles(); break;
      case dfSetup: SetupProjection(); break;
      case dfCompute: ok = ComputePoints(); break;
      case dfProject: ProjectPoints(); break;
      default: break;
    }
    if (!ok) {
      // The failed step and those after it stay pending for the change that mends it.
      FFailed = true;
      // This step has no message in the table because its wording depends on the type of plot.
      if (step.Bit == dfCompile) {
        if (FType == 0) FErrorMessage = QStringLiteral("Error en la función de 2 variables");
        else if (FType == 1) FErrorMessage = QStringLiteral("Error en las ecuaciones paramétricas");
      } else {
        FErrorMessage = QString::fromUtf16(step.Message);
      }
      return;
    }
    // The bit goes only after success, one step at a time. The repaint bit is not in the table and
    // stays set until Paint clears it.
    FDirty &= ~step.Bit;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

Gdiplus::Point TCtrlDBFunc3D::ScreenPoint(int cx, int cy, const TPoint2& p) {
  // Clamping comes before the conversion, since a double outside the range of int has no defined
  // result. Fractions are cut towards zero.
  const auto clamp = [](double v) { return int(std::trunc(std::clamp(v, -kScreenLimit, kScreenLimit))); };
  // Plot y grows upwards and screen y downwards, hence the subtraction: with the centre at (100,
  // 100), the point (8.66, 5) lands at (108, 95).
  const double x = double(cx) + p.X, y = double(cy) - p.Y;
  // NaN cannot reach here (every formula result is finite), but a sum of huge values may overflow.
  return Gdiplus::Point(clamp(std::isfinite(x) ? x : 0), clamp(std::isfinite(y) ? y : 0));
}

void TCtrlDBFunc3D::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  // Runs before the test for a null surface, so a call without one still brings the mesh up to
  // date.
  Recompute();
  if (!g) return;
  const int l = FLeft - originX, t = FTop - originY, w = FWidth, h = FHeight;
  if (FFailed) {
    Gdiplus::SolidBrush brush(Gdiplus::Color(ColorToArgb(FLineColor, 255)));
    g->DrawString(FErrorMessage, int(FErrorMessage.size()), SmallBoldFont,
                  Gdiplus::RectF(float(l + 4), float(t + 4), float(w - 8), float(h - 8)), nullptr, &brush);
    FDirty &= ~dfRepaint;  // the steps still pending wait for a change
    return;
  }
  FDirty = 0;
  // The plot's zero point is the middle of the element, not its corner.
  const int cx = l + w / 2, cy = t + h / 2;
  Gdiplus::Pen pen(Gdiplus::Color(ColorToArgb(FLineColor, 255)), Gdiplus::REAL(FLineWidth));
  // The surface belongs to the caller, so its smoothing mode is remembered here and put back at
  // the end.
  const Gdiplus::SmoothingMode smoothing = g->GetSmoothingMode();
  if (FAntiAlias) g->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  std::unique_ptr<Gdiplus::Region> clip;
  if (FClipRect) {
    clip = std::make_unique<Gdiplus::Region>();
    // The caller's clip is saved before it is narrowed to the element. Intersecting keeps the
    // caller's own limits in force during the drawing.
    g->GetClip(clip.get());
    g->IntersectClip(Gdiplus::RectF(float(l), float(t), float(w), float(h)));
  }
  // Rows first, then columns through the same nodes; together they form the wire mesh. The shared
  // buffer is refilled for each line.
  for (int r = 0; r < FNv; ++r) {
    for (int q = 0; q < FNu; ++q) FPolyline[size_t(q)] = ScreenPoint(cx, cy, Projected(q, r));
    g->DrawLines(&pen, FPolyline.data(), FNu);
  }
  for (int q = 0; q < FNu; ++q) {
    for (int r = 0; r < FNv; ++r) FPolyline[size_t(r)] = ScreenPoint(cx, cy, Projected(q, r));
    g->DrawLines(&pen, FPolyline.data(), FNv);
  }
  if (clip) g->SetClip(clip.get());
  if (FAntiAlias) g->SetSmoothingMode(smoothing);
}

bool TCtrlDBFunc3D::Animate(uint32_t /*milliseconds*/) {
  if (FRotate != 0) {
    // A fixed 1.5 degrees per call, whatever time has passed, so a full turn takes 240 calls.
    FRotation += kPi / 120;
    // Asks for projection and repaint but not for computing, which would also set the angle back
    // to 0.
    FDirty |= 0x3;
  }
  // A failed plot keeps its pending steps until a change: only a repaint is asked for.
  return FFailed ? (FDirty & dfRepaint) != 0 : FDirty != 0;
}
