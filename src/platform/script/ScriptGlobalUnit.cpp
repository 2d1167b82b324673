// The global unit: math, text and conversion functions, and ShowMessage. Nothing here reaches files,
// processes, the network or other programs.
#include "platform/script/ScriptCode.h"

#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>
#include <random>

namespace fs {

namespace {

// Registers one native function. The declaration text is the single source for its name and
// parameters: MakeHostMethod parses it, and the item then takes its name from the parsed method.
void Add(TfsScript& unit, const char16_t* syntax, TNativeFn fn, bool pure) {
  auto item = std::make_unique<THostItem>();
  item->Kind = THostItem::kMethod;
  item->Method = MakeHostMethod(unit, QString::fromUtf16(syntax));
  item->Method->Native = fn;
  item->Method->Pure = pure;
  item->Name = item->Method->Name;
  // The unit takes ownership here, so the item has to be filled in completely before this call.
  unit.AddNativeItem(std::move(item));
}

// A function of one double; a result that is not finite (a value outside the domain) is an error.
void AddMath(TfsScript& unit, const char16_t* name, TMathFn fn) {
  auto item = std::make_unique<THostItem>();
  item->Kind = THostItem::kMethod;
  // A table name such as Sqrt becomes "function Sqrt(X: Double): Double", so the math table needs
  // no declarations of its own. The function goes into Math instead of Native, because it takes a
  // plain double and not a TNativeCall.
  item->Method = MakeHostMethod(unit, QStringLiteral("function %1(X: Double): Double").arg(QString::fromUtf16(name)));
  item->Method->Math = fn;
  item->Method->Pure = true;
  item->Name = item->Method->Name;
  unit.AddNativeItem(std::move(item));
}

[[noreturn]] void Invalid(const TNativeCall& c) { Raise(QStringLiteral("Invalid floating point operation"), c.Pos); }

// Turns a whole-valued double into an Int64 for Round, Trunc, Ceil and Floor. The lower bound is
// allowed because -2^63 is itself an Int64; the upper one is excluded because 2^63 is one too
// many. The test is written as a negated "in range", since NaN fails both comparisons and so is
// refused as well.
int64_t ToInt64(double d, const TNativeCall& c) {
  // Beyond the 64-bit range (and NaN) there is no integer to give.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) Invalid(c);
  return int64_t(d);
}

// Replaces the result by NaN when the argument is outside the domain, which the check for finite
// results then reports. The math function has already run by then, and what it returned is
// dropped.
double Domain(double x, bool ok) { return ok ? x : std::numeric_limits<double>::quiet_NaN(); }

// Each thread has its own engine, seeded at its first use, so threads share no state here and need
// no lock.
std::mt19937_64& Random() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

// Gives the display text shared by VarToStr and ShowMessage. Null becomes an empty text, while
// arrays and objects give a fixed word instead of their contents.
QString Text(const TfsValue& v) {
  switch (v.Kind()) {
    case TfsValue::vkNull: return QString();
    case TfsValue::vkBool: return v.Bool() ? QStringLiteral("True") : QStringLiteral("False");
    case TfsValue::vkInt: return IntToStr(v.Int());
    case TfsValue::vkFloat: return FloatToStr(v.Float());
    case TfsValue::vkString: return v.Str();
    case TfsValue::vkArray: return QStringLiteral("(array)");
    case TfsValue::vkObject: return QStringLiteral("(object)");
  }
  return QString();
}

TfsValue Checked(TNativeCall& c, QString text) {
  // The size is passed in bytes: a QString holds two for each UTF-16 unit.
  c.Run.CheckSize(2 * int64_t(text.size()), c.Pos);
  return TfsValue(std::move(text));
}

// ---- Numbers ----

TfsValue Abs(TNativeCall& c) {
  const TfsValue& v = c.Args[0];
  // An integer stays an integer. The negation is done unsigned because the lowest Int64 has no
  // positive counterpart: it wraps back to itself, where a signed negation would be undefined
  // behaviour.
  if (v.Kind() == TfsValue::vkInt) return v.Int() < 0 ? int64_t(0 - uint64_t(v.Int())) : v.Int();
  return std::fabs(v.AsFloat());
}

TfsValue Sqr(TNativeCall& c) {
  const TfsValue& v = c.Args[0];
  // Integer squares wrap modulo 2^64 and raise no error: 4294967296 squared gives 0. Doubles go
  // through CheckFloat instead.
  if (v.Kind() == TfsValue::vkInt) return int64_t(uint64_t(v.Int()) * uint64_t(v.Int()));
  return CheckFloat(v.AsFloat() * v.AsFloat(), c.Pos);
}

TfsValue Round(TNativeCall& c) { return ToInt64(std::nearbyint(c.Args[0].Float()), c); }
TfsValue Trunc(TNativeCall& c) { return ToInt64(std::trunc(c.Args[0].Float()), c); }
TfsValue Ceil(TNativeCall& c) { return ToInt64(std::ceil(c.Args[0].Float()), c); }
TfsValue Floor(TNativeCall& c) { return ToInt64(std::floor(c.Args[0].Float()), c); }

TfsValue Power(TNativeCall& c) { return CheckFloat(std::pow(c.Args[0].Float(), c.Args[1].Float()), c.Pos); }
TfsValue IntPower(TNativeCall& c) {
  return CheckFloat(std::pow(c.Args[0].Float(), double(c.Args[1].Int())), c.Pos);
}
TfsValue ArcTan2(TNativeCall& c) { return CheckFloat(std::atan2(c.Args[0].Float(), c.Args[1].Float()), c.Pos); }
TfsValue Hypot(TNativeCall& c) { return CheckFloat(std::hypot(c.Args[0].Float(), c.Args[1].Float()), c.Pos); }
TfsValue PiFn(TNativeCall&) { return 3.141592653589793; }

TfsValue MinMax(TNativeCall& c, bool max) {
  const TfsValue& a = c.Args[0];
  const TfsValue& b = c.Args[1];
  // Two integers are compared as integers and the result stays one, which keeps large values
  // exact. With a double on either side both are compared as doubles, so Max(2, 1.5) gives 2 as a
  // double.
  if (a.Kind() == TfsValue::vkInt && b.Kind() == TfsValue::vkInt)
    return max ? std::max(a.Int(), b.Int()) : std::min(a.Int(), b.Int());
  if (!a.IsNumber()) RaiseIncompatible(QStringLiteral("Double"), a, c.Pos);
  if (!b.IsNumber()) RaiseIncompatible(QStringLiteral("Double"), b, c.Pos);
  return max ? std::max(a.AsFloat(), b.AsFloat()) : std::min(a.AsFloat(), b.AsFloat());
}
TfsValue Max(TNativeCall& c) { return MinMax(c, true); }
TfsValue Min(TNativeCall& c) { return MinMax(c, false); }

TfsValue Sign(TNativeCall& c) {
  const double d = c.Args[0].AsFloat();
  return int64_t(d > 0 ? 1 : (d < 0 ? -1 : 0));
}

// Testing the lowest bit also works for negative numbers: -3 has it set, whereas -3 % 2 would give
// -1 and not 1.
TfsValue Odd(TNativeCall& c) { return (c.Args[0].Int() & 1) != 0; }

TfsValue RandomFn(TNativeCall& c) {
  const int64_t range = c.Args[0].Int();
  // The kind of result depends on the range. Zero, the default, or a negative range gives a double
  // from 0 up to but not including 1; a positive range gives an integer.
  if (range <= 0) return std::uniform_real_distribution<double>(0.0, 1.0)(Random());
  // This distribution includes both ends, hence the minus one: Random(6) gives 0 to 5.
  return std::uniform_int_distribution<int64_t>(0, range - 1)(Random());
}

TfsValue Randomize(TNativeCall&) {
  // Reseeds the engine of the calling thread. Random also works without this call, as the engine
  // starts from a random seed.
  Random().seed(std::random_device{}());
  return TfsValue();
}

// Inc(X) and Dec(X, N) on an integer or a double variable.
TfsValue Step(TNativeCall& c, int64_t sign) {
  // A reference into the arguments, so that the assignments below change the script's own
  // variable. The variable keeps its kind: an integer stays an integer and a double stays a
  // double.
  TfsValue& x = c.Args[0];
  const int64_t n = c.Args[1].Int();
  // The addition is unsigned so that it wraps: Inc on 9223372036854775807 gives
  // -9223372036854775808.
  if (x.Kind() == TfsValue::vkInt) x = int64_t(uint64_t(x.Int()) + uint64_t(sign * n));
  else if (x.Kind() == TfsValue::vkFloat) x = CheckFloat(x.Float() + double(sign * n), c.Pos);
  else RaiseIncompatible(QStringLiteral("Integer"), x, c.Pos);
  return TfsValue();
}
TfsValue Inc(TNativeCall& c) { return Step(c, 1); }
TfsValue Dec(TNativeCall& c) { return Step(c, -1); }

// ---- Texts ----

TfsValue Length(TNativeCall& c) {
  const TfsValue& v = c.Args[0];
  // Counts UTF-16 units, so a character outside the basic plane counts as two.
  if (v.Kind() == TfsValue::vkString) return int64_t(v.Str().size());
  if (v.Kind() == TfsValue::vkArray) return v.ArrayCount();
  RaiseIncompatible(QStringLiteral("String"), v, c.Pos);
}

TfsValue Low(TNativeCall& c) {
  const TfsValue& v = c.Args[0];
  // Texts are indexed from 1, in step with Copy, Pos, Delete and Insert; an array brings its own
  // lower bound.
  if (v.Kind() == TfsValue::vkString) return int64_t(1);
  if (v.Kind() == TfsValue::vkArray) return v.ArrayLow();
  RaiseIncompatible(QStringLiteral("Array"), v, c.Pos);
}

TfsValue High(TNativeCall& c) {
  const TfsValue& v = c.Args[0];
  if (v.Kind() == TfsValue::vkString) return int64_t(v.Str().size());
  // The last valid index: a lower bound of 3 with 4 elements gives 6. An empty array gives one
  // less than Low, so a loop from Low to High does not run. An empty text behaves alike, with High
  // 0 and Low 1.
  if (v.Kind() == TfsValue::vkArray) return v.ArrayLow() + v.ArrayCount() - 1;
  RaiseIncompatible(QStringLiteral("Array"), v, c.Pos);
}

// Copy(S, Index, Count): Index 1-based; what lies outside the text is left out.
TfsValue Copy(TNativeCall& c) {
  const QString& s = c.Args[0].Str();
  int64_t index = c.Args[1].Int();
  int64_t count = c.Args[2].Int();
  // A start before the text moves to the first character without shortening Count: Copy('abc', -1,
  // 2) gives 'ab'.
  if (index < 1) index = 1;
  if (index > s.size() || count <= 0) return QString();
  // Index lies within the text here, so at least one character remains. For Copy('abcdef', 5, 10)
  // the count becomes min(10, 6 - 5 + 1) = 2 and the result is 'ef'.
  count = std::min<int64_t>(count, s.size() - index + 1);
  return s.mid(qsizetype(index - 1), qsizetype(count));
}

// The text sought is the first argument and the text searched the second. indexOf counts from 0
// and gives -1 for no match, so adding 1 yields a 1-based position, or 0 when nothing is found.
TfsValue Pos(TNativeCall& c) { return int64_t(c.Args[1].Str().indexOf(c.Args[0].Str()) + 1); }

TfsValue Delete(TNativeCall& c) {
  QString s = c.Args[0].Str();
  const int64_t index = c.Args[1].Int();
  const int64_t count = c.Args[2].Int();
  // Unlike Copy, an index below 1 is not moved to the start: the text then stays as it was. A
  // count past the end is cut, so Delete on 'abcdef' with 5 and 10 leaves 'abcd'.
  if (index >= 1 && index <= s.size() && count > 0)
    s.remove(qsizetype(index - 1), qsizetype(std::min<int64_t>(count, s.size() - index + 1)));
  // S is a var parameter: the edited copy has to be stored back in its argument slot to reach the
  // script.
  c.Args[0] = std::move(s);
  return TfsValue();
}

TfsValue Insert(TNativeCall& c) {
  QString s = c.Args[1].Str();
  int64_t index = c.Args[2].Int();
  // Any index is accepted: below 1 inserts at the front, past the end appends. The upper limit is
  // size + 1, so for 'abc' an index of 4 means after the 'c'.
  index = std::clamp<int64_t>(index, 1, s.size() + 1);
  // The combined size is checked before the insertion, so that a text over the limit is not built
  // first.
  c.Run.CheckSize(2 * (int64_t(s.size()) + int64_t(c.Args[0].Str().size())), c.Pos);
  s.insert(qsizetype(index - 1), c.Args[0].Str());
  // S is the second parameter here, so the result goes back to slot 1, not slot 0 as in Delete.
  c.Args[1] = std::move(s);
  return TfsValue();
}

TfsValue StringOfChar(TNativeCall& c) {
  const QString& ch = c.Args[0].Str();
  const int64_t count = c.Args[1].Int();
  // Only the first character of the text is repeated, so 'ab' with 3 gives 'aaa'. An empty text
  // has no such character and must be caught before ch[0] is read.
  if (count <= 0 || ch.isEmpty()) return QString();
  c.Run.CheckSize(2 * count, c.Pos);
  return QString(qsizetype(count), ch[0]);
}

// The Fn ending on these wrappers keeps them from hiding the functions of the same name that they
// call.
TfsValue UpperCaseFn(TNativeCall& c) { return UpperCase(c.Args[0].Str()); }
TfsValue LowerCaseFn(TNativeCall& c) { return LowerCase(c.Args[0].Str()); }
TfsValue AnsiUpperCaseFn(TNativeCall& c) { return AnsiUpperCase(c.Args[0].Str()); }
TfsValue AnsiLowerCaseFn(TNativeCall& c) { return AnsiLowerCase(c.Args[0].Str()); }
TfsValue TrimFn(TNativeCall& c) { return Trim(c.Args[0].Str()); }
TfsValue TrimLeftFn(TNativeCall& c) { return TrimLeft(c.Args[0].Str()); }
TfsValue TrimRightFn(TNativeCall& c) { return TrimRight(c.Args[0].Str()); }

TfsValue Chr(TNativeCall& c) {
  const int64_t code = c.Args[0].Int();
  // A result is one UTF-16 unit, so larger codes are refused rather than cut down by the cast to
  // char16_t.
  if (code < 0 || code > 0xFFFF) Raise(QStringLiteral("Character code out of range (%1)").arg(code), c.Pos);
  return QString(QChar(char16_t(code)));
}

TfsValue Ord(TNativeCall& c) {
  const TfsValue& v = c.Args[0];
  // Looks at the first unit only: 'A' gives 65. An empty text fails this test and falls through to
  // the error at the end.
  if (v.Kind() == TfsValue::vkString && !v.Str().isEmpty()) return int64_t(v.Str()[0].unicode());
  if (v.Kind() == TfsValue::vkBool) return int64_t(v.Bool() ? 1 : 0);
  if (v.Kind() == TfsValue::vkInt) return v;
  RaiseIncompatible(QStringLiteral("Char"), v, c.Pos);
}

TfsValue CompareText(TNativeCall& c) {
  return int64_t(c.Args[0].Str().compare(c.Args[1].Str(), Qt::CaseInsensitive));
}
// Compares by character code, where 'a' (97) comes after 'B' (66); CompareText ignores case and
// puts it before. For both, rely on the sign of the result and not on its size.
TfsValue CompareStr(TNativeCall& c) { return int64_t(c.Args[0].Str().compare(c.Args[1].Str())); }
TfsValue SameText(TNativeCall& c) { return c.Args[0].Str().compare(c.Args[1].Str(), Qt::CaseInsensitive) == 0; }

TfsValue QuotedStr(TNativeCall& c) {
  QString s = c.Args[0].Str();
  // Inner quotes are doubled before the outer ones are added, or those would be doubled too: it's
  // becomes 'it''s'.
  s.replace(u'\'', QStringLiteral("''"));
  return Checked(c, QStringLiteral("'") + s + QStringLiteral("'"));
}

// ---- Conversions ----

TfsValue IntToStrFn(TNativeCall& c) { return IntToStr(c.Args[0].Int()); }
TfsValue StrToIntFn(TNativeCall& c) { return StrToInt64(c.Args[0].Str()); }
TfsValue StrToIntDefFn(TNativeCall& c) {
  int64_t value = 0;
  return TryStrToInt64(c.Args[0].Str(), value) ? value : c.Args[1].Int();
}
TfsValue FloatToStrFn(TNativeCall& c) { return FloatToStr(c.Args[0].Float()); }
TfsValue StrToFloatFn(TNativeCall& c) {
  const double d = StrToFloat(c.Args[0].Str());
  return CheckFloat(d, c.Pos);
}
TfsValue StrToFloatDefFn(TNativeCall& c) {
  double d = 0;
  // The condition is the whole && expression. A text that parses to infinity or NaN therefore
  // gives the default, where StrToFloat passes such a value to CheckFloat.
  return TryStrToFloat(c.Args[0].Str(), d) && std::isfinite(d) ? d : c.Args[1].Float();
}
TfsValue IntToHexFn(TNativeCall& c) {
  // Sixteen hex digits hold any 64-bit value, so the width is limited to 0 to 16. The limit is
  // applied before the cast to int, which could otherwise change a large number.
  return IntToHex(c.Args[0].Int(), int(std::clamp<int64_t>(c.Args[1].Int(), 0, 16)));
}
TfsValue VarToStr(TNativeCall& c) { return Text(c.Args[0]); }

// ---- Objects and messages ----

TfsValue Assigned(TNativeCall& c) {
  const TfsValue& v = c.Args[0];
  // Null and objects have an answer; any other kind, even the integer 0, is an error and not
  // False.
  if (v.IsNull()) return false;
  if (v.Kind() == TfsValue::vkObject) return true;
  RaiseIncompatible(QStringLiteral("TObject"), v, c.Pos);
}

TfsValue ShowMessage(TNativeCall& c) {
  // The reader takes their time over a message: it does not count against the script.
  c.Run.BeginHostCall();
  // EndHostCall must match BeginHostCall on both ways out, or the run would stay in the host call.
  // The error itself is passed on unchanged. Text is called inside the try so that a failure there
  // is covered too.
  try {
    ShowScriptMessage(Text(c.Args[0]));
  } catch (...) {
    c.Run.EndHostCall();
    throw;
  }
  c.Run.EndHostCall();
  return TfsValue();
}

}  // namespace

// Fills the given unit from two tables: plain functions of one double, then everything that needs
// the full call. The tables are static and shared, while the items are made anew for each unit.
void AddGlobalUnitItems(TfsScript& unit) {
  // The lambdas capture nothing, so they convert to plain function pointers. Domain guards those
  // with a limited range; the others rely on the check for finite results, as when Exp(1000)
  // overflows to infinity. Int and Frac cut toward zero, so -2.7 splits into -2 and about -0.7,
  // both doubles.
  static const struct {
    const char16_t* Name;
    TMathFn Fn;
  } kMath[] = {
      {u"Sqrt", [](double x) { return Domain(std::sqrt(x), x >= 0); }},
      {u"Sin", [](double x) { return std::sin(x); }},
      {u"Cos", [](double x) { return std::cos(x); }},
      {u"Tan", [](double x) { return std::tan(x); }},
      {u"ArcTan", [](double x) { return std::atan(x); }},
      {u"ArcSin", [](double x) { return Domain(std::asin(x), x >= -1 && x <= 1); }},
      {u"ArcCos", [](double x) { return Domain(std::acos(x), x >= -1 && x <= 1); }},
      {u"Sinh", [](double x) { return std::sinh(x); }},
      {u"Cosh", [](double x) { return std::cosh(x); }},
      {u"Tanh", [](double x) { return std::tanh(x); }},
      {u"Exp", [](double x) { return std::exp(x); }},
      {u"Ln", [](double x) { return Domain(std::log(x), x > 0); }},
      {u"Log10", [](double x) { return Domain(std::log10(x), x > 0); }},
      {u"Log2", [](double x) { return Domain(std::log2(x), x > 0); }},
      {u"Int", [](double x) { return std::trunc(x); }},
      {u"Frac", [](double x) { return x - std::trunc(x); }},
      {u"DegToRad", [](double x) { return x * (3.141592653589793 / 180); }},
      {u"RadToDeg", [](double x) { return x * (180 / 3.141592653589793); }},
  };
  for (const auto& m : kMath) AddMath(unit, m.Name, m.Fn);

  // The order of parameters in Syntax fixes the Args indexes the function reads, so change both
  // together. Random, Inc and Dec read their optional argument without testing for it and depend
  // on the default declared here. The entries marked false write to a var argument, use the random
  // engine or show a message; a new function that does any of these needs false as well.
  static const struct {
    const char16_t* Syntax;
    TNativeFn Fn;
    bool Pure;
  } kNative[] = {
      {u"function Abs(X: Variant): Variant", &Abs, true},
      {u"function Sqr(X: Variant): Variant", &Sqr, true},
      {u"function Round(X: Double): Int64", &Round, true},
      {u"function Trunc(X: Double): Int64", &Trunc, true},
      {u"function Ceil(X: Double): Integer", &Ceil, true},
      {u"function Floor(X: Double): Integer", &Floor, true},
      {u"function Power(Base, Exponent: Double): Double", &Power, true},
      {u"function IntPower(Base: Double; Exponent: Integer): Double", &IntPower, true},
      {u"function ArcTan2(Y, X: Double): Double", &ArcTan2, true},
      {u"function Hypot(X, Y: Double): Double", &Hypot, true},
      {u"function Pi: Double", &PiFn, true},
      {u"function Max(A, B: Variant): Variant", &Max, true},
      {u"function Min(A, B: Variant): Variant", &Min, true},
      {u"function Sign(X: Variant): Integer", &Sign, true},
      {u"function Odd(X: Integer): Boolean", &Odd, true},
      {u"function Random(Range: Integer = 0): Variant", &RandomFn, false},
      {u"procedure Randomize", &Randomize, false},
      {u"procedure Inc(var X: Variant; N: Integer = 1)", &Inc, false},
      {u"procedure Dec(var X: Variant; N: Integer = 1)", &Dec, false},
      {u"function Length(S: Variant): Integer", &Length, true},
      {u"function Low(A: Variant): Integer", &Low, true},
      {u"function High(A: Variant): Integer", &High, true},
      {u"function Copy(S: String; Index, Count: Integer): String", &Copy, true},
      {u"function Pos(SubStr, S: String): Integer", &Pos, true},
      {u"procedure Delete(var S: String; Index, Count: Integer)", &Delete, false},
      {u"procedure Insert(Source: String; var S: String; Index: Integer)", &Insert, false},
      {u"function StringOfChar(C: String; Count: Integer): String", &StringOfChar, true},
      {u"function UpperCase(S: String): String", &UpperCaseFn, true},
      {u"function LowerCase(S: String): String", &LowerCaseFn, true},
      {u"function AnsiUpperCase(S: String): String", &AnsiUpperCaseFn, true},
      {u"function AnsiLowerCase(S: String): String", &AnsiLowerCaseFn, true},
      {u"function Trim(S: String): String", &TrimFn, true},
      {u"function TrimLeft(S: String): String", &TrimLeftFn, true},
      {u"function TrimRight(S: String): String", &TrimRightFn, true},
      {u"function Chr(X: Integer): String", &Chr, true},
      {u"function Ord(C: Variant): Integer", &Ord, true},
      {u"function CompareText(S1, S2: String): Integer", &CompareText, true},
      {u"function CompareStr(S1, S2: String): Integer", &CompareStr, true},
      {u"function SameText(S1, S2: String): Boolean", &SameText, true},
      {u"function QuotedStr(S: String): String", &QuotedStr, true},
      {u"function IntToStr(Value: Int64): String", &IntToStrFn, true},
      {u"function StrToInt(S: String): Int64", &StrToIntFn, true},
      {u"function StrToIntDef(S: String; Default: Int64): Int64", &StrToIntDefFn, true},
      {u"function FloatToStr(Value: Double): String", &FloatToStrFn, true},
      {u"function StrToFloat(S: String): Double", &StrToFloatFn, true},
      {u"function StrToFloatDef(S: String; Default: Double): Double", &StrToFloatDefFn, true},
      {u"function IntToHex(Value: Int64; Digits: Integer): String", &IntToHexFn, true},
      {u"function VarToStr(V: Variant): String", &VarToStr, true},
      {u"function Assigned(Obj: Variant): Boolean", &Assigned, true},
      {u"procedure ShowMessage(Msg: Variant)", &ShowMessage, false},
  };
  for (const auto& n : kNative) Add(unit, n.Syntax, n.Fn, n.Pure);
}

}  // namespace fs
