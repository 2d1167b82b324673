/*
 * Checks the configuration container byte by byte, the typed access to its lines, and how files
 * are loaded and replaced. Golden builds containers by hand for LoadConfig to read; in the other
 * direction, what WriteConfig produces is unpacked with zlib alone and compared, so a mistake
 * shared by reader and writer cannot cancel out. Saving writes a numbered file beside the target
 * and then puts it in the target's place, which is why the failure tests look at both. The fixture
 * records message boxes in gBoxes instead of showing them.
 */
#include "common/ConfigFile.h"

#include "common/Utils.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/ZLib.h"

#include "MessageBoxSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace {

using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// The text "Ab=1" CR LF "C=é" CR LF as UTF-16LE, 11 code units.
const QByteArray kText2010 = Bytes({0x41, 0x00, 0x62, 0x00, 0x3D, 0x00, 0x31, 0x00, 0x0D, 0x00, 0x0A, 0x00,
                                    0x43, 0x00, 0x3D, 0x00, 0xE9, 0x00, 0x0D, 0x00, 0x0A, 0x00});

// A container written down from the format: header, then a zlib stream holding one stored (uncompressed)
// deflate block, so that every byte can be checked by eye.
QByteArray Golden(const char* version, int countField) {
  // The header is 16 bytes: four for "QRM ", four for the version, then the count and the
  // compressed size as little-endian 32-bit numbers. The body therefore starts at index 16, which
  // the damage tests rely on.
  QByteArray file = QByteArray("QRM ") + version;
  // The count is split into bytes here so that tests can pass false ones; -5 becomes FB FF FF FF.
  // The body stays the same whatever the count says.
  file += Bytes({countField & 0xFF, (countField >> 8) & 0xFF, (countField >> 16) & 0xFF, (countField >> 24) & 0xFF});
  // 2 bytes of zlib header, 5 of block header, 22 of text and 4 of checksum make 33.
  file += Bytes({0x21, 0x00, 0x00, 0x00});              // compressed size 33
  file += Bytes({0x78, 0x01});                          // zlib header: deflate, 32 KB window
  file += Bytes({0x01, 0x16, 0x00, 0xE9, 0xFF});        // final stored block of 22 bytes (and its complement)
  file += kText2010;
  file += Bytes({0x20, 0x20, 0x02, 0xA9});              // Adler-32 of the 22 bytes, big-endian
  return file;
}

// "K=é" CR LF in the ANSI code page, 5 bytes.
const QByteArray kGolden2004 = QByteArray("QRM 2004") + Bytes({0x05, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}) +
                               Bytes({0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x4B, 0x3D, 0xE9, 0x0D, 0x0A,
                                      0x05, 0x4F, 0x01, 0x89});

// Unpacks with zlib directly, without the class under test. A damaged body, or one that unpacks to
// more than 4096 bytes, gives an empty array, which fails the comparison with the expected text.
QByteArray Inflate(const QByteArray& body) {
  QByteArray out(4096, 0);
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
                 static_cast<uLong>(body.size())) != Z_OK)
    return QByteArray();
  out.resize(static_cast<qsizetype>(size));
  return out;
}

// Permission bits only. 0xFFFF is above the largest possible 0777, so a file that cannot be
// examined never matches an expected mode.
unsigned Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0xFFFF;
}

// The length is passed explicitly because the four characters are not taken to end in a null.
std::string Four(const TFourCC& value) { return std::string(value.data(), 4); }

using testsupport::gBoxes;
using testsupport::RecordBox;

