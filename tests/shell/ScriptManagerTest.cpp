// The script manager on a book made by the book generator: element scripts in both grammars, named
// scripts, units, the error boxes, the functions it answers itself, a script that changes a label of a page
// shown in the page view (checked in its fields and pixels), and the book window's command 141 and script
// element opener.
#include "shell/ScriptManager.h"

#include "common/ActionBase.h"
#include "common/TextFont.h"
#include "common/Utils.h"
#include "elements/CtrlDBLink.h"
#include "elements/ElementClasses.h"
#include "page/BookBlock.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/LstContent.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/script/Script.h"
#include "platform/win32/Gdi.h"
#include "elements/CtrlDBAudio.h"
#include "elements/CtrlDBMovie.h"
#include "shell/ElementOpeners.h"
#include "shell/WndLibro.h"

#include "../page/PageFixture.h"
#include "../page/ViewTestSupport.h"
#include "MessageBoxSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

using testsupport::gBoxes;

// Builds one script element (type 33) for the book generator. The low bits of options select the
// grammar and the name is what a "uses" clause looks up, so both matter to the tests as much as
// the text does.
QJsonObject ScriptElement(int code, const QString& name, int options, const QString& text) {
  return QJsonObject{{QStringLiteral("codigo"), code},
                     {QStringLiteral("tipo_elem"), 33},
                     {QStringLiteral("nombre"), name},
                     {QStringLiteral("opciones"), options},
                     {QStringLiteral("contenido"), QJsonObject{{QStringLiteral("utf16"), text}}}};
}

// Builds one row of the script table. Here the grammar is chosen by the syntax text, not by option
// bits as in a script element.
QJsonObject NamedScript(const QString& name, const QString& syntax, const QString& text) {
  return QJsonObject{{QStringLiteral("nombre"), name}, {QStringLiteral("syntax"), syntax}, {QStringLiteral("contenido"), text}};
}

