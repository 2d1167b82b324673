// The script engine: programs of both grammars and their results, errors with their positions, the
// limits of a run, host classes and objects, units and the items a host adds and clears.
#include "platform/script/Script.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>

namespace {

// The result a program leaves in its variable R, as text.
QString Show(const TfsValue* v) {
  // A missing variable becomes text instead of a crash, so a failing comparison says what went
  // wrong.
  if (!v) return QStringLiteral("(no R)");
  switch (v->Kind()) {
    case TfsValue::vkNull: return QStringLiteral("null");
    case TfsValue::vkBool: return v->Bool() ? QStringLiteral("true") : QStringLiteral("false");
    case TfsValue::vkInt: return QString::number(v->Int());
    // Seventeen significant digits tell any two doubles apart, so a result that is off in its last
    // bit shows. Whole doubles print without a point: 1033.0 is "1033", the same as the integer.
    case TfsValue::vkFloat: return QString::number(v->Float(), 'g', 17);
    // The quotes keep the string '10' apart from the number 10.
    case TfsValue::vkString: return QStringLiteral("'%1'").arg(v->Str());
    case TfsValue::vkArray: return QStringLiteral("array");
    case TfsValue::vkObject: return QStringLiteral("object");
  }
  return QString();
}

// A clock that moves only when asked: waits pass at once, and each reading may add a millisecond.
class TManualClock : public TfsClock {
 public:
  // The tick is added before the value is returned, so with a tick of 1 the first reading is 1001.
  // With the default tick of 0 time moves only through SleepMs.
  int64_t NowMs() override { return FNow += FTick; }
  void SleepMs(int64_t ms) override {
    // The total lets a test see how long the engine really slept, while moving FNow makes the wait
    // count in later readings.
    Slept += ms;
    FNow += ms;
  }
  void SetTick(int64_t tick) { FTick = tick; }
  int64_t Slept = 0;

 private:
  int64_t FNow = 1000;
  int64_t FTick = 0;
};

// Units by name, for both grammars.
const QHash<QString, QString>& Units() {
  // Some of these texts are meant to fail: "Broken" calls the undeclared Q in its third line, and
  // "Self" names itself. "Diamond" uses "Util" again, so a program that names both reaches "Util"
  // by two paths.
  static const QHash<QString, QString> units = {
      {QStringLiteral("Util"),
       QStringLiteral("function Twice(x: integer): integer;\nbegin\n  Result := 2 * x;\nend;\n"
                      "var Counter: integer = 5;\n")},
      {QStringLiteral("UtilC"), QStringLiteral("int Twice(int x) { return 2 * x; }\nint Counter = 21;\n")},
      {QStringLiteral("Broken"), QStringLiteral("procedure P;\nbegin\n  Q;\nend;")},
      {QStringLiteral("Self"), QStringLiteral("uses 'Self';\n")},
      {QStringLiteral("Diamond"), QStringLiteral("uses 'Util';\nfunction Four(x: integer): integer; begin Result := Twice(Twice(x)); end;")},
  };
  return units;
}

// Gives each test a fresh script with the global unit as parent, a manual clock and units served
// from memory. A test normally calls RunText and then either reads R through Result or looks at
// the error message and position.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script.SetParent(fsGlobalUnit());
    script.SetClock(&clock);
    script.OnGetUnit = [](const QString& name, QString& text) {
      // "Chain1" uses "Chain2" ... up to "Chain40".
      if (name.startsWith(u"Chain")) {
        // The digits after "Chain" give the number: "Chain3" yields a unit that uses "Chain4". The
        // chain ends at 40, well past the 16 levels the engine allows, so the limit stops it and
        // not the end of the chain.
        const int n = name.mid(5).toInt();
        text = n < 40 ? QStringLiteral("uses 'Chain%1';").arg(n + 1) : QStringLiteral("const Deep = 1;");
        return;
      }
      // An unknown name leaves the text empty, which the engine reports as a unit that was not
      // found.
      text = Units().value(name);
    };
  }
  // Compiles and runs in one go; false stands for a failure in either phase, with the details in
  // ErrorMsg and ErrorPos. It can be called repeatedly on the same script: limits and host items
  // set before stay in force, while the program is replaced.
  bool RunText(const QString& syntax, const QString& text) {
    script.SetSyntaxType(syntax);
    script.SetLines(text);
    return script.Run();
  }
  QString Result() { return Show(script.FindVariable(QStringLiteral("R"))); }

  // Declared before the script, which is given its address, so that it is destroyed after the
  // script.
  TManualClock clock;
  TfsScript script;
};

