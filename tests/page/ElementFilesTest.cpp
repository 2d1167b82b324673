/*
 * Checks how an element's content gets from the book's database or the data folder to a stream, an
 * image, a text or a file on disk. One small book is generated for the suite; each fixture test
 * reconnects the data module to it and points the process-wide page settings at a fresh data
 * folder, and TearDown undoes both. A stored path is cut down to its last part, joined to the data
 * folder or a numbered folder in it, and accepted only if it resolves to a file inside. Message
 * boxes are recorded in gBoxes, so a test can tell a reported failure from a silent one.
 */
#include "page/ElementFiles.h"

#include "BookFixture.h"
#include "BookGen.h"
#include "MessageBoxSupport.h"
#include "TestSupport.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

#include <sys/stat.h>

namespace {

using testsupport::gBoxes;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Elements of each kind the openers read, and a dictionary.
QJsonObject ElementBook() {
  // Several rows stand for one edge case each: 44 has a path that climbs out of its folder, 60
  // carries the option 256 that marks an image, and 62 and 63 have no content. In the dictionary
  // "casa" also begins "casamiento", two words start with a non-ASCII capital, and one holds a
  // quote.
  return testsupport::ParseJson(R"json({
  "book": {
    "elemento": [
      {"codigo": 42, "tipo_elem": 6, "ruta": "docs\\ficha.pdf", "contenido": {"utf8": "%PDF-1.4 ficha"}},
      {"codigo": 44, "tipo_elem": 6, "ruta": "a/../../x", "contenido": {"utf8": "equis"}},
      {"codigo": 60, "tipo_elem": 1, "opciones": 256, "contenido": {"file": "dot.png"}},
      {"codigo": 61, "tipo_elem": 4, "contenido": {"utf16": "Texto de ayuda"}},
      {"codigo": 62, "tipo_elem": 4},
      {"codigo": 63, "tipo_elem": 1, "ruta": "sin imagen"}
    ],
    "diccionario": [
      {"codigo": 1, "palabra": "casa", "definicion": "Lugar donde se vive."},
      {"codigo": 2, "palabra": "casamiento", "definicion": "Boda."},
      {"codigo": 3, "palabra": "Ñu", "definicion": "Antílope africano."},
      {"codigo": 4, "palabra": "Ωmega", "definicion": "Última letra."},
      {"codigo": 5, "palabra": "o'hara", "definicion": "Un apellido."}
    ]
  }})json");
}

// The book's databases, with a data folder beside them; the data module is connected read-only.
class ElementFilesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    // The picture must be on disk before the book is generated, because element 60 takes its
    // content from dot.png in this folder.
    QImage dot(3, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    dot.save(dir->File(QStringLiteral("dot.png")));
    GenerateBook(ElementBook(), dir->Path(), dir->File(QStringLiteral("libro.fdb")), QString());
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
    module.Connect();
    ASSERT_TRUE(module.IsConnected());
    // The settings belong to the whole process, so a copy is kept for TearDown to put back.
    saved = PageSettings();
    PageSettings().DataFolder = data.Path();
    PageSettings().DecodeFiles = 0;
    gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
  }
  void TearDown() override {
    SetMessageBoxProc(nullptr);
    PageSettings() = saved;
    // The global pointer is cleared before the module disconnects, so nothing can reach a closed
    // module through it.
    SetModuloDatos(nullptr);
    module.Disconnect();
    FreeControlResources();
  }
  // Gives the permission bits of the path itself: lstat does not follow a link, and the mask drops
  // the file type. A missing path gives 0, as the structure starts zeroed.
  static mode_t Mode(const QString& path) {
    struct stat st{};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
  }

  static inline TempDir* dir = nullptr;
  TModuloDatos module;
  TPageSettings saved;
  // Two separate folders, new for each test: data is the configured data folder, other lies
  // outside it.
  TempDir data;
  TempDir other;
};

TEST(ElementFileName, OnlyTheLastPartNamesTheFile) {
  // A slash, a backslash and a drive's colon all end a part. A last part that is empty, "." or
  // ".." gives no name; "a/.." is not worked out to a parent folder.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"docs\\ficha.pdf", "ficha.pdf"}, {"a/b/c.odt", "c.odt"}, {"C:ficha.pdf", "ficha.pdf"},
      {"a/../../x", "x"},               {"plano.txt", "plano.txt"}, {"", ""},
      {".", ""},                        {"..", ""},             {"a/..", ""},
      {"carpeta\\", ""},                {"..\\..\\etc", "etc"},
  };
  for (const auto& c : cases) EXPECT_EQ(ElementFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
  // A numbered data file takes the same name, or none.
  TPageSettings saved = PageSettings();
  PageSettings().DataFolder = QStringLiteral("/datos");
  // The number is padded to eight digits, so 7 becomes the folder 00000007.
  EXPECT_EQ(GetNumberedDataFilePath(QStringLiteral("a\\..\\b.pdf"), 7), QStringLiteral("/datos/00000007/b.pdf"));
  // Without a usable name the result is empty, not the data folder itself.
  EXPECT_EQ(GetNumberedDataFilePath(QStringLiteral(".."), 0), QString());
  PageSettings() = saved;
}

