// The nodes of compiled code (engine-internal): built by ScriptCompiler.cpp, run by ScriptRuntime.cpp.
#pragma once

#include "platform/script/ScriptCode.h"

#include <vector>

namespace fs {

// ---- Expressions ----

class TConstExpr : public TExpr {
 public:
  TConstExpr(const TPos& pos, TfsValue value);
  TfsValue Eval(TExec&) const override { return FValue; }
  double EvalFloat(TExec& x) const override;
  const TfsValue* ConstValue() const override { return &FValue; }

 private:
  TfsValue FValue;
};

// A slot of the program's globals, of the current routine, or of a host variable.
class TGlobalVar : public TExpr {
 public:
  TGlobalVar(const TPos& pos, int index, const TType* type) : TExpr(pos), FIndex(index), FType(type) {
    // The declared kind becomes the node's static kind, so the type must be known when the node is
    // built. FType is a plain pointer: the type has to outlive the node.
    Static = type->Kind;
  }
  TfsValue Eval(TExec& x) const override { return x.Globals[FIndex]; }
  double EvalFloat(TExec& x) const override;
  void StoreFloat(TExec& x, double value) const override;
  bool IsVariable() const override { return true; }
  // Refers to the slot itself, not to a copy, so a write through the reference changes the global.
  // The index is not checked here and must fit x.Globals.
  TRef Ref(TExec& x) const override { return TRef(&x.Globals[FIndex], FType); }
  void Store(TExec& x, TfsValue value) const override;

 private:
  int FIndex;
  const TType* FType;
};

class TLocalVar : public TExpr {
 public:
  TLocalVar(const TPos& pos, int slot, const TType* type, bool readOnly)
      : TExpr(pos), FSlot(slot), FType(type), FReadOnly(readOnly) {
    Static = type->Kind;
  }
  TfsValue Eval(TExec& x) const override { return x.Slots[FSlot]; }
  double EvalFloat(TExec& x) const override;
  void StoreFloat(TExec& x, double value) const override;
  // A read-only slot is read like the others but does not count as a variable. Ref does not look
  // at FReadOnly, so a caller that wants to write or to pass a reference must ask IsVariable
  // first.
  bool IsVariable() const override { return !FReadOnly; }
  TRef Ref(TExec& x) const override { return TRef(&x.Slots[FSlot], FType); }
  void Store(TExec& x, TfsValue value) const override;

 private:
  int FSlot;
  const TType* FType;
  bool FReadOnly;
};

// Goes through an entry of x.Refs to a value kept elsewhere. Static is not set from a type here,
// unlike in TGlobalVar and TLocalVar.
class TRefVar : public TExpr {
 public:
  TRefVar(const TPos& pos, int index) : TExpr(pos), FIndex(index) {}
  TfsValue Eval(TExec& x) const override { return *x.Refs[FIndex].Value; }
  bool IsVariable() const override { return true; }
  // Hands on the reference it was given, so passing it to a further routine reaches the first
  // variable directly and builds no chain.
  TRef Ref(TExec& x) const override { return x.Refs[FIndex]; }
  void Store(TExec& x, TfsValue value) const override;

 private:
  int FIndex;
};

// The value belongs to the host program: the node keeps a plain pointer, which must stay valid for
// as long as the compiled code can run. TExec is not needed to find it.
class THostVar : public TExpr {
 public:
  THostVar(const TPos& pos, TfsValue* value, const TType* type) : TExpr(pos), FValue(value), FType(type) {}
  TfsValue Eval(TExec&) const override { return *FValue; }
  bool IsVariable() const override { return true; }
  TRef Ref(TExec&) const override { return TRef(FValue, FType); }
  void Store(TExec& x, TfsValue value) const override;

 private:
  TfsValue* FValue;
  const TType* FType;
};

// base[i, j, ...]: items of arrays, and characters of a text (1-based).
class TIndexExpr : public TExpr {
 public:
  TIndexExpr(const TPos& pos, TExprPtr base, std::vector<TExprPtr> indexes)
      : TExpr(pos), FBase(std::move(base)), FIndexes(std::move(indexes)) {}
  TfsValue Eval(TExec& x) const override;
  // An item can be written or passed by reference just when its base can, so an item of a
  // read-only local is no variable either.
  bool IsVariable() const override { return FBase->IsVariable(); }
  TRef Ref(TExec& x) const override;
  void Store(TExec& x, TfsValue value) const override;