// Turns a case title into a name the test framework accepts, which may hold only letters, digits
// and underscores: "break outside a loop" becomes "break_outside_a_loop". Titles must still differ
// after this, because duplicate names are refused when the tests are registered.
std::string CaseName(const char* text) {
  std::string name;
  // The cast matters for bytes above 0x7F: isalnum is undefined for negative values, which a
  // signed char would give.
  for (const char* c = text; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

struct TProgramCase {
  const char* Name;
  const char* Syntax;
  // Read as UTF-8, so the escaped bytes C3 A9 are one character and Length('h\xC3\xA9llo') is 5.
  const char* Text;
  // Written as Show writes it, so strings carry their quotes.
  const char* Result;
};

// In "loops" the sum 55 grows by 100 in four of five passes to 455, then drops by 7 until it is
// 399. In "case" the values 0 to 8 add 1 once, 10 four times and 100 four times, which makes 441,
// doubled to 882. In "string functions" s becomes 'Jello': 4 * 100, plus 74 for 'J', plus 1 gives
// 475. "doubles and integers" relies on halves rounding to the even neighbour: 2 + 4 - 1 is 5, and
// 4 and 1024 bring it to 1033.
const TProgramCase kPrograms[] = {
    // Pascal
    {"precedence", "PascalScript", "var R: integer; begin R := 2 + 3 * 4 - 10 div 3 mod 2; end.", "13"},
    {"real division and sign", "PascalScript", "var R: double; begin R := -2 * 3 + 7 / 2; end.", "-2.5"},
    {"booleans", "PascalScript", "var R: boolean; begin R := not (1 > 2) and (3 = 3) or False; end.", "true"},
    {"bits", "PascalScript", "var R: integer; begin R := (1 shl 10) or ($F0 and $3C) xor 5; end.", "1077"},
    {"strings", "PascalScript",
     "var R: string; begin R := 'it''s ' + Copy('abcdef', 2, 3) + #33 + IntToStr(Length('h\xC3\xA9llo')) + "
     "UpperCase('x'); end.",
     "'it's bcd!5X'"},
    {"string functions", "PascalScript",
     "var R: integer; s: string; begin s := 'hello'; Delete(s, 1, 1); Insert('J', s, 1); "
     "R := Pos('lo', s) * 100 + Ord(s[1]) + Length(Trim('  a  ')); end.",
     "475"},
    {"loops", "PascalScript",
     "var R, i: integer;\nbegin\n  R := 0;\n  for i := 1 to 10 do R := R + i;\n  i := 0;\n  while i < 5 do begin\n"
     "    Inc(i);\n    if i = 3 then continue;\n    R := R + 100;\n  end;\n  repeat Dec(R, 7) until R < 400;\nend.",
     "399"},
    {"downto and break", "PascalScript",
     "var R, i: integer; begin for i := 10 downto 1 do begin if i mod 4 = 0 then break; R := R + i; end; end.", "19"},
    {"var parameters and recursion", "PascalScript",
     "procedure Swap(var a, b: integer);\nvar t: integer;\nbegin t := a; a := b; b := t; end;\n"
     "function Fact(n: integer): integer;\nbegin\n  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);\nend;\n"
     "var R, x, y: integer;\nbegin x := 3; y := 4; Swap(x, y); R := x * 100 + y + Fact(10); end.",
     "3629203"},
    {"mutual recursion and forward", "PascalScript",
     "function IsOdd(n: integer): boolean; forward;\n"
     "function IsEven(n: integer): boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;\n"
     "function IsOdd(n: integer): boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;\n"
     "var R: boolean; begin R := IsOdd(7) and IsEven(10); end.",
     "true"},
    {"function name and exit", "PascalScript",
     "function F(n: integer): string; begin F := 'a'; if n > 0 then exit; F := 'b'; end;\n"
     "var R: string; begin R := F(1) + F(0); end.",
     "'ab'"},
    {"const and default parameters", "PascalScript",
     "function Add(const a: integer; b: integer = 10): integer; begin Result := a + b; end;\n"
     "var R: integer; begin R := Add(1) + Add(1, 2); end.",
     "14"},
    {"try except finally", "PascalScript",
     "var R: string; s: string;\nbegin\n  try\n    s := 'a';\n    s := s + IntToStr(1 div (Length(s) - 1));\n"
     "  except\n    s := s + 'b';\n  end;\n  try\n    try\n      s := s + 'c';\n      exit;\n    finally\n"
     "      s := s + 'd';\n    end;\n  finally\n    R := s + 'e';\n  end;\n  R := 'not here';\nend.",
     "'abcde'"},
    {"arrays", "PascalScript",
     "var R: double; a: array[1..5] of integer; m: array[0..2, 0..2] of double; i: integer;\n"
     "begin\n  for i := 1 to 5 do a[i] := i * i;\n  m[1, 2] := 0.5;\n  m[2][1] := a[3];\n"
     "  R := a[1] + a[5] + m[1, 2] + m[2, 1] + Length(a) + High(a) + Low(a);\nend.",
     "46.5"},
    {"array item as var parameter", "PascalScript",
     "procedure SetIt(var v: integer); begin v := 42; end;\n"
     "var R: integer; a: array[0..1] of integer; begin SetIt(a[1]); R := a[1] + a[0]; end.",
     "42"},
    {"arrays are values", "PascalScript",
     "var R: integer; a, b: array[0..1] of integer; begin a[0] := 1; b := a; b[0] := 2; R := a[0] * 10 + b[0]; end.",
     "12"},
    {"case", "PascalScript",
     "var R, i: integer;\nbegin\n  for i := 0 to 8 do\n    case i of\n      1: R := R + 1;\n      2..4, 7: R := R + 10;\n"
     "    else\n      R := R + 100;\n    end;\n  case 'b' of 'a': R := 0; 'b', 'c': R := R * 2; end;\nend.",
     "882"},
    {"a unit", "PascalScript", "uses 'Util';\nvar R: integer;\nbegin R := Twice(Counter); end.", "10"},
    {"units read once", "PascalScript", "uses 'Util', Diamond;\nvar R: integer;\nbegin R := Four(Counter) + Twice(1); end.",
     "22"},
    {"names ignore case", "PascalScript", "VAR r: BOOLEAN; BEGIN R := INTTOSTR(1) = '1'; END.", "true"},
    {"constants", "PascalScript",
     "const N = 3; Greeting: string = 'hi';\nvar R: string; a: array[1..N] of integer;\n"
     "begin R := Greeting + IntToStr(High(a) * N); end.",
     "'hi9'"},
    {"doubles and integers", "PascalScript",
     "var R: double; i: integer; begin i := Round(2.5) + Round(3.5) + Trunc(-1.7); R := i + Sqrt(16) + Power(2, 10); end.",
     "1033"},
    // Integers inside formulas of doubles keep integer arithmetic up to where they meet a double.
    {"integers inside doubles", "PascalScript",
     "var R: double; i: integer; begin i := 7; R := i div 2 * 1.5 + (i + 1) / 4 + (9223372036854775807 + 1) * 0.0; end.",
     "6.5"},
    {"variants in formulas", "PascalScript", "var R: double; v: variant; begin v := 2; R := v * 1.5 - v; v := 'x'; end.", "1"},
    // C++
    {"C precedence", "C++Script", "int R;\nR = 2 + 3 * 4 - 10 / 3 % 2;", "13"},
    {"C integer division", "C++Script", "double R = 7 / 2 + 7.0 / 2;", "6.5"},
    {"C logic", "C++Script", "bool R = !(1 > 2) && 3 == 3 || false;", "true"},
    {"C bits", "C++Script", "int R = (1 << 10) | (0xF0 & 0x3C) ^ 5;", "1077"},
    {"C strings", "C++Script",
     "string R = \"it's \" + Copy(\"abcdef\", 2, 3) + \"\\x21\" + IntToStr(Length('h\xC3\xA9llo'));", "'it's bcd!5'"},
    {"C loops", "C++Script",
     "int R = 0;\nfor (int i = 1; i <= 10; i++) R += i;\nint j = 0;\nwhile (j < 5) {\n  j++;\n  if (j == 3) continue;\n"
     "  R += 100;\n}\ndo { R -= 7; } while (R >= 400);",
     "399"},
    {"C switch falls through", "C++Script",
     "int R = 0;\nswitch (2) {\n  case 1: R += 1;\n  case 2: R += 2;\n  case 3: R += 3; break;\n  default: R += 100;\n}",
     "5"},
    {"C references and recursion", "C++Script",
     "void swap(int &a, int &b) { int t = a; a = b; b = t; }\n"
     "int fact(int n) { if (n <= 1) return 1; return n * fact(n - 1); }\n"
     "int x = 3, y = 4;\nint R;\n{\n  swap(x, y);\n  R = x * 100 + y + fact(10);\n}",
     "3629203"},
    {"C try catch finally", "C++Script",
     "string R = \"\";\ntry { R += \"a\"; int z = 1 / (Length(R) - 1); R += \"x\"; } catch (...) { R += \"b\"; }\n"
     "try { R += \"c\"; } finally { R += \"d\"; }",
     "'abcd'"},
    {"C arrays", "C++Script", "int a[5];\nint R = 0;\nfor (int i = 0; i < 5; i++) a[i] = i * i;\nR = a[4] + Length(a);",
     "21"},
    {"C ternary and names keep case", "C++Script", "int r = 1; int R = r > 0 ? 10 : 20;", "10"},
    {"C unit", "C++Script", "#include \"UtilC\"\nint R = Twice(Counter);", "42"},
};

// Joins the fixture with a row of the table; each row runs as its own test on a new script, so
// variables of one program cannot leak into the next.
class ScriptProgramTest : public ScriptTest, public ::testing::WithParamInterface<TProgramCase> {};

TEST_P(ScriptProgramTest, GivesItsResult) {
  const TProgramCase& c = GetParam();
  // Stops here on failure, since R would then say nothing useful, and prints the script's own
  // error with its position.
  ASSERT_TRUE(RunText(QString::fromUtf8(c.Syntax), QString::fromUtf8(c.Text)))
      << script.ErrorMsg().toStdString() << " at " << script.ErrorPos().toStdString();
  EXPECT_EQ(Result(), QString::fromUtf8(c.Result));
}

// The last argument names each test after its row, so a failure report or a filter shows the title
// and not an index.
INSTANTIATE_TEST_SUITE_P(Programs, ScriptProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<TProgramCase>& p) { return CaseName(p.param.Name); });

struct TErrorCase {
  const char* Name;
  const char* Syntax;
  // Null asks the test to generate the program, as it is too long to write out here.
  const char* Text;
  const char* Message;
  // Line and column, both counted from 1. Null leaves the position unchecked.
  const char* Pos;
};

// The position is that of the token to blame. In "undeclared" it is Foo, at column 8; in "division
// by zero" it is the operator div, at column 11; for a missing semicolon it is the token found in
// its place, on the next line. For an error inside a unit, line and column count within that
// unit's text, as "3:3" does for "Broken". "Chain16" is the last unit allowed, so its own uses
// clause at 1:6 fails.
const TErrorCase kErrors[] = {
    // compiling
    {"undeclared", "PascalScript", "var R: integer;\nbegin\n  R := Foo + 1;\nend.", "Undeclared identifier: 'Foo'", "3:8"},
    {"missing semicolon", "PascalScript", "var R: integer\nbegin end.", "';' expected but identifier 'begin' found",
     "2:1"},
    {"unterminated string", "PascalScript", "begin\n  ShowMessage('abc);\nend.", "Unterminated string", "2:15"},
    {"unknown type", "PascalScript", "var x: TFoo; begin end.", "Unknown type: 'TFoo'", "1:8"},
    {"too few arguments", "PascalScript", "begin Copy('a'); end.", "Not enough actual parameters", "1:7"},
    {"var parameter needs a variable", "PascalScript", "begin Inc(5); end.", "Variable required", "1:11"},
    {"break outside a loop", "PascalScript", "begin\n  break;\nend.", "BREAK outside of a loop", "2:3"},
    {"redeclared", "PascalScript", "var a: integer;\nvar A: string;\nbegin end.", "Identifier redeclared: 'A'", "2:5"},
    {"a value is no statement", "PascalScript", "var a: integer; begin a; end.", "Statement expected", "1:23"},
    {"C missing semicolon", "C++Script", "int R = 1\nR = 2;", "';' expected but identifier 'R' found", "2:1"},
    {"C undeclared", "C++Script", "void f() { x = 1; }", "Undeclared identifier: 'x'", "1:12"},
    {"C names keep case", "C++Script", "int Count = 1; count = 2;", "Undeclared identifier: 'count'", "1:16"},
    {"unit with an error", "PascalScript", "uses 'Broken'; begin end.", "Undeclared identifier: 'Q' in unit 'Broken'", "3:3"},
    {"unit not found", "PascalScript", "uses 'Missing';\nbegin end.", "Unit 'Missing' not found", "1:6"},
    {"unit includes itself", "PascalScript", "uses 'Self'; begin end.", "Unit 'Self' includes itself in unit 'Self'", "1:6"},
    {"units nested too deep", "PascalScript", "uses 'Chain1'; begin end.",
     "Units nested more than 16 levels deep in unit 'Chain16'", "1:6"},
    {"array too large", "PascalScript", "var a: array[0..100000000] of integer; begin end.",
     "Array too large (more than 16777216 bytes)", "1:14"},
    {"expression too deep", "PascalScript", nullptr, "Expression or statement too complex", nullptr},
    // running
    {"division by zero", "PascalScript", "var R: integer;\nbegin\n  R := 10 div (R - R);\nend.", "Division by zero", "3:11"},
    {"type mismatch", "PascalScript", "var R: integer;\nbegin\n  R := 'a';\nend.", "Incompatible types: 'Integer' and 'String'",
     "3:3"},
    {"index out of bounds", "PascalScript", "var a: array[1..3] of integer; i: integer;\nbegin i := 4; a[i] := 1; end.",
     "Index out of bounds (4)", "2:17"},
    {"outside a function's domain", "PascalScript", "var R: double;\nbegin R := Sqrt(-1); end.",
     "Invalid floating point operation", "2:12"},
    {"conversion", "PascalScript", "var R: integer;\nbegin R := StrToInt('12x'); end.", "'12x' is not a valid integer value",
     "2:12"},
    {"C division by zero", "C++Script", "int R = 0;\nR = 5 % R;", "Division by zero", "2:7"},
    {"a text among doubles", "PascalScript", "var R: double; v: variant;\nbegin v := 'x'; R := 1.5 * v; end.",
     "Incompatible types: 'Double' and 'String'", "2:28"},
};

class ScriptErrorTest : public ScriptTest, public ::testing::WithParamInterface<TErrorCase> {};

// Covers compile errors and run errors alike, since RunText answers false for both and the message
// and position are read the same way.
TEST_P(ScriptErrorTest, SaysWhatAndWhere) {
  const TErrorCase& c = GetParam();
  // Nesting deeper than the engine recurses.
  const QString text = c.Text ? QString::fromUtf8(c.Text)
                              : QStringLiteral("var R: integer; begin R := ") + QString(300, u'(') + u'1' +
                                    QString(300, u')') + QStringLiteral("; end.");
  // The generated program wraps a 1 in 300 pairs of parentheses. It is valid Pascal, so only the
  // depth limit can make it fail.
  EXPECT_FALSE(RunText(QString::fromUtf8(c.Syntax), text));
  EXPECT_EQ(script.ErrorMsg(), QString::fromUtf8(c.Message));
  if (c.Pos) {
    EXPECT_EQ(script.ErrorPos(), QString::fromUtf8(c.Pos));
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, ScriptErrorTest, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<TErrorCase>& p) { return CaseName(p.param.Name); });

// The syntax name is checked when the script is compiled, so a bad one comes back as an ordinary
// script error and not as an exception.
TEST_F(ScriptTest, AnUnknownSyntaxDoesNotCompile) {
  EXPECT_FALSE(RunText(QStringLiteral("BasicScript"), QStringLiteral("begin end.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Unknown script syntax: 'BasicScript'"));
}

// ---- Limits ----

class ScriptLimitTest : public ScriptTest {
 protected:
  // Adds a Sleep procedure to the scripts. The base SetUp has to run as well, because Wait is
  // measured on the manual clock that it installs.
  void SetUp() override {
    ScriptTest::SetUp();
    // Registered as the book's scripts have it: a wait that counts against the run.
    script.AddMethod(QStringLiteral("procedure Sleep(Time: integer)"),
                     [this](TObject*, const QString&, const QString&, TfsArgs& args) {
                       // Goes through the script's own Wait, which cuts the pause to the time the
                       // run has left; sleeping on the clock directly would not do that.
                       script.Wait(args[0].AsInt());
                       return TfsValue();
                     });
  }
};

// The limit must also hold against scripts that catch errors: two of the loops wrap their body in
// try, and the handler must not swallow the stop. Otherwise such a loop would never end.
TEST_F(ScriptLimitTest, EndlessLoopsStopAtTheStepLimitAndCannotBeCaught) {
  script.Limits.Steps = 100000;
  const struct {
    const char* Syntax;
    const char* Text;
    const char* Pos;
  } loops[] = {
      {"PascalScript", "begin\n  while true do ;\nend.", "2:3"},
      {"C++Script", "for(;;){}", "1:1"},
      {"PascalScript", "begin while true do try repeat until false; except end; end.", nullptr},
      {"C++Script", "int n = 0; do { try { n++; } catch {} } while (1);", nullptr},
  };
  for (const auto& l : loops) {
    EXPECT_FALSE(RunText(QString::fromUtf8(l.Syntax), QString::fromUtf8(l.Text))) << l.Text;
    EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Step limit exceeded (100000 steps)")) << l.Text;
    // The loops with a try have no expected position, so for them only the message is compared.
    if (l.Pos) {
      EXPECT_EQ(script.ErrorPos(), QString::fromUtf8(l.Pos)) << l.Text;
    }
  }
}

TEST_F(ScriptLimitTest, TimeAndWaitsStopAtTheTimeLimit) {
  // First an endless loop runs against a clock that advances by itself, then waits run against one
  // that stands still. Together they show that computing and sleeping draw on the same limit.
  script.Limits.TimeMs = 50;
  clock.SetTick(1);  // every reading of the clock is a millisecond later
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"), QStringLiteral("begin while true do ; end.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Time limit exceeded (50 ms)"));

  // With the tick back at 0, only the waits use up time, so the amounts below can be checked
  // exactly.
  clock.SetTick(0);
  script.Limits.TimeMs = 10000;
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"), QStringLiteral("begin\n  Sleep(-5);\n  Sleep(100000);\nend.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Time limit exceeded (10000 ms)"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:3"));
  EXPECT_EQ(clock.Slept, 10000);  // the negative wait took nothing, the long one what was left

  // Waits within the limit add up.
  clock.Slept = 0;
  // The allowance starts anew with each run: the one before used up its 10000 ms, yet 4000 + 5000
  // still fits here.
  EXPECT_TRUE(RunText(QStringLiteral("C++Script"), QStringLiteral("Sleep(4000); Sleep(5000);")));
  EXPECT_EQ(clock.Slept, 9000);
  // The third wait would bring the total to 12000 ms, over the limit of 10000, although no single
  // wait is too long.
  EXPECT_FALSE(RunText(QStringLiteral("C++Script"), QStringLiteral("for (int i = 0; i < 3; i++) Sleep(4000);")));
}

