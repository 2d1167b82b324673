// The equation engine's model: the nodes of a parsed formula (the ECP family) and the base of the drawing
// symbols they lay out into.
//
// A formula is a tree of nodes. Leaves (texts, named symbols, numbers) carry a measured size and a font;
// composites arrange their children by the fixed rules of their kind and answer their own size, place and
// axis (the line that neighbours align on). Sizes change only through SetSize, which arranges the parent at
// once, so a change deep in the tree cascades upward; positions change only through SetPosition, which
// places the children anew. BuildSymbols adds the drawing symbols of a laid-out subtree to a visor.
//
// Coordinates: doubles in pixels of the screen the leaves were measured on, y downward, relative to the
// root's top-left corner (the root stays at (0, 0)).
//
// Ownership: a composite owns its children; ReplaceChild takes the new node over; Clone returns a new tree
// owned by the caller. A node's parent link never owns. Nothing here is stored: trees are rebuilt from the
// markup (EquaParser.h).
#pragma once

#include "common/ListObject.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TEquaVisor;
class TTextFont;

namespace Gdiplus {
class Graphics;
}

// One drawing instruction of a laid-out equation. The size value means what the subclass says (the font
// size of a text, the length of a line, the width of a mark, the height of a bracket). The point is the
// symbol's top-left corner in equation coordinates.
class TEquaSymbol : public TBaseObject {
 public:
  virtual void SetPosition(float x, float y);
  virtual void SetSize(double size);
  // Draws with the symbol moved by (-ox, -oy). A failing drawing call leaves its status in the graphics.
  virtual void Draw(Gdiplus::Graphics* g, double ox, double oy) = 0;

  float X() const { return FX; }
  float Y() const { return FY; }
  double Size() const { return FSize; }

 protected:
  float FX = 0;
  float FY = 0;
  double FSize = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Nodes

class ECPObject {
 public:
  ECPObject() = default;
  virtual ~ECPObject();
  ECPObject(const ECPObject&) = delete;
  ECPObject& operator=(const ECPObject&) = delete;

  virtual void GetSize(double& width, double& height) const;
  virtual void GetPosition(double& x, double& y) const;
  // Stores a new size and arranges the parent; nothing happens when the size is the stored one.
  virtual void SetSize(double width, double height);
  virtual void SetPosition(double x, double y);
  // Sizes the node from its children and places them anew at its own position.
  virtual void Arrange() = 0;
  // The distance from the node's top to its axis; half the height unless the kind says otherwise.
  virtual double GetAxis() const;
  virtual void BuildSymbols(TEquaVisor* visor);
  // Outline lines in red along the top and the bottom of the node, as a layout aid.
  virtual void BuildFrame(TEquaVisor* visor);
  // Makes the node three quarters of its size, as operands set small.
  virtual void Shrink();
  // The node under the point: itself, or with deep the innermost node of its subtree; null when the point
  // lies outside it.
  virtual ECPObject* HitTest(double x, double y, bool deep);
  // The child whose centre lies nearest the point; leaves answer themselves.
  virtual ECPObject* NearestChild(double x, double y);
  // The node of the subtree with the pre-order number, or null.
  virtual ECPObject* FindByNumber(int32_t number);
  virtual ECPObject* GetParent() const;
  // The child after (before) the given one; null gives the first (last) child. Null past the end or for
  // a node that is not a child.
  virtual ECPObject* NextChild(const ECPObject* child);
  virtual ECPObject* PrevChild(const ECPObject* child);
  // Puts the replacement in the place of the child old, frees old, arranges the node and answers the
  // replacement; when old is not a child, the replacement is freed and old is answered.
  virtual ECPObject* ReplaceChild(ECPObject* old, std::unique_ptr<ECPObject> replacement);
  // Appends the subtree as markup in the ANSI code page.
  virtual void WriteMarkup(QByteArray& out) const = 0;
  virtual int32_t CountNodes() const;
  // Numbers the subtree in pre-order from first; answers the number after its last node. Numbers wrap in
  // 32 bits.
  virtual int32_t Renumber(int32_t first);
  virtual std::unique_ptr<ECPObject> Clone() const = 0;

  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  double X() const { return FX; }
  double Y() const { return FY; }
  int32_t Number() const { return FNumber; }

