/*
 * Drives the configuration dialog without a user. Showing the form fills its controls from
 * BookSettings(), the tests edit the controls, and OK or Cancel decides whether the settings
 * change. The fixture keeps a copy of the global settings, starts from the defaults and records
 * the boxes of both message routines in gBoxes. ShowModal and RunViewer do not return until the
 * dialog closes, so the code that closes it is posted beforehand to a hidden window and runs
 * inside their message loop.
 */
#include "shell/ConfigLibro.h"

#include "MessageBoxSupport.h"
#include "TestSupport.h"
#include "common/ConfigFile.h"
#include "common/Utils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WindowQt.h"
#include "shell/BookSettings.h"
#include "shell/ProgramEntry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

#include <sys/stat.h>

#include <functional>

namespace {

using testsupport::EnvVar;
using testsupport::gBoxes;
using testsupport::TempDir;

// Runs the function whose address comes in lParam. It does not own or free the function, and the
// message number must match the one that Later posts.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Answers at once, so a box raised through the application object is recorded and cannot hold up a
// test.
int RecordAppBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gBoxes.push_back({text, caption, flags});
  return IDOK;
}

class ConfigLibroTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &CallProc;
    wc.lpszClassName = QStringLiteral("ConfigLibroCaller");
    RegisterClassExW(&wc);
    FCaller = CreateWindowExW(0, wc.lpszClassName, QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The copy must be taken before the next line overwrites the global settings, because TearDown
    // puts it back.
    saved = BookSettings();
    SetDefaultSettings(BookSettings());
    gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    Application()->SetMessageBoxRoutine(&RecordAppBox);
    Application()->ClearTerminated();
  }
  void TearDown() override {
    BookSettings() = saved;
    SetMessageBoxProc(nullptr);
    Application()->SetMessageBoxRoutine(nullptr);
    DestroyWindow(FCaller);
    // Waiting messages are handled before the mark of termination is cleared, so a mark that they
    // leave behind does not reach the next test.
    Application()->ProcessMessages();
    Application()->ClearTerminated();
    FlushDestroyedWindows();
  }
  // Posts the address and not a copy, so the caller's variable must live until the message has
  // been handled. Taking a non-const reference keeps a temporary from being passed.
  void Later(std::function<void()>& call) { PostMessageW(FCaller, WM_USER + 7, 0, reinterpret_cast<LPARAM>(&call)); }
  // Goes through the Qt button, so the click travels the way a user's would. The button needs its
  // native widget by then, since the cast is used without a check.
  static void Click(TButton* button) { qobject_cast<QPushButton*>(HostedWidget(button->Handle()))->click(); }

  HWND FCaller = nullptr;
  TBookSettings saved;
};

TEST_F(ConfigLibroTest, TheControlsShowTheSettingsAndOkCopiesThemBack) {
  // A reference to the global settings, so the expectations after OK read what the dialog has
  // written.
  TBookSettings& s = BookSettings();
  s.DataFolder = QStringLiteral("datos");
  s.ImprDescrip1 = QStringLiteral("Colegio");
  s.ImprDescrip2 = QStringLiteral("Curso 2024");
  s.MailTo = QStringLiteral("profe@example.org");
  s.Monitor = QStringLiteral("Offscreen-B");
  s.PlayClick = true;
  s.PlayTimeOut = false;
  s.ExamSavePDF = false;
  s.ExamSaveFolder = QStringLiteral("$(documentos)\\Ex\u00e1menes");
  s.Database = {QStringLiteral("servidor"), QStringLiteral("libro.fdb"), QStringLiteral("lector"), QStringLiteral("clave"),
                QStringLiteral("UTF8"), 2};
  s.Usuarios = {QString(), QStringLiteral("usuarios.fdb"), QStringLiteral("SYSDBA"), QStringLiteral("otra"),
                QStringLiteral("UTF8"), 1};
  s.HttpSrvrType = 1;
  s.HttpSrvrPort = 8998;
  s.FileSrvrName = QStringLiteral("ficheros");
  s.FileSrvrMain = QStringLiteral("carpeta");
  s.FileSrvrHttp = 8890;
  s.FileSrvrPort = 9088;
  s.FileSrvrStrm = true;

  TFormConfigLibro form(nullptr, false);
  form.Show();
  EXPECT_EQ(form.Caption(), QStringLiteral("Configuration"));
  EXPECT_EQ(form.Pages->ActivePage(), form.TabParameters);
  EXPECT_EQ(form.DataFolder->Text(), QStringLiteral("datos"));
  EXPECT_EQ(form.Monitor->Items().Get(0), QStringLiteral("Main monitor"));
  EXPECT_EQ(form.Monitor->Items().Count(), 3);  // the two screens of the tests
  EXPECT_EQ(form.Monitor->Text(), QStringLiteral("Offscreen-B"));
  EXPECT_TRUE(form.PlayClick->Checked());
  EXPECT_FALSE(form.ExamFolder->Visible());  // no PDF: no folder
  EXPECT_EQ(form.BookDatabase.ConnType->ItemIndex(), 2);
  // The field is hidden but still holds the password, which is how OK can copy it back unchanged,
  // as checked below.
  EXPECT_FALSE(form.BookDatabase.Password->Visible());
  EXPECT_EQ(form.BookDatabase.Password->Text(), QStringLiteral("clave"));
  EXPECT_EQ(form.ServerType->ItemIndex(), 1);
  EXPECT_TRUE(form.HttpPort->Visible());
  EXPECT_FALSE(form.FileServer->Visible());
  EXPECT_EQ(form.HttpPort->Text(), QStringLiteral("8998"));
  EXPECT_EQ(form.FileServerHttp->Text(), QStringLiteral("8890"));

  form.MailTo->SetText(QStringLiteral("otra@example.org"));
  form.Footer2->SetText(QStringLiteral("Curso 2025"));
  form.ExamSavePdf->SetChecked(true);
  EXPECT_TRUE(form.ExamFolder->Visible());
  form.UserDatabase.File->SetText(QStringLiteral("/home/lector/usuarios.fdb"));
  // Mode 0 hides the port field, but its value still counts: the 9000 set next through the up-down
  // reaches HttpSrvrPort when OK is pressed.
  form.ServerType->SetItemIndex(0);
  EXPECT_FALSE(form.HttpPort->Visible());
  form.HttpPortUpDown->SetPosition(9000);
  form.FileServerPort->SetText(QStringLiteral("9100"));
  // Entry 0 stands for no particular screen. It is saved as an empty name and not as its label.
  form.Monitor->SetItemIndex(0);
  form.BtnOkClick();
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(s.MailTo, QStringLiteral("otra@example.org"));
  EXPECT_EQ(s.ImprDescrip1, QStringLiteral("Colegio"));
  EXPECT_EQ(s.ImprDescrip2, QStringLiteral("Curso 2025"));
  EXPECT_TRUE(s.ExamSavePDF);
  EXPECT_EQ(s.Usuarios.FileName, QStringLiteral("/home/lector/usuarios.fdb"));
  EXPECT_EQ(s.Usuarios.ConnType, 1);
  EXPECT_EQ(s.Database.Password, QStringLiteral("clave"));
  EXPECT_EQ(s.HttpSrvrType, 0);
  EXPECT_EQ(s.HttpSrvrPort, 9000);
  EXPECT_EQ(s.FileSrvrPort, 9100);
  EXPECT_TRUE(s.FileSrvrStrm);
  EXPECT_EQ(s.Monitor, QString());  // "Main monitor"
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConfigLibroTest, AModeTheGroupDoesNotOfferAndAVanishedMonitorAreKeptAndCleared) {
  BookSettings().HttpSrvrType = 2;
  BookSettings().Monitor = QStringLiteral("HDMI-9");
  TFormConfigLibro form(nullptr, false);
  form.Show();
  // The group has no entry for mode 2 and so shows no choice. OK must then leave the mode alone,
  // because copying the index would store -1.
  EXPECT_EQ(form.ServerType->ItemIndex(), -1);
  EXPECT_FALSE(form.HttpPort->Visible());
  EXPECT_FALSE(form.FileServer->Visible());
  // The named screen is not attached, so the list falls back to its first entry, and OK then saves
  // an empty name in place of HDMI-9.
  EXPECT_EQ(form.Monitor->ItemIndex(), 0);
  form.BtnOkClick();
  EXPECT_EQ(BookSettings().HttpSrvrType, 2);  // not -1
  EXPECT_EQ(BookSettings().Monitor, QString());
}

