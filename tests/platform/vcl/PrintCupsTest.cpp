// The print layer on a real print system: a private print server of its own (configuration, spool and
// state in a temporary folder, its socket named by CUPS_SERVER) with one queue that writes its jobs into a
// file. A queue without a driver ("raw") writes nothing to a file device on this print server, so the queue
// has a one-line driver whose filter copies the job as it comes. The server is started once for the
// program and ended by its process id.
#include "platform/vcl/Printers.h"

#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"

#include "PdfTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <pwd.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr const char* kQueue = "captura";

class TPrivateCupsd {
 public:
  TPrivateCupsd() {
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd"))) {
      Error = QStringLiteral("no cupsd");
      return;
    }
    const QString root = FDir.path();
    // The filter and the spool are read by the server's own user when it runs as root.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QDir(root).mkpath(QStringLiteral("bin/filter"));
    QDir(root).mkpath(QStringLiteral("spool/tmp"));
    QDir(root).mkpath(QStringLiteral("cache"));
    QDir(root).mkpath(QStringLiteral("state"));
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root + QStringLiteral("/bin/daemon"));
    QFile::link(QStringLiteral("/usr/lib/cups/backend"), root + QStringLiteral("/bin/backend"));
    const QString filter = root + QStringLiteral("/bin/filter/copyjob");
    testsupport::WriteFileBytes(filter, "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
    QFile::setPermissions(filter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    Socket = root + QStringLiteral("/cups.sock");
    QByteArray files = "FileDevice Yes\nServerRoot " + root.toUtf8() + "\nRequestRoot " + root.toUtf8() +
                       "/spool\nTempDir " + root.toUtf8() + "/spool/tmp\nCacheDir " + root.toUtf8() +
                       "/cache\nStateDir " + root.toUtf8() + "/state\nServerBin " + root.toUtf8() +
                       "/bin\nDataDir /usr/share/cups\nErrorLog " + root.toUtf8() + "/error_log\nAccessLog " +
                       root.toUtf8() + "/access_log\nPageLog " + root.toUtf8() + "/page_log\n";
    if (getuid() != 0) {
      // Not root: the server runs as the user it was started by.
      if (const passwd* user = getpwuid(getuid())) files += "User " + QByteArray(user->pw_name) + '\n';
    }
    testsupport::WriteFileBytes(root + QStringLiteral("/cups-files.conf"), files);
    testsupport::WriteFileBytes(root + QStringLiteral("/cupsd.conf"),
                                "Listen " + Socket.toUtf8() +
                                    "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    testsupport::WriteFileBytes(root + QStringLiteral("/copyjob.ppd"),
                                "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                                "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"COPYJOB.PPD\"\n"
                                "*Manufacturer: \"Voziv\"\n*Product: \"(Copy)\"\n*ModelName: \"Copy\"\n"
                                "*ShortNickName: \"Copy\"\n*NickName: \"Copy\"\n*PSVersion: \"(3010.000) 0\"\n"
                                "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
                                "*cupsFilter: \"application/pdf 0 copyjob\"\n"
                                "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n"
                                "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
                                "*PageRegion A4/A4: \"\"\n*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n"
                                "*ImageableArea A4/A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
                                "*PaperDimension A4/A4: \"595 842\"\n");
    Output = root + QStringLiteral("/job.out");

    FServer.setProcessChannelMode(QProcess::MergedChannels);
    FServer.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                   QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    if (!FServer.waitForStarted(10000)) {
      Error = QStringLiteral("cupsd does not start");
      return;
    }
    Pid = FServer.processId();
    if (!WaitFor([this] { return QFileInfo::exists(Socket); }, 20000)) {
      Error = QStringLiteral("cupsd does not listen: ") + QString::fromUtf8(FServer.readAll());
      return;
    }
    const testsupport::TToolRun admin = Admin(QStringLiteral("lpadmin"),
                                              {QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-E"),
                                               QStringLiteral("-v"), QStringLiteral("file://") + Output,
                                               QStringLiteral("-P"), root + QStringLiteral("/copyjob.ppd")});
    if (admin.ExitCode != 0) Error = QStringLiteral("lpadmin: ") + QString::fromUtf8(admin.Err);
  }

  ~TPrivateCupsd() {
    if (Pid > 0) {
      ::kill(static_cast<pid_t>(Pid), SIGTERM);
      if (!FServer.waitForFinished(10000)) {
        ::kill(static_cast<pid_t>(Pid), SIGKILL);
        FServer.waitForFinished(5000);
      }
    }
  }

  // A command of the print system's client tools, talking to this server.
  testsupport::TToolRun Admin(const QString& program, const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Socket);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    testsupport::TToolRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) return run;
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
  }

  template <class Condition>
  static bool WaitFor(Condition done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QThread::msleep(20);  // an outside process: nothing to wait on but the file system
    }
    return true;
  }

  QString Error;
  QString Socket;
  QString Output;
  qint64 Pid = 0;

 private:
  QTemporaryDir FDir;
  QProcess FServer;
};

