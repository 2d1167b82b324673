/*
 * Tests the program's start-up helpers: which argument asks for configuration, where the ini
 * leads, how a request reaches a window already open, and how a signal closes the main form. Each
 * test sets up real files, a real window or a real form, calls one helper and checks the outcome.
 * The window test records what arrives in a global list, cleared before the first request. The
 * signal test changes application-wide state and puts it back at its end.
 */
#include "shell/ProgramEntry.h"

#include "TestSupport.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <vector>

namespace {

using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(ProgramEntry, ConfigurationSwitches) {
  const struct {
    QStringList arguments;
    bool configuration;
  } cases[] = {
      {{QStringLiteral("/config")}, true},   {{QStringLiteral("/C")}, true},
      {{QStringLiteral("-Config")}, true},   {{QStringLiteral("-c")}, true},
      {{QStringLiteral("/configx")}, false}, {{QStringLiteral("-cc")}, false},
      {{QStringLiteral("libro"), QStringLiteral("/c")}, false}, {{}, false},
  };
  // The pair "libro", "/c" is false although its second argument alone would be true, so the
  // switch counts in first place only. "/configx" and "-cc" show that the whole word must match.
  for (const auto& c : cases) EXPECT_EQ(IsConfigurationSwitch(c.arguments), c.configuration) << c.arguments.join(u' ').toStdString();
}

TEST(ProgramEntry, TheIniBesideTheProgramNamesTheConfiguration) {
  TempDir dir;
  QDir().mkpath(dir.File(QStringLiteral("programa")));
  const QString program = dir.File(QStringLiteral("programa/voziv"));
  const QString ini = dir.File(QStringLiteral("programa/voziv.ini"));
  EXPECT_EQ(LocateConfigFile(program).ConfigPath, QString());  // no ".ini"
  EXPECT_EQ(LocateConfigFile(program).ProgramFolder, dir.File(QStringLiteral("programa/")));
  WriteFileBytes(ini, "Otra=1\n");
  EXPECT_EQ(LocateConfigFile(program).ConfigPath, QString());  // no key
  // A relative name is taken in the program's folder whatever the current folder is.
  WriteFileBytes(ini, "[General]\r\nconfigfile=datos/aula.cfg\r\n");
  const QString saved = QDir::currentPath();
  // With the current folder moved away, a name resolved against it would give a path under the
  // temporary folder and fail the comparison.
  QDir::setCurrent(QDir::tempPath());
  EXPECT_EQ(LocateConfigFile(program).ConfigPath, dir.File(QStringLiteral("programa/datos/aula.cfg")));
  QDir::setCurrent(saved);
  WriteFileBytes(ini, "ConfigFile=/etc/voziv/aula.cfg\n");
  EXPECT_EQ(LocateConfigFile(program).ConfigPath, QStringLiteral("/etc/voziv/aula.cfg"));
}

std::vector<std::pair<UINT_PTR, DWORD>> gCopies;
LRESULT RecordCopies(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The added 1000 marks that a data pointer came along, so one number checks both facts: "abc"
    // gives 1003 and a request without payload gives 0.
    gCopies.emplace_back(data->dwData, data->lpData == nullptr ? data->cbData : data->cbData + 1000);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(ProgramEntry, ARequestReachesTheWindowWithItsTitleOnly) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &RecordCopies;
  wc.lpszClassName = QStringLiteral("EntryCopyTarget");
  RegisterClassExW(&wc);
  HWND viewer = CreateWindowExW(0, wc.lpszClassName, QStringLiteral("Voziv electrónico"), WS_POPUP, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
  gCopies.clear();
  TInstanceRequest request;
  request.Title = QStringLiteral("Voziv electrónico");
  DeliverInstanceRequest(request);
  request.Data = 3;
  request.Payload = QByteArray("abc");
  DeliverInstanceRequest(request);
  request.Title = QStringLiteral("Otro visor");
  DeliverInstanceRequest(request);
  using C = std::pair<UINT_PTR, DWORD>;
  // The first pair is a request whose Data was left at its default. The third request names a
  // title no window here has, so it adds nothing.
  EXPECT_EQ(gCopies, (std::vector<C>{{0xF120, 0}, {3, 1003}}));
  DestroyWindow(viewer);
}

TEST(ProgramEntry, ATerminationSignalClosesTheMainFormAsItsCloseButton) {
  TForm form(nullptr);
  int closes = 0;
  form.OnClose = [&](TCustomForm*, TCloseAction&) { ++closes; };
  form.Show();
  Application()->SetMainForm(&form);
  Application()->ClearTerminated();
  InstallCloseOnSignals();
  ::raise(SIGTERM);
  // The close arrives through the event loop, so the loop is turned until it is counted, at most
  // 50 times so that a lost signal fails the test instead of hanging it.
  for (int i = 0; i < 50 && closes == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(Application()->Terminated());
  SetTerminationHandler(nullptr);
  // The form is a local, so the application must let go of it before the test returns.
  Application()->SetMainForm(nullptr);
  Application()->ProcessMessages();
  Application()->ClearTerminated();
}

}  // namespace
