// The code that runs (engine-internal): types, the host's items, the compiled program, the run with its
// limits, and the nodes of expressions and statements that the compiler builds from the syntax tree.
//
// Expressions evaluate to values; statements execute and say how control leaves them. Errors travel as
// TRunError; a fatal one (a limit passed) cannot be caught by the script's try.
#pragma once

#include "platform/script/Script.h"
#include "platform/script/ScriptSyntax.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace fs {

// ---- Types ----

struct TType {
  enum TKind : uint8_t { Variant, Int, Float, String, Bool, Object, Array };
  TKind Kind = Variant;
  const TfsClassVariable* Class = nullptr;  // Object: null for any object
  int64_t Low = 0;                          // Array
  int64_t Count = 0;
  std::shared_ptr<const TType> Elem;
  QString Name() const;
  bool SameAs(const TType& other) const;
};
using TTypeRef = std::shared_ptr<const TType>;

const TTypeRef& VariantType();
const TTypeRef& IntType();
const TTypeRef& FloatType();
const TTypeRef& StringType();
const TTypeRef& BoolType();
// A built-in type by name (without letter case: "Integer", "int", "Double", "string", ...), or null.
TTypeRef BuiltInType(const QString& name);
TTypeRef ClassType(const TfsClassVariable* cls);
// The value every variable of the type starts with.
TfsValue DefaultValue(const TType& type);

// Arrays are values: copying one copies its items. A count held by a var parameter's reference keeps the
// items alive while a call runs, also when the variable that holds the array is given another one.
struct TArrayData {
  int64_t Low = 0;
  std::vector<TfsValue> Items;
  TTypeRef Elem;  // what stores into an item convert to
  int Refs = 1;
};

// ---- Errors ----

struct TRunError {
  QString Message;
  TPos Pos;
  bool Fatal = false;
};
[[noreturn]] void Raise(const QString& message, const TPos& pos);
[[noreturn]] void RaiseIncompatible(const QString& target, const TfsValue& value, const TPos& pos);

// ---- Host items ----

struct THostParam {
  QString Name;
  TParamMode Mode = TParamMode::Value;
  TTypeRef Type;
  bool HasDefault = false;
  TfsValue Default;
};

class TRun;

// A call of a native function of the engine: the arguments, already converted, and the place of the call.
struct TNativeCall {
  TRun& Run;
  TfsValue* Args;
  int Count;
  const TPos& Pos;
};
using TNativeFn = TfsValue (*)(TNativeCall& call);
using TMathFn = double (*)(double);

struct THostMethod {
  QString Name;
  std::vector<THostParam> Params;
  TTypeRef Result;  // null: a procedure
  int Required = 0;
  TfsCallMethod Handler;
  TNativeFn Native = nullptr;
  TMathFn Math = nullptr;  // one double in, one double out
  bool Pure = false;       // no side effects: formulas may call it
};

struct THostItem {
  enum TKind : uint8_t { kConst, kVariable, kMethod, kClass };
  TKind Kind = kConst;
  QString Name;
  const void* AddedBy = nullptr;
  TTypeRef Type;                  // Const, Variable
  std::unique_ptr<TfsValue> Value;  // Const, Variable: a stable address
  std::unique_ptr<THostMethod> Method;
  std::unique_ptr<TfsClassVariable> Class;
};

// Reads a Pascal method declaration into a host method (types resolved in the script).
std::unique_ptr<THostMethod> MakeHostMethod(TfsScript& script, const QString& syntax);

// ---- Running ----

// A reference to a variable, an item or a var parameter: where the value is and what stores convert to.
class TRef {
 public:
  TRef() = default;
  TRef(TfsValue* value, const TType* type, TArrayData* keep = nullptr);
  ~TRef();
  TRef(const TRef& other);
  TRef(TRef&& other) noexcept;
  TRef& operator=(const TRef& other);
  TRef& operator=(TRef&& other) noexcept;
  TfsValue* Value = nullptr;
  const TType* Type = nullptr;

 private:
  TArrayData* FKeep = nullptr;
};

enum class TFlow : uint8_t { Normal, Break, Continue, Exit };

struct TExec {
  TRun& Run;
  TfsValue* Globals;
  TfsValue* Slots;  // the current routine's parameters, result and locals
  TRef* Refs;       // its var parameters
};

class TRun {
 public:
  // timed: false for a program that cannot run long (the clock is then never read).
  explicit TRun(TfsScript& script, bool timed = true);
  ~TRun();
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  // One statement, loop turn or call.
  void Step(const TPos& pos) {
    if (++FSteps > FStepLimit) Fatal(QStringLiteral("Step limit exceeded (%1 steps)").arg(FStepLimit), pos);
    if ((FSteps & 1023) == 0) CheckTime(pos);
  }
  void EnterCall(const TPos& pos);
  void LeaveCall() { --FDepth; }
  // A text or an array of that many bytes may be made.
  void CheckSize(int64_t bytes, const TPos& pos);
  void CheckTime(const TPos& pos);
  void Wait(int64_t ms, const TPos& pos);
  // Host calls may wait for the reader: their time does not count.
  void BeginHostCall();
  void EndHostCall();
  [[noreturn]] void Fatal(const QString& message, const TPos& pos);

