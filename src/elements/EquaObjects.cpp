/*
 * Lays out an equation held as a tree and turns it into symbols to draw. Leaves hold a measured
 * size and a font; composites work out their size from their children in Arrange and position them
 * in Place. A size change climbs: SetSize calls the parent's Arrange, which goes through Settle to
 * its own SetSize, until a size stays the same or the root is reached. Positions run downwards,
 * from PlaceAt through Place. On the finished layout, BuildSymbols walks the tree and hands
 * symbols to the visor, while WriteMarkup writes the tree in prefix form.
 */
#include "elements/EquaObjects.h"

#include "common/TextFont.h"
#include "elements/EquaParser.h"
#include "elements/EquaSymbol.h"
#include "elements/EquaVisor.h"
#include "platform/rtl/Encoding.h"

#include <algorithm>
#include <cmath>

namespace {

// Adds through unsigned numbers, because overflow of signed ones is undefined in C++. The sum
// wraps instead: 2147483647 plus 1 gives -2147483648. Node counts and node numbers are added this
// way.
int32_t AddWrapped(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// A text symbol in a copy of the font.
void AddText(TEquaVisor* visor, const QString& text, const TTextFont* font, double x, double y, double size) {
  auto symbol = std::make_unique<TEquaSymbolTexto>(text, font);
  symbol->SetPosition(float(x), float(y));
  symbol->SetSize(size);
  visor->Add(std::move(symbol));
}

// A text symbol in a fresh font of the face.
void AddText(TEquaVisor* visor, const QString& text, const QString& face, double x, double y, double size) {
  auto symbol = std::make_unique<TEquaSymbolTexto>(text, face);
  symbol->SetPosition(float(x), float(y));
  symbol->SetSize(size);
  visor->Add(std::move(symbol));
}

void AddText(TEquaVisor* visor, char16_t code, const QString& face, double x, double y, double size) {
  AddText(visor, QString(QChar(code)), face, x, y, size);
}

// A line in the visor's colour.
void AddLine(TEquaVisor* visor, double penWidth, double x, double y, double length) {
  // The colour is read from the visor's font when the symbol is built. For a line, the size of the
  // symbol is its length, and the thickness goes to the constructor.
  auto line = std::make_unique<TEquaSymbolLinea>(visor->GetFont()->GetColor(), penWidth);
  line->SetPosition(float(x), float(y));
  line->SetSize(length);
  visor->Add(std::move(line));
}

// The string is made once, on the first call, and lives until the program ends, so callers may
// keep the reference, as ECPSuper::BuildSymbols does.
const QString& SymbolFace() {
  static const QString face = QStringLiteral("Symbol");
  return face;
}

}  // namespace

// ---- Symbols -----------------------------------------------------------------------------------------------

void TEquaSymbol::SetPosition(float x, float y) {
  FX = x;
  FY = y;
}

void TEquaSymbol::SetSize(double size) { FSize = size; }

// ---- Node base ---------------------------------------------------------------------------------------------

ECPObject::~ECPObject() = default;

void ECPObject::GetSize(double& width, double& height) const {
  width = FWidth;
  height = FHeight;
}

void ECPObject::GetPosition(double& x, double& y) const {
  x = FX;
  y = FY;
}

// The early return ends the climb towards the root: a parent is arranged again only when the size
// really changed. The new size is stored before the parent is told, because the parent's Arrange
// reads it through Width, Height and GetAxis.
void ECPObject::SetSize(double width, double height) {
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  if (FParent != nullptr) FParent->Arrange();
}

void ECPObject::SetPosition(double x, double y) {
  FX = x;
  FY = y;
}

// The axis is the distance from the node's top to the line on which neighbours are aligned. Half
// the height suits a plain leaf; a fraction or a sum overrides it, so that a sign beside it meets
// the bar or the middle of the big symbol.
double ECPObject::GetAxis() const { return FHeight / 2; }

void ECPObject::BuildSymbols(TEquaVisor* /*visor*/) {}

// Marks the node's box with two red lines of its width, one along the top and one along the
// bottom. The sides are not drawn.
void ECPObject::BuildFrame(TEquaVisor* visor) {
  for (double y : {FY, FY + FHeight}) {
    auto line = std::make_unique<TEquaSymbolLinea>(clRed, 1.0);
    line->SetPosition(float(FX), float(y));
    line->SetSize(FWidth);
    visor->Add(std::move(line));
  }
}

void ECPObject::Shrink() {}

// The left and top edges belong to the box, the right and bottom edges do not, so two boxes that
// touch cannot both claim a point. A box from 10 with width 5 takes x from 10 up to, but not
// including, 15. A node of zero width or height is never hit.
ECPObject* ECPObject::HitTest(double x, double y, bool /*deep*/) {
  return FX <= x && x < FX + FWidth && FY <= y && y < FY + FHeight ? this : nullptr;
}

ECPObject* ECPObject::NearestChild(double /*x*/, double /*y*/) { return this; }

ECPObject* ECPObject::FindByNumber(int32_t number) { return number == FNumber ? this : nullptr; }

ECPObject* ECPObject::GetParent() const { return FParent; }

ECPObject* ECPObject::NextChild(const ECPObject* /*child*/) { return nullptr; }

ECPObject* ECPObject::PrevChild(const ECPObject* /*child*/) { return nullptr; }

// A node without children refuses: it returns the old pointer, and the replacement is destroyed
// with the parameter.
ECPObject* ECPObject::ReplaceChild(ECPObject* old, std::unique_ptr<ECPObject> /*replacement*/) { return old; }

int32_t ECPObject::CountNodes() const { return 1; }

// Takes one number and returns the next free one, which the caller passes on to the following
// node.
int32_t ECPObject::Renumber(int32_t first) {
  FNumber = first;
  return AddWrapped(first, 1);
}

// ---- Composites --------------------------------------------------------------------------------------------

ECPComposite::ECPComposite(std::vector<std::unique_ptr<ECPObject>> children, TSearchOrder order)
    : FChildren(std::move(children)), FOrder(order) {
  // The parent links come first, since later size changes of the children climb through them; a
  // null child is not allowed. Renumber then counts this subtree from 0. When the node becomes a
  // child of a larger one, that constructor numbers the whole again, so a tree built bottom up
  // ends with consecutive numbers from its root.
  for (auto& child : FChildren) child->FParent = this;
  Renumber(0);
}

ECPComposite::~ECPComposite() = default;

void ECPComposite::Shrink() {
  for (auto& child : FChildren) child->Shrink();
}

// The composite's own box is tested first, so a child is not found at a point outside its parent.
// A deep search returns the innermost node under the point, or this composite when the point falls
// in a gap between the children.
ECPObject* ECPComposite::HitTest(double x, double y, bool deep) {
  if (ECPObject::HitTest(x, y, deep) == nullptr) return nullptr;
  if (!deep) return this;
  for (auto& child : FChildren)
    if (ECPObject* hit = child->HitTest(x, y, true)) return hit;
  return this;
}

// Compares squared distances to the centres of the children; the order is the same as with real
// distances, so no root is taken. On a tie the earlier child stays. Without children the result is
// null, unlike a leaf, which returns itself.
ECPObject* ECPComposite::NearestChild(double x, double y) {
  ECPObject* best = nullptr;
  double bestDistance = 0;
  for (auto& child : FChildren) {
    const double dx = child->FX + child->FWidth / 2 - x;
    const double dy = child->FY + child->FHeight / 2 - y;
    const double distance = dx * dx + dy * dy;
    if (best == nullptr || distance < bestDistance) {
      best = child.get();
      bestDistance = distance;
    }
  }
  return best;
}

ECPObject* ECPComposite::FindByNumber(int32_t number) {
  if (number == FNumber) return this;
  // Renumber gives a parent its number before its descendants, so a smaller number cannot lie
  // below this node and the whole branch is skipped.
  if (number < FNumber) return nullptr;
  // With unique numbers both directions find the same node. The order decides which one is found
  // when two nodes carry the same number, as can happen after ReplaceChild.
  if (FOrder == soForward) {
    for (auto& child : FChildren)
      if (ECPObject* found = child->FindByNumber(number)) return found;
  } else {
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it)
      if (ECPObject* found = (*it)->FindByNumber(number)) return found;
  }
  return nullptr;
}

