// The sample book as the build writes it into the program folder: every page loads with its elements and
// without a message, and what its texts point at (pages, dictionary words, the worksheet) is there.
#include "MessageBoxSupport.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "elements/CtrlDBAudio.h"
#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBButton.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBFlash.h"
#include "elements/CtrlDBFunc3D.h"
#include "elements/CtrlDBLink.h"
#include "elements/CtrlDBMovie.h"
#include "elements/CtrlDBImage.h"
#include "elements/CtrlDBPanel.h"
#include "elements/CtrlDBShape.h"
#include "elements/CtrlDBTestObj.h"
#include "elements/CtrlDBWebFile.h"
#include "elements/CtrlDBWordSearch.h"
#include "elements/ElementClasses.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/ContentAddress.h"
#include "page/CtrlCommon.h"
#include "page/ElementFiles.h"
#include "page/PageSettings.h"
#include "media/AudioPlayer.h"
#include "media/VideoPlayer.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/gdiplus/Gdiplus.h"
#include "shell/ScriptManager.h"
#include "shell/WndTimeList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

using testsupport::gBoxes;

class SampleBookTest : public testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    RegisterElementClasses();
    gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    module.IBDatabase1.SetDatabaseName(QStringLiteral(VOZIV_SAMPLE_BOOK "/libro.fdb"));
    module.IBDatabase1.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    module.IBDatabase1.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    module.BookOnly = true;
    SetModuloDatos(&module);
    module.Connect();
    ASSERT_TRUE(module.IsConnected());
  }
  void TearDown() override {
    SetModuloDatos(nullptr);
    module.Disconnect();
    SetMessageBoxProc(nullptr);
    FreeControlResources();
  }
  QList<int> Ints(const QString& sql) {
    QList<int> out;
    TIBSQL& q = module.SqlQuery1;
    SqlOpenStatement(q, sql);
    for (; !q.Eof(); q.Next()) out << q.Fields(0)->AsInteger();
    SqlClose(q);
    return out;
  }
  QStringList Texts(const QString& sql) {
    QStringList out;
    TIBSQL& q = module.SqlQuery1;
    SqlOpenStatement(q, sql);
    for (; !q.Eof(); q.Next()) out << SqlGetBlobText(q, QStringLiteral("contenido"));
    SqlClose(q);
    return out;
  }
  TModuloDatos module;
};

TEST_F(SampleBookTest, EveryPageLoadsAndPaints) {
  const QList<int> pages = Ints(QStringLiteral("SELECT codigo FROM pagina ORDER BY seccion, orden"));
  // Cover, contents, thirteen pages, two of self-assessment, one of formulas and one to know more.
  ASSERT_EQ(pages.size(), 19);
  EXPECT_EQ(Ints(QStringLiteral("SELECT codigo FROM seccion WHERE numerar = 1")).size(), 4);
  Gdiplus::Bitmap picture(800, 600, Gdiplus::PixelFormat24bppRGB);
  for (int code : pages) {
    TPagina page;
    page.LoadFromDatabase(code);
    EXPECT_EQ(page.GetCode(), code);
    EXPECT_GE(page.Count(), 2) << code;
    Gdiplus::Graphics g(&picture);
    page.Paint(&g, 0, 0);
  }
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front().text.toStdString();
}

TEST_F(SampleBookTest, LinksWordsAndTheWorksheetLeadSomewhere) {
  const QList<int> codes = Ints(QStringLiteral("SELECT codigo FROM pagina"));
  const QSet<int> pages(codes.begin(), codes.end());
  const QStringList texts = Texts(QStringLiteral("SELECT contenido FROM elemento WHERE tipo_elem = 4"));
  ASSERT_FALSE(texts.isEmpty());
  int links = 0;
  int words = 0;
  int addresses = 0;
  for (const QString& text : texts) {
    for (const auto& m : QRegularExpression(QStringLiteral("<L (\\d+)>")).globalMatch(text)) {
      EXPECT_TRUE(pages.contains(m.captured(1).toInt())) << m.captured(0).toStdString();
      ++links;
    }
    for (const auto& m : QRegularExpression(QStringLiteral("<D ([^>]+)>")).globalMatch(text)) {
      EXPECT_TRUE(LookupDictionaryWord(m.captured(1)).startsWith(QStringLiteral("<B><U>"))) << m.captured(1).toStdString();
      ++words;
    }
    for (const auto& m : QRegularExpression(QStringLiteral("<N ([^>]+)>")).globalMatch(text)) {
      EXPECT_TRUE(m.captured(1).startsWith(QStringLiteral("https://")));
      ++addresses;
    }
  }
  EXPECT_GE(links, 12);
  EXPECT_GE(addresses, 2);
  EXPECT_EQ(Ints(QStringLiteral("SELECT codigo FROM diccionario")).size(), 15);
  EXPECT_GE(words, 15);
  // Link areas and labels lead to pages that exist.
  for (int target : Ints(QStringLiteral("SELECT llamapag FROM bloque_elemento WHERE llamapag > 0")))
    EXPECT_TRUE(pages.contains(target)) << target;

  // The worksheet is a data-folder file of its element.
  TPageSettings saved = PageSettings();
  PageSettings().DataFolder = QStringLiteral(VOZIV_SAMPLE_BOOK "/datos");
  QString path;
  int options = 0;
  ASSERT_EQ(GetElementInfo(1042, path, options), 6);
  EXPECT_NE(options & 2, 0);
  EXPECT_FALSE(ResolveDataFile(path, 1042).isEmpty());
  PageSettings() = saved;
}

