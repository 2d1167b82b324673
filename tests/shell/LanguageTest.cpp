/*
 * Checks what texts and fonts a language table holds after it is filled from the built-in rows,
 * from an XML document or from a database row. The document tests send bytes through a memory
 * stream into LoadFromXml and look entries up by key afterwards. Load errors surface as message
 * boxes, which the fixture records in the shared gBoxes list, so a document case is judged by its
 * resulting texts and by its number of boxes. Language id 0 selects the Spanish built-in texts and
 * id 1 the English ones, which is how a text from a document can be told from a built-in fallback.
 */
#include "shell/Language.h"

#include "MessageBoxSupport.h"
#include "TestSupport.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/xml/XmlDocument.h"
#include "BookGen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using testsupport::gBoxes;

class LanguageTest : public testing::Test {
 protected:
  // The recorded list outlives a single test, so it is emptied before the recorder is installed; a
  // box left from an earlier test would otherwise be counted here.
  void SetUp() override {
    gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
  }
  void TearDown() override { SetMessageBoxProc(nullptr); }

  // Feeds the bytes to the table as a stream, the way LoadFromXml takes them. An empty array
  // writes nothing and gives an empty stream, which is the "no document" case.
  static void Load(TLanguage& language, const QByteArray& document) {
    TMemoryStream stream;
    if (!document.isEmpty()) stream.WriteBuffer(document.constData(), document.size());
    // Writing leaves the position at the end of the stream; without the rewind the reader would
    // start after the last byte.
    stream.SetPosition(0);
    language.LoadFromXml(&stream);
  }
};

TEST_F(LanguageTest, TheBuiltInTableHasItsTextsAndFontsInBothLanguages) {
  // Text and font keys go into the same set because they share one key space: a key that occurred
  // in both tables, or twice in one, would be collapsed and lower the count.
  QSet<QString> keys;
  for (int i = 0; i < kBuiltInTextCount; ++i) keys.insert(QString::fromUtf16(BuiltInTexts()[i].Key));
  for (int i = 0; i < kBuiltInFontCount; ++i) keys.insert(QString::fromUtf16(BuiltInFonts()[i].Key));
  EXPECT_EQ(keys.size(), 96);  // no key twice
  // The first and last rows pin the ends of the text table, so an entry added outside them fails
  // here even if the count is adjusted.
  EXPECT_EQ(QString::fromUtf16(BuiltInTexts()[0].Key), QStringLiteral("BtnBookIndex"));
  EXPECT_EQ(QString::fromUtf16(BuiltInTexts()[kBuiltInTextCount - 1].Key), QStringLiteral("InvalidFileFormat"));

  TLanguage spanish(0);
  spanish.LoadBuiltIn(0);
  TLanguage english(1);
  english.LoadBuiltIn(1);
  const struct {
    const char16_t* key;
    const char16_t* spanish;
    const char16_t* english;
  } rows[] = {
      {u"BtnBookIndex", u"Índice de contenidos", u"Table of contents"},
      {u"BtnLastPage", u"Última página leida en la sesión anterior", u"Go to last page visited"},
      {u"BtnZoomFullScr", u"Mostrar / Ocultar paletas de herramientas [F5]", u"Full Screen / Normal Screen [F5]"},
      {u"CtrlContent", u"Materia", u"Topics"},
      {u"PostitDelete", u"¿Desea eliminar esta anotación?", u"Do you want to delete this postit?"},
      {u"DialogOk", u"Aceptar", u"Ok"},
      {u"TestResultNote", u"La nota obtenida en la prueba es ", u"Test result: "},
      {u"CantCreateFile", u"No se puede crear el archivo: ", u"Can't create file:"},
      {u"PrintPageNum", u"Numerar las páginas a partir de", u"Enumarate the pages from number"},
      {u"PageStretch3", u"No ajustar la página", u"Don't page zoom"},
      {u"InvalidFileFormat", u"El formato del archivo no es válido.", u"Invalid file format."},
  };
  // Each key is looked up in both tables, so a row with its two languages swapped, or with one
  // translation missing, fails on its own line.
  for (const auto& row : rows) {
    EXPECT_EQ(spanish.GetText(QString::fromUtf16(row.key)), QString::fromUtf16(row.spanish));
    EXPECT_EQ(english.GetText(QString::fromUtf16(row.key)), QString::fromUtf16(row.english));
  }
  // Font keys by the rows' kinds.
  EXPECT_EQ(spanish.FindText(QStringLiteral("PostitBtnGoto"))->FontKey, QStringLiteral("FontToolTip"));
  EXPECT_EQ(spanish.FindText(QStringLiteral("ReadingDesc"))->FontKey, QStringLiteral("FontDlgTitle"));
  EXPECT_EQ(spanish.FindText(QStringLiteral("ClockFinish2"))->FontKey, QStringLiteral("FontClockSmall"));
  EXPECT_EQ(spanish.FindText(QStringLiteral("DialogPrint"))->FontKey, QStringLiteral("FontDlgButton"));
  EXPECT_TRUE(spanish.FindText(QStringLiteral("SoundEnable"))->FontKey.isEmpty());

  const TLanguageFont* order = english.FindFont(QStringLiteral("FontPostitOrder"));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Face, QStringLiteral("Arial"));
  EXPECT_EQ(order->Size, 12.0f);
  EXPECT_TRUE(order->Bold);
  EXPECT_TRUE(order->AntiAlias);
  EXPECT_EQ(order->Color, 0xFFD163);
  EXPECT_EQ(english.FindFont(QStringLiteral("FontToolTip"))->Face, QStringLiteral("Arial narrow"));
  // A font's key looked up as a text, and a missing key, give nothing.
  EXPECT_TRUE(english.GetText(QStringLiteral("FontToolTip")).isEmpty());
  EXPECT_TRUE(english.GetText(QStringLiteral("NoSuchKey")).isEmpty());
  EXPECT_TRUE(english.GetText(QStringLiteral("btnclose")).isEmpty());  // keys keep their letter case
}