// Scripts 900-903 say which grammar read them; 910 is a unit; a label on page 1, a line of text on page 2.
QByteArray Pages() {
  // The scripts reach other elements by name, so "Util", "titulo", "sonido" and "pelicula" must
  // stay equal to the names of 910, 920, 922 and 923. Line breaks and indentation inside the texts
  // count too, because the tests compare the line and column of error messages.
  QJsonArray elements = {
      ScriptElement(900, QStringLiteral("opciones 0"), 0, QStringLiteral("begin ShowDialog('Pascal', 'opciones 0'); end.")),
      ScriptElement(901, QStringLiteral("opciones 1"), 1, QStringLiteral("ShowDialog(\"C\", \"opciones 1\");")),
      ScriptElement(902, QStringLiteral("opciones 2"), 2, QStringLiteral("begin ShowDialog('Pascal', 'opciones 2'); end.")),
      ScriptElement(903, QStringLiteral("opciones 17"), 17, QStringLiteral("ShowDialog(\"C\", \"opciones 17\");")),
      ScriptElement(910, QStringLiteral("Util"), 0,
                    QStringLiteral("function Twice(x: integer): integer;\nbegin\n  Result := 2 * x;\nend;")),
      ScriptElement(911, QStringLiteral("usa unidad"), 0,
                    QStringLiteral("uses 'Util';\nbegin ShowDialog(IntToStr(Twice(21)), 'unidad'); end.")),
      ScriptElement(912, QStringLiteral("usa rotulo"), 0,
                    QStringLiteral("uses 'titulo';\nbegin end.")),
      ScriptElement(913, QStringLiteral("rotulo"), 0,
                    QStringLiteral("var L: TCtrlDBLabel;\nbegin\n  L := TCtrlDBLabel(FindCtrl('titulo'));\n"
                                   "  L.Text := 'XXXX';\n  L.Font.Color := clRed;\n  L.Font.Size := 30;\n"
                                   "  L.TextColorNormal := L.Font.Color;\n  Invalidate;\nend.")),
      ScriptElement(914, QStringLiteral("pagina siguiente"), 0,
                    QStringLiteral("var L: TCtrlDBLabel;\nbegin\n  L := TCtrlDBLabel(FindCtrl('titulo'));\n"
                                   "  NextPage;\n  L.Text := 'tarde';\nend.")),
      ScriptElement(915, QStringLiteral("remitente"), 1, QStringLiteral("Sender.Hint = \"desde el script\";")),
      ScriptElement(916, QStringLiteral("medios"), 0,
                    QStringLiteral("var A: TCtrlDBAudio; M: TCtrlDBMovie;\nbegin\n"
                                   "  A := TCtrlDBAudio(FindCtrl('sonido'));\n"
                                   "  A.LoopPlay := True;\n  A.MaxCount := 5;\n  A.NotPause := not A.Playing;\n"
                                   "  M := TCtrlDBMovie(FindCtrl('pelicula'));\n"
                                   "  M.HidePanels := True;\n  M.LoopPlay := A.LoopPlay and not A.Paused;\n"
                                   "  M.AutoPlay := A.MaxCount = 5;\n  M.FullScreen := M.Maximized or M.Playing;\nend.")),
      QJsonObject{{QStringLiteral("codigo"), 920},
                  {QStringLiteral("tipo_elem"), 11},
                  {QStringLiteral("nombre"), QStringLiteral("titulo")},
                  {QStringLiteral("contenido"),
                   QJsonObject{{QStringLiteral("project"),
                                QJsonArray{QStringLiteral("[TCtrlDBLabel]"), QStringLiteral("   Text=Antes"),
                                           QStringLiteral("   [TTextFont]"), QStringLiteral("      Face=Arial"),
                                           QStringLiteral("      Size=20"), QStringLiteral("   [End]"),
                                           QStringLiteral("[End]")}}}}},
      QJsonObject{{QStringLiteral("codigo"), 921},
                  {QStringLiteral("tipo_elem"), 11},
                  {QStringLiteral("nombre"), QStringLiteral("otra")}},
      QJsonObject{{QStringLiteral("codigo"), 922}, {QStringLiteral("tipo_elem"), 21}, {QStringLiteral("nombre"), QStringLiteral("sonido")}},
      QJsonObject{{QStringLiteral("codigo"), 923}, {QStringLiteral("tipo_elem"), 2}, {QStringLiteral("nombre"), QStringLiteral("pelicula")}},
  };
  // Each placement is 300 by 80 at height 40. With x at 40 the label covers 40 to 340 across and
  // 40 to 120 down, the rectangle in which the pixel test counts red.
  const auto place = [](int code, int element, int x) {
    return QJsonObject{{QStringLiteral("codigo"), code}, {QStringLiteral("elemento"), element}, {QStringLiteral("orden"), 1},
                       {QStringLiteral("coorx"), x},     {QStringLiteral("coory"), 40},         {QStringLiteral("ancho"), 300},
                       {QStringLiteral("altura"), 80},   {QStringLiteral("flags"), 2}};
  };
  // Page 1 shows block 71 and page 2 block 72. The label comes first in block 71 because tests
  // take it as item 0. The sound and the film sit at x 500, outside the 400 pixel wide view, so
  // they add nothing to the pixel counts.
  const QJsonObject pages{
      {QStringLiteral("elements"), elements},
      {QStringLiteral("blocks"),
       QJsonArray{QJsonObject{{QStringLiteral("codigo"), 71}, {QStringLiteral("elementos"), QJsonArray{place(1, 920, 40), place(3, 922, 500), place(4, 923, 500)}}},
                  QJsonObject{{QStringLiteral("codigo"), 72}, {QStringLiteral("elementos"), QJsonArray{place(2, 921, 40)}}}}},
      {QStringLiteral("pages"),
       QJsonArray{QJsonObject{{QStringLiteral("codigo"), 1}, {QStringLiteral("bloque"), 71}, {QStringLiteral("orden"), 1}},
                  QJsonObject{{QStringLiteral("codigo"), 2}, {QStringLiteral("bloque"), 72}, {QStringLiteral("orden"), 2}}}},
  };
  return QJsonDocument(pages).toJson();
}

