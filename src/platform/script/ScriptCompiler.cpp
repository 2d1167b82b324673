// The compiler: binds the names of the syntax tree and builds the code that runs.
//
// Declarations come first (constants, variables, routine headings, in the order of the text, units before
// the program), then the bodies, so routines may call each other in any order. Names are looked up in the
// routine's scopes, then the globals of the program and its units, then the host's items.
#include "platform/script/ScriptNodes.h"

#include <QSet>

namespace fs {

namespace {

// Walks the syntax trees that the parser returns and builds from them the expression and statement
// nodes of a TProgram. One TCompiler serves one compilation: CompileText takes a script with its
// units, CompileFormulas a list of formulas, and both rely on BindExpr for the values. FGlobals
// collects the names declared so far, while FRoutine carries the scopes and loop counts of the
// routine being bound. Operations on constants are folded on the way, and loops and calls that may
// take long clear the program's Bounded. MakeHostMethod stands apart: it reads a host's
// declaration into a THostMethod without a TCompiler.
constexpr int kMaxUnitNesting = 16;

// Ends the compilation by throwing, so callers need not put back scopes, loop counts or FRoutine:
// the TCompiler is a temporary and goes with the exception. The unit name is left empty here;
// CompileProgram fills it in from the position.
[[noreturn]] void Fail(const QString& message, const TPos& pos) { throw TSyntaxError{message, pos, QString()}; }

// What a declared name stands for. Index is a slot for kLocal, a place among the references for
// kRefParam and a place in TProgram::Globals for kGlobal. Value counts for kConst and Func for
// kFunc. Type may be null for a constant.
struct TSymbol {
  enum TKind : uint8_t { kLocal, kRefParam, kGlobal, kConst, kFunc };
  TKind Kind = kLocal;
  int Index = 0;
  TTypeRef Type;
  TfsValue Value;
  TFunction* Func = nullptr;
  bool ReadOnly = false;
};

class TCompiler {
 public:
  TCompiler(TfsScript& script, TProgram& program) : FScript(script), FProg(program), FGrammar(program.Grammar) {}

  // The order matters: LoadUses puts the units in dependency order, Declare runs over them before
  // the program, and BindBodies needs every heading to be known. The trees in units and program
  // must stay in place until the end, because FBodies points into them.
  void CompileText(const QString& text) {
    // Takes index 0 for the program, so that the units read later count from 1 and a position with
    // unit 0 means the program's own text.
    FProg.UnitNames.append(QString());
    CheckLength(text, TPos{1, 1, 0});
    TUnitSyntax program = ParseUnit(text, FGrammar, 0);
    std::vector<std::pair<TUnitSyntax, int>> units;
    LoadUses(program.Uses, units, 1);
    for (auto& u : units) Declare(u.first, u.second);
    Declare(program, 0);
    for (auto& u : units) BindBodies(u.first);
    BindBodies(program);
    for (auto& f : FProg.Functions)
      if (!f->Defined) Fail(QStringLiteral("Unsatisfied forward declaration: '%1'").arg(f->Name), f->Pos);
  }

  // Builds one main routine that assigns the formulas in the order of the list, so a later formula
  // reads what an earlier one stored. The variables are declared as Float globals before the first
  // formula is bound, so each formula can read any of them.
  void CompileFormulas(const QStringList& variables, const QList<TfsFormula>& formulas) {
    FFormulas = true;
    FProg.UnitNames.append(QString());
    for (const QString& name : variables) DeclareGlobal(name, FloatType(), TPos{1, 1, 0});
    auto main = std::make_unique<TFunction>();
    main->Name = QStringLiteral("main");
    main->Defined = true;
    // The routine has no scopes, so Lookup goes straight to the globals and then to the host's
    // items.
    TRoutine routine{main.get(), {}};
    FRoutine = &routine;
    std::vector<TStmtPtr> stmts;
    for (qsizetype i = 0; i < formulas.size(); ++i) {
      const TfsFormula& f = formulas[i];
      // Each formula is a text of its own: positions count from its first character.
      const int32_t unit = int32_t(FProg.UnitNames.size());
      // The list already holds the entry for the program, so formula i gets unit i + 1: an error
      // in the third formula (i = 2) carries unit 3 in its position.
      FProg.UnitNames.append(QString());
      const TPos at{1, 1, unit};
      CheckLength(f.Expression, at);
      TSNodePtr syntax = ParseExpression(f.Expression, TGrammar::Pascal, unit);
      // A formula can store only into one of the variables passed in. The lookup ignores letter
      // case, as the grammar here is Pascal.
      const TSymbol* target = FGlobals.contains(Key(f.Variable)) ? &FGlobals[Key(f.Variable)] : nullptr;
      if (!target) Fail(QStringLiteral("Undeclared identifier: '%1'").arg(f.Variable), at);
      auto var = std::make_unique<TGlobalVar>(at, target->Index, target->Type.get());
      stmts.push_back(std::make_unique<TAssignStmt>(at, std::move(var), BindExpr(*syntax), TOp::None));
    }
    // One formula needs no block around it.
    main->Body = stmts.size() == 1 ? std::move(stmts.front()) : std::make_unique<TBlockStmt>(TPos{1, 1, 0}, std::move(stmts));
    FRoutine = nullptr;
    FProg.Mains.push_back(std::move(main));
  }

 private:
  // The state of the routine being bound. Scopes holds its open scopes, the innermost last. Loops
  // and Switches count the statements open around the current one and decide where break and
  // continue are legal.
  struct TRoutine {
    TFunction* Function;
    std::vector<QHash<QString, TSymbol>> Scopes;
    int Loops = 0;
    int Switches = 0;
    // Adds a slot whose type is still null; the caller must fill in SlotTypes at the returned
    // index. Slots are not given back when a scope closes, so two sibling C blocks that each
    // declare an "int i" use two slots.
    int NextSlot() {
      Function->SlotTypes.push_back(nullptr);
      return int(Function->SlotTypes.size()) - 1;
    }
  };

  QString Key(const QString& name) const { return FProg.Key(name); }

  // QString holds UTF-16 units of two bytes each, so the size is doubled to compare bytes with
  // bytes. A text of exactly the limit passes.
  void CheckLength(const QString& text, const TPos& pos) {
    if (int64_t(text.size()) * 2 > FScript.Limits.TextBytes)
      Fail(QStringLiteral("The script is too long (more than %1 bytes)").arg(FScript.Limits.TextBytes), pos);
  }

