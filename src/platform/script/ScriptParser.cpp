// The two parsers: recursive descent over the lexer's tokens into the one syntax tree.
#include "platform/script/ScriptSyntax.h"

#include <algorithm>
#include <deque>

namespace fs {

namespace {

// The lexer gives these words as plain identifiers; the list just keeps them from being used as
// names, and so ends a "const" or "var" section at the next "begin" or "procedure". A word added
// here can no longer name anything in a script.
const char16_t* const kPascalKeywords[] = {
    u"and",     u"array", u"begin",  u"break",     u"case",  u"const", u"continue", u"div",   u"do",
    u"downto",  u"else",  u"end",    u"except",    u"exit",  u"false", u"finally",  u"for",   u"forward",
    u"function", u"if",   u"mod",    u"nil",       u"not",   u"of",    u"or",       u"procedure",
    u"program", u"repeat", u"shl",   u"shr",       u"then",  u"to",    u"true",     u"try",   u"until",
    u"uses",    u"var",   u"while",  u"xor"};
// Words without a rule in the parser, such as "struct" or "new", are here so that they fail at
// once instead of passing as names. "void" is absent, and must be: "void f()" is recognised as two
// identifiers in a row.
const char16_t* const kCppKeywords[] = {u"if",    u"else",  u"while",  u"do",      u"for",   u"switch",
                                        u"case",  u"default", u"break", u"continue", u"return", u"try",
                                        u"catch", u"finally", u"true",  u"false",   u"null",  u"NULL",
                                        u"nullptr", u"const", u"struct", u"class",  u"goto",  u"new",
                                        u"delete", u"typedef"};

// The part common to both grammars: token lookahead, node building, literals and names with their
// suffixes. A derived parser adds the statements and its own Expression. An error throws
// TSyntaxError and nothing resumes after it, so the first error ends the parse and the nodes built
// so far are freed by their owners.
class TParser {
 public:
  TParser(const QString& text, TGrammar grammar, int32_t unit) : FLex(text, grammar, unit), FGrammar(grammar) {}
  virtual ~TParser() = default;

 protected:
  // ---- Tokens ----
  const TToken& Tok(size_t ahead = 0) {
    while (FBuffer.size() <= ahead) FBuffer.push_back(FLex.Next());
    // Tokens are read when first asked for, so an error of the lexer shows up at that moment. The
    // reference survives further lookahead, since push_back on a deque leaves references to its
    // items intact, but not the Take that removes the token.
    return FBuffer[ahead];
  }
  TToken Take() {
    // Fills the buffer first, because front() on an empty deque is undefined.
    Tok();
    TToken t = std::move(FBuffer.front());
    FBuffer.pop_front();
    return t;
  }
  bool IsOp(const char16_t* op, size_t ahead = 0) {
    const TToken& t = Tok(ahead);
    return t.Kind == TTok::Op && t.Text == QStringView(op);
  }
  bool IsWord(const char16_t* word, size_t ahead = 0) {
    const TToken& t = Tok(ahead);
    return t.Kind == TTok::Ident && SameName(t.Text, QString::fromUtf16(word), FGrammar);
  }
  bool TakeOp(const char16_t* op) {
    if (!IsOp(op)) return false;
    Take();
    return true;
  }
  bool TakeWord(const char16_t* word) {
    if (!IsWord(word)) return false;
    Take();
    return true;
  }
  [[noreturn]] void Fail(const QString& message, const TPos& pos) { throw TSyntaxError{message, pos, QString()}; }
  [[noreturn]] void Expected(const QString& what) {
    // The token is looked at, not taken. For "if a do" the message is "'then' expected but
    // identifier 'do' found": keywords are identifiers to the lexer, so they are reported as such.
    const TToken& t = Tok();
    QString found;
    switch (t.Kind) {
      case TTok::End: found = QStringLiteral("end of text"); break;
      case TTok::Ident: found = QStringLiteral("identifier '%1'").arg(t.Text); break;
      case TTok::Int:
      case TTok::Float: found = QStringLiteral("number"); break;
      case TTok::String: found = QStringLiteral("string constant"); break;
      case TTok::Op: found = QStringLiteral("'%1'").arg(t.Text); break;
      case TTok::Include: found = QStringLiteral("#include"); break;
    }
    Fail(QStringLiteral("%1 expected but %2 found").arg(what, found), t.Pos);
  }
  void ExpectOp(const char16_t* op) {
    if (!TakeOp(op)) Expected(QStringLiteral("'%1'").arg(QString::fromUtf16(op)));
  }
  void ExpectWord(const char16_t* word) {
    if (!TakeWord(word)) Expected(QStringLiteral("'%1'").arg(QString::fromUtf16(word)));
  }
  bool IsKeyword(const QString& text) const {
    if (FGrammar == TGrammar::Pascal) {
      for (const char16_t* k : kPascalKeywords)
        if (text.compare(QStringView(k), Qt::CaseInsensitive) == 0) return true;
    } else {
      for (const char16_t* k : kCppKeywords)
        if (text == QStringView(k)) return true;
    }
    return false;
  }
  bool IsIdent(size_t ahead = 0) {
    const TToken& t = Tok(ahead);
    return t.Kind == TTok::Ident && !IsKeyword(t.Text);
  }
  TToken ExpectIdent() {
    if (!IsIdent()) Expected(QStringLiteral("Identifier"));
    return Take();
  }

