// The viewer end to end: its entry run in-process on the sample book, driven by synthetic keys and clicks
// from its own event loop.
#include "ViewerFixture.h"

#include "MessageBoxSupport.h"
#include "common/Utils.h"

#include "common/ConfigFile.h"
#include "common/SqlUtils.h"
#include "elements/CtrlDBButton.h"
#include "elements/CtrlDBEquation.h"
#include "elements/EquaParser.h"
#include "elements/CtrlDBFunc3D.h"
#include "elements/CtrlDBLink.h"
#include "elements/CtrlDBMovie.h"
#include "page/BookPage.h"
#include "page/BaseDatos.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlContent.h"
#include "page/LstContent.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WindowQt.h"
#include "shell/BookSettings.h"
#include "shell/ConfigLibro.h"
#include "shell/History.h"
#include "shell/LibroPrincipal.h"
#include "shell/ProgramEntry.h"
#include "shell/WndClock.h"
#include "shell/WndContent.h"
#include "shell/WndIndexer.h"
#include "shell/WndLibro.h"
#include "shell/WndPanel.h"
#include "shell/WndToolAudio.h"
#include "shell/WndToolPopups.h"
#include "shell/WndToolPostit.h"
#include "common/ActionBase.h"
#include "media/AudioPlayer.h"
#include "media/FormVisorVideo.h"
#include "media/MoviePlayer.h"
#include "media/VideoPlayer.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/winmm/PlaySound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include <vector>

