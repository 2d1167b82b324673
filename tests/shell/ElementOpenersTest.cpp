/*
 * Opens elements of a book by their code and checks whether they reach the desktop, a registered
 * viewer or no one. One book database is generated for the whole suite from a JSON description.
 * Each test connects a data module to it, gives the page model an empty data folder and puts a
 * script in the place of xdg-open that logs what it is given. Open looks up an element and runs
 * the opener of its type, Opened takes the log, and gBoxes holds the messages shown.
 */
#include "shell/ElementOpeners.h"

#include "BookGen.h"
#include "MessageBoxSupport.h"
#include "TestSupport.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/ElementFiles.h"
#include "page/PageSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

using testsupport::EnvVar;
using testsupport::gBoxes;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Type 6 elements of every kind of path, stored content and data-folder file.
const char* kBook = R"json({"book": {"elemento": [
  {"codigo": 42, "tipo_elem": 6, "ruta": "docs\\ficha.pdf", "contenido": {"utf8": "%PDF-1.4 ficha"}},
  {"codigo": 43, "tipo_elem": 6, "ruta": "c:\\libro\\plano.pdf", "opciones": 2},
  {"codigo": 44, "tipo_elem": 6, "ruta": "a/../../x.pdf", "contenido": {"utf8": "%PDF-1.4 equis"}},
  {"codigo": 45, "tipo_elem": 6, "ruta": "..", "contenido": {"utf8": "%PDF"}},
  {"codigo": 46, "tipo_elem": 6, "ruta": "lanzar.desktop", "contenido": {"utf8": "[Desktop Entry]\nExec=xterm\n"}},
  {"codigo": 47, "tipo_elem": 6, "ruta": "informe.pdf", "contenido": {"base64": "f0VMRgIBAQAAAAAAAAAAAA=="}},
  {"codigo": 48, "tipo_elem": 6, "ruta": "c:\\a.exe|$(ProgramFiles)\\Viewer\\v.exe"},
  {"codigo": 49, "tipo_elem": 6, "ruta": "http://example.org/ficha"},
  {"codigo": 50, "tipo_elem": 6, "ruta": "HTTP://example.org/a.pdf", "contenido": {"utf8": "%PDF-1.4 a"}},
  {"codigo": 51, "tipo_elem": 6, "ruta": "pagina.HTM", "contenido": {"utf8": "<html></html>"}},
  {"codigo": 52, "tipo_elem": 6, "ruta": "enlace.pdf", "opciones": 2},
  {"codigo": 53, "tipo_elem": 6, "ruta": "guion.sh", "contenido": {"utf8": "echo hola\n"}},
  {"codigo": 54, "tipo_elem": 6, "ruta": "http://", "contenido": {"utf8": "?"}}
]}})json";

class ElementOpenersTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    GenerateBook(ReadDescription(kBook).object(), dir->Path(), dir->File(QStringLiteral("libro.fdb")), QString());
  }
  static void TearDownTestSuite() {
    // The folder goes after the last test, when each TearDown has already disconnected its module
    // from the database inside it.
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    module.IBDatabase1.SetDatabaseName(dir->File(QStringLiteral("libro.fdb")));
    module.IBDatabase1.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    module.IBDatabase1.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    // The book is the one database named above, so the module is told to connect without a user
    // database.
    module.BookOnly = true;
    SetModuloDatos(&module);
    module.Connect();
    // A failure here skips the body of the test, which could not look up any element without the
    // connection.
    ASSERT_TRUE(module.IsConnected());
    saved = PageSettings();
    PageSettings().DataFolder = data.Path();
    gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    // A stand-in for the desktop's opener, first on PATH: it writes each target it is given into a log.
    const QString script = bin.File(QStringLiteral("xdg-open"));
    // The script appends, so two openings within one call would show as two lines. The quotes
    // around its argument keep a path with spaces in one piece.
    WriteFileBytes(script, QByteArray("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"") + QFile::encodeName(Log()) + "\"\n");
    ::chmod(QFile::encodeName(script).constData(), 0755);
    // The old search path stays behind the new folder, so other programs are still found. getenv
    // gives null for a variable that is not set, and an empty text takes its place.
    const char* old = std::getenv("PATH");
    path = std::make_unique<EnvVar>("PATH", bin.Path() + u':' + QString::fromLocal8Bit(old ? old : ""));
    RegisterFileElementOpeners();
  }
  void TearDown() override {
    path.reset();
    RegisterWebFileOpener(nullptr);
    SetMessageBoxProc(nullptr);
    PageSettings() = saved;
    // The global pointer is withdrawn before the module is disconnected, so no page code can reach
    // a closed connection through it.
    SetModuloDatos(nullptr);
    module.Disconnect();
  }
  QString Log() const { return bin.File(QStringLiteral("log")); }
  // What the desktop's opener was given since the last call.
  QStringList Opened() {
    const QString text = QString::fromLocal8Bit(ReadFileBytes(Log()));
    QFile::remove(Log());
    // Each line ends in a newline, so splitting leaves an empty last part; skipping it makes one
    // opened target one entry.
    return text.split(u'\n', Qt::SkipEmptyParts);
  }
  // The result says whether the element's type has an opener, not whether anything was opened.
  // Element 45 has no usable file name and still gives true.
  bool Open(int code) {
    TElementOpenRequest request;
    request.Code = code;
    request.Type = GetElementInfo(code, request.Path, request.Options);
    return RunElementOpener(request);
  }

  static inline TempDir* dir = nullptr;
  TModuloDatos module;
  TPageSettings saved;
  TempDir data;
  TempDir bin;
  std::unique_ptr<EnvVar> path;
};