// Compares pointers, not contents. The result is -1 for a node that is not a direct child, and for
// null.
int ECPComposite::IndexOf(const ECPObject* child) const {
  for (size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i].get() == child) return int(i);
  return -1;
}

// Null asks for the first child, so a walk can start with null and go on until null comes back. A
// node that is not a child here also gives null.
ECPObject* ECPComposite::NextChild(const ECPObject* child) {
  if (child == nullptr) return FChildren.empty() ? nullptr : FChildren.front().get();
  const int i = IndexOf(child);
  return i < 0 || i + 1 >= ChildCount() ? nullptr : Child(i + 1);
}

ECPObject* ECPComposite::PrevChild(const ECPObject* child) {
  if (child == nullptr) return FChildren.empty() ? nullptr : FChildren.back().get();
  const int i = IndexOf(child);
  // The test covers two cases: 0 is the first child, with nothing before it, and -1 is a node that
  // is not a child here.
  return i <= 0 ? nullptr : Child(i - 1);
}

// Returns the new child on success and the old pointer when nothing was done: old is null or not a
// child here, or there is no replacement. After a success the old child is destroyed, so the
// caller's pointer to it must not be used again. The numbers are left alone; FindByNumber needs a
// Renumber from the root before it can be relied on.
ECPObject* ECPComposite::ReplaceChild(ECPObject* old, std::unique_ptr<ECPObject> replacement) {
  const int i = old != nullptr ? IndexOf(old) : -1;
  if (i < 0 || !replacement) return old;
  FChildren[size_t(i)] = std::move(replacement);
  ECPObject* child = Child(i);
  // The link has to stand before Arrange, and later changes of the new child's size reach this
  // node through it.
  child->FParent = this;
  Arrange();
  return child;
}

int32_t ECPComposite::CountNodes() const {
  int32_t count = 1;
  for (const auto& child : FChildren) count = AddWrapped(count, child->CountNodes());
  return count;
}

// Numbers run parent first, then the children in storage order. Renumber(0) on an operator with
// two leaves gives 0 to the operator, 1 and 2 to the leaves, and returns 3.
int32_t ECPComposite::Renumber(int32_t first) {
  FNumber = first;
  int32_t next = AddWrapped(first, 1);
  for (auto& child : FChildren) next = child->Renumber(next);
  return next;
}

void ECPComposite::SetPosition(double x, double y) {
  // At an unchanged position the children are already where they belong, so the subtree is not
  // walked. When their sizes have changed, Settle calls PlaceAt directly and passes by this test.
  if (x == FX && y == FY) return;
  PlaceAt(x, y);
}

void ECPComposite::BuildSymbols(TEquaVisor* visor) {
  for (auto& child : FChildren) child->BuildSymbols(visor);
}

// Place runs before FX and FY are stored, so an override has to work from its arguments and not
// from those fields. It may read FWidth and FHeight, which Settle has set by then.
void ECPComposite::PlaceAt(double x, double y) {
  Place(x, y);
  FX = x;
  FY = y;
}

// The order matters. SetSize may make the parent arrange itself and move this node, so FX and FY
// are read after it. PlaceAt then runs even when neither size nor position changed, because the
// children may have changed inside a box of the same size.
void ECPComposite::Settle(double width, double height) {
  SetSize(width, height);
  PlaceAt(FX, FY);
}

// The copies keep the storage order and get their parent link when a new composite takes them
// over.
std::vector<std::unique_ptr<ECPObject>> ECPComposite::CloneChildren() const {
  std::vector<std::unique_ptr<ECPObject>> copies;
  copies.reserve(FChildren.size());
  for (const auto& child : FChildren) copies.push_back(child->Clone());
  return copies;
}

namespace {

// An initializer list cannot be used for this, since its elements are constant and a unique_ptr
// cannot be moved out of it. The fold pushes the nodes one by one from left to right, so the
// argument order becomes the child order.
template <class... T>
std::vector<std::unique_ptr<ECPObject>> Children(T&&... nodes) {
  std::vector<std::unique_ptr<ECPObject>> list;
  list.reserve(sizeof...(nodes));
  (list.push_back(std::move(nodes)), ...);
  return list;
}

}  // namespace

