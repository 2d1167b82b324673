/*
 * Tests for the skin styles: how a style list gets its built-in values, how a stored style text
 * changes them, and how the styles then place, create and paint things. The loading tests write a
 * text and pictures into a test package, open it as a file list and let the list read it, then
 * compare fields with the text or with the built-in skin. Later tests skip the text and set style
 * fields directly, then check the controls made from them or the pixels painted on a canvas. The
 * fixtures set up the control resources and page classes before each test and free the resources
 * after it.
 */
#include "page/CtrlStyles.h"

#include "ControlTestSupport.h"
#include "PageTestSupport.h"
#include "common/CtrlFactory.h"
#include "page/CtrlButton.h"
#include "page/CtrlTrackBar.h"
#include "page/PageClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using ctrltest::Bands;
using ctrltest::StyleText;
using ctrltest::Canvas;
using ctrltest::SkinScope;
using ctrltest::TestPackage;

// A style text ("Estilos.prj") of these lines, as a compressed text container.

// A skin package with the style text and a few pictures.
struct TSkin {
  // Files is declared after Package, so it is destroyed first and the package outlives the list
  // opened from it.
  TestPackage Package;
  std::unique_ptr<TFileList> Files;
  // Everything the skin needs has to be added to Package before this call, because the package is
  // opened here once. With no lines the package gets no "Estilos.prj" at all, which is how a test
  // asks for a skin without a style text.
  void Open(const QStringList& lines) {
    if (!lines.isEmpty()) Package.AddBytes(QStringLiteral("Estilos.prj"), StyleText(lines));
    Files = Package.Open();
  }
};

// The list as a skin load leaves it.
std::unique_ptr<TStyleList> Load(const QStringList& lines, const std::function<void(TestPackage&)>& pictures = {}) {
  // The skin is local, so package and file list are gone when the caller gets the style list.
  // Callers can therefore check only what the load left in the list itself.
  TSkin skin;
  if (pictures) pictures(skin.Package);
  skin.Open(lines);
  auto list = std::make_unique<TStyleList>();
  // The load is expected to report success in every use of this helper, also when the package
  // holds no style text. The result does not tell whether a skin was found; only the field values
  // do.
  EXPECT_TRUE(list->LoadFromFileList(skin.Files.get(), QStringLiteral("Estilos.prj")));
  return list;
}

class CtrlStylesTest : public testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    RegisterPageClasses();
  }
  // The style lists are locals of the test bodies, so they are destroyed before this runs and
  // before the control resources go.
  void TearDown() override { FreeControlResources(); }
};

