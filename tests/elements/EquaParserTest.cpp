// The equation markup reader: what each markup reads as (the tree written back as markup), which message a
// faulty one shows, and when.
#include "elements/EquaParser.h"

#include "elements/EquaObjects.h"

#include "EquaTestSupport.h"

#include <gtest/gtest.h>

namespace {

using equatest::MarkupOf;
using equatest::ShowQueuedBoxes;
using equatest::TFixedParser;
using testsupport::gBoxes;

// No test mentions the member by name; what matters is its lifetime, which spans the whole test
// body while the tests read gBoxes.
class EquaParserTest : public ::testing::Test {
 protected:
  equatest::TBoxRecorder boxes;
};

// The depth cases are built with this: 255 pairs of parentheses around one letter make 256 levels,
// the deepest markup that still reads.
QByteArray Repeat(const char* piece, int times) { return QByteArray(piece).repeated(times); }

// An empty written form alone does not mean an error: empty markup and trailing characters also
// give no tree, but without a message.
struct TReadCase {
  const char* name;
  QByteArray markup;
  // The tree written back, or empty for no tree.
  QByteArray written;
  // The message shown, or null for none.
  const char16_t* message;
};

// Numbers wrap in 32 bits, which several rows depend on: 4294967297 is 2^32 + 1 and reads as 1,
// 4294967295 reads as -1, and 65536 x 65536 is 2^32, a product of 0 in 32 bits. Such grids must
// still fail at the missing element and not pass for empty ones. A grid with a real zero, such as
// 0 x 5, is valid and needs no elements at all.
const TReadCase kReadCases[] = {
    {"the element's first formula", "='a''0'", "='a''0'", nullptr},
    {"trailing characters after a whole element", "'a''b'", "", nullptr},
    {"empty markup", "", "", nullptr},
    {"every command", "=+'a'-#1*'b'd'c'#2 q'3'r'x''2''i'f'sen'p'x'",
     "=+'a'-#1*'b'd'c'#2 q'3'r'x''2''i'f'sen'p'x'", nullptr},
    {"limit, sum and integral", "l'x'g'infinito'+s'n''1''k'i'b''a''x'", "l'x'g'infinito'+s'n''1''k'i'b''a''x'",
     nullptr},
    {"brackets and marks", "=c#0'a'=c#1'b'=c#2'c'=u#0'v'u#5'w'", "=c#0'a'=c#1'b'=c#2'c'=u#0'v'u#5'w'", nullptr},
    {"a mark kind the notation does not name", "u#7'v'", "u#7'v'", nullptr},
    {"texts keep blanks, digits and signs", "'a = 2 + b'", "'a = 2 + b'", nullptr},
    {"small and capital alfa", "+g'alfa'g'ALFA'", "+g'alfa'g'ALFA'", nullptr},
    {"the blank is an operator of its own", "  'a''b''c'", "  'a''b''c'", nullptr},
    {"leading zeros", "#007", "#7", nullptr},
    {"a number without digits", "#", "#0", nullptr},
    {"numbers wrap in 32 bits", "#4294967297", "#1", nullptr},
    {"2 x 2 grid", "m#2#2'a''b''c''d'", "m#2#2'a''b''c''d'", nullptr},
    {"an empty grid", "m#0#5", "m#0#5", nullptr},
    {"an empty grid of very many rows reserves nothing", "m#0#2000000000", "m#0#2000000000", nullptr},
    {"a denominator missing", "d'1'", "", u"Caracter no esperado"},
    {"no command", "x", "", u"Caracter no esperado"},
    {"a grid one element short", "m#2#2'a''b''c'", "", u"Caracter no esperado"},
    {"an unknown bracket", "c#3'x'", "", u"Tipo de llave desconocido"},
    {"a function without its name", "f x", "", u"Se esperaba una cadena."},
    {"a function at the end", "f", "", u"Se esperaba una cadena."},
    {"a symbol name in the wrong case", "g'Alfa'", "", u"Simbolo desconocido."},
    {"a text without its closing apostrophe", "+'a''b", "", u"Caracter no esperado"},
    {"a symbol name without its closing apostrophe", "g'alfa", "", u"Caracter no esperado"},
    {"a function name without its closing apostrophe", "f'sen", "", u"Caracter no esperado"},
    {"a command at the very end", "u", "", u"Caracter no esperado"},
    {"256 levels", Repeat("p", 255) + "'x'", Repeat("p", 255) + "'x'", nullptr},
    {"257 levels", Repeat("p", 256) + "'x'", "", u"Ecuación demasiado compleja"},
    {"deep operands count as levels too", Repeat("+'a'", 256) + "'b'", "", u"Ecuación demasiado compleja"},
    {"a grid larger than the markup", "m#100000#100000'a'", "", u"Caracter no esperado"},
    {"a grid whose 32-bit product is 0", "m#65536#65536'a'", "", u"Caracter no esperado"},
    {"a grid of a wrapped, negative count", "m#4294967295#1'a'", "", u"Caracter no esperado"},
};

TEST_F(EquaParserTest, MarkupReadsAsItsTreeOrItsMessage) {
  for (const TReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // One fixture serves every row of the table, so the boxes of the previous row are dropped
    // first.
    gBoxes.clear();
    TFixedParser p;
    ECPObject* root = p.Read(c.markup);
    // A missing tree is turned into an empty array, which lets one comparison cover both the rows
    // that read and those that fail.
    EXPECT_EQ(root != nullptr ? MarkupOf(root) : QByteArray(), c.written);
    EXPECT_EQ(p.parser.HasRoot(), !c.written.isEmpty());
    // Reading only queues a message. The list has to be empty at this point and may fill only once
    // the queued boxes are shown.
    EXPECT_TRUE(gBoxes.empty()) << "a box shown inside the layout";
    ShowQueuedBoxes();
    if (c.message == nullptr) {
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(gBoxes.empty()) << gBoxes.front().text.toStdString();
    } else {
      // This is an assertion because the next lines index the first box. Its failure ends the
      // test, with the remaining rows unchecked.
      ASSERT_EQ(gBoxes.size(), 1u);
      EXPECT_EQ(gBoxes[0].text, QString::fromUtf16(c.message));
      EXPECT_EQ(gBoxes[0].flags, UINT(MB_OK));
    }
  }
}

// A failed read is not remembered: each request for the root parses the markup again and queues
// another message. Read asks once itself and the two GetRoot calls ask again, which makes the
// three boxes.
TEST_F(EquaParserTest, EveryAskingOfAFaultyMarkupShowsItsMessageAgain) {
  TFixedParser p;
  p.Read("d'1'");
  EXPECT_EQ(p.parser.GetRoot(), nullptr);
  EXPECT_EQ(p.parser.GetRoot(), nullptr);
  ShowQueuedBoxes();
  EXPECT_EQ(gBoxes.size(), 3u);

  gBoxes.clear();
  p.Read("");  // an empty markup is read again too, and still says nothing
  EXPECT_EQ(p.parser.GetRoot(), nullptr);
  ShowQueuedBoxes();
  EXPECT_TRUE(gBoxes.empty());
}

// The count of measurements shows whether the tree was built again, since an equal address alone
// could also come from memory being reused.
TEST_F(EquaParserTest, TheTreeIsReadOnceUntilTheMarkupOrTheFontChanges) {
  TFixedParser p;
  ECPObject* first = p.Read("+'a''b'");
  ASSERT_NE(first, nullptr);
  // The width is saved now because changing the font drops the tree, after which the first pointer
  // must no longer be used.
  const double width = first->Width();
  const int measures = p.measurer.Measures;
  EXPECT_EQ(p.parser.GetRoot(), first);
  EXPECT_EQ(p.measurer.Measures, measures);

  TTextFont big(QStringLiteral("Arial"), 20);
  p.parser.SetFont(&big);
  EXPECT_FALSE(p.parser.HasRoot());
  ECPObject* second = p.parser.GetRoot();
  ASSERT_NE(second, nullptr);
  // Letters and the operator's gap both grow with the font size: 5 + 10 + 5 = 20 at size 10
  // becomes 10 + 20 + 10 = 40 at size 20.
  EXPECT_EQ(second->Width(), 2 * width);
}

TEST_F(EquaParserTest, LeavesAreMeasuredInTheParsersFont) {
  TFixedParser p;
  TTextFont red(QStringLiteral("Times New Roman"), 12);
  red.SetColor(clRed);
  red.SetBold(true);
  p.parser.SetFont(&red);
  // The operator takes exactly two operands, here a text and a named symbol, so both kinds of leaf
  // are measured in one formula.
  auto* op = dynamic_cast<ECPOperador*>(p.Read("+'ab'g'pi'"));
  ASSERT_NE(op, nullptr);
  auto* text = dynamic_cast<ECPFinalTexto*>(op->Child(0));
  auto* symbol = dynamic_cast<ECPFinalSimbolo*>(op->Child(1));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(symbol, nullptr);
  // 12 / 2 * 2 + 2 measured, less 2; a symbol measures as "M".
  EXPECT_EQ(text->Width(), 12);
  // The fixed height is one and a half times the font size: 12 x 1.5 = 18.
  EXPECT_EQ(text->Height(), 18);
  EXPECT_EQ(symbol->Width(), 6);
  EXPECT_EQ(text->GetFont()->GetFace(), QStringLiteral("Times New Roman"));
  EXPECT_EQ(text->GetFont()->GetColor(), clRed);
  EXPECT_TRUE(text->GetFont()->GetBold());
  // A symbol changes only the face; the size and colour still come from the parser's font. Its
  // text is the character code from the name table, 0x70 for pi.
  EXPECT_EQ(symbol->GetFont()->GetFace(), QStringLiteral("Symbol"));
  EXPECT_EQ(symbol->GetText(), QString(QChar(0x70)));
  EXPECT_EQ(symbol->GetFont()->GetColor(), clRed);
  EXPECT_EQ(op->GetFont()->GetSize(), 12.0f);
}

// Texts are in the ANSI code page; the name table is searched exactly and the first entry of a code is the
// one written back.
TEST_F(EquaParserTest, TextsAreWindows1252AndSymbolNamesComeFromTheTable) {
  TFixedParser p;
  // The byte 0x80 tells the code page apart from Latin-1, where it is a control character; in
  // Windows-1252 it is the euro sign. Writing the tree back must give the same two bytes.
  auto* text = dynamic_cast<ECPFinalTexto*>(p.Read("'\xE9\x80'"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), QString::fromUtf8("é€"));
  EXPECT_EQ(MarkupOf(text), QByteArray("'\xE9\x80'"));

  // The exact count makes an entry added to or lost from the table show up here.
  EXPECT_EQ(EquaSymbolNameCount(), 98);
  // Delta, delta and DELTA have three different codes, so a search that ignored case would return
  // a wrong symbol for at least two of them.
  struct {
    const char* name;
    uint16_t code;
  } const names[] = {{"zeta", 0x71}, {"dseta", 0x7A}, {"Delta", 0xD1}, {"delta", 0x64}, {"DELTA", 0x44},
                     {"===", 0x40}, {"x", 0xB4},    {"registrado", 0xE2}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    const TEquaSymbolName* entry = FindEquaSymbolByName(n.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Code, n.code);
    EXPECT_EQ(QString::fromUtf16(entry->Face), QStringLiteral("Symbol"));
  }
  // Both alfa and ALFA are valid names, yet a mixture of the two is not found and yields null
  // instead of the nearest entry.
  EXPECT_EQ(FindEquaSymbolByName("ALFa"), nullptr);
}

}  // namespace