 protected:
  friend class ECPComposite;

  double FWidth = 0;
  double FHeight = 0;
  double FX = 0;
  double FY = 0;
  ECPObject* FParent = nullptr;
  int32_t FNumber = 0;
};

// What the four families of composites share: an ordered list of owned children. Kinds differ in how many
// children they hold and in the order FindByNumber searches them.
class ECPComposite : public ECPObject {
 public:
  void Shrink() override;
  ECPObject* HitTest(double x, double y, bool deep) override;
  ECPObject* NearestChild(double x, double y) override;
  ECPObject* FindByNumber(int32_t number) override;
  ECPObject* NextChild(const ECPObject* child) override;
  ECPObject* PrevChild(const ECPObject* child) override;
  ECPObject* ReplaceChild(ECPObject* old, std::unique_ptr<ECPObject> replacement) override;
  int32_t CountNodes() const override;
  int32_t Renumber(int32_t first) override;
  // A new position places the children; the same position changes nothing.
  void SetPosition(double x, double y) override;
  // The children in stored order.
  void BuildSymbols(TEquaVisor* visor) override;

  int ChildCount() const { return int(FChildren.size()); }
  ECPObject* Child(int index) const { return FChildren[size_t(index)].get(); }

 protected:
  enum TSearchOrder { soForward, soBackward };
  // Takes the children over and becomes their parent, then numbers the subtree from 0.
  ECPComposite(std::vector<std::unique_ptr<ECPObject>> children, TSearchOrder order);
  ~ECPComposite() override;
  // Positions every child by the kind's rules for the node at (x, y) with its stored size.
  virtual void Place(double x, double y) = 0;
  // Places the children for (x, y) and stores the position.
  void PlaceAt(double x, double y);
  // The end of every arrangement: the new size (which may arrange the parent), then the children placed
  // anew at the node's position, even when it did not change.
  void Settle(double width, double height);
  std::vector<std::unique_ptr<ECPObject>> CloneChildren() const;
  // The index of the child, or -1.
  int IndexOf(const ECPObject* child) const;

  std::vector<std::unique_ptr<ECPObject>> FChildren;

 private:
  TSearchOrder FOrder;
};

class ECPObject1 : public ECPComposite {
 protected:
  explicit ECPObject1(std::unique_ptr<ECPObject> child);
  ECPObject* E() const { return FChildren[0].get(); }
};

class ECPObject2 : public ECPComposite {
 protected:
  ECPObject2(std::unique_ptr<ECPObject> first, std::unique_ptr<ECPObject> second);
  ECPObject* A() const { return FChildren[0].get(); }
  ECPObject* B() const { return FChildren[1].get(); }
};

class ECPObject3 : public ECPComposite {
 protected:
  ECPObject3(std::unique_ptr<ECPObject> first, std::unique_ptr<ECPObject> second, std::unique_ptr<ECPObject> third);
  ECPObject* A() const { return FChildren[0].get(); }
  ECPObject* B() const { return FChildren[1].get(); }
  ECPObject* C() const { return FChildren[2].get(); }
};

class ECPObjectN : public ECPComposite {
 protected:
  explicit ECPObjectN(std::vector<std::unique_ptr<ECPObject>> children);
};

// ---- Leaves ----

class ECPFinal : public ECPObject {
 public:
  // Scales the size by the leaf's scale factor before storing it.
  void SetSize(double width, double height) override;
  void Arrange() override {}
  void Shrink() override;
  double GetScale() const { return FScale; }

