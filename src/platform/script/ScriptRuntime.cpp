// Running compiled code: what each node does.
#include "platform/script/ScriptNodes.h"

#include <climits>

namespace fs {

// ---------------------------------------------------------------------------------------------------------
// Doubles

double TExpr::EvalFloat(TExec& x) const {
  // Every expression can be asked for a double. This fallback goes through Eval and widens an
  // integer, so 3 becomes 3.0. Any other kind raises an error that names Double, and a string is
  // never parsed here.
  const TfsValue v = Eval(x);
  if (v.Kind() == TfsValue::vkFloat) return v.Float();
  if (v.Kind() == TfsValue::vkInt) return double(v.Int());
  RaiseIncompatible(QStringLiteral("Double"), v, Pos);
}

namespace {

// Variant is left out on purpose: its kind is known only at run time.
bool Numeric(TType::TKind k) { return k == TType::Int || k == TType::Float; }

double AsDouble(const TfsValue& v, const TPos& pos) {
  if (v.Kind() == TfsValue::vkFloat) return v.Float();
  if (v.Kind() == TfsValue::vkInt) return double(v.Int());
  RaiseIncompatible(QStringLiteral("Double"), v, pos);
}

}  // namespace

// Static lets a parent node choose the double path once, at construction. For the other kinds it
// keeps its initial value, and the parent then has to look at the kind at run time.
TConstExpr::TConstExpr(const TPos& pos, TfsValue value) : TExpr(pos), FValue(std::move(value)) {
  switch (FValue.Kind()) {
    case TfsValue::vkInt: Static = TType::Int; break;
    case TfsValue::vkFloat: Static = TType::Float; break;
    case TfsValue::vkString: Static = TType::String; break;
    case TfsValue::vkBool: Static = TType::Bool; break;
    default: break;
  }
}

double TConstExpr::EvalFloat(TExec&) const { return AsDouble(FValue, Pos); }

double TGlobalVar::EvalFloat(TExec& x) const { return AsDouble(x.Globals[FIndex], Pos); }

// A Float or Variant variable can hold a double as it is, so the conversion is skipped. Any other
// declared type must go through Store, where Convert applies the type's rules.
void TGlobalVar::StoreFloat(TExec& x, double value) const {
  if (FType->Kind == TType::Float || FType->Kind == TType::Variant) x.Globals[FIndex].SetFloat(value);
  else Store(x, TfsValue(value));
}

double TLocalVar::EvalFloat(TExec& x) const { return AsDouble(x.Slots[FSlot], Pos); }

void TLocalVar::StoreFloat(TExec& x, double value) const {
  if (FType->Kind == TType::Float || FType->Kind == TType::Variant) x.Slots[FSlot].SetFloat(value);
  else Store(x, TfsValue(value));
}

// The body reads FOperand because the operand parameter has already been moved from. A result type
// is claimed only where the operand's type proves it: PasNot of a Bool is Bool, while PasNot of an
// Int stays undecided until it runs.
TUnaryExpr::TUnaryExpr(const TPos& pos, TOp op, TExprPtr operand) : TExpr(pos), FOp(op), FOperand(std::move(operand)) {
  if ((op == TOp::Neg || op == TOp::Plus) && Numeric(FOperand->Static)) Static = FOperand->Static;
  else if (op == TOp::LogNot || (op == TOp::PasNot && FOperand->Static == TType::Bool)) Static = TType::Bool;
}

TfsValue TUnaryExpr::Eval(TExec& x) const {
  if (Static == TType::Float) return EvalFloat(x);
  return UnaryOp(FOp, FOperand->Eval(x), Pos);
}

// Eval comes here only when Static is Float, and this goes back to Eval, through the base method,
// only when it is not. Both tests must stay exact opposites, or the two methods would call each
// other without end.
double TUnaryExpr::EvalFloat(TExec& x) const {
  if (Static != TType::Float) return TExpr::EvalFloat(x);
  const double d = FOperand->EvalFloat(x);
  return FOp == TOp::Neg ? -d : d;
}

// Predicts the result type from the operand types. Float with Variant gives Float, but Int with
// Variant stays Variant, since the variant may turn out to hold a double. An answer of Float
// commits TBinaryExpr to read both operands as doubles, so a string inside the variant raises an
// error.
TType::TKind BinaryStatic(TOp op, TType::TKind l, TType::TKind r) {
  // A double on one side and a number (or what may be one) on the other make a double, or an error.
  const bool floats = (l == TType::Float && (Numeric(r) || r == TType::Variant)) ||
                      (r == TType::Float && (Numeric(l) || l == TType::Variant));
  const bool ints = l == TType::Int && r == TType::Int;
  switch (op) {
    case TOp::Add:
      if (l == TType::String && r == TType::String) return TType::String;
      [[fallthrough]];
    case TOp::Sub:
    case TOp::Mul:
    case TOp::CDiv: return ints ? TType::Int : (floats ? TType::Float : TType::Variant);
    // Two integers give a double here, so 7 and 2 make 3.5, whereas CDiv above keeps two integers
    // as Int.
    case TOp::FloatDiv: return floats || (Numeric(l) && Numeric(r)) ? TType::Float : TType::Variant;
    case TOp::IntDiv:
    case TOp::Mod:
    case TOp::Shl:
    case TOp::Shr: return ints ? TType::Int : TType::Variant;
    case TOp::Eq:
    case TOp::Ne:
    case TOp::Lt:
    case TOp::Le:
    case TOp::Gt:
    case TOp::Ge: return TType::Bool;
    default: return TType::Variant;
  }
}

TBinaryExpr::TBinaryExpr(const TPos& pos, TOp op, TExprPtr left, TExprPtr right)
    : TExpr(pos), FOp(op), FLeft(std::move(left)), FRight(std::move(right)) {
  Static = BinaryStatic(op, FLeft->Static, FRight->Static);
}

double TBinaryExpr::EvalFloat(TExec& x) const {
  if (Static != TType::Float) return TExpr::EvalFloat(x);
  // Two separate statements fix the order: the left operand runs first, which matters when both
  // sides call functions with side effects.
  const double a = FLeft->EvalFloat(x);
  const double b = FRight->EvalFloat(x);
  switch (FOp) {
    case TOp::Add: return CheckFloat(a + b, Pos);
    case TOp::Sub: return CheckFloat(a - b, Pos);
    case TOp::Mul: return CheckFloat(a * b, Pos);
    // Only CDiv and FloatDiv get here, as BinaryStatic gives Float to no other operators than
    // these and the three above. One that is newly given Float there needs its own case, or it
    // would divide.
    default:
      if (b == 0) Raise(QStringLiteral("Division by zero"), Pos);
      return CheckFloat(a / b, Pos);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Stores

TRef TExpr::Ref(TExec&) const { Raise(QStringLiteral("Variable required"), Pos); }

void TExpr::Store(TExec&, TfsValue) const { Raise(QStringLiteral("Left side cannot be assigned to"), Pos); }

// Convert runs before the assignment, so if it raises, the variable keeps its old value.
void TGlobalVar::Store(TExec& x, TfsValue value) const {
  x.Globals[FIndex] = Convert(std::move(value), *FType, x.Run, Pos);
}

void TLocalVar::Store(TExec& x, TfsValue value) const {
  x.Slots[FSlot] = Convert(std::move(value), *FType, x.Run, Pos);
}

// Writes straight into the variable that TCallScript::Eval bound for this call. The value is
// converted to the type recorded in the reference, which belongs to the variable behind it.
void TRefVar::Store(TExec& x, TfsValue value) const {
  const TRef& ref = x.Refs[FIndex];
  *ref.Value = Convert(std::move(value), *ref.Type, x.Run, Pos);
}

void THostVar::Store(TExec& x, TfsValue value) const { *FValue = Convert(std::move(value), *FType, x.Run, Pos); }

// ---------------------------------------------------------------------------------------------------------
// Indexes

int64_t TIndexExpr::Index(TExec& x, size_t i) const {
  // Only a true integer is accepted: 2.0 raises an error instead of being rounded, and the error
  // points at the index and not at the whole expression.
  const TfsValue v = FIndexes[i]->Eval(x);
  if (v.Kind() != TfsValue::vkInt) RaiseIncompatible(QStringLiteral("Integer"), v, FIndexes[i]->Pos);
  return v.Int();
}

namespace {

// Turns a script index into a storage position. With Low 1 and three items, index 3 gives position
// 2, while index 0 gives -1 and index 4 gives 3, which both raise. The subtraction stays signed so
// that an index below Low shows as negative before the cast.
TfsValue* Item(TArrayData* a, int64_t index, const TPos& pos) {
  const int64_t i = index - a->Low;
  if (i < 0 || i >= int64_t(a->Items.size())) Raise(QStringLiteral("Index out of bounds (%1)").arg(index), pos);
  return &a->Items[size_t(i)];
}

// Characters count from 1: in "abc", index 3 gives "c", while 0 and 4 raise. The result is a
// string of length one, as there is no separate character kind here.
TfsValue Char(const QString& s, int64_t index, const TPos& pos) {
  if (index < 1 || index > s.size()) Raise(QStringLiteral("Index out of bounds (%1)").arg(index), pos);
  return QString(s[qsizetype(index - 1)]);
}

}  // namespace

TfsValue TIndexExpr::Eval(TExec& x) const {
  // A variable is read in place: copying a whole array to read one item would make loops quadratic.
  TRef ref;
  // Declared outside the branch because v points at it, or into an array it holds, until the final
  // copy.
  TfsValue temp;
  const TfsValue* v;
  if (FBase->IsVariable()) {
    ref = FBase->Ref(x);
    v = ref.Value;
  } else {
    temp = FBase->Eval(x);
    v = &temp;
  }
  // Each index goes one level deeper, so v moves from an array to its item. A string is accepted
  // only at the last index, because a character has nothing further to index.
  for (size_t i = 0; i < FIndexes.size(); ++i) {
    const int64_t index = Index(x, i);
    if (v->Kind() == TfsValue::vkArray) {
      v = Item(v->Array(), index, FIndexes[i]->Pos);
    } else if (v->Kind() == TfsValue::vkString && i + 1 == FIndexes.size()) {
      return Char(v->Str(), index, FIndexes[i]->Pos);
    } else {
      Raise(QStringLiteral("Array type required, %1 found").arg(v->TypeName()), Pos);
    }
  }
  return *v;
}

// Works like Eval but yields a place to write to. A character inside a string is not a value of
// its own that a reference could point at, so indexing a string ends in an error here, and Store
// handles that case itself.
TRef TIndexExpr::Ref(TExec& x) const {
  TRef ref = FBase->Ref(x);
  for (size_t i = 0; i < FIndexes.size(); ++i) {
    const int64_t index = Index(x, i);
    if (ref.Value->Kind() != TfsValue::vkArray)
      Raise(ref.Value->Kind() == TfsValue::vkString ? QStringLiteral("Variable required")
                                                    : QStringLiteral("Array type required, %1 found")
                                                          .arg(ref.Value->TypeName()),
            Pos);
    TArrayData* a = ref.Value->Array();
    ref = TRef(Item(a, index, FIndexes[i]->Pos), a->Elem.get(), a);
  }
  return ref;
}

// The walk is that of Ref, with one more case for a string at the last index. With s = "cat",
// storing "b" at index 1 builds "bat" and writes the whole string back through Convert, so the
// variable's declared type still applies.
void TIndexExpr::Store(TExec& x, TfsValue value) const {
  TRef ref = FBase->Ref(x);
  for (size_t i = 0; i < FIndexes.size(); ++i) {
    const int64_t index = Index(x, i);
    if (ref.Value->Kind() == TfsValue::vkString && i + 1 == FIndexes.size()) {
      // s[i] := 'c': one character replaced in place.
      QString s = ref.Value->Str();
      if (index < 1 || index > s.size()) Raise(QStringLiteral("Index out of bounds (%1)").arg(index), FIndexes[i]->Pos);
      if (value.Kind() != TfsValue::vkString || value.Str().size() != 1)
        Raise(QStringLiteral("Incompatible types: 'Char' and '%1'").arg(value.TypeName()), Pos);
      s[qsizetype(index - 1)] = value.Str()[0];
      *ref.Value = Convert(TfsValue(std::move(s)), *ref.Type, x.Run, Pos);
      return;
    }
    if (ref.Value->Kind() != TfsValue::vkArray)
      Raise(QStringLiteral("Array type required, %1 found").arg(ref.Value->TypeName()), Pos);
    TArrayData* a = ref.Value->Array();
    ref = TRef(Item(a, index, FIndexes[i]->Pos), a->Elem.get(), a);
  }
  *ref.Value = Convert(std::move(value), *ref.Type, x.Run, Pos);
}

// ---------------------------------------------------------------------------------------------------------
// Members

const TfsClassVariable::TProperty& TMemberExpr::Property(TExec& x, TObject* object) const {
  // Remembers the last class and its property, so a loop over objects of one class looks the name
  // up once. An unknown class is refused before the comparison, so null can never count as a hit.
  const TfsClassVariable* cls = x.Run.Script.ClassOf(object);
  if (!cls) Raise(QStringLiteral("The object's class is unknown to scripts"), Pos);
  if (cls == FLastClass) return *FLastProperty;
  const TfsClassVariable::TProperty* p = cls->FindProperty(FName);
  if (!p || (FExactCase && p->Name != FName))
    Raise(QStringLiteral("Class '%1' has no property '%2'").arg(cls->Name(), FName), Pos);
  // The pair is stored only after the lookup and the exact case test have passed. That is why a
  // hit can return without checking anything again.
  FLastClass = cls;
  FLastProperty = p;
  return *p;
}

TfsValue TMemberExpr::Eval(TExec& x) const {
  // The object must be checked before its class is asked for or the getter runs.
  TObject* object = LiveObject(FObject->Eval(x), FObject->Pos);
  const auto& p = Property(x, object);
  try {
    return p.Getter(object);
  } catch (const Exception& e) {
    // An exception from the getter knows nothing of the script, so it is raised again with this
    // node's position.
    Raise(e.Message(), Pos);
  }
}

void TMemberExpr::Store(TExec& x, TfsValue value) const {
  TObject* object = LiveObject(FObject->Eval(x), FObject->Pos);
  const auto& p = Property(x, object);
  if (!p.Setter) Raise(QStringLiteral("Property '%1' is read-only").arg(p.Name), Pos);
  // Converted outside the try block, so an error from Convert keeps its own form and only the
  // setter's failures are raised again.
  TfsValue converted = Convert(std::move(value), *p.Type, x.Run, Pos);
  try {
    p.Setter(object, converted);
  } catch (const Exception& e) {
    Raise(e.Message(), Pos);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Operators

TfsValue TBinaryExpr::Eval(TExec& x) const {
  if (Static == TType::Float) return EvalFloat(x);
  const TfsValue a = FLeft->Eval(x);
  const TfsValue b = FRight->Eval(x);
  // The common case of formulas first.
  if (a.Kind() == TfsValue::vkFloat && b.Kind() == TfsValue::vkFloat) {
    // Reached when Static could not promise a double, for instance with two variants that both
    // hold one. Division is left to BinaryOp, along with the comparisons and the rest.
    switch (FOp) {
      case TOp::Add: return CheckFloat(a.Float() + b.Float(), Pos);
      case TOp::Sub: return CheckFloat(a.Float() - b.Float(), Pos);
      case TOp::Mul: return CheckFloat(a.Float() * b.Float(), Pos);
      default: break;
    }
  }
  return BinaryOp(FOp, a, b, &x.Run, Pos);
}

// The left side decides alone when it differs from isAnd: false settles an "and", true settles an
// "or", and the right side is then not evaluated.
TfsValue TLogicExpr::Eval(TExec& x) const {
  const bool isAnd = FOp == TOp::PasAnd || FOp == TOp::LogAnd;
  if (FOp == TOp::LogAnd || FOp == TOp::LogOr) {
    const bool left = Truth(FLeft->Eval(x), true, FLeft->Pos);
    if (left != isAnd) return left;
    return Truth(FRight->Eval(x), true, FRight->Pos);
  }
  // For the Pas operators the value on the left chooses the meaning. A Boolean short-circuits and
  // demands a Boolean on the right; anything else evaluates both sides and leaves the result to
  // BinaryOp.
  const TfsValue a = FLeft->Eval(x);
  if (a.Kind() == TfsValue::vkBool) {
    if (a.Bool() != isAnd) return a.Bool();
    const TfsValue b = FRight->Eval(x);
    if (b.Kind() != TfsValue::vkBool) RaiseIncompatible(QStringLiteral("Boolean"), b, FRight->Pos);
    return b.Bool();
  }
  return BinaryOp(FOp, a, FRight->Eval(x), &x.Run, Pos);
}

// ---------------------------------------------------------------------------------------------------------
// Calls

namespace {

// Pairs EnterCall with LeaveCall even when the body raises. If EnterCall itself raises, the object
// was never built and LeaveCall does not run.
struct TCallLevel {
  TCallLevel(TRun& run, const TPos& pos) : Run(run) { run.EnterCall(pos); }
  ~TCallLevel() { Run.LeaveCall(); }
  TRun& Run;
};

// Brackets a host call in the same way, so EndHostCall also runs when the handler throws.
struct THostTime {
  explicit THostTime(TRun& run) : Run(run) { run.BeginHostCall(); }
  ~THostTime() { Run.EndHostCall(); }
  TRun& Run;
};

}  // namespace

// The callee shares the run and the globals but sees only its own slots and references. The flow
// of the body is dropped, so an Exit ends this function and not its caller. The frame belongs to
// the calling method and its result slot is moved out, so it must not be read afterwards.
TfsValue RunFunction(const TFunction& f, TExec& caller, std::vector<TfsValue>& frame, std::vector<TRef>& refs) {
  TExec inner{caller.Run, caller.Globals, frame.data(), refs.data()};
  f.Body->Exec(inner);
  if (!f.Result) return TfsValue();
  return std::move(frame[size_t(f.ResultSlot)]);
}

TfsValue TCallScript::Eval(TExec& x) const {
  const TFunction& f = *FFunction;
  std::vector<TfsValue> frame(f.SlotTypes.size());
  std::vector<TRef> refs(size_t(f.RefCount));
  // Arguments are evaluated in the caller's context, from left to right. The index of a Var
  // parameter counts in refs, that of any other parameter in frame, so the two tables are numbered
  // separately.
  for (size_t i = 0; i < f.Params.size(); ++i) {
    const TFunction::TParam& p = f.Params[i];
    if (i < FArgs.size()) {
      if (p.Mode == TParamMode::Var) refs[size_t(p.Index)] = FArgs[i]->Ref(x);
      else frame[size_t(p.Index)] = Convert(FArgs[i]->Eval(x), *p.Type, x.Run, FArgs[i]->Pos);
    } else {
      frame[size_t(p.Index)] = p.Default;
    }
  }
  // Fills locals and the result with the defaults of their types. It runs after the arguments, so
  // a parameter that was passed null also gets its type's default.
  for (size_t s = 0; s < frame.size(); ++s)
    if (frame[s].IsNull() && f.SlotTypes[s]) frame[s] = DefaultValue(*f.SlotTypes[s]);
  // Entered only after the arguments are done: in f(f(1)) the inner call has left its level before
  // the outer one enters.
  TCallLevel level(x.Run, Pos);
  return RunFunction(f, x, frame, refs);
}

TfsValue TCallHost::Eval(TExec& x) const {
  const THostMethod& m = *FMethod;
  const size_t n = m.Params.size();
  // Up to six parameters live on the stack, which spares the usual host call an allocation.
  TfsValue local[6];
  std::vector<TfsValue> heap;
  TfsValue* values = local;
  if (n > 6) {
    heap.resize(n);
    values = heap.data();
  }
  std::vector<TRef> refs;
  for (size_t i = 0; i < n; ++i) {
    const THostParam& p = m.Params[i];
    if (i >= FArgs.size()) {
      values[i] = p.Default;
    } else if (p.Mode == TParamMode::Var) {
      // Sized at the first Var parameter, so a call without one leaves refs empty and the copying
      // back below does nothing. It gets one entry for each parameter to keep the positions equal.
      if (refs.empty()) refs.resize(n);
      refs[i] = FArgs[i]->Ref(x);
      // The host works on this copy. The variable is written only after the call returns, so a
      // call that raises writes nothing back.
      values[i] = *refs[i].Value;
    } else {
      values[i] = Convert(FArgs[i]->Eval(x), *p.Type, x.Run, FArgs[i]->Pos);
    }
  }
  x.Run.Step(Pos);
  TfsValue result;
  if (m.Native) {
    TNativeCall call{x.Run, values, int(n), Pos};
    try {
      result = m.Native(call);
    } catch (const Exception& e) {
      Raise(e.Message(), Pos);
    }
  } else if (m.Handler) {
    // Only the Handler path records the position and brackets the call as host time; a Native
    // function gets the position in its call record.
    x.Run.Where = Pos;
    TfsArgs args(values, int(n));
    THostTime time(x.Run);
    try {
      result = m.Handler(nullptr, QString(), m.Name, args);
    } catch (const Exception& e) {
      Raise(e.Message(), Pos);
    }
  }
  for (size_t i = 0; i < refs.size(); ++i)
    if (refs[i].Value) *refs[i].Value = Convert(std::move(values[i]), *refs[i].Type, x.Run, FArgs[i]->Pos);
  // Without a declared result, whatever the host returned is dropped.
  if (!m.Result) return TfsValue();
  return Convert(std::move(result), *m.Result, x.Run, Pos);
}

double TCallMath::EvalFloat(TExec& x) const { return CheckFloat(FFn(FArg->EvalFloat(x)), Pos); }

TfsValue TCastExpr::Eval(TExec& x) const {
  TfsValue v = FOperand->Eval(x);
  // Null passes every cast. Otherwise the cast only checks the class and returns the same value.
  if (v.IsNull()) return v;
  TObject* object = LiveObject(v, FOperand->Pos);
  const TfsClassVariable* cls = x.Run.Script.ClassOf(object);
  if (!cls || !cls->InheritsFrom(FClass)) Raise(QStringLiteral("Invalid class typecast"), Pos);
  return v;
}

// ---------------------------------------------------------------------------------------------------------
// Statements

TFlow TBlockStmt::Exec(TExec& x) const {
  // The first flow other than Normal skips the remaining statements and goes up unchanged, to be
  // consumed by a loop, a switch or RunFunction.
  for (const TStmtPtr& s : FStmts) {
    const TFlow flow = s->Exec(x);
    if (flow != TFlow::Normal) return flow;
  }
  return TFlow::Normal;
}

TFlow TAssignStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  // With a value known to be a double, it passes from expression to variable without a TfsValue in
  // between, provided the variable is Float or Variant.
  if (FOp == TOp::None && FValue->Static == TType::Float) {
    FTarget->StoreFloat(x, FValue->EvalFloat(x));
    return TFlow::Normal;
  }
  if (FOp == TOp::None) {
    FTarget->Store(x, FValue->Eval(x));
    return TFlow::Normal;
  }
  // Compound: a variable is reached once; a property is read and then written.
  if (FTarget->IsVariable()) {
    // Holding on to the reference means that a[f()] += 1 calls f once for both the read and the
    // write.
    TRef ref = FTarget->Ref(x);
    TfsValue v = BinaryOp(FOp, *ref.Value, FValue->Eval(x), &x.Run, Pos);
    *ref.Value = Convert(std::move(v), *ref.Type, x.Run, Pos);
  } else {
    TfsValue v = BinaryOp(FOp, FTarget->Eval(x), FValue->Eval(x), &x.Run, Pos);
    FTarget->Store(x, std::move(v));
  }
  return TFlow::Normal;
}

TFlow TExprStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  FExpr->Eval(x);
  return TFlow::Normal;
}

TFlow TIfStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  if (Truth(FCond->Eval(x), FCStyle, FCond->Pos)) return FThen->Exec(x);
  return FElse ? FElse->Exec(x) : TFlow::Normal;
}

TFlow TLoopStmt::Exec(TExec& x) const {
  for (;;) {
    // Counted on every pass, so a loop with an empty body still reports its steps to the run.
    x.Run.Step(Pos);
    if (FKind == While && !Truth(FCond->Eval(x), FCStyle, FCond->Pos)) return TFlow::Normal;
    const TFlow flow = FBody->Exec(x);
    // Break is used up here and becomes Normal, so an outer loop goes on. Exit is handed up. Any
    // other flow falls through to the tests below, so the condition is still checked.
    if (flow == TFlow::Break) return TFlow::Normal;
    if (flow == TFlow::Exit) return flow;
    if (FKind == RepeatUntil && Truth(FCond->Eval(x), FCStyle, FCond->Pos)) return TFlow::Normal;
    if (FKind == DoWhile && !Truth(FCond->Eval(x), FCStyle, FCond->Pos)) return TFlow::Normal;
  }
}

TFlow TForToStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  // Both bounds are evaluated once, before the first pass, so changing them in the body has no
  // effect on the count.
  const TfsValue from = FFrom->Eval(x);
  const TfsValue to = FTo->Eval(x);
  if (from.Kind() != TfsValue::vkInt) RaiseIncompatible(QStringLiteral("Integer"), from, FFrom->Pos);
  if (to.Kind() != TfsValue::vkInt) RaiseIncompatible(QStringLiteral("Integer"), to, FTo->Pos);
  const int64_t first = from.Int(), last = to.Int();
  // An empty range, such as 5 up to 4, returns without touching the loop variable.
  if (FDown ? first < last : first > last) return TFlow::Normal;
  // The header has no condition: the test against last comes at the end, before the step. A loop
  // whose last value is the largest int64_t thus stops without overflowing. The count is kept in
  // i, so a body that assigns to the loop variable does not change the number of passes.
  for (int64_t i = first;; FDown ? --i : ++i) {
    x.Run.Step(Pos);
    FVar->Store(x, TfsValue(i));
    const TFlow flow = FBody->Exec(x);
    if (flow == TFlow::Break) break;
    if (flow == TFlow::Exit) return flow;
    if (i == last) break;
  }
  return TFlow::Normal;
}

TFlow TForCStmt::Exec(TExec& x) const {
  if (FInit) {
    const TFlow flow = FInit->Exec(x);
    if (flow != TFlow::Normal) return flow;
  }
  for (;;) {
    x.Run.Step(Pos);
    // A missing condition counts as true, leaving Break, Exit or an error to end the loop.
    if (FCond && !Truth(FCond->Eval(x), true, FCond->Pos)) return TFlow::Normal;
    const TFlow flow = FBody->Exec(x);
    if (flow == TFlow::Break) return TFlow::Normal;
    if (flow == TFlow::Exit) return flow;
    if (FStepStmt) FStepStmt->Exec(x);
  }
}

bool TCaseStmt::Matches(TExec& x, const TfsValue& v, const TArm& arm) const {
  // A label is a range with both ends included: 3 to 5 matches 3, 4 and 5. One matching label is
  // enough.
  for (const TLabel& l : arm.Labels) {
    if (Truth(BinaryOp(TOp::Ge, v, l.Low, &x.Run, Pos), false, Pos) &&
        Truth(BinaryOp(TOp::Le, v, l.High, &x.Run, Pos), false, Pos))
      return true;
  }
  return false;
}

TFlow TCaseStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  const TfsValue v = FSelector->Eval(x);
  // The number of arms stands for "nothing found". A default arm is considered only after all the
  // labels have failed, wherever it is placed.
  size_t start = FArms.size();
  for (size_t i = 0; i < FArms.size() && start == FArms.size(); ++i)
    if (!FArms[i].IsDefault && Matches(x, v, FArms[i])) start = i;
  if (start == FArms.size()) {
    for (size_t i = 0; i < FArms.size(); ++i)
      if (FArms[i].IsDefault) start = i;
  }
  if (start == FArms.size()) return TFlow::Normal;
  // Without FSwitch a single arm runs and its Break passes on to the enclosing loop.
  if (!FSwitch) return FArms[start].Body->Exec(x);
  // A switch runs on into the arms that follow until a Break. With arms 1, default, 2, the value 9
  // starts at the default and then also runs arm 2.
  for (size_t i = start; i < FArms.size(); ++i) {
    const TFlow flow = FArms[i].Body->Exec(x);
    if (flow == TFlow::Break) return TFlow::Normal;
    if (flow != TFlow::Normal) return flow;
  }
  return TFlow::Normal;
}