  // ---- Units ----

  // Reads the units named, and theirs first; each unit once.
  void LoadUses(const std::vector<TUnitSyntax::TUse>& uses, std::vector<std::pair<TUnitSyntax, int>>& units,
                int depth) {
    for (const auto& use : uses) {
      // Unit names are compared without letter case in both grammars, unlike identifiers, which go
      // through Key.
      const QString key = use.Name.toLower();
      // The stack holds the units whose own uses are being read. If A uses B and B uses A, A is
      // still on the stack when B names it, and the recursion ends here.
      if (FUnitStack.contains(key)) Fail(QStringLiteral("Unit '%1' includes itself").arg(use.Name), use.Pos);
      // Two units may use the same third one. It is read for the first of them and skipped for the
      // second, before the depth is looked at.
      if (FLoaded.contains(key)) continue;
      if (depth > kMaxUnitNesting)
        Fail(QStringLiteral("Units nested more than %1 levels deep").arg(kMaxUnitNesting), use.Pos);
      QString text;
      if (FScript.OnGetUnit) FScript.OnGetUnit(use.Name, text);
      // A missing OnGetUnit handler, a handler that leaves the text as it was and a unit with an
      // empty text all end here.
      if (text.isEmpty()) Fail(QStringLiteral("Unit '%1' not found").arg(use.Name), use.Pos);
      const int32_t index = int32_t(FProg.UnitNames.size());
      // The name goes in before the text is checked and parsed, so that CompileProgram can name
      // the unit even for an error raised while parsing it.
      FProg.UnitNames.append(use.Name);
      CheckLength(text, TPos{1, 1, index});
      TUnitSyntax unit = ParseUnit(text, FGrammar, index);
      FUnitStack.insert(key);
      LoadUses(unit.Uses, units, depth + 1);
      FUnitStack.remove(key);
      FLoaded.insert(key);
      // Added after the units it uses, so that Declare meets their names first. If the program
      // uses A and A uses B, A gets index 1 and B index 2, but the list holds B before A.
      units.emplace_back(std::move(unit), index);
    }
  }

  // ---- Declarations ----

  void DeclareGlobal(const QString& name, const TTypeRef& type, const TPos& pos) {
    // The program and its units share one table of globals, so a name declared in a unit cannot be
    // declared again in the program.
    const QString key = Key(name);
    if (FGlobals.contains(key)) Fail(QStringLiteral("Identifier redeclared: '%1'").arg(name), pos);
    TSymbol s;
    s.Kind = TSymbol::kGlobal;
    // Globals, GlobalTypes and the symbol must agree on this index, so it is taken before the
    // value and the type are appended together.
    s.Index = int(FProg.Globals.size());
    s.Type = type;
    FProg.Globals.push_back(DefaultValue(*type));
    FProg.GlobalTypes.push_back(type);
    FProg.GlobalIndex.insert(key, s.Index);
    FGlobals.insert(key, std::move(s));
  }

  // Enters the names of one unit without binding routine bodies. FRoutine is null here, so
  // constants, array bounds and default values see the globals declared so far and the host's
  // items.
  void Declare(TUnitSyntax& unit, int32_t index) {
    (void)index;
    for (TDecl& d : unit.Decls) {
      switch (d.Kind) {
        case TDecl::kConst: {
          TSymbol s;
          s.Kind = TSymbol::kConst;
          // The value is bound before the name is entered, so a constant cannot refer to itself or
          // to a script constant declared further down.
          s.Value = ConstantOf(*d.Const->Value);
          if (d.Const->Type) {
            s.Type = ResolveType(*d.Const->Type);
            s.Value = ConvertConst(std::move(s.Value), *s.Type, d.Const->Value->Pos);
          }
          const QString key = Key(d.Const->Name);
          if (FGlobals.contains(key)) Fail(QStringLiteral("Identifier redeclared: '%1'").arg(d.Const->Name), d.Const->Pos);
          FGlobals.insert(key, std::move(s));
          break;
        }
        case TDecl::kVar: DeclareGlobal(d.Var->Name, ResolveType(d.Var->Type), d.Var->Pos); break;
        case TDecl::kFunc: DeclareFunction(*d.Func); break;
      }
    }
  }

  // Lays out a routine's frame from its heading: value and const parameters take slots, var
  // parameters take references, and a result takes the slot after the parameters. For (a: Integer;
  // var b: Integer; c: Double): Double, a is slot 0, b is reference 0, c is slot 1, the result is
  // slot 2, and locals start at 3.
  void DeclareFunction(TFuncDecl& d) {
    const QString key = Key(d.Name);
    TFunction* f = nullptr;
    auto it = FGlobals.find(key);
    if (it != FGlobals.end()) {
      // A routine declared ahead (Pascal "forward", a C prototype) gets its body now.
      if (it->Kind != TSymbol::kFunc || it->Func->Defined || !d.Body)
        Fail(QStringLiteral("Identifier redeclared: '%1'").arg(d.Name), d.Pos);
      // The layout, types and defaults made from the first heading stay in force. Calls already
      // refer to this TFunction, so it is completed rather than replaced.
      f = it->Func;
      if (f->Params.size() != d.Params.size() || bool(f->Result) != bool(d.Result))
        Fail(QStringLiteral("Declaration of '%1' differs from the previous declaration").arg(d.Name), d.Pos);
      f->Pos = d.Pos;
    } else {
      auto owned = std::make_unique<TFunction>();
      f = owned.get();
      f->Name = d.Name;
      f->Pos = d.Pos;
      FProg.Functions.push_back(std::move(owned));
      int refs = 0;
      bool defaults = false;
      for (const TParamDecl& p : d.Params) {
        TFunction::TParam param;
        param.Name = p.Name;
        param.Mode = p.Mode;
        param.Type = ResolveType(p.Type);
        if (p.Mode == TParamMode::Var) {
          // References are numbered apart from slots, because a var parameter has no value of its
          // own in the frame.
          param.Index = refs++;
          if (p.Default) Fail(QStringLiteral("A var parameter cannot have a default value"), p.Pos);
        } else {
          param.Index = int(f->SlotTypes.size());
          f->SlotTypes.push_back(param.Type);
        }
        if (p.Default) {
          param.HasDefault = true;
          param.Default = ConvertConst(ConstantOf(*p.Default), *param.Type, p.Default->Pos);
          // From the first default on, each later parameter needs one too, since arguments are
          // matched by position. With (a; b = 1; c) the check fails at c. Required therefore
          // counts the parameters before the first default.
          defaults = true;
        } else if (defaults) {
          Fail(QStringLiteral("Default value required for '%1'").arg(p.Name), p.Pos);
        } else {
          ++f->Required;
        }
        f->Params.push_back(std::move(param));
      }
      f->RefCount = refs;
      if (d.Result) {
        f->Result = ResolveType(*d.Result);
        f->ResultSlot = int(f->SlotTypes.size());
        f->SlotTypes.push_back(f->Result);
      }
      TSymbol s;
      s.Kind = TSymbol::kFunc;
      s.Func = f;
      FGlobals.insert(key, std::move(s));
    }
    if (d.Body) {
      f->Defined = true;
      // Keeps the body for BindBodies, when the globals of all units are known. The pointer leads
      // into the syntax tree, which CompileText keeps alive.
      FBodies.push_back({&d, f});
    }
  }

