// The interface language table: every text that the viewer's own windows show (button hints, dialog titles
// and buttons, clock labels, print options, messages), and named font descriptions, looked up by key.
//
// A book may bring its own table as an XML document in the first row of table `idioma`:
//   <Language>
//     <String name="BtnClose" text="Cerrar" font="FontToolTip"/>
//     <Font name="FontToolTip" font="Arial narrow" size="9" bold="false" italic="false" underline="false"
//           antialias="false" color="0x000000"/>
//   </Language>
// Whatever the book does not define comes from the built-in Spanish or English table (the setting
// "DefLanguage"). One table exists per process (LanguageTable, page/CtrlCommon.h); the page model reads it
// through its TLanguageTable interface. User-interface thread only.
#pragma once

#include "common/ObjectBinaryList.h"
#include "page/CtrlCommon.h"
#include "platform/rtl/Classes.h"

#include <QString>

#include <cstdint>

class TXmlElement;

// One item of the table, read from and written as one element of the language document.
class TLanguageItem : public TObject {
 public:
  // Reads the item's attributes; a value that cannot be converted raises EConvertError.
  virtual void ReadXml(const TXmlElement& element) = 0;
  // Appends the item as a child element of the parent, named with the key.
  virtual void WriteXml(TXmlElement& parent, const QString& key) const = 0;
};

class TLanguageText : public TLanguageItem {
 public:
  TLanguageText() = default;
  TLanguageText(const QString& text, const QString& fontKey) : Text(text), FontKey(fontKey) {}
  void ReadXml(const TXmlElement& element) override;
  void WriteXml(TXmlElement& parent, const QString& key) const override;

  QString Text;
  QString FontKey;  // the key of the TLanguageFont to draw it with; may be empty
};

class TLanguageFont : public TLanguageItem {
 public:
  void ReadXml(const TXmlElement& element) override;
  void WriteXml(TXmlElement& parent, const QString& key) const override;

  QString Face;
  float Size = 0;      // points
  int32_t Color = 0;   // the number of the document's "0x..." colour attribute, as written there
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool AntiAlias = false;
};

class TLanguage : public TObjectBinaryList, public TLanguageTable {
 public:
  // An empty table that owns its items; languageId 0 gives the Spanish built-in texts, any other the English.
  explicit TLanguage(int languageId);

  int LanguageId() const { return FLanguageId; }
  // The identity text of the book's language document (column "guid"); empty for the built-in table.
  const QString& Guid() const { return FGuid; }

  // Add an item unless the key exists already, in which case nothing changes.
  void AddText(const QString& key, const QString& fontKey, const QString& text);
  void AddFont(const QString& key, const QString& face, bool underline, bool italic, bool bold, bool antiAlias,
               int32_t color, float size);

  QString GetText(const QString& key) const override;
  // The items of a key, or null when the key is missing or names the other kind.
  const TLanguageText* FindText(const QString& key) const;
  const TLanguageFont* FindFont(const QString& key) const;

  // Empties the table, reads the language document from the stream's position to its end (nothing for an
  // empty stream; a root other than "Language" adds nothing), then fills every key the document did not
  // define from the built-in table. A document that is not well formed, that uses a key twice or holds a
  // value that cannot be converted shows one "Language File Error" box; the items before the fault stay.
  void LoadFromXml(TStream* stream);
  // No row: the built-in texts; else LoadFromXml on the named blob column of the current row, then the
  // identity text from the column "guid".
  void LoadFromQuery(TIBSQL& query, const QString& column) override;
  // Adds every built-in text and font whose key is not in the table yet: the English ones when the id is
  // not 0, else the Spanish ones.
  void LoadBuiltIn(int languageId);

 private:
  int FLanguageId;
  QString FGuid;
};

// Installs the makers of the language-and-styles acquisition (page/CtrlCommon.h): the first
// AcquireLanguageAndStyles makes a TLanguage of the language id, the skin loader over the package with skin 0
// and the private fonts; the last ReleaseLanguageAndStyles frees them. The program's start-up calls it.
void InstallLanguageAndStylesMakers();

// The built-in table: 91 texts and 5 fonts.
struct TBuiltInText {
  const char16_t* Key;
  const char16_t* FontKey;
  const char16_t* Spanish;
  const char16_t* English;
};
struct TBuiltInFont {
  const char16_t* Key;
  const char16_t* Face;
  float Size;
  bool Bold;
  bool AntiAlias;
  int32_t Color;
};
constexpr int kBuiltInTextCount = 91;
constexpr int kBuiltInFontCount = 5;
const TBuiltInText* BuiltInTexts();
const TBuiltInFont* BuiltInFonts();