TEST_F(ScriptLimitTest, DeepRecursionStopsAtTheCallLimit) {
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"),
                       QStringLiteral("procedure P(n: integer);\nbegin\n  P(n + 1);\nend;\nbegin P(0); end.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Too many nested calls (more than 256)"));
  // The error is placed at the recursive call inside P, not at the first call in the main block.
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:3"));
  // 256 levels are allowed.
  EXPECT_TRUE(RunText(QStringLiteral("C++Script"),
                      QStringLiteral("int R = 0; void P(int n) { R = n; if (n < 256) P(n + 1); } P(1);")))
      << script.ErrorMsg().toStdString();
  // P(1) is the first level, so n equals the depth. The calls stop at n = 256, exactly at the
  // limit, and one more level would have failed.
  EXPECT_EQ(Result(), QStringLiteral("256"));
}

TEST_F(ScriptLimitTest, TextsStopAtTheSizeLimit) {
  // 65536 bytes. Characters count two bytes each, so a text of 40000 characters takes 80000 bytes
  // and is too large, though its length is below the number.
  script.Limits.TextBytes = 1 << 16;
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"),
                       QStringLiteral("var s: string; begin s := 'x'; while true do s := s + s; end.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Text or array too large (more than 65536 bytes)"));
  // A single library call must respect the limit too, not only text that grows by joining.
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"), QStringLiteral("var s: string; begin s := StringOfChar('x', 40000); end.")));
  // The limit also covers the source: 40000 blanks and a tiny program fail before anything runs,
  // with a message of their own.
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"), QString(40000, u' ') + QStringLiteral("begin end.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("The script is too long (more than 65536 bytes)"));
}