QByteArray Tables() {
  // Some rows work as a pair or fail on purpose: "declara" declares a variable that "usa" assigns
  // without declaring, "raro" names an unknown syntax, and "roto" calls an undeclared name on its
  // second line.
  const QJsonObject tables{
      {QStringLiteral("script"),
       QJsonArray{
           NamedScript(QStringLiteral("saludo"), QStringLiteral("PascalScript"),
                       QStringLiteral("begin ShowDialog('Hola', 'Saludo', MB_YESNO + MB_ICONQUESTION); end.")),
           NamedScript(QStringLiteral("en C"), QStringLiteral("C++Script"), QStringLiteral("ShowDialog(\"Hola\", \"C\");")),
           NamedScript(QStringLiteral("raro"), QStringLiteral("BasicScript"), QStringLiteral("Print \"Hola\"")),
           NamedScript(QStringLiteral("roto"), QStringLiteral("PascalScript"), QStringLiteral("begin\n  Foo;\nend.")),
           NamedScript(QStringLiteral("declara"), QStringLiteral("PascalScript"),
                       QStringLiteral("var Contador: integer;\nbegin Contador := 5; end.")),
           NamedScript(QStringLiteral("usa"), QStringLiteral("PascalScript"),
                       QStringLiteral("begin\n  Contador := 6;\nend.")),
           NamedScript(QStringLiteral("colores"), QStringLiteral("PascalScript"),
                       QStringLiteral("begin\n  if (ColorRGB(255, 0, 0) = clRed) and (ColorRGB(0, 0, 255) = clBlue) then\n"
                                      "    ShowDialog(IntToStr(ShowDialog('dos', 'argumentos')), 'colores');\nend.")),
       }},
  };
  return QJsonDocument(tables).toJson();
}

// Shares one generated book among the tests of the suite, while each test starts with default page
// settings and an empty list of message boxes. Scripts report through message boxes, so the list
// is how most tests see what a script did.
class ScriptManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterElementClasses();
    book = new testpage::TPageBook(Pages(), Tables());
  }
  static void TearDownTestSuite() {
    // The book goes before the control resources, the reverse of the order in which they were set
    // up.
    delete book;
    book = nullptr;
    FreeControlResources();
  }
  void SetUp() override {
    // A fatal failure here keeps the test body from running on a book that did not open, and
    // prints the generator's error.
    ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString();
    // The settings are global, so values left by an earlier test would otherwise carry over.
    PageSettings() = TPageSettings();
    gBoxes.clear();
    // Boxes are recorded instead of shown; a real one would wait for someone to press a button.
    SetMessageBoxProc(&testsupport::RecordBox);
  }
  void TearDown() override { SetMessageBoxProc(nullptr); }

  static inline testpage::TPageBook* book = nullptr;
};

TEST_F(ScriptManagerTest, TheLowBitsOfTheOptionsChooseTheGrammar) {
  TScriptManager manager;
  // The values are 0, 1, 2 and 17. As 17 is 16 + 1, it shows that a higher bit does not disturb
  // the choice: it is read as C just like 1, while 2 is read as Pascal like 0.
  for (int code : {900, 901, 902, 903}) manager.RunElementScript(code, nullptr);
  ASSERT_EQ(gBoxes.size(), 4u);
  const char* expected[][2] = {{"Pascal", "opciones 0"}, {"C", "opciones 1"}, {"Pascal", "opciones 2"}, {"C", "opciones 17"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(gBoxes[i].text, QString::fromUtf8(expected[i][0]));
    EXPECT_EQ(gBoxes[i].caption, QString::fromUtf8(expected[i][1]));
    EXPECT_EQ(gBoxes[i].flags, 0u);
  }
}

TEST_F(ScriptManagerTest, NamedScriptsRunInTheirRowsGrammarOrSayWhatWentWrong) {
  TScriptManager manager;
  manager.RunNamedScript(QStringLiteral("saludo"), nullptr);
  manager.RunNamedScript(QStringLiteral("en C"), nullptr);
  manager.RunNamedScript(QStringLiteral("nada"), nullptr);
  manager.RunNamedScript(QStringLiteral("raro"), nullptr);
  manager.RunNamedScript(QStringLiteral("roto"), nullptr);
  // One box per run: two scripts that show their own and three that fail. A failure does not stop
  // the manager from running the next script.
  ASSERT_EQ(gBoxes.size(), 5u);
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("Hola"));
  // The script adds the two constants itself, so this checks that they hold the platform's values
  // and that the third argument reaches the box unchanged.
  EXPECT_EQ(gBoxes[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(gBoxes[1].caption, QStringLiteral("C"));
  const struct {
    const char* Text;
  } errors[] = {{"The 'nada' script does not exist"},
                {"Unknown script syntax: 'BasicScript' on the line 1:1"},
                {"Undeclared identifier: 'Foo' on the line 2:3"}};
  // The errors start at box 2, after the two scripts that ran. The position is 1:1 when the syntax
  // is refused, and 2:3 for "Foo", which stands after two spaces on the second line.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gBoxes[2 + i].text, QString::fromUtf8(errors[i].Text));
    EXPECT_EQ(gBoxes[2 + i].caption, QStringLiteral("Error in Script"));
    EXPECT_EQ(gBoxes[2 + i].flags, UINT(MB_ICONERROR));
  }
}

TEST_F(ScriptManagerTest, EachRunStartsFromTheRegistrationsAlone) {
  TScriptManager manager;  // kept, as the book window keeps the one of named scripts
  manager.RunNamedScript(QStringLiteral("declara"), nullptr);
  // A script that succeeds says nothing, so an empty list means that "declara" compiled and ran.
  EXPECT_TRUE(gBoxes.empty());
  manager.RunNamedScript(QStringLiteral("usa"), nullptr);
  ASSERT_EQ(gBoxes.size(), 1u);
  // Had "Contador" survived from the run before, this script would have assigned it silently and
  // no box would have appeared.
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("Undeclared identifier: 'Contador' on the line 2:3"));
  // The registrations themselves are still there.
  manager.RunNamedScript(QStringLiteral("colores"), nullptr);
  // The script shows its boxes only if both colour comparisons hold. The inner ShowDialog is an
  // argument of the outer one, so its box "dos" comes first, and its result, 1, becomes the text
  // of the second.
  ASSERT_EQ(gBoxes.size(), 3u);
  EXPECT_EQ(gBoxes[1].text, QStringLiteral("dos"));
  EXPECT_EQ(gBoxes[1].flags, 0u);  // ShowDialog with two arguments: an OK box
  EXPECT_EQ(gBoxes[2].text, QStringLiteral("1"));  // the button pressed
}