 private:
  int64_t Index(TExec& x, size_t i) const;
  TExprPtr FBase;
  std::vector<TExprPtr> FIndexes;
};

// object.Property, found on the object's real class.
class TMemberExpr : public TExpr {
 public:
  TMemberExpr(const TPos& pos, TExprPtr object, const QString& name, bool exactCase)
      : TExpr(pos), FObject(std::move(object)), FName(name), FExactCase(exactCase) {}
  TfsValue Eval(TExec& x) const override;
  // Assignable but with no Ref of its own: a property is written through Store, and there is no
  // slot here that a reference could point at.
  bool IsAssignable() const override { return true; }
  void Store(TExec& x, TfsValue value) const override;

 private:
  const TfsClassVariable::TProperty& Property(TExec& x, TObject* object) const;
  TExprPtr FObject;
  QString FName;
  bool FExactCase;
  // The class last seen and its property: the same class usually comes back.
  mutable const TfsClassVariable* FLastClass = nullptr;
  // Goes with FLastClass: the two must change together, or a property of one class would be used
  // on another. They are mutable because Eval and Property are const, so running the code writes
  // to the node.
  mutable const TfsClassVariable::TProperty* FLastProperty = nullptr;
};

class TUnaryExpr : public TExpr {
 public:
  TUnaryExpr(const TPos& pos, TOp op, TExprPtr operand);
  TfsValue Eval(TExec& x) const override;
  double EvalFloat(TExec& x) const override;

 private:
  TOp FOp;
  TExprPtr FOperand;
};

class TBinaryExpr : public TExpr {
 public:
  TBinaryExpr(const TPos& pos, TOp op, TExprPtr left, TExprPtr right);
  TfsValue Eval(TExec& x) const override;
  double EvalFloat(TExec& x) const override;

 private:
  TOp FOp;
  TExprPtr FLeft, FRight;
};

// What the compiler knows of a binary operator's result, from what it knows of the operands.
TType::TKind BinaryStatic(TOp op, TType::TKind left, TType::TKind right);

// Add, Sub and Mul of operands known to make a double: the formulas' path, without the operator switch.
template <TOp Op>
class TFloatOpExpr : public TExpr {
 public:
  TFloatOpExpr(const TPos& pos, TExprPtr left, TExprPtr right)
      : TExpr(pos), FLeft(std::move(left)), FRight(std::move(right)) {
    Static = TType::Float;
  }
  // The value is wrapped only where Eval is asked for: in a * b + c the Add node calls EvalFloat
  // of the Mul node and gets a bare double.
  TfsValue Eval(TExec& x) const override { return EvalFloat(x); }
  double EvalFloat(TExec& x) const override {
    // Two separate statements fix the order, left before right; in a single sum C++ would leave
    // the order open, and calls with side effects could run either way round.
    const double a = FLeft->EvalFloat(x);
    const double b = FRight->EvalFloat(x);
    // The last branch multiplies for whatever Op is left, so the template is for Add, Sub and Mul
    // alone.
    if constexpr (Op == TOp::Add) return CheckFloat(a + b, Pos);
    else if constexpr (Op == TOp::Sub) return CheckFloat(a - b, Pos);
    else return CheckFloat(a * b, Pos);
  }

 private:
  TExprPtr FLeft, FRight;
};

// Pascal "and"/"or" (booleans short-circuit, integers bitwise) and C "&&"/"||".
class TLogicExpr : public TExpr {
 public:
  // Static is not set: for "and" and "or" the result is a boolean or an integer, depending on the
  // operands.
  TLogicExpr(const TPos& pos, TOp op, TExprPtr left, TExprPtr right)
      : TExpr(pos), FOp(op), FLeft(std::move(left)), FRight(std::move(right)) {}
  TfsValue Eval(TExec& x) const override;

 private:
  TOp FOp;
  TExprPtr FLeft, FRight;
};

class TTernaryExpr : public TExpr {
 public:
  TTernaryExpr(const TPos& pos, TExprPtr cond, TExprPtr a, TExprPtr b)
      : TExpr(pos), FCond(std::move(cond)), FA(std::move(a)), FB(std::move(b)) {}
  // Only the chosen branch is evaluated, so the other may hold something that would fail, as in n
  // != 0 ? 10 / n : 0.
  TfsValue Eval(TExec& x) const override { return Truth(FCond->Eval(x), true, Pos) ? FA->Eval(x) : FB->Eval(x); }

