// Values, types, conversions and operators, and the bounds of a run.
#include "platform/script/ScriptCode.h"

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

// ---------------------------------------------------------------------------------------------------------
// TfsValue

TfsValue TfsValue::FromObject(const TObject* object) {
  // A null pointer gives back the default value untouched, which the object accessors treat as
  // nil, so a vkObject value starts out with a real object behind it.
  TfsValue v;
  if (!object) return v;
  v.FKind = vkObject;
  // The members share storage, so the reference is built in place here and ended by an explicit
  // destructor call in Reset or MoveFrom.
  new (&v.FObject) TWeakObjectRef(object);
  return v;
}

// Builds an array whose indexes run from low to low + count - 1. A negative count gives an empty
// array. The filler is copied into the items, so a filler that is itself an array gives each item
// its own block.
TfsValue TfsValue::MakeArray(int64_t low, int64_t count, const TfsValue& filler) {
  TfsValue v;
  v.FKind = vkArray;
  v.FArray = new fs::TArrayData;
  v.FArray->Low = low;
  v.FArray->Items.assign(size_t(std::max<int64_t>(count, 0)), filler);
  // Variant is only the starting element type. DefaultValue replaces it for declared arrays, and
  // Convert compares it when an array is assigned.
  v.FArray->Elem = fs::VariantType();
  return v;
}

// Ends the life of whichever member FKind names and leaves Null, so a second Reset does nothing.
// An array block is deleted only when its last count goes, because a TRef may still hold one.
void TfsValue::Reset() noexcept {
  switch (FKind) {
    case vkString: FString.~QString(); break;
    case vkObject: FObject.~TWeakObjectRef(); break;
    case vkArray:
      if (--FArray->Refs == 0) delete FArray;
      break;
    default: break;
  }
  FKind = vkNull;
  FInt = 0;
}

// Overwrites the kind and storage without releasing anything, so this value must hold nothing that
// needs destroying. Assignment meets that by calling Reset first and going through a temporary.
void TfsValue::CopyFrom(const TfsValue& other) {
  FKind = other.FKind;
  switch (FKind) {
    case vkNull: FInt = 0; break;
    case vkBool: FBool = other.FBool; break;
    case vkInt: FInt = other.FInt; break;
    case vkFloat: FFloat = other.FFloat; break;
    case vkString: new (&FString) QString(other.FString); break;
    case vkObject: new (&FObject) TWeakObjectRef(other.FObject); break;
    case vkArray: {
      // Arrays have value semantics: the copy gets its own block and items, so writing to one
      // array does not show in the other. Only the element type is shared.
      auto* copy = new fs::TArrayData;
      copy->Low = other.FArray->Low;
      copy->Items = other.FArray->Items;
      copy->Elem = other.FArray->Elem;
      FArray = copy;
      break;
    }
  }
}

// Takes the content over and leaves the source Null. Like CopyFrom, it expects a target with
// nothing to release.
void TfsValue::MoveFrom(TfsValue& other) noexcept {
  FKind = other.FKind;
  switch (FKind) {
    case vkNull: FInt = 0; break;
    case vkBool: FBool = other.FBool; break;
    case vkInt: FInt = other.FInt; break;
    case vkFloat: FFloat = other.FFloat; break;
    case vkString:
      new (&FString) QString(std::move(other.FString));
      other.FString.~QString();
      break;
    case vkObject:
      new (&FObject) TWeakObjectRef(std::move(other.FObject));
      other.FObject.~TWeakObjectRef();
      break;
    // The pointer changes hands together with its count, so Refs stays as it is. Setting the
    // source to Null below keeps it from dropping that count later.
    case vkArray: FArray = other.FArray; break;
  }
  other.FKind = vkNull;
  other.FInt = 0;
}

TfsValue& TfsValue::operator=(const TfsValue& other) {
  if (this != &other) {
    TfsValue copy(other);  // first: the source may live inside this value's array
    Reset();
    MoveFrom(copy);
  }
  return *this;
}

