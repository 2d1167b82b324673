// The script engine: book scripts and plot formulas, in two grammars over one syntax tree.
//
// `TfsScript` compiles a program of the grammar "PascalScript" (the default) or "C++Script" and runs it
// with a tree-walking interpreter. A script sees, besides what it declares, the items its host added to it
// (classes with their published properties, constants, variables and methods) and those of its parent
// script, normally the global unit (`fsGlobalUnit`): the standard math, string and conversion functions.
// Nothing a script can call reaches files, processes, the network or other programs.
//
// Values are null, booleans, 64-bit integers, doubles, strings, arrays and references to host objects.
// Object references are weak: a script that uses an object freed meanwhile gets a script error. Properties
// are looked up on the object's real class when they are used. Pascal names ignore letter case, and so do
// the host's items in both grammars; names a C++ script declares keep it.
//
// Every run is bounded (`TfsLimits`): time, steps, call depth and the size of texts and arrays; a run that
// passes a limit ends with a script error that the script itself cannot catch. Compile and run errors leave
// a message and the position "line:column" (1-based) of the offending token; a run error that a host
// callback raised (any Exception) is a script error at the call.
//
// Everything here belongs to the thread that made it; scripts run on the user-interface thread.
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class TfsScript;
class TfsClassVariable;

namespace fs {
struct TArrayData;
struct TProgram;
struct THostItem;
struct TType;
class TRun;
}  // namespace fs

// A script error raised by value conversions and by host code; the engine reports it at the place of the
// script where it happened.
class EfsError : public Exception {
  using Exception::Exception;
};

// A value of a script.
class TfsValue {
 public:
  enum TKind : uint8_t { vkNull, vkBool, vkInt, vkFloat, vkString, vkArray, vkObject };

  TfsValue() noexcept : FKind(vkNull), FInt(0) {}
  TfsValue(bool value) noexcept : FKind(vkBool), FBool(value) {}
  TfsValue(int value) noexcept : FKind(vkInt), FInt(value) {}
  TfsValue(long value) noexcept : FKind(vkInt), FInt(value) {}
  TfsValue(long long value) noexcept : FKind(vkInt), FInt(value) {}
  TfsValue(unsigned value) noexcept : FKind(vkInt), FInt(value) {}
  TfsValue(double value) noexcept : FKind(vkFloat), FFloat(value) {}
  TfsValue(const QString& value) : FKind(vkString) { new (&FString) QString(value); }
  TfsValue(QString&& value) noexcept : FKind(vkString) { new (&FString) QString(std::move(value)); }
  // No pointer becomes a boolean by accident: objects go through FromObject, texts through QString.
  template <class T>
  TfsValue(T*) = delete;
  // A reference to a host object; null gives nil.
  static TfsValue FromObject(const TObject* object);
  // An array of count values (copies of the filler) whose first index is low.
  static TfsValue MakeArray(int64_t low, int64_t count, const TfsValue& filler = TfsValue());

  // Numbers and booleans are copied and dropped without a call: formulas are made of them.
  ~TfsValue() {
    if (FKind >= vkString) Reset();
  }
  TfsValue(const TfsValue& other) {
    if (other.FKind < vkString) {
      FKind = other.FKind;
      FInt = other.FInt;
    } else {
      CopyFrom(other);
    }
  }
  TfsValue(TfsValue&& other) noexcept { MoveFrom(other); }
  TfsValue& operator=(const TfsValue& other);
  TfsValue& operator=(TfsValue&& other) noexcept;
  // The value becomes the double.
  void SetFloat(double value) {
    if (FKind >= vkString) Reset();
    FKind = vkFloat;
    FFloat = value;
  }

  TKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == vkNull; }
  bool IsNumber() const { return FKind == vkInt || FKind == vkFloat; }

  // The stored value; valid only for the matching kind.
  bool Bool() const { return FBool; }
  int64_t Int() const { return FInt; }
  double Float() const { return FFloat; }
  const QString& Str() const { return FString; }
  const TWeakObjectRef& ObjectRef() const { return FObject; }
  fs::TArrayData* Array() const { return FArray; }

  // Checked reads for host code; a value of another kind raises EfsError ("Incompatible types").
  bool AsBool() const;
  int64_t AsInt() const;
  // Integers widen to doubles.
  double AsFloat() const;
  QString AsString() const;
  // Nil gives null; an object freed since the reference was made raises EfsError.
  TObject* AsObject() const;
  // The array's length and items (an error for other kinds).
  int64_t ArrayLow() const;
  int64_t ArrayCount() const;
  TfsValue& ArrayItem(int64_t index) const;

  // The name of the value's type as messages give it: "Integer", "Double", "String", "Boolean", "Null",
  // "Array", "Object".
  QString TypeName() const;

 private:
  void Reset() noexcept;
  void CopyFrom(const TfsValue& other);
  void MoveFrom(TfsValue& other) noexcept;

  TKind FKind;
  union {
    bool FBool;
    int64_t FInt;
    double FFloat;
    QString FString;
    TWeakObjectRef FObject;
    fs::TArrayData* FArray;  // owned; copies are deep (arrays are values)
  };
};