// Gives each test its own folder and an empty list of recorded boxes.
class ConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    SetMessageBoxProc(&RecordBox);
  }
  void TearDown() override {
    SetMessageBoxProc(nullptr);
    // The factory is global; left in place, it would decide the type of list that later tests get.
    SetConfigFileFactory(nullptr);
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = FDir.File(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  TempDir FDir;
};

TEST_F(ConfigFileTest, ReadsHandWrittenContainersOfEveryVersion) {
  // Both versions hold UTF-16 text and count code units, so the same body and the count 11 serve
  // for either. The 2004 file below holds one byte per character. Looking up "ab" finds "Ab",
  // since key names ignore letter case.
  for (const char* version : {"2010", "2009"}) {
    TConfigFile list;
    ASSERT_TRUE(list.LoadConfig(Write(QStringLiteral("v.cfg"), Golden(version, 11)))) << version;
    EXPECT_EQ(Four(list.Version), version);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Values(QStringLiteral("ab")), QStringLiteral("1"));
    EXPECT_EQ(list.Values(QStringLiteral("C")), QStringLiteral("é"));
  }
  TConfigFile ansi;
  ASSERT_TRUE(ansi.LoadConfig(Write(QStringLiteral("a.cfg"), kGolden2004)));
  EXPECT_EQ(Four(ansi.Version), "2004");
  EXPECT_EQ(ansi.Values(QStringLiteral("K")), QStringLiteral("é"));
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConfigFileTest, CountLimitsTheTextAndAHugeCountIsHarmless) {
  TConfigFile shortList;
  // Four code units are just "Ab=1", so the second line is cut off although the body holds it.
  ASSERT_TRUE(shortList.LoadConfig(Write(QStringLiteral("s.cfg"), Golden("2010", 4))));
  ASSERT_EQ(shortList.Count(), 1);
  EXPECT_EQ(shortList.Get(0), QStringLiteral("Ab=1"));
  // A damaged count promising 2^31 code units: the text is what the body really holds.
  TConfigFile huge;
  ASSERT_TRUE(huge.LoadConfig(Write(QStringLiteral("h.cfg"), Golden("2010", 0x7FFFFFFF))));
  EXPECT_EQ(huge.Count(), 2);
  // A count below zero still loads successfully, as an empty text.
  TConfigFile negative;
  ASSERT_TRUE(negative.LoadConfig(Write(QStringLiteral("n.cfg"), Golden("2010", -5))));
  EXPECT_EQ(negative.Count(), 0);
}