  TfsScript& Script;
  // The host call running, where a wait that passes the time limit stops the run.
  TPos Where;

 private:
  int64_t Elapsed();

  TfsClock* FClock;
  int64_t FStart;
  int64_t FPaused = 0;
  int64_t FHostStart = 0;
  int FHostDepth = 0;
  int64_t FSteps = 0;
  int64_t FStepLimit;
  int64_t FTimeLimit;
  int FDepth = 0;
  int FDepthLimit;
  int64_t FSizeLimit;
  char* FStackBase;
  size_t FStackBudget = 0;  // 0 until the first call asks
};

// ---- Values at run time ----

// The value converted for a store into a slot of the type; raises TRunError at pos when it does not fit.
TfsValue Convert(TfsValue value, const TType& type, TRun& run, const TPos& pos);
// A condition: booleans, and in C also numbers and objects.
bool Truth(const TfsValue& value, bool cStyle, const TPos& pos);
// run: null when folding constants (texts then are not measured against the limit).
TfsValue BinaryOp(TOp op, const TfsValue& a, const TfsValue& b, TRun* run, const TPos& pos);
TfsValue UnaryOp(TOp op, const TfsValue& a, const TPos& pos);
// A double result that is not finite is an error, as the floating-point unit would raise it.
inline double CheckFloat(double value, const TPos& pos) {
  if (!(value - value == 0)) {
    Raise(value != value ? QStringLiteral("Invalid floating point operation")
                         : QStringLiteral("Floating point overflow"),
          pos);
  }
  return value;
}
// The live object of a value; nil, a freed object and other kinds raise.
TObject* LiveObject(const TfsValue& value, const TPos& pos);

// ---- Nodes ----

class TExpr {
 public:
  explicit TExpr(const TPos& pos) : Pos(pos) {}
  virtual ~TExpr() = default;
  virtual TfsValue Eval(TExec& x) const = 0;
  // The value as a double, for nodes whose kind says it is a number; a value of another kind raises.
  // Formulas run on this path: doubles go from node to node without values wrapped around them.
  virtual double EvalFloat(TExec& x) const;
  // A variable (it can be passed as a var parameter and indexed for stores).
  virtual bool IsVariable() const { return false; }
  // It can stand left of an assignment.
  virtual bool IsAssignable() const { return IsVariable(); }
  virtual TRef Ref(TExec& x) const;
  virtual void Store(TExec& x, TfsValue value) const;
  virtual void StoreFloat(TExec& x, double value) const { Store(x, TfsValue(value)); }
  // A constant known when compiling: its value.
  virtual const TfsValue* ConstValue() const { return nullptr; }
  TPos Pos;
  // What the compiler knows of the value's kind: Int, Float, String or Bool; Variant when it cannot tell.
  TType::TKind Static = TType::Variant;
};
using TExprPtr = std::unique_ptr<TExpr>;

class TStmt {
 public:
  explicit TStmt(const TPos& pos) : Pos(pos) {}
  virtual ~TStmt() = default;
  virtual TFlow Exec(TExec& x) const = 0;
  TPos Pos;
};
using TStmtPtr = std::unique_ptr<TStmt>;

struct TFunction {
  QString Name;
  TPos Pos;
  struct TParam {
    QString Name;
    TParamMode Mode = TParamMode::Value;
    TTypeRef Type;
    int Index = 0;  // slot, or reference for var parameters
    bool HasDefault = false;
    TfsValue Default;
  };
  std::vector<TParam> Params;
  int Required = 0;
  TTypeRef Result;  // null: a procedure
  int ResultSlot = -1;
  std::vector<TTypeRef> SlotTypes;
  int RefCount = 0;
  TStmtPtr Body;
  bool Defined = false;
};

struct TProgram {
  TGrammar Grammar = TGrammar::Pascal;
  QStringList UnitNames;  // by TPos::Unit; 0 is the program
  std::vector<std::unique_ptr<TFunction>> Functions;
  std::vector<std::unique_ptr<TFunction>> Mains;  // units first, in the order they were read
  std::vector<TfsValue> Globals;
  std::vector<TTypeRef> GlobalTypes;
  QHash<QString, int> GlobalIndex;  // by name as the grammar compares it
  // No loop, routine call or host call that may take its time: a run ends within a few steps, and the
  // clock is not read for it.
  bool Bounded = true;
  QString Key(const QString& name) const { return Grammar == TGrammar::Pascal ? name.toLower() : name; }
};

// Runs one routine's body in a new frame; the arguments are already bound into frame and refs.
TfsValue RunFunction(const TFunction& f, TExec& caller, std::vector<TfsValue>& frame, std::vector<TRef>& refs);

// Builds the program from the script's lines or from formulas (ScriptCompiler.cpp); raises TSyntaxError.
std::unique_ptr<TProgram> CompileProgram(TfsScript& script, const QString& text, TGrammar grammar);
std::unique_ptr<TProgram> CompileFormulaProgram(TfsScript& script, const QStringList& variables,
                                                const QList<TfsFormula>& formulas);

// The global unit's functions (ScriptGlobalUnit.cpp).
void AddGlobalUnitItems(TfsScript& unit);
// What the global unit's ShowMessage calls.
void ShowScriptMessage(const QString& text);

}  // namespace fs