// The arguments of a host call, converted to the declared parameter types; what the host writes into a
// var parameter goes back to the script's variable.
class TfsArgs {
 public:
  TfsArgs(TfsValue* values, int count) : FValues(values), FCount(count) {}
  int Count() const { return FCount; }
  TfsValue& operator[](int index) { return FValues[index]; }
  const TfsValue& operator[](int index) const { return FValues[index]; }

 private:
  TfsValue* FValues;
  int FCount;
};

// A host method: instance and class name are null and empty for global methods.
using TfsCallMethod = std::function<TfsValue(TObject* instance, const QString& className, const QString& methodName,
                                             TfsArgs& args)>;
// Asked for the text of a unit that a program names ("uses" or "#include"); the text comes in empty and a
// unit left empty is not found.
using TfsGetUnitEvent = std::function<void(const QString& unitName, QString& unitText)>;
// Whether a host object belongs to a class (or one derived from it).
using TfsInstanceTest = bool (*)(const TObject* object);
using TfsGetter = std::function<TfsValue(TObject* instance)>;
using TfsSetter = std::function<void(TObject* instance, const TfsValue& value)>;

// A class that scripts see: its name, its ancestor and its published properties.
class TfsClassVariable {
 public:
  TfsClassVariable(TfsScript* script, const QString& name, TfsClassVariable* ancestor, TfsInstanceTest test);

  const QString& Name() const { return FName; }
  TfsClassVariable* Ancestor() const { return FAncestor; }
  // Objects of the class are recognised by the test; a class without one names a type only.
  TfsInstanceTest InstanceTest() const { return FTest; }
  bool InheritsFrom(const TfsClassVariable* other) const;
  int Depth() const;

  // A published property. typeName is a type of the script ("Integer", "Double", "String", "Boolean",
  // "TColor", "Variant" or a class name); a value set is converted to it before the setter sees it. A
  // property without a setter is read-only.
  void AddProperty(const QString& name, const QString& typeName, TfsGetter getter, TfsSetter setter = {});

  struct TProperty {
    QString Name;
    std::shared_ptr<const fs::TType> Type;
    TfsGetter Getter;
    TfsSetter Setter;
  };
  // The property of this class or an ancestor, by name without letter case; null when there is none.
  const TProperty* FindProperty(const QString& name) const;

 private:
  TfsScript* FScript;
  QString FName;
  TfsClassVariable* FAncestor;
  TfsInstanceTest FTest;
  QHash<QString, std::shared_ptr<TProperty>> FProperties;  // by lower-case name; never freed while the class lives
};

// The bounds of one run. The defaults are the viewer's; tests set them low.
struct TfsLimits {
  int64_t TimeMs = 10000;          // time spent running and sleeping, without host calls
  int64_t Steps = 50000000;        // statements, loop turns and calls
  int CallDepth = 256;             // nested calls of script routines
  int64_t TextBytes = 16 << 20;    // the largest text (2 bytes a character) and the largest array (16 bytes
                                   // a slot) a run may make
};

// The time source of runs: milliseconds of a monotonic clock, and waiting. Tests replace it.
class TfsClock {
 public:
  virtual ~TfsClock();
  virtual int64_t NowMs();
  virtual void SleepMs(int64_t ms);
};

// A formula of a program built by CompileFormulas: the variable it is assigned to and its expression.
struct TfsFormula {
  QString Variable;
  QString Expression;
};

class TfsScript : public TObject {
 public:
  TfsScript();
  ~TfsScript() override;

  // ---- The program ----
  const QString& Lines() const { return FLines; }
  // The text of the program; the compiled program is dropped.
  void SetLines(const QString& text);
  const QString& SyntaxType() const { return FSyntaxType; }
  // "PascalScript" or "C++Script" (without letter case); another name fails the next compilation.
  void SetSyntaxType(const QString& name);
  TfsScript* Parent() const { return FParent; }
  void SetParent(TfsScript* parent);