TEST_F(ElementOpenersTest, FilesAndAddressesReachTheDesktopOnlyWhenSafe) {
  // Element 43 has no content in the book. Its file is looked for in a folder named by its code,
  // filled with zeros to eight digits.
  CreateFolderPath(data.File(QStringLiteral("00000043")));
  WriteFileBytes(data.File(QStringLiteral("00000043/plano.pdf")), "%PDF-1.4 plano");
  TempDir outside;
  WriteFileBytes(outside.File(QStringLiteral("secreto.pdf")), "%PDF-1.4 secreto");
  CreateFolderPath(data.File(QStringLiteral("00000052")));
  // The link has the very name that element 52 asks for, so what sets this case apart from 43 is
  // where the link leads.
  QFile::link(outside.File(QStringLiteral("secreto.pdf")), data.File(QStringLiteral("00000052/enlace.pdf")));

  const struct {
    int code;
    const char* opened;  // the file name (copies in the run's folder) or address handed on; "" for none
    size_t boxes;
  } cases[] = {
      {42, "ficha.pdf", 0},  // copied out of the book under its own name
      {43, "plano.pdf", 0},  // the data folder's numbered file
      {44, "x.pdf", 0},      // the folders of the stored path choose nothing
      {45, "", 0},           // no file name
      {46, "", 1},           // a launcher
      {47, "", 1},           // a program, whatever its name says
      {48, "", 0},           // macros open nothing
      {49, "http://example.org/ficha", 0},
      {50, "a.pdf", 0},      // "HTTP://" in capitals is no address: the stored file is opened
      {51, "", 0},           // a web file without its viewer
      {52, "", 0},           // a link out of the data folder
      {53, "", 1},           // a script by its type
      {54, "", 1},           // an address without a host
  };
  for (const auto& c : cases) {
    // The record is emptied for each element so that its messages are counted alone. Refusals come
    // in two kinds: 45, 48, 51 and 52 pass without a word, while 46, 47, 53 and 54 show one box.
    gBoxes.clear();
    EXPECT_TRUE(Open(c.code)) << c.code;
    const QStringList opened = Opened();
    if (*c.opened == '\0') {
      EXPECT_TRUE(opened.isEmpty()) << c.code << " " << opened.join(u' ').toStdString();
    } else {
      ASSERT_EQ(opened.size(), 1) << c.code;
      const QString target = QString::fromUtf8(c.opened);
      // An address must arrive unchanged. For a file the name alone is compared, because its
      // folder differs from run to run.
      if (target.startsWith(u"http")) {
        EXPECT_EQ(opened[0], target);
      } else {
        EXPECT_EQ(QFileInfo(opened[0]).fileName(), target) << c.code;
        const bool copied = QFileInfo(opened[0]).absolutePath() == RunFileFolder();
        // Element 43 is opened where it lies in the data folder; the other files come out of the
        // database and are opened as copies in the run's folder.
        EXPECT_EQ(copied, c.code != 43) << c.code;
      }
    }
    EXPECT_EQ(gBoxes.size(), c.boxes) << c.code;
  }
}

TEST_F(ElementOpenersTest, WebFilesGoToTheirViewerAndUnknownTypesToNoOne) {
  std::vector<int> shown;
  // The function holds a reference to a local list, so it must not be called after the test.
  // TearDown removes it.
  RegisterWebFileOpener([&](const TElementOpenRequest& r) { shown.push_back(r.Code); });
  // The same element opens nothing in the test above, where no viewer is registered. Here it goes
  // to the viewer, and the log of the desktop's opener stays empty.
  EXPECT_TRUE(Open(51));
  EXPECT_EQ(shown, std::vector<int>{51});
  EXPECT_TRUE(Opened().isEmpty());

  TElementOpenRequest request;
  request.Code = 42;
  request.Type = 21;  // audio: its unit has not registered an opener here
  EXPECT_FALSE(HasElementOpener(21));
  EXPECT_FALSE(RunElementOpener(request));
  // The code is stored negated, which shows in the shared list that this opener ran and not the
  // web viewer.
  RegisterElementOpener(21, [&](const TElementOpenRequest& r) { shown.push_back(-r.Code); });
  EXPECT_TRUE(RunElementOpener(request));
  // Passing null takes the opener out again, before the list it refers to is gone.
  RegisterElementOpener(21, nullptr);
  EXPECT_EQ(shown, (std::vector<int>{51, -42}));
}

// Each address is either handed on once without a message or refused with exactly one, so a single
// flag gives all three expectations. The last row has an accepted scheme but no host and is
// refused.
TEST_F(ElementOpenersTest, AddressesPassOnlyAsWebAndMailAddresses) {
  const struct {
    const char* url;
    bool passes;
  } cases[] = {
      {"http://example.org/a", true}, {"https://example.org/a?b=c", true}, {"mailto:profe@example.org", true},
      {"file:///etc/passwd", false},  {"javascript:alert(1)", false},      {"/usr/bin/xterm", false},
      {"ficha.pdf", false},           {"http://", false},
  };
  for (const auto& c : cases) {
    gBoxes.clear();
    EXPECT_EQ(OpenAddress(QString::fromUtf8(c.url)), c.passes) << c.url;
    EXPECT_EQ(Opened().size(), c.passes ? 1 : 0) << c.url;
    EXPECT_EQ(gBoxes.size(), c.passes ? 0u : 1u) << c.url;
  }
}

}  // namespace
