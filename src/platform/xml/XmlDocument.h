// XML documents read whole into a tree of elements, and written back.
//
// Stands in for the platform's XML document interface: a document is loaded at once (the encoding taken
// from the document: UTF-8, UTF-16 or any code page the document declares, windows-1252 included), and its
// elements are walked by name, with their attributes in document order. A document that is not well formed
// gives no tree and the parser's message.
//
// Safe for outside documents: nothing is ever fetched. A document type declaration is allowed, but one that
// declares an external entity, or a reference to one, makes the document fail; internal entities expand up to a bounded number
// of characters, and elements nest at most kMaxDepth deep, so a small hostile document cannot make the
// reader grow without end.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct TXmlAttribute {
  QString Name;
  QString Value;
};

class TXmlElement {
 public:
  TXmlElement() = default;
  explicit TXmlElement(const QString& name) : Name(name) {}

  QString Name;
  std::vector<TXmlAttribute> Attributes;  // in document order
  std::vector<TXmlElement> Children;      // the child elements, in document order
  QString Text;                           // the character data directly inside the element

  bool HasAttribute(const QString& name) const;
  // The attribute's value; empty when the element has no such attribute.
  QString Attribute(const QString& name) const;
  // Sets an attribute, replacing one of that name.
  void SetAttribute(const QString& name, const QString& value);
  // Appends a new child element and returns it (valid until the next child is added).
  TXmlElement& AddChild(const QString& name);
};

class TXmlDocument {
 public:
  static constexpr int kMaxDepth = 256;
  static constexpr int kEntityExpansionLimit = 65536;  // characters

  // Reads the document; false, with the reason in Error() and no root, when it is not well formed or breaks
  // one of the limits.
  bool LoadFromBytes(const QByteArray& bytes);
  // The document as UTF-8 text with an XML declaration.
  QByteArray SaveToBytes() const;

  bool HasRoot() const { return FHasRoot; }
  TXmlElement& Root() { return FRoot; }
  const TXmlElement& Root() const { return FRoot; }
  // Makes a new root element of that name and returns it.
  TXmlElement& SetRoot(const QString& name);
  const QString& Error() const { return FError; }

 private:
  TXmlElement FRoot;
  bool FHasRoot = false;
  QString FError;
};