 private:
  TExprPtr FCond, FA, FB;
};

// Calls: the only expressions that may stand as statements.
class TCallExpr : public TExpr {
 public:
  using TExpr::TExpr;
};

class TCallScript : public TCallExpr {
 public:
  TCallScript(const TPos& pos, const TFunction* function, std::vector<TExprPtr> args)
      : TCallExpr(pos), FFunction(function), FArgs(std::move(args)) {
    // Read while the node is built, so the function's result type must be filled in before calls
    // to it are compiled. Without a result Static keeps its default.
    if (function->Result) Static = function->Result->Kind;
  }
  TfsValue Eval(TExec& x) const override;

 private:
  const TFunction* FFunction;
  std::vector<TExprPtr> FArgs;
};

class TCallHost : public TCallExpr {
 public:
  TCallHost(const TPos& pos, const THostMethod* method, std::vector<TExprPtr> args)
      : TCallExpr(pos), FMethod(method), FArgs(std::move(args)) {
    if (method->Result) Static = method->Result->Kind;
  }
  TfsValue Eval(TExec& x) const override;

 private:
  const THostMethod* FMethod;
  std::vector<TExprPtr> FArgs;
};

// A function of one double: the hot path of plot formulas.
class TCallMath : public TCallExpr {
 public:
  TCallMath(const TPos& pos, TMathFn fn, TExprPtr arg) : TCallExpr(pos), FFn(fn), FArg(std::move(arg)) {
    Static = TType::Float;
  }
  TfsValue Eval(TExec& x) const override { return EvalFloat(x); }
  double EvalFloat(TExec& x) const override;

 private:
  TMathFn FFn;
  TExprPtr FArg;
};

// ClassName(object): the object when it belongs to the class, an error otherwise; nil stays nil.
class TCastExpr : public TExpr {
 public:
  TCastExpr(const TPos& pos, const TfsClassVariable* cls, TExprPtr operand)
      : TExpr(pos), FClass(cls), FOperand(std::move(operand)) {}
  TfsValue Eval(TExec& x) const override;

 private:
  const TfsClassVariable* FClass;
  TExprPtr FOperand;
};

// ---- Statements ----

class TBlockStmt : public TStmt {
 public:
  TBlockStmt(const TPos& pos, std::vector<TStmtPtr> stmts) : TStmt(pos), FStmts(std::move(stmts)) {}
  TFlow Exec(TExec& x) const override;

 private:
  std::vector<TStmtPtr> FStmts;
};

class TAssignStmt : public TStmt {
 public:
  TAssignStmt(const TPos& pos, TExprPtr target, TExprPtr value, TOp op)
      : TStmt(pos), FTarget(std::move(target)), FValue(std::move(value)), FOp(op) {}
  TFlow Exec(TExec& x) const override;

 private:
  TExprPtr FTarget, FValue;
  TOp FOp;  // None for a plain assignment
};

class TExprStmt : public TStmt {
 public:
  TExprStmt(const TPos& pos, TExprPtr expr) : TStmt(pos), FExpr(std::move(expr)) {}
  TFlow Exec(TExec& x) const override;

 private:
  TExprPtr FExpr;
};

class TIfStmt : public TStmt {
 public:
  TIfStmt(const TPos& pos, TExprPtr cond, TStmtPtr then, TStmtPtr otherwise, bool cStyle)
      : TStmt(pos), FCond(std::move(cond)), FThen(std::move(then)), FElse(std::move(otherwise)), FCStyle(cStyle) {}
  TFlow Exec(TExec& x) const override;

 private:
  TExprPtr FCond;
  TStmtPtr FThen, FElse;
  bool FCStyle;
};

// while, repeat/until and do/while.
class TLoopStmt : public TStmt {
 public:
  // The tree has one Repeat kind for the last two. Its Flag, set by the Pascal parser, tells them
  // apart, and they test in opposite ways: "until" ends on true, do/while goes on while true.
  enum TKind : uint8_t { While, RepeatUntil, DoWhile };
  TLoopStmt(const TPos& pos, TKind kind, TExprPtr cond, TStmtPtr body, bool cStyle)
      : TStmt(pos), FKind(kind), FCond(std::move(cond)), FBody(std::move(body)), FCStyle(cStyle) {}
  TFlow Exec(TExec& x) const override;

