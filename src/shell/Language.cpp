/*
 * Fills a keyed table of interface texts and fonts from up to two sources. LoadFromQuery copies a
 * blob into a memory stream for LoadFromXml, which adds one item per recognised element and then
 * calls LoadBuiltIn. AddText and AddFont leave an existing key alone, so the source loaded first
 * wins and the built-in pass has to come last. Texts and fonts share one key space, and the
 * lookups tell them apart by their dynamic type.
 */
#include "shell/Language.h"

#include "common/ListObject.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/MainStyleList.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDocument.h"

#include <QByteArray>

#include <memory>

namespace {

constexpr int SResLanguageError = 32866;  // "Language File Error"

// An attribute read as a boolean: "true", "false", "1", "0" or "-1" in any letter case; a missing or empty
// attribute is false.
bool BoolAttribute(const TXmlElement& element, const QString& name) {
  const QString value = element.Attribute(name).trimmed();
  if (value.isEmpty()) return false;
  if (value.compare(u"true", Qt::CaseInsensitive) == 0 || value == u"1" || value == u"-1") return true;
  if (value.compare(u"false", Qt::CaseInsensitive) == 0 || value == u"0") return false;
  // Any other word, such as "yes", raises; LoadFromXml catches that around its whole loop, so the
  // elements after the faulty one are not read.
  throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(value));
}

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Reads from the stream's current position, not from its start: with size 100 and position 40 it
// returns 60 bytes. A null stream, or one already at its end, gives an empty array.
QByteArray ReadRest(TStream* stream) {
  QByteArray bytes;
  if (stream == nullptr) return bytes;
  const int64_t rest = stream->GetSize() - stream->GetPosition();
  if (rest <= 0) return bytes;
  bytes.resize(static_cast<qsizetype>(rest));
  stream->ReadBuffer(bytes.data(), rest);
  return bytes;
}

}  // namespace

// ----- items -----

void TLanguageText::ReadXml(const TXmlElement& element) {
  Text = element.Attribute(QStringLiteral("text"));
  FontKey = element.Attribute(QStringLiteral("font"));
}

void TLanguageText::WriteXml(TXmlElement& parent, const QString& key) const {
  TXmlElement& e = parent.AddChild(QStringLiteral("String"));
  e.SetAttribute(QStringLiteral("name"), key);
  e.SetAttribute(QStringLiteral("text"), Text);
  e.SetAttribute(QStringLiteral("font"), FontKey);
}

void TLanguageFont::ReadXml(const TXmlElement& element) {
  Face = element.Attribute(QStringLiteral("font"));
  Size = static_cast<float>(StrToFloatLoose(element.Attribute(QStringLiteral("size")).trimmed()));
  Bold = BoolAttribute(element, QStringLiteral("bold"));
  Italic = BoolAttribute(element, QStringLiteral("italic"));
  Underline = BoolAttribute(element, QStringLiteral("underline"));
  AntiAlias = BoolAttribute(element, QStringLiteral("antialias"));
  Color = ParseHexColorText(element.Attribute(QStringLiteral("color")));
}

// The colour is cut to its low 24 bits and padded to six digits, so 0 becomes "0x000000". Only the
// digits are put in upper case; the "0x" prefix keeps its small x.
void TLanguageFont::WriteXml(TXmlElement& parent, const QString& key) const {
  TXmlElement& e = parent.AddChild(QStringLiteral("Font"));
  e.SetAttribute(QStringLiteral("name"), key);
  e.SetAttribute(QStringLiteral("font"), Face);
  e.SetAttribute(QStringLiteral("size"), QString::number(static_cast<double>(Size)));
  e.SetAttribute(QStringLiteral("bold"), BoolText(Bold));
  e.SetAttribute(QStringLiteral("italic"), BoolText(Italic));
  e.SetAttribute(QStringLiteral("underline"), BoolText(Underline));
  e.SetAttribute(QStringLiteral("antialias"), BoolText(AntiAlias));
  // The number as it was read, so that a written document reads back to the same colour.
  e.SetAttribute(QStringLiteral("color"),
                 QStringLiteral("0x") +
                     QStringLiteral("%1").arg(static_cast<uint32_t>(Color) & 0xFFFFFF, 6, 16, QChar(u'0')).toUpper());
}

// ----- the table -----

TLanguage::TLanguage(int languageId) : FLanguageId(languageId) { FOwnsObjects = true; }

void TLanguage::AddText(const QString& key, const QString& fontKey, const QString& text) {
  // The test ignores the kind of item: a font stored under this key also keeps a text out.
  if (Find(key) != nullptr) return;
  // The unique_ptr frees the item if Add raises; release comes only after the tree has taken it.
  auto item = std::make_unique<TLanguageText>(text, fontKey);
  Add(key, item.get());
  item.release();  // owned by the tree
}