TEST_F(LanguageTest, BookDocumentsOverTheBuiltInTable) {
  // Each entity repeats the one below it twenty times: a is 20 characters, b 400, c 8,000 and d
  // 160,000. The document is well formed, so the error expected for it comes from the limit on
  // expansion and not from its syntax.
  const QByteArray lol =
      "<?xml version=\"1.0\"?><!DOCTYPE Language [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<Language><String name=\"BtnClose\" text=\"&d;\"/></Language>";
  // Well formed too, with 300 elements nested inside the root. BtnClose stands before the nest,
  // yet the case expects the built-in "Cerrar", so going over the depth limit discards the whole
  // document and not just the part beyond it.
  const QByteArray deep = "<Language><String name=\"BtnClose\" text=\"x\"/>" + QByteArray("<a>").repeated(300) +
                           QByteArray("</a>").repeated(300) + "</Language>";
  // Two kinds of failure differ in what they leave. A document that cannot be parsed contributes
  // nothing: the malformed case has a valid BtnHelp row first and still ends with "Help". A parsed
  // document with a bad row keeps the rows before it: the repeated-key case ends with "Manual".
  // Entries of the document win over built-in ones, even when a font takes the key of a text. The
  // UTF-16 case passes its length, 55 units or 110 bytes, because the zero bytes in it would end a
  // plain C string.
  const struct {
    const char* what;
    int languageId;
    QByteArray document;
    const char16_t* close;  // the text of BtnClose afterwards
    const char16_t* help;   // the text of BtnHelp afterwards
    int boxes;
  } cases[] = {
      {"no document, Spanish", 0, "", u"Cerrar", u"Ayuda", 0},
      {"no document, English", 1, "", u"Close", u"Help", 0},
      {"a document that defines one key", 0,
       "<Language><String name=\"BtnClose\" text=\"Salir del libro\" font=\"FontToolTip\"/></Language>",
       u"Salir del libro", u"Ayuda", 0},
      {"another root is ignored without a message", 1,
       "<Idioma><String name=\"BtnClose\" text=\"Salir\"/></Idioma>", u"Close", u"Help", 0},
      {"other children are skipped", 1,
       "<Language><Comment name=\"BtnHelp\" text=\"x\"/><String name=\"BtnClose\" text=\"Quit\"/></Language>",
       u"Quit", u"Help", 0},
      {"a key defined as a font has no text", 0,
       "<Language><Font name=\"BtnClose\" font=\"Arial\" size=\"9\"/></Language>", u"", u"Ayuda", 0},
      {"a key used twice stops the reading; the keys before it stay", 1,
       "<Language><String name=\"BtnHelp\" text=\"Manual\"/><String name=\"BtnClose\" text=\"Quit\"/>"
       "<String name=\"BtnHelp\" text=\"Again\"/><String name=\"BtnHome\" text=\"Never read\"/></Language>",
       u"Quit", u"Manual", 1},
      {"a value that cannot be converted stops the reading", 0,
       "<Language><String name=\"BtnHelp\" text=\"Manual\"/><Font name=\"F\" size=\"grande\"/>"
       "<String name=\"BtnClose\" text=\"Never read\"/></Language>",
       u"Cerrar", u"Manual", 1},
      {"a windows-1252 document", 0,
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Language><String name=\"BtnClose\" "
       "text=\"Cerrar el \xcdndice \x80\"/></Language>",
       u"Cerrar el Índice €", u"Ayuda", 0},
      {"a UTF-16 document", 1, QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(
                                   u"<Language><String name=\"BtnClose\" text=\"Ω\"/></Language>"), 110),
       u"Ω", u"Help", 0},
      {"malformed XML adds nothing", 1,
       "<Language><String name=\"BtnHelp\" text=\"Manual\"/><String name=\"BtnClose\" text=\"x\"></Language>",
       u"Close", u"Help", 1},
      {"an external entity is never fetched", 0,
       "<?xml version=\"1.0\"?><!DOCTYPE Language [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<Language><String name=\"BtnClose\" text=\"&x;\"/><String name=\"BtnHelp\">&x;</String></Language>",
       u"Cerrar", u"Ayuda", 1},
      {"an external entity in element text is never fetched", 0,
       "<?xml version=\"1.0\"?><!DOCTYPE Language [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
       "<Language><String name=\"BtnHelp\">&x;</String></Language>",
       u"Cerrar", u"Ayuda", 1},
      {"entity expansion is bounded", 0, lol, u"Cerrar", u"Ayuda", 1},
      {"nesting is bounded", 0, deep, u"Cerrar", u"Ayuda", 1},
      {"an internal entity expands", 1,
       "<?xml version=\"1.0\"?><!DOCTYPE Language [<!ENTITY q \"Quit\">]>"
       "<Language><String name=\"BtnClose\" text=\"&q; now\"/></Language>",
       u"Quit now", u"Help", 0},
  };
  for (const auto& c : cases) {
    // The recorder appends, so the list is emptied for each case; the box count below is for this
    // load alone.
    gBoxes.clear();
    TLanguage language(c.languageId);
    // Planted before the load under a key that neither the documents nor the built-in table
    // define, so finding it afterwards would mean that the load had kept old entries.
    language.AddText(QStringLiteral("Leftover"), QString(), QStringLiteral("from an earlier load"));
    Load(language, c.document);
    EXPECT_EQ(language.GetText(QStringLiteral("BtnClose")), QString::fromUtf16(c.close)) << c.what;
    EXPECT_EQ(language.GetText(QStringLiteral("BtnHelp")), QString::fromUtf16(c.help)) << c.what;
    EXPECT_TRUE(language.GetText(QStringLiteral("Leftover")).isEmpty()) << c.what;  // a load clears the table
    EXPECT_NE(language.FindText(QStringLiteral("PageStretch0")), nullptr) << c.what;  // always complete
    // This has to be an assertion that ends the test: the checks below read gBoxes[0], which does
    // not exist if the expected box never came.
    ASSERT_EQ(static_cast<int>(gBoxes.size()), c.boxes) << c.what;
    if (c.boxes == 1) {
      EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Language File Error")) << c.what;
      // The flags also carry the button choice, so they are masked down to the icon bits before
      // comparing.
      EXPECT_EQ(gBoxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR)) << c.what;
      EXPECT_FALSE(gBoxes[0].text.isEmpty()) << c.what;
    }
  }
}