// ---- Host classes and objects ----

class TBox : public TObject {
 public:
  int Width = 0;
  QString Caption;
  // Owned by the outer box. Only the fixture's box is given one; those made by MakeBox have null
  // here.
  std::unique_ptr<TBox> Inner;
};
class TSpecialBox : public TBox {
 public:
  // Exists only in the derived class, so a script can reach it only when the object really is of
  // that class.
  bool Shiny = true;
};
class TOther : public TObject {};

// The class test handed to AddClass. It is also true for derived classes, so Is<TBox> accepts a
// TSpecialBox, and it is false for null.
template <class T>
bool Is(const TObject* o) {
  return dynamic_cast<const T*>(o) != nullptr;
}

// Registers a small class tree and a few live objects, so that scripts work directly on C++
// objects owned by the fixture. The script only refers to them: values made with FromObject do not
// take ownership.
class ScriptObjectTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    box.Inner = std::make_unique<TBox>();
    // Registered before TSpecialBox, which names it as its parent.
    TfsClassVariable* c = script.AddClass(QStringLiteral("TBox"), QStringLiteral("TObject"), &Is<TBox>);
    // The static casts in the accessors do no check of their own. They rely on the engine calling
    // them only with an object that is a TBox, which the class test above decides.
    c->AddProperty(
        QStringLiteral("Width"), QStringLiteral("Integer"),
        [](TObject* o) { return TfsValue(static_cast<TBox*>(o)->Width); },
        [](TObject* o, const TfsValue& v) { static_cast<TBox*>(o)->Width = int(v.AsInt()); });
    c->AddProperty(
        QStringLiteral("Caption"), QStringLiteral("String"), [](TObject* o) { return TfsValue(static_cast<TBox*>(o)->Caption); },
        [](TObject* o, const TfsValue& v) { static_cast<TBox*>(o)->Caption = v.AsString(); });
    // No setter is given, which makes the property read-only for scripts.
    c->AddProperty(QStringLiteral("Inner"), QStringLiteral("TBox"),
                   [](TObject* o) { return TfsValue::FromObject(static_cast<TBox*>(o)->Inner.get()); });
    TfsClassVariable* s = script.AddClass(QStringLiteral("TSpecialBox"), QStringLiteral("TBox"), &Is<TSpecialBox>);
    s->AddProperty(QStringLiteral("Shiny"), QStringLiteral("Boolean"),
                   [](TObject* o) { return TfsValue(static_cast<TSpecialBox*>(o)->Shiny); });
    script.AddClass(QStringLiteral("TOther"), QStringLiteral("TObject"), &Is<TOther>);
    script.AddVariable(QStringLiteral("Box"), QStringLiteral("TBox"), TfsValue::FromObject(&box));
    // Declared as TObject but holding a TOther, so casting it to TBox compiles and has to be
    // refused when it runs.
    script.AddVariable(QStringLiteral("Thing"), QStringLiteral("TObject"), TfsValue::FromObject(&other));
    script.AddMethod(QStringLiteral("function MakeBox(Special: Boolean = False): TBox"),
                     [this](TObject*, const QString&, const QString&, TfsArgs& args) {
                       // Storing the new box destroys the one from the call before, so a script
                       // variable that still refers to the old box is left without its object.
                       made = args[0].AsBool() ? std::make_unique<TSpecialBox>() : std::make_unique<TBox>();
                       return TfsValue::FromObject(made.get());
                     });
    script.AddMethod(QStringLiteral("procedure FreeBox()"), [this](TObject*, const QString&, const QString&, TfsArgs&) {
      made.reset();  // the page went, and its controls with it
      return TfsValue();
    });
  }
  TBox box;
  TOther other;
  std::unique_ptr<TBox> made;
};