// One server for the program; CUPS_SERVER names it before the print layer first asks for printers, and the
// client library keeps the server it first asked.
TPrivateCupsd& Server() {
  static std::unique_ptr<TPrivateCupsd> server = [] {
    auto s = std::make_unique<TPrivateCupsd>();
    qputenv("CUPS_SERVER", s->Socket.toUtf8());
    return s;
  }();
  return *server;
}

TEST(PrintCupsTest, TwoSheetsReachTheQueuesFileAsOneSoundDocument) {
  TPrivateCupsd& cups = Server();
  ASSERT_TRUE(cups.Error.isEmpty()) << cups.Error.toStdString();
  QFile::remove(cups.Output);

  auto previous = SetPrintDialogRoutine([](HWND, DWORD, TPrinterSetup& setup) {
    EXPECT_TRUE(setup.SetPrinterName(QString::fromLatin1(kQueue)));
    setup.SetResolution(150);
    return true;
  });
  PRINTDLGW pd;
  pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  ASSERT_TRUE(PrintDlgW(&pd));
  SetPrintDialogRoutine(std::move(previous));
  auto* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
  EXPECT_EQ(DevNamesText(names, names->wDeviceOffset), QString::fromLatin1(kQueue));
  GlobalUnlock(pd.hDevNames);
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(QString::fromLatin1(kQueue), &printer, nullptr));
  EXPECT_EQ(PrinterNameOf(printer), QString::fromLatin1(kQueue));

  DOCINFOW info;
  info.lpszDocName = QStringLiteral("Dos hojas");
  ASSERT_GT(StartDocW(pd.hDC, &info), 0);
  for (Gdiplus::ARGB colour : {0xFFFF0000u, 0xFF0000FFu}) {
    ASSERT_GT(StartPage(pd.hDC), 0);
    std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(pd.hDC);
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    g->FillRectangle(&brush, 0, 0, 150, 150);
    g.reset();
    EXPECT_GT(EndPage(pd.hDC), 0);
  }
  EXPECT_GT(EndDoc(pd.hDC), 0);
  DeleteDC(pd.hDC);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  ClosePrinter(printer);

  // The job is done when the queue is empty again and the file holds it.
  ASSERT_TRUE(TPrivateCupsd::WaitFor(
      [&] {
        return QFileInfo(cups.Output).size() > 0 &&
               cups.Admin(QStringLiteral("lpstat"), {QStringLiteral("-o"), QString::fromLatin1(kQueue)}).Out.isEmpty();
      },
      30000));
  QByteArray report;
  EXPECT_TRUE(testsupport::QpdfCheck(cups.Output, &report)) << report.toStdString();
  const testsupport::TToolRun pages = testsupport::RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), cups.Output});
  EXPECT_EQ(pages.Out.trimmed(), QByteArray("2"));
}

}  // namespace
