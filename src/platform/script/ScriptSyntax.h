// The syntax tree that both grammars read into, their lexer and their parsers (engine-internal).
//
// A parser turns one text (the program, a unit, a method declaration or a lone expression) into syntax
// nodes that name things by text; the compiler (ScriptCode.h) binds the names and builds the code that
// runs. Positions are 1-based lines and columns of UTF-16 code units, with the index of the text they
// come from (0 the program, then the units in the order they were read).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace fs {

enum class TGrammar : uint8_t { Pascal, Cpp };

struct TPos {
  int32_t Line = 0;
  int32_t Col = 0;
  int32_t Unit = 0;
};

// A syntax error, thrown by the lexer and the parsers and caught by the compiler.
struct TSyntaxError {
  QString Message;
  TPos Pos;
  QString Unit;  // filled in by the compiler: the name of the unit the position is in, empty for the program
};

// The deepest nesting of expressions and statements a text may have: the compiler and the interpreter
// recurse over it.
constexpr int kMaxNesting = 200;

enum class TTok : uint8_t { End, Ident, Int, Float, String, Op, Include };

struct TToken {
  TTok Kind = TTok::End;
  TPos Pos;
  QString Text;  // identifier, operator, string value, included unit name
  int64_t Int = 0;
  double Float = 0;
};

class TLexer {
 public:
  TLexer(const QString& text, TGrammar grammar, int32_t unit);
  // The next token; raises TSyntaxError for a malformed literal or comment.
  TToken Next();

 private:
  void SkipBlanks();
  TToken Number();
  TToken PascalString();
  TToken CString(QChar quote);
  TToken Directive();
  QChar At(qsizetype offset = 0) const {
    const qsizetype i = FPos + offset;
    return i < FText.size() ? FText[i] : QChar(0);
  }
  void Advance(qsizetype count = 1);
  TPos Here() const { return TPos{FLine, int32_t(FPos - FLineStart + 1), FUnit}; }
  [[noreturn]] void Fail(const QString& message, const TPos& pos) const;

  const QString& FText;
  TGrammar FGrammar;
  int32_t FUnit;
  qsizetype FPos = 0;
  qsizetype FLineStart = 0;
  int32_t FLine = 1;
};

enum class TOp : uint8_t {
  None,
  // arithmetic
  Add, Sub, Mul,
  FloatDiv,  // Pascal "/": always a double
  IntDiv,    // Pascal "div"
  CDiv,      // C "/": integers divide as integers
  Mod, Shl, Shr,
  // logic and bits
  PasAnd, PasOr, PasXor, PasNot,  // booleans logically (and, or short-circuit), integers bitwise
  LogAnd, LogOr, LogNot,           // C "&&", "||", "!": any value as a condition
  BitAnd, BitOr, BitXor, BitNot,   // C "&", "|", "^", "~"
  Neg, Plus,
  // comparison
  Eq, Ne, Lt, Le, Gt, Ge,
};

enum class TNodeKind : uint8_t {
  // expressions
  IntLit, FloatLit, StrLit, BoolLit, NilLit,
  Name,     // Text
  Member,   // Kids[0] . Text
  Index,    // Kids[0] [ Kids[1..] ]
  Call,     // Kids[0] ( Kids[1..] ); Flag: written with parentheses
  Unary,    // Op Kids[0]
  Binary,   // Kids[0] Op Kids[1]
  Ternary,  // Kids[0] ? Kids[1] : Kids[2]
  // statements
  Block,     // Kids
  Assign,    // Kids[0] := Kids[1]; Op: compound operator (C "+=", "++"), None for plain assignment
  ExprStmt,  // Kids[0]
  If,        // Kids[0] then Kids[1] else Kids[2] (may be null)
  While,     // Kids[0] do Kids[1]
  Repeat,    // body Kids[0], condition Kids[1]; Flag: "until" (Pascal) rather than "while" (C)
  ForTo,     // variable Kids[0] := Kids[1] to/downto (Flag) Kids[2] do Kids[3]
  ForC,      // for (Kids[0]; Kids[1]; Kids[2]) Kids[3]; any of the first three may be null
  Case,      // selector Kids[0], then CaseArm nodes; Flag: C switch (fall-through, break ends it)
  CaseArm,   // labels Kids[0..n-2] (expressions or Range), statement Kids[n-1]; Flag: the default arm
  Range,     // Kids[0] .. Kids[1]
  Break, Continue,
  Exit,      // optional value Kids[0]
  Try,       // body Kids[0], handler Kids[1], final part Kids[2] (either may be null)
  VarDecl,   // a C declaration inside a routine: Var
  Empty,
};

struct TTypeSpec;
struct TVarDecl;

struct TSNode {
  TSNode(TNodeKind kind, const TPos& pos) : Kind(kind), Pos(pos) {}
  TNodeKind Kind;
  TPos Pos;
  TOp Op = TOp::None;
  bool Flag = false;
  int32_t Depth = 1;  // levels of the subtree, this node included
  QString Text;
  int64_t Int = 0;
  double Float = 0;
  std::vector<std::unique_ptr<TSNode>> Kids;
  std::unique_ptr<TVarDecl> Var;  // VarDecl
};
using TSNodePtr = std::unique_ptr<TSNode>;

// A type as written: a name, or arrays of it with constant bounds, outermost first.
struct TTypeSpec {
  QString Name;
  TPos Pos;
  struct TDim {
    TSNodePtr Low, High;
  };
  std::vector<TDim> Dims;
};

struct TVarDecl {
  QString Name;
  TPos Pos;
  TTypeSpec Type;
  TSNodePtr Init;  // may be null
};

struct TConstDecl {
  QString Name;
  TPos Pos;
  std::unique_ptr<TTypeSpec> Type;  // may be null
  TSNodePtr Value;
};

enum class TParamMode : uint8_t { Value, Const, Var };

struct TParamDecl {
  QString Name;
  TPos Pos;
  TParamMode Mode = TParamMode::Value;
  TTypeSpec Type;
  TSNodePtr Default;  // may be null
};

struct TFuncDecl {
  QString Name;
  TPos Pos;
  std::vector<TParamDecl> Params;
  std::unique_ptr<TTypeSpec> Result;  // null: a procedure
  std::vector<TConstDecl> Consts;     // Pascal local constants
  std::vector<TVarDecl> Locals;       // Pascal local variables
  TSNodePtr Body;                     // null for a forward declaration or a method declaration
};

// One declaration of a unit, in the order of the text.
struct TDecl {
  enum TKind : uint8_t { kConst, kVar, kFunc } Kind;
  std::unique_ptr<TConstDecl> Const;
  std::unique_ptr<TVarDecl> Var;
  std::unique_ptr<TFuncDecl> Func;
};

struct TUnitSyntax {
  struct TUse {
    QString Name;
    TPos Pos;
  };
  std::vector<TUse> Uses;
  std::vector<TDecl> Decls;
  TSNodePtr Main;  // may be null (a unit without a main part)
};

// The parsers; each raises TSyntaxError.
TUnitSyntax ParseUnit(const QString& text, TGrammar grammar, int32_t unit);
// A lone expression of the grammar that must end where the text ends.
TSNodePtr ParseExpression(const QString& text, TGrammar grammar, int32_t unit);
// A Pascal method heading: "function Name(params): Type" or "procedure Name(params)".
std::unique_ptr<TFuncDecl> ParseMethodDeclaration(const QString& text);

// Names compare without letter case in Pascal, exactly in C.
inline bool SameName(const QString& a, const QString& b, TGrammar grammar) {
  return grammar == TGrammar::Cpp ? a == b : a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace fs