TEST_F(SampleBookTest, SelfAssessmentPagesAreAnswerable) {
  TPagina first;
  first.LoadFromDatabase(504);
  first.Attach(nullptr, nullptr);
  const auto exercise = [](TPagina& page, const char* name) {
    return dynamic_cast<TCtrlDBTestObj*>(page.FindByName(QString::fromUtf8(name)));
  };
  auto* q1 = exercise(first, "pregunta 1");
  auto* q2 = exercise(first, "pregunta 2");
  for (const char* box : {"hierve 0", "hierve 50", "hierve 100"}) EXPECT_EQ(exercise(first, box)->GetOwnerQuestion(), q1) << box;
  for (const char* box : {"hielo flota", "mar dulce"}) EXPECT_EQ(exercise(first, box)->GetOwnerQuestion(), q2) << box;
  static_cast<TCtrlDBCheckBox*>(exercise(first, "hierve 100"))->SetChecked(true);
  static_cast<TCtrlDBCheckBox*>(exercise(first, "hielo flota"))->SetChecked(true);
  // Both questions right; the free text counts as possible only, and so do the drop-down and the typed
  // number, unanswered (without a window they have no controls, and no answer kept from one).
  double maximum = 0;
  double obtained = 0;
  for (int i = 0; i < first.Count(); ++i) first.GetControl(i)->AddScore(maximum, obtained);
  EXPECT_DOUBLE_EQ(maximum, 5);
  EXPECT_DOUBLE_EQ(obtained, 2);
  first.Detach();

  TPagina second;
  second.LoadFromDatabase(505);
  second.Attach(nullptr, nullptr);
  for (const char* form : {"forma 1", "forma 2", "forma 3"}) {
    auto* source = dynamic_cast<TCtrlDBBlock*>(second.FindByName(QString::fromUtf8(form)));
    ASSERT_NE(source, nullptr) << form;
    EXPECT_NE(source->GetTarget(), nullptr) << form;
  }
  auto* grid = dynamic_cast<TCtrlDBWordSearch*>(second.FindByName(QStringLiteral("sopa")));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetWords().Count(), 7);
  for (int i = 0; i < grid->GetWords().Count(); ++i) {
    int row = 0, col = 0, endRow = 0, endCol = 0;
    EXPECT_TRUE(grid->FindNextWord(grid->GetWords().Get(i), row, col, endRow, endCol)) << grid->GetWords().Get(i).toStdString();
  }
  second.Detach();
}