TFlow TExitStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  // The value goes through the target's Store, so it is converted like any assignment. The flow
  // itself carries no value.
  if (FValue) FResult->Store(x, FValue->Eval(x));
  return TFlow::Exit;
}

TFlow TTryStmt::Guarded(TExec& x) const {
  if (!FHandler) return FBody->Exec(x);
  // The handler runs after the catch block has ended, so an error raised inside it goes outwards
  // and does not come back here. A body that leaves by Break or Exit skips the handler.
  try {
    return FBody->Exec(x);
  } catch (const TRunError& e) {
    if (e.Fatal) throw;
  }
  return FHandler->Exec(x);
}

TFlow TTryStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  if (!FFinal) return Guarded(x);
  TFlow flow;
  try {
    flow = Guarded(x);
  } catch (const TRunError& e) {
    // A limit ends the run at once: the final part would only run into it again.
    if (e.Fatal) throw;
    // The flow of the final part is ignored here, so an Exit inside it cannot swallow the error.
    // An error raised by the final part replaces the first one.
    FFinal->Exec(x);
    throw;
  }
  const TFlow final = FFinal->Exec(x);
  // The final part has the last word: if the body gave Exit and the final part gives Break, the
  // result is Break. A final part that ends normally keeps the body's flow.
  return final != TFlow::Normal ? final : flow;
}

TFlow TVarInitStmt::Exec(TExec& x) const {
  x.Run.Step(Pos);
  // Assigned on each execution, so a declaration inside a loop starts afresh on every pass and
  // does not keep the previous value.
  x.Slots[FSlot] = FInit ? Convert(FInit->Eval(x), *FType, x.Run, FInit->Pos) : DefaultValue(*FType);
  return TFlow::Normal;
}

}  // namespace fs