TEST_F(ConfigFileTest, WritesTheHeaderAndALevelNineBody) {
  TConfigFile list;
  // These two lines give exactly the 11 code units of kText2010, which is why the count field
  // below is 0x0B.
  list.WriteInteger(QStringLiteral("Ab"), 1);
  list.WriteString(QStringLiteral("C"), QStringLiteral("é"));
  TMemoryStream stream;
  list.WriteConfig(&stream);
  // The stream is left just behind the header, not at its end, so a caller who wants to append
  // must seek first. The bytes are taken from Memory() and do not depend on the position.
  EXPECT_EQ(stream.GetPosition(), 16);
  const QByteArray bytes(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
  ASSERT_GT(bytes.size(), 18);
  // Only the two low bytes of the size are spelled out below, which is enough for a body under
  // 65536 bytes.
  const int compressed = static_cast<int>(bytes.size()) - 16;
  EXPECT_EQ(bytes.left(16), QByteArray("QRM 2010") + Bytes({0x0B, 0, 0, 0, compressed & 0xFF, compressed >> 8, 0, 0}));
  EXPECT_EQ(bytes.mid(16, 2), Bytes({0x78, 0xDA}));  // zlib header of the maximum level
  EXPECT_EQ(Inflate(bytes.mid(16)), kText2010);

  // The version chosen in the list decides the encoding. The count stays 11 as it counts
  // characters, but é is now the single byte E9 and the body has 11 bytes instead of 22.
  list.Version = {'2', '0', '0', '4'};
  TMemoryStream ansi;
  list.WriteConfig(&ansi);
  const QByteArray ansiBytes(static_cast<const char*>(ansi.Memory()), static_cast<qsizetype>(ansi.GetSize()));
  EXPECT_EQ(ansiBytes.mid(4, 8), QByteArray("2004") + Bytes({0x0B, 0, 0, 0}));
  EXPECT_EQ(Inflate(ansiBytes.mid(16)), Bytes({'A', 'b', '=', '1', 0x0D, 0x0A, 'C', '=', 0xE9, 0x0D, 0x0A}));
}

TEST_F(ConfigFileTest, TypedAccessorsSurviveASaveAndLoad) {
  const QString path = FDir.File(QStringLiteral("voziv.cfg"));
  {
    auto list = std::make_unique<TConfigFile>();
    // The value holds an equals sign itself, so this also checks that a line is split at its first
    // one only.
    list->WriteString(QStringLiteral("Titulo"), QStringLiteral("Libro = de prueba ñ"));
    list->WriteString(QStringLiteral("Vacio"), QStringLiteral("x"));
    list->WriteString(QStringLiteral("vacio"), QString());  // removes the line, whatever its letter case
    list->WriteInteger(QStringLiteral("Zoom"), -150);
    list->WriteBool(QStringLiteral("FullScreen"), true);
    list->WriteBool(QStringLiteral("Sound"), false);
    // TColor keeps red in its lowest byte, so 255 is written as $0000FF and read back as clRed.
    // The system colour clWindow needs 8 digits to keep its high byte FF.
    list->WriteHex(QStringLiteral("Color"), 255, 6);
    list->WriteHex(QStringLiteral("Fondo"), clWindow, 8);
    list->Add(QStringLiteral("Empty="));
    // Added as raw lines to test the reading side: $1F must be read as 1 * 16 + 15 = 31, and 12x
    // is no number in either notation.
    list->Add(QStringLiteral("Hex=$1F"));
    list->Add(QStringLiteral("Bad=12x"));
    EXPECT_EQ(list->Values(QStringLiteral("Color")), QStringLiteral("$0000FF"));
    EXPECT_EQ(list->Values(QStringLiteral("Fondo")), QStringLiteral("$FF000005"));
    SaveConfigFile(path, std::move(list));
  }
  // A new list, so the values below can only come from the file.
  TConfigFile list;
  ASSERT_TRUE(list.LoadConfig(path));
  QString text;
  // The start values differ from what the file holds; a read that returns false must leave its
  // argument as it was.
  int number = 7;
  bool flag = false;
  TColor color = clNone;
  EXPECT_TRUE(list.ReadString(QStringLiteral("titulo"), text));
  EXPECT_EQ(text, QStringLiteral("Libro = de prueba ñ"));
  EXPECT_FALSE(list.ReadString(QStringLiteral("Vacio"), text));
  EXPECT_EQ(text, QStringLiteral("Libro = de prueba ñ"));
  EXPECT_TRUE(list.ReadInteger(QStringLiteral("ZOOM"), number));
  EXPECT_EQ(number, -150);
  EXPECT_TRUE(list.ReadBool(QStringLiteral("fullscreen"), flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(list.ReadBool(QStringLiteral("Sound"), flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(list.ReadColor(QStringLiteral("Color"), color));
  EXPECT_EQ(color, clRed);
  EXPECT_TRUE(list.ReadColor(QStringLiteral("Fondo"), color));
  EXPECT_EQ(color, clWindow);
  EXPECT_TRUE(list.ReadInteger(QStringLiteral("Hex"), number));
  EXPECT_EQ(number, 31);
  // An empty value is a string but no number; a missing key is neither.
  EXPECT_TRUE(list.ReadString(QStringLiteral("Empty"), text));
  EXPECT_TRUE(text.isEmpty());
  number = 7;
  EXPECT_FALSE(list.ReadInteger(QStringLiteral("Empty"), number));
  EXPECT_FALSE(list.ReadInteger(QStringLiteral("Missing"), number));
  EXPECT_EQ(number, 7);
  // Text that is present but no number raises an error, while a missing or empty one only returns
  // false.
  EXPECT_THROW(list.ReadInteger(QStringLiteral("Bad"), number), EConvertError);
  EXPECT_THROW(list.ReadBool(QStringLiteral("Bad"), flag), EConvertError);
  EXPECT_THROW(list.ReadColor(QStringLiteral("Bad"), color), EConvertError);
}

TEST_F(ConfigFileTest, FilesThatAreNoConfigurationLoadNothingAndSayNothing) {
  const QByteArray golden = Golden("2010", 11);
  // In order: an empty file, a header one byte short of 16, plain text long enough to hold a
  // header, and a full container whose first four bytes are wrong.
  const QByteArray cases[] = {
      QByteArray(),
      golden.left(15),
      QByteArray("Ab=1\r\nC=2\r\n plain text of some length"),
      QByteArray("QRN ") + golden.mid(4),
  };
  for (const QByteArray& bytes : cases) {
    TConfigFile list;
    // The line is there to be lost: a refused file must not clear what the list already holds.
    list.Add(QStringLiteral("Keep=1"));
    EXPECT_FALSE(list.LoadConfig(Write(QStringLiteral("x.cfg"), bytes)));
    EXPECT_EQ(list.Text(), QStringLiteral("Keep=1\r\n"));
    EXPECT_EQ(Four(list.Version), "2010");
  }
  TConfigFile list;
  EXPECT_FALSE(list.LoadConfig(FDir.File(QStringLiteral("missing.cfg"))));
  EXPECT_FALSE(LoadConfigFile(FDir.File(QStringLiteral("missing.cfg"))));
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConfigFileTest, UnknownVersionShowsTheErrorBoxAndLoadsNothing) {
  TConfigFile list;
  list.Add(QStringLiteral("Keep=1"));
  // Apart from its version this container is well formed, so the version alone causes the refusal.
  // Unlike a foreign file, it is reported to the user.
  QByteArray file = Golden("2011", 11);
  EXPECT_FALSE(list.LoadConfig(Write(QStringLiteral("v.cfg"), file)));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("Incorrect version of the configuration file."));
  EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(gBoxes[0].flags, MB_ICONERROR);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Four(list.Version), "2010");
}

TEST_F(ConfigFileTest, DamagedBodyRaisesAndKeepsTheList) {
  QByteArray badHeader = Golden("2010", 11);
  // Index 16 is the first body byte. Its low four bits give the compression method, and 7 is not
  // deflate's 8.
  badHeader[16] = 0x77;  // not a zlib header
  QByteArray badBlock = Golden("2010", 11);
  // Index 18 follows the two zlib header bytes. 0x07 sets the final-block bit and block type 3, so
  // the error only shows up once unpacking has begun.
  badBlock[18] = 0x07;  // a reserved deflate block type
  for (const QByteArray& bytes : {badHeader, badBlock}) {
    TConfigFile list;
    list.Add(QStringLiteral("Keep=1"));
    EXPECT_THROW(list.LoadConfig(Write(QStringLiteral("d.cfg"), bytes)), EZDecompressionError);
    EXPECT_EQ(list.Text(), QStringLiteral("Keep=1\r\n"));
  }
}

// The program's own list: its hooks move its settings in and out.
int gSettingsZoom = 0;
// Moves one setting between gSettingsZoom and the list. AfterLoad changes the setting only if the
// file has the key; BeforeSave puts it into the list before the text is written.
class ProgramConfig : public TConfigFile {
 public:
  void AfterLoad() override {
    int zoom = 0;
    if (ReadInteger(QStringLiteral("Zoom"), zoom)) gSettingsZoom = zoom;
  }
  void BeforeSave() override { WriteInteger(QStringLiteral("Zoom"), gSettingsZoom); }
};
std::unique_ptr<TConfigFile> MakeProgramConfig() { return std::make_unique<ProgramConfig>(); }

TEST_F(ConfigFileTest, ProgramHooksRunAndAVersion2009FileIsSavedAs2010) {
  // LoadConfigFile and SaveConfigFile are called without a list below, so the factory has to
  // supply one whose hooks run.
  SetConfigFileFactory(&MakeProgramConfig);
  const QString path = Write(QStringLiteral("old.cfg"), Golden("2009", 11));
  gSettingsZoom = 125;
  SaveConfigFile(path);
  const QByteArray saved = ReadFileBytes(path);
  EXPECT_EQ(saved.mid(4, 4), QByteArray("2010"));
  // Cleared so that 125 can only return through the file and AfterLoad.
  gSettingsZoom = 0;
  EXPECT_TRUE(LoadConfigFile(path));
  EXPECT_EQ(gSettingsZoom, 125);
  EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".001")));
}