  // ---- Nodes ----
  static TSNodePtr Node(TNodeKind kind, const TPos& pos) { return std::make_unique<TSNode>(kind, pos); }
  // Adds a kid (null allowed) and keeps the depth of the tree within bounds.
  void Adopt(TSNode* parent, TSNodePtr kid) {
    if (kid) {
      // Depth is taken over at this moment, so a kid must be complete before it is adopted; kids
      // added to it later would not be counted.
      parent->Depth = std::max(parent->Depth, kid->Depth + 1);
      // TNest does not catch this case: a chain like 1 + 1 + 1 ... is built in a loop, without
      // recursion, yet the tree grows one level for each operator, and freeing it goes as deep.
      if (parent->Depth > kMaxNesting) Fail(QStringLiteral("Expression or statement too complex"), parent->Pos);
    }
    // A null kid is stored too, which keeps the places of the others fixed: an If without "else"
    // still has three kids.
    parent->Kids.push_back(std::move(kid));
  }
  TSNodePtr Binary(TOp op, const TPos& pos, TSNodePtr left, TSNodePtr right) {
    auto n = Node(TNodeKind::Binary, pos);
    n->Op = op;
    Adopt(n.get(), std::move(left));
    Adopt(n.get(), std::move(right));
    return n;
  }
  TSNodePtr Unary(TOp op, const TPos& pos, TSNodePtr operand) {
    auto n = Node(TNodeKind::Unary, pos);
    n->Op = op;
    Adopt(n.get(), std::move(operand));
    return n;
  }
  // Guards the parser's own recursion.
  struct TNest {
    TNest(TParser& p, const TPos& pos) : P(p) {
      // Counts the calls of Statement, Expression and the unary rules that are open at once, as a
      // bound on the use of the stack. In Pascal one pair of parentheses costs two, one for
      // Expression and one for Factor.
      if (++P.FNesting > kMaxNesting) P.Fail(QStringLiteral("Expression or statement too complex"), pos);
    }
    ~TNest() { --P.FNesting; }
    TParser& P;
  };

  // Literals shared by both grammars; null when the token is none.
  TSNodePtr Literal() {
    const TToken& t = Tok();
    TSNodePtr n;
    switch (t.Kind) {
      case TTok::Int:
        n = Node(TNodeKind::IntLit, t.Pos);
        n->Int = t.Int;
        break;
      case TTok::Float:
        n = Node(TNodeKind::FloatLit, t.Pos);
        n->Float = t.Float;
        break;
      case TTok::String:
        n = Node(TNodeKind::StrLit, t.Pos);
        n->Text = t.Text;
        break;
      case TTok::Ident:
        if (IsWord(u"true") || IsWord(u"false")) {
          n = Node(TNodeKind::BoolLit, t.Pos);
          n->Int = IsWord(u"true") ? 1 : 0;
        } else if (FGrammar == TGrammar::Pascal ? IsWord(u"nil")
                                                : (IsWord(u"null") || IsWord(u"NULL") || IsWord(u"nullptr"))) {
          n = Node(TNodeKind::NilLit, t.Pos);
        }
        break;
      default: break;
    }
    // Taken last, since "t" refers to the token in the buffer. When it is no literal, the token
    // stays for the caller to try as something else.
    if (n) Take();
    return n;
  }

  // Suffixes of a name: members, indexes and calls.
  TSNodePtr Designator() {
    TToken name = ExpectIdent();
    auto n = Node(TNodeKind::Name, name.Pos);
    n->Text = name.Text;
    // Each suffix wraps what has been read so far, which becomes kid 0 of the new node: a.b[1]
    // ends as Index over Member over the name a. The name at the left is thus the deepest node.
    for (;;) {
      if (IsOp(u".")) {
        const TPos pos = Take().Pos;
        TToken member = ExpectIdent();
        auto m = Node(TNodeKind::Member, pos);
        m->Text = member.Text;
        Adopt(m.get(), std::move(n));
        n = std::move(m);
      } else if (IsOp(u"[")) {
        const TPos pos = Take().Pos;
        auto ix = Node(TNodeKind::Index, pos);
        Adopt(ix.get(), std::move(n));
        // a[i, j] makes one Index node with the base and two indexes, while a[i][j] makes two
        // nested ones.
        do {
          Adopt(ix.get(), Expression());
        } while (TakeOp(u","));
        ExpectOp(u"]");
        n = std::move(ix);
      } else if (IsOp(u"(")) {
        Take();
        auto call = Node(TNodeKind::Call, n->Pos);  // a call is where its routine is named
        call->Flag = true;
        Adopt(call.get(), std::move(n));
        // Without this test "f()" would ask for an expression and fail at ")".
        if (!IsOp(u")")) {
          do {
            Adopt(call.get(), Expression());
          } while (TakeOp(u","));
        }
        ExpectOp(u")");
        n = std::move(call);
      } else {
        return n;
      }
    }
  }

  // Virtual so that Designator, shared by both grammars, reads indexes and arguments by the rules
  // of the grammar in use.
  virtual TSNodePtr Expression() = 0;

  TLexer FLex;
  TGrammar FGrammar;
  std::deque<TToken> FBuffer;
  int FNesting = 0;
};

// ---------------------------------------------------------------------------------------------------------

class TPascalParser : public TParser {
 public:
  TPascalParser(const QString& text, int32_t unit) : TParser(text, TGrammar::Pascal, unit) {}

  TUnitSyntax Unit() {
    TUnitSyntax u;
    if (TakeWord(u"program")) {
      ExpectIdent();
      ExpectOp(u";");
    }
    if (TakeWord(u"uses")) {
      do {
        const TToken& t = Tok();
        if (t.Kind == TTok::String || IsIdent()) {
          TToken name = Take();
          u.Uses.push_back({name.Text, name.Pos});
        } else {
          Expected(QStringLiteral("Unit name"));
        }
      } while (TakeOp(u","));
      ExpectOp(u";");
    }
    Declarations(u.Decls, /*global=*/true);
    if (IsWord(u"begin")) {
      u.Main = Compound();
      // The last "end" may be followed by ".", by ";" or by nothing.
      if (!TakeOp(u".")) TakeOp(u";");
    } else {
      TakeOp(u".");
    }
    // Text left over is an error. If no main part was read, the message asks for "begin", since
    // neither a section nor "begin" was found at this point.
    if (Tok().Kind != TTok::End) Expected(u.Main ? QStringLiteral("End of text") : QStringLiteral("'begin'"));
    return u;
  }