TEST_F(ScriptManagerTest, UnitsAreTheBooksScriptElements) {
  TScriptManager manager;
  manager.RunElementScript(911, nullptr);
  manager.RunElementScript(912, nullptr);  // "titulo" is a label, not a script element
  ASSERT_EQ(gBoxes.size(), 2u);
  // Script 911 calls Twice(21) from the unit "Util", and 2 * 21 gives 42. The unit is found by its
  // element name.
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("42"));
  // Column 6 is where the quoted name begins after "uses ".
  EXPECT_EQ(gBoxes[1].text, QStringLiteral("Unit 'titulo' not found on the line 1:6"));
}

// The type constants are the element type codes of the page model.
TEST_F(ScriptManagerTest, TypeConstantsMatchTheElementTypes) {
  const char* names[] = {"Image",    "Movie",    "Flash",     "Text",      "Metafile", "Webfile", "Link",     "Panel",
                         "Shape",    "Button",   "Label",     "Edit",      "CheckBox", "ComboBox", "ListBox",
                         "ScrollBar", "TrackBar", "BlockA",   "BlockB",    "Question", "Audio",   "Equation", "Table"};
  TScriptManager manager;
  // Prepare sets up the script object without running anything, so the test can give it lines of
  // its own and read variables back afterwards.
  manager.Prepare(nullptr);
  TfsScript* script = manager.Script();
  ASSERT_NE(script, nullptr);
  script->SetLines(QStringLiteral("var R: integer; begin R := etFile; end."));
  ASSERT_TRUE(script->Run());
  // The code 0 has a constant but no element class, so it is checked apart from the names in the
  // loop.
  EXPECT_EQ(script->FindVariable(QStringLiteral("R"))->Int(), 0);
  EXPECT_TRUE(ElementClassName(0).isEmpty());
  for (const char* name : names) {
    // Each name becomes a one-line script. For "Image" it assigns etImage to R, and the number
    // read back must lead ElementClassName to "TCtrlDBImage".
    script->SetLines(QStringLiteral("var R: integer; begin R := et%1; end.").arg(QString::fromUtf8(name)));
    ASSERT_TRUE(script->Run()) << name << ": " << script->ErrorMsg().toStdString();
    const int code = int(script->FindVariable(QStringLiteral("R"))->Int());
    // Case is ignored, so a class name that differs only in its capitals still matches.
    EXPECT_EQ(ElementClassName(code).compare(QStringLiteral("TCtrlDB") + QString::fromUtf8(name), Qt::CaseInsensitive), 0)
        << name << " = " << code;
  }
}

