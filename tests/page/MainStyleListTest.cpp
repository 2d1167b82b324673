/*
 * These tests cover switching skins and loading private fonts, both of which act on process-wide
 * state such as StyleList, SkinPackage and the shared pictures and fonts. The fixture writes two
 * small skin packages, one used as the program's own file and one stored in the book database
 * beside a font and a row that is no font. Selecting a skin installs it into those globals, which
 * the tests then inspect. Because the globals outlive a test, the fixture sets them up and takes
 * them down around each one.
 */
#include "page/MainStyleList.h"

#include "BookFixture.h"
#include "ControlTestSupport.h"
#include "MessageBoxSupport.h"
#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTools.h"
#include "page/PageSettings.h"
#include "page/ParaObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using ctrltest::Bands;
using ctrltest::StyleText;
using ctrltest::Canvas;
using testsupport::gBoxes;


// A skin package file: its style text gives ColorTools the colour, plus a few pictures.
QString WriteSkin(const QString& path, TColor colorTools, bool withPngMax) {
  // The colour is written as eight hex digits padded with zeros, so 0x111111 appears in the style
  // text as $00111111.
  ctrltest::TestPackage package;
  package.AddBytes(QStringLiteral("Estilos.prj"),
                   StyleText({"[TStyleList]", QStringLiteral("   ColorTools=$%1").arg(colorTools, 8, 16, QChar(u'0')),
                              "[End]"}));
  // This picture is 4 wide and the optional PNG below is 8 wide, so the width of the loaded image
  // tells which of the two files was used.
  auto picture = Bands(4, {{4, 0xFF00FF00}});
  package.Add(QStringLiteral("flashmax1.bmp"), picture.get());  // names match without letter case
  if (withPngMax) package.Add(QStringLiteral("FlashMax1.png"), Bands(8, {{8, 0xFFFF0000}}).get());
  package.Add(QStringLiteral("TabImage07.png"), picture.get());
  package.Add(QStringLiteral("ParaButton.png"), picture.get());
  package.Add(QStringLiteral("ToolPointA.png"), picture.get());
  package.Write(path);
  return path;
}

