// The media chooser and the time-point list: the search by words without accents and with letter case,
// the videos a book lists, the chosen element, and the time a row seeks to.
#include "shell/WndFindMovie.h"
#include "shell/WndTimeList.h"

#include "TestSupport.h"

#include "common/ActionBase.h"
#include "page/BaseDatos.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "page/CtrlListBox.h"
#include "page/CtrlStyles.h"
#include "platform/rtl/Strings.h"
#include "BookGen.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

// Each word of the search must occur somewhere in the name, in no set position. Accents are
// dropped from small letters on both sides but case is kept: "día" becomes "dia", which is in "el
// dia de luz" but not in "Dia de luz".
TEST(MediaSearch, WordsMatchWithoutAccentsAndWithLetterCase) {
  struct Case {
    const char* search;
    const char* name;
    bool match;
  } cases[] = {
      {"sol", "Girasol", true},
      {"sol", "SOL", false},
      {"día", "el día de luz", true},
      {"día", "Día de luz", false},
      {"dia", "el día de luz", true},
      {"   ", "anything", true},
      {"", "anything", true},
      {"  de   luz ", "el día de luz", true},
      {"luz noche", "el día de luz", false},
      {"Á", "Árbol", true},   // capitals keep their accents on both sides
      {"A", "Árbol", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchWordsMatch(QString::fromUtf8(c.search), QString::fromUtf8(c.name)), c.match) << c.search << " / " << c.name;
  // Only the accented small vowels change; capitals, ñ and ü come back as they were.
  EXPECT_EQ(StripAccents(QStringLiteral("áéíóú ÁÉ ñü")), QStringLiteral("aeiou ÁÉ ñü"));
}

// Six elements, of which four should be listed: code 12 has options 3, so bit 0 is set and it
// stays, code 15 has options 2 and drops out, and code 16 has another element type. Names differ
// in case and accent to exercise the search.
const char* kBook = R"json({"book": {"elemento": [
  {"codigo": 11, "tipo_elem": 2, "nombre": "Girasol", "ruta": "girasol.avi", "opciones": 1},
  {"codigo": 12, "tipo_elem": 2, "nombre": "SOL", "ruta": "sol.avi", "opciones": 3},
  {"codigo": 13, "tipo_elem": 2, "nombre": "el día de luz", "ruta": "dia.mpg", "opciones": 1},
  {"codigo": 14, "tipo_elem": 2, "nombre": "Día de luz", "ruta": "Dia.mpg", "opciones": 1},
  {"codigo": 15, "tipo_elem": 2, "nombre": "Oculto sol", "ruta": "oculto.avi", "opciones": 2},
  {"codigo": 16, "tipo_elem": 21, "nombre": "Girasol cantado", "ruta": "girasol.wav", "opciones": 1}
]}})json";

class MediaChooserTest : public testing::Test {
 protected:
  // The database file is generated once and shared by the suite's tests, while each test opens it
  // through a module of its own.
  static void SetUpTestSuite() {
    dir = new TempDir;
    GenerateBook(QJsonDocument::fromJson(kBook).object(), dir->Path(), dir->File(QStringLiteral("libro.fdb")), QString());
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    InitControlResources();
    module.IBDatabase1.SetDatabaseName(dir->File(QStringLiteral("libro.fdb")));
    module.IBDatabase1.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    module.IBDatabase1.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    module.BookOnly = true;
    SetModuloDatos(&module);
    // The database name, the parameters and the book-only flag are all set before connecting.
    module.Connect();
    ASSERT_TRUE(module.IsConnected());
  }
  // The global pointer is cleared before the module it refers to disconnects and dies with the
  // fixture. Destroyed windows are flushed while the control resources still exist.
  void TearDown() override {
    SetModuloDatos(nullptr);
    module.Disconnect();
    FlushDestroyedWindows();
    FreeControlResources();
  }

  static QStringList Items(TWndFindMovie* chooser) {
    QStringList out;
    for (int i = 0; i < chooser->ListBox()->Items()->Count(); ++i) out << chooser->ListBox()->Items()->Get(i);
    return out;
  }

  // A pointer rather than an object, so that the directory is removed at the end of the suite and
  // not at program exit.
  static inline TempDir* dir = nullptr;
  TModuloDatos module;
};