  TSNodePtr LoneExpression() {
    auto e = Expression();
    if (Tok().Kind != TTok::End) Expected(QStringLiteral("End of expression"));
    return e;
  }

  // "function Name(params): Type" or "procedure Name(params)"; nothing may follow.
  std::unique_ptr<TFuncDecl> MethodDeclaration() {
    auto f = Heading();
    TakeOp(u";");
    if (Tok().Kind != TTok::End) Expected(QStringLiteral("End of declaration"));
    return f;
  }

 private:
  // const, var, procedure and function sections, in any order.
  void Declarations(std::vector<TDecl>& decls, bool global) {
    // Runs until a word comes that opens no section. For the locals of a routine it is called with
    // "global" false, which refuses nested routines and so keeps this recursion to one level.
    for (;;) {
      if (TakeWord(u"const")) {
        while (IsIdent()) {
          auto c = std::make_unique<TConstDecl>();
          TToken name = Take();
          c->Name = name.Text;
          c->Pos = name.Pos;
          if (TakeOp(u":")) c->Type = std::make_unique<TTypeSpec>(Type());
          ExpectOp(u"=");
          c->Value = Expression();
          ExpectOp(u";");
          TDecl d{TDecl::kConst, std::move(c), nullptr, nullptr};
          decls.push_back(std::move(d));
        }
      } else if (TakeWord(u"var")) {
        while (IsIdent()) {
          std::vector<TToken> names;
          do {
            names.push_back(ExpectIdent());
          } while (TakeOp(u","));
          ExpectOp(u":");
          const TTypeSpec type = Type();
          TSNodePtr init;
          if (TakeOp(u"=")) {
            // Needed for the loop below, which moves the one initial value into a variable: a
            // second name would find it empty.
            if (names.size() > 1) Fail(QStringLiteral("Only one variable can be initialised"), names[1].Pos);
            init = Expression();
          }
          ExpectOp(u";");
          for (TToken& n : names) {
            auto v = std::make_unique<TVarDecl>();
            v->Name = n.Text;
            v->Pos = n.Pos;
            // Each variable needs its own copy, as bounds are trees with a single owner.
            v->Type = CopyType(type);
            v->Init = std::move(init);
            decls.push_back(TDecl{TDecl::kVar, nullptr, std::move(v), nullptr});
          }
        }
      } else if (IsWord(u"procedure") || IsWord(u"function")) {
        if (!global) Fail(QStringLiteral("Nested routines are not supported"), Tok().Pos);
        auto f = Heading();
        ExpectOp(u";");
        // A forward heading goes into the list as a function with a null Body.
        if (TakeWord(u"forward")) {
          ExpectOp(u";");
        } else {
          std::vector<TDecl> locals;
          Declarations(locals, /*global=*/false);
          for (TDecl& d : locals) {
            // Constants and variables go into separate lists: the order within each is kept, the
            // order between them is not. Functions cannot turn up, because the call above refuses
            // them.
            if (d.Kind == TDecl::kConst) f->Consts.push_back(std::move(*d.Const));
            else if (d.Kind == TDecl::kVar) f->Locals.push_back(std::move(*d.Var));
          }
          if (!IsWord(u"begin")) Expected(QStringLiteral("'begin'"));
          f->Body = Compound();
          ExpectOp(u";");
        }
        decls.push_back(TDecl{TDecl::kFunc, nullptr, nullptr, std::move(f)});
      } else if (IsWord(u"type") || IsWord(u"label")) {
        Fail(QStringLiteral("'%1' sections are not supported").arg(Tok().Text.toLower()), Tok().Pos);
      } else {
        return;
      }
    }
  }

  // The type of a declaration copied for each name of "a, b: T" (bounds are copied as trees).
  static TSNodePtr CopyNode(const TSNode* n) {
    if (!n) return nullptr;
    auto c = std::make_unique<TSNode>(n->Kind, n->Pos);
    c->Op = n->Op;
    c->Flag = n->Flag;
    c->Depth = n->Depth;
    c->Text = n->Text;
    c->Int = n->Int;
    c->Float = n->Float;
    // Var is not copied. It is set on VarDecl nodes, which are statements, whereas this is used
    // for bounds and default values, which are expressions. A new field in TSNode has to be added
    // to the copy here.
    for (const auto& k : n->Kids) c->Kids.push_back(CopyNode(k.get()));
    return c;
  }
  static TTypeSpec CopyType(const TTypeSpec& t) {
    TTypeSpec c;
    c.Name = t.Name;
    c.Pos = t.Pos;
    for (const auto& d : t.Dims) c.Dims.push_back({CopyNode(d.Low.get()), CopyNode(d.High.get())});
    return c;
  }

  // A type name, or "array [lo..hi, ...] of Type".
  TTypeSpec Type() {
    TTypeSpec t;
    t.Pos = Tok().Pos;
    // Nested arrays are flattened: "array [1..3] of array [1..4] of T" gives the same two
    // dimensions as "array [1..3, 1..4] of T".
    while (TakeWord(u"array")) {
      if (!IsOp(u"[")) Fail(QStringLiteral("Open arrays are not supported"), Tok().Pos);
      Take();
      do {
        TTypeSpec::TDim dim;
        dim.Low = Expression();
        ExpectOp(u"..");
        dim.High = Expression();
        t.Dims.push_back(std::move(dim));
      } while (TakeOp(u","));
      ExpectOp(u"]");
      ExpectWord(u"of");
    }
    if (!IsIdent()) Expected(QStringLiteral("Type"));
    t.Name = Take().Text;
    return t;
  }