// This base and the next two hand their children to ECPComposite in the order of the parameters.
// That order fixes the numbering, and what A, B and C mean in the derived classes.
ECPObject1::ECPObject1(std::unique_ptr<ECPObject> child) : ECPComposite(Children(std::move(child)), soBackward) {}

ECPObject2::ECPObject2(std::unique_ptr<ECPObject> first, std::unique_ptr<ECPObject> second)
    : ECPComposite(Children(std::move(first), std::move(second)), soBackward) {}

ECPObject3::ECPObject3(std::unique_ptr<ECPObject> first, std::unique_ptr<ECPObject> second,
                       std::unique_ptr<ECPObject> third)
    : ECPComposite(Children(std::move(first), std::move(second), std::move(third)), soBackward) {}

// Takes a list of any length, even an empty one, and searches it forwards, while the bases with
// one to three children search backwards.
ECPObjectN::ECPObjectN(std::vector<std::unique_ptr<ECPObject>> children)
    : ECPComposite(std::move(children), soForward) {}

// ---- Leaves ------------------------------------------------------------------------------------------------

void ECPFinal::SetSize(double width, double height) { ECPObject::SetSize(width * FScale, height * FScale); }

// FWidth and FHeight already contain the scale, so they are divided by the old one before SetSize
// multiplies them by the new one. A width of 40 at scale 1 becomes 30; the next call takes 30 /
// 0.75 = 40 times 0.5625, which is 22.5. FScale must be changed before SetSize, which reads it and
// may arrange the parent.
void ECPFinal::Shrink() {
  const double scale = FScale;
  FScale = 0.75 * scale;
  SetSize(FWidth / scale, FHeight / scale);
}

ECPFinalTextoLibre::ECPFinalTextoLibre(const QString& text, const TTextFont* font, double width, double height)
    : FText(text), FFont(std::make_unique<TTextFont>(font)) {
  // Two pixels come off the measured width, so at scale 1 a text measured as 30 by 16 takes a box
  // of 28 by 16. A number leaf keeps its full width.
  SetSize(width - 2, height);
}

ECPFinalTextoLibre::~ECPFinalTextoLibre() = default;

void ECPFinalTextoLibre::BuildSymbols(TEquaVisor* visor) { AddText(visor, FText, FFont.get(), FX, FY, FFont->GetSize()); }

void ECPFinalTextoLibre::Shrink() {
  ECPFinal::Shrink();
  // The font follows the box by the same factor, so that the drawn text still fits it. The leaf
  // owns its font, and other leaves keep theirs.
  FFont->SetSize(FFont->GetSize() * 0.75f);
}

ECPFinalTexto::ECPFinalTexto(const QString& text, const TTextFont* font, double width, double height)
    : ECPFinalTextoLibre(text, font, width, height) {}

void ECPFinalTexto::WriteMarkup(QByteArray& out) const {
  out += '\'';
  out += AnsiEncode(FText);
  out += '\'';
}

// A copy is made as the parser makes a leaf, with the current size as the measured one.
std::unique_ptr<ECPObject> ECPFinalTexto::Clone() const {
  return std::make_unique<ECPFinalTexto>(FText, FFont.get(), FWidth, FHeight);
}

ECPFinalSimbolo::ECPFinalSimbolo(uint16_t code, const QString& face, const TTextFont* font, double width,
                                 double height)
    : ECPFinalTextoLibre(QString(QChar(code)), font, width, height), FCode(code) {
  // Changes the face in the leaf's own copy, not in the caller's font. The box is not affected, as
  // the size was measured by the caller and passed in.
  FFont->SetFace(face);
}

// The markup holds the symbol's name, not its code. A code that the table does not know gives an
// empty name: g''.
void ECPFinalSimbolo::WriteMarkup(QByteArray& out) const {
  out += "g'";
  if (const TEquaSymbolName* entry = FindEquaSymbolByCode(FCode)) out += entry->Name;
  out += '\'';
}

std::unique_ptr<ECPObject> ECPFinalSimbolo::Clone() const {
  return std::make_unique<ECPFinalSimbolo>(FCode, FFont->GetFace(), FFont.get(), FWidth, FHeight);
}

ECPFinalNumero::ECPFinalNumero(int32_t value, const TTextFont* font, double width, double height)
    : FValue(value), FFont(std::make_unique<TTextFont>(font)) {
  SetSize(width, height);
}

ECPFinalNumero::~ECPFinalNumero() = default;

void ECPFinalNumero::BuildSymbols(TEquaVisor* visor) {
  AddText(visor, QString::number(FValue), FFont.get(), FX, FY, FFont->GetSize());
}

void ECPFinalNumero::Shrink() {
  ECPFinal::Shrink();
  FFont->SetSize(FFont->GetSize() * 0.75f);
}

// The digits follow a hash sign without quotes, and a negative value keeps its minus sign: #-5.
void ECPFinalNumero::WriteMarkup(QByteArray& out) const {
  out += '#';
  out += QByteArray::number(FValue);
}

std::unique_ptr<ECPObject> ECPFinalNumero::Clone() const {
  return std::make_unique<ECPFinalNumero>(FValue, FFont.get(), FWidth, FHeight);
}

// ---- Operator ----------------------------------------------------------------------------------------------

ECPOperador::ECPOperador(char op, std::unique_ptr<ECPObject> left, std::unique_ptr<ECPObject> right,
                         const TTextFont* font)
    : ECPObject2(std::move(left), std::move(right)), FOperator(op), FFont(std::make_unique<TTextFont>(font)) {
  // Called here and not in the base constructor, where a virtual call would not reach this class
  // yet and the font would not exist.
  Arrange();
}

ECPOperador::~ECPOperador() = default;

// The operand whose axis lies deeper decides, since Place moves the other one down to meet it.
double ECPOperador::GetAxis() const { return std::max(A()->GetAxis(), B()->GetAxis()); }

