/*
 * Compiles formulas once and then runs the program again for each point, passing numbers through
 * variable handles. The compile methods look the handles up; the Eval methods write the inputs,
 * run and read the results. The handles also record which kind of formula was compiled last.
 */
#include "elements/ExprEvaluate.h"

#include "platform/rtl/SysUtils.h"

TExprEvaluate::TExprEvaluate() {
  SetParent(fsGlobalUnit());
  AddConst(QStringLiteral("pi"), QStringLiteral("Double"), TfsValue(3.141592653589793));
}

void TExprEvaluate::Run() {
  if (!Execute()) throw Exception(ErrorMsg());
}

void TExprEvaluate::FindHandles() {
  FX = FindVariable(QStringLiteral("X"));
  FY = FindVariable(QStringLiteral("Y"));
  FZ = FindVariable(QStringLiteral("Z"));
  FA = FindVariable(QStringLiteral("A"));
  FB = FindVariable(QStringLiteral("B"));
}

bool TExprEvaluate::EvalConstant(const QString& expression, double& value) {
  // Null handles make EvalSurface and EvalParametric throw until formulas of their kind are
  // compiled again.
  FX = FY = FZ = FA = FB = nullptr;
  if (!CompileFormulas({QStringLiteral("R")}, {{QStringLiteral("R"), expression}})) {
    value = 0;
    return false;
  }
  Run();
  value = FindVariable(QStringLiteral("R"))->Float();
  return true;
}

bool TExprEvaluate::CompileSurface(const QString& formula) {
  const bool ok = CompileFormulas({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")},
                                  {{QStringLiteral("Z"), formula}});
  FindHandles();
  return ok;
}

bool TExprEvaluate::CompileParametric(const QString& fx, const QString& fy, const QString& fz) {
  const bool ok = CompileFormulas(
      {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("B")},
      {{QStringLiteral("X"), fx}, {QStringLiteral("Y"), fy}, {QStringLiteral("Z"), fz}});
  FindHandles();
  return ok;
}

double TExprEvaluate::EvalSurface(double x, double y) {
  // X, Y and Z exist in a parametric program too, so a set FA is what tells that kind apart and
  // refuses it here.
  if (!FX || !FY || !FZ || FA) throw Exception(QStringLiteral("No surface formula has been compiled"));
  FX->SetFloat(x);
  FY->SetFloat(y);
  Run();
  return FZ->Float();
}

void TExprEvaluate::EvalParametric(double a, double b, double& x, double& y, double& z) {
  if (!FA || !FB) throw Exception(QStringLiteral("No parametric formulas have been compiled"));
  FA->SetFloat(a);
  FB->SetFloat(b);
  // When the run throws, x, y and z still hold the caller's old values.
  Run();
  x = FX->Float();
  y = FY->Float();
  z = FZ->Float();
}