  std::unique_ptr<TFuncDecl> Heading() {
    auto f = std::make_unique<TFuncDecl>();
    // A first word other than "function" counts as "procedure" and leaves Result null.
    const bool isFunction = IsWord(u"function");
    Take();
    TToken name = ExpectIdent();
    f->Name = name.Text;
    f->Pos = name.Pos;
    if (TakeOp(u"(")) {
      if (!IsOp(u")")) {
        do {
          TParamMode mode = TParamMode::Value;
          if (TakeWord(u"var")) mode = TParamMode::Var;
          else if (TakeWord(u"const")) mode = TParamMode::Const;
          std::vector<TToken> names;
          do {
            names.push_back(ExpectIdent());
          } while (TakeOp(u","));
          ExpectOp(u":");
          const TTypeSpec type = Type();
          TSNodePtr def;
          if (TakeOp(u"=")) def = Expression();
          // In "a, b: Integer = 5" both parameters get the mode, the type and a copy of the
          // default, where a var section allows a value for one name only.
          for (TToken& n : names) {
            TParamDecl p;
            p.Name = n.Text;
            p.Pos = n.Pos;
            p.Mode = mode;
            p.Type = CopyType(type);
            p.Default = CopyNode(def.get());
            f->Params.push_back(std::move(p));
          }
        } while (TakeOp(u";"));
      }
      ExpectOp(u")");
    }
    if (isFunction) {
      ExpectOp(u":");
      f->Result = std::make_unique<TTypeSpec>(Type());
    }
    return f;
  }

  // ---- Statements ----
  TSNodePtr Compound() {
    auto block = Node(TNodeKind::Block, Tok().Pos);
    ExpectWord(u"begin");
    StatementList(block.get(), [this] { return IsWord(u"end"); });
    ExpectWord(u"end");
    return block;
  }

  // Reads up to the word that "stop" recognises and leaves that word to the caller. The first test
  // allows an empty list and a ";" before the closing word, the second lets the last statement go
  // without ";".
  template <class TStop>
  void StatementList(TSNode* block, TStop stop) {
    for (;;) {
      if (stop()) return;
      Adopt(block, Statement());
      if (stop()) return;
      if (!TakeOp(u";")) Expected(QStringLiteral("';'"));
    }
  }

  TSNodePtr Statement() {
    const TPos pos = Tok().Pos;
    TNest nest(*this, pos);
    if (IsWord(u"begin")) return Compound();
    if (TakeWord(u"if")) {
      auto n = Node(TNodeKind::If, pos);
      Adopt(n.get(), Expression());
      ExpectWord(u"then");
      Adopt(n.get(), Statement());
      // An inner "if" takes a following "else" before the outer one sees it, so "else" belongs to
      // the nearest "if".
      Adopt(n.get(), TakeWord(u"else") ? Statement() : nullptr);
      return n;
    }
    if (TakeWord(u"while")) {
      auto n = Node(TNodeKind::While, pos);
      Adopt(n.get(), Expression());
      ExpectWord(u"do");
      Adopt(n.get(), Statement());
      return n;
    }
    if (TakeWord(u"repeat")) {
      auto n = Node(TNodeKind::Repeat, pos);
      // The flag marks the form that ends when the condition is true; the "do" loop of the C
      // parser makes the same node with the same kids, body first, and no flag.
      n->Flag = true;
      auto body = Node(TNodeKind::Block, pos);
      StatementList(body.get(), [this] { return IsWord(u"until"); });
      ExpectWord(u"until");
      Adopt(n.get(), std::move(body));
      Adopt(n.get(), Expression());
      return n;
    }
    if (TakeWord(u"for")) {
      auto n = Node(TNodeKind::ForTo, pos);
      // The loop variable has to be a plain name: no index or member is read here. The kids are
      // name, start, end and body, and the flag means "downto".
      TToken var = ExpectIdent();
      auto name = Node(TNodeKind::Name, var.Pos);
      name->Text = var.Text;
      Adopt(n.get(), std::move(name));
      ExpectOp(u":=");
      Adopt(n.get(), Expression());
      if (TakeWord(u"downto")) n->Flag = true;
      else ExpectWord(u"to");
      Adopt(n.get(), Expression());
      ExpectWord(u"do");
      Adopt(n.get(), Statement());
      return n;
    }
    if (TakeWord(u"case")) return Case(pos);
    if (TakeWord(u"try")) {
      auto n = Node(TNodeKind::Try, pos);
      auto body = Node(TNodeKind::Block, pos);
      StatementList(body.get(), [this] { return IsWord(u"except") || IsWord(u"finally"); });
      Adopt(n.get(), std::move(body));
      const bool handler = IsWord(u"except");
      const TPos partPos = Take().Pos;
      auto part = Node(TNodeKind::Block, partPos);
      StatementList(part.get(), [this] { return IsWord(u"end"); });
      ExpectWord(u"end");
      // The kids are body, handler and final part. One of the last two is null, since this grammar
      // takes "except" or "finally" but not both.
      Adopt(n.get(), handler ? std::move(part) : nullptr);
      Adopt(n.get(), handler ? nullptr : std::move(part));
      return n;
    }
    if (TakeWord(u"break")) return Node(TNodeKind::Break, pos);
    if (TakeWord(u"continue")) return Node(TNodeKind::Continue, pos);
    if (TakeWord(u"exit")) {
      auto n = Node(TNodeKind::Exit, pos);
      if (TakeOp(u"(")) {
        if (!IsOp(u")")) Adopt(n.get(), Expression());
        ExpectOp(u")");
      }
      return n;
    }
    if (IsIdent()) {
      // The target is read first and ":=" decides afterwards what it was. A name alone, as in
      // "Beep;", makes an expression statement too; nothing here checks that it is a call.
      auto target = Designator();
      if (IsOp(u":=")) {
        const TPos at = Take().Pos;
        auto n = Node(TNodeKind::Assign, at);
        Adopt(n.get(), std::move(target));
        Adopt(n.get(), Expression());
        return n;
      }
      auto n = Node(TNodeKind::ExprStmt, pos);
      Adopt(n.get(), std::move(target));
      return n;
    }
    // None of these tokens is taken: each one ends or continues an enclosing rule. So "if a then
    // else b" gets an empty statement as its first branch.
    if (IsOp(u";") || IsWord(u"end") || IsWord(u"until") || IsWord(u"else") || IsWord(u"except") ||
        IsWord(u"finally"))
      return Node(TNodeKind::Empty, pos);
    Expected(QStringLiteral("Statement"));
  }