TEST_F(ScriptObjectTest, PropertiesAreReadAndWrittenOnTheObjects) {
  // Width 5 makes the inner width 10, and b refers to that same inner box, so the result is 'x',
  // then 10, then 1 for the comparison that holds: 'x101'. The spelling "box.caption" works
  // because Pascal names ignore case.
  ASSERT_TRUE(RunText(QStringLiteral("PascalScript"),
                      QStringLiteral("var R: string; b: TBox;\nbegin\n  Box.Width := 5;\n  box.caption := 'x';\n"
                                     "  Box.Inner.Width := Box.Width * 2;\n  b := Box.Inner;\n"
                                     "  R := Box.Caption + IntToStr(b.Width) + IntToStr(Ord(b = Box.Inner));\nend.")))
      << script.ErrorMsg().toStdString();
  // Read from the C++ objects themselves, which shows that the script changed them and not copies.
  EXPECT_EQ(box.Width, 5);
  EXPECT_EQ(box.Caption, QStringLiteral("x"));
  EXPECT_EQ(box.Inner->Width, 10);
  EXPECT_EQ(Result(), QStringLiteral("'x101'"));
}

TEST_F(ScriptObjectTest, PropertiesComeFromTheRealClassAndCastsCheckIt) {
  // b is declared as TBox, which has no Shiny. The property is found because the lookup goes by
  // the class of the object that b holds at run time.
  ASSERT_TRUE(RunText(QStringLiteral("C++Script"), QStringLiteral("TBox b = MakeBox(true); bool R = b.Shiny;")))
      << script.ErrorMsg().toStdString();
  EXPECT_EQ(Result(), QStringLiteral("true"));
  // A cast succeeds when the object is of the class, and nil passes any such cast.
  ASSERT_TRUE(RunText(QStringLiteral("PascalScript"),
                      QStringLiteral("var R: TSpecialBox; begin R := TSpecialBox(MakeBox(True)); R := TSpecialBox(nil); end.")))
      << script.ErrorMsg().toStdString();

  // A downcast needs a cast in the script: assigning Box to a TSpecialBox variable is a type
  // error, and casting it fails because the object is a plain TBox. The last two rows use a box
  // after FreeBox has destroyed it, once to write and once to read; both must end in a script
  // error and not in access to freed memory.
  const struct {
    const char* Text;
    const char* Message;
    const char* Pos;
  } errors[] = {
      {"begin\n  Box.Shiny := True;\nend.", "Class 'TBox' has no property 'Shiny'", "2:6"},
      {"var s: TSpecialBox;\nbegin\n  s := TSpecialBox(Box);\nend.", "Invalid class typecast", "3:8"},
      {"var s: TSpecialBox;\nbegin\n  s := Box;\nend.", "Incompatible types: 'TSpecialBox' and 'TBox'", "3:3"},
      {"begin\n  Box.Inner := Box;\nend.", "Property 'Inner' is read-only", "2:6"},
      {"var b: TBox;\nbegin\n  b := TBox(Thing);\nend.", "Invalid class typecast", "3:8"},
      {"var b: TBox;\nbegin\n  b.Width := 1;\nend.", "The object is nil", "3:3"},
      {"var b: TBox;\nbegin\n  b := MakeBox;\n  FreeBox;\n  b.Width := 1;\nend.", "The object no longer exists", "5:3"},
      {"var b: TBox;\nbegin\n  b := MakeBox;\n  FreeBox;\n  Box.Caption := b.Caption;\nend.",
       "The object no longer exists", "5:18"},
  };
  for (const auto& e : errors) {
    EXPECT_FALSE(RunText(QStringLiteral("PascalScript"), QString::fromUtf8(e.Text))) << e.Text;
    EXPECT_EQ(script.ErrorMsg(), QString::fromUtf8(e.Message)) << e.Text;
    EXPECT_EQ(script.ErrorPos(), QString::fromUtf8(e.Pos)) << e.Text;
  }
  // C names properties with their own case.
  EXPECT_FALSE(RunText(QStringLiteral("C++Script"), QStringLiteral("Box.width = 1;")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Class 'TBox' has no property 'width'"));
}

// Follows one call from the script to the host function and back, then shows how errors travel in
// both directions.
TEST_F(ScriptObjectTest, MethodsGetTheirNameArgumentsAndDefaults) {
  QString seen;
  script.AddMethod(QStringLiteral("function Join(const A: string; var B: string; N: integer= 0; F: Double = 1.5): string"),
                   [&seen](TObject* instance, const QString& cls, const QString& name, TfsArgs& args) {
                     // Records what the handler receives. For a plain function there is no
                     // instance and the class name is empty, hence "-||". The name arrives as
                     // declared, "Join", although the script wrote "join". The count is 4 although
                     // two arguments were passed, because the defaults 0 and 1.5 are filled in.
                     seen = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(instance ? u"obj" : u"-", cls, name, args[0].AsString(), args[1].AsString())
                                .arg(args.Count()) +
                            QStringLiteral("|%1|%2").arg(args[2].AsInt()).arg(args[3].AsFloat());
                     // B is a var parameter, so this value is written back to the script's b. It
                     // is there when "+ b" is evaluated after the call, which gives 'okchanged'.
                     args[1] = QStringLiteral("changed");
                     return TfsValue(QStringLiteral("ok"));
                   });
  ASSERT_TRUE(RunText(QStringLiteral("PascalScript"),
                      QStringLiteral("var R, b: string; begin b := 'y'; R := join('x', b) + b; end.")))
      << script.ErrorMsg().toStdString();
  EXPECT_EQ(seen, QStringLiteral("-||Join|x|y|4|0|1.5"));
  EXPECT_EQ(Result(), QStringLiteral("'okchanged'"));
  // A host error is a script error at the call.
  script.AddMethod(QStringLiteral("procedure Fail"), [](TObject*, const QString&, const QString&, TfsArgs&) -> TfsValue {
    throw Exception(QStringLiteral("the host says no"));
  });
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"), QStringLiteral("begin\n  try Fail; except end;\n  Fail;\nend.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("the host says no"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:3"));
  // A faulty declaration is the host's mistake, so it is thrown at once to the caller of AddMethod
  // and does not wait for a script to run. Here the parameter type TNothing is unknown.
  EXPECT_THROW(script.AddMethod(QStringLiteral("function Bad(X: TNothing): integer"), nullptr), EfsError);
}

// ---- Items and programs ----

TEST_F(ScriptTest, ClearItemsTakesWhatAnOwnerAddedAndTheProgram) {
  // Only its address matters, as a mark for the items that belong together.
  int owner = 0;
  script.AddConst(QStringLiteral("Base"), QStringLiteral("Integer"), TfsValue(1));
  // Items added from here on carry the mark. "Base" was added before and does not, so it survives
  // the clearing below.
  script.SetAddedBy(&owner);
  script.AddConst(QStringLiteral("Extra"), QStringLiteral("Integer"), TfsValue(2));
  ASSERT_TRUE(RunText(QStringLiteral("PascalScript"), QStringLiteral("var R: integer; begin R := Base + Extra; end.")));
  EXPECT_EQ(Result(), QStringLiteral("3"));
  script.ClearItems(&owner);
  EXPECT_EQ(script.FindVariable(QStringLiteral("R")), nullptr);  // the program went too
  // Without a compiled program there is nothing to run, and Execute answers false.
  EXPECT_FALSE(script.Execute());
  // The same text that gave 3 now fails to compile, because only "Base" is left; the next run
  // shows that "Base" still works.
  EXPECT_FALSE(RunText(QStringLiteral("PascalScript"), QStringLiteral("var R: integer; begin R := Base + Extra; end.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Undeclared identifier: 'Extra'"));
  EXPECT_TRUE(RunText(QStringLiteral("PascalScript"), QStringLiteral("var R: integer; begin R := Base; end.")));
}

TEST_F(ScriptTest, VariablesKeepTheirValuesBetweenRuns) {
  ASSERT_TRUE(RunText(QStringLiteral("PascalScript"), QStringLiteral("var X, R: double; begin R := X * 2; end.")));
  *script.FindVariable(QStringLiteral("x")) = 21.0;
  // Execute runs the compiled program again without compiling, so the 21 stored from outside is
  // still in X. RunText would have started with new variables.
  ASSERT_TRUE(script.Execute());
  EXPECT_EQ(Result(), QStringLiteral("42"));
  ASSERT_TRUE(script.Execute());  // X is still 21
  EXPECT_EQ(Result(), QStringLiteral("42"));
}

TEST_F(ScriptTest, FormulasAreReadAloneAndSeeOnlyTheirVariablesAndPureFunctions) {
  const QStringList vars = {QStringLiteral("X"), QStringLiteral("Y")};
  // The formulas run in the order of the list and may use earlier results: X becomes 5, so Y is 5
  // * 4 = 20.
  ASSERT_TRUE(script.CompileFormulas(vars, {{QStringLiteral("X"), QStringLiteral("2 + 3")},
                                            {QStringLiteral("Y"), QStringLiteral("X * Sqrt(16)")}}));
  ASSERT_TRUE(script.Execute());
  EXPECT_EQ(Show(script.FindVariable(QStringLiteral("Y"))), QStringLiteral("20"));
  // A formula must be one complete expression by itself. The first text tries to end it and add
  // statements, "1)" to close a parenthesis it never opened, and "X := 1" is an assignment.
  // ShowMessage and Random exist for scripts but are not pure, Z is not in the list of variables,
  // and an empty text is no expression.
  for (const char* bad : {"0; ShowMessage('x'); R:= 0", "ShowMessage('x')", "Random", "Z + 1", "", "1)", "X := 1"}) {
    EXPECT_FALSE(script.CompileFormulas(vars, {{QStringLiteral("X"), QString::fromUtf8(bad)}})) << bad;
  }
}

}  // namespace
