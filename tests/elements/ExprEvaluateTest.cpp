// The evaluator of plot formulas: constants, surface and parametric formulas, what they may name, and
// what raises while they run.
#include "elements/ExprEvaluate.h"

#include "platform/rtl/SysUtils.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ExprEvaluate, ConstantsSeePiAndTheGlobalUnit) {
  TExprEvaluate e;
  const struct {
    const char* Text;
    double Value;
  } rows[] = {
      {"2*pi", 6.283185307179586}, {"sqrt(2) * Sqrt(2)", 2.0000000000000004}, {"-3 + 10 div 4 * 2", 1},
      {"Power(2, 0.5) - Sqrt(2)", 0},  {"R + 1", 1},  // R is the variable the value goes to
      {"Max(1, 2.5) + Abs(-1) + Round(2.5)", 5.5},  {"  7  ", 7},
  };
  for (const auto& r : rows) {
    double v = -1;
    ASSERT_TRUE(e.EvalConstant(QString::fromUtf8(r.Text), v)) << r.Text << ": " << e.ErrorMsg().toStdString();
    EXPECT_DOUBLE_EQ(v, r.Value) << r.Text;
  }
  double exact = 0;
  ASSERT_TRUE(e.EvalConstant(QStringLiteral("2*pi"), exact));
  EXPECT_EQ(exact, 6.283185307179586);
}

TEST(ExprEvaluate, WhatDoesNotCompileGivesFalseAndZero) {
  TExprEvaluate e;
  // Empty, unknown names, statements after the expression, functions with side effects, a formula of
  // another kind, and a text that would close the program early if it were spliced into one.
  for (const char* text : {"", "   ", "foo", "X + 1", "0; ShowMessage('x'); R:= 0", "ShowMessage('x')",
                           "Random(5)", "1 2", "2 *", "1; end. begin R := 5", "(1", "R := 3", "'a' +"}) {
    double v = 42;
    EXPECT_FALSE(e.EvalConstant(QString::fromUtf8(text), v)) << text;
    EXPECT_EQ(v, 0) << text;
  }
}

TEST(ExprEvaluate, RunErrorsRaise) {
  TExprEvaluate e;
  double v = 0;
  for (const char* text : {"1/0", "1 div 0", "Ln(0)", "Sqrt(-1)", "Exp(1000)", "ArcSin(2)", "1e308 * 10", "'a'"})
    EXPECT_THROW(e.EvalConstant(QString::fromUtf8(text), v), Exception) << text;
  // The evaluator goes on working after an error.
  EXPECT_TRUE(e.EvalConstant(QStringLiteral("1/4"), v));
  EXPECT_EQ(v, 0.25);
}

TEST(ExprEvaluate, SurfacesSeeXAndYOnly) {
  TExprEvaluate e;
  ASSERT_TRUE(e.CompileSurface(QStringLiteral("sin(sqrt(X*X + y*y)) + pi")));
  EXPECT_DOUBLE_EQ(e.EvalSurface(3, 4), std::sin(5.0) + M_PI);
  EXPECT_DOUBLE_EQ(e.EvalSurface(0, 0), M_PI);  // X and Y are set anew each time
  double x = 0, y = 0, z = 0;
  EXPECT_THROW(e.EvalParametric(1, 2, x, y, z), Exception);
  for (const char* text : {"A + B", "X + W", "", "X; Y"}) EXPECT_FALSE(e.CompileSurface(QString::fromUtf8(text))) << text;
  EXPECT_THROW(e.EvalSurface(1, 1), Exception);  // nothing compiled
  ASSERT_TRUE(e.CompileSurface(QStringLiteral("1 / (X - Y)")));
  EXPECT_THROW(e.EvalSurface(2, 2), Exception);
  EXPECT_EQ(e.EvalSurface(3, 2), 1.0);
}

TEST(ExprEvaluate, ParametricFormulasRunInOrderXYZ) {
  TExprEvaluate e;
  ASSERT_TRUE(e.CompileParametric(QStringLiteral("A + B"), QStringLiteral("X * 10"), QStringLiteral("X + Y + Z")));
  double x = 0, y = 0, z = 0;
  e.EvalParametric(1, 2, x, y, z);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 30);  // the new X
  EXPECT_EQ(z, 33);  // Z was 0 before its own formula
  e.EvalParametric(0, 0, x, y, z);
  EXPECT_EQ(z, 0 + 0 + 33);  // ... and keeps its last value for the next node
  EXPECT_FALSE(e.CompileParametric(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
  EXPECT_FALSE(e.CompileParametric(QStringLiteral("A"), QString(), QStringLiteral("B")));
}

}  // namespace