// Adds the largest part above the axis to the largest part below it. With a left operand 20 high,
// axis 10, and a right one 40 high, axis 25, the height is 25 + max(10, 15) = 40. Taking the
// taller operand alone would be too little when the axes differ.
void ECPOperador::Arrange() {
  const double aA = A()->GetAxis(), aB = B()->GetAxis();
  const double m = std::max(aA, aB);
  const double height = m + std::max(A()->Height() - aA, B()->Height() - aB);
  double width = A()->Width() + B()->Width();
  // A blank operator stands for two operands side by side, with neither a gap nor a sign. Any
  // other sign gets a gap as wide as the font size.
  if (FOperator != ' ') width += FFont->GetSize();
  Settle(width, height);
}

// Lowers each operand by the distance its axis lacks: in a pair with axes 10 and 25 the left one
// goes down by 15. The right operand is set against the right edge, which leaves the gap for the
// sign between them.
void ECPOperador::Place(double x, double y) {
  const double aA = A()->GetAxis(), aB = B()->GetAxis();
  const double m = std::max(aA, aB);
  A()->SetPosition(x, y + m - aA);
  B()->SetPosition(x + FWidth - B()->Width(), y + m - aB);
}

void ECPOperador::BuildSymbols(TEquaVisor* visor) {
  if (FOperator != ' ') {
    const double f = FFont->GetSize();
    // The offsets centre the glyph on the axis and in the gap. They are subtracted below, so a
    // negative dx moves the sign to the right. They grow linearly from their value at size 10: for
    // a plus sign dy is 7 at size 10 and 14 at size 20. An operator without a case is drawn with
    // no correction.
    double dx = 0, dy = 0;
    switch (FOperator) {
      case '+':
      case '=':
        dy = 0.7 * (f - 10) + 7;
        dx = 0.1 * (f - 10) + 0.5;
        break;
      case '-':
        dy = 0.8 * (f - 10) + 8.2;
        dx = -1 - 0.1 * (f - 10);
        break;
      case '.':
        dy = 1.1 * (f - 10) + 11;
        dx = -2;
        break;
      default:
        break;
    }
    AddText(visor, QString(QChar::fromLatin1(FOperator)), FFont.get(), FX + A()->Width() - dx, FY + GetAxis() - dy, f);
  }
  ECPComposite::BuildSymbols(visor);
}

// The gap of the operator keeps the size it had at the last arrangement, made while the operands shrank.
void ECPOperador::Shrink() {
  ECPComposite::Shrink();
  FFont->SetSize(FFont->GetSize() * 0.75f);
}