  // The first call binds the routine bodies of the units and the program together, since Declare
  // has gathered them all by then; later calls find FBodies empty. What remains for each call is
  // the main part of its own unit.
  void BindBodies(TUnitSyntax& unit) {
    for (auto& b : FBodies) BindFunction(*b.first, *b.second);
    FBodies.clear();
    // The main part, with the initial values of Pascal globals first.
    auto main = std::make_unique<TFunction>();
    main->Name = QStringLiteral("main");
    main->Defined = true;
    TRoutine routine{main.get(), {}};
    routine.Scopes.emplace_back();
    FRoutine = &routine;
    std::vector<TStmtPtr> stmts;
    if (FGrammar == TGrammar::Pascal) {
      for (TDecl& d : unit.Decls) {
        // The assignments run in the order of the text, though every global can already be named.
        // In "A: Integer = B; B: Integer = 2", A gets the default value that B holds before its
        // own assignment runs.
        if (d.Kind != TDecl::kVar || !d.Var->Init) continue;
        const TSymbol& g = FGlobals[Key(d.Var->Name)];
        stmts.push_back(std::make_unique<TAssignStmt>(d.Var->Pos, std::make_unique<TGlobalVar>(d.Var->Pos, g.Index, g.Type.get()),
                                                      BindExpr(*d.Var->Init), TOp::None));
      }
    }
    if (unit.Main) stmts.push_back(BindStmt(*unit.Main));
    FRoutine = nullptr;
    // A unit with neither initial values nor a main part adds nothing to Mains.
    if (stmts.empty()) return;
    main->Body = std::make_unique<TBlockStmt>(TPos{1, 1, 0}, std::move(stmts));
    FProg.Mains.push_back(std::move(main));
  }

  // Binds one body against the frame that DeclareFunction laid out. Parameters, the Pascal result,
  // local constants and local variables enter one scope in that order, so a local variable cannot
  // take the name of a parameter.
  void BindFunction(TFuncDecl& d, TFunction& f) {
    TRoutine routine{&f, {}};
    routine.Scopes.emplace_back();
    auto& scope = routine.Scopes.back();
    for (size_t i = 0; i < f.Params.size(); ++i) {
      const TFunction::TParam& p = f.Params[i];
      TSymbol s;
      s.Kind = p.Mode == TParamMode::Var ? TSymbol::kRefParam : TSymbol::kLocal;
      // The index means a reference for a var parameter and a slot for the others, which is why
      // Kind must be set to match.
      s.Index = p.Index;
      s.Type = p.Type;
      s.ReadOnly = p.Mode == TParamMode::Const;
      // The names of the body's own heading (a forward heading may have named them otherwise).
      const QString key = Key(d.Params[i].Name);
      if (scope.contains(key)) Fail(QStringLiteral("Identifier redeclared: '%1'").arg(d.Params[i].Name), d.Params[i].Pos);
      scope.insert(key, std::move(s));
    }
    // A C routine gets no such name; its result is set through a return with a value, which
    // BindStmt handles as Exit. The key is written in lower case because Key lowers Pascal names.
    if (f.Result && FGrammar == TGrammar::Pascal) {
      TSymbol s;
      s.Kind = TSymbol::kLocal;
      s.Index = f.ResultSlot;
      s.Type = f.Result;
      scope.insert(QStringLiteral("result"), std::move(s));
    }
    // Set before the constants are bound, so that a local constant or an array bound can use local
    // constants declared above it.
    FRoutine = &routine;
    for (TConstDecl& c : d.Consts) {
      TSymbol s;
      s.Kind = TSymbol::kConst;
      s.Value = ConstantOf(*c.Value);
      if (c.Type) s.Value = ConvertConst(std::move(s.Value), *ResolveType(*c.Type), c.Value->Pos);
      DeclareLocal(c.Name, std::move(s), c.Pos);
    }
    for (TVarDecl& v : d.Locals) {
      if (v.Init) Fail(QStringLiteral("Local variables cannot be initialised"), v.Pos);
      TSymbol s;
      s.Kind = TSymbol::kLocal;
      s.Type = ResolveType(v.Type);
      s.Index = routine.NextSlot();
      // Fills the type that NextSlot left null.
      f.SlotTypes[size_t(s.Index)] = s.Type;
      DeclareLocal(v.Name, std::move(s), v.Pos);
    }
    f.Body = BindStmt(*d.Body);
    FRoutine = nullptr;
  }

  // Looks only at the innermost scope, so a name in a C block may hide one from an outer block,
  // while two equal names in the same block fail.
  void DeclareLocal(const QString& name, TSymbol s, const TPos& pos) {
    auto& scope = FRoutine->Scopes.back();
    const QString key = Key(name);
    if (scope.contains(key)) Fail(QStringLiteral("Identifier redeclared: '%1'").arg(name), pos);
    scope.insert(key, std::move(s));
  }

  // ---- Types and constants ----