// DejaVu Sans renamed to a family no system has: "DejaVu Sans" becomes "VozivPrueba" in its name table.
QByteArray PrivateOnlyFont() {
  QByteArray bytes = testsupport::ReadFileBytes(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  EXPECT_FALSE(bytes.isEmpty());
  const QString from = QStringLiteral("DejaVu Sans");
  const QString to = QStringLiteral("VozivPrueba");
  // Both names have 11 characters, so the replacement moves no byte and the offsets and lengths
  // inside the font file stay valid.
  bytes.replace(from.toLatin1(), to.toLatin1());
  QByteArray from16, to16;
  // The name table also holds the family as big-endian 16-bit text, which the replacement above
  // cannot match. Each character becomes a zero byte followed by its code, so "D" is 00 44.
  for (int i = 0; i < from.size(); ++i) {
    from16 += '\0';
    from16 += char(from[i].unicode());
    to16 += '\0';
    to16 += char(to[i].unicode());
  }
  bytes.replace(from16, to16);
  return bytes;
}

class MainStyleListTest : public testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    gBoxes.clear();
    // Message boxes are recorded in gBoxes instead of being shown, so an error neither blocks the
    // run nor goes unnoticed.
    SetMessageBoxProc(&testsupport::RecordBox);
    skin0 = WriteSkin(dir.File(QStringLiteral("voziv.dat")), 0x111111, false);
    skin5 = WriteSkin(dir.File(QStringLiteral("noche.dat")), 0x555555, true);
    QJsonObject book;
    book[QStringLiteral("estilo")] = QJsonArray{QJsonObject{
        {"codigo", 5}, {"nombre", "Noche"}, {"contenido", QJsonObject{{"file", skin5}}}}};
    const QByteArray font = PrivateOnlyFont();
    // The first font is valid and the second is plain text, which checks that a bad row does not
    // spoil the loading of the good one.
    book[QStringLiteral("fuente")] = QJsonArray{
        QJsonObject{{"codigo", 1}, {"contenido", QJsonObject{{"base64", QString::fromLatin1(font.toBase64())}}}},
        QJsonObject{{"codigo", 2}, {"contenido", QJsonObject{{"utf8", "no soy una fuente"}}}}};
    QJsonObject description;
    description[QStringLiteral("book")] = book;
    description[QStringLiteral("user")] = QJsonObject();
    files = std::make_unique<testsupport::TBookFiles>(description);
    settings.Database.FileName = files->Book;
    settings.Usuarios.FileName = files->User;
    ASSERT_TRUE(ConnectBookDatabases(module, settings));
    SetModuloDatos(&module);
    savedProgramFolder = PageSettings().ProgramFolder;
  }
  // Fonts are freed here as well as inside the font test, so a test that stops early leaves none
  // behind; freeing twice must therefore be harmless. The message box hook is removed only after
  // the module is disconnected.
  void TearDown() override {
    PageSettings().ProgramFolder = savedProgramFolder;
    FreePrivateFonts();
    SetModuloDatos(nullptr);
    module.Disconnect();
    SetMessageBoxProc(nullptr);
    FreeControlResources();
  }
  // Reads from the book database through its own query object and closes it again, because the
  // code under test may use the same one.
  int BookRows(const QString& sql) {
    TIBSQL& q = module.SqlQuery1;
    SqlOpenStatement(q, sql);
    const int value = q.Eof() ? -1 : q.Fields(0)->AsInteger();
    SqlClose(q);
    return value;
  }

  testsupport::TempDir dir;
  QString skin0, skin5;
  std::unique_ptr<testsupport::TBookFiles> files;
  TDatabaseSettings settings;
  TModuloDatos module;
  QString savedProgramFolder;
};

