/*
 * Keeps the items a host offers to scripts, compiles program text or formulas against them, and
 * runs the result. Items go into an owning list and a lower-case name index; lookups ask this
 * script first and then its parents. Compilation replaces the program, and execution walks its
 * main parts, turning exceptions into an error message and position. A host callback may call back
 * into the script during a run, so dropping the program or clearing items is put off until the run
 * ends. Global variables live in the compiled program, so they survive repeated runs but not a new
 * compilation.
 */
#include "platform/script/Script.h"

#include "platform/script/ScriptNodes.h"

#include <algorithm>
#include <typeinfo>

// ---------------------------------------------------------------------------------------------------------
// Classes

TfsClassVariable::TfsClassVariable(TfsScript* script, const QString& name, TfsClassVariable* ancestor,
                                   TfsInstanceTest test)
    : FScript(script), FName(name), FAncestor(ancestor), FTest(test) {}

// Walks up from this class itself, so a class counts as inheriting from itself. A null argument
// gives false, because the loop stops before it compares null.
bool TfsClassVariable::InheritsFrom(const TfsClassVariable* other) const {
  for (const TfsClassVariable* c = this; c; c = c->FAncestor)
    if (c == other) return true;
  return false;
}

// Counts the ancestors above the class: 0 for a root, 2 for a class whose parent's parent is the
// root. ClassOf uses it to prefer the most derived match.
int TfsClassVariable::Depth() const {
  int depth = 0;
  for (const TfsClassVariable* c = FAncestor; c; c = c->FAncestor) ++depth;
  return depth;
}

void TfsClassVariable::AddProperty(const QString& name, const QString& typeName, TfsGetter getter, TfsSetter setter) {
  // The type is resolved before the table is touched, so an unknown type name leaves an earlier
  // property of the same name as it was.
  auto type = FScript->FindType(typeName);
  if (!type) throw EfsError(QStringLiteral("Unknown type '%1' of the property %2.%3").arg(typeName, FName, name));
  // A property added again is changed in place: compiled code may hold on to it.
  std::shared_ptr<TProperty>& p = FProperties[name.toLower()];
  if (!p) p = std::make_shared<TProperty>();
  p->Name = name;
  p->Type = std::move(type);
  p->Getter = std::move(getter);
  p->Setter = std::move(setter);
}