  TTypeRef ResolveType(const TTypeSpec& spec) {
    TTypeRef type = FScript.FindType(spec.Name);
    if (!type) Fail(QStringLiteral("Unknown type: '%1'").arg(spec.Name), spec.Pos);
    int64_t frame = 1;
    // Goes from the last dimension to the first, wrapping the type built so far. For array[1..3,
    // 0..4] of Double, the first turn makes 5 items of Double and the second makes 3 items of that
    // array, with frame ending at 15.
    for (auto it = spec.Dims.rbegin(); it != spec.Dims.rend(); ++it) {
      const TfsValue low = ConstantOf(*it->Low), high = ConstantOf(*it->High);
      if (low.Kind() != TfsValue::vkInt || high.Kind() != TfsValue::vkInt)
        Fail(QStringLiteral("Array bounds must be integer constants"), it->Low->Pos);
      if (high.Int() < low.Int()) Fail(QStringLiteral("Invalid array bounds"), it->Low->Pos);
      const int64_t count = high.Int() - low.Int() + 1;
      // Each count is checked before it is multiplied in, which keeps the product bounded. frame
      // holds the items of all dimensions together: if the quotient were 100, bounds giving 20 by
      // 10 would pass one by one but fail together at 200.
      if (count <= 0 || count > FScript.Limits.TextBytes / 16 || (frame *= count) > FScript.Limits.TextBytes / 16)
        Fail(QStringLiteral("Array too large (more than %1 bytes)").arg(FScript.Limits.TextBytes), it->Low->Pos);
      auto array = std::make_shared<TType>();
      array->Kind = TType::Array;
      array->Low = low.Int();
      array->Count = count;
      array->Elem = type;
      type = array;
    }
    return type;
  }

  // Binds the node like any expression and accepts it if folding has reduced it to a constant, so
  // "2 * N" works when N is a constant. The value is returned as a copy because the node that owns
  // it is destroyed here.
  TfsValue ConstantOf(const TSNode& node) {
    TExprPtr e = BindExpr(node);
    const TfsValue* v = e->ConstValue();
    if (!v) Fail(QStringLiteral("Constant expression expected"), node.Pos);
    return *v;
  }

  // Widens an integer to a Float, so 3 becomes 3.0. Otherwise the kinds must match: 2.5 does not
  // fit an Integer, an object type takes only nil, a Variant takes anything, and an array type
  // takes no constant.
  TfsValue ConvertConst(TfsValue value, const TType& type, const TPos& pos) {
    if (type.Kind == TType::Float && value.Kind() == TfsValue::vkInt) return double(value.Int());
    const bool fits = type.Kind == TType::Variant ||
                      (type.Kind == TType::Int && value.Kind() == TfsValue::vkInt) ||
                      (type.Kind == TType::Float && value.Kind() == TfsValue::vkFloat) ||
                      (type.Kind == TType::String && value.Kind() == TfsValue::vkString) ||
                      (type.Kind == TType::Bool && value.Kind() == TfsValue::vkBool) ||
                      (type.Kind == TType::Object && value.IsNull());
    if (!fits) Fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(type.Name(), value.TypeName()), pos);
    return value;
  }

  // ---- Names ----

  struct TFound {
    const TSymbol* Symbol = nullptr;
    const THostItem* Item = nullptr;
  };

  // Returns either a symbol or a host item, never neither, since an unknown name fails. Scopes are
  // searched from the innermost outwards, so the nearest declaration wins. The pointers lead into
  // the tables and must not be kept across a new declaration.
  TFound Lookup(const QString& name, const TPos& pos) {
    const QString key = Key(name);
    if (FRoutine) {
      for (auto it = FRoutine->Scopes.rbegin(); it != FRoutine->Scopes.rend(); ++it) {
        auto s = it->find(key);
        if (s != it->end()) return {&*s, nullptr};
      }
    }
    auto g = FGlobals.find(key);
    if (g != FGlobals.end()) return {&*g, nullptr};
    const THostItem* item = FScript.FindItem(name);
    // Formulas see constants and the functions without side effects only.
    if (item && FFormulas &&
        !(item->Kind == THostItem::kConst || (item->Kind == THostItem::kMethod && item->Method->Pure)))
      item = nullptr;
    if (!item) Fail(QStringLiteral("Undeclared identifier: '%1'").arg(name), pos);
    return {nullptr, item};
  }

  // Returns null for a routine, so callers must deal with kFunc first, as BindName does.
  TExprPtr SymbolExpr(const TSymbol& s, const TPos& pos) {
    switch (s.Kind) {
      case TSymbol::kLocal: return std::make_unique<TLocalVar>(pos, s.Index, s.Type.get(), s.ReadOnly);
      case TSymbol::kRefParam: return std::make_unique<TRefVar>(pos, s.Index);
      case TSymbol::kGlobal: return std::make_unique<TGlobalVar>(pos, s.Index, s.Type.get());
      case TSymbol::kConst: return std::make_unique<TConstExpr>(pos, s.Value);
      case TSymbol::kFunc: break;
    }
    return nullptr;
  }

  // ---- Expressions ----