// Covers the accepted spellings of attribute values. A decimal comma works in a size ("14,5" gives
// 14.5), booleans may be words in either case or numbers, with -1 counting as true, and a colour
// needs a 0x or 0X prefix. A colour with no prefix, or with no digits after it, reads as 0 without
// an error box.
TEST_F(LanguageTest, FontsReadTheirAttributesAndAWrittenFontReadsBackTheSame) {
  TLanguage language(0);
  Load(language,
       "<Language><Font name=\"Big\" font=\"Georgia\" size=\"14,5\" bold=\"true\" italic=\"FALSE\" underline=\"1\" "
       "antialias=\"-1\" color=\"0xFF8000\"/><Font name=\"NoColour\" color=\"FF8000\"/>"
       "<Font name=\"Prefix\" color=\"0x\"/><Font name=\"Upper\" color=\"0X00ff00\"/></Language>");
  // The message reads gBoxes[0], which is fine because it is only evaluated when the check fails,
  // and then the list is not empty.
  ASSERT_TRUE(gBoxes.empty()) << gBoxes[0].text.toStdString();
  const TLanguageFont* big = language.FindFont(QStringLiteral("Big"));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Face, QStringLiteral("Georgia"));
  EXPECT_FLOAT_EQ(big->Size, 14.5f);
  EXPECT_TRUE(big->Bold);
  EXPECT_FALSE(big->Italic);
  EXPECT_TRUE(big->Underline);
  EXPECT_TRUE(big->AntiAlias);
  EXPECT_EQ(big->Color, 0xFF8000);
  EXPECT_EQ(language.FindFont(QStringLiteral("NoColour"))->Color, 0);
  EXPECT_EQ(language.FindFont(QStringLiteral("Prefix"))->Color, 0);
  EXPECT_EQ(language.FindFont(QStringLiteral("Upper"))->Color, 0x00FF00);

  // Written and read again, the font keeps its colour (and everything else).
  TXmlDocument document;
  TXmlElement& root = document.SetRoot(QStringLiteral("Language"));
  // The font is written first, so it is the root's first child, which the colour check below
  // relies on.
  big->WriteXml(root, QStringLiteral("Big"));
  language.FindText(QStringLiteral("DialogOk"))->WriteXml(root, QStringLiteral("DialogOk"));
  EXPECT_EQ(root.Children[0].Attribute(QStringLiteral("color")), QStringLiteral("0xFF8000"));
  // The second table is English on purpose of the last checks: its own text for DialogOk is "Ok",
  // so reading "Aceptar" proves that the text came from the written document.
  TLanguage again(1);
  Load(again, document.SaveToBytes());
  const TLanguageFont* back = again.FindFont(QStringLiteral("Big"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Color, big->Color);
  EXPECT_EQ(back->Face, big->Face);
  EXPECT_FLOAT_EQ(back->Size, big->Size);
  EXPECT_EQ(back->Bold, big->Bold);
  EXPECT_EQ(back->Underline, big->Underline);
  EXPECT_EQ(again.GetText(QStringLiteral("DialogOk")), QStringLiteral("Aceptar"));  // the Spanish text was written
  EXPECT_EQ(again.FindText(QStringLiteral("DialogOk"))->FontKey, QStringLiteral("FontDlgButton"));
}