namespace {

using namespace viewertest;

// A bar's drawn button by its skin name, or null.
TCtrlButton* ButtonOf(TWndBase* bar, const QString& name) {
  for (int i = 0; i < bar->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TCtrlButton*>(bar->GetControl(i)); b != nullptr && b->Name() == name) return b;
  return nullptr;
}

void ClickButton(TWndBase* bar, const QString& name) {
  TCtrlButton* b = ButtonOf(bar, name);
  ASSERT_NE(b, nullptr) << name.toStdString();
  Click(bar, b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
}

void CloseByItsButton() { ClickButton(Book()->ToolPanel(), QStringLiteral("BtnClose")); }

class ViewerTest : public TViewerSuite {
 protected:
  void SetUp() override {
    testsupport::gBoxes.clear();
    // The program's boxes are recorded (the viewer's own skinned box replaces this while it runs).
    SetMessageBoxProc(&testsupport::RecordBox);
  }
  void TearDown() override {
    SetManualTimerClock(false);
    SetMessageBoxProc(nullptr);
    for (const auto& box : testsupport::gBoxes) ADD_FAILURE() << "box: " << box.text.toStdString();
  }

  TReaderHome home;
};

TEST_F(ViewerTest, ItOpensOnTheFirstPageAndItsCloseButtonSavesEveryKey) {
  TViewerScript script;
  script.Then([] { return ShownPage() != 0; })
      .Do([] {
        EXPECT_EQ(ShownPage(), 101);  // the book's start page, the contents' first
        TCustomForm* form = Application()->MainForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Caption(), BookSettings().AppTitle);
        // The whole primary monitor (the first of the tests' two screens).
        EXPECT_EQ(form->Left(), 0);
        EXPECT_EQ(form->Width(), 800);
        EXPECT_EQ(form->Height(), 800);  // "Aula-A800"
        EXPECT_TRUE(static_cast<TFormLibroPrincipal*>(form)->HookInstalled());
        // Buttons of commands that nothing carries out yet, and those without what they need, are off.
        TWndPanel* tools = Book()->ToolPanel();
        for (const char* name : {"BtnHelp", "BtnMail"}) {
          if (TCtrlButton* b = ButtonOf(tools, QString::fromLatin1(name))) {
            EXPECT_FALSE(b->Enabled()) << name;
          }
        }
        for (const char* name :
             {"BtnHome", "BtnMinim", "BtnClose", "BtnClock", "BtnFind", "BtnInsert", "BtnZoom", "BtnSound"}) {
          TCtrlButton* b = ButtonOf(tools, QString::fromLatin1(name));
          ASSERT_NE(b, nullptr) << name;
          EXPECT_TRUE(b->Enabled()) << name;
        }
        EXPECT_FALSE(Book()->BackButton()->Enabled());
        EXPECT_FALSE(Book()->ForwardButton()->Enabled());
      })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(BookWindow(), nullptr);
  TConfigFile saved;
  ASSERT_TRUE(saved.LoadConfig(home.ConfigPath()));
  QString value;
  for (const QString& key : BookSettingsKeys()) {
    if (key.endsWith(QLatin1String(".SrvrName")) || key == u"MailTo" || key == u"Monitor" || key == u"LogoToUrl" ||
        key == u"ImprDescrip1" || key == u"ImprDescrip2" || key == u"Logotipo" || key == u"IndexFolder")
      continue;  // empty values are not stored
    EXPECT_TRUE(saved.ReadString(key, value)) << key.toStdString();
  }
}

TEST_F(ViewerTest, KeysTurnPagesAlongTheContentsEvenFromAnEdit) {
  std::vector<int> pages;
  TViewerScript script;
  auto page = [&](int expected) {
    return [&pages, expected] {
      if (ShownPage() != expected) return false;
      pages.push_back(expected);
      return true;
    };
  };
  script.Then(page(101))
      .Do([] { PressKey(Qt::Key_PageDown); })
      .Then(page(102))
      .Do([] { PressKey(Qt::Key_PageDown); })
      .Then(page(201))
      .Do([] { PressKey(Qt::Key_PageDown); })
      .Then(page(202))
      .Do([] { PressKey(Qt::Key_PageDown, Qt::ControlModifier); })
      .Then(page(301))
      .Do([] { PressKey(Qt::Key_PageUp); })
      .Then(page(203))
      .Do([] {
        // The page turns are no steps of the reader's own: the history holds the first page only.
        EXPECT_EQ(Book()->History()->Count(), 1);
        // A page turn in an edit box of a dialog: the hook takes the key before the edit does.
        auto* edit = new TEdit(Application()->MainForm());  // freed with the main form
        edit->SetParentWindow(Application()->MainForm()->Handle());
        edit->SetBounds(10, 10, 100, 21);
        edit->SetText(QStringLiteral("abc"));
        edit->SetFocus();
        PressKey(Qt::Key_PageDown);
        EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
      })
      .Then(page(301))
      .Do([] { PressKey(Qt::Key_Home); })
      .Then(page(102))
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_EQ(pages, (std::vector<int>{101, 102, 201, 202, 301, 203, 301, 102}));  // home: the contents page
}

TEST_F(ViewerTest, AQuarterMinuteOnAPageWritesItsVisit) {
  SetManualTimerClock(true);
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([] { AdvanceTimerClock(25000); })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  // The reader's database has the visit.
  TModuloDatos module;
  TDatabaseSettings settings;
  settings.Database.FileName = QStringLiteral(VOZIV_PROGRAM_DIR "/ciencias/libro.fdb");
  settings.Usuarios.FileName = home.UserDatabase();
  ASSERT_TRUE(ConnectBookDatabases(module, settings));
  TIBSQL& q = module.SqlQuery2;
  SqlOpenStatement(q, QStringLiteral("SELECT COUNT(*) FROM bloque_visitado WHERE bloque = 101"));
  EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
  SqlClose(q);
  module.Disconnect();
}

TEST_F(ViewerTest, CtrlF12ChangesTheMailAddressThatTheCloseSaves) {
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([] {
        std::function<void()>* inDialog = new std::function<void()>;  // freed by itself
        *inDialog = [inDialog] {
          TFormConfigLibro* form = nullptr;
          for (int i = 0; i < Application()->MainForm()->ComponentCount(); ++i)
            if (auto* f = dynamic_cast<TFormConfigLibro*>(Application()->MainForm()->Component(i))) form = f;
          if (form == nullptr || !form->Visible()) {
            EXPECT_NE(form, nullptr);
          } else {
            form->MailTo->SetText(QStringLiteral("profesora@example.org"));
            qobject_cast<QPushButton*>(HostedWidget(form->Ok->Handle()))->click();
          }
          delete inDialog;
        };
        QMetaObject::invokeMethod(QCoreApplication::instance(), [inDialog] { (*inDialog)(); }, Qt::QueuedConnection);
        PressKey(Qt::Key_F12, Qt::ControlModifier);
        EXPECT_EQ(BookSettings().MailTo, QStringLiteral("profesora@example.org"));
        // The mail button is made again with the bars.
        Book()->BuildBars();
        EXPECT_TRUE(ButtonOf(Book()->ToolPanel(), QStringLiteral("BtnMail"))->Enabled());
      })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  TConfigFile saved;
  ASSERT_TRUE(saved.LoadConfig(home.ConfigPath()));
  QString mail;
  EXPECT_TRUE(saved.ReadString(QStringLiteral("MailTo"), mail));
  EXPECT_EQ(mail, QStringLiteral("profesora@example.org"));
}

// The sample book's waves page in the running viewer: its label opens a script element through command 115
// (the script sees the label as Sender), its button calls a named script through command 141, and both
// change the page through the book window's answers (FindCtrl, Invalidate).
TEST_F(ViewerTest, ThePagesScriptsRunThroughTheBookWindow) {
  const auto item = [](const char* name) {
    TPagina* page = View()->GetPagina();
    return page != nullptr ? page->FindByName(QString::fromUtf8(name)) : nullptr;
  };
  const auto label = [&item](const char* name) { return dynamic_cast<TCtrlDBLabel*>(item(name)); };
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([] { Book()->GoToPageByAlias(QStringLiteral("ondas"), 0); })
      .Then([] { return ShownPage() == 304; })
      .Do([&] {
        auto* plot = dynamic_cast<TCtrlDBFunc3D*>(item("ondas"));
        ASSERT_NE(plot, nullptr);
        EXPECT_FALSE(plot->Failed()) << plot->GetErrorMessage().toStdString();  // painted with the page
        ASSERT_NE(label("botón color"), nullptr);
        EXPECT_TRUE(label("botón color")->RunClickAction());  // as a click on it: command 115 posted
      })
      .Then([&] { return label("botón color")->GetText() == u"Volver al azul"; })
      .Do([&] {
        EXPECT_EQ(label("titulo 304")->GetTextColor(0), 0x808000);
        auto* button = dynamic_cast<TCtrlDBButton*>(item("botón ondas"));
        ASSERT_NE(button, nullptr);
        const int x = button->Left() + 60, y = button->Top() + 15;
        EXPECT_TRUE(button->MouseDown(x, y));
        EXPECT_TRUE(button->MouseUp(x, y));  // command 141 posted with the script's name
      })
      .Then([&] { return label("nota ondas")->GetText().startsWith(u"Desde el centro"); })
      .Do([&] { EXPECT_EQ(label("nota ondas")->GetText(), QStringLiteral("Desde el centro hasta el borde hay 2 crestas.")); })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

TEST_F(ViewerTest, BarsStandWhereTheSkinAndTheScreenPutThem) {
  struct Layout {
    QString monitor;
    int contentsWidth;
  } layouts[] = {{QStringLiteral("Aula-B1024"), 254}, {QStringLiteral("Aula-C1025"), 380}};
  QImage backPicture;  // the back button's picture, left to right
  for (const Layout& layout : layouts) {
    home.Set(QStringLiteral("Monitor"), layout.monitor);
    TViewerScript script;
    script.Then([] { return ShownPage() == 101; })
        .Do([&] {
          TWndLibro* book = Book();
          EXPECT_EQ(book->Width(), layout.monitor == u"Aula-B1024" ? 1024 : 1025);
          EXPECT_EQ(book->ContentsPanel()->Width(), layout.contentsWidth);
          EXPECT_EQ(book->ContentsPanel()->Left(), 0);
          EXPECT_EQ(book->ToolPanel()->Left() + book->ToolPanel()->Width(), book->Width());
          EXPECT_EQ(book->MainBar()->Height(), 90);  // the skin's bar
          EXPECT_EQ(book->MainBar()->Top() + book->MainBar()->Height(), book->Height());
          EXPECT_EQ(book->Content()->Left(), layout.contentsWidth);
          EXPECT_EQ(book->Content()->Left() + book->Content()->Width(), book->ToolPanel()->Left());
          // The page buttons in their frame at the bar's right end, enabled and drawn in colour; the
          // history buttons without history grey.
          TCtrlButton* next = ButtonOf(book->MainBar(), QStringLiteral("BtnPageNext"));
          TCtrlButton* back = book->BackButton();
          ASSERT_NE(next, nullptr);
          EXPECT_LE(next->Left() + next->Width(), book->MainBar()->Width() - 10);
          const QImage bar = Grab(book->MainBar());
          const QRect nextRect(next->Left(), next->Top(), next->Width(), next->Height());
          const QRect backRect(back->Left(), back->Top(), back->Width(), back->Height());
          EXPECT_GT(CountNear(bar, nextRect, qRgb(0x3E, 0x7B, 0xC2), 60), 50);
          EXPECT_LT(CountNear(bar, backRect, qRgb(0x3E, 0x7B, 0xC2), 60), 5);
          backPicture = bar.copy(backRect);
        })
        .Do([] { CloseByItsButton(); });
    EXPECT_EQ(script.Run(), 0);
  }
  // Right to left: the panels change sides, the bar is mirrored and the history pictures swap.
  home.Set(QStringLiteral("DefBiDiMode"), QStringLiteral("1"));
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([&] {
        TWndLibro* book = Book();
        EXPECT_EQ(book->ContentsPanel()->Left() + book->ContentsPanel()->Width(), book->Width());
        EXPECT_EQ(book->ToolPanel()->Left(), 0);
        TCtrlButton* back = book->BackButton();
        TCtrlButton* forward = book->ForwardButton();
        EXPECT_GT(back->Left(), forward->Left());  // mirrored
        const QImage bar = Grab(book->MainBar());
        EXPECT_EQ(bar.copy(QRect(forward->Left(), forward->Top(), forward->Width(), forward->Height())), backPicture);
      })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
}

// The program's window objects of a kind that are open now (pop-ups and tool bars are top-level windows).
template <typename T>
std::vector<T*> OpenWindows() {
  std::vector<T*> found;
  for (HWND h : GetTopLevelWindows()) {
    if (GetClassNameString(h) != kWindowBaseClass || !IsWindowVisible(h)) continue;
    if (auto* w = dynamic_cast<T*>(reinterpret_cast<TWndBase*>(GetWindowLongPtrW(h, GWLP_USERDATA)))) found.push_back(w);
  }
  return found;
}

TEST_F(ViewerTest, TheRainPageSoundPlaysInItsPopupAndTheSoundButtonOpensTheVolumeBar) {
  SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
  TViewerScript script;
  script.Then([] { return ShownPage() != 0; })
      .Do([] { Book()->DispatchCommand(new TActionBase(Book(), 111, 403, 0)); })
      .Then([] { return ShownPage() == 403; })
      .Do([] { Book()->DispatchCommand(new TActionBase(Book(), 115, 1078, 0)); })
      .Then([] { return !OpenWindows<TWndToolAudio>().empty(); })
      .Do([] {
        TWndToolAudio* popup = OpenWindows<TWndToolAudio>().front();
        EXPECT_TRUE(popup->AutoClose());
        EXPECT_EQ(popup->Player()->State(), psPlaying);
        EXPECT_GE(popup->Width(), 144);
        popup->Close();
        ClickButton(Book()->ToolPanel(), QStringLiteral("BtnSound"));
      })
      .Then([] { return !OpenWindows<TWndToolSound>().empty(); })
      .Do([] {
        TWndToolSound* bar = OpenWindows<TWndToolSound>().front();
        EXPECT_EQ(bar->ControlCount(), 3);
        bar->Close();
      })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  SetAudioOutputFactory({});
}

TEST_F(ViewerTest, TheClockButtonOpensAndClosesTheClockAndTheFindBarOpensTheNoteFinder) {
  TViewerScript script;
  script.Then([] { return ShownPage() != 0; })
      .Do([] { ClickButton(Book()->ToolPanel(), QStringLiteral("BtnClock")); })
      .Then([] { return OpenClock() != nullptr && OpenClock()->Visible(); })
      .Do([] {
        OpenClock()->SetBounds(40, 30, OpenClock()->Width(), OpenClock()->Height());
        ClickButton(Book()->ToolPanel(), QStringLiteral("BtnClock"));  // a second press closes it
      })
      .Then([] { return OpenClock() == nullptr; })
      .Do([] {
        EXPECT_EQ(BookSettings().ClockX, 40);
        EXPECT_EQ(BookSettings().ClockY, 30);
        Book()->DispatchCommand(new TActionBase(Book(), 302, 0, 0));  // the find bar's note button
      })
      .Then([] { return NoteFinder() != nullptr && NoteFinder()->Visible(); })
      .Do([] {
        EXPECT_EQ(NoteFinder()->Parent(), Book()->Content());
        NoteFinder()->DispatchCommand(new TActionBase(NoteFinder(), 100, 0, 0));
      })
      .Then([] { return NoteFinder() == nullptr; })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

TEST_F(ViewerTest, APageTurnClicksWhenTheReaderAsksForIt) {
  home.Set(QStringLiteral("PlayClick"), QStringLiteral("1"));
  auto recording = std::make_shared<TAudioRecording>();
  SetAudioOutputFactory([recording] { return CreateNullAudioOutput(200, recording); });
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([&] {
        EXPECT_TRUE(recording->Samples().empty());
        PressKey(Qt::Key_PageDown);
      })
      // The program folder's click reaches the sound output.
      .Then([&] { return !recording->Samples().empty(); })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
  PlaySoundW(nullptr, 0, SND_PURGE);
  SetAudioOutputFactory({});
}

TEST_F(ViewerTest, TheFormulasPageFollowsTheSelfAssessmentAndDrawsItsEquations) {
  const auto equation = [](const char* name) {
    TPagina* page = View()->GetPagina();
    return page != nullptr ? dynamic_cast<TCtrlDBEquation*>(page->FindByName(QString::fromUtf8(name))) : nullptr;
  };
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([] { Book()->GoToPageByAlias(QStringLiteral("autoevaluacion"), 0); })
      .Then([] { return ShownPage() == 504; })
      .Do([] { PressKey(Qt::Key_PageDown); })
      .Then([] { return ShownPage() == 505; })
      .Do([] { PressKey(Qt::Key_PageDown); })
      .Then([] { return ShownPage() == 506; })
      .Do([&] {
        Grab(Book()->Content());  // the paint lays the formulas out; a faulty one would show its box
        for (const char* name : {"formula molecula", "formula reaccion", "formula densidad", "formula temperatura"}) {
          TCtrlDBEquation* e = equation(name);
          ASSERT_NE(e, nullptr) << name;
          EXPECT_TRUE(e->GetParser()->HasRoot()) << name;
          EXPECT_GT(e->Width(), 20) << name;
        }
        CloseByItsButton();
      });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

// The rain page's film in the running viewer: its player stands on the page in the skin's shape and plays,
// and the film's element opens in a floating video form through the book window's commands.
TEST_F(ViewerTest, TheRainFilmPlaysOnItsPageAndOpensInAFloatingForm) {
  SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
  TViewerScript script;
  script.Then([] { return ShownPage() != 0; })
      .Do([] { Book()->DispatchCommand(new TActionBase(Book(), 111, 403, 0)); })
      .Then([] { return ShownPage() == 403; })
      .Do([] {
        auto* film = dynamic_cast<TCtrlDBMovie*>(Book()->PageView()->GetPagina()->FindByName(QStringLiteral("La lluvia")));
        ASSERT_NE(film, nullptr);
        TMoviePlayer* player = film->Player();
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->Visible());
        EXPECT_EQ(player->Title(), QStringLiteral("La lluvia"));
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        ASSERT_EQ(GetWindowRgn(player->Handle(), shape), COMPLEXREGION);
        EXPECT_FALSE(PtInRegion(shape, 0, 0));  // the frame's shadow and rounded corner
        EXPECT_TRUE(PtInRegion(shape, player->Width() / 2, player->Height() / 2));
        DeleteObject(shape);
        film->SetPlaying(true);
        EXPECT_EQ(player->MainPlayer()->State(), vsPlaying);
        film->SetPlaying(false);
        EXPECT_EQ(player->MainPlayer()->State(), vsStopped);
        Book()->DispatchCommand(new TActionBase(Book(), 115, 1080, 0));
      })
      .Then([] { return FloatingVideoFormCount() == 1; })
      .Do([] {
        TFormVisorVideo* form = FloatingVideoForm(0);
        ASSERT_NE(form->MovieWindow(), nullptr);
        EXPECT_EQ(form->MovieWindow()->Title(), QStringLiteral("La lluvia"));
        form->Close();
      })
      .Then([] { return FloatingVideoFormCount() == 0; })
      .Do([] { CloseByItsButton(); });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
  SetAudioOutputFactory({});
}

}  // namespace

TEST_F(ViewerTest, ThePageShowsThroughItsWindowsFrameWhichFollowsEverySize) {
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([] {
        TWndContent* content = Book()->Content();
        // The cover's title (dark blue) shows in the page window: the skin's frame lies over the page, so
        // only its ring may be opaque.
        EXPECT_GT(CountNear(Grab(content), QRect(0, 0, content->Width(), content->Height()), qRgb(0x20, 0x50, 0x90), 40),
                  2000);
        // A new size drops the page's buffer. The frame around the page is painted before the page itself:
        // it must show what is painted now, on the first paint as on the second.
        for (const QSize size : {QSize(content->Width() - 40, content->Height() - 60), QSize(content->Width() + 30, content->Height())}) {
          content->SetBounds(content->Left(), content->Top(), size.width(), size.height());
          const QImage first = Grab(content);
          const QImage second = Grab(content);
          EXPECT_EQ(first.size(), size);
          EXPECT_TRUE(first == second) << size.width() << "x" << size.height();
        }
        // A new size of the book window builds its bars again: the history buttons stay off with nothing to
        // go back to, and the navigator still names the section shown.
        const int topic = Book()->Navigator()->TopicNumber();
        Book()->SetBounds(Book()->Left(), Book()->Top(), Book()->Width() - 100, Book()->Height() - 50);
        EXPECT_FALSE(Book()->BackButton()->Enabled());
        EXPECT_FALSE(Book()->ForwardButton()->Enabled());
        EXPECT_EQ(Book()->Navigator()->TopicNumber(), topic);
        CloseByItsButton();
      });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}