  TExprPtr BindExpr(const TSNode& n) {
    switch (n.Kind) {
      case TNodeKind::IntLit: return std::make_unique<TConstExpr>(n.Pos, TfsValue(n.Int));
      case TNodeKind::FloatLit: return std::make_unique<TConstExpr>(n.Pos, TfsValue(n.Float));
      case TNodeKind::StrLit: return std::make_unique<TConstExpr>(n.Pos, TfsValue(n.Text));
      case TNodeKind::BoolLit: return std::make_unique<TConstExpr>(n.Pos, TfsValue(n.Int != 0));
      case TNodeKind::NilLit: return std::make_unique<TConstExpr>(n.Pos, TfsValue());
      case TNodeKind::Name: return BindName(n);
      case TNodeKind::Member: {
        // Asked before the left side is bound; otherwise BindName would report that a class name
        // is not a value, which says less about the member the script wanted.
        if (n.Kids[0]->Kind == TNodeKind::Name && IsClassName(n.Kids[0]->Text))
          Fail(QStringLiteral("Class members are not available: '%1'").arg(n.Text), n.Pos);
        return std::make_unique<TMemberExpr>(n.Pos, BindExpr(*n.Kids[0]), n.Text, FGrammar == TGrammar::Cpp);
      }
      case TNodeKind::Index: {
        std::vector<TExprPtr> indexes;
        for (size_t i = 1; i < n.Kids.size(); ++i) indexes.push_back(BindExpr(*n.Kids[i]));
        return std::make_unique<TIndexExpr>(n.Pos, BindExpr(*n.Kids[0]), std::move(indexes));
      }
      case TNodeKind::Call: return BindCall(n);
      case TNodeKind::Unary: {
        TExprPtr operand = BindExpr(*n.Kids[0]);
        // v points into operand, so the fold must be over before operand is moved into a
        // TUnaryExpr.
        if (const TfsValue* v = operand->ConstValue()) {
          try {
            return std::make_unique<TConstExpr>(n.Pos, UnaryOp(n.Op, *v, n.Pos));
          } catch (const TRunError&) {  // left for the run to raise
          }
        }
        return std::make_unique<TUnaryExpr>(n.Pos, n.Op, std::move(operand));
      }
      case TNodeKind::Binary: {
        TExprPtr left = BindExpr(*n.Kids[0]);
        TExprPtr right = BindExpr(*n.Kids[1]);
        const TfsValue* a = left->ConstValue();
        const TfsValue* b = right->ConstValue();
        // Both sides must be constant. In "x + 1 + 2", read from the left, x + 1 is not, so
        // nothing is folded; "1 + 2 + x" folds to 3 + x.
        if (a && b) {
          try {
            return std::make_unique<TConstExpr>(n.Pos, FoldBinary(n.Op, *a, *b, n.Pos));
          } catch (const TRunError&) {  // "1/0" raises when it runs, not when it compiles
          }
        }
        if (n.Op == TOp::PasAnd || n.Op == TOp::PasOr || n.Op == TOp::LogAnd || n.Op == TOp::LogOr)
          return std::make_unique<TLogicExpr>(n.Pos, n.Op, std::move(left), std::move(right));
        // When the kinds known now promise a Float, these three operators get nodes of their own,
        // with the operator fixed at compile time. The others fall through to the general node.
        if (BinaryStatic(n.Op, left->Static, right->Static) == TType::Float) {
          switch (n.Op) {
            case TOp::Add: return std::make_unique<TFloatOpExpr<TOp::Add>>(n.Pos, std::move(left), std::move(right));
            case TOp::Sub: return std::make_unique<TFloatOpExpr<TOp::Sub>>(n.Pos, std::move(left), std::move(right));
            case TOp::Mul: return std::make_unique<TFloatOpExpr<TOp::Mul>>(n.Pos, std::move(left), std::move(right));
            default: break;
          }
        }
        return std::make_unique<TBinaryExpr>(n.Pos, n.Op, std::move(left), std::move(right));
      }
      case TNodeKind::Ternary:
        return std::make_unique<TTernaryExpr>(n.Pos, BindExpr(*n.Kids[0]), BindExpr(*n.Kids[1]),
                                              BindExpr(*n.Kids[2]));
      default: Fail(QStringLiteral("Expression expected"), n.Pos);
    }
  }

  // The C logic operators are settled here by the C idea of truth and give a boolean: 2 && 3 is
  // true. As in C, the right value is not examined when the left one decides, so 0 && b gives
  // false whatever b is.
  TfsValue FoldBinary(TOp op, const TfsValue& a, const TfsValue& b, const TPos& pos) {
    if (op == TOp::LogAnd || op == TOp::LogOr) {
      const bool l = Truth(a, true, pos);
      return op == TOp::LogAnd ? (l && Truth(b, true, pos)) : (l || Truth(b, true, pos));
    }
    return BinaryOp(op, a, b, nullptr, pos);
  }

  // Follows the same order as Lookup but answers false for an unknown name instead of failing. A
  // script name that equals a class name hides the class.
  bool IsClassName(const QString& name) {
    const QString key = Key(name);
    if (FRoutine)
      for (auto& scope : FRoutine->Scopes)
        if (scope.contains(key)) return false;
    if (FGlobals.contains(key)) return false;
    const THostItem* item = FScript.FindItem(name);
    return item && item->Kind == THostItem::kClass;
  }

  // A routine named without parentheses becomes a call with no arguments in Pascal, so BindArgs
  // still reports missing ones if the routine requires any. In C it is an error.
  TExprPtr BindName(const TSNode& n) {
    const TFound f = Lookup(n.Text, n.Pos);
    if (f.Symbol) {
      if (f.Symbol->Kind != TSymbol::kFunc) return SymbolExpr(*f.Symbol, n.Pos);
      // Pascal calls a routine without arguments by its name alone.
      if (FGrammar == TGrammar::Pascal) return CallScript(n, *f.Symbol->Func, 0);
      Fail(QStringLiteral("'(' expected after '%1'").arg(n.Text), n.Pos);
    }
    const THostItem& item = *f.Item;
    switch (item.Kind) {
      case THostItem::kConst: return std::make_unique<TConstExpr>(n.Pos, *item.Value);
      case THostItem::kVariable: return std::make_unique<THostVar>(n.Pos, item.Value.get(), item.Type.get());
      case THostItem::kMethod:
        if (FGrammar == TGrammar::Pascal) return CallHost(n, *item.Method, 0);
        Fail(QStringLiteral("'(' expected after '%1'").arg(n.Text), n.Pos);
      case THostItem::kClass: break;
    }
    Fail(QStringLiteral("A class name is not a value: '%1'").arg(n.Text), n.Pos);
  }

  TExprPtr BindCall(const TSNode& n) {
    const TSNode& callee = *n.Kids[0];
    const int argc = int(n.Kids.size()) - 1;
    if (callee.Kind != TNodeKind::Name) {
      if (callee.Kind == TNodeKind::Member)
        Fail(QStringLiteral("Methods of objects are not available: '%1'").arg(callee.Text), callee.Pos);
      Fail(QStringLiteral("Routine name expected"), callee.Pos);
    }
    // Comes before Lookup, so that Integer(x) is reported as a cast and not as an undeclared
    // identifier. A host item with the name of a type lets the call go on.
    if (BuiltInType(callee.Text) && !FScript.FindItem(callee.Text))
      Fail(QStringLiteral("Type casts to '%1' are not supported").arg(callee.Text), callee.Pos);
    const TFound f = Lookup(callee.Text, callee.Pos);
    if (f.Symbol) {
      if (f.Symbol->Kind == TSymbol::kFunc) return CallScript(n, *f.Symbol->Func, argc);
      Fail(QStringLiteral("'%1' is not a routine").arg(callee.Text), callee.Pos);
    }
    const THostItem& item = *f.Item;
    if (item.Kind == THostItem::kMethod) return CallHost(n, *item.Method, argc);
    if (item.Kind == THostItem::kClass) {
      if (argc != 1) Fail(QStringLiteral("A type cast takes one value"), n.Pos);
      return std::make_unique<TCastExpr>(n.Pos, item.Class.get(), BindExpr(*n.Kids[1]));
    }
    Fail(QStringLiteral("'%1' is not a routine").arg(callee.Text), callee.Pos);
  }