// The water cycle as a metafile, the sea picture with its tool bar, the panel with its arrows, the scene of
// shapes and the two buttons of the self-assessment.
TEST_F(SampleBookTest, PicturesShapesPanelsAndButtonsCarryTheirContent) {
  TPagina cycle;
  cycle.LoadFromDatabase(401);
  auto* diagram = dynamic_cast<TCtrlDBMetafile*>(cycle.FindByName(QStringLiteral("ciclo del agua")));
  ASSERT_NE(diagram, nullptr);
  ASSERT_NE(diagram->GetMetafile(), nullptr);
  EXPECT_EQ(diagram->StoredWidth(), 600);

  TPagina sea;
  sea.LoadFromDatabase(402);
  auto* picture = dynamic_cast<TCtrlDBImage*>(sea.FindByName(QStringLiteral("mar al sol")));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->GetPicture(), nullptr);
  EXPECT_EQ(picture->GetPicture()->GetWidth(), 320u);
  EXPECT_NE(picture->ToolBar(), nullptr);
  EXPECT_NE(dynamic_cast<TCtrlDBPanel*>(sea.FindByName(QStringLiteral("recuadro evaporación"))), nullptr);
  auto* up = dynamic_cast<TCtrlDBShape*>(sea.FindByName(QStringLiteral("flecha evaporación")));
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->GetShapeType(), TCtrlDBShape::stArrow);

  TPagina rain;
  rain.LoadFromDatabase(403);
  int shapes = 0;
  for (int i = 0; i < rain.Count(); ++i) shapes += dynamic_cast<TCtrlDBShape*>(rain.GetControl(i)) != nullptr;
  EXPECT_EQ(shapes, 10);

  TPagina check;
  check.LoadFromDatabase(504);
  auto* correct = dynamic_cast<TCtrlDBButton*>(check.FindByName(QStringLiteral("botón corregir")));
  ASSERT_NE(correct, nullptr);
  EXPECT_EQ(correct->GetAction(), QStringLiteral("Corregir"));
  for (int i = 0; i < 3; ++i) EXPECT_NE(correct->Picture(i), nullptr) << i;
  EXPECT_TRUE(gBoxes.empty());
}

// The waves page: a turning plot of the water's surface, a script element that a label opens (it sees the
// label as Sender) and a named script that a button calls, both run on the page as loaded.
TEST_F(SampleBookTest, TheWavesPagePlotsAndRunsItsScripts) {
  TPagina page;
  page.LoadFromDatabase(304);
  auto* plot = dynamic_cast<TCtrlDBFunc3D*>(page.FindByName(QStringLiteral("ondas")));
  ASSERT_NE(plot, nullptr);
  plot->Recompute();
  ASSERT_FALSE(plot->Failed()) << plot->GetErrorMessage().toStdString();
  EXPECT_EQ(plot->NodeCountU(), 33);
  EXPECT_TRUE(plot->Animate(40));  // it turns
  auto* button = dynamic_cast<TCtrlDBButton*>(page.FindByName(QStringLiteral("botón ondas")));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetAction(), QStringLiteral("contar ondas"));
  auto* colour = dynamic_cast<TCtrlDBLabel*>(page.FindByName(QStringLiteral("botón color")));
  auto* title = dynamic_cast<TCtrlDBLabel*>(page.FindByName(QStringLiteral("titulo 304")));
  auto* note = dynamic_cast<TCtrlDBLabel*>(page.FindByName(QStringLiteral("nota ondas")));
  ASSERT_TRUE(colour && title && note);
  EXPECT_EQ(colour->GetLlamaEle(), 1073);

  // As the book window runs them: named scripts on its kept manager, each script element on one of its own
  // (made with the element that asked as Sender).
  int repaints = 0;
  const auto handler = [&](void*, const QString&, const QString& name, const QVariantList& args) -> QVariant {
    if (name == u"FindCtrl")
      return QVariant::fromValue(dynamic_cast<TCtrlObject*>(page.FindByName(args.value(0).toString())));
    if (name == u"Invalidate") ++repaints;
    return QVariant();
  };
  TScriptManager named;
  named.SetCallHandler(handler);
  named.RunNamedScript(QStringLiteral("contar ondas"), nullptr);
  EXPECT_EQ(note->GetText(), QStringLiteral("Desde el centro hasta el borde hay 2 crestas."));
  EXPECT_EQ(note->GetTextColor(0), 0x800000);
  for (const char* expected : {"Volver al azul", "Cambiar color"}) {
    TScriptManager element;
    element.SetCallHandler(handler);
    element.RunElementScript(1073, colour);
    EXPECT_EQ(colour->GetText(), QString::fromUtf8(expected));
  }
  EXPECT_EQ(title->GetTextColor(0), 0x905020);  // teal, then back to the book's blue
  EXPECT_EQ(repaints, 3);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front().text.toStdString();
}