TfsValue& TfsValue::operator=(TfsValue&& other) noexcept {
  if (this != &other) {
    // The source may be an item of this value's own array. Moving it into a temporary first keeps
    // it alive when Reset frees that array.
    TfsValue taken(std::move(other));
    Reset();
    MoveFrom(taken);
  }
  return *this;
}

QString TfsValue::TypeName() const {
  switch (FKind) {
    case vkNull: return QStringLiteral("Null");
    case vkBool: return QStringLiteral("Boolean");
    case vkInt: return QStringLiteral("Integer");
    case vkFloat: return QStringLiteral("Double");
    case vkString: return QStringLiteral("String");
    case vkArray: return QStringLiteral("Array");
    case vkObject: return QStringLiteral("Object");
  }
  return QString();
}

namespace {
[[noreturn]] void Incompatible(const QString& target, const TfsValue& value) {
  throw EfsError(QStringLiteral("Incompatible types: '%1' and '%2'").arg(target, value.TypeName()));
}
}  // namespace

// The typed getters do not coerce: the integer 1 is refused here, and AsInt refuses 3.0. The one
// widening is from integer to double, in AsFloat.
bool TfsValue::AsBool() const {
  if (FKind != vkBool) Incompatible(QStringLiteral("Boolean"), *this);
  return FBool;
}

int64_t TfsValue::AsInt() const {
  if (FKind != vkInt) Incompatible(QStringLiteral("Integer"), *this);
  return FInt;
}

double TfsValue::AsFloat() const {
  if (FKind == vkFloat) return FFloat;
  // Integers beyond 2^53 in magnitude may be rounded: 9007199254740993 becomes 9007199254740992.
  if (FKind == vkInt) return double(FInt);
  Incompatible(QStringLiteral("Double"), *this);
}

QString TfsValue::AsString() const {
  if (FKind != vkString) Incompatible(QStringLiteral("String"), *this);
  return FString;
}

// Null comes back as a null pointer, which the caller must expect. A reference whose object has
// been destroyed is an error instead, so the two cases stay apart.
TObject* TfsValue::AsObject() const {
  if (FKind == vkNull) return nullptr;
  if (FKind != vkObject) Incompatible(QStringLiteral("TObject"), *this);
  TObject* object = FObject.Get();
  if (!object) throw EfsError(QStringLiteral("The object no longer exists"));
  return object;
}

int64_t TfsValue::ArrayLow() const {
  if (FKind != vkArray) Incompatible(QStringLiteral("Array"), *this);
  return FArray->Low;
}

int64_t TfsValue::ArrayCount() const {
  if (FKind != vkArray) Incompatible(QStringLiteral("Array"), *this);
  return int64_t(FArray->Items.size());
}

// Takes the index as the script writes it and shifts it by the lower bound. With Low 1 and three
// items, index 3 reaches slot 2, and index 4 gives slot 3 and raises. The reference points into
// the shared block, so it is good only while that block lives.
TfsValue& TfsValue::ArrayItem(int64_t index) const {
  if (FKind != vkArray) Incompatible(QStringLiteral("Array"), *this);
  const int64_t i = index - FArray->Low;
  if (i < 0 || i >= int64_t(FArray->Items.size()))
    throw EfsError(QStringLiteral("Index out of bounds (%1)").arg(index));
  return FArray->Items[size_t(i)];
}

TfsClock::~TfsClock() = default;