TEST_F(ScriptManagerTest, TheSenderIsTheElementThatRanTheScript) {
  TBloque block;
  // The block is loaded directly, without a page or a view, since the script touches only the
  // element passed as its sender.
  block.LoadFromDatabase(71);
  auto* label = dynamic_cast<TCtrlDBLabel*>(block.GetItem(0));
  ASSERT_NE(label, nullptr);
  TScriptManager manager;
  manager.RunElementScript(915, label);
  // The text after << is evaluated only when the expectation fails, and then the list has a first
  // box to read. Other tests here rely on the same thing.
  EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text.toStdString();
  EXPECT_EQ(label->GetHint(), QStringLiteral("desde el script"));
}

// ---- A page in the page view, and a stand-in for the book window's answers ----

class ScriptPageTest : public ScriptManagerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the page shown below is read from the book it checks.
    ScriptManagerTest::SetUp();
    view.SetPagina(std::make_unique<TPagina>());
    view.SetParentWindow(host.Handle);
    view.SetBounds(0, 0, 400, 200);
    view.SetPageSize(400, 200);
    view.ShowPage(1, 0);
    view.Activate();
    view.UpdateContentSize();
    // Functions the manager does not answer itself arrive here by name. The handler logs each
    // call, so a test can check which ones were passed on and in what order.
    manager.SetCallHandler([this](void*, const QString&, const QString& name, const QVariantList& args) -> QVariant {
      calls.append(name);
      if (name == u"FindCtrl") {
        TPagina* page = view.GetPagina();
        for (int i = 0; i < page->Count(); ++i)
          if (auto* c = dynamic_cast<TCtrlObject*>(page->GetItem(i)); c && c->Name() == args.value(0).toString())
            return QVariant::fromValue(c);
        // A name that is not found still gives a value of the control pointer type, holding null,
        // rather than an empty variant.
        return QVariant::fromValue<TCtrlObject*>(nullptr);
      }
      if (name == u"NextPage") view.ShowPage(2, 0);  // the page's controls go
      // Painting happens before the call returns, so the script's changes are drawn while it is
      // still running.
      if (name == u"Invalidate") view.PaintNow();
      return QVariant();
    });
  }
  void TearDown() override {
    view.Deactivate();
    ScriptManagerTest::TearDown();
  }
  // Item 0 is the label "titulo" only while page 1 is shown; after NextPage the items are those of
  // page 2.
  TCtrlDBLabel* Label() { return dynamic_cast<TCtrlDBLabel*>(view.GetPagina()->GetItem(0)); }
  // Pixels of the view as it paints on the screen.
  int RedPixels(int left, int top, int width, int height) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = 400;
    // A negative height makes the bitmap top-down, with its first row at the top like the view's.
    info.bmiHeader.biHeight = -200;
    info.bmiHeader.biBitCount = 32;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    view.PaintToDC(dc);
    int red = 0;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) {
        const DWORD bgr = GetPixel(dc, x, y);
        // A colour value keeps red in its lowest byte, then green, then blue. Pure red, 0x0000FF,
        // counts; white has a high red too but fails on green and blue, and so does a pale edge
        // pixel such as 255, 128, 128.
        red += (bgr & 0xFF) > 200 && ((bgr >> 8) & 0xFF) < 90 && ((bgr >> 16) & 0xFF) < 90;
      }
    // The old bitmap is selected back first, because GDI does not delete a bitmap that is still
    // selected into a device context.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    return red;
  }

  // Members are destroyed in reverse order, so the manager and then the view go before the
  // services and the host window they were using.
  testview::THost host;
  testview::TServices services;
  TLstContent view{nullptr};
  TScriptManager manager;
  QStringList calls;
};

TEST_F(ScriptPageTest, AScriptChangesALabelFoundByName) {
  TCtrlDBLabel* label = Label();
  ASSERT_NE(label, nullptr);
  // The count before the run shows that nothing in the label's area is red yet, so what is counted
  // later comes from the script.
  EXPECT_EQ(RedPixels(40, 40, 300, 80), 0);
  manager.RunElementScript(913, nullptr);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text.toStdString();
  // The list is exact: setting the text, font and colours goes straight to the label and never
  // through the handler.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("FindCtrl"), QStringLiteral("Invalidate")}));
  EXPECT_EQ(label->GetText(), QStringLiteral("XXXX"));
  EXPECT_EQ(label->GetFont()->GetColor(), 0x0000FF);
  EXPECT_EQ(label->GetFont()->GetSize(), 30.0f);
  // State 0 is the one TextColorNormal sets. The script copies it from the font colour it has just
  // changed, so this also checks that the property can be read back.
  EXPECT_EQ(label->GetTextColor(0), 0x0000FF);
  // A label draws its text in the colour of its state, here the font's red.
  EXPECT_GT(RedPixels(40, 40, 300, 80), 200);
  // The strip runs from row 130 to 199, ten rows under the label's lower edge at 120, so text
  // spilling out of the label would be counted.
  EXPECT_EQ(RedPixels(0, 130, 400, 70), 0);    // and nowhere below it
}