TEST_F(ConfigLibroTest, ABadPortChangesNothingAndCancelKeepsEverything) {
  // A copy by value, which later changes of the global settings do not touch.
  const TBookSettings before = BookSettings();
  TFormConfigLibro form(nullptr, false);
  form.Show();
  form.MailTo->SetText(QStringLiteral("nuevo@example.org"));
  // The mail address was edited before this bad port. That it stays out of the settings shows that
  // a port which fails stops the whole copy and not just its own field. The form stays open so
  // that the entry can be corrected.
  form.FileServerHttp->SetText(QStringLiteral("80a"));
  form.BtnOkClick();
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_TRUE(gBoxes[0].text.contains(QStringLiteral("80a")));
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(BookSettings().MailTo, before.MailTo);

  // Modally over a form, Cancel ends the dialog with every setting as it was, also after edits.
  TFormConfigLibro modal(nullptr, false);
  std::function<void()> edit = [&] {
    modal.MailTo->SetText(QStringLiteral("cambio@example.org"));
    modal.PlayClick->SetChecked(!modal.PlayClick->Checked());
    Click(modal.Cancel);
  };
  // Has to be posted before ShowModal, which does not return until something closes the dialog.
  Later(edit);
  EXPECT_EQ(modal.ShowModal(), mrCancel);
  EXPECT_EQ(BookSettings().MailTo, before.MailTo);
  EXPECT_EQ(BookSettings().PlayClick, before.PlayClick);
}

TEST_F(ConfigLibroTest, TheConfigurationOnlyRunSavesAlsoAfterCancel) {
  TempDir home;
  ::chmod(QFile::encodeName(home.Path()).constData(), 0700);
  EnvVar config("XDG_CONFIG_HOME", home.File(QStringLiteral("config")));
  // The XDG rules ask for a runtime folder that its owner alone can use, hence the mode 0700 set
  // on it above.
  EnvVar runtime("XDG_RUNTIME_DIR", home.Path());
  std::function<void()> cancel = [&] {
    // In this run the dialog itself is the application's main form, so it is found there and the
    // test needs no pointer to it.
    auto* form = dynamic_cast<TFormConfigLibro*>(Application()->MainForm());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    Click(form->Cancel);
  };
  Later(cancel);
  EXPECT_EQ(RunViewer({QStringLiteral("-C")}), 0);
  const QString saved = home.File(QStringLiteral("config/voziv/voziv.cfg"));
  ASSERT_TRUE(QFileInfo::exists(saved));
  // The file is there although the dialog was cancelled. Reading it with the plain list class
  // leaves the settings alone, so the title in the file can be compared with the one in memory.
  TConfigFile file;
  ASSERT_TRUE(file.LoadConfig(saved));
  QString title;
  EXPECT_TRUE(file.ReadString(QStringLiteral("AppTitle"), title));
  EXPECT_EQ(title, BookSettings().AppTitle);
  EXPECT_EQ(Application()->MainForm(), nullptr);
}

}  // namespace
