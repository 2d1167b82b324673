// TExprEvaluate: the formulas of a function plot turned into numbers through the script engine.
//
// A formula is never made into program text: each is read alone as one expression of the Pascal grammar
// that must end where its text ends, and assigned to its variable by the program the engine builds. A
// constant expression sees R and pi; a surface formula X, Y and Z; parametric formulas X, Y, Z, A and B,
// assigned in the order X, Y, Z (so the formula of Y may use the new X). Formulas may call the functions of
// the global unit that have no side effects, and nothing else.
//
// A formula that does not compile gives false; one that fails while it runs (division by zero, a result
// that is not finite, an argument outside a function's domain) raises Exception with the engine's message.
// User-interface thread only: an evaluator keeps state between compiling and running.
#pragma once

#include "platform/script/Script.h"

#include <QString>

class TExprEvaluate : public TfsScript {
 public:
  TExprEvaluate();

  // Runs the expression; false, and value 0, when it does not compile.
  bool EvalConstant(const QString& expression, double& value);
  bool CompileSurface(const QString& formula);
  bool CompileParametric(const QString& fx, const QString& fy, const QString& fz);
  // Only after a successful compilation of the matching kind.
  double EvalSurface(double x, double y);
  void EvalParametric(double a, double b, double& x, double& y, double& z);

 private:
  void Run();
  void FindHandles();

  TfsValue* FX = nullptr;
  TfsValue* FY = nullptr;
  TfsValue* FZ = nullptr;
  TfsValue* FA = nullptr;
  TfsValue* FB = nullptr;
};