 protected:
  double FScale = 1.0;
};

// A leaf that shows a text in a font of its own.
class ECPFinalTextoLibre : public ECPFinal {
 public:
  ~ECPFinalTextoLibre() override;
  void BuildSymbols(TEquaVisor* visor) override;
  void Shrink() override;
  const QString& GetText() const { return FText; }
  TTextFont* GetFont() const { return FFont.get(); }

 protected:
  // Copies the font; the measured size is stored 2 narrower.
  ECPFinalTextoLibre(const QString& text, const TTextFont* font, double width, double height);

  QString FText;
  std::unique_ptr<TTextFont> FFont;
};

// A quoted text of the markup.
class ECPFinalTexto : public ECPFinalTextoLibre {
 public:
  ECPFinalTexto(const QString& text, const TTextFont* font, double width, double height);
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
};

// A named symbol: one character of its face ("Symbol") by its code.
class ECPFinalSimbolo : public ECPFinalTextoLibre {
 public:
  // The font is copied and given the face.
  ECPFinalSimbolo(uint16_t code, const QString& face, const TTextFont* font, double width, double height);
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  uint16_t GetCode() const { return FCode; }

 private:
  uint16_t FCode;
};

class ECPFinalNumero : public ECPFinal {
 public:
  ECPFinalNumero(int32_t value, const TTextFont* font, double width, double height);
  ~ECPFinalNumero() override;
  void BuildSymbols(TEquaVisor* visor) override;
  void Shrink() override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  int32_t GetValue() const { return FValue; }
  TTextFont* GetFont() const { return FFont.get(); }

 private:
  int32_t FValue;
  std::unique_ptr<TTextFont> FFont;
};

// ---- Composites ----

// Two operands side by side with an operator between them: ' ' (nothing drawn), '+', '-', '.' (a centred
// dot, written "*") or '='.
class ECPOperador : public ECPObject2 {
 public:
  ECPOperador(char op, std::unique_ptr<ECPObject> left, std::unique_ptr<ECPObject> right, const TTextFont* font);
  ~ECPOperador() override;
  void Arrange() override;
  double GetAxis() const override;
  void BuildSymbols(TEquaVisor* visor) override;
  void Shrink() override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  char GetOperator() const { return FOperator; }
  TTextFont* GetFont() const { return FFont.get(); }

 protected:
  void Place(double x, double y) override;

 private:
  char FOperator;
  std::unique_ptr<TTextFont> FFont;
};

// A function name in italics before its argument.
class ECPFuncion : public ECPObject2 {
 public:
  // A text leaf as name turns italic.
  ECPFuncion(std::unique_ptr<ECPObject> name, std::unique_ptr<ECPObject> argument);
  void Arrange() override;
  double GetAxis() const override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;

 protected:
  void Place(double x, double y) override;
};

// A fraction: numerator over denominator with a bar between them.
class ECPDivision : public ECPObject2 {
 public:
  ECPDivision(std::unique_ptr<ECPObject> numerator, std::unique_ptr<ECPObject> denominator);
  void Arrange() override;
  double GetAxis() const override;
  void BuildSymbols(TEquaVisor* visor) override;
  void Shrink() override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  int GetBarWidth() const { return FBarWidth; }

 protected:
  void Place(double x, double y) override;

 private:
  int32_t FBarWidth = 0;
};

// A root: the index (set small) in the crook of the radical sign, the radicand under its line.
class ECPRaiz : public ECPObject2 {
 public:
  ECPRaiz(std::unique_ptr<ECPObject> index, std::unique_ptr<ECPObject> radicand);
  void Arrange() override;
  double GetAxis() const override;
  void BuildSymbols(TEquaVisor* visor) override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;

 protected:
  void Place(double x, double y) override;
};

// An element in parentheses (kind 0), square brackets (1), braces (2) or vertical bars (3).
class ECPParentesis : public ECPObject1 {
 public:
  ECPParentesis(int kind, std::unique_ptr<ECPObject> element);
  void Arrange() override;
  void BuildSymbols(TEquaVisor* visor) override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  int GetKind() const { return FKind; }

 protected:
  void Place(double x, double y) override;