// A new list and a reset list are two different states. The constructor leaves pictures such as
// BackgImage empty and colours at 0, and ResetDefaults then writes the built-in skin over it. A
// field that ResetDefaults does not set stays as the constructor left it, and several checks below
// pin exactly such fields.
TEST_F(CtrlStylesTest, ConstructionGivesTheClassesInitialValuesAndResetDefaultsTheBuiltInSkin) {
  TStyleList list;
  EXPECT_TRUE(list.BackgImage.isEmpty());
  EXPECT_EQ(list.ColorBackg, 0);
  EXPECT_TRUE(list.AudioPlayer->BackgImage.isEmpty());
  EXPECT_EQ(list.PageContent->HorzBarImage, QStringLiteral("HorzBar01.bmp"));
  EXPECT_EQ(list.PageContent->BackMode, 3);
  EXPECT_EQ(list.ToolFind->CtrlList()->Count(), 5);  // the bars' items come with their constructors
  EXPECT_EQ(list.CtrlContent->Name(), QStringLiteral("CtrlContent"));

  list.ResetDefaults();
  EXPECT_EQ(list.BackgImage, QStringLiteral("FondoTextura.png"));
  EXPECT_EQ(list.ColorBackg, 0xD4D4D4);
  EXPECT_EQ(list.ColorTools, 0xE5EFEF);
  EXPECT_EQ(list.ColorPages, 0xF2E7C7);
  EXPECT_EQ(list.BackInfo.SizeLT, (TSize{48, 48}));  // the list's own frame keeps its constructor values

  // One row for each index style. The numbers a and b are the widths of the left-top and
  // right-bottom frame pieces, the values that differ between the styles; the heights 44 and 16
  // are shared and stand in the loop.
  const struct {
    TStyleBookIndex* style;
    const char16_t* name;
    int a, b;
    const char16_t* image;
    TRect client;
    TColor select;
  } indexes[] = {
      {list.MainIndex.get(), u"MainIndex", 182, 16, u"IdxContenido.png", {16, 64, 8, 24}, 0x39E3D5},
      {list.MediaIndex.get(), u"MediaIndex", 210, 24, u"IdxAnimac.png", {16, 64, 8, 24}, 0xEFE2A0},
      {list.AutoEvaIndex.get(), u"AutoEvaIndex", 226, 24, u"IdxExamen.png", {16, 64, 8, 24}, 0x287FFD},
      {list.DictionIndex.get(), u"DictionIndex", 182, 24, u"IdxDiccionario.png", {16, 128, 8, 24}, 0xFD1616},
  };
  for (const auto& i : indexes) {
    EXPECT_EQ(i.style->Name(), QString::fromUtf16(i.name));
    EXPECT_EQ(i.style->BackInfo.SizeLT, (TSize{i.a, 44}));
    EXPECT_EQ(i.style->BackInfo.SizeRB, (TSize{i.b, 16}));
    // The colour point lies 8 pixels beyond the left-top piece both ways. For MainIndex that is
    // 182 + 8 = 190 across and 44 + 8 = 52 down, so a change of a piece's width must move this
    // point too.
    EXPECT_EQ(i.style->BackInfo.Color, (TPoint{i.a + 8, 52}));
    EXPECT_EQ(i.style->BackInfo.ClRect, (TRect{48, 48, 48, 48}));  // not named: its constructor value
    EXPECT_EQ(i.style->BackgndImage, QString::fromUtf16(i.image));
    EXPECT_EQ(i.style->ClientRect, i.client);
    EXPECT_EQ(i.style->SelectColor, i.select);
    EXPECT_EQ(i.style->ShadowColor, 0x808080);
  }
  EXPECT_EQ(list.DictionIndex->EditBackgn, clInfoBk);
  EXPECT_EQ(list.DictionIndex->TextColor, 0xFFFFFF);
  EXPECT_EQ(list.PageContent->BackgndImage, QStringLiteral("Contenido.png"));
  EXPECT_EQ(list.PageContent->ClientRect, (TRect{15, 19, 27, 14}));
  EXPECT_EQ(list.ToolZoom->BackgImage, QStringLiteral("ToolZoom.png"));
  EXPECT_EQ(list.ToolSound->BackgRect, (TRect{9, 2, 52, 8}));

  EXPECT_EQ(list.BookMainPanel->Height, 90);
  EXPECT_EQ(list.BookToolPanel->Width, 60);
  const TStyleButton* find = list.BookToolPanel->BtnFind.get();
  EXPECT_EQ(find->Top, 168);
  EXPECT_EQ(find->Action, 107);
  EXPECT_EQ(find->ImageFile, QStringLiteral("BtnHerLupa.png"));
  EXPECT_TRUE(find->DrawBack);
  EXPECT_EQ(find->Background, 0xF1E8C6);
  EXPECT_FALSE(list.BookToolPanel->BtnClose->DrawBack);

  EXPECT_EQ(list.AudioPlayer->BackgImage, QStringLiteral("AudioBackgImage.png"));
  EXPECT_EQ(list.AudioPlayer->LeftEdgeWidth, 14);
  EXPECT_EQ(list.AudioPlayer->RightEdgeWidth, 42);
  // With saCenter, Left is an offset from the middle of the container and may be negative. In a
  // container 301 wide, -64 gives 150 - 64 = 86, as the position test below shows.
  EXPECT_EQ(list.AudioPlayer->BtnPlay->Left, -64);
  EXPECT_EQ(list.AudioPlayer->BtnPlay->HorzAlign, saCenter);
  EXPECT_EQ(list.AudioPlayer->BarSound->Height, 52);
  EXPECT_FALSE(list.AudioPlayer->BarSound->HorzBar);
  EXPECT_TRUE(list.AudioPlayer->BarPosition->HorzBar);
  EXPECT_EQ(list.AudioPlayer->BarPosition->NumGlyphs, 4);

  // The two top tips keep empty pictures; all four get the balloon frame.
  EXPECT_EQ(list.ToolTips->LeftDown->BackgImage, QStringLiteral("ToolTipA.png"));
  EXPECT_TRUE(list.ToolTips->LeftTop->BackgImage.isEmpty());
  EXPECT_TRUE(list.ToolTips->RightTop->BackgImage.isEmpty());
  EXPECT_EQ(list.ToolTips->RightTop->HotPoint, (TPoint{11, 0}));
  // One tip with a picture and one without, so the pair shows that the frame values do not depend
  // on the picture being set.
  for (const TStyleToolTip* tip : {list.ToolTips->LeftDown.get(), list.ToolTips->RightTop.get()}) {
    EXPECT_EQ(tip->BackInfo.SizeLB, (TSize{30, 54}));
    EXPECT_EQ(tip->BackInfo.ClRect, (TRect{16, 16, 26, 46}));
    EXPECT_EQ(tip->BackInfo.Color, (TPoint{16, 16}));
  }
  EXPECT_EQ(list.ToolTips->Font->GetFace(), QStringLiteral("Arial narrow"));
  EXPECT_EQ(list.ToolTips->Font->GetSize(), 9.0f);

  EXPECT_EQ(list.ClockWindow->Size, (TSize{307, 198}));
  EXPECT_EQ(list.ClockWindow->BackInfo.SizeRT, (TSize{132, 96}));
  EXPECT_EQ(list.ClockMinim->TimeFont->GetColor(), 0x505050);
  EXPECT_TRUE(list.ClockMinim->TimeFont->GetBold());

  EXPECT_EQ(list.InputDialog->BackgImage, QStringLiteral("DialogoE.png"));
  EXPECT_EQ(list.InputDialog->BackInfo.ClRect, (TRect{16, 36, 16, 20}));
  EXPECT_EQ(list.InputDialog->BackInfo.BkType, 0);
  EXPECT_EQ(list.InputDialog->TitleFont->GetColor(), clWhite);
  EXPECT_EQ(list.InputDialog->SelBckColor, clHighlight);
  EXPECT_EQ(list.ShowPostit->TitlePos, (TPoint{72, 8}));
  EXPECT_FALSE(list.ShowPostit->EditFont->GetBold());
  EXPECT_EQ(list.ShowPostit->EditFont->GetSize(), 11.0f);
  // The note viewer's list colours keep what they had: 0 after construction.
  EXPECT_EQ(list.ShowPostit->SelBckColor, 0);
  EXPECT_EQ(list.ShowPostit->DisablColor, 0);
  EXPECT_EQ(list.FindPostit->DisablColor, clGrayText);
  EXPECT_EQ(list.FindPostit->EditFont->GetSize(), 10.0f);
}