TEST_F(MainStyleListTest, SkinsSwitchFromThePackageAndTheDatabase) {
  auto list = std::make_unique<TMainStyleList>(skin0);
  ASSERT_EQ(list->Count(), 1);
  // Creating the list only registers the program's package under code 0; nothing is installed
  // until the first selection, hence -1.
  EXPECT_EQ(list->CurrentCode, -1);
  ASSERT_TRUE(list->SelectStyle(0));
  EXPECT_FALSE(list->SelectStyle(0));  // the installed skin: nothing reloaded
  EXPECT_EQ(StyleList->ColorTools, 0x111111);
  ASSERT_NE(SkinPackage, nullptr);
  EXPECT_NE(FlashMaxImage, nullptr);  // from "FlashMax1.bmp" when there is no ".png"
  EXPECT_EQ(FlashMaxImage->GetWidth(), 4u);
  // The two digits in the picture's name are the index: "TabImage07.png" fills slot 7, and slot 8
  // stays null because the package has no such picture.
  EXPECT_NE(TabImages[7], nullptr);
  EXPECT_EQ(TabImages[8], nullptr);
  EXPECT_TRUE(ParagraphPictures().Tabs[7].IsPresent());
  EXPECT_TRUE(ParagraphPictures().Button.IsPresent());
  // The set holds the very pointer of the skin's image, not a copy, so it has to be renewed
  // whenever the skin changes.
  EXPECT_EQ(ReadingPointPictures().Normal, ToolPointImageA);
  EXPECT_EQ(GrpCheckBoxImage, nullptr);

  // No row for 9: the skin stays.
  EXPECT_FALSE(list->SelectStyle(9));
  EXPECT_EQ(list->CurrentCode, 0);
  EXPECT_EQ(StyleList->ColorTools, 0x111111);

  // Code 5 is not in the list yet. Its package comes from the book's estilo table, is written to a
  // temporary file and is opened from there.
  ASSERT_TRUE(list->SelectStyle(5));
  EXPECT_EQ(list->CurrentCode, 5);
  EXPECT_EQ(StyleList->ColorTools, 0x555555);
  EXPECT_EQ(FlashMaxImage->GetWidth(), 8u);  // the ".png" first
  const TMainStyleObject* night = list->FindStyle(5);
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->Name(), QStringLiteral("Noche"));
  EXPECT_TRUE(night->DeleteOnFree);
  // A copy of the name is kept, because the style object is gone by the time the file's removal is
  // checked.
  const QString temporary = night->FileName;
  const QFileInfo info(temporary);
  EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("qvx")));
  EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(temporary).constData(), &st), 0);
  // Only the owner may read and write the file, although it lies in the shared temporary folder.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testsupport::ReadFileBytes(temporary), testsupport::ReadFileBytes(skin5));

  // 5 -> 0 -> 5 again after the row is gone: the temporary file serves.
  TIBSQL& q = module.SqlQuery1;
  // With the row gone, the second selection of 5 can succeed only from the temporary file made by
  // the first.
  SqlSetStatement(q, QStringLiteral("DELETE FROM estilo WHERE codigo=5"));
  SqlExecute(q);
  SqlCommit(q);
  SqlClose(q);
  ASSERT_EQ(BookRows(QStringLiteral("SELECT COUNT(*) FROM estilo")), 0);
  ASSERT_TRUE(list->SelectStyle(0));
  EXPECT_EQ(StyleList->ColorTools, 0x111111);
  ASSERT_TRUE(list->SelectStyle(5));
  EXPECT_EQ(StyleList->ColorTools, 0x555555);
  // Selecting 5 twice left one entry for it beside the program's own, so known skins are reused
  // and not added again.
  EXPECT_EQ(list->Count(), 2);
  EXPECT_TRUE(gBoxes.empty());

  // A skin whose package has gone away: one message, and the installed skin stays.
  list->Add(std::make_unique<TMainStyleObject>(7, dir.File(QStringLiteral("gone.dat")), false));
  // The file was never written, so opening the package fails. The current skin must still be whole
  // afterwards, as the colour and package checks below show.
  EXPECT_FALSE(list->SelectStyle(7));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_TRUE(gBoxes[0].text.contains(QStringLiteral("gone.dat")));
  EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(list->CurrentCode, 5);
  EXPECT_EQ(StyleList->ColorTools, 0x555555);
  EXPECT_NE(SkinPackage, nullptr);

  // Freeing the list uninstalls the skin, deletes the temporary files and leaves the built-in skin.
  list.reset();
  EXPECT_FALSE(QFileInfo::exists(temporary));
  EXPECT_EQ(SkinPackage, nullptr);
  ASSERT_NE(StyleList, nullptr);
  // The built-in colour differs from both test skins, so this cannot be a leftover of either.
  EXPECT_EQ(StyleList->ColorTools, 0xE5EFEF);
  EXPECT_EQ(FlashMaxImage, nullptr);
  EXPECT_FALSE(ParagraphPictures().Tabs[7].IsPresent());
}

TEST_F(MainStyleListTest, WithoutTheProgramsPackageNothingIsInstalled) {
  TMainStyleList list(dir.File(QStringLiteral("missing.dat")));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.SelectStyle(0));
  EXPECT_EQ(SkinPackage, nullptr);
  // Even with no package a style list exists, so code that reads StyleList does not meet a null
  // pointer.
  EXPECT_NE(StyleList, nullptr);
}