  // The arguments of a call node (Kids[1..argc]); var parameters need variables.
  template <class TParams>
  std::vector<TExprPtr> BindArgs(const TSNode& n, const TParams& params, int required, int argc) {
    // A Pascal call by name alone passes the Name node itself, which has no callee among its kids;
    // argc is 0 then, and the loop below does not touch Kids.
    const TPos& pos = n.Kind == TNodeKind::Call ? n.Kids[0]->Pos : n.Pos;
    if (argc < required) Fail(QStringLiteral("Not enough actual parameters"), pos);
    if (argc > int(params.size())) Fail(QStringLiteral("Too many actual parameters"), pos);
    std::vector<TExprPtr> args;
    for (int i = 0; i < argc; ++i) {
      const TSNode& a = *n.Kids[size_t(i) + 1];
      TExprPtr e = BindExpr(a);
      // A var parameter is bound to the caller's variable, so an expression such as x + 1 has
      // nothing it could refer to.
      if (params[size_t(i)].Mode == TParamMode::Var && !e->IsVariable())
        Fail(QStringLiteral("Variable required"), a.Pos);
      args.push_back(std::move(e));
    }
    return args;
  }

  TExprPtr CallScript(const TSNode& n, const TFunction& f, int argc) {
    if (FFormulas) Fail(QStringLiteral("Undeclared identifier: '%1'").arg(f.Name), n.Pos);
    // A script routine may call itself, so how long the run takes can no longer be told when
    // compiling.
    FProg.Bounded = false;
    return std::make_unique<TCallScript>(n.Pos, &f, BindArgs(n, f.Params, f.Required, argc));
  }

  TExprPtr CallHost(const TSNode& n, const THostMethod& m, int argc) {
    std::vector<TExprPtr> args = BindArgs(n, m.Params, m.Required, argc);
    // Pure functions without a handler leave Bounded as it is, which lets formulas that use just
    // those run without reading the clock.
    if (m.Handler || !m.Pure) FProg.Bounded = false;
    if (m.Math && args.size() == 1) {
      if (const TfsValue* v = args[0]->ConstValue(); v && v->IsNumber() && m.Pure) {
        const double d = m.Math(v->AsFloat());
        // The difference is 0 only for a finite result; infinity and NaN both give NaN. Such a
        // call is not folded but left for the run to deal with.
        if (d - d == 0) return std::make_unique<TConstExpr>(n.Pos, TfsValue(d));
      }
      return std::make_unique<TCallMath>(n.Pos, m.Math, std::move(args[0]));
    }
    return std::make_unique<TCallHost>(n.Pos, &m, std::move(args));
  }

  // The left side of an assignment; in Pascal a function's own name stands for its result.
  TExprPtr BindTarget(const TSNode& n) {
    // The name means the result only as a target: inside F, "F := F + 1" stores into the result
    // slot, while the F on the right calls the function. A local of the same name takes precedence
    // through InScopes.
    if (n.Kind == TNodeKind::Name && FGrammar == TGrammar::Pascal && FRoutine && FRoutine->Function->Result &&
        SameName(n.Text, FRoutine->Function->Name, FGrammar) && !InScopes(n.Text))
      return std::make_unique<TLocalVar>(n.Pos, FRoutine->Function->ResultSlot, FRoutine->Function->Result.get(), false);
    TExprPtr e = BindExpr(n);
    if (!e->IsAssignable()) Fail(QStringLiteral("Left side cannot be assigned to"), n.Pos);
    return e;
  }

  bool InScopes(const QString& name) {
    const QString key = Key(name);
    for (auto& scope : FRoutine->Scopes)
      if (scope.contains(key)) return true;
    return false;
  }

  // ---- Statements ----