 private:
  TKind FKind;
  TExprPtr FCond;
  TStmtPtr FBody;
  bool FCStyle;
};

class TForToStmt : public TStmt {
 public:
  TForToStmt(const TPos& pos, TExprPtr var, TExprPtr from, TExprPtr to, bool down, TStmtPtr body)
      : TStmt(pos), FVar(std::move(var)), FFrom(std::move(from)), FTo(std::move(to)), FDown(down),
        FBody(std::move(body)) {}
  TFlow Exec(TExec& x) const override;

 private:
  TExprPtr FVar, FFrom, FTo;
  bool FDown;
  TStmtPtr FBody;
};

class TForCStmt : public TStmt {
 public:
  TForCStmt(const TPos& pos, TStmtPtr init, TExprPtr cond, TStmtPtr step, TStmtPtr body)
      : TStmt(pos), FInit(std::move(init)), FCond(std::move(cond)), FStepStmt(std::move(step)), FBody(std::move(body)) {}
  TFlow Exec(TExec& x) const override;

 private:
  TStmtPtr FInit;
  TExprPtr FCond;
  TStmtPtr FStepStmt, FBody;
};

class TCaseStmt : public TStmt {
 public:
  struct TLabel {
    TfsValue Low, High;  // equal for a single value
  };
  // An arm can have several labels, as in Pascal "1, 3..5:", where 3..5 is one label with Low 3
  // and High 5. The C parser gives one label an arm, so "case 1: case 2:" is an arm with an empty
  // body followed by the next.
  struct TArm {
    std::vector<TLabel> Labels;
    bool IsDefault = false;
    TStmtPtr Body;
  };
  TCaseStmt(const TPos& pos, TExprPtr selector, std::vector<TArm> arms, bool cSwitch)
      : TStmt(pos), FSelector(std::move(selector)), FArms(std::move(arms)), FSwitch(cSwitch) {}
  TFlow Exec(TExec& x) const override;

 private:
  bool Matches(TExec& x, const TfsValue& v, const TArm& arm) const;
  TExprPtr FSelector;
  std::vector<TArm> FArms;
  bool FSwitch;  // C: runs on from the matching arm to the end or a break
};

class TJumpStmt : public TStmt {
 public:
  TJumpStmt(const TPos& pos, TFlow flow) : TStmt(pos), FFlow(flow) {}
  TFlow Exec(TExec& x) const override {
    // Reported before leaving, as in TEmptyStmt: a loop whose body is a bare "continue" still
    // calls Step in each turn.
    x.Run.Step(Pos);
    return FFlow;
  }

 private:
  TFlow FFlow;
};

// exit / return, with the value of the function when given.
class TExitStmt : public TStmt {
 public:
  TExitStmt(const TPos& pos, TExprPtr result, TExprPtr value)
      : TStmt(pos), FResult(std::move(result)), FValue(std::move(value)) {}
  TFlow Exec(TExec& x) const override;

 private:
  TExprPtr FResult, FValue;
};

class TTryStmt : public TStmt {
 public:
  // The Pascal parser gives either a handler or a final part, the C parser one or both, so a null
  // part is normal and has to be expected.
  TTryStmt(const TPos& pos, TStmtPtr body, TStmtPtr handler, TStmtPtr final)
      : TStmt(pos), FBody(std::move(body)), FHandler(std::move(handler)), FFinal(std::move(final)) {}
  TFlow Exec(TExec& x) const override;

 private:
  TFlow Guarded(TExec& x) const;
  TStmtPtr FBody, FHandler, FFinal;
};

// A C declaration inside a routine: the slot gets its initial value (or its type's default) each time.
class TVarInitStmt : public TStmt {
 public:
  // Inside a loop this runs again in each turn, so a variable does not keep the value of the turn
  // before. The type is moved in and held by the node, and the initial value may be null.
  TVarInitStmt(const TPos& pos, int slot, TTypeRef type, TExprPtr init)
      : TStmt(pos), FSlot(slot), FType(std::move(type)), FInit(std::move(init)) {}
  TFlow Exec(TExec& x) const override;

 private:
  int FSlot;
  TTypeRef FType;
  TExprPtr FInit;
};

class TEmptyStmt : public TStmt {
 public:
  using TStmt::TStmt;
  // Reports a step though it does nothing, so an empty loop such as "while (true);" still calls
  // Step.
  TFlow Exec(TExec& x) const override {
    x.Run.Step(Pos);
    return TFlow::Normal;
  }
};

}  // namespace fs
