/*
 * Turns XML bytes into a tree of elements and a tree back into bytes. Loading pulls tokens from a
 * stream reader: LoadFromBytes handles what stands outside the root and hands the root's start tag
 * to ReadElement, which calls itself for nested elements and fills the tree in place. Saving walks
 * the same tree in WriteElement. A failed load leaves a message in FError and an empty root.
 */
#include "platform/xml/XmlDocument.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

bool TXmlElement::HasAttribute(const QString& name) const {
  return std::any_of(Attributes.begin(), Attributes.end(), [&](const TXmlAttribute& a) { return a.Name == name; });
}

QString TXmlElement::Attribute(const QString& name) const {
  for (const TXmlAttribute& a : Attributes)
    if (a.Name == name) return a.Value;
  return QString();
}

void TXmlElement::SetAttribute(const QString& name, const QString& value) {
  for (TXmlAttribute& a : Attributes) {
    if (a.Name == name) {
      a.Value = value;
      return;
    }
  }
  Attributes.push_back({name, value});
}

TXmlElement& TXmlElement::AddChild(const QString& name) {
  // This may move the other children in memory, so earlier references to them end here.
  // ReadElement can hold its reference because it finishes one child before adding the next.
  Children.emplace_back(name);
  return Children.back();
}

namespace {

// Reads the element whose start tag the reader stands on, through its end tag. False on a reader error or
// when the nesting goes deeper than allowed.
bool ReadElement(QXmlStreamReader& reader, TXmlElement& element, int depth, QString& error) {
  // The root has depth 1, so level 256 is still read and level 257 is refused. This also bounds
  // the recursion on the call stack.
  if (depth > TXmlDocument::kMaxDepth) {
    error = QStringLiteral("Elements are nested too deeply.");
    return false;
  }
  // The element keeps its local name without a prefix, while attributes below keep theirs: element
  // "a:b" becomes "b", attribute "c:d" stays "c:d".
  element.Name = reader.name().toString();
  for (const QXmlStreamAttribute& a : reader.attributes())
    element.Attributes.push_back({a.qualifiedName().toString(), a.value().toString()});
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        if (!ReadElement(reader, element.AddChild(QString()), depth + 1, error)) return false;
        break;
      case QXmlStreamReader::EndElement:
        // Nested calls consume their own end tags, so this one closes the current element.
        return true;
      case QXmlStreamReader::Characters:
        // Character data can arrive in pieces, split by children for instance: "a", a child, then
        // "b" gives "ab".
        element.Text += reader.text();
        break;
      case QXmlStreamReader::EntityReference:
        // An entity the reader did not expand is an external one: it is never fetched.
        error = QStringLiteral("Reference to external entity '%1'.").arg(reader.name().toString());
        return false;
      default:
        break;
    }
  }
  // The reader stopped early. The message stays empty, which tells the caller to take it from the
  // reader.
  return false;
}

void WriteElement(QXmlStreamWriter& writer, const TXmlElement& element) {
  writer.writeStartElement(element.Name);
  for (const TXmlAttribute& a : element.Attributes) writer.writeAttribute(a.Name, a.Value);
  // Text goes out as one run before the children, so its position between them is not kept.
  if (!element.Text.isEmpty()) writer.writeCharacters(element.Text);
  for (const TXmlElement& child : element.Children) WriteElement(writer, child);
  writer.writeEndElement();
}

}  // namespace

bool TXmlDocument::LoadFromBytes(const QByteArray& bytes) {
  FRoot = TXmlElement();
  FHasRoot = false;
  FError.clear();
  QXmlStreamReader reader(bytes);
  reader.setEntityExpansionLimit(kEntityExpansionLimit);
  bool read = false;
  while (!reader.atEnd() && FError.isEmpty()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (!ReadElement(reader, FRoot, 1, FError) && FError.isEmpty()) break;
      // The loop runs on to the end of the input, so faulty content after the root still fails the
      // load.
      read = FError.isEmpty();
    } else if (token == QXmlStreamReader::EntityReference) {
      FError = QStringLiteral("Reference to external entity '%1'.").arg(reader.name().toString());
    } else if (token == QXmlStreamReader::DTD) {
      // An external entity is never fetched, so a document that declares one cannot be read as meant.
      for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations()) {
        if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty()) {
          FError = QStringLiteral("The document declares the external entity '%1'.").arg(entity.name().toString());
          break;
        }
      }
    }
  }
  if (FError.isEmpty() && reader.hasError())
    FError = QStringLiteral("%1 (line %2, column %3)")
                 .arg(reader.errorString())
                 .arg(reader.lineNumber())
                 .arg(reader.columnNumber());
  if (FError.isEmpty() && !read) FError = QStringLiteral("The document has no root element.");
  if (!FError.isEmpty()) {
    // Drops what was read before the failure.
    FRoot = TXmlElement();
    return false;
  }
  FHasRoot = true;
  return true;
}

QByteArray TXmlDocument::SaveToBytes() const {
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  if (FHasRoot) WriteElement(writer, FRoot);
  writer.writeEndDocument();
  return bytes;
}

TXmlElement& TXmlDocument::SetRoot(const QString& name) {
  FRoot = TXmlElement(name);
  FHasRoot = true;
  return FRoot;
}