TEST_F(ScriptPageTest, AnElementOfAPageThatWentIsAnErrorNotAUseAfterFree) {
  // The script finds the label, turns the page, which destroys it, and then sets its text. The
  // manager has to notice that the object behind the script's variable is gone.
  manager.RunElementScript(914, nullptr);
  ASSERT_EQ(gBoxes.size(), 1u);
  // "L.Text" is on the fifth line after two spaces, hence 5:3. The page code checked next shows
  // that NextPage itself took effect.
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("The object no longer exists on the line 5:3"));
  EXPECT_EQ(view.GetPagina()->GetCode(), 2);
}

// A script sets the switches of a sound and a film, reading theirs: the play switches read false.
TEST_F(ScriptPageTest, AScriptSetsTheSwitchesOfASoundAndAFilm) {
  auto* audio = dynamic_cast<TCtrlDBAudio*>(view.GetPagina()->FindByName(QStringLiteral("sonido")));
  auto* movie = dynamic_cast<TCtrlDBMovie*>(view.GetPagina()->FindByName(QStringLiteral("pelicula")));
  ASSERT_TRUE(audio && movie);
  // Nothing is playing, paused or maximized, so NotPause becomes not False, the film's LoopPlay
  // becomes True and not False, its AutoPlay becomes 5 = 5, and its FullScreen becomes False or
  // False.
  manager.RunElementScript(916, nullptr);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text.toStdString();
  EXPECT_TRUE(audio->GetLoopPlay());
  EXPECT_EQ(audio->GetMaxCount(), 5);
  EXPECT_TRUE(audio->GetNotPause());
  // The script sets AutoPlay on the film only, so the sound must keep its false.
  EXPECT_FALSE(audio->GetAutoPlay());
  EXPECT_TRUE(movie->GetHidePanels());
  EXPECT_TRUE(movie->GetLoopPlay());
  EXPECT_TRUE(movie->GetAutoPlay());
  EXPECT_FALSE(movie->GetFullScreen());
}

// ---- The book window's side ----

TEST_F(ScriptManagerTest, Command141RunsANamedScriptAndFreesItsName) {
  // The command has to be registered before the window is asked to handle it.
  RegisterScriptCommands();
  // This local window hides the suite's book of the same name for the rest of the test; the
  // scripts still come from the suite's book.
  TWndLibro book(nullptr);
  // The parameter carries a pointer to a heap copy of the name. Handling the command frees that
  // copy and clears the parameter, so each action needs a copy of its own.
  TActionBase action(nullptr, 141, reinterpret_cast<intptr_t>(WideStrDup(u"saludo")));
  book.HandleCommand(&action);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("Hola"));
  EXPECT_EQ(action.Param, 0);  // the copy is gone (the leak checker watches the rest)
  TScriptManager* kept = book.ScriptManager();
  TActionBase again(nullptr, 141, reinterpret_cast<intptr_t>(WideStrDup(u"nada")));
  book.HandleCommand(&again);
  // The window keeps one manager for its named scripts, so a second command must not replace it.
  EXPECT_EQ(book.ScriptManager(), kept);
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[1].text, QStringLiteral("The 'nada' script does not exist"));
}

TEST_F(ScriptManagerTest, ScriptElementsOpenByRunning) {
  RegisterScriptCommands();
  TElementOpenRequest request;
  // Element 903 has options 17, so its caption also shows that an element opened this way is read
  // in the grammar its options choose.
  request.Code = 903;
  request.Type = 33;
  request.Sender = &request;  // no element of a page: the script sees no Sender
  // True means that an opener took the request, here the one for script elements, type 33.
  EXPECT_TRUE(RunElementOpener(request));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].caption, QStringLiteral("opciones 17"));
}

}  // namespace