// The nearest class wins, so a property added to a derived class hides an ancestor's property of
// the same name. The pointer stays good when the table grows, since the hash moves only the shared
// pointers and not the properties.
const TfsClassVariable::TProperty* TfsClassVariable::FindProperty(const QString& name) const {
  const QString key = name.toLower();
  for (const TfsClassVariable* c = this; c; c = c->FAncestor) {
    auto it = c->FProperties.constFind(key);
    if (it != c->FProperties.constEnd()) return it->get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The script

TfsScript::TfsScript() = default;

// Defined here and not in the header, because the owned items and program are only
// forward-declared there and destroying them needs their full types.
TfsScript::~TfsScript() = default;

void TfsScript::SetLines(const QString& text) {
  FLines = text;
  DropProgram();
}

void TfsScript::SetSyntaxType(const QString& name) {
  FSyntaxType = name;
  DropProgram();
}

void TfsScript::SetParent(TfsScript* parent) {
  // During a run the call changes nothing: the parent stays as it was.
  if (FRun) return;
  FParent = parent;
  // ClassOf searches the parents too, so its remembered answers hold only for the parent chain
  // they were found in.
  FClassCache.clear();
  DropProgram();
}

TfsClock* TfsScript::Clock() const {
  static TfsClock real;
  return FClock ? FClock : &real;
}

// Execute holds a reference into the program while it runs, so freeing it then would pull the
// syntax tree from under the interpreter. The flag makes Execute free it afterwards.
void TfsScript::DropProgram() {
  if (FRun) {
    FDropAfterRun = true;
    return;
  }
  FProgram.reset();
}

// Called first by Compile and CompileFormulas, which would otherwise free the program in the
// middle of its own run, for example when a host callback compiles the same script.
bool TfsScript::RefuseWhileRunning() {
  if (!FRun) return false;
  // The program running stays as it is; the message goes to the caller only.
  FErrorMsg = QStringLiteral("The script is already running");
  FErrorPos.clear();
  FErrorUnit.clear();
  return true;
}

void TfsScript::SetError(const QString& message, int line, int column, const QString& unit) {
  FErrorMsg = unit.isEmpty() ? message : QStringLiteral("%1 in unit '%2'").arg(message, unit);
  FErrorPos = line > 0 ? QStringLiteral("%1:%2").arg(line).arg(column) : QString();
  FErrorUnit = unit;
}

bool TfsScript::Compile() {
  if (RefuseWhileRunning()) return false;
  // The old program goes even if the new text turns out to be wrong, and its variables go with it:
  // pointers from FindVariable end here.
  FProgram.reset();
  FErrorMsg.clear();
  FErrorPos.clear();
  FErrorUnit.clear();
  fs::TGrammar grammar;
  if (FSyntaxType.compare(u"PascalScript", Qt::CaseInsensitive) == 0) {
    grammar = fs::TGrammar::Pascal;
  } else if (FSyntaxType.compare(u"C++Script", Qt::CaseInsensitive) == 0) {
    grammar = fs::TGrammar::Cpp;
  } else {
    SetError(QStringLiteral("Unknown script syntax: '%1'").arg(FSyntaxType), 1, 1, QString());
    return false;
  }
  try {
    FProgram = fs::CompileProgram(*this, FLines, grammar);
    FProgramAddedBy = FAddedBy;
    return true;
  } catch (const fs::TSyntaxError& e) {
    SetError(e.Message, e.Pos.Line, e.Pos.Col, e.Unit);
  } catch (const Exception& e) {
    SetError(e.Message(), 0, 0, QString());
  } catch (const std::bad_alloc&) {
    SetError(QStringLiteral("Out of memory"), 0, 0, QString());
  }
  return false;
}

bool TfsScript::CompileFormulas(const QStringList& variables, const QList<TfsFormula>& formulas) {
  if (RefuseWhileRunning()) return false;
  FProgram.reset();
  FErrorMsg.clear();
  FErrorPos.clear();
  FErrorUnit.clear();
  try {
    FProgram = fs::CompileFormulaProgram(*this, variables, formulas);
    FProgramAddedBy = FAddedBy;
    return true;
  } catch (const fs::TSyntaxError& e) {
    SetError(e.Message, e.Pos.Line, e.Pos.Col, e.Unit);
  } catch (const Exception& e) {
    SetError(e.Message(), 0, 0, QString());
  }
  return false;
}

bool TfsScript::Execute() {
  if (!FProgram) {
    // After a failed compilation its message is still set and is kept, so the caller sees the real
    // cause and not this general one.
    if (FErrorMsg.isEmpty()) SetError(QStringLiteral("The script has not been compiled"), 0, 0, QString());
    return false;
  }
  if (RefuseWhileRunning()) return false;
  // Clearing leaves a null string, so a program run repeatedly without errors skips the three
  // clears.
  if (!FErrorMsg.isNull()) {
    FErrorMsg.clear();
    FErrorPos.clear();
    FErrorUnit.clear();
  }
  fs::TProgram& program = *FProgram;
  bool ok = false;
  {
    // The run object lives only in this block. The handlers below still read its current position,
    // and it is gone before the postponed drops and clears are carried out.
    fs::TRun run(*this, !program.Bounded);
    try {
      for (const auto& main : program.Mains) {
        if (main->SlotTypes.empty()) {  // formulas: no locals to make
          fs::TExec x{run, program.Globals.data(), nullptr, nullptr};
          main->Body->Exec(x);
          continue;
        }
        // Locals are made afresh for each main part on each run, unlike the globals, which stay in
        // the program. A slot without a type stays null.
        std::vector<TfsValue> frame(main->SlotTypes.size());
        for (size_t i = 0; i < frame.size(); ++i)
          if (main->SlotTypes[i]) frame[i] = fs::DefaultValue(*main->SlotTypes[i]);
        std::vector<fs::TRef> refs;
        fs::TExec x{run, program.Globals.data(), frame.data(), refs.data()};
        main->Body->Exec(x);  // an exit ends the unit's or the program's main part
      }
      ok = true;
    } catch (const fs::TRunError& e) {
      SetError(e.Message, e.Pos.Line, e.Pos.Col, e.Pos.Unit > 0 ? program.UnitNames.value(e.Pos.Unit) : QString());
    } catch (const Exception& e) {
      SetError(e.Message(), run.Where.Line, run.Where.Col, QString());
    } catch (const std::bad_alloc&) {
      SetError(QStringLiteral("Out of memory"), run.Where.Line, run.Where.Col, QString());
    }
  }
  // What was asked for while the program ran.
  if (FDropAfterRun) {
    FDropAfterRun = false;
    FProgram.reset();
  }
  if (!FClearAfterRun.empty()) {
    // The list is emptied before the work starts, so the loop goes over its own copy and the next
    // run begins with nothing pending.
    const auto owners = std::move(FClearAfterRun);
    FClearAfterRun.clear();
    for (const void* owner : owners) ClearItemsNow(owner);
  }
  return ok;
}

bool TfsScript::Run() { return Compile() && Execute(); }

void TfsScript::Clear() {
  FLines.clear();
  FErrorMsg.clear();
  FErrorPos.clear();
  FErrorUnit.clear();
  DropProgram();
}

// A global of the compiled program hides a host variable of the same name. Only the nearest host
// item is looked at: if that is a constant, the result is null even when a parent has a variable
// so named.
TfsValue* TfsScript::FindVariable(const QString& name) {
  if (FProgram) {
    const int index = FProgram->GlobalIndex.value(FProgram->Key(name), -1);
    if (index >= 0) return &FProgram->Globals[size_t(index)];
  }
  const fs::THostItem* item = FindItem(name);
  if (item && item->Kind == fs::THostItem::kVariable) return item->Value.get();
  return nullptr;
}

// ---- Items ----

void TfsScript::RebuildIndex() {
  FIndex.clear();
  // Items are inserted in the order they were added, so a later one replaces an earlier one of the
  // same name. Once the later one is removed, a rebuild brings the earlier one back into view.
  for (auto& item : FItems) FIndex.insert(item->Name.toLower(), item.get());
}

const fs::THostItem* TfsScript::FindItem(const QString& name) const {
  const QString key = name.toLower();
  for (const TfsScript* s = this; s; s = s->FParent) {
    auto it = s->FIndex.constFind(key);
    if (it != s->FIndex.constEnd()) return *it;
  }
  return nullptr;
}

TfsClassVariable* TfsScript::FindClass(const QString& name) const {
  const fs::THostItem* item = FindItem(name);
  return item && item->Kind == fs::THostItem::kClass ? item->Class.get() : nullptr;
}

// Built-in names come first, so a class cannot take one over. A class without an ancestor is given
// as the class type with a null class, the general object type.
std::shared_ptr<const fs::TType> TfsScript::FindType(const QString& name) const {
  if (auto t = fs::BuiltInType(name)) return t;
  if (const TfsClassVariable* c = FindClass(name)) return fs::ClassType(c->Ancestor() ? c : nullptr);
  return nullptr;
}

// The object must be alive and not null, since its dynamic type is read. The answer is remembered
// for each exact type, also when no class matched. Among matching classes the deepest wins; at
// equal depth the first one found stays, which puts this script before its parents.
const TfsClassVariable* TfsScript::ClassOf(const TObject* object) {
  const std::type_index type(typeid(*object));
  auto it = FClassCache.constFind(type);
  if (it != FClassCache.constEnd()) return *it;
  const TfsClassVariable* best = nullptr;
  for (const TfsScript* s = this; s; s = s->FParent) {
    for (const auto& item : s->FItems) {
      if (item->Kind != fs::THostItem::kClass) continue;
      const TfsClassVariable* c = item->Class.get();
      if (c->InstanceTest() && c->InstanceTest()(object) && (!best || c->Depth() > best->Depth())) best = c;
    }
  }
  FClassCache.insert(type, best);
  return best;
}

TfsClassVariable* TfsScript::AddClass(const QString& name, const QString& ancestor, TfsInstanceTest test) {
  TfsClassVariable* parent = FindClass(ancestor);
  if (!parent) throw EfsError(QStringLiteral("Unknown ancestor '%1' of the class %2").arg(ancestor, name));
  auto item = std::make_unique<fs::THostItem>();
  item->Kind = fs::THostItem::kClass;
  item->Name = name;
  item->AddedBy = FAddedBy;
  item->Class = std::make_unique<TfsClassVariable>(this, name, parent, test);
  TfsClassVariable* cls = item->Class.get();
  // The index holds a plain pointer to the item on the heap, which stays valid when the list grows
  // because only the owning pointers move. An older item of the same name stays in the list,
  // hidden.
  FIndex.insert(name.toLower(), item.get());
  FItems.push_back(std::move(item));
  // An object type remembered under a less derived class, or under none, may belong to the new
  // one.
  FClassCache.clear();
  return cls;
}

namespace {

// Only an integer given for a float is converted, so 3 becomes 3.0. Otherwise the kind must match:
// 3.0 for an integer raises an error, a variant takes anything, and an object type also takes
// null.
TfsValue ConstValueFor(const fs::TType& type, const TfsValue& value, const QString& name) {
  if (type.Kind == fs::TType::Float && value.Kind() == TfsValue::vkInt) return double(value.Int());
  const bool fits = type.Kind == fs::TType::Variant || (type.Kind == fs::TType::Int && value.Kind() == TfsValue::vkInt) ||
                    (type.Kind == fs::TType::Float && value.Kind() == TfsValue::vkFloat) ||
                    (type.Kind == fs::TType::String && value.Kind() == TfsValue::vkString) ||
                    (type.Kind == fs::TType::Bool && value.Kind() == TfsValue::vkBool) ||
                    (type.Kind == fs::TType::Object && (value.IsNull() || value.Kind() == TfsValue::vkObject));
  if (!fits)
    throw EfsError(QStringLiteral("Incompatible types: '%1' and '%2' for %3").arg(type.Name(), value.TypeName(), name));
  return value;
}

}  // namespace

void TfsScript::AddConst(const QString& name, const QString& typeName, const TfsValue& value) {
  AddValueItem(fs::THostItem::kConst, name, typeName, value);
}

void TfsScript::AddVariable(const QString& name, const QString& typeName, const TfsValue& value) {
  AddValueItem(fs::THostItem::kVariable, name, typeName, value);
}

void TfsScript::AddValueItem(int kind, const QString& name, const QString& typeName, const TfsValue& value) {
  auto type = FindType(typeName);
  if (!type) throw EfsError(QStringLiteral("Unknown type '%1' of %2").arg(typeName, name));
  auto item = std::make_unique<fs::THostItem>();
  item->Kind = fs::THostItem::TKind(kind);
  item->Name = name;
  item->AddedBy = FAddedBy;
  // The value is checked before the item is listed, so a mismatch raises an error and leaves the
  // script's items unchanged.
  item->Value = std::make_unique<TfsValue>(ConstValueFor(*type, value, name));
  item->Type = std::move(type);
  FIndex.insert(name.toLower(), item.get());
  FItems.push_back(std::move(item));
}

void TfsScript::AddMethod(const QString& syntax, TfsCallMethod handler, const QString& category,
                          const QString& description) {
  (void)category;
  (void)description;
  auto item = std::make_unique<fs::THostItem>();
  item->Kind = fs::THostItem::kMethod;
  item->Method = fs::MakeHostMethod(*this, syntax);
  item->Method->Handler = std::move(handler);
  // The name comes from the parsed declaration. One that cannot be read raises its error above,
  // before the list or the index changes.
  item->Name = item->Method->Name;
  item->AddedBy = FAddedBy;
  FIndex.insert(item->Name.toLower(), item.get());
  FItems.push_back(std::move(item));
}

void TfsScript::AddNativeItem(std::unique_ptr<fs::THostItem> item) {
  item->AddedBy = FAddedBy;
  FIndex.insert(item->Name.toLower(), item.get());
  FItems.push_back(std::move(item));
}

// A running program may still call the owner's methods or read its values, so the owner is noted
// and its items are removed when the run ends.
void TfsScript::ClearItems(const void* owner) {
  if (FRun) {
    FClearAfterRun.push_back(owner);
    return;
  }
  ClearItemsNow(owner);
}

void TfsScript::ClearItemsNow(const void* owner) {
  // The program may use the items that go, and it was added by an earlier run: it goes first.
  FProgram.reset();
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [owner](const std::unique_ptr<fs::THostItem>& item) { return item->AddedBy == owner; }),
               FItems.end());
  // Until this rebuild the index still points at the items just freed, so no lookup may come
  // between the two steps.
  RebuildIndex();
  // Remembered classes may be among those removed.
  FClassCache.clear();
}