  TSNodePtr Case(const TPos& pos) {
    auto n = Node(TNodeKind::Case, pos);
    Adopt(n.get(), Expression());
    ExpectWord(u"of");
    while (!IsWord(u"else") && !IsWord(u"end")) {
      // The labels come first and the body last: "1, 3..5: x" makes an arm with three kids, the
      // literal 1, a Range of 3 and 5, and x.
      auto arm = Node(TNodeKind::CaseArm, Tok().Pos);
      do {
        auto low = Expression();
        if (IsOp(u"..")) {
          auto range = Node(TNodeKind::Range, Take().Pos);
          Adopt(range.get(), std::move(low));
          Adopt(range.get(), Expression());
          Adopt(arm.get(), std::move(range));
        } else {
          Adopt(arm.get(), std::move(low));
        }
      } while (TakeOp(u","));
      ExpectOp(u":");
      Adopt(arm.get(), Statement());
      Adopt(n.get(), std::move(arm));
      if (!TakeOp(u";")) break;
    }
    if (IsWord(u"else")) {
      auto arm = Node(TNodeKind::CaseArm, Take().Pos);
      arm->Flag = true;
      auto body = Node(TNodeKind::Block, arm->Pos);
      StatementList(body.get(), [this] { return IsWord(u"end"); });
      Adopt(arm.get(), std::move(body));
      Adopt(n.get(), std::move(arm));
    }
    ExpectWord(u"end");
    return n;
  }

  // ---- Expressions ----
  TSNodePtr Expression() override {
    TNest nest(*this, Tok().Pos);
    return Level(0);
  }

  // Levels from the loosest: relations, adding operators, multiplying operators.
  TSNodePtr Level(int level) {
    // Each level reads its operands from the next tighter one, and past level 2 comes a factor.
    // "and" binds like "*", so "a = 1 and b = 2" is read as (a = (1 and b)) = 2, which is why
    // Pascal conditions need parentheses.
    static const struct {
      const char16_t* Text;
      bool Word;
      TOp Op;
      int Level;
    } kOps[] = {{u"=", false, TOp::Eq, 0},         {u"<>", false, TOp::Ne, 0},       {u"<", false, TOp::Lt, 0},
                {u"<=", false, TOp::Le, 0},        {u">", false, TOp::Gt, 0},        {u">=", false, TOp::Ge, 0},
                {u"+", false, TOp::Add, 1},        {u"-", false, TOp::Sub, 1},       {u"or", true, TOp::PasOr, 1},
                {u"xor", true, TOp::PasXor, 1},    {u"*", false, TOp::Mul, 2},       {u"/", false, TOp::FloatDiv, 2},
                {u"div", true, TOp::IntDiv, 2},    {u"mod", true, TOp::Mod, 2},      {u"and", true, TOp::PasAnd, 2},
                {u"shl", true, TOp::Shl, 2},       {u"shr", true, TOp::Shr, 2}};
    if (level > 2) return Factor();
    auto left = Level(level + 1);
    for (;;) {
      TOp op = TOp::None;
      for (const auto& o : kOps)
        if (o.Level == level && (o.Word ? IsWord(o.Text) : IsOp(o.Text))) op = o.Op;
      if (op == TOp::None) return left;
      const TPos pos = Take().Pos;
      // The old result becomes the left operand, so 10 - 4 - 3 is (10 - 4) - 3, or 3.
      left = Binary(op, pos, std::move(left), Level(level + 1));
    }
  }

  TSNodePtr Factor() {
    const TPos pos = Tok().Pos;
    TNest nest(*this, pos);
    // Signs and "not" apply to one factor, tighter than the binary operators: "not a = b" means
    // (not a) = b.
    if (TakeWord(u"not")) return Unary(TOp::PasNot, pos, Factor());
    if (TakeOp(u"-")) return Unary(TOp::Neg, pos, Factor());
    if (TakeOp(u"+")) return Unary(TOp::Plus, pos, Factor());
    if (TakeOp(u"(")) {
      auto e = Expression();
      ExpectOp(u")");
      return e;
    }
    if (auto lit = Literal()) return lit;
    if (IsIdent()) return Designator();
    Expected(QStringLiteral("Expression"));
  }
};

// ---------------------------------------------------------------------------------------------------------

class TCppParser : public TParser {
 public:
  TCppParser(const QString& text, int32_t unit) : TParser(text, TGrammar::Cpp, unit) {}

  // Includes, declarations, routines and statements in any order; the statements make the main part.
  TUnitSyntax Unit() {
    TUnitSyntax u;
    auto main = Node(TNodeKind::Block, Tok().Pos);
    bool hasMain = false;
    while (Tok().Kind != TTok::End) {
      if (Tok().Kind == TTok::Include) {
        TToken inc = Take();
        u.Uses.push_back({inc.Text, inc.Pos});
      } else if (StartsDeclaration()) {
        const bool isConst = TakeWord(u"const");
        TTypeSpec type = TypeName();
        // Two tokens ahead tell a function from a variable. A function ends with its body or its
        // own ";", hence the "continue" past the ";" expected below.
        if (!isConst && IsIdent() && IsOp(u"(", 1)) {
          u.Decls.push_back(TDecl{TDecl::kFunc, nullptr, nullptr, Function(std::move(type))});
          continue;
        }
        for (auto& v : Declarators(type)) {
          if (isConst) {
            auto c = std::make_unique<TConstDecl>();
            c->Name = v->Name;
            c->Pos = v->Pos;
            if (!v->Init) Fail(QStringLiteral("A constant needs a value"), v->Pos);
            if (!v->Type.Dims.empty()) Fail(QStringLiteral("Constant arrays are not supported"), v->Pos);
            c->Type = std::make_unique<TTypeSpec>(std::move(v->Type));
            c->Value = std::move(v->Init);
            u.Decls.push_back(TDecl{TDecl::kConst, std::move(c), nullptr, nullptr});
          } else {
            // A global's initial value is given where the declaration stands, as a statement would.
            if (v->Init) {
              auto init = Node(TNodeKind::Assign, v->Pos);
              auto name = Node(TNodeKind::Name, v->Pos);
              name->Text = v->Name;
              Adopt(init.get(), std::move(name));
              Adopt(init.get(), std::move(v->Init));
              Adopt(main.get(), std::move(init));
              hasMain = true;
            }
            // Init has been moved out by now, so the value is given once, by the statement, and
            // not again by the declaration.
            u.Decls.push_back(TDecl{TDecl::kVar, nullptr, std::move(v), nullptr});
          }
        }
        ExpectOp(u";");
      } else {
        Adopt(main.get(), Statement());
        hasMain = true;
      }
    }
    // Main stays null for a unit of declarations without initial values.
    if (hasMain) u.Main = std::move(main);
    return u;
  }