TEST_F(ConfigFileTest, SaveUsesTheFirstFreeNumberedFileAndReplacesTheOldFile) {
  const QString path = Write(QStringLiteral("voziv.cfg"), Golden("2010", 11));
  // This name is taken, so the save has to pass through .002. That file must be gone afterwards,
  // having become voziv.cfg.
  WriteFileBytes(path + QStringLiteral(".001"), "left from before");
  ::chmod(QFile::encodeName(path).constData(), 0640);
  auto list = std::make_unique<TConfigFile>();
  list->WriteString(QStringLiteral("New"), QStringLiteral("yes"));
  SaveConfigFile(path, std::move(list));
  EXPECT_EQ(ReadFileBytes(path + QStringLiteral(".001")), QByteArray("left from before"));
  EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".002")));
  TConfigFile loaded;
  ASSERT_TRUE(loaded.LoadConfig(path));
  EXPECT_EQ(loaded.Text(), QStringLiteral("New=yes\r\n"));
  // The replacement takes over the old file's permissions; a file that did not exist before is
  // readable and writable by its owner only.
  EXPECT_EQ(Mode(path), 0640u);

  const QString fresh = FDir.File(QStringLiteral("fresh.cfg"));
  SaveConfigFile(fresh);
  EXPECT_EQ(Mode(fresh), 0600u);
}