// The rain page's film plays from the data folder, with its time marks; the states page's sound of drops
// plays from its element's content in the book, and so does its melting film, a Flash video.
TEST_F(SampleBookTest, TheRainFilmAndTheDropSoundPlay) {
  TPageSettings saved = PageSettings();
  PageSettings().DataFolder = QStringLiteral(VOZIV_SAMPLE_BOOK "/datos");
  SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
  TPagina rain;
  rain.LoadFromDatabase(403);
  auto* film = dynamic_cast<TCtrlDBMovie*>(rain.FindByName(QStringLiteral("La lluvia")));
  ASSERT_NE(film, nullptr);
  EXPECT_EQ(TimePointRows(film->GetTimeList()).size(), 2);
  const QString file = GetNumberedDataFilePath(film->GetPath(), 0);
  ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  {
    TVideoPlayer player(nullptr);
    ASSERT_TRUE(player.Open(file, 0)) << player.ErrorText().toStdString();
    EXPECT_EQ(player.VideoWidth(), 320);
    EXPECT_EQ(player.VideoHeight(), 240);
    EXPECT_NEAR(player.Duration() / 10000000.0, 8.0, 0.2);
  }

  TPagina states;
  states.LoadFromDatabase(301);
  auto* drops = dynamic_cast<TCtrlDBAudio*>(states.FindByName(QStringLiteral("Gotas de agua")));
  ASSERT_NE(drops, nullptr);
  states.Attach(nullptr, nullptr);
  drops->Play();
  EXPECT_EQ(drops->Player()->State(), psPlaying);
  EXPECT_NEAR(drops->Player()->Duration() / 10000000.0, 2.4, 0.05);
  drops->Stop();
  states.Detach();
  auto* melt = dynamic_cast<TCtrlDBFlash*>(states.FindByName(QStringLiteral("Del hielo al vapor")));
  ASSERT_NE(melt, nullptr);
  EXPECT_TRUE(IsFlashVideoPath(melt->GetPath()));
  {
    std::unique_ptr<TStream> stored = OpenElementStream(melt->GetElementCode(), melt->GetPath(), 1, false);
    ASSERT_NE(stored, nullptr);
    auto bytes = std::make_unique<TMemoryStream>();
    bytes->LoadFromStream(stored.get());
    TVideoPlayer player(nullptr);
    ASSERT_TRUE(player.Open(QStringLiteral("deshielo.flv"), 0, std::move(bytes))) << player.ErrorText().toStdString();
    EXPECT_EQ(player.VideoWidth(), 320);
    EXPECT_EQ(player.VideoHeight(), 240);
    EXPECT_NEAR(player.Duration() / 10000000.0, 5.0, 0.2);
  }
  SetAudioOutputFactory({});
  PageSettings() = saved;
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front().text.toStdString();
}

// The last page: the web page of a drop's journey, stored in its element and handed to the web view through
// the content scheme, and the worksheet of the data folder in a document view, each with its maximise button.
TEST_F(SampleBookTest, TheLastPageShowsTheWebPageAndTheWorksheet) {
  TPageSettings saved = PageSettings();
  PageSettings().DataFolder = QStringLiteral(VOZIV_SAMPLE_BOOK "/datos");
  PageSettings().DecodeFiles = 1;  // the book's setting: stored as they are
  TPagina page;
  page.LoadFromDatabase(507);
  auto* web = dynamic_cast<TCtrlDBWebFile*>(page.FindByName(QStringLiteral("El viaje de una gota")));
  auto* sheet = dynamic_cast<TCtrlDBWebFile*>(page.FindByName(QStringLiteral("Ficha de trabajo")));
  ASSERT_TRUE(web && sheet);
  EXPECT_TRUE(web->GetShowMaxButton());
  EXPECT_TRUE(sheet->GetShowMaxButton());

  EXPECT_FALSE(web->LocalFile());
  EXPECT_EQ(web->ViewerAddress(), QStringLiteral("voziv://libro.invalid/2142/1/ciclo-agua.htm"));
  std::unique_ptr<TStream> stream = OpenElementStream(web->GetElementCode(), web->GetPath(), 1, false);
  ASSERT_NE(stream, nullptr);
  QByteArray bytes(static_cast<qsizetype>(stream->GetSize()), '\0');
  ASSERT_EQ(stream->Read(bytes.data(), bytes.size()), bytes.size());
  const QString html = QString::fromUtf8(bytes);
  EXPECT_TRUE(html.contains(QStringLiteral("El viaje de una gota de agua")));
  EXPECT_TRUE(html.contains(QStringLiteral("condensación")));  // UTF-8 as stored
  EXPECT_FALSE(html.contains(QStringLiteral("//")));  // nothing from outside the book

  EXPECT_TRUE(sheet->LocalFile());
  const QString file = sheet->ViewerAddress();
  EXPECT_EQ(file, ResolveDataFile(sheet->GetPath(), sheet->GetElementCode()));
  QFile pdf(file);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << file.toStdString();
  EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
  PageSettings() = saved;
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front().text.toStdString();
}

}  // namespace