  TSNodePtr LoneExpression() {
    auto e = Expression();
    if (Tok().Kind != TTok::End) Expected(QStringLiteral("End of expression"));
    return e;
  }

 private:
  // "Type name" (two identifiers in a row) or "const": no expression starts so.
  bool StartsDeclaration() {
    if (IsWord(u"const")) return true;
    // Looks at two tokens and takes none. "Integer x" passes; "x = 1" and "f(2)" do not, having an
    // operator second.
    return Tok().Kind == TTok::Ident && !IsKeyword(Tok().Text) && IsIdent(1);
  }

  TTypeSpec TypeName() {
    TTypeSpec t;
    t.Pos = Tok().Pos;
    t.Name = ExpectIdent().Text;
    return t;
  }

  // "name [dims] [= value], ..." after the type.
  std::vector<std::unique_ptr<TVarDecl>> Declarators(const TTypeSpec& type) {
    std::vector<std::unique_ptr<TVarDecl>> vars;
    do {
      auto v = std::make_unique<TVarDecl>();
      TToken name = ExpectIdent();
      v->Name = name.Text;
      v->Pos = name.Pos;
      // Name and position are copied for each declarator, while dimensions belong to one name: in
      // "int a, b[3]" just b is an array.
      v->Type.Name = type.Name;
      v->Type.Pos = type.Pos;
      while (IsOp(u"[")) {
        const TPos pos = Take().Pos;
        // "int a[10]" holds a[0] to a[9].
        TTypeSpec::TDim dim;
        dim.Low = Node(TNodeKind::IntLit, pos);
        auto count = Expression();
        auto one = Node(TNodeKind::IntLit, pos);
        one->Int = 1;
        // The bound stays a tree, count - 1, because the count may be more than a literal: "a[N *
        // 2]" gives N * 2 - 1. The TParser prefix is needed, since the Binary of this class, with
        // its level, hides the inherited one.
        dim.High = TParser::Binary(TOp::Sub, pos, std::move(count), std::move(one));
        v->Type.Dims.push_back(std::move(dim));
        ExpectOp(u"]");
      }
      if (TakeOp(u"=")) v->Init = Expression();
      vars.push_back(std::move(v));
    } while (TakeOp(u","));
    return vars;
  }

  std::unique_ptr<TFuncDecl> Function(TTypeSpec result) {
    auto f = std::make_unique<TFuncDecl>();
    TToken name = ExpectIdent();
    f->Name = name.Text;
    f->Pos = name.Pos;
    // A null Result marks a routine without a value, as a Pascal procedure has.
    if (result.Name != u"void") f->Result = std::make_unique<TTypeSpec>(std::move(result));
    ExpectOp(u"(");
    // "f(void)" means no parameters. The look at ")" leaves other uses of the word to the
    // parameter loop.
    if (IsWord(u"void") && IsOp(u")", 1)) Take();
    if (!IsOp(u")")) {
      do {
        TParamDecl p;
        if (TakeWord(u"const")) p.Mode = TParamMode::Const;
        p.Type = TypeName();
        // "T& x" is a var parameter; "const T& x" passes a copy like "const T x".
        if (TakeOp(u"&") && p.Mode != TParamMode::Const) p.Mode = TParamMode::Var;
        TToken pname = ExpectIdent();
        p.Name = pname.Text;
        p.Pos = pname.Pos;
        if (TakeOp(u"=")) p.Default = Expression();
        f->Params.push_back(std::move(p));
      } while (TakeOp(u","));
    }
    ExpectOp(u")");
    if (TakeOp(u";")) return f;  // a prototype
    if (!IsOp(u"{")) Expected(QStringLiteral("'{'"));
    f->Body = Block();
    return f;
  }

  TSNodePtr Block() {
    auto block = Node(TNodeKind::Block, Tok().Pos);
    ExpectOp(u"{");
    while (!IsOp(u"}")) {
      if (Tok().Kind == TTok::End) Expected(QStringLiteral("'}'"));
      Adopt(block.get(), Statement());
    }
    Take();
    return block;
  }

  // A declaration inside a routine or a block: "Type a = 1, b[3];"
  TSNodePtr LocalDeclaration() {
    const TPos pos = Tok().Pos;
    if (IsWord(u"const")) Fail(QStringLiteral("Local constants are not supported"), pos);
    TTypeSpec type = TypeName();
    if (IsIdent() && IsOp(u"(", 1)) Fail(QStringLiteral("Nested routines are not supported"), Tok().Pos);
    auto block = Node(TNodeKind::Block, pos);
    block->Flag = true;  // declarations only: no scope of its own
    for (auto& v : Declarators(type)) {
      auto d = Node(TNodeKind::VarDecl, v->Pos);
      if (v->Init) {
        // The initial value hangs on Var and not among the kids, so Adopt would miss it. The depth
        // is set by hand, before "v" is moved away and the node adopted.
        d->Depth = v->Init->Depth + 1;
        if (d->Depth > kMaxNesting) Fail(QStringLiteral("Expression or statement too complex"), v->Pos);
      }
      d->Var = std::move(v);
      Adopt(block.get(), std::move(d));
    }
    ExpectOp(u";");
    return block;
  }