  TStmtPtr BindStmt(const TSNode& n) {
    switch (n.Kind) {
      case TNodeKind::Block: {
        // C blocks have scopes of their own; a group of declarations has none.
        const bool scoped = FGrammar == TGrammar::Cpp && !n.Flag;
        // Pascal bodies keep the routine's one scope. A group of declarations must not open a
        // scope either, or its names would vanish before the statements after it.
        if (scoped) FRoutine->Scopes.emplace_back();
        std::vector<TStmtPtr> stmts;
        for (const auto& k : n.Kids) stmts.push_back(BindStmt(*k));
        if (scoped) FRoutine->Scopes.pop_back();
        return std::make_unique<TBlockStmt>(n.Pos, std::move(stmts));
      }
      case TNodeKind::Assign: {
        TExprPtr target = BindTarget(*n.Kids[0]);
        return std::make_unique<TAssignStmt>(n.Pos, std::move(target), BindExpr(*n.Kids[1]), n.Op);
      }
      case TNodeKind::ExprStmt: {
        TExprPtr e = BindExpr(*n.Kids[0]);
        // Rejects statements that compute a value and drop it, such as "x + 1;".
        if (!dynamic_cast<TCallExpr*>(e.get())) Fail(QStringLiteral("Statement expected"), n.Kids[0]->Pos);
        return std::make_unique<TExprStmt>(n.Pos, std::move(e));
      }
      case TNodeKind::If:
        return std::make_unique<TIfStmt>(n.Pos, BindExpr(*n.Kids[0]), BindStmt(*n.Kids[1]),
                                         n.Kids[2] ? BindStmt(*n.Kids[2]) : nullptr, FGrammar == TGrammar::Cpp);
      case TNodeKind::While: {
        FProg.Bounded = false;
        TExprPtr cond = BindExpr(*n.Kids[0]);
        // Counts only while the body is bound, so that a break or continue in it is accepted; the
        // count drops again for the statements after the loop.
        ++FRoutine->Loops;
        TStmtPtr body = BindStmt(*n.Kids[1]);
        --FRoutine->Loops;
        return std::make_unique<TLoopStmt>(n.Pos, TLoopStmt::While, std::move(cond), std::move(body),
                                           FGrammar == TGrammar::Cpp);
      }
      case TNodeKind::Repeat: {
        FProg.Bounded = false;
        ++FRoutine->Loops;
        // Here the body is the first kid and the condition the second, the reverse of While. The
        // body's C block is closed before the condition is bound, so the condition cannot use
        // names declared inside it.
        TStmtPtr body = BindStmt(*n.Kids[0]);
        --FRoutine->Loops;
        return std::make_unique<TLoopStmt>(n.Pos, n.Flag ? TLoopStmt::RepeatUntil : TLoopStmt::DoWhile,
                                           BindExpr(*n.Kids[1]), std::move(body), FGrammar == TGrammar::Cpp);
      }
      case TNodeKind::ForTo: {
        FProg.Bounded = false;
        TExprPtr var = BindExpr(*n.Kids[0]);
        if (!dynamic_cast<TLocalVar*>(var.get()) && !dynamic_cast<TGlobalVar*>(var.get()))
          Fail(QStringLiteral("For loop control variable must be a simple local or global variable"), n.Kids[0]->Pos);
        // A local or global node may still refuse stores; BindFunction marks const parameters as
        // ReadOnly, so the node is asked as well.
        if (!var->IsVariable()) Fail(QStringLiteral("Left side cannot be assigned to"), n.Kids[0]->Pos);
        TExprPtr from = BindExpr(*n.Kids[1]);
        TExprPtr to = BindExpr(*n.Kids[2]);
        ++FRoutine->Loops;
        TStmtPtr body = BindStmt(*n.Kids[3]);
        --FRoutine->Loops;
        return std::make_unique<TForToStmt>(n.Pos, std::move(var), std::move(from), std::move(to), n.Flag,
                                            std::move(body));
      }
      case TNodeKind::ForC: {
        FProg.Bounded = false;
        // The scope covers the header and the body, so two loops in one block may each declare
        // "int i". Each of the three header parts may be absent and is then passed on as null.
        FRoutine->Scopes.emplace_back();
        TStmtPtr init = n.Kids[0] ? BindStmt(*n.Kids[0]) : nullptr;
        TExprPtr cond = n.Kids[1] ? BindExpr(*n.Kids[1]) : nullptr;
        TStmtPtr step = n.Kids[2] ? BindStmt(*n.Kids[2]) : nullptr;
        ++FRoutine->Loops;
        TStmtPtr body = BindStmt(*n.Kids[3]);
        --FRoutine->Loops;
        FRoutine->Scopes.pop_back();
        return std::make_unique<TForCStmt>(n.Pos, std::move(init), std::move(cond), std::move(step), std::move(body));
      }
      case TNodeKind::Case: return BindCase(n);
      case TNodeKind::Break:
        if (FRoutine->Loops == 0 && FRoutine->Switches == 0)
          Fail(QStringLiteral("BREAK outside of a loop"), n.Pos);
        return std::make_unique<TJumpStmt>(n.Pos, TFlow::Break);
      case TNodeKind::Continue:
        // A switch alone is not enough here, unlike for break: continue needs a loop around it, at
        // whatever depth.
        if (FRoutine->Loops == 0) Fail(QStringLiteral("CONTINUE outside of a loop"), n.Pos);
        return std::make_unique<TJumpStmt>(n.Pos, TFlow::Continue);
      case TNodeKind::Exit: {
        TFunction& f = *FRoutine->Function;
        if (n.Kids.empty()) return std::make_unique<TExitStmt>(n.Pos, nullptr, nullptr);
        if (!f.Result) Fail(QStringLiteral("A procedure cannot return a value"), n.Kids[0]->Pos);
        // A value is returned by storing it into the result slot, as an assignment would. Main
        // routines have no Result, so the check above turns a value away there too.
        return std::make_unique<TExitStmt>(n.Pos, std::make_unique<TLocalVar>(n.Pos, f.ResultSlot, f.Result.get(), false),
                                           BindExpr(*n.Kids[0]));
      }
      case TNodeKind::Try:
        return std::make_unique<TTryStmt>(n.Pos, BindStmt(*n.Kids[0]), n.Kids[1] ? BindStmt(*n.Kids[1]) : nullptr,
                                          n.Kids[2] ? BindStmt(*n.Kids[2]) : nullptr);
      case TNodeKind::VarDecl: {
        const TVarDecl& v = *n.Var;
        TSymbol s;
        s.Kind = TSymbol::kLocal;
        s.Type = ResolveType(v.Type);
        s.Index = FRoutine->NextSlot();
        FRoutine->Function->SlotTypes[size_t(s.Index)] = s.Type;
        TExprPtr init = v.Init ? BindExpr(*v.Init) : nullptr;  // before the name is known: "int x = x;" fails
        // The slot and the type are copied out because s is moved into the scope by the next call.
        const int slot = s.Index;
        TTypeRef type = s.Type;
        DeclareLocal(v.Name, std::move(s), v.Pos);
        return std::make_unique<TVarInitStmt>(n.Pos, slot, std::move(type), std::move(init));
      }
      case TNodeKind::Empty: return std::make_unique<TEmptyStmt>(n.Pos);
      default: Fail(QStringLiteral("Statement expected"), n.Pos);
    }
  }