TEST_F(CtrlStylesTest, SkinLoadingEdgeCases) {
  // Both names hold the same plain picture. "Nada.png" is left out on purpose, so that a text
  // naming it meets a missing file.
  const auto withBackground = [](TestPackage& p) {
    auto picture = Bands(8, {{8, 0xFF00FF00}});
    p.Add(QStringLiteral("Fondo.png"), picture.get());
    p.Add(QStringLiteral("Logo.png"), picture.get());
  };
  // Each row is loaded into a list of its own, so no row sees values from another. Where a text
  // leaves a key out, the check expects the built-in skin's value, for example 0xD4D4D4 for
  // ColorBackg.
  const struct {
    const char* what;
    QStringList lines;
    std::function<void(const TStyleList&)> check;
  } cases[] = {
      {"a picture that is missing gives a fill with the text's colour",
       {"[TStyleList]", "   BackgStyle=3", "   BackgImage=Nada.png", "   ColorBackg=$00123456", "[End]"},
       [](const TStyleList& l) {
         // The text asked for style 3, but a style that needs a picture cannot paint without one.
         // The load changes it to 0, the plain fill, and keeps the text's colour for that fill.
         EXPECT_EQ(l.BackgStyle, 0);
         EXPECT_EQ(l.ColorBackg, 0x123456);
         EXPECT_EQ(l.BackgroundImage, nullptr);
       }},
      {"style 2 with a picture loads it and drops the colour",
       {"[TStyleList]", "   BackgStyle=2", "   BackgImage=Fondo.png", "   ColorBackg=$00123456", "[End]"},
       [](const TStyleList& l) {
         EXPECT_EQ(l.BackgStyle, 2);
         EXPECT_NE(l.BackgroundImage, nullptr);
         // The text's colour is replaced by clNone once the picture is there. This matters when
         // painting: style 2 with clNone clears to opaque white, not to 0x123456.
         EXPECT_EQ(l.ColorBackg, clNone);
       }},
      {"style 1 loads no picture", {"[TStyleList]", "   BackgStyle=1", "   BackgImage=Fondo.png", "[End]"},
       [](const TStyleList& l) {
         // Style 1 paints nothing, so its picture is not loaded although "Fondo.png" is in the
         // package. The empty picture is no failure here, and the style is not turned into 0 as it
         // is for a missing file.
         EXPECT_EQ(l.BackgStyle, 1);
         EXPECT_EQ(l.BackgroundImage, nullptr);
         EXPECT_EQ(l.ColorBackg, 0xD4D4D4);
       }},
      {"the logo", {"[TStyleList]", "   LogoQVXImage=Logo.png", "   LogoQVXRect=1,2,30,40", "[End]"},
       [](const TStyleList& l) {
         EXPECT_NE(l.LogoImage, nullptr);
         EXPECT_EQ(l.LogoQVXRect, (TRect{1, 2, 30, 40}));
       }},
      {"keys keep their letter case", {"[TStyleList]", "   backgstyle=5", "   colorbackg=$00000000", "[End]"},
       [](const TStyleList& l) {
         // The lower-case keys match nothing and are passed over without an error, so neither 5
         // nor the black colour arrives.
         EXPECT_EQ(l.BackgStyle, 0);
         EXPECT_EQ(l.ColorBackg, 0xD4D4D4);
       }},
      {"the dictionary read from an index block takes its own keys",
       {"[TStyleList]", "   [TStyleBookIndex:DictionIndex]", "      PanelColor=$00010203",
        "      SelectColor=$00040506", "   [End]", "   [TStyleBookIndex:Otro]", "      SelectColor=$00FFFFFF",
        "   [End]", "[End]"},
       [](const TStyleList& l) {
         // The name after the colon picks which index style a TStyleBookIndex block fills. "Otro"
         // names none of them, so its white SelectColor must not reach any index.
         EXPECT_EQ(l.DictionIndex->PanelColor, 0x010203);
         EXPECT_EQ(l.DictionIndex->SelectColor, 0x040506);
         EXPECT_EQ(l.MainIndex->SelectColor, 0x39E3D5);  // the other name was skipped
       }},
      {"a window background of another name is skipped",
       {"[TStyleList]", "   [TStyleWindBackgnd:Ventana]", "      BackgndImage=Otro.png", "   [End]", "[End]"},
       [](const TStyleList& l) { EXPECT_EQ(l.PageContent->BackgndImage, QStringLiteral("Contenido.png")); }},
      {"a block read twice: the later values win",
       {"[TStyleList]", "   [TStyleClockMinim]", "      BackgImage=Uno.png", "      PaintText=1", "   [End]",
        "   [TStyleClockMinim]", "      BackgImage=Dos.png", "   [End]", "[End]"},
       [](const TStyleList& l) {
         EXPECT_EQ(l.ClockMinim->BackgImage, QStringLiteral("Dos.png"));
         // The second block does not name PaintText, and the 1 from the first block is still
         // there. A repeated block therefore adds to the same object and does not reset it first.
         EXPECT_TRUE(l.ClockMinim->PaintText);
         EXPECT_EQ(l.ClockWindow->BackgImage, QStringLiteral("DlgRelojFondo.png"));
       }},
      {"only the TStyleList block is read, whatever its name",
       {"[TOtraCosa]", "   BackgStyle=4", "[End]", "[TStyleList:Piel]", "   ColorTools=$00ABCDEF", "[End]"},
       [](const TStyleList& l) {
         // BackgStyle=4 stands in a block of another class and is skipped as a whole, while the
         // name "Piel" on the TStyleList block makes no difference.
         EXPECT_EQ(l.BackgStyle, 0);
         EXPECT_EQ(l.ColorTools, 0xABCDEF);
       }},
      {"no style text: the built-in skin", {},
       [](const TStyleList& l) { EXPECT_EQ(l.InputDialog->BackgImage, QStringLiteral("DialogoE.png")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto list = Load(c.lines, withBackground);
    c.check(*list);
  }

  // Damaged compressed text is no skin either.
  TSkin skin;
  QByteArray broken = StyleText({"[TStyleList]", "   ColorTools=$00ABCDEF", "[End]"});
  // The first 20 bytes stay as they were and all later ones are overwritten, so the entry exists
  // under the right name but its text cannot be unpacked.
  for (qsizetype i = 20; i < broken.size(); ++i) broken[i] = '\x55';
  skin.Package.AddBytes(QStringLiteral("Estilos.prj"), broken);
  // The damaged entry is already in the package. Passing no lines keeps Open from adding a second
  // "Estilos.prj" beside it.
  skin.Open({});
  TStyleList list;
  EXPECT_TRUE(list.LoadFromFileList(skin.Files.get(), QStringLiteral("Estilos.prj")));
  // ColorTools has the built-in value and not the text's 0xABCDEF, and the load still returned
  // true. Damaged text ends the same way as a missing one.
  EXPECT_EQ(list.ColorTools, 0xE5EFEF);
}

TEST_F(CtrlStylesTest, TheFactoryKnowsItsClassNames) {
  const std::map<QString, QString> made = {
      {"TStyleButton", "TStyleButton"},       {"TStyleTrackBar", "TStyleTrackBar"},
      {"TStyleObject", "TStyleObject"},       {"TStyleControl", "TStyleControl"},
      {"TStylePlayer", "TStylePlayer"},       {"TStyleAudioPlayer", "TStyleAudioPlayer"},
      {"TStyleBackground", "TStyleBackground"}, {"TStyleWindBackgnd", "TStyleWindBackgnd"},
      {"TStyleBookIndex", "TStyleBookIndex"}, {"TStyleMainPanel", "TStyleMainPanel"},
      {"TStyleToolPanel", "TStyleToolPanel"}, {"TStyleToolBar", "TStyleToolBar"},
      {"TStyleButtonBar", "TStyleButtonBar"}, {"TStyleList", "TStyleList"},
  };
  for (const auto& [name, className] : made) {
    const std::unique_ptr<TBaseObject> style = CreateStyleByClassName(name);
    // This has to be an ASSERT, since the checks after it use the pointer.
    ASSERT_NE(style, nullptr) << name.toStdString();
    EXPECT_EQ(style->GetClassName(), className);
    EXPECT_TRUE(style->Name().isEmpty());
  }
  // Names that give no object. TStyleDictIndex and TStyleToolTips are valid block names in a style
  // text, yet this factory does not make them; the list fills its own members for those blocks.
  // The lower-case name shows that letter case counts.
  for (const char* name : {"TStyleDictIndex", "TStyleVideoPlayer", "TStyleToolTips", "tstylebutton", ""})
    EXPECT_EQ(CreateStyleByClassName(QString::fromLatin1(name)), nullptr) << name;
  // The class-name factory falls back on it and names the object.
  const std::unique_ptr<TBaseObject> named =
      CreateObjectByClassName(QStringLiteral("TStyleButtonBar"), QStringLiteral("BtnX"));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Name(), QStringLiteral("BtnX"));
}

TEST_F(CtrlStylesTest, PositionsInsideAContainer) {
  // CalcPosition turns an alignment and an offset into a point. From the right or bottom the
  // offset is subtracted from the size: 300 - 53 = 247 and 60 - 20 = 40. Centred, it is added to
  // half the size with integer division: 61 / 2 = 30, and 30 - 3 = 27. A size of -7 halves to -3,
  // as integer division in C++ cuts toward zero; a right shift would give -4.
  const struct {
    int horz, vert, left, top, width, height, x, y;
  } cases[] = {
      {saRight, saTop, 53, 4, 300, 60, 247, 4},
      {saCenter, saTop, -64, 10, 301, 60, 86, 10},
      {saLeft, 16, 7, 9, 300, 60, 7, 9},         // 16 is "from the top"
      {1, saVCenter, 0, -3, 300, 61, 0, 27},     // halves truncate
      {3, saBottom, 5, 20, 300, 60, 5, 40},      // any other horizontal value is "from the left"
      {saCenter, saVCenter, 0, 0, -7, -7, -3, -3},  // toward zero
  };
  for (const auto& c : cases) {
    TStyleObject style;
    style.HorzAlign = c.horz;
    style.VertAlign = c.vert;
    style.Left = c.left;
    style.Top = c.top;
    int x = 0, y = 0;
    style.CalcPosition(x, y, c.width, c.height);
    EXPECT_EQ(x, c.x) << c.horz << "/" << c.vert;
    EXPECT_EQ(y, c.y) << c.horz << "/" << c.vert;
  }
  TStyleObject style;
  style.HorzAlign = saRight;
  style.Left = 20;
  TCtrlObject control;
  // PlaceControl follows the same rule as CalcPosition: 100 - 20 = 80 becomes the control's left
  // edge.
  style.PlaceControl(&control, 100, 50);
  EXPECT_EQ(control.Left(), 80);
}

TEST_F(CtrlStylesTest, ToolBarItemsAndNamedChildren) {
  // One text holds all the cases, each in a block of a different tool bar or panel, so that they
  // cannot disturb each other.
  const auto list = Load({
      "[TStyleList]",
      // An empty list replaces the built-in items.
      "   [TStyleToolInsert]", "      [TListObject:CtrlList]", "      [End]", "   [End]",
      // A list of another class, or another name, is skipped.
      "   [TStyleToolZoom]", "      [TObjectList:CtrlList]", "         [TStyleButtonBar:X]", "         [End]",
      "      [End]", "      [TListObject:Botones]", "      [End]", "   [End]",
      // Items in the file's order; an unknown class is left out.
      "   [TStyleToolSound]", "      BackgImage=Sonido.png", "      [TListObject:CtrlList]",
      "         [TStyleButtonBar:Alto]", "            Action=120", "            ImageFile=Alto.png",
      "            DrawBack=1", "            Background=$00102030", "         [End]",
      "         [TCosaRara:Raro]", "            Action=1", "         [End]",
      "         [TStyleButtonBar:Bajo]", "            Action=121", "         [End]",
      "      [End]", "   [End]",
      // A main-panel button found by its block name, renamed by its "Name" key.
      "   [TStyleMainPanel:BookMainPanel]", "      Height=70", "      [TCualquiera:BtnPageNext]",
      "         Name=Siguiente", "         Left=600", "         Action=119", "      [End]",
      "      [TStyleButton:BtnNoExiste]", "         Left=1", "      [End]", "   [End]",
      "   [TStyleMainPanel:OtroPanel]", "      Height=10", "   [End]",
      "[End]",
  });
  EXPECT_EQ(list->ToolInsert->CtrlList()->Count(), 0);
  // A block replaces the items only if it is a TListObject and is named CtrlList. Here one block
  // has the wrong class and the other the wrong name, so the five built-in items stay.
  ASSERT_EQ(list->ToolZoom->CtrlList()->Count(), 5);
  EXPECT_EQ(list->ToolZoom->Item(0)->Name(), QStringLiteral("BtnZoomViewer"));
  EXPECT_EQ(list->ToolSound->BackgImage, QStringLiteral("Sonido.png"));
  // The text lists three items, but the one of unknown class is dropped with its keys. "Bajo" thus
  // moves up to index 1, and its Action of 121 is checked there.
  ASSERT_EQ(list->ToolSound->CtrlList()->Count(), 2);
  const TStyleButtonBar* alto = list->ToolSound->Item(0);
  ASSERT_NE(alto, nullptr);
  EXPECT_EQ(alto->Name(), QStringLiteral("Alto"));
  EXPECT_EQ(alto->Action, 120);
  EXPECT_EQ(alto->ImageFile, QStringLiteral("Alto.png"));
  EXPECT_TRUE(alto->DrawBack);
  EXPECT_EQ(alto->Background, 0x102030);
  EXPECT_EQ(list->ToolSound->Item(1)->Action, 121);

  // The block named "OtroPanel" comes later with Height=10. It would win if the panel's name were
  // ignored.
  EXPECT_EQ(list->BookMainPanel->Height, 70);
  EXPECT_EQ(list->BookMainPanel->BtnPageNext->Name(), QStringLiteral("Siguiente"));
  EXPECT_EQ(list->BookMainPanel->BtnPageNext->Left, 600);
  // The name used for lookup is separate from Name(). The button is called "Siguiente" by now, yet
  // it is still found as "BtnPageNext", so a later block with that name would reach the same
  // button.
  EXPECT_EQ(list->BookMainPanel->FindButton(QStringLiteral("BtnPageNext")), list->BookMainPanel->BtnPageNext.get());
  for (TStyleButton* b : list->BookMainPanel->Buttons()) EXPECT_NE(b->Left, 1);
  // The set of buttons in a panel is fixed. The block "BtnNoExiste" neither changed a button nor
  // added one.
  EXPECT_EQ(list->BookMainPanel->Buttons().size(), 8u);
  EXPECT_EQ(list->BookToolPanel->Buttons().size(), 11u);
}

TEST_F(CtrlStylesTest, WindowStylesReadTheirChildren) {
  const auto list = Load({
      "[TStyleList]",
      "   [TStyleAudioPlayer]", "      [TOtraClase:BtnPlay]", "         ImageFile=Tocar.png", "      [End]",
      "      [TStyleButton:BtnRebobinar]", "         ImageFile=X.png", "      [End]",
      "      [TStyleTrackBar:BarSound]", "         NumGlyphs=2", "         MaxSize=9", "      [End]", "   [End]",
      "   [TStyleToolTips]", "      AntiAlias=1", "      [TTextFont:Caption]", "         Size=14", "      [End]",
      "      [TStyleToolTip:LeftTop]", "         Name=Arriba", "         BackgImage=Arriba.png",
      "         HotPoint=5,6", "         BackInfo.SizeLT=7,8", "      [End]",
      "      [TStyleToolTip:Sur]", "         BackgImage=Nunca.png", "      [End]", "   [End]",
      "   [TStyleClockMinim]", "      [TTextFont:Caption]", "         Size=30", "      [End]",
      "      [TTextFont:TimeFont]", "         Size=25", "      [End]", "      Size=100,50", "   [End]",
      "   [TStyleInputDialog]", "      BackInfo.ClRect=1,2,3,4", "      TitlePos=9,9", "      [TTextFont:EditFont]",
      "         Size=15", "      [End]", "   [End]",
      "   [TStylePlayer:Cualquiera]", "      BackInfo.Top=30", "      BackInfo.BotRight=44", "      BMaskImage=M.png",
      "      [TStyleObject:Title]", "         Left=12", "         VertAlign=64", "      [End]", "   [End]",
      "   [TStyleDictIndex:Diccionario]", "      EditBorder=$00111111", "      BackgPattern=Trama.png",
      "      BackgPattAng=12.5", "      VertBarImage=Barra.bmp", "   [End]",
      "[End]",
  });
  // The button is found by its block name alone; the class TOtraClase in the text does not matter.
  // A name that fits no button, such as "BtnRebobinar", is skipped.
  EXPECT_EQ(list->AudioPlayer->BtnPlay->ImageFile, QStringLiteral("Tocar.png"));
  EXPECT_EQ(list->AudioPlayer->BtnStop->ImageFile, QStringLiteral("AudioStop.png"));
  EXPECT_EQ(list->AudioPlayer->BarSound->NumGlyphs, 2);
  EXPECT_EQ(list->AudioPlayer->BarSound->MaxSize, 9);
  EXPECT_EQ(list->AudioPlayer->BarSound->Height, 52);  // keys the block does not name stay

  EXPECT_TRUE(list->ToolTips->AntiAlias);
  EXPECT_EQ(list->ToolTips->Font->GetSize(), 14.0f);  // any font block goes to the tips' font
  EXPECT_EQ(list->ToolTips->LeftTop->Name(), QStringLiteral("Arriba"));
  EXPECT_EQ(list->ToolTips->LeftTop->BackgImage, QStringLiteral("Arriba.png"));
  EXPECT_EQ(list->ToolTips->LeftTop->HotPoint, (TPoint{5, 6}));
  EXPECT_EQ(list->ToolTips->LeftTop->BackInfo.SizeLT, (TSize{7, 8}));
  // The text sets only SizeLT, so the other pieces of the frame keep the built-in values. Each
  // "BackInfo." key changes its own field and leaves the rest of the frame alone.
  EXPECT_EQ(list->ToolTips->LeftTop->BackInfo.SizeRT, (TSize{30, 22}));
  for (const TStyleToolTip* tip : {list->ToolTips->LeftDown.get(), list->ToolTips->RightDown.get(),
                                   list->ToolTips->RightTop.get()})
    EXPECT_NE(tip->BackgImage, QStringLiteral("Nunca.png"));

  // The "Caption" block asks for size 30. The tips above take a font block of that name, but a
  // clock has two fonts and needs the name to choose, so its TextFont stays at 10.
  EXPECT_EQ(list->ClockMinim->TextFont->GetSize(), 10.0f);  // the clocks skip other font names
  EXPECT_EQ(list->ClockMinim->TimeFont->GetSize(), 25.0f);
  // In the text this key follows the two nested font blocks. It must go to the clock again and not
  // to the font read last.
  EXPECT_EQ(list->ClockMinim->Size, (TSize{100, 50}));

  EXPECT_EQ(list->InputDialog->BackInfo.ClRect, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(list->InputDialog->TitlePos, (TPoint{9, 9}));
  EXPECT_EQ(list->InputDialog->EditFont->GetSize(), 15.0f);

  // For the player the keys "BackInfo.Top" and "BackInfo.BotRight" go to two plain numbers of its
  // own, not to a frame record as in the other styles. The block's name "Cualquiera" is ignored.
  EXPECT_EQ(list->VideoPlayer->FrameTop, 30);
  EXPECT_EQ(list->VideoPlayer->FrameBotRight, 44);
  EXPECT_EQ(list->VideoPlayer->BMaskImage, QStringLiteral("M.png"));
  EXPECT_EQ(list->VideoPlayer->Title->Left, 12);
  EXPECT_EQ(list->VideoPlayer->Title->VertAlign, saBottom);

  // A second way to the dictionary style: a TStyleDictIndex block reaches it under another name,
  // while a TStyleBookIndex block must be named "DictionIndex".
  EXPECT_EQ(list->DictionIndex->EditBorder, 0x111111);
  EXPECT_EQ(list->DictionIndex->BackgPattern, QStringLiteral("Trama.png"));
  EXPECT_FLOAT_EQ(list->DictionIndex->BackgPattAng, 12.5f);
  EXPECT_EQ(list->DictionIndex->VertBarImage, QStringLiteral("Barra.bmp"));
}

// A language table that knows one hint.
class THints : public TLanguageTable {
 public:
  // Every other key gives an empty text, which is what the button "BtnNada" relies on below.
  QString GetText(const QString& key) const override {
    return key == u"BtnHelp" ? QStringLiteral("Ayuda del libro") : QString();
  }
  void LoadFromQuery(TIBSQL&, const QString&) override {}
};

TEST_F(CtrlStylesTest, ButtonsAndBarsAreMadeFromTheirStyles) {
  TestPackage package;
  auto strip = Bands(20, {{40, 0xFF0000FF}});  // a 20 × 40 strip read across
  auto thumb = Bands(12, {{48, 0xFFFF0000}});
  package.Add(QStringLiteral("Ayuda.png"), Bands(20, {{120, 0xFF00FF00}}, true).get());  // four 30 × 20 frames
  package.Add(QStringLiteral("Pista.png"), strip.get());
  package.Add(QStringLiteral("Pulgar.png"), thumb.get());
  const std::unique_ptr<TFileList> files = package.Open();
  // Declared after files, so the scope ends before the file list it points to is destroyed.
  SkinScope skin(files.get());
  THints hints;
  TLanguageTable* saved = LanguageTable;
  LanguageTable = &hints;

  TStyleButton style(QStringLiteral("BtnHelp"));
  style.HorzAlign = saRight;
  style.VertAlign = saBottom;
  style.Left = 3;
  style.Top = 312;
  style.Action = 110;
  style.ImageFile = QStringLiteral("Ayuda.png");
  style.DrawBack = true;
  style.Background = 0xF1E8C6;
  ctrltest::RecordingWindow window;
  TCtrlButton* button = style.CreateButton(&window);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name(), QStringLiteral("BtnHelp"));
  // With saRight and saBottom, CalcPosition would measure 3 and 312 from the far edges.
  // CreateButton leaves the alignment out, so whoever resizes the window has to place the button
  // again.
  EXPECT_EQ(button->Left(), 3);  // placed at (Left, Top) whatever the alignment
  EXPECT_EQ(button->Top(), 312);
  EXPECT_EQ(button->Action(), 110);
  // The style holds no size. It comes from the picture: 120 pixels across for four frames gives
  // 30, and the height of 20 is used whole.
  EXPECT_EQ(button->Width(), 30);
  EXPECT_EQ(button->Height(), 20);
  // The hint is looked up in the language table under the button's own name, so renaming a button
  // also changes which text it gets.
  EXPECT_EQ(button->Hint(), QStringLiteral("Ayuda del libro"));
  EXPECT_TRUE(button->ShowHint());
  EXPECT_TRUE(button->DrawBack());
  EXPECT_EQ(button->Background(), 0xF1E8C6);
  EXPECT_EQ(window.ControlCount(), 1);
  EXPECT_EQ(window.GetControl(0), button);
  TStyleButton plain(QStringLiteral("BtnNada"));
  EXPECT_TRUE(plain.GetHint().isEmpty());

  TStyleTrackBar bar;
  bar.ImageFile = QStringLiteral("Pista.png");
  bar.ThumbFile = QStringLiteral("Pulgar.png");
  bar.NumGlyphs = 4;
  bar.HorzBar = false;
  bar.MinSize = 3;
  bar.MaxSize = 7;
  TCtrlTrackBar track;
  bar.ApplyTo(&track);
  EXPECT_EQ(track.GetNumGlyphs(), 4u);
  EXPECT_FALSE(track.GetHorizontal());
  EXPECT_EQ(track.GetMinSize(), 3);
  EXPECT_EQ(track.GetMaxSize(), 7);
  EXPECT_EQ(track.Width(), 20);
  EXPECT_EQ(track.Height(), 40);
  // A size other than 0 in the style overrides the one taken from the picture, separately for
  // width and height.
  bar.Height = 52;
  bar.ApplyTo(&track);
  EXPECT_EQ(track.Height(), 52);
  EXPECT_EQ(track.Width(), 20);  // Width 0 keeps what the pictures gave

  LanguageTable = saved;
}

// A popup window without border or caption, so its client area is the full 800 × 600 given to
// SetBounds. A framed window would have a smaller client area, and every expected pixel below
// would shift.
struct TTopWindow : TWndBase {
  void CreateParams(DWORD& style, DWORD& exStyle) override {
    style = WS_POPUP | WS_CLIPCHILDREN;
    exStyle = 0;
  }
};

// The reference area is the client area of the window's parent: 800 × 600 here.
class PaintBackgroundTest : public CtrlStylesTest {
 protected:
  // The base fixture runs first, the window class is registered before any handle is asked for,
  // and the child is inserted before the handles are fetched, so its native window has the right
  // parent.
  void SetUp() override {
    CtrlStylesTest::SetUp();
    RegisterWindowBaseClass();
    parent = new TTopWindow;  // freed with its native window
    parent->SetBounds(0, 0, 800, 600);
    child = new TWndBase;
    child->SetBounds(100, 50, 200, 100);
    parent->InsertWindow(child);
    ASSERT_NE(parent->GetHandle(), nullptr);
    ASSERT_NE(child->GetHandle(), nullptr);
  }
  void TearDown() override {
    parent->DestroyHandle();
    // Pending window deletions are carried out here, before the base class frees the control
    // resources.
    FlushDestroyedWindows();
    CtrlStylesTest::TearDown();
  }
  TWndBase* parent = nullptr;
  TWndBase* child = nullptr;
};

TEST_F(PaintBackgroundTest, EachStylePaintsItsPartOfTheReferenceArea) {
  // Vertical bands of 100 pixels (1600 wide, 16 colours): a pixel's band tells where it came from.
  std::vector<std::pair<int, uint32_t>> bands;
  // The band number is stored in the green channel as i * 16: band 2 is 0xFF002000 and band 15 is
  // 0xFF00F000. One pixel is enough to tell which part of the picture was drawn.
  for (int i = 0; i < 16; ++i) bands.emplace_back(100, 0xFF000000u | static_cast<uint32_t>(i * 16) << 8);
  const auto band = [](int i) { return 0xFF000000u | static_cast<uint32_t>(i * 16) << 8; };
  auto wide = Bands(1200, bands, true);
  const uint32_t marker = 0xFFFF00FF;  // column 599: the last the source rectangle would hold were it 400 wide
  for (int y = 0; y < 1200; ++y) wide->SetPixel(599, y, Gdiplus::Color(marker));
  std::vector<std::pair<int, uint32_t>> small;
  for (int i = 0; i < 16; ++i) small.emplace_back(4, band(i));
  auto tile = Bands(16, small, true);  // 64 × 16
  auto frame = Bands(30, {{10, 0xFFFF0000}, {10, 0xFF00FF00}, {10, 0xFF0000FF}}, true);  // 30 × 30

  const auto paint = [&](int style, Gdiplus::Image* picture, const QStringList& frameKeys, int left, int top) {
    TStyleList list;
    list.ResetDefaults();
    list.BackgStyle = style;
    // Splits "BackInfo.SizeLT=10,10" at the first equals sign and feeds it through the same
    // ReadProperty call that takes a key and its value as text.
    for (const QString& key : frameKeys) list.BackInfo.ReadProperty(key.section(u'=', 0, 0), key.section(u'=', 1));
    // The list owns its picture and deletes it at the end of the call, so it gets a clone; the
    // original is used again by later calls.
    if (picture) list.BackgroundImage.reset(picture->Clone());
    auto canvas = std::make_unique<Canvas>(200, 100);
    list.PaintBackground(&canvas->Graphics, child->GetHandle(), left, top, 200, 100);
    return canvas;
  };

  // 1: nothing; without a picture 3, 4 and 5 paint nothing either; 0 and 2 clear to the colour.
  EXPECT_EQ(paint(1, wide.get(), {}, 100, 50)->At(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(paint(4, nullptr, {}, 100, 50)->At(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(paint(0, nullptr, {}, 100, 50)->At(10, 10), 0xFFD4D4D4u);
  {
    TStyleList list;
    list.ColorBackg = clNone;
    list.BackgStyle = 2;
    Canvas canvas(10, 10);
    // Cleared to black first, so the white found afterwards can only come from the painting.
    canvas.Graphics.Clear(Gdiplus::Color(0xFF000000));
    list.PaintBackground(&canvas.Graphics, child->GetHandle(), 0, 0, 10, 10);
    EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFFFu);  // clNone clears to opaque white
  }

  // 4: scaled to 800 × 600; the area at (100, 50) shows source x 200 to 599, y 100 to 299.
  auto scaled = paint(4, wide.get(), {}, 100, 50);
  // The picture is 1600 × 1200, twice the reference area, so canvas x stands for source 2 * (100 +
  // x). At x = 25 that is 250, in band 2; at x = 175 it is 550, in band 5.
  EXPECT_EQ(scaled->At(25, 50), band(2));
  EXPECT_EQ(scaled->At(75, 50), band(3));
  EXPECT_EQ(scaled->At(125, 50), band(4));
  EXPECT_EQ(scaled->At(175, 50), band(5));
  EXPECT_NE(scaled->At(199, 50), marker);  // the source is 399 wide

  // 5: tiled from the reference corner; left 130 shifts the 64-wide picture (bands of 4) by 2.
  auto tiled = paint(5, tile.get(), {}, 130, 0);
  EXPECT_EQ(tiled->At(0, 5), band(0));   // picture column 2
  EXPECT_EQ(tiled->At(2, 5), band(1));   // column 4
  EXPECT_EQ(tiled->At(61, 5), band(15));  // column 63
  EXPECT_EQ(tiled->At(62, 5), band(0));  // the next tile's column 0
  // 130 + 66 = 196, which is three whole tiles of 64 and 4 columns more, so band 1 again.
  EXPECT_EQ(tiled->At(66, 5), band(1));

  // 3: a nine-slice frame (red, green and blue thirds) over the whole reference area: the area at
  // (100, 50) shows the stretched centre; the corner pieces lie at the reference area's corners.
  const QStringList nine = {"BackInfo.SizeLT=10,10", "BackInfo.SizeLB=10,10", "BackInfo.SizeRT=10,10",
                            "BackInfo.SizeRB=10,10", "BackInfo.StRect=10,10,10,10"};
  auto framed = paint(3, frame.get(), nine, 100, 50);
  EXPECT_EQ(framed->At(100, 50), 0xFF00FF00u);  // the centre third of the picture
  auto corner = paint(3, frame.get(), nine, 0, 0);
  EXPECT_EQ(corner->At(2, 2), 0xFFFF0000u);  // the left-top corner piece at the reference's corner
  // The corner pieces are 10 pixels wide and high and are not stretched, so (15, 15) already lies
  // in the centre.
  EXPECT_EQ(corner->At(15, 15), 0xFF00FF00u);
  auto bottomRight = paint(3, frame.get(), nine, 600, 500);
  // The area starts at (600, 500), so this pixel is (797, 597) in the reference area, inside the
  // last 10 pixels both ways.
  EXPECT_EQ(bottomRight->At(197, 97), 0xFF0000FFu);  // the right-bottom piece at the reference's corner
}

}  // namespace