  // Compiles the lines; false with ErrorMsg and ErrorPos on an error. Units are asked for through OnGetUnit.
  bool Compile();
  // Runs the compiled program (units' main parts first); false with ErrorMsg and ErrorPos on an error.
  // Variables keep their values from one run to the next.
  bool Execute();
  // Compile, then Execute.
  bool Run();
  // A program of formulas, none of them program text: each expression is read alone in the Pascal grammar
  // and must end where its text ends; it may use the variables (all "Double", declared in the given order),
  // the constants of this script and its parents, and their functions without side effects. The main part
  // assigns the formulas in their order.
  bool CompileFormulas(const QStringList& variables, const QList<TfsFormula>& formulas);
  // Drops the lines, the compiled program and the error; the host's items stay.
  void Clear();

  const QString& ErrorMsg() const { return FErrorMsg; }
  // "line:column" of the error, empty when there is none.
  const QString& ErrorPos() const { return FErrorPos; }
  // The unit the error is in; empty for the program itself.
  const QString& ErrorUnit() const { return FErrorUnit; }

  // A variable of the compiled program, or one the host added (here or in a parent), by name; null when
  // there is none. Valid until the program is compiled again or dropped. Set values of the variable's type.
  TfsValue* FindVariable(const QString& name);

  // ---- Items of the host ----
  // A class with the name of its ancestor as scripts know it ("TObject" is always known). The class belongs
  // to the script.
  TfsClassVariable* AddClass(const QString& name, const QString& ancestor, TfsInstanceTest test = nullptr);
  void AddConst(const QString& name, const QString& typeName, const TfsValue& value);
  void AddVariable(const QString& name, const QString& typeName, const TfsValue& value);
  // A global method from its Pascal declaration, such as "function F(const S: string; Flags: integer= 0):
  // integer" or "procedure P()". Raises EfsError for a declaration it cannot read.
  void AddMethod(const QString& syntax, TfsCallMethod handler, const QString& category = QString(),
                 const QString& description = QString());
  // Items added from now on, and the programs compiled, count as added by the owner.
  void SetAddedBy(const void* owner) { FAddedBy = owner; }
  const void* AddedBy() const { return FAddedBy; }
  // Removes the items the owner added and drops the compiled program.
  void ClearItems(const void* owner);

  TfsGetUnitEvent OnGetUnit;
  TfsLimits Limits;
  // The clock of runs (not owned; null: the real clock).
  void SetClock(TfsClock* clock) { FClock = clock; }
  TfsClock* Clock() const;

  // While the script runs: waits (a script's Sleep), counting against its time; a negative wait is 0. A
  // wait past the time limit ends the run. Outside a run it does nothing.
  void Wait(int64_t ms);
  bool IsRunning() const { return FRun != nullptr; }

  // ---- For the engine's own parts ----
  // The item of this script or a parent by name (without letter case), the latest added first.
  const fs::THostItem* FindItem(const QString& name) const;
  // The class of this script or a parent by name.
  TfsClassVariable* FindClass(const QString& name) const;
  // The most derived class known here that the object belongs to; null when none.
  const TfsClassVariable* ClassOf(const TObject* object);
  // A type name known here ("Integer", ..., a class), or null.
  std::shared_ptr<const fs::TType> FindType(const QString& name) const;
  fs::TRun* CurrentRun() const { return FRun; }
  void AddNativeItem(std::unique_ptr<fs::THostItem> item);

 private:
  friend class fs::TRun;
  void SetError(const QString& message, int line, int column, const QString& unit);
  void RebuildIndex();
  // Drops the compiled program, or after the run when it is running.
  void DropProgram();
  bool RefuseWhileRunning();
  void ClearItemsNow(const void* owner);
  void AddValueItem(int kind, const QString& name, const QString& typeName, const TfsValue& value);

  QString FLines;
  QString FSyntaxType = QStringLiteral("PascalScript");
  TfsScript* FParent = nullptr;
  QString FErrorMsg;
  QString FErrorPos;
  QString FErrorUnit;
  const void* FAddedBy = nullptr;
  const void* FProgramAddedBy = nullptr;
  std::vector<std::unique_ptr<fs::THostItem>> FItems;
  QHash<QString, fs::THostItem*> FIndex;  // lower-case name to the latest item of that name
  QHash<std::type_index, const TfsClassVariable*> FClassCache;
  std::unique_ptr<fs::TProgram> FProgram;
  TfsClock* FClock = nullptr;
  fs::TRun* FRun = nullptr;
  bool FDropAfterRun = false;
  std::vector<const void*> FClearAfterRun;
};

// The global unit: the standard functions and constants, shared by every script that takes it as parent.
TfsScript* fsGlobalUnit();
// What the global unit's ShowMessage does (nothing until the program installs it).
void fsSetShowMessageHandler(std::function<void(const QString& text)> handler);