  TSNodePtr Statement() {
    const TPos pos = Tok().Pos;
    TNest nest(*this, pos);
    if (IsOp(u"{")) return Block();
    if (TakeOp(u";")) return Node(TNodeKind::Empty, pos);
    if (StartsDeclaration()) return LocalDeclaration();
    if (TakeWord(u"if")) {
      auto n = Node(TNodeKind::If, pos);
      ExpectOp(u"(");
      Adopt(n.get(), Expression());
      ExpectOp(u")");
      Adopt(n.get(), Statement());
      Adopt(n.get(), TakeWord(u"else") ? Statement() : nullptr);
      return n;
    }
    if (TakeWord(u"while")) {
      auto n = Node(TNodeKind::While, pos);
      ExpectOp(u"(");
      Adopt(n.get(), Expression());
      ExpectOp(u")");
      Adopt(n.get(), Statement());
      return n;
    }
    if (TakeWord(u"do")) {
      auto n = Node(TNodeKind::Repeat, pos);
      Adopt(n.get(), Statement());
      ExpectWord(u"while");
      ExpectOp(u"(");
      Adopt(n.get(), Expression());
      ExpectOp(u")");
      ExpectOp(u";");
      return n;
    }
    if (TakeWord(u"for")) {
      auto n = Node(TNodeKind::ForC, pos);
      ExpectOp(u"(");
      if (TakeOp(u";")) {
        // An absent part keeps its place as a null kid, so "for (;;)" still has four: start,
        // condition, step and body.
        Adopt(n.get(), nullptr);
      } else if (StartsDeclaration()) {
        Adopt(n.get(), LocalDeclaration());
      } else {
        Adopt(n.get(), SimpleStatement());
        ExpectOp(u";");
      }
      Adopt(n.get(), IsOp(u";") ? nullptr : Expression());
      ExpectOp(u";");
      Adopt(n.get(), IsOp(u")") ? nullptr : SimpleStatement());
      ExpectOp(u")");
      Adopt(n.get(), Statement());
      return n;
    }
    if (TakeWord(u"switch")) return Switch(pos);
    if (TakeWord(u"break")) {
      ExpectOp(u";");
      return Node(TNodeKind::Break, pos);
    }
    if (TakeWord(u"continue")) {
      ExpectOp(u";");
      return Node(TNodeKind::Continue, pos);
    }
    if (TakeWord(u"return")) {
      auto n = Node(TNodeKind::Exit, pos);
      if (!IsOp(u";")) Adopt(n.get(), Expression());
      ExpectOp(u";");
      return n;
    }
    if (TakeWord(u"try")) {
      auto n = Node(TNodeKind::Try, pos);
      if (!IsOp(u"{")) Expected(QStringLiteral("'{'"));
      Adopt(n.get(), Block());
      TSNodePtr handler, final;
      if (TakeWord(u"catch")) {
        if (TakeOp(u"(")) {
          int depth = 1;  // what is caught is not named: any error is
          while (depth > 0) {
            // Checked first, because End tokens could be taken without limit and would not close
            // the parenthesis.
            if (Tok().Kind == TTok::End) Expected(QStringLiteral("')'"));
            if (IsOp(u"(")) ++depth;
            else if (IsOp(u")")) --depth;
            Take();
          }
        }
        if (!IsOp(u"{")) Expected(QStringLiteral("'{'"));
        handler = Block();
      }
      if (TakeWord(u"finally")) {
        if (!IsOp(u"{")) Expected(QStringLiteral("'{'"));
        final = Block();
      }
      if (!handler && !final) Expected(QStringLiteral("'catch' or 'finally'"));
      // Both parts are adopted even when null, for the same three kids as in the Pascal tree. Here
      // both can be present.
      Adopt(n.get(), std::move(handler));
      Adopt(n.get(), std::move(final));
      return n;
    }
    auto s = SimpleStatement();
    ExpectOp(u";");
    return s;
  }

  // An assignment, an increment or a call, without its ";".
  TSNodePtr SimpleStatement() {
    // Assignments and "++" exist as statements alone, not in expressions: "if (a = b)" and "x =
    // i++" are syntax errors. Prefix and postfix forms therefore need no distinction, as nothing
    // reads their value.
    const TPos pos = Tok().Pos;
    if (IsOp(u"++") || IsOp(u"--")) {
      const bool inc = IsOp(u"++");
      Take();
      return Increment(pos, Designator(), inc);
    }
    auto target = Designator();
    if (IsOp(u"++") || IsOp(u"--")) {
      const bool inc = IsOp(u"++");
      Take();
      return Increment(pos, std::move(target), inc);
    }
    static const struct {
      const char16_t* Text;
      TOp Op;
    } kAssign[] = {{u"=", TOp::None},     {u"+=", TOp::Add},    {u"-=", TOp::Sub},   {u"*=", TOp::Mul},
                   {u"/=", TOp::CDiv},    {u"%=", TOp::Mod},    {u"&=", TOp::BitAnd}, {u"|=", TOp::BitOr},
                   {u"^=", TOp::BitXor},  {u"<<=", TOp::Shl},   {u">>=", TOp::Shr}};
    // The lexer has already chosen the longest operator, so the order of the table does not
    // matter.
    for (const auto& a : kAssign) {
      if (IsOp(a.Text)) {
        const TPos at = Take().Pos;
        auto n = Node(TNodeKind::Assign, at);
        n->Op = a.Op;
        Adopt(n.get(), std::move(target));
        Adopt(n.get(), Expression());
        return n;
      }
    }
    auto n = Node(TNodeKind::ExprStmt, pos);
    Adopt(n.get(), std::move(target));
    return n;
  }