TEST_F(MainStyleListTest, PrivateFontsComeFromTheFontsFolderAndTheBook) {
  const QString fonts = dir.File(QStringLiteral("Fonts"));
  ASSERT_TRUE(QDir().mkpath(fonts));
  // The copy gets an upper-case extension to check that font files are recognised whatever the
  // letter case.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"), fonts + "/SERIF.TTF"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Italic.otf"),
                          fonts + "/mono.otf"));
  testsupport::WriteFileBytes(fonts + "/leeme.txt", "no es una fuente");
  // The content is a valid font, so when this file is left out it can only be because of its
  // hidden name.
  testsupport::WriteFileBytes(fonts + "/.oculta.ttf", testsupport::ReadFileBytes(fonts + "/SERIF.TTF"));
  PageSettings().ProgramFolder = dir.Path() + u'/';

  LoadPrivateFonts();
  ASSERT_NE(PrivateFontFiles, nullptr);
  ASSERT_NE(PrivateFonts(), nullptr);
  QStringList paths;
  int rows = 0;
  // The list mixes two kinds of entry: a font from the folder has its path as text and no object,
  // and one from the book has an object and an empty text.
  for (int i = 0; i < PrivateFontFiles->Count(); ++i) {
    if (PrivateFontFiles->GetObject(i) != nullptr) {
      EXPECT_TRUE(PrivateFontFiles->Get(i).isEmpty());
      ++rows;
    } else {
      paths.append(QFileInfo(PrivateFontFiles->Get(i)).fileName());
    }
  }
  // Folder order is not fixed, so the names are sorted before comparing; upper case sorts before
  // lower case.
  paths.sort();
  EXPECT_EQ(paths, (QStringList{"SERIF.TTF", "mono.otf"}));
  EXPECT_EQ(rows, 2);  // the text row is listed too, but never handed to the font engine
  const QStringList families = PrivateFonts()->FamilyNames();
  EXPECT_TRUE(families.contains(QStringLiteral("VozivPrueba"))) << families.join(u',').toStdString();
  EXPECT_TRUE(families.contains(QStringLiteral("DejaVu Serif"))) << families.join(u',').toStdString();

  // A face only the book brings draws from the private fonts.
  EXPECT_FALSE(Gdiplus::FontFamily(QStringLiteral("VozivPrueba")).IsAvailable());
  TTextFont font(QStringLiteral("VozivPrueba"), 24);
  ASSERT_NE(font.GetFont(), nullptr);
  EXPECT_TRUE(font.FromPrivateFonts());
  Canvas canvas(120, 40);
  canvas.Graphics.DrawString(QStringLiteral("Agua"), -1, font.GetFont(), Gdiplus::PointF(2, 2), font.GetBrush());
  int dark = 0;
  // Counts pixels whose lowest colour byte is below half. More than 20 of them means that real
  // glyphs were drawn and not just that a font object exists.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if ((canvas.At(x, y) & 0xFF) < 0x80) ++dark;
  EXPECT_GT(dark, 20);

  ASSERT_NE(SharedFontBold, nullptr);
  EXPECT_TRUE(SharedFontSize == 13 || SharedFontSize == 12);
  EXPECT_EQ(SharedFontSizeLarge, SharedFontSize + 2);

  // Loading again while the fonts are there does nothing; freeing takes them out.
  const int count = PrivateFontFiles->Count();
  LoadPrivateFonts();
  EXPECT_EQ(PrivateFontFiles->Count(), count);
  FreePrivateFonts();
  EXPECT_EQ(PrivateFonts(), nullptr);
  EXPECT_EQ(PrivateFontFiles, nullptr);
  EXPECT_EQ(SharedFontBold, nullptr);
}

TEST_F(MainStyleListTest, TheTemporaryFontListDeletesItsFiles) {
  std::unique_ptr<TStringList> list = CreateTempFontList();
  ASSERT_NE(list, nullptr);
  // Works on a copy in the test's own folder, since the file named in the list is going to be
  // deleted.
  const QString copy = dir.File(QStringLiteral("impresion.ttf"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), copy));
  auto* fonts = new Gdiplus::PrivateFontCollection;
  fonts->AddFontFile(copy);
  // Each entry pairs the path to delete with the collection that loaded it. The list takes the raw
  // pointer, so the test does not delete the collection itself.
  list->AddObject(copy, fonts);
  FreeTempFontList(std::move(list));
  EXPECT_FALSE(QFileInfo::exists(copy));
  // A null list is accepted and does nothing.
  FreeTempFontList(nullptr);
}

}  // namespace