TEST_F(MediaChooserTest, ListsTheBooksVideosAndNarrowsThem) {
  auto* chooser = new TWndFindMovie();
  chooser->ApplyStyle(StyleList->InputDialog.get());
  ASSERT_NE(chooser->GetHandle(), nullptr);
  EXPECT_EQ(chooser->Width(), 480);
  EXPECT_EQ(chooser->Height(), 320);
  // Option bit 0 only, videos only, in load order.
  EXPECT_EQ(chooser->AllElements()->Count(), 4);
  EXPECT_EQ(Items(chooser), (QStringList{"Girasol", "SOL", QStringLiteral("el día de luz"), QStringLiteral("Día de luz")}));
  EXPECT_FALSE(chooser->OkButton()->Enabled());
  struct Case {
    QString search;
    QStringList shown;
  } cases[] = {
      {QStringLiteral("sol"), {"Girasol"}},
      {QStringLiteral("día"), {QStringLiteral("el día de luz")}},
      {QStringLiteral("   "), {"Girasol", "SOL", QStringLiteral("el día de luz"), QStringLiteral("Día de luz")}},
      {QStringLiteral("luz"), {QStringLiteral("el día de luz"), QStringLiteral("Día de luz")}},
  };
  // Every search starts again from all elements, not from the rows still shown: the blank search
  // after "día" brings back all four.
  for (const Case& c : cases) {
    chooser->SearchEdit()->SetText(c.search);
    chooser->Search();
    EXPECT_EQ(Items(chooser), c.shown) << c.search.toStdString();
  }
  // Choosing reads the path; the OK button follows the selection.
  chooser->ListBox()->SetItemIndex(1);
  // The index counts the rows shown, not all elements. The last search, "luz", left two rows, so
  // index 1 is code 14; in the full list it would be code 12.
  chooser->Choose(1);
  EXPECT_TRUE(chooser->Chosen());
  EXPECT_EQ(chooser->ChosenCode(), 14);
  EXPECT_EQ(chooser->ChosenName(), QStringLiteral("Día de luz"));
  EXPECT_EQ(chooser->ChosenPath(), QStringLiteral("Dia.mpg"));
  EXPECT_TRUE(chooser->OkButton()->Enabled());
  // Command 101 accepts with result 1 and command 100 cancels with 2, replacing the earlier result
  // without a reset between them.
  chooser->DispatchCommand(new TActionBase(nullptr, 101, 0, 0));
  EXPECT_EQ(chooser->ModalResult(), 1);
  chooser->DispatchCommand(new TActionBase(nullptr, 100, 0, 0));
  EXPECT_EQ(chooser->ModalResult(), 2);
  // Escape ends with 2; Enter is taken either way.
  chooser->SetModalResult(0);
  WORD key = VK_ESCAPE;
  chooser->KeyDown(key);
  EXPECT_EQ(chooser->ModalResult(), 2);
  // The test has no delete for the chooser, so nothing may use the pointer after this.
  chooser->DestroyHandle();
}

// The text alternates name and time, and a row is made only from a full pair, so the trailing "Sin
// hora" gives none. A time may leave out its seconds or carry AM or PM: 12:00 AM is hour 0 and
// 1:00:00 PM is hour 13. Fractions of a second are cut off, and hour 24 or minute 61 is refused.
TEST(TimeList, RowsAndTheTimesTheySeekTo) {
  EXPECT_EQ(TimePointRows(QStringLiteral("Inicio|00:00:10|Final|00:01:00")),
            (QStringList{"00:00:10 - Inicio", "00:01:00 - Final"}));
  EXPECT_EQ(TimePointRows(QStringLiteral("Inicio|00:00:10|Sin hora")), (QStringList{"00:00:10 - Inicio"}));
  EXPECT_EQ(TimePointRows(QString()), QStringList());
  struct Case {
    const char* text;
    bool ok;
    int h, m, s;
  } cases[] = {
      {"00:01:00", true, 0, 1, 0}, {"1:02:03", true, 1, 2, 3}, {"12:30", true, 12, 30, 0},
      {"1:00:00 PM", true, 13, 0, 0}, {"12:00 AM", true, 0, 0, 0}, {"00:00:10.250", true, 0, 0, 10},
      {"24:00:00", false, 0, 0, 0}, {"00:61:00", false, 0, 0, 0}, {"abc", false, 0, 0, 0}, {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int h = -1, m = -1, s = -1;
    EXPECT_EQ(ParseTimeText(QString::fromLatin1(c.text), h, m, s), c.ok) << c.text;
    // The numbers are compared only after a successful parse; what a failed one leaves in them is
    // not checked.
    if (c.ok) {
      EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{c.h, c.m, c.s})) << c.text;
    }
  }
}

TEST(TimeList, DoubleClickedRowSeeksItsTime) {
  InitControlResources();
  auto* list = new TWndTimeList();
  list->ApplyStyle(StyleList->InputDialog.get());
  // The third pair still becomes a row although its time cannot be read; that shows only when the
  // row is chosen.
  list->SetTimePoints(QStringLiteral("Inicio|00:00:10|Final|00:01:00|Mal|ayer"));
  std::vector<int64_t> seeks;
  list->SetReceiver([&](int64_t position) { seeks.push_back(position); });
  ASSERT_NE(list->GetHandle(), nullptr);
  ASSERT_EQ(list->ListBox()->Items()->Count(), 3);
  list->ChooseRow(1);
  list->ChooseRow(2);  // "ayer" is no time: nothing happens
  // There are three rows, so index 7 is out of range and must be ignored.
  list->ChooseRow(7);
  // Row 1 is 00:01:00, and 60 seconds at 10,000,000 units each give 600000000. The single entry
  // also proves that the other two choices sent nothing.
  EXPECT_EQ(seeks, (std::vector<int64_t>{600000000}));
  // The close command destroys the window, which frees the object.
  bool destroyed = false;
  // The flag lives outside the list because the list itself can no longer be asked once the close
  // command has run.
  list->SetOnDestroy([](TWndBase*, void* flag) { *static_cast<bool*>(flag) = true; }, &destroyed);
  list->DispatchCommand(new TActionBase(nullptr, 100, 0, 0));
  EXPECT_TRUE(destroyed);
  FlushDestroyedWindows();
  FreeControlResources();
}

}  // namespace