TEST_F(ElementFilesTest, DataFilesMustResolveInsideTheDataFolder) {
  CreateFolderPath(data.File(QStringLiteral("00000043")));
  WriteFileBytes(data.File(QStringLiteral("00000043/ficha.txt")), "ficha");
  WriteFileBytes(other.File(QStringLiteral("secreto.txt")), "secreto");
  // One link leads out of the data folder and must be refused; the other stays within it and must
  // be accepted.
  QFile::link(other.File(QStringLiteral("secreto.txt")), data.File(QStringLiteral("enlace.txt")));
  QFile::link(data.File(QStringLiteral("00000043/ficha.txt")), data.File(QStringLiteral("dentro.txt")));
  CreateFolderPath(data.File(QStringLiteral("carpeta")));
  EXPECT_EQ(ResolveDataFile(QStringLiteral("c:\\libro\\ficha.txt"), 43),
            QFileInfo(data.File(QStringLiteral("00000043/ficha.txt"))).canonicalFilePath());
  // An accepted link gives the path of its target, so the caller opens the file that was checked.
  EXPECT_EQ(ResolveDataFile(QStringLiteral("dentro.txt"), 0),
            QFileInfo(data.File(QStringLiteral("00000043/ficha.txt"))).canonicalFilePath());
  // In turn: a link leading outside, a missing file, a folder, and two paths that leave no file
  // name.
  for (const char* refused : {"enlace.txt", "falta.txt", "carpeta", "..", "ficha.txt/"})
    EXPECT_EQ(ResolveDataFile(QString::fromUtf8(refused), 0), QString()) << refused;
  // The external stream reads the same file, or nothing.
  std::unique_ptr<TStream> stream = OpenElementStream(43, QStringLiteral("ficha.txt"), 0, true);
  EXPECT_EQ(stream, nullptr);  // number 0 looks in the data folder itself
  WriteFileBytes(data.File(QStringLiteral("ficha.txt")), "suelta");
  // The leading "x\\" is dropped, so this finds the loose file with its 6 bytes.
  stream = OpenElementStream(43, QStringLiteral("x\\ficha.txt"), 0, true);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 6);
  EXPECT_EQ(OpenElementStream(43, QStringLiteral("enlace.txt"), 0, true), nullptr);
}

TEST_F(ElementFilesTest, StoredContentAndTheElementsRow) {
  std::unique_ptr<TStream> stream = OpenElementStream(42, QString(), 0, false);
  ASSERT_NE(stream, nullptr);
  QByteArray bytes(static_cast<int>(stream->GetSize()), '\0');
  stream->ReadBuffer(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, QByteArray("%PDF-1.4 ficha"));
  EXPECT_EQ(OpenElementStream(999, QString(), 0, false), nullptr);

  // The odd starting values show that a missing row leaves both output arguments untouched.
  QString path = QStringLiteral("sin cambio");
  int options = -1;
  EXPECT_EQ(GetElementInfo(999, path, options), 0);
  EXPECT_EQ(path, QStringLiteral("sin cambio"));
  EXPECT_EQ(options, -1);
  EXPECT_EQ(GetElementInfo(60, path, options), 1);
  EXPECT_EQ(options, 256);

  bool marked = false;
  std::unique_ptr<Gdiplus::Image> image = LoadImageElement(60, marked);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 3u);
  EXPECT_TRUE(marked);
  // The flag is still true from the image before, so this also proves that a failed load resets
  // it.
  EXPECT_EQ(LoadImageElement(63, marked), nullptr);  // no picture stored
  EXPECT_FALSE(marked);
  EXPECT_EQ(LoadImageElement(61, marked), nullptr);  // not an image element

  // An element without text and an element of another kind both give an empty string, with no way
  // to tell them apart.
  EXPECT_EQ(GetElementText(61), QStringLiteral("Texto de ayuda"));
  EXPECT_EQ(GetElementText(62), QString());
  EXPECT_EQ(GetElementText(42), QString());  // not a text element
  EXPECT_TRUE(module.SqlQuery1.SQL().isEmpty());  // every look-up leaves the statement closed
}

