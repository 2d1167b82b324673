// The function plot (type 25): a wire mesh of a surface z = f(x, y) or of a parametric surface
// (fx(a, b), fy(a, b), fz(a, b)), in an isometric projection, optionally turning about one axis.
//
// Every number of the plot (ranges, origin, scales, angles) is itself an expression (ExprEvaluate.h). The
// plot recomputes lazily: setters add Dirty bits, and the next paint runs exactly the pending steps, in a
// fixed order. A step that fails shows its Spanish message instead of the mesh; the failure lasts until a
// change that asks for recomputation, which runs the failed step and those after it again.
//
// Coordinates are page units; the mesh is centred in the element's rectangle. Screen y grows downwards.
#pragma once

#include "elements/CtrlDBField.h"
#include "platform/gdiplus/GdiplusTypes.h"

#include <QString>

#include <memory>
#include <vector>

class TExprEvaluate;

class TCtrlDBFunc3D : public TCtrlDBField {
 public:
  // Dirty bits, and the step each asks for, in the order the steps run.
  enum : int32_t {
    dfAllocate = 0x200,
    dfCompile = 0x100,
    dfIntervals = 0x010,
    dfOrigin = 0x020,
    dfScale = 0x040,
    dfAngles = 0x080,
    dfSetup = 0x004,
    dfCompute = 0x008,
    dfProject = 0x002,
    dfRepaint = 0x001,
    dfAll = 0x3FF,
  };
  // The most nodes along one parameter, and in all, that a mesh may have.
  static constexpr int kMaxNodesPerAxis = 1000;
  static constexpr int kMaxNodes = 250000;

  struct TPoint3 {
    double X = 0, Y = 0, Z = 0;
  };
  struct TPoint2 {
    double X = 0, Y = 0;
  };

  TCtrlDBFunc3D();
  ~TCtrlDBFunc3D() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // The element row first, then the property block.
  void LoadElement(TIBSQL& query) override;
  // Runs the pending steps, then draws the mesh or the message.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // A turning plot moves on by 1.5 degrees.
  bool Animate(uint32_t milliseconds) override;

  // Runs the pending steps without drawing (what a paint does first).
  void Recompute();
  void FreeMesh();

  // ---- Properties ----
  int GetType() const { return FType; }
  void SetType(int value);
  const QString& GetFunc2V() const { return FFunc2V; }
  void SetFunc2V(const QString& value);
  const QString& GetFuncX() const { return FFuncX; }
  void SetFuncX(const QString& value);
  const QString& GetFuncY() const { return FFuncY; }
  void SetFuncY(const QString& value);
  const QString& GetFuncZ() const { return FFuncZ; }
  void SetFuncZ(const QString& value);
  // The interval, origin, scale and angle expressions by index:
  // 0-3 IntvX1 IntvX2 IntvY1 IntvY2, 4-7 IntvA1 IntvA2 IntvB1 IntvB2, 8-10 OrigX..Z, 11-13 ScaleX..Z,
  // 14-16 AngleX..Z.
  enum TExprIndex : int {
    eIntvX1, eIntvX2, eIntvY1, eIntvY2, eIntvA1, eIntvA2, eIntvB1, eIntvB2,
    eOrigX, eOrigY, eOrigZ, eScaleX, eScaleY, eScaleZ, eAngleX, eAngleY, eAngleZ, eExprCount
  };
  const QString& GetExpr(TExprIndex index) const { return FExpr[index]; }
  void SetExpr(TExprIndex index, const QString& value);
  int GetNodesX() const { return FNodesX; }
  void SetNodesX(int value);
  int GetNodesY() const { return FNodesY; }
  void SetNodesY(int value);
  int GetNodesA() const { return FNodesA; }
  void SetNodesA(int value);
  int GetNodesB() const { return FNodesB; }
  void SetNodesB(int value);
  int GetRotate() const { return FRotate; }
  void SetRotate(int value);
  int GetPerspective() const { return FPerspective; }
  void SetPerspective(int value);
  bool GetCoefRed() const { return FCoefRed; }
  void SetCoefRed(bool value);
  TColor GetLineColor() const { return FLineColor; }
  void SetLineColor(TColor value);
  int GetLineWidth() const { return FLineWidth; }
  void SetLineWidth(int value);
  bool GetAntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool value);
  bool GetClipRect() const { return FClipRect; }
  void SetClipRect(bool value) { FClipRect = value; }
  bool GetPause() const { return FPause; }
  void SetPause(bool value) { FPause = value; }
  const QString& GetErrorMessage() const { return FErrorMessage; }

  // ---- State, for those who look inside ----
  int32_t Dirty() const { return FDirty; }
  bool Failed() const { return FFailed; }
  double GetRotation() const { return FRotation; }
  int NodeCountU() const { return FNu; }
  int NodeCountV() const { return FNv; }
  // Node (q, r) before projection, and its projected point; q < NodeCountU, r < NodeCountV.
  const TPoint3& Node(int q, int r) const { return FNodes[size_t(r) * size_t(FNu) + size_t(q)]; }
  const TPoint2& Projected(int q, int r) const { return FProjected[size_t(r) * size_t(FNu) + size_t(q)]; }
  double ZFactor() const { return FZf; }
  void GetAxes(double& a1, double& b1, double& a2, double& b2) const;
  void GetScales(double& sx, double& sy, double& sz) const;
  void GetAngles(double& ax, double& ay, double& az) const;
  // The screen point of a projected node in a rectangle centred at (cx, cy), held within the range that
  // drawing takes.
  static Gdiplus::Point ScreenPoint(int cx, int cy, const TPoint2& p);

 private:
  void AddDirty(int32_t bits);
  bool AllocateMesh();
  bool CompileFormulas();
  bool EvalIntervals();
  bool EvalOrigin();
  bool EvalScale();
  bool EvalAngles();
  void SetupProjection();
  bool ComputePoints();
  void ProjectPoints();
  // A constant expression; false when it does not compile or fails while it runs.
  bool Eval(TExprIndex index, double& value);
  static bool OrderInterval(double& a, double& b);
  void SetAxes(double angle1, double k1, double angle2, double k2);
  void RotatePoint(double& x, double& y, double& z, double c, double s) const;

  int32_t FType = 0;
  QString FFunc2V, FFuncX, FFuncY, FFuncZ;
  QString FExpr[eExprCount];
  int32_t FNodesX = 0, FNodesY = 0, FNodesA = 0, FNodesB = 0;
  int32_t FRotate = 0;
  int32_t FPerspective = 0;
  bool FCoefRed = false;
  TColor FLineColor = 0;
  int32_t FLineWidth = 0;
  bool FAntiAlias = false;
  bool FClipRect = false;
  bool FPause = false;

  int FNu = 0, FNv = 0;
  double FUFrom = 0, FUTo = 0, FDu = 0, FVFrom = 0, FVTo = 0, FDv = 0;
  double FA1 = 0, FB1 = 0, FA2 = 0, FB2 = 0;
  double FZf = 0;
  double FRotation = 0;
  double FOx = 0, FOy = 0, FOz = 0, FSx = 0, FSy = 0, FSz = 0;
  double FAx = 0, FAy = 0, FAz = 0;
  std::unique_ptr<TExprEvaluate> FFormulas;
  std::unique_ptr<TExprEvaluate> FConstants;
  std::vector<TPoint3> FNodes;
  std::vector<TPoint2> FProjected;
  std::vector<Gdiplus::Point> FPolyline;
  int32_t FDirty = dfAll;
  QString FErrorMessage;
  bool FFailed = false;
};