void TLanguage::AddFont(const QString& key, const QString& face, bool underline, bool italic, bool bold,
                        bool antiAlias, int32_t color, float size) {
  if (Find(key) != nullptr) return;
  auto item = std::make_unique<TLanguageFont>();
  item->Face = face;
  item->Underline = underline;
  item->Italic = italic;
  item->Bold = bold;
  item->AntiAlias = antiAlias;
  item->Color = color;
  item->Size = size;
  Add(key, item.get());
  item.release();  // owned by the tree
}

// A missing key and a key that names a font both give a null QString, so a caller cannot tell
// either from an empty text.
QString TLanguage::GetText(const QString& key) const {
  const TLanguageText* text = FindText(key);
  return text ? text->Text : QString();
}

const TLanguageText* TLanguage::FindText(const QString& key) const {
  return dynamic_cast<const TLanguageText*>(Find(key));
}

const TLanguageFont* TLanguage::FindFont(const QString& key) const {
  return dynamic_cast<const TLanguageFont*>(Find(key));
}

void TLanguage::LoadFromXml(TStream* stream) {
  Clear();
  const QByteArray bytes = ReadRest(stream);
  if (!bytes.isEmpty()) {
    try {
      TXmlDocument document;
      // Turns a parse failure into the exception handled below, so it ends in the same box as a
      // duplicate key or a bad value.
      if (!document.LoadFromBytes(bytes)) throw Exception(document.Error());
      const TXmlElement& root = document.Root();
      if (root.Name == u"Language") {
        for (const TXmlElement& child : root.Children) {
          std::unique_ptr<TLanguageItem> item;
          if (child.Name == u"String") item = std::make_unique<TLanguageText>();
          else if (child.Name == u"Font") item = std::make_unique<TLanguageFont>();
          else continue;
          TLanguageItem* added = item.get();
          // Ownership passes to the tree before ReadXml runs, so an item whose attributes raise is
          // freed with the table and its key counts as defined for LoadBuiltIn.
          Add(child.Attribute(QStringLiteral("name")), added);  // raises for a key used twice
          item.release();  // owned by the tree
          added->ReadXml(child);
        }
      }
    } catch (const Exception& e) {
      ShowMessageBox(e.Message(), LoadResString(SResLanguageError), MB_ICONERROR);
    }
  }
  // Reached after an empty stream and after a caught Exception too, so the table gets its built-in
  // keys in those cases as well.
  LoadBuiltIn(FLanguageId);
}

void TLanguage::LoadFromQuery(TIBSQL& query, const QString& column) {
  // This path does not clear the table: keys already present keep their items, and FGuid keeps its
  // value.
  if (query.Eof()) {
    LoadBuiltIn(FLanguageId);
    return;
  }
  TMemoryStream stream;
  SqlCopyBlobToStream(query, &stream, column);
  // ReadRest starts at the current position, which writing has moved forward; without the rewind
  // the document would look empty.
  stream.SetPosition(0);
  LoadFromXml(&stream);
  FGuid = SqlGetString(query, QStringLiteral("guid"));
}

void TLanguage::LoadBuiltIn(int languageId) {
  const TBuiltInText* texts = BuiltInTexts();
  for (int i = 0; i < kBuiltInTextCount; ++i) {
    const TBuiltInText& t = texts[i];
    AddText(QString::fromUtf16(t.Key), QString::fromUtf16(t.FontKey),
            QString::fromUtf16(languageId != 0 ? t.English : t.Spanish));
  }
  // The fonts do not depend on the language. TBuiltInFont has no underline or italic field, so
  // both are passed as false; AddFont takes underline, italic and bold in that order, and the
  // compiler would not notice a swap.
  const TBuiltInFont* fonts = BuiltInFonts();
  for (int i = 0; i < kBuiltInFontCount; ++i) {
    const TBuiltInFont& f = fonts[i];
    AddFont(QString::fromUtf16(f.Key), QString::fromUtf16(f.Face), false, false, f.Bold, f.AntiAlias, f.Color,
            f.Size);
  }
}

void InstallLanguageAndStylesMakers() {
  TLanguageAndStylesMakers makers;
  makers.CreateLanguage = [](int languageId) -> TLanguageTable* { return new TLanguage(languageId); };
  makers.FreeLanguage = [](TLanguageTable* table) { delete table; };
  // Has to run before the next line, since it works on the local struct that is then installed.
  FillSkinMakers(makers);
  SetLanguageAndStylesMakers(makers);
}