// Prefix form: the sign comes first and then both operands, so no brackets are needed for
// precedence. The sum of 'a' and 'b' becomes +'a''b'. The product sign is a dot in memory and an
// asterisk in the markup.
void ECPOperador::WriteMarkup(QByteArray& out) const {
  out += FOperator == '.' ? '*' : FOperator;
  A()->WriteMarkup(out);
  B()->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPOperador::Clone() const {
  auto left = A()->Clone();
  auto right = B()->Clone();
  return std::make_unique<ECPOperador>(FOperator, std::move(left), std::move(right), FFont.get());
}

// ---- Function ----------------------------------------------------------------------------------------------

ECPFuncion::ECPFuncion(std::unique_ptr<ECPObject> name, std::unique_ptr<ECPObject> argument)
    : ECPObject2(std::move(name), std::move(argument)) {
  // Only a text or symbol leaf is set in italics; a composite name keeps its look. The width was
  // measured before and does not change.
  if (auto* text = dynamic_cast<ECPFinalTextoLibre*>(A())) text->GetFont()->SetItalic(true);
  Arrange();
}

double ECPFuncion::GetAxis() const { return std::max(A()->GetAxis(), B()->GetAxis()); }

// Works like the operator, with both parts on a common axis, but the argument follows the name
// without a gap.
void ECPFuncion::Arrange() {
  const double aN = A()->GetAxis(), aA = B()->GetAxis();
  const double m = std::max(aN, aA);
  Settle(A()->Width() + B()->Width(), m + std::max(A()->Height() - aN, B()->Height() - aA));
}

void ECPFuncion::Place(double x, double y) {
  const double aN = A()->GetAxis(), aA = B()->GetAxis();
  const double m = std::max(aN, aA);
  A()->SetPosition(x, y + m - aN);
  B()->SetPosition(x + A()->Width(), y + m - aA);
}

void ECPFuncion::WriteMarkup(QByteArray& out) const {
  out += 'f';
  A()->WriteMarkup(out);
  B()->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPFuncion::Clone() const {
  auto name = A()->Clone();
  auto argument = B()->Clone();
  return std::make_unique<ECPFuncion>(std::move(name), std::move(argument));
}

// ---- Fraction ----------------------------------------------------------------------------------------------

ECPDivision::ECPDivision(std::unique_ptr<ECPObject> numerator, std::unique_ptr<ECPObject> denominator)
    : ECPObject2(std::move(numerator), std::move(denominator)) {
  Arrange();
  // No layout method reads the bar's thickness, so it can be set after Arrange.
  FBarWidth = 2;
}

// The axis runs through the bar, in the middle of the gap between the two parts, so a sign next to
// the fraction is level with the bar.
double ECPDivision::GetAxis() const { return A()->Height() + 0.05 * FWidth; }

// The bar overhangs the wider part by 5 percent on both sides, and the gap is a tenth of the
// width. A numerator of 40 by 20 over a denominator of 60 by 20 gives a width of 66, a height of
// 46.6 and an axis at 23.3.
void ECPDivision::Arrange() {
  const double width = 1.1 * std::max(A()->Width(), B()->Width());
  Settle(width, A()->Height() + B()->Height() + 0.1 * width);
}

void ECPDivision::Place(double x, double y) {
  A()->SetPosition(x + (FWidth - A()->Width()) / 2, y);
  B()->SetPosition(x + (FWidth - B()->Width()) / 2, y + A()->Height() + 0.1 * FWidth);
}

void ECPDivision::BuildSymbols(TEquaVisor* visor) {
  AddLine(visor, FBarWidth, FX, FY + A()->Height() + 0.05 * FWidth, FWidth);
  ECPComposite::BuildSymbols(visor);
}

void ECPDivision::Shrink() {
  ECPComposite::Shrink();
  // The thickness is set, not scaled: however often the fraction shrinks, the bar stays at 1.
  FBarWidth = 1;
}

void ECPDivision::WriteMarkup(QByteArray& out) const {
  out += 'd';
  A()->WriteMarkup(out);
  B()->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPDivision::Clone() const {
  auto numerator = A()->Clone();
  auto denominator = B()->Clone();
  return std::make_unique<ECPDivision>(std::move(numerator), std::move(denominator));
}

// ---- Root --------------------------------------------------------------------------------------------------

ECPRaiz::ECPRaiz(std::unique_ptr<ECPObject> index, std::unique_ptr<ECPObject> radicand)
    : ECPObject2(std::move(index), std::move(radicand)) {
  // Both children must be in place here, because a change of the index's size climbs to this
  // node's Arrange at once. The explicit call after it covers an index whose size did not change.
  A()->Shrink();
  Arrange();
}

// Place puts the radicand's centre at 0.53 of the height; this adds the distance from that centre
// to the radicand's own axis, so the contents of the root line up with what stands outside.
double ECPRaiz::GetAxis() const { return B()->GetAxis() - B()->Height() / 2 + 0.53 * FHeight; }

// The last term keeps 0.4 of the height at least as large as the index in both directions, which
// Place relies on. A radicand of 50 by 40 with an index of 8 by 12 gives the height max(1.03 * 40,
// 2.5 * 12) = 41.2 and the width 16.48 + 50 + 10.3 = 76.78.
void ECPRaiz::Arrange() {
  const double wI = A()->Width(), hI = A()->Height();
  const double height = std::max(1.03 * std::max(B()->Height(), 2 * hI), 2.5 * std::max(wI, hI));
  Settle(std::max(wI, 0.4 * height) + B()->Width() + 0.25 * height, height);
}

// The index ends at 0.4 of the height, both to the right and downwards, and Arrange made the
// height large enough for it not to stick out at the left or the top. The radicand starts 0.2 of
// the height further on, leaving 0.05 free at the right edge.
void ECPRaiz::Place(double x, double y) {
  const double h = FHeight, wI = A()->Width();
  A()->SetPosition(x + 0.4 * h - wI, y + 0.4 * h - A()->Height());
  B()->SetPosition(x + std::max(wI, 0.4 * h) + 0.2 * h, y + 0.53 * h - B()->Height() / 2);
}

// The radical sign comes from the Symbol font and scales with the height. The line continues it
// over the radicand, from 0.52 of the height to the right edge of the box.
void ECPRaiz::BuildSymbols(TEquaVisor* visor) {
  const double h = FHeight;
  AddText(visor, u'\xD6', SymbolFace(), FX - 0.2 * h, FY - 0.1 * h, 0.8 * h);
  AddLine(visor, 0.05 * h, FX + 0.52 * h, FY + 0.02 * h, FWidth - 0.52 * h);
  ECPComposite::BuildSymbols(visor);
}

void ECPRaiz::WriteMarkup(QByteArray& out) const {
  out += 'q';
  A()->WriteMarkup(out);
  B()->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPRaiz::Clone() const {
  auto index = A()->Clone();
  auto radicand = B()->Clone();
  return std::make_unique<ECPRaiz>(std::move(index), std::move(radicand));
}

// ---- Brackets ----------------------------------------------------------------------------------------------

ECPParentesis::ECPParentesis(int kind, std::unique_ptr<ECPObject> element)
    : ECPObject1(std::move(element)), FKind(kind) {
  Arrange();
}

// Kinds 1 and 3 add a fixed margin, which doubles at the sides once the box is 30 high: for kind 1
// an element 19 high gives 29 and 10 more width, one 20 high gives 30 and 20 more. The other kinds
// grow in proportion, with at least 20 each way: an element 20 high gives a height of 30 and 18
// more width.
void ECPParentesis::Arrange() {
  const double wE = E()->Width(), hE = E()->Height();
  double width, height;
  switch (FKind) {
    case 1:
      height = hE + 10;
      width = height >= 30 ? wE + 20 : wE + 10;
      break;
    case 3:
      height = hE + 4;
      width = height >= 30 ? wE + 8 : wE + 4;
      break;
    default:
      height = std::max(1.5 * hE, 20.0);
      width = std::max(0.6 * height + wE, 20.0);
      break;
  }
  Settle(width, height);
}

void ECPParentesis::Place(double x, double y) {
  // This limit must match the one in Arrange. The offsets below are half of the margins added
  // there, so a different test would put the element off centre.
  const bool wide = FHeight >= 30;
  switch (FKind) {
    case 1:
      E()->SetPosition(x + (wide ? 10 : 5), y + 5);
      break;
    case 3:
      E()->SetPosition(x + (wide ? 4 : 2), y + 2);
      break;
    default:
      E()->SetPosition(x + (FWidth - E()->Width()) / 2, y + (FHeight - E()->Height()) / 2);
      break;
  }
}

// Kinds 0 and 2 use glyphs of a font, shifted and scaled with the height. Kinds 1 and 3 use drawn
// shapes, numbered 0 and 1 or 2 and 3 for left and right; the right one is placed on the box's
// right edge. A kind without a case gets no brackets, but its element is still drawn.
void ECPParentesis::BuildSymbols(TEquaVisor* visor) {
  const double h = FHeight;
  switch (FKind) {
    case 0: {
      static const QString face = QStringLiteral("Vuredev");
      AddText(visor, u'(', face, FX - 0.2 * h, FY - 0.1 * h, 0.65 * h);
      AddText(visor, u')', face, FX + FWidth - 0.5 * h, FY - 0.1 * h, 0.65 * h);
      break;
    }
    case 2: {
      static const QString face = QStringLiteral("EuroRoman");
      AddText(visor, u'{', face, FX - 0.18 * h, FY - 0.15 * h, 0.95 * h);
      AddText(visor, u'}', face, FX + FWidth - 0.45 * h, FY - 0.15 * h, 0.95 * h);
      break;
    }
    case 1:
    case 3:
      for (int side = 0; side < 2; ++side) {
        auto bracket = std::make_unique<TEquaSymbolMatriz>(FKind == 1 ? side : 2 + side, visor->GetFont()->GetColor());
        bracket->SetPosition(float(side == 0 ? FX : FX + FWidth), float(FY));
        bracket->SetSize(h);
        visor->Add(std::move(bracket));
      }
      break;
    default:
      break;
  }
  ECPComposite::BuildSymbols(visor);
}

// The number in the markup is one less than the kind, so kind 1 becomes c#0. Kind 0 has a letter
// of its own, which kinds without a case share.
void ECPParentesis::WriteMarkup(QByteArray& out) const {
  switch (FKind) {
    case 1: out += "c#0"; break;
    case 2: out += "c#1"; break;
    case 3: out += "c#2"; break;
    default: out += 'p'; break;
  }
  E()->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPParentesis::Clone() const { return std::make_unique<ECPParentesis>(FKind, E()->Clone()); }

// ---- Marks above -------------------------------------------------------------------------------------------

ECPSuper::ECPSuper(int32_t kind, std::unique_ptr<ECPObject> element) : ECPObject1(std::move(element)), FKind(kind) {
  Arrange();
}

// The mark takes its room above the element, so the axis moves down by that room. An element 20
// high with axis 10 under an arrow, 10 more, has its axis at 20 and stays level with its
// neighbours.
double ECPSuper::GetAxis() const { return FHeight - E()->Height() + E()->GetAxis(); }

// Arrows need at least 22 in width, because their heads are placed 22 from the right edge. For
// kinds 4 and 5 the room above grows with the element: a width of 50 gives 3 + 5 = 8.
void ECPSuper::Arrange() {
  const double wE = E()->Width(), hE = E()->Height();
  switch (FKind) {
    case 0:
    case 1:
    case 2:
      Settle(std::max(wE, 22.0), hE + 10);
      break;
    case 3:
      Settle(wE, hE + 4);
      break;
    case 4:
    case 5:
      Settle(wE, hE + 3 + 0.1 * wE);
      break;
    default:
      // No mark: the element's own size.
      Settle(wE, hE);
      break;
  }
}

// The element stands at the bottom, under the room for the mark, and in the middle when the
// minimum width makes the box wider than it.
void ECPSuper::Place(double x, double y) {
  E()->SetPosition(x + (FWidth - E()->Width()) / 2, y + FHeight - E()->Height());
}

void ECPSuper::BuildSymbols(TEquaVisor* visor) {
  const double x = FX, y = FY, w = FWidth;
  static const QString& face = SymbolFace();
  // An arrow is a line with a head from the Symbol font at one end or at both. The line stops 5
  // short of an end that has a head, so kind 2, with two heads, loses 10.
  switch (FKind) {
    case 0:
      AddLine(visor, 1, x, y + 5, w - 5);
      AddText(visor, u'\xAE', face, x + w - 22, y - 7.6, 12.5);
      break;
    case 1:
      AddLine(visor, 1, x + 5, y + 5, w - 5);
      AddText(visor, u'\xAC', face, x - 4, y - 7.6, 12.5);
      break;
    case 2:
      AddLine(visor, 1, x + 5, y + 5, w - 10);
      AddText(visor, u'\xAC', face, x - 4, y - 7.6, 12.5);
      AddText(visor, u'\xAE', face, x + w - 22, y - 7.6, 12.5);
      break;
    case 3:
      AddLine(visor, 1, x, y + 1, w);
      break;
    case 4:
    case 5: {
      // The height passed, 0.1 * w + 3, is the room that Arrange added above the element. The two
      // formulas have to change together, or the mark would run into the element.
      auto mark = std::make_unique<TEquaSymbolCapote>(FKind - 4, visor->GetFont()->GetColor(), 0.1 * w + 3);
      mark->SetPosition(float(x), float(y));
      mark->SetSize(w);
      visor->Add(std::move(mark));
      break;
    }
    default:
      break;
  }
  ECPComposite::BuildSymbols(visor);
}

void ECPSuper::WriteMarkup(QByteArray& out) const {
  out += "u#";
  out += QByteArray::number(FKind);
  E()->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPSuper::Clone() const { return std::make_unique<ECPSuper>(FKind, E()->Clone()); }

// ---- Scripts -----------------------------------------------------------------------------------------------

ECPSupersub::ECPSupersub(std::unique_ptr<ECPObject> base, std::unique_ptr<ECPObject> super,
                         std::unique_ptr<ECPObject> sub)
    : ECPObject3(std::move(super), std::move(sub), std::move(base)) {
  // The base class stores the superscript first, then the subscript and the base, although the
  // parameters start with the base. Both scripts are drawn a step smaller, and their shrinking can
  // already call Arrange, which reads all three.
  Super()->Shrink();
  Sub()->Shrink();
  Arrange();
}

// The scripts overlap the height of the base and add only a part of their own. With a base 24 high
// and scripts 12 high, the height is 4 + 3 + 24 = 31. The scripts share one column, as wide as the
// wider of them.
void ECPSupersub::Arrange() {
  const double height = Super()->Height() / 3 + Sub()->Height() / 4 + Base()->Height();
  Settle(std::max(Super()->Width(), Sub()->Width()) + Base()->Width(), height);
}

// The superscript touches the top and the subscript the bottom, both right of the base, which is
// centred in the height. In a box 31 high, scripts of 12 take 0 to 12 and 19 to 31, and a base of
// 24 starts at 3.5.
void ECPSupersub::Place(double x, double y) {
  const double wB = Base()->Width();
  Super()->SetPosition(x + wB, y);
  Sub()->SetPosition(x + wB, y + FHeight - Sub()->Height());
  Base()->SetPosition(x, y + (FHeight - Base()->Height()) / 2);
}

// Walks in the order of NavigationOrder instead of the storage order that the inherited version
// uses. The last child and an unknown node both give null.
ECPObject* ECPSupersub::NextChild(const ECPObject* child) {
  const auto order = NavigationOrder();
  if (child == nullptr) return order[0];
  for (size_t i = 0; i + 1 < order.size(); ++i)
    if (order[i] == child) return order[i + 1];
  return nullptr;
}

ECPObject* ECPSupersub::PrevChild(const ECPObject* child) {
  const auto order = NavigationOrder();
  if (child == nullptr) return order[2];
  // Starts at 1, so that the first child, which has nothing before it, falls through to null.
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i] == child) return order[i - 1];
  return nullptr;
}

// Written in the order of the constructor's parameters, base first. A loop over FChildren would
// put the base last and change the meaning.
void ECPSupersub::WriteMarkup(QByteArray& out) const {
  out += 'r';
  Base()->WriteMarkup(out);
  Super()->WriteMarkup(out);
  Sub()->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPSupersub::Clone() const {
  auto super = Super()->Clone();
  auto sub = Sub()->Clone();
  auto base = Base()->Clone();
  return std::make_unique<ECPSupersub>(std::move(base), std::move(super), std::move(sub));
}

// ---- Sum ---------------------------------------------------------------------------------------------------

ECPSumatorio::ECPSumatorio(std::unique_ptr<ECPObject> upper, std::unique_ptr<ECPObject> lower,
                           std::unique_ptr<ECPObject> body)
    : ECPObject3(std::move(upper), std::move(lower), std::move(body)) {
  // Both limits are drawn a step smaller; the body keeps its size.
  A()->Shrink();
  B()->Shrink();
  Arrange();
}

namespace {

// The band of the sign in a sum of the height, and the width of the limits' column.
struct TSumBand {
  double Band;
  double Column;
};

TSumBand SumBand(const ECPObject* upper, const ECPObject* lower, double band) {
  return {band, std::max(std::max(upper->Width(), lower->Width()), 0.8 * band)};
}

}  // namespace

// The middle of the band between the two limits, on which the body is centred as well.
double ECPSumatorio::GetAxis() const { return A()->Height() + (FHeight - A()->Height() - B()->Height()) / 2; }

// The body may reach into the rows of the limits, as it stands beside them. Being centred on the
// band, it can pass it by the smaller limit on both sides, hence twice the minimum. A body 50 high
// with limits of 10 and 14 gives a band of 30 and a height of 54; the band is at least 20.
void ECPSumatorio::Arrange() {
  const double hU = A()->Height(), hL = B()->Height();
  const TSumBand band = SumBand(A(), B(), std::max(C()->Height() - 2 * std::min(hU, hL), 20.0));
  Settle(band.Column + C()->Width(), hU + hL + band.Band);
}

void ECPSumatorio::Place(double x, double y) {
  const double hU = A()->Height(), hL = B()->Height();
  // Gets the band back from the settled height instead of repeating the maximum in Arrange.
  const TSumBand band = SumBand(A(), B(), FHeight - hU - hL);
  A()->SetPosition(x + (band.Column - A()->Width()) / 2, y);
  B()->SetPosition(x + (band.Column - B()->Width()) / 2, y + FHeight - hL);
  C()->SetPosition(x + band.Column, y + hU + band.Band / 2 - C()->Height() / 2);
}

void ECPSumatorio::BuildSymbols(TEquaVisor* visor) {
  const double hU = A()->Height();
  const TSumBand band = SumBand(A(), B(), FHeight - hU - B()->Height());
  // The sign's font size is cut to a whole number, and its position is worked out from the same
  // cut value.
  const double k = std::trunc(band.Band);
  AddText(visor, u'S', SymbolFace(), FX + band.Column / 2 - 0.6 * k, FY + hU - 0.4 * k, k);
  ECPComposite::BuildSymbols(visor);
}

void ECPSumatorio::WriteMarkup(QByteArray& out) const {
  out += 's';
  for (const auto& child : FChildren) child->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPSumatorio::Clone() const {
  auto c = CloneChildren();
  return std::make_unique<ECPSumatorio>(std::move(c[0]), std::move(c[1]), std::move(c[2]));
}

// ---- Limit -------------------------------------------------------------------------------------------------

ECPLimite::ECPLimite(std::unique_ptr<ECPObject> variable, std::unique_ptr<ECPObject> value,
                     std::unique_ptr<ECPObject> expression, const TTextFont* font)
    : ECPObject3(std::move(variable), std::move(value), std::move(expression)),
      FFont(std::make_unique<TTextFont>(font)) {
  // The font is already set by the initialisers, which matters because shrinking a limit can call
  // Arrange, and Arrange reads the font size.
  A()->Shrink();
  B()->Shrink();
  Arrange();
}

ECPLimite::~ECPLimite() = default;

// The axis is that of the expression, which stands at the top of the box; the row under the word
// lim does not count.
double ECPLimite::GetAxis() const { return C()->GetAxis(); }

void ECPLimite::Arrange() {
  const double f = FFont->GetSize();
  const double aE = C()->GetAxis();
  const double m = std::max(A()->Height(), B()->Height());
  // The part above the lower row: down to the expression's axis, then 2 and half a line more. What
  // the expression needs below that point can be negative when it is short, and then the row
  // decides. With font size 16, an expression 24 high with axis 12 and a row of 12, the height is
  // 22 + max(12, 2) = 34.
  const double up = aE + 2 + f / 2;
  const double down = C()->Height() - aE - 2 - f / 2;
  Settle(A()->Width() + B()->Width() + C()->Width() + f, up + std::max(m, down));
}

void ECPLimite::Place(double x, double y) {
  const double f = FFont->GetSize();
  const double m = std::max(A()->Height(), B()->Height());
  // The centre line of the lower row, on which the variable and the value are both centred. In the
  // example of Arrange it lies at 22 + 6 = 28. The gap of one font size between them is left for
  // the arrow.
  const double row = y + C()->GetAxis() + 2 + f / 2 + m / 2;
  const double wV = A()->Width();
  A()->SetPosition(x, row - A()->Height() / 2);
  B()->SetPosition(x + wV + f, row - B()->Height() / 2);
  C()->SetPosition(x + wV + B()->Width() + f, y);
}

void ECPLimite::BuildSymbols(TEquaVisor* visor) {
  const double f = FFont->GetSize();
  const double aE = C()->GetAxis();
  const double m = std::max(A()->Height(), B()->Height());
  const double wV = A()->Width();
  static const QString lim = QStringLiteral("lim");
  static const QString arrowFace = QStringLiteral("Wingdings 3");
  // The word is centred over the variable, the arrow and the value together, taken to be about two
  // font sizes wide. The arrow is a letter of a symbol face, placed in the gap after the variable.
  AddText(visor, lim, FFont.get(), FX + (wV + B()->Width() - f) / 2 + 1, FY + aE - 0.75 * f, f);
  AddText(visor, u'g', arrowFace, FX + wV + 2 - f / 2, FY + aE + m / 2 - 0.1 * (f - 10) - 1, f);
  ECPComposite::BuildSymbols(visor);
}

void ECPLimite::WriteMarkup(QByteArray& out) const {
  out += 'l';
  for (const auto& child : FChildren) child->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPLimite::Clone() const {
  auto c = CloneChildren();
  return std::make_unique<ECPLimite>(std::move(c[0]), std::move(c[1]), std::move(c[2]), FFont.get());
}

// ---- Integral ----------------------------------------------------------------------------------------------

ECPIntegral::ECPIntegral(std::unique_ptr<ECPObject> upper, std::unique_ptr<ECPObject> lower,
                         std::unique_ptr<ECPObject> integrand)
    : ECPObject3(std::move(upper), std::move(lower), std::move(integrand)) {
  A()->Shrink();
  B()->Shrink();
  Arrange();
}

// The integrand starts right under the upper limit's row, so its axis is that far lower than its
// own.
double ECPIntegral::GetAxis() const { return A()->Height() + C()->GetAxis(); }

void ECPIntegral::Arrange() {
  // The width follows the height from before this arrangement (0 before the first).
  const double g0 = 0.75 * (FHeight - A()->GetAxis() - B()->GetAxis());
  const double width =
      std::max({A()->Width() + 0.5 * g0, B()->Width() + 0.33 * g0, C()->Width() + 0.4 * g0});
  Settle(width, A()->Height() + B()->Height() + C()->Height());
}

// Arrange has stored the new height by now, so g follows the current box. With a height of 60 and
// limit axes of 6 each, g is 36: the upper limit starts at 18, the lower at 11.88 and the
// integrand at 14.4, following the slant of the sign.
void ECPIntegral::Place(double x, double y) {
  const double g = 0.75 * (FHeight - A()->GetAxis() - B()->GetAxis());
  A()->SetPosition(x + 0.5 * g, y);
  B()->SetPosition(x + 0.33 * g, y + FHeight - B()->Height());
  C()->SetPosition(x + 0.4 * g, y + A()->Height());
}

// The sign takes the same g as Place for its font size, so it and the three offsets scale
// together.
void ECPIntegral::BuildSymbols(TEquaVisor* visor) {
  const double g = 0.75 * (FHeight - A()->GetAxis() - B()->GetAxis());
  AddText(visor, u'\xF2', SymbolFace(), FX - 0.1 * g, FY + A()->GetAxis() - 0.13 * g, g);
  ECPComposite::BuildSymbols(visor);
}

void ECPIntegral::WriteMarkup(QByteArray& out) const {
  out += 'i';
  for (const auto& child : FChildren) child->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPIntegral::Clone() const {
  auto c = CloneChildren();
  return std::make_unique<ECPIntegral>(std::move(c[0]), std::move(c[1]), std::move(c[2]));
}

// ---- Matrix ------------------------------------------------------------------------------------------------

ECPMatriz::ECPMatriz(int32_t columns, int32_t rows, std::vector<std::unique_ptr<ECPObject>> elements)
    : ECPObjectN(std::move(elements)), FColumns(columns), FRows(rows) {
  Arrange();
}

// The elements run row by row: number k stands in column k % FColumns and row k / FColumns. Five
// elements in three columns give (5 + 2) / 3 = 2 rows, the last one not full. The row count comes
// from the elements; FRows is not used for the layout.
void ECPMatriz::CellSizes(std::vector<double>& widths, std::vector<double>& heights) const {
  widths.clear();
  heights.clear();
  // Both lists stay empty here, which also keeps a column count of zero out of the divisions
  // below. The matrix then measures 0 by 0.
  if (FChildren.empty() || FColumns <= 0) return;
  // Every column holds an element once there is one, so no more columns than elements are made.
  const size_t columns = std::min(size_t(FColumns), FChildren.size());
  widths.assign(columns, 0.0);
  heights.assign((FChildren.size() + size_t(FColumns) - 1) / size_t(FColumns), 0.0);
  for (size_t k = 0; k < FChildren.size(); ++k) {
    const ECPObject* e = FChildren[k].get();
    double& w = widths[k % size_t(FColumns)];
    double& h = heights[k / size_t(FColumns)];
    w = std::max(w, e->Width());
    h = std::max(h, e->Height());
  }
}

void ECPMatriz::Arrange() {
  std::vector<double> widths, heights;
  CellSizes(widths, heights);
  double width = 0, height = 0;
  for (double w : widths) width += w;
  for (double h : heights) height += h;
  Settle(width, height);
}

// Places the cells even at an unchanged position, where the inherited version would return.
void ECPMatriz::SetPosition(double x, double y) { PlaceAt(x, y); }

void ECPMatriz::Place(double x, double y) {
  std::vector<double> widths, heights;
  CellSizes(widths, heights);
  // Without columns there is nothing to place, and the remainder by FColumns below would divide by
  // zero.
  if (widths.empty()) return;
  // Centres of the columns and rows.
  std::vector<double> centreX(widths.size()), centreY(heights.size());
  // Adds up the sizes before each column and takes half of its own: widths of 10 and 30 give
  // centres at 5 and 25. The rows work the same way, so an element smaller than its cell sits in
  // the middle of it.
  double before = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    centreX[i] = before + widths[i] / 2;
    before += widths[i];
  }
  before = 0;
  for (size_t j = 0; j < heights.size(); ++j) {
    centreY[j] = before + heights[j] / 2;
    before += heights[j];
  }
  for (size_t k = 0; k < FChildren.size(); ++k) {
    ECPObject* e = FChildren[k].get();
    e->SetPosition(x + centreX[k % size_t(FColumns)] - e->Width() / 2, y + centreY[k / size_t(FColumns)] - e->Height() / 2);
  }
}

// Columns come before rows, and the elements follow row by row: a matrix of 3 columns and 2 rows
// starts with m#3#2. The row count is written as it was given.
void ECPMatriz::WriteMarkup(QByteArray& out) const {
  out += "m#";
  out += QByteArray::number(FColumns);
  out += '#';
  out += QByteArray::number(FRows);
  for (const auto& child : FChildren) child->WriteMarkup(out);
}

std::unique_ptr<ECPObject> ECPMatriz::Clone() const {
  return std::make_unique<ECPMatriz>(FColumns, FRows, CloneChildren());
}