TEST_F(ConfigFileTest, FailedReplaceIsReportedAndKeepsBothFiles) {
  // The old file is read-only: its owner locked the settings.
  const QString locked = Write(QStringLiteral("locked.cfg"), Golden("2010", 11));
  ::chmod(QFile::encodeName(locked).constData(), 0444);
  TConfigFile list;
  list.WriteString(QStringLiteral("New"), QStringLiteral("yes"));
  // On POSIX a rename needs write permission for the folder, not for the file replaced, so mode
  // 0444 would not stop one by itself. The new settings stay behind in the numbered file and are
  // not lost.
  EXPECT_THROW(list.SaveConfig(locked), EFCreateError);
  EXPECT_EQ(ReadFileBytes(locked), Golden("2010", 11));
  TConfigFile temporary;
  ASSERT_TRUE(temporary.LoadConfig(locked + QStringLiteral(".001")));
  EXPECT_EQ(temporary.Values(QStringLiteral("New")), QStringLiteral("yes"));

  // A folder in the file's place cannot be renamed over.
  const QString folder = FDir.File(QStringLiteral("folder.cfg"));
  ASSERT_TRUE(CreateFolderPath(folder + QStringLiteral("/inside")));
  EXPECT_THROW(list.SaveConfig(folder), EFCreateError);
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral(".001")));
}

class FailingConfig : public TConfigFile {
 public:
  // Fails in the hook that runs during a save, so the error must pass through SaveConfigFile to
  // the caller with the target unchanged.
  void BeforeSave() override { throw EWriteError(QStringLiteral("disk full")); }
};

TEST_F(ConfigFileTest, ErrorWhileWritingLeavesTheOldFileUntouched) {
  const QString path = Write(QStringLiteral("voziv.cfg"), Golden("2010", 11));
  EXPECT_THROW(SaveConfigFile(path, std::make_unique<FailingConfig>()), EWriteError);
  EXPECT_EQ(ReadFileBytes(path), Golden("2010", 11));
  // Saving into a folder that does not exist fails on the numbered file, before anything is touched.
  TConfigFile list;
  // Missing parent folders are not created by a save.
  EXPECT_THROW(list.SaveConfig(FDir.File(QStringLiteral("no/such/voziv.cfg"))), EFCreateError);
}

}  // namespace