  TSNodePtr Increment(const TPos& pos, TSNodePtr target, bool increment) {
    auto n = Node(TNodeKind::Assign, pos);
    // i++ becomes an assignment with Add and the literal 1, the same tree as i += 1 apart from
    // positions.
    n->Op = increment ? TOp::Add : TOp::Sub;
    Adopt(n.get(), std::move(target));
    auto one = Node(TNodeKind::IntLit, pos);
    one->Int = 1;
    Adopt(n.get(), std::move(one));
    return n;
  }

  TSNodePtr Switch(const TPos& pos) {
    auto n = Node(TNodeKind::Case, pos);
    n->Flag = true;
    ExpectOp(u"(");
    Adopt(n.get(), Expression());
    ExpectOp(u")");
    ExpectOp(u"{");
    // The arm being read is kept apart until the next label or the closing brace, because Adopt
    // must see it with its full depth. The body goes in last, after the label, as in the Pascal
    // arms.
    TSNodePtr arm;
    TSNodePtr body;
    const auto flush = [&] {
      if (!arm) return;
      Adopt(arm.get(), std::move(body));
      Adopt(n.get(), std::move(arm));
    };
    while (!IsOp(u"}")) {
      if (Tok().Kind == TTok::End) Expected(QStringLiteral("'}'"));
      if (IsWord(u"case") || IsWord(u"default")) {
        flush();
        arm = Node(TNodeKind::CaseArm, Tok().Pos);
        body = Node(TNodeKind::Block, Tok().Pos);
        if (TakeWord(u"default")) {
          arm->Flag = true;
        } else {
          Take();
          Adopt(arm.get(), Expression());
        }
        ExpectOp(u":");
        // Two labels in a row give the first arm an empty body; "case 1: case 2: f();" relies on
        // the run going on from one arm into the next.
        continue;
      }
      if (!arm) Expected(QStringLiteral("'case'"));
      Adopt(body.get(), Statement());
    }
    Take();
    // The last arm has no label after it to flush it. With an empty switch "arm" is null and
    // nothing happens.
    flush();
    return n;
  }

  // ---- Expressions, by C precedence ----
  TSNodePtr Expression() override {
    TNest nest(*this, Tok().Pos);
    auto cond = Binary(0);
    if (!IsOp(u"?")) return cond;
    auto n = Node(TNodeKind::Ternary, Take().Pos);
    Adopt(n.get(), std::move(cond));
    Adopt(n.get(), Expression());
    ExpectOp(u":");
    // The part after ":" is a whole expression, so a ? b : c ? d : e is read as a ? b : (c ? d :
    // e).
    Adopt(n.get(), Expression());
    return n;
  }

  // Levels from the loosest: || && | ^ & (== !=) (< <= > >=) (<< >>) (+ -) (* / %).
  TSNodePtr Binary(int level) {
    // Bigger levels bind tighter and each operand comes from the next level. 1 << 2 + 3 is 1 << 5,
    // or 32, and a & 1 == 0 is a & (1 == 0), as in C.
    static const struct {
      const char16_t* Text;
      TOp Op;
      int Level;
    } kOps[] = {{u"||", TOp::LogOr, 0},  {u"&&", TOp::LogAnd, 1}, {u"|", TOp::BitOr, 2}, {u"^", TOp::BitXor, 3},
                {u"&", TOp::BitAnd, 4},  {u"==", TOp::Eq, 5},     {u"!=", TOp::Ne, 5},   {u"<", TOp::Lt, 6},
                {u"<=", TOp::Le, 6},     {u">", TOp::Gt, 6},      {u">=", TOp::Ge, 6},   {u"<<", TOp::Shl, 7},
                {u">>", TOp::Shr, 7},    {u"+", TOp::Add, 8},     {u"-", TOp::Sub, 8},   {u"*", TOp::Mul, 9},
                {u"/", TOp::CDiv, 9},    {u"%", TOp::Mod, 9}};
    if (level > 9) return UnaryExpr();
    auto left = Binary(level + 1);
    for (;;) {
      TOp op = TOp::None;
      for (const auto& o : kOps)
        if (o.Level == level && IsOp(o.Text)) op = o.Op;
      if (op == TOp::None) return left;
      const TPos pos = Take().Pos;
      left = TParser::Binary(op, pos, std::move(left), Binary(level + 1));
    }
  }

  TSNodePtr UnaryExpr() {
    const TPos pos = Tok().Pos;
    TNest nest(*this, pos);
    if (TakeOp(u"!")) return Unary(TOp::LogNot, pos, UnaryExpr());
    if (TakeOp(u"~")) return Unary(TOp::BitNot, pos, UnaryExpr());
    // The lexer reads "--" as one operator, so "--x" is not a double minus and fails; "- -x"
    // works.
    if (TakeOp(u"-")) return Unary(TOp::Neg, pos, UnaryExpr());
    if (TakeOp(u"+")) return Unary(TOp::Plus, pos, UnaryExpr());
    // Parentheses hold an expression and nothing else: there are no casts of the form (T)x, and no
    // node is left in the tree.
    if (TakeOp(u"(")) {
      auto e = Expression();
      ExpectOp(u")");
      return e;
    }
    if (auto lit = Literal()) return lit;
    if (IsIdent()) return Designator();
    Expected(QStringLiteral("Expression"));
  }
};

}  // namespace

TUnitSyntax ParseUnit(const QString& text, TGrammar grammar, int32_t unit) {
  // The parser and its lexer are gone after this line; the returned syntax owns its nodes and
  // texts.
  if (grammar == TGrammar::Pascal) return TPascalParser(text, unit).Unit();
  return TCppParser(text, unit).Unit();
}

TSNodePtr ParseExpression(const QString& text, TGrammar grammar, int32_t unit) {
  if (grammar == TGrammar::Pascal) return TPascalParser(text, unit).LoneExpression();
  return TCppParser(text, unit).LoneExpression();
}

std::unique_ptr<TFuncDecl> ParseMethodDeclaration(const QString& text) {
  // Method declarations are read in Pascal syntax, with no choice of grammar for the caller.
  return TPascalParser(text, 0).MethodDeclaration();
}

}  // namespace fs