// The first entry keeps its key against a later text and also against a later font. The font is
// dropped without a trace, so FindFont gives null for K while its text and font key stay those of
// the first call.
TEST_F(LanguageTest, AddingAKeyThatExistsChangesNothing) {
  TLanguage language(0);
  language.AddText(QStringLiteral("K"), QStringLiteral("F1"), QStringLiteral("first"));
  language.AddText(QStringLiteral("K"), QStringLiteral("F2"), QStringLiteral("second"));
  language.AddFont(QStringLiteral("K"), QStringLiteral("Arial"), false, false, true, false, 0, 9);
  EXPECT_EQ(language.GetText(QStringLiteral("K")), QStringLiteral("first"));
  EXPECT_EQ(language.FindText(QStringLiteral("K"))->FontKey, QStringLiteral("F1"));
  EXPECT_EQ(language.FindFont(QStringLiteral("K")), nullptr);
}

// The book's language comes from the first row of table `idioma`, through the page model's interface.
TEST_F(LanguageTest, TheBooksTableComesFromTheDatabase) {
  testsupport::TempDir dir;
  // Builds a book file whose table `idioma` holds the given rows and returns its path; an empty
  // array gives a book with the table but no row in it.
  const auto bookWith = [&](const QString& name, const QJsonArray& rows) {
    QJsonObject book;
    book[QStringLiteral("idioma")] = rows;
    QJsonObject description;
    description[QStringLiteral("book")] = book;
    const QString path = dir.File(name);
    GenerateBook(description, dir.Path(), path, QString());
    return path;
  };
  QJsonObject row;
  row[QStringLiteral("guid")] = QStringLiteral("{6A1F-ciencias}");
  row[QStringLiteral("contenido")] = QJsonObject{
      {QStringLiteral("utf8"), QStringLiteral("<Language><String name=\"BtnClose\" text=\"Salir del libro\"/></Language>")}};
  const QString withTable = bookWith(QStringLiteral("con.fdb"), QJsonArray{row});
  const QString withoutTable = bookWith(QStringLiteral("sin.fdb"), QJsonArray{});

  for (const QString& path : {withTable, withoutTable}) {
    TIBDatabase database;
    TIBTransaction transaction;
    database.SetDatabaseName(path);
    database.LoginPrompt = false;
    // Database and transaction are tied to each other in both directions before the database is
    // opened, and the transaction is started before the query that runs in it.
    database.SetDefaultTransaction(&transaction);
    transaction.SetDefaultDatabase(&database);
    database.Open();
    transaction.StartTransaction();
    TIBSQL sql;
    sql.SetDatabase(&database);
    sql.SetTransaction(&transaction);
    SqlOpenStatement(sql, QStringLiteral("SELECT guid, contenido FROM idioma"));
    // English is chosen here so that the Spanish text in the row cannot be mistaken for a built-in
    // one; BtnHelp, which the row does not define, must still come out as "Help" for both books.
    TLanguage language(1);
    TLanguageTable* table = &language;
    // The call gets only the name of the document's column; the identifier checked through Guid()
    // comes from the other column of the same SELECT. For the second book the query has no row,
    // and the load must then fall back to the built-in texts and leave the identifier empty.
    table->LoadFromQuery(sql, QStringLiteral("contenido"));
    // The query, transaction and database are closed before the table is examined, so the checks
    // also show that its texts do not depend on the open query.
    sql.Close();
    transaction.Commit();
    database.Close();
    if (path == withTable) {
      EXPECT_EQ(language.GetText(QStringLiteral("BtnClose")), QStringLiteral("Salir del libro"));
      EXPECT_EQ(language.Guid(), QStringLiteral("{6A1F-ciencias}"));
    } else {
      EXPECT_EQ(language.GetText(QStringLiteral("BtnClose")), QStringLiteral("Close"));
      EXPECT_TRUE(language.Guid().isEmpty());
    }
    EXPECT_EQ(language.GetText(QStringLiteral("BtnHelp")), QStringLiteral("Help"));
  }
  // A book with no language row is a normal case, so neither load may report an error.
  EXPECT_TRUE(gBoxes.empty());
}

}  // namespace