int64_t TfsClock::NowMs() {
  // The coarse clock (a few milliseconds of resolution) costs a fraction of the fine one, and every run
  // reads it when it starts.
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345.
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void TfsClock::SleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace fs {

// ---------------------------------------------------------------------------------------------------------
// Types

namespace {
TTypeRef MakeType(TType::TKind kind) {
  auto t = std::make_shared<TType>();
  t->Kind = kind;
  return t;
}
}  // namespace

// The simple types are single shared instances, made on first use and kept for the life of the
// process.
const TTypeRef& VariantType() {
  static const TTypeRef t = MakeType(TType::Variant);
  return t;
}
const TTypeRef& IntType() {
  static const TTypeRef t = MakeType(TType::Int);
  return t;
}
const TTypeRef& FloatType() {
  static const TTypeRef t = MakeType(TType::Float);
  return t;
}
const TTypeRef& StringType() {
  static const TTypeRef t = MakeType(TType::String);
  return t;
}
const TTypeRef& BoolType() {
  static const TTypeRef t = MakeType(TType::Bool);
  return t;
}

// Maps a type name of either grammar to a shared type, ignoring letter case, or returns null for a
// name not in the table. Sizes are not kept: "byte" and "int64" are the same 64-bit integer, so a
// byte does not wrap at 256, and "char" is a string of any length.
TTypeRef BuiltInType(const QString& name) {
  static const struct {
    const char16_t* Name;
    TType::TKind Kind;
  } kTypes[] = {
      {u"integer", TType::Int},      {u"int64", TType::Int},        {u"longint", TType::Int},
      {u"cardinal", TType::Int},     {u"longword", TType::Int},     {u"word", TType::Int},
      {u"byte", TType::Int},         {u"smallint", TType::Int},     {u"shortint", TType::Int},
      {u"tcolor", TType::Int},       {u"int", TType::Int},          {u"long", TType::Int},
      {u"short", TType::Int},        {u"double", TType::Float},     {u"extended", TType::Float},
      {u"single", TType::Float},     {u"real", TType::Float},       {u"currency", TType::Float},
      {u"float", TType::Float},      {u"string", TType::String},    {u"ansistring", TType::String},
      {u"widestring", TType::String}, {u"unicodestring", TType::String}, {u"char", TType::String},
      {u"widechar", TType::String},  {u"ansichar", TType::String},  {u"boolean", TType::Bool},
      {u"bool", TType::Bool},        {u"variant", TType::Variant},  {u"olevariant", TType::Variant},
  };
  for (const auto& t : kTypes) {
    if (name.compare(QStringView(t.Name), Qt::CaseInsensitive) != 0) continue;
    switch (t.Kind) {
      case TType::Int: return IntType();
      case TType::Float: return FloatType();
      case TType::String: return StringType();
      case TType::Bool: return BoolType();
      default: return VariantType();
    }
  }
  return nullptr;
}

// Makes a new type object per call, so two types for one class differ by address and must be
// compared with SameAs. Convert takes a null class to mean that any object fits.
TTypeRef ClassType(const TfsClassVariable* cls) {
  auto t = std::make_shared<TType>();
  t->Kind = TType::Object;
  t->Class = cls;
  return t;
}

QString TType::Name() const {
  switch (Kind) {
    case Variant: return QStringLiteral("Variant");
    case Int: return QStringLiteral("Integer");
    case Float: return QStringLiteral("Double");
    case String: return QStringLiteral("String");
    case Bool: return QStringLiteral("Boolean");
    case Object: return Class ? Class->Name() : QStringLiteral("TObject");
    case Array: return QStringLiteral("Array");
  }
  return QString();
}

bool TType::SameAs(const TType& other) const {
  if (Kind != other.Kind || Class != other.Class) return false;
  if (Kind != Array) return true;
  return Low == other.Low && Count == other.Count && Elem->SameAs(*other.Elem);
}

// The value a variable of this type starts with; variants and objects start as Null. For nested
// arrays the inner array is built first by recursion and then copied into the outer items.
TfsValue DefaultValue(const TType& type) {
  switch (type.Kind) {
    case TType::Int: return TfsValue(int64_t(0));
    case TType::Float: return TfsValue(0.0);
    case TType::String: return TfsValue(QString());
    case TType::Bool: return TfsValue(false);
    case TType::Array: {
      TfsValue a = TfsValue::MakeArray(type.Low, type.Count, DefaultValue(*type.Elem));
      // MakeArray has marked the elements as Variant. Without the declared type here, Convert
      // would refuse this array for a variable of its own type.
      a.Array()->Elem = type.Elem;
      return a;
    }
    default: return TfsValue();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Errors and references

void Raise(const QString& message, const TPos& pos) { throw TRunError{message, pos, false}; }

void RaiseIncompatible(const QString& target, const TfsValue& value, const TPos& pos) {
  Raise(QStringLiteral("Incompatible types: '%1' and '%2'").arg(target, value.TypeName()), pos);
}

// A reference to a value, with an optional count on the array block that holds it. The count keeps
// the block alive even if the array value that owns it is reset meanwhile. A null keep means that
// nothing is held, and the caller must see to the lifetime.
TRef::TRef(TfsValue* value, const TType* type, TArrayData* keep) : Value(value), Type(type), FKeep(keep) {
  if (FKeep) ++FKeep->Refs;
}

TRef::~TRef() {
  if (FKeep && --FKeep->Refs == 0) delete FKeep;
}

TRef::TRef(const TRef& other) : Value(other.Value), Type(other.Type), FKeep(other.FKeep) {
  if (FKeep) ++FKeep->Refs;
}

// The count moves over with the pointer. Clearing the source keeps its destructor from dropping
// the same count again.
TRef::TRef(TRef&& other) noexcept : Value(other.Value), Type(other.Type), FKeep(other.FKeep) { other.FKeep = nullptr; }

TRef& TRef::operator=(const TRef& other) {
  // The copy raises the new count before the move drops the old one, so assigning a reference to
  // itself or to another on the same block cannot free it halfway.
  TRef copy(other);
  *this = std::move(copy);
  return *this;
}

TRef& TRef::operator=(TRef&& other) noexcept {
  // Without this test a self-move would drop the count and then go on using the block.
  if (this != &other) {
    if (FKeep && --FKeep->Refs == 0) delete FKeep;
    Value = other.Value;
    Type = other.Type;
    FKeep = other.FKeep;
    other.FKeep = nullptr;
  }
  return *this;
}

// Stricter than AsObject: Null raises too, so the result is not null. The pointer comes from a
// weak reference and does not keep the object alive.
TObject* LiveObject(const TfsValue& value, const TPos& pos) {
  if (value.Kind() == TfsValue::vkNull) Raise(QStringLiteral("The object is nil"), pos);
  if (value.Kind() != TfsValue::vkObject) Raise(QStringLiteral("Object required, %1 found").arg(value.TypeName()), pos);
  TObject* object = value.ObjectRef().Get();
  if (!object) Raise(QStringLiteral("The object no longer exists"), pos);
  return object;
}

// ---------------------------------------------------------------------------------------------------------
// Conversions and operators

TfsValue Convert(TfsValue value, const TType& type, TRun& run, const TPos& pos) {
  // Checks a value against a declared type. The only change of representation is from integer to
  // double; a double is not cut to an integer and text is not parsed.
  switch (type.Kind) {
    case TType::Variant: return value;
    case TType::Int:
      if (value.Kind() != TfsValue::vkInt) RaiseIncompatible(type.Name(), value, pos);
      return value;
    case TType::Float:
      if (value.Kind() == TfsValue::vkFloat) return value;
      if (value.Kind() == TfsValue::vkInt) return TfsValue(double(value.Int()));
      RaiseIncompatible(type.Name(), value, pos);
    case TType::String:
      if (value.Kind() != TfsValue::vkString) RaiseIncompatible(type.Name(), value, pos);
      return value;
    case TType::Bool:
      if (value.Kind() != TfsValue::vkBool) RaiseIncompatible(type.Name(), value, pos);
      return value;
    case TType::Object: {
      // Nil fits any class, so it must return before LiveObject, which raises on Null.
      if (value.IsNull()) return value;
      if (value.Kind() != TfsValue::vkObject) RaiseIncompatible(type.Name(), value, pos);
      // With no class to check, the object is not looked up at all, so this path does not test
      // whether it still exists.
      if (!type.Class) return value;
      TObject* object = LiveObject(value, pos);
      const TfsClassVariable* cls = run.Script.ClassOf(object);
      // An object for which the script finds no class is refused as well, and the message then
      // calls it TObject.
      if (!cls || !cls->InheritsFrom(type.Class))
        Raise(QStringLiteral("Incompatible types: '%1' and '%2'")
                  .arg(type.Class->Name(), cls ? cls->Name() : QStringLiteral("TObject")),
              pos);
      return value;
    }
    case TType::Array: {
      if (value.Kind() != TfsValue::vkArray) RaiseIncompatible(type.Name(), value, pos);
      TArrayData* a = value.Array();
      // Shapes must match exactly; nothing is resized or shifted. An array with bounds 1..3 does
      // not go into a variable with bounds 0..2.
      if (a->Low != type.Low || int64_t(a->Items.size()) != type.Count || !a->Elem->SameAs(*type.Elem))
        Raise(QStringLiteral("Incompatible types: arrays of different shapes"), pos);
      return value;
    }
  }
  return value;
}

// Decides a condition. In Pascal style only a Boolean will do. In C style numbers count as true
// when not zero, an object is true and Null is false. Strings raise in both.
bool Truth(const TfsValue& value, bool cStyle, const TPos& pos) {
  switch (value.Kind()) {
    case TfsValue::vkBool: return value.Bool();
    case TfsValue::vkInt:
      if (cStyle) return value.Int() != 0;
      break;
    case TfsValue::vkFloat:
      if (cStyle) return value.Float() != 0;
      break;
    case TfsValue::vkObject:
    case TfsValue::vkNull:
      // Looks at the kind alone, so whether the object still exists plays no part.
      if (cStyle) return value.Kind() == TfsValue::vkObject;
      break;
    default: break;
  }
  RaiseIncompatible(QStringLiteral("Boolean"), value, pos);
}

namespace {

[[noreturn]] void BadOperands(const TfsValue& a, const TfsValue& b, const TPos& pos) {
  Raise(QStringLiteral("Incompatible types: '%1' and '%2'").arg(a.TypeName(), b.TypeName()), pos);
}

int Compare3(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Turns a three-way result into the answer for one operator. Only the sign of c counts, since
// QString::compare may return values other than -1, 0 and 1.
TfsValue Compared(TOp op, int c) {
  switch (op) {
    case TOp::Eq: return c == 0;
    case TOp::Ne: return c != 0;
    case TOp::Lt: return c < 0;
    case TOp::Le: return c <= 0;
    case TOp::Gt: return c > 0;
    case TOp::Ge: return c >= 0;
    default: return TfsValue();
  }
}

// Relies on the comparisons standing together in TOp, from Eq to Ge. An operator inserted between
// them would be taken for a comparison.
bool IsComparison(TOp op) { return op >= TOp::Eq && op <= TOp::Ge; }

TfsValue IntOp(TOp op, int64_t a, int64_t b, const TfsValue& va, const TfsValue& vb, const TPos& pos) {
  // Signed overflow is undefined in C++, so sums, differences and products are computed unsigned
  // and wrap: the largest integer plus 1 gives the smallest.
  const uint64_t ua = uint64_t(a), ub = uint64_t(b);
  switch (op) {
    case TOp::Add: return int64_t(ua + ub);
    case TOp::Sub: return int64_t(ua - ub);
    case TOp::Mul: return int64_t(ua * ub);
    case TOp::FloatDiv:
      if (b == 0) Raise(QStringLiteral("Division by zero"), pos);
      // Pascal "/" leaves the integers: 7 / 2 gives 3.5, where the two integer divisions below
      // give 3.
      return CheckFloat(double(a) / double(b), pos);
    case TOp::IntDiv:
    case TOp::CDiv:
      if (b == 0) Raise(QStringLiteral("Division by zero"), pos);
      // The true quotient, 2^63, does not fit, and the machine division may trap. The result wraps
      // back to a, as negation does.
      if (a == INT64_MIN && b == -1) return a;
      return a / b;
    case TOp::Mod:
      if (b == 0) Raise(QStringLiteral("Division by zero"), pos);
      // The remainder by -1 is zero for any a. Answering here avoids the same overflow with the
      // smallest integer. Otherwise the remainder takes the sign of a: -7 mod 2 is -1.
      if (b == -1) return int64_t(0);
      return a % b;
    // Only the low six bits of the count are used, because shifting by 64 or more is undefined. A
    // shift by 64 therefore leaves the value as it is.
    case TOp::Shl: return int64_t(ua << (ub & 63));
    // Zeros come in from the left even for negative numbers: -1 shifted right by 1 gives
    // 9223372036854775807.
    case TOp::Shr: return int64_t(ua >> (ub & 63));
    case TOp::PasAnd:
    case TOp::BitAnd: return int64_t(ua & ub);
    case TOp::PasOr:
    case TOp::BitOr: return int64_t(ua | ub);
    case TOp::PasXor:
    case TOp::BitXor: return int64_t(ua ^ ub);
    default:
      if (IsComparison(op)) return Compared(op, a < b ? -1 : (a > b ? 1 : 0));
      BadOperands(va, vb, pos);
  }
}

// Serves two doubles, and also mixed operands once BinaryOp has widened the integer. Integer
// division, remainder, shifts and bit operators have no case here and raise as incompatible.
TfsValue FloatOp(TOp op, double a, double b, const TfsValue& va, const TfsValue& vb, const TPos& pos) {
  switch (op) {
    case TOp::Add: return CheckFloat(a + b, pos);
    case TOp::Sub: return CheckFloat(a - b, pos);
    case TOp::Mul: return CheckFloat(a * b, pos);
    case TOp::FloatDiv:
    case TOp::CDiv:
      if (b == 0) Raise(QStringLiteral("Division by zero"), pos);
      return CheckFloat(a / b, pos);
    default:
      if (IsComparison(op)) return Compared(op, Compare3(a, b));
      BadOperands(va, vb, pos);
  }
}

}  // namespace

// Picks the operation by the kinds of both operands. Both have already been evaluated, so
// short-circuiting has to happen before this call, and LogAnd and LogOr have no case here. Without
// a run, the size of joined text is not checked.
TfsValue BinaryOp(TOp op, const TfsValue& a, const TfsValue& b, TRun* run, const TPos& pos) {
  const auto ka = a.Kind(), kb = b.Kind();
  if (ka == TfsValue::vkFloat && kb == TfsValue::vkFloat) return FloatOp(op, a.Float(), b.Float(), a, b, pos);
  if (ka == TfsValue::vkInt && kb == TfsValue::vkInt) return IntOp(op, a.Int(), b.Int(), a, b, pos);
  // One side is an integer and the other a double here, so both are taken as doubles: 1 + 0.5
  // gives 1.5.
  if (a.IsNumber() && b.IsNumber()) return FloatOp(op, a.AsFloat(), b.AsFloat(), a, b, pos);
  if (ka == TfsValue::vkString && kb == TfsValue::vkString) {
    if (op == TOp::Add) {
      // Checked before the text is allocated, at two bytes per UTF-16 unit: joining 3 and 2
      // characters asks for 10 bytes.
      if (run) run->CheckSize(2 * (int64_t(a.Str().size()) + int64_t(b.Str().size())), pos);
      return a.Str() + b.Str();
    }
    // Compares by code units and with letter case, in both grammars, although Pascal names ignore
    // case.
    if (IsComparison(op)) return Compared(op, a.Str().compare(b.Str()));
    BadOperands(a, b, pos);
  }
  if (ka == TfsValue::vkBool && kb == TfsValue::vkBool) {
    switch (op) {
      case TOp::PasAnd:
      case TOp::BitAnd: return a.Bool() && b.Bool();
      case TOp::PasOr:
      case TOp::BitOr: return a.Bool() || b.Bool();
      case TOp::PasXor:
      case TOp::BitXor: return a.Bool() != b.Bool();
      default:
        // False sorts before True.
        if (IsComparison(op)) return Compared(op, int(a.Bool()) - int(b.Bool()));
        BadOperands(a, b, pos);
    }
  }
  // Objects and nil compare for identity only.
  const bool refA = ka == TfsValue::vkObject || ka == TfsValue::vkNull;
  const bool refB = kb == TfsValue::vkObject || kb == TfsValue::vkNull;
  if (refA && refB && (op == TOp::Eq || op == TOp::Ne)) {
    bool same;
    // Null equals only Null. This must be settled first, since a Null value holds no object
    // reference to compare.
    if (ka == TfsValue::vkNull || kb == TfsValue::vkNull) same = ka == kb;
    else same = a.ObjectRef().SameAs(b.ObjectRef());
    return op == TOp::Eq ? same : !same;
  }
  // Mixed kinds end here. A string plus a number raises, as numbers are not turned into text.
  BadOperands(a, b, pos);
}

TfsValue UnaryOp(TOp op, const TfsValue& a, const TPos& pos) {
  switch (op) {
    case TOp::Neg:
      // Subtracting unsigned avoids overflow; the smallest integer negates to itself.
      if (a.Kind() == TfsValue::vkInt) return int64_t(0 - uint64_t(a.Int()));
      if (a.Kind() == TfsValue::vkFloat) return -a.Float();
      break;
    case TOp::Plus:
      if (a.IsNumber()) return a;
      break;
    case TOp::PasNot:
      if (a.Kind() == TfsValue::vkBool) return !a.Bool();
      // Bitwise on integers: not 5 gives -6.
      if (a.Kind() == TfsValue::vkInt) return ~a.Int();
      break;
    // Accepts whatever C takes as a condition and yields a Boolean, so !5 is False. Truth raises
    // for strings and arrays.
    case TOp::LogNot: return !Truth(a, true, pos);
    case TOp::BitNot:
      if (a.Kind() == TfsValue::vkInt) return ~a.Int();
      break;
    default: break;
  }
  Raise(QStringLiteral("Operator not applicable to this operand type (%1)").arg(a.TypeName()), pos);
}

// ---------------------------------------------------------------------------------------------------------
// The run

namespace {

// The lowest address of the thread's stack, asked once per thread (the main thread's answer reads the
// process's memory map); null when it cannot be known.
char* StackLow() {
  thread_local char* low = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return static_cast<char*>(nullptr);
    void* address = nullptr;
    size_t size = 0;
    const bool ok = pthread_attr_getstack(&attr, &address, &size) == 0;
    // The attributes must be released whether or not the stack could be read, so the outcome is
    // saved first.
    pthread_attr_destroy(&attr);
    return ok ? static_cast<char*>(address) : nullptr;
  }();
  return low;
}

// What the thread's stack still holds below the caller, less a margin for the host's own calls.
size_t StackBudget(char* here) {
  char* low = StackLow();
  // Falls back to 1 MiB when the stack is unknown or the address does not lie above its low end.
  if (!low || here <= low) return 1 << 20;
  const size_t room = size_t(here - low);
  const size_t margin = 512 * 1024;
  // Up to 1 MiB of room, half is kept back; above that, a fixed 512 KiB. Room of 8 MiB gives a
  // budget of 7.5 MiB, and 800 KiB gives 400 KiB. The two rules meet at 1 MiB, so the budget does
  // not jump.
  return room > 2 * margin ? room - margin : room / 2;
}

}  // namespace

TRun::TRun(TfsScript& script, bool timed)
    : Script(script),
      FClock(script.Clock()),
      FStart(timed ? FClock->NowMs() : 0),
      FStepLimit(script.Limits.Steps),
      FTimeLimit(timed ? script.Limits.TimeMs : INT64_MAX),
      FDepthLimit(script.Limits.CallDepth),
      FSizeLimit(script.Limits.TextBytes),
      FStackBase(static_cast<char*>(__builtin_frame_address(0))) {
  // Makes this the current run of the script. The destructor sets the pointer to null rather than
  // restoring an earlier one, so runs of one script must not overlap.
  script.FRun = this;
}

TRun::~TRun() { Script.FRun = nullptr; }

// Script time only, without the time spent in host calls. During a host call the clock stands
// still at FHostStart. Started at 1000 with 200 paused, a reading of 1500 gives 300.
int64_t TRun::Elapsed() { return (FHostDepth > 0 ? FHostStart : FClock->NowMs()) - FStart - FPaused; }

// Throws the same error type as Raise, but with its last field true.
void TRun::Fatal(const QString& message, const TPos& pos) { throw TRunError{message, pos, true}; }

// Counts a step and checks depth and stack before a call. FDepth goes up last, so a refused call
// leaves it unchanged. With a limit of 3, the fourth nested call fails.
void TRun::EnterCall(const TPos& pos) {
  Step(pos);
  if (FDepth >= FDepthLimit) Fatal(QStringLiteral("Too many nested calls (more than %1)").arg(FDepthLimit), pos);
  if (FStackBudget == 0) FStackBudget = StackBudget(FStackBase);  // asked for by the first call only
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  // The stack grows downwards, so the distance from the base is what the run has used. The first
  // test keeps a frame above the base from turning into a huge unsigned number.
  if (here < FStackBase && size_t(FStackBase - here) > FStackBudget) Fatal(QStringLiteral("Stack overflow"), pos);
  ++FDepth;
}

// Callers should ask before they allocate. A size equal to the limit still passes.
void TRun::CheckSize(int64_t bytes, const TPos& pos) {
  if (bytes > FSizeLimit)
    Fatal(QStringLiteral("Text or array too large (more than %1 bytes)").arg(FSizeLimit), pos);
}

void TRun::CheckTime(const TPos& pos) {
  // An untimed run has the largest integer as its limit, so this test does not stop it.
  if (Elapsed() > FTimeLimit) Fatal(QStringLiteral("Time limit exceeded (%1 ms)").arg(FTimeLimit), pos);
}

// Sleeps no longer than the time left, then fails if more was asked for. With 100 ms left, a wait
// of 500 sleeps 100 and raises. Negative waits count as zero.
void TRun::Wait(int64_t ms, const TPos& pos) {
  if (ms < 0) ms = 0;
  const int64_t remaining = std::max<int64_t>(FTimeLimit - Elapsed(), 0);
  const int64_t wait = std::min(ms, remaining);
  // The time really slept is measured, since a sleep may overrun. Inside a host call FHostStart
  // moves on by that much: from 1400 to 1500 after 100 ms, which makes Elapsed grow by 100.
  const int64_t before = FClock->NowMs();
  FClock->SleepMs(wait);
  // A wait inside a host call counts: the host call's excluded time starts later by the time slept.
  if (FHostDepth > 0) FHostStart += FClock->NowMs() - before;
  if (ms > remaining) Fatal(QStringLiteral("Time limit exceeded (%1 ms)").arg(FTimeLimit), pos);
}

void TRun::BeginHostCall() {
  // Host calls may nest; only the outermost one notes the time, so inner ones are not excluded
  // twice.
  if (FHostDepth++ == 0) FHostStart = FClock->NowMs();
}

void TRun::EndHostCall() {
  // Must pair with BeginHostCall, or Elapsed stays frozen. The outermost end adds the whole span
  // to the paused time, and a negative span counts as zero.
  if (--FHostDepth == 0) FPaused += std::max<int64_t>(FClock->NowMs() - FHostStart, 0);
}

}  // namespace fs