void TfsScript::Wait(int64_t ms) {
  if (FRun) FRun->Wait(ms, FRun->Where);
}

// ---------------------------------------------------------------------------------------------------------
// The global unit

namespace {
// The handler is created on first use, so it can be installed while other static objects are still
// being set up.
std::function<void(const QString&)>& ShowMessageHandler() {
  static std::function<void(const QString&)> handler;
  return handler;
}
}  // namespace

void fsSetShowMessageHandler(std::function<void(const QString& text)> handler) {
  ShowMessageHandler() = std::move(handler);
}

namespace fs {
void ShowScriptMessage(const QString& text) {
  if (ShowMessageHandler()) ShowMessageHandler()(text);
}
}  // namespace fs

TfsScript* fsGlobalUnit() {
  // Made once and kept for the whole program: every script may name it as parent.
  static TfsScript* unit = [] {
    auto* s = new TfsScript;
    // The root of every class.
    auto root = std::make_unique<fs::THostItem>();
    // Built by hand because AddClass demands a known ancestor and the root has none. Its test
    // accepts every object, so ClassOf finds at least this class in scripts that have the global
    // unit among their parents; with depth 0 it gives way to any deeper match.
    root->Kind = fs::THostItem::kClass;
    root->Name = QStringLiteral("TObject");
    root->Class = std::make_unique<TfsClassVariable>(s, root->Name, nullptr, [](const TObject*) { return true; });
    s->AddNativeItem(std::move(root));
    fs::AddGlobalUnitItems(*s);
    return s;
  }();
  return unit;
}