 private:
  int32_t FKind;
};

// An element with a mark above it: kind 0 an arrow to the right, 1 to the left, 2 a double arrow, 3 a bar,
// 4 a hat, 5 an arc; other kinds no mark.
class ECPSuper : public ECPObject1 {
 public:
  ECPSuper(int32_t kind, std::unique_ptr<ECPObject> element);
  void Arrange() override;
  double GetAxis() const override;
  void BuildSymbols(TEquaVisor* visor) override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  int32_t GetKind() const { return FKind; }

 protected:
  void Place(double x, double y) override;

 private:
  int32_t FKind;
};

// A base with a superscript and a subscript (both set small). Stored as superscript, subscript, base;
// child navigation runs base, superscript, subscript.
class ECPSupersub : public ECPObject3 {
 public:
  ECPSupersub(std::unique_ptr<ECPObject> base, std::unique_ptr<ECPObject> super, std::unique_ptr<ECPObject> sub);
  void Arrange() override;
  ECPObject* NextChild(const ECPObject* child) override;
  ECPObject* PrevChild(const ECPObject* child) override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;

 protected:
  void Place(double x, double y) override;

 private:
  ECPObject* Super() const { return FChildren[0].get(); }
  ECPObject* Sub() const { return FChildren[1].get(); }
  ECPObject* Base() const { return FChildren[2].get(); }
  // The children in navigation order.
  std::array<ECPObject*, 3> NavigationOrder() const { return {Base(), Super(), Sub()}; }
};

// A sum sign with its limits (set small) above and below, and its body.
class ECPSumatorio : public ECPObject3 {
 public:
  ECPSumatorio(std::unique_ptr<ECPObject> upper, std::unique_ptr<ECPObject> lower, std::unique_ptr<ECPObject> body);
  void Arrange() override;
  double GetAxis() const override;
  void BuildSymbols(TEquaVisor* visor) override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;

 protected:
  void Place(double x, double y) override;
};

// "lim" over the variable, an arrow and the value it tends to (both set small), then the expression.
class ECPLimite : public ECPObject3 {
 public:
  ECPLimite(std::unique_ptr<ECPObject> variable, std::unique_ptr<ECPObject> value,
            std::unique_ptr<ECPObject> expression, const TTextFont* font);
  ~ECPLimite() override;
  void Arrange() override;
  double GetAxis() const override;
  void BuildSymbols(TEquaVisor* visor) override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  TTextFont* GetFont() const { return FFont.get(); }

 protected:
  void Place(double x, double y) override;

 private:
  std::unique_ptr<TTextFont> FFont;
};

// An integral sign with its limits (set small) and the integrand. Its width follows the height the node
// had before each arrangement, so it settles over the arrangements of its construction.
class ECPIntegral : public ECPObject3 {
 public:
  ECPIntegral(std::unique_ptr<ECPObject> upper, std::unique_ptr<ECPObject> lower, std::unique_ptr<ECPObject> integrand);
  void Arrange() override;
  double GetAxis() const override;
  void BuildSymbols(TEquaVisor* visor) override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;

 protected:
  void Place(double x, double y) override;
};

// A grid of columns × rows elements, given row after row, with no gaps and no brackets of its own.
class ECPMatriz : public ECPObjectN {
 public:
  // The element count must be columns × rows.
  ECPMatriz(int32_t columns, int32_t rows, std::vector<std::unique_ptr<ECPObject>> elements);
  // Places the elements even at the same position.
  void SetPosition(double x, double y) override;
  void Arrange() override;
  void WriteMarkup(QByteArray& out) const override;
  std::unique_ptr<ECPObject> Clone() const override;
  int32_t GetColumns() const { return FColumns; }
  int32_t GetRows() const { return FRows; }

 protected:
  void Place(double x, double y) override;

 private:
  // Column widths and row heights (empty without elements).
  void CellSizes(std::vector<double>& widths, std::vector<double>& heights) const;

  int32_t FColumns;
  int32_t FRows;
};