TEST_F(ElementFilesTest, ExtractionWritesAPrivateCopyAndNeverFollowsALink) {
  const QString target = other.File(QStringLiteral("ficha.pdf"));
  ASSERT_TRUE(ExtractElementToFile(42, target));
  EXPECT_EQ(ReadFileBytes(target), QByteArray("%PDF-1.4 ficha"));
  // Owner read and write only: an extracted copy is not readable by other users.
  EXPECT_EQ(Mode(target), 0600u);
  // Again over the first copy, and over a planted link: the link goes, its target stays as it was.
  ASSERT_TRUE(ExtractElementToFile(42, target));
  // The link is planted at the target's name. Writing through it would overwrite this file in the
  // data folder, so its bytes are compared afterwards.
  WriteFileBytes(data.File(QStringLiteral("victima")), "intacto");
  const QString planted = other.File(QStringLiteral("plantado.pdf"));
  QFile::link(data.File(QStringLiteral("victima")), planted);
  ASSERT_TRUE(ExtractElementToFile(42, planted));
  // The planted name must now be an ordinary file, which means the link was removed before the
  // copy was created.
  EXPECT_FALSE(QFileInfo(planted).isSymLink());
  EXPECT_EQ(ReadFileBytes(data.File(QStringLiteral("victima"))), QByteArray("intacto"));
  // No row: no file.
  EXPECT_FALSE(ExtractElementToFile(999, other.File(QStringLiteral("nada"))));
  EXPECT_FALSE(QFileInfo::exists(other.File(QStringLiteral("nada"))));
  EXPECT_TRUE(gBoxes.empty());

  // Into the run's folder, by the file's own name only.
  const QString copy = ExtractElementToRunFolder(44, QStringLiteral("a/../../x"));
  ASSERT_FALSE(copy.isEmpty());
  EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("x"));
  // The climbing path adds no folders: the copy lies directly in the run's folder, which only its
  // owner may enter.
  EXPECT_EQ(QFileInfo(copy).absolutePath(), RunFileFolder());
  EXPECT_EQ(Mode(RunFileFolder()), 0700u);
  EXPECT_EQ(ReadFileBytes(copy), QByteArray("equis"));
  // A path without a usable name gives an empty result before anything is written.
  EXPECT_EQ(ExtractElementToRunFolder(44, QStringLiteral("..")), QString());
}

// A stream that fails part way: it raises after its first bytes, or ends short of the size it gives.
struct FailingStream : TMemoryStream {
  explicit FailingStream(bool raise) : Raise(raise) {
    // The stream claims 100000 bytes but Read serves 70000, so the failure comes after part of the
    // copy has been written.
    const QByteArray bytes(100000, 'a');
    WriteBuffer(bytes.constData(), bytes.size());
    SetPosition(0);
  }
  // A caller that reads 65536 bytes at a time gets 65536, then 4464, and then the exception or a
  // 0.
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t left = 70000 - GetPosition();
    if (left <= 0) {
      if (Raise) throw EReadError(QStringLiteral("Error de lectura del blob"));
      return 0;
    }
    return TMemoryStream::Read(buffer, std::min(count, left));
  }
  bool Raise;
};

TEST_F(ElementFilesTest, AFailedCopyLeavesNoFile) {
  for (bool raise : {true, false}) {
    gBoxes.clear();
    FailingStream stream(raise);
    const QString target = other.File(QStringLiteral("parcial.pdf"));
    EXPECT_FALSE(CopyStreamToNewFile(stream, target));
    // The partly written file must be gone in both cases, or a later reader could take it for the
    // whole content.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(gBoxes.size(), raise ? 1u : 0u);  // a short stream has reported its own error
  }
  // Something already at the target is refused, not opened.
  WriteFileBytes(other.File(QStringLiteral("ocupado")), "antes");
  FailingStream stream(false);
  EXPECT_FALSE(CopyStreamToNewFile(stream, other.File(QStringLiteral("ocupado"))));
  // This stream would fail in any case, so it is the unchanged bytes that show the existing file
  // was not opened for writing.
  EXPECT_EQ(ReadFileBytes(other.File(QStringLiteral("ocupado"))), QByteArray("antes"));
}

TEST_F(ElementFilesTest, DictionaryWords) {
  // The word is trimmed and compared without regard to case. A hit gives the book's own spelling
  // with its definition in markup; a miss gives the trimmed word in lower case. "cas" must not
  // match "casa", "%" must not act as a wildcard, and the quote in "O'Hara" must not end the
  // query's text.
  const struct {
    const char* word;
    const char* result;
  } cases[] = {
      {" Casa ", "<B><U>casa<u>:<b><p 6><a t>Lugar donde se vive."},
      {"CASAMIENTO", "<B><U>casamiento<u>:<b><p 6><a t>Boda."},
      {"ñu", "<B><U>Ñu<u>:<b><p 6><a t>Antílope africano."},
      {"ωMEGA", "<B><U>Ωmega<u>:<b><p 6><a t>Última letra."},
      {"O'Hara", "<B><U>o'hara<u>:<b><p 6><a t>Un apellido."},
      {"  Desconocida", "desconocida"},
      {"cas", "cas"},
      {"%", "%"},
      {"   ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LookupDictionaryWord(QString::fromUtf8(c.word)), QString::fromUtf8(c.result)) << c.word;
  // Neither a miss nor a quote may surface as an error message.
  EXPECT_TRUE(gBoxes.empty());
}

}  // namespace