  // The first kid is the selector and each further one an arm, whose last kid is the body and
  // whose other kids are labels. Labels are constants, so they may use named constants and folded
  // expressions.
  TStmtPtr BindCase(const TSNode& n) {
    TExprPtr selector = BindExpr(*n.Kids[0]);
    std::vector<TCaseStmt::TArm> arms;
    // With the flag set, break is legal inside the arms even without a loop. Without it, a break
    // in an arm needs a loop around the whole statement and belongs to that loop.
    if (n.Flag) ++FRoutine->Switches;
    for (size_t i = 1; i < n.Kids.size(); ++i) {
      const TSNode& a = *n.Kids[i];
      TCaseStmt::TArm arm;
      arm.IsDefault = a.Flag;
      for (size_t k = 0; k + 1 < a.Kids.size(); ++k) {
        const TSNode& label = *a.Kids[k];
        TCaseStmt::TLabel l;
        if (label.Kind == TNodeKind::Range) {
          l.Low = ConstantOf(*label.Kids[0]);
          l.High = ConstantOf(*label.Kids[1]);
        } else {
          l.Low = ConstantOf(label);
          // A single label becomes a range of one value, 3 turning into 3..3, so both forms share
          // the check below and the same TLabel.
          l.High = l.Low;
        }
        const auto ordinal = [](const TfsValue& v) {
          return v.Kind() == TfsValue::vkInt || v.Kind() == TfsValue::vkString || v.Kind() == TfsValue::vkBool;
        };
        // Both ends must be of one kind, so 1..'z' fails. Floats are refused, even as single
        // labels.
        if (!ordinal(l.Low) || !ordinal(l.High) || l.Low.Kind() != l.High.Kind())
          Fail(QStringLiteral("Ordinal or text constant expected"), label.Pos);
        arm.Labels.push_back(std::move(l));
      }
      arm.Body = BindStmt(*a.Kids.back());
      arms.push_back(std::move(arm));
    }
    if (n.Flag) --FRoutine->Switches;
    return std::make_unique<TCaseStmt>(n.Pos, std::move(selector), std::move(arms), n.Flag);
  }

  TfsScript& FScript;
  TProgram& FProg;
  TGrammar FGrammar;
  bool FFormulas = false;
  QHash<QString, TSymbol> FGlobals;
  TRoutine* FRoutine = nullptr;
  // Bodies waiting for BindBodies, each with its routine; neither pointer owns what it points to.
  std::vector<std::pair<TFuncDecl*, TFunction*>> FBodies;
  // The units being read at this moment, each used by the one before it; a name found here means a
  // circle. FLoaded holds those finished, and a unit moves from one set to the other.
  QSet<QString> FUnitStack;
  QSet<QString> FLoaded;
};

}  // namespace

std::unique_ptr<TProgram> CompileProgram(TfsScript& script, const QString& text, TGrammar grammar) {
  auto program = std::make_unique<TProgram>();
  program->Grammar = grammar;
  try {
    TCompiler(script, *program).CompileText(text);
  } catch (TSyntaxError& e) {
    // Positions carry just a number, so the name is looked up here for the message; unit 0, the
    // program, keeps an empty name. The bare throw passes on the same exception with the name
    // added.
    if (e.Pos.Unit > 0) e.Unit = program->UnitNames.value(e.Pos.Unit);
    throw;
  }
  return program;
}

// Errors leave as they are, because formulas have no unit names: the unit in the position tells
// which formula failed, counted from 1.
std::unique_ptr<TProgram> CompileFormulaProgram(TfsScript& script, const QStringList& variables,
                                                const QList<TfsFormula>& formulas) {
  auto program = std::make_unique<TProgram>();
  program->Grammar = TGrammar::Pascal;
  TCompiler(script, *program).CompileFormulas(variables, formulas);
  return program;
}

// ---- Method declarations of the host ----

std::unique_ptr<THostMethod> MakeHostMethod(TfsScript& script, const QString& syntax) {
  // Fills in the name, the parameters, the number required and the result. Handler, Native, Math
  // and Pure keep their defaults for the caller to set.
  std::unique_ptr<TFuncDecl> d;
  try {
    d = ParseMethodDeclaration(syntax);
  } catch (const TSyntaxError& e) {
    // Problems in a declaration are the host's and not the script's, so they leave as EfsError
    // with the whole declaration quoted.
    throw EfsError(QStringLiteral("%1 in the declaration \"%2\"").arg(e.Message, syntax));
  }
  auto m = std::make_unique<THostMethod>();
  m->Name = d->Name;
  // The type must be known to the script when the method is declared; a class named here before it
  // is registered ends in the second error.
  const auto type = [&](const TTypeSpec& spec) {
    if (!spec.Dims.empty()) throw EfsError(QStringLiteral("Array parameters are not supported: \"%1\"").arg(syntax));
    TTypeRef t = script.FindType(spec.Name);
    if (!t) throw EfsError(QStringLiteral("Unknown type '%1' in the declaration \"%2\"").arg(spec.Name, syntax));
    return t;
  };
  bool defaults = false;
  for (const TParamDecl& p : d->Params) {
    THostParam hp;
    hp.Name = p.Name;
    hp.Mode = p.Mode;
    hp.Type = type(p.Type);
    if (p.Default) {
      const TSNode& v = *p.Default;
      switch (v.Kind) {
        case TNodeKind::IntLit: hp.Default = v.Int; break;
        case TNodeKind::FloatLit: hp.Default = v.Float; break;
        case TNodeKind::StrLit: hp.Default = v.Text; break;
        case TNodeKind::BoolLit: hp.Default = v.Int != 0; break;
        case TNodeKind::NilLit: break;
        case TNodeKind::Unary:
          // A negative number reaches this point as a minus applied to a literal, so -1 needs a
          // case of its own. No expressions are folded here: "1 + 1" is refused, as is a minus
          // before anything but a number.
          if (v.Op == TOp::Neg && v.Kids[0]->Kind == TNodeKind::IntLit) {
            hp.Default = -v.Kids[0]->Int;
            break;
          }
          if (v.Op == TOp::Neg && v.Kids[0]->Kind == TNodeKind::FloatLit) {
            hp.Default = -v.Kids[0]->Float;
            break;
          }
          [[fallthrough]];
        default: throw EfsError(QStringLiteral("A default value must be a literal: \"%1\"").arg(syntax));
      }
      // Lets a declaration write "Scale: Double = 1": the integer 1 is stored as 1.0, so the
      // default already has the kind of its parameter.
      if (hp.Type->Kind == TType::Float && hp.Default.Kind() == TfsValue::vkInt) hp.Default = double(hp.Default.Int());
      hp.HasDefault = true;
      defaults = true;
    } else if (defaults) {
      throw EfsError(QStringLiteral("Default value required for '%1' in \"%2\"").arg(p.Name, syntax));
    } else {
      // Reached only while no default has been seen, so the required parameters are the first ones
      // in the list, which BindArgs relies on when it compares counts.
      ++m->Required;
    }
    m->Params.push_back(std::move(hp));
  }
  if (d->Result) m->Result = type(*d->Result);
  return m;
}

}  // namespace fs
