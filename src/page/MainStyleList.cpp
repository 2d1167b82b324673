/*
 * Installs one skin at a time and keeps the pictures, style list and fonts shared through global
 * pointers. A choice of style goes from the list's items to the `estilo` table if no item has the
 * code, then through a temporary file into a package that replaces the installed one. Pictures are
 * owned here and only lent to the paragraph engine and the reader tools, so the loans are
 * withdrawn before the pictures are deleted. Fonts have a life of their own: they are loaded once,
 * survive a change of skin and go only through FreePrivateFonts.
 */
#include "page/MainStyleList.h"

#include "common/FileListItem.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTools.h"
#include "page/PageSettings.h"
#include "page/ParaObject.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace Gdiplus;

// These are null until a skin is installed and again after it is released. A change of skin
// deletes the objects, so a copied pointer must not be kept across SelectStyle.
Image* ParaButtonImage = nullptr;
std::array<Image*, 49> TabImages{};
Image* GrpCheckBoxImage = nullptr;
Image* GrpRadioBtnImage = nullptr;
Image* FlashMaxImage = nullptr;
Image* FlashMinimImage = nullptr;
Image* FlashMaximImage = nullptr;
Image* FlashMinImage = nullptr;
Image* FlashWndImage = nullptr;
Image* ToolPointImageA = nullptr;
Image* ToolPointImageB = nullptr;
Image* ToolPostitImageA = nullptr;
Image* ToolPostitImageB = nullptr;

// One entry per private font. A font file has its path and a null object; a font from the database
// has an empty path and a small number in the object slot, which must not be dereferenced or
// deleted.
TStringList* PrivateFontFiles = nullptr;
FontFamily* SharedFontFamily = nullptr;
// Both sizes are in pixels, because the fonts below are made with UnitPixel. They are set together
// with the family, as the fallback family uses smaller ones.
int32_t SharedFontSize = 0;
int32_t SharedFontSizeLarge = 0;
Font* SharedFontBold = nullptr;
Font* SharedFontRegular = nullptr;
Font* SharedFontLargeBold = nullptr;

namespace {

constexpr int SResCannotOpen = 32868;  // "The following file cannot be opened: '%s'"
const QString kStyleEntry = QStringLiteral("Estilos.prj");

// The bytes of the fonts read from table `fuente`, alive while the fonts are in the process; a font's
// handle in PrivateFontFiles is its index here plus one.
std::vector<QByteArray>& FontRows() {
  static std::vector<QByteArray> rows;
  return rows;
}

// Nulling the pointer through the reference makes a second call harmless and keeps a stale address
// out of the globals.
template <typename T>
void FreeShared(T*& object) {
  delete object;
  object = nullptr;
}

// The caller takes ownership of the raw pointer. Without a package the result is null, so each
// picture must be treated as optional.
Image* ExtractShared(TFileList* package, const QString& name) {
  return package != nullptr ? package->ExtractImage(name).release() : nullptr;
}

// The skin's pictures, taken by name (letter case ignored) from the installed package.
void LoadSharedPictures(TFileList* package) {
  // These assignments overwrite the globals without deleting what they held. FreeSharedPictures
  // must have run first, which LoadStyle ensures through ReleaseSkin.
  ParaButtonImage = ExtractShared(package, QStringLiteral("ParaButton.png"));
  FlashMinimImage = ExtractShared(package, QStringLiteral("FlashMinim.png"));
  FlashMaximImage = ExtractShared(package, QStringLiteral("FlashMaxim.png"));
  FlashMinImage = ExtractShared(package, QStringLiteral("FlashMin.png"));
  FlashWndImage = ExtractShared(package, QStringLiteral("FlashWnd1.bmp"));
  GrpCheckBoxImage = ExtractShared(package, QStringLiteral("GrpCheckBox.png"));
  GrpRadioBtnImage = ExtractShared(package, QStringLiteral("GrpRadioBtn.png"));
  FlashMaxImage = ExtractShared(package, QStringLiteral("FlashMax1.png"));
  if (FlashMaxImage == nullptr) FlashMaxImage = ExtractShared(package, QStringLiteral("FlashMax1.bmp"));
  for (int i = 0; i < 49; ++i)
    TabImages[size_t(i)] = ExtractShared(package, QString::asprintf("TabImage%02d.png", i));
  ToolPointImageA = ExtractShared(package, QStringLiteral("ToolPointA.png"));
  ToolPointImageB = ExtractShared(package, QStringLiteral("ToolPointB.png"));
  ToolPostitImageA = ExtractShared(package, QStringLiteral("ToolPostitA.png"));
  ToolPostitImageB = ExtractShared(package, QStringLiteral("ToolPostitB.png"));

  // The paragraph engine and the reader's tools borrow them.
  const auto paraPicture = [](Image* image) {
    TParaPicture picture;
    picture.Image = image;
    // A missing picture gets size 0 by 0, so the size can be read without testing the image.
    picture.Width = image != nullptr ? static_cast<int>(image->GetWidth()) : 0;
    picture.Height = image != nullptr ? static_cast<int>(image->GetHeight()) : 0;
    return picture;
  };
  TParaPictures& para = ParagraphPictures();
  para.Button = paraPicture(ParaButtonImage);
  for (size_t i = 0; i < TabImages.size(); ++i) para.Tabs[i] = paraPicture(TabImages[i]);
  ReadingPointPictures() = TToolPictures{ToolPointImageA, ToolPointImageB};
  PostitPictures() = TToolPictures{ToolPostitImageA, ToolPostitImageB};
}

void FreeSharedPictures() {
  // The borrowers are reset to empty sets before anything is deleted; in the reverse order they
  // would hold dangling pointers for a while.
  ParagraphPictures() = TParaPictures();
  ReadingPointPictures() = TToolPictures();
  PostitPictures() = TToolPictures();
  for (Image** image : {&ParaButtonImage, &GrpCheckBoxImage, &GrpRadioBtnImage, &FlashMaxImage, &FlashMinimImage,
                        &FlashMaximImage, &FlashMinImage, &FlashWndImage, &ToolPointImageA, &ToolPointImageB,
                        &ToolPostitImageA, &ToolPostitImageB})
    FreeShared(*image);
  for (Image*& image : TabImages) FreeShared(image);
}

// A new private file for a skin package: "qvx" and six random characters in the temporary folder, created
// exclusively with mode 0600. Empty, with errno set, when it cannot be made.
QString MakeSkinFile(int& fd) {
  // mkstemp writes the chosen characters over the six X's in this buffer, so the real path is read
  // back from it afterwards. On success the open descriptor belongs to the caller.
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/qvxXXXXXX"));
  fd = ::mkstemp(pattern.data());
  if (fd < 0) return QString();
  return QFile::decodeName(pattern);
}

bool HasFontSignature(const QByteArray& bytes) {
  if (bytes.size() < 4) return false;
  // The first signature begins with a zero byte, so the comparison must be memcmp over four bytes;
  // a string comparison would stop at once.
  static const char* const kSignatures[] = {"\x00\x01\x00\x00", "true", "OTTO", "ttcf", "typ1"};
  for (const char* signature : kSignatures)
    if (std::memcmp(bytes.constData(), signature, 4) == 0) return true;
  return false;
}

bool IsFontFileName(const QString& name) {
  static const char* const kSuffixes[] = {".ttf", ".fon", ".fnt", ".pfm", ".otf"};
  for (const char* suffix : kSuffixes)
    if (name.endsWith(QString::fromLatin1(suffix), Qt::CaseInsensitive)) return true;
  return false;
}

// PrivateFontFiles must exist before this runs. An Exception ends the loop, but the fonts of the
// rows already read stay loaded.
void LoadFontRows(PrivateFontCollection* fonts) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  TIBSQL& sql = dm->SqlMaster;
  TSqlCloseGuard close(sql);
  try {
    SqlOpenStatement(sql, QStringLiteral("SELECT * FROM fuente"));
    while (!sql.Eof()) {
      QByteArray bytes;
      std::unique_ptr<TIBBlobStream> blob =
          SqlCreateBlobStream(sql, SqlFieldByName(sql, QStringLiteral("contenido")), bmRead);
      const int64_t size = blob->GetSize();
      // A blob that is empty or over the limit leaves the array empty. It then fails the signature
      // test but still takes a place, so handles match row order: if the second of three rows is
      // too large, the handles are still 1, 2 and 3, and only the first and third can be added as
      // fonts.
      if (size > 0 && size <= kMaxFontBlobSize) {
        bytes.resize(static_cast<qsizetype>(size));
        blob->ReadBuffer(bytes.data(), size);
      }
      // The stream is let go before Next moves the cursor off the row it was opened on.
      blob.reset();
      // Later growth of the vector moves the QByteArray objects but not their heap bytes, so an
      // address already given to AddMemoryFont stays good.
      FontRows().push_back(bytes);
      PrivateFontFiles->AddObject(QString(), reinterpret_cast<void*>(static_cast<intptr_t>(FontRows().size())));
      // A row that is no font, or one too large to be a font, is listed but never parsed.
      if (HasFontSignature(bytes)) fonts->AddMemoryFont(FontRows().back().constData(), static_cast<int>(bytes.size()));
      sql.Next();
    }
  } catch (const Exception&) {
    // Errors while reading the fonts end the rows quietly.
  }
}

void MakeSharedFonts(PrivateFontCollection* fonts) {
  SharedFontSize = 13;
  SharedFontSizeLarge = 15;
  // The family is sought among the installed fonts, then in the private collection, and last
  // replaced by Arial. With Arial the sizes drop from 13 and 15 to 12 and 14.
  auto family = std::make_unique<FontFamily>(QStringLiteral("Arial Narrow"));
  if (!family->IsAvailable() && fonts != nullptr) family = std::make_unique<FontFamily>(QStringLiteral("Arial Narrow"), fonts);
  if (!family->IsAvailable()) {
    family = std::make_unique<FontFamily>(QStringLiteral("Arial"));
    SharedFontSize = 12;
    SharedFontSizeLarge = 14;
  }
  SharedFontFamily = family.release();
  SharedFontBold = new Font(SharedFontFamily, static_cast<REAL>(SharedFontSize), FontStyleBold, UnitPixel);
  SharedFontRegular = new Font(SharedFontFamily, static_cast<REAL>(SharedFontSize), FontStyleRegular, UnitPixel);
  SharedFontLargeBold = new Font(SharedFontFamily, static_cast<REAL>(SharedFontSizeLarge), FontStyleBold, UnitPixel);
}

}  // namespace

// ----- TMainStyleObject -----

TMainStyleObject::TMainStyleObject(int32_t code, const QString& fileName, bool deleteOnFree)
    : Code(code), FileName(fileName), DeleteOnFree(deleteOnFree) {}

TMainStyleObject::~TMainStyleObject() {
  // No delayed deletion exists here: an open file can be unlinked at once.
  if (DeleteOnFree && !FileName.isEmpty()) ::unlink(QFile::encodeName(FileName).constData());
}

// ----- TMainStyleList -----

TMainStyleList::TMainStyleList(const QString& packagePath) : TListObject(32) {
  // The installed package gets code 0 and is not deleted with its item. If it is absent, code 0 is
  // looked up in the database like any other.
  if (!packagePath.isEmpty() && FileExists(packagePath)) Add(std::make_unique<TMainStyleObject>(0, packagePath, false));
}

TMainStyleList::~TMainStyleList() { Clear(true); }

// The package is closed before the items go, since their destructors may unlink the file it was
// opened from.
void TMainStyleList::Clear(bool freeItems) {
  ReleaseSkin();
  TListObject::Clear(freeItems);
}

// False means either that the style is already current or that it could not be installed; the
// caller cannot tell these apart. A style fetched from the database stays in the list, so choosing
// it again finds its temporary file without a query.
bool TMainStyleList::SelectStyle(int32_t code) {
  if (code == CurrentCode) return false;
  TMainStyleObject* item = FindStyle(code);
  if (item == nullptr) item = LoadStyleFromDatabase(code);
  if (item == nullptr || !LoadStyle(item)) return false;
  CurrentCode = code;
  return true;
}

// The first item with the code wins, and items of another type are passed over.
TMainStyleObject* TMainStyleList::FindStyle(int32_t code) const {
  for (int i = 0; i < Count(); ++i) {
    auto* item = dynamic_cast<TMainStyleObject*>(GetItem(i));
    if (item != nullptr && item->Code == code) return item;
  }
  return nullptr;
}

TMainStyleObject* TMainStyleList::LoadStyleFromDatabase(int32_t code) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return nullptr;
  TIBSQL& sql = dm->SqlMaster;
  TSqlCloseGuard close(sql);
  // A row whose content is null counts as missing, so no temporary file is made for it.
  SqlSetStatement(sql, QStringLiteral("SELECT nombre, contenido FROM estilo WHERE codigo= :codigo and not contenido is null"));
  SqlSetParamInt(sql, QStringLiteral("codigo"), code);
  SqlOpen(sql);
  if (sql.Eof()) return nullptr;
  int fd = -1;
  const QString path = MakeSkinFile(fd);
  if (path.isEmpty()) {
    ShowMessageBoxFmt(SResCannotOpen, SResError, QDir::tempPath(), MB_ICONERROR);
    return nullptr;
  }
  auto item = std::make_unique<TMainStyleObject>(code, path, true);  // deletes the file if the copy fails
  item->SetName(SqlGetString(sql, QStringLiteral("nombre")));
  {
    // The inner block ends the stream, and with it the descriptor, before LoadStyle opens the same
    // file by name.
    THandleStream file(fd);  // closes the file
    SqlCopyBlobToStream(sql, &file, QStringLiteral("contenido"));
  }
  TMainStyleObject* added = item.get();
  Add(std::move(item));
  return added;
}

bool TMainStyleList::LoadStyle(TMainStyleObject* item) {
  if (item == nullptr) return false;
  // The package is checked and opened before the installed skin is let go, so a skin that cannot be
  // installed leaves the one there.
  if (!FileExists(item->FileName)) {
    ShowMessageBoxFmt(SResCannotOpen, SResError, item->FileName, MB_ICONERROR);
    return false;
  }
  std::unique_ptr<TFileList> package;
  try {
    package = std::make_unique<TFileList>(item->FileName);
  } catch (const Exception& e) {
    ShowMessageBox(e.Message(), LoadResString(SResError), MB_ICONERROR);
    return false;
  }
  // From here on there is no way back to the old skin. ReleaseSkin also sets CurrentCode to -1,
  // and SelectStyle stores the new code only after this method returns true.
  ReleaseSkin();
  SkinPackage = package.release();
  delete StyleList;
  StyleList = new TStyleList;
  StyleList->LoadFromFile(kStyleEntry);
  LoadSharedPictures(SkinPackage);
  return true;
}

// A style list with default values is left in place of the skin's own, so StyleList is not null
// afterwards. The code -1 lets SelectStyle install the same style again instead of taking it for
// current.
void TMainStyleList::ReleaseSkin() {
  FreeSharedPictures();
  delete StyleList;
  StyleList = new TStyleList;
  StyleList->ResetDefaults();
  FreeShared(SkinPackage);
  CurrentCode = -1;
}

// ----- fonts -----

void LoadPrivateFonts() {
  if (PrivateFontFiles == nullptr) PrivateFontFiles = new TStringList;
  // An existing collection ends the call here. Going on would replace the shared font pointers
  // without freeing them.
  if (PrivateFonts() != nullptr) return;
  SetPrivateFonts(std::make_unique<PrivateFontCollection>());
  PrivateFontCollection* fonts = PrivateFonts();

  const QString folder = JoinPath(PageSettings().ProgramFolder, QStringLiteral("Fonts"));
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    if (entry.isHidden() || !entry.isFile() || !IsFontFileName(entry.fileName())) continue;
    const QString path = JoinPath(folder, entry.fileName());
    fonts->AddFontFile(path);
    PrivateFontFiles->AddObject(path, nullptr);
  }
  LoadFontRows(fonts);
  // This comes last because Arial Narrow may be found only among the fonts just added.
  MakeSharedFonts(fonts);
}

// The order matters: fonts go before their family, the family before the collection it may come
// from, and the row bytes only after the collection that uses them. Afterwards LoadPrivateFonts
// can start afresh.
void FreePrivateFonts() {
  FreeShared(SharedFontLargeBold);
  FreeShared(SharedFontRegular);
  FreeShared(SharedFontBold);
  FreeShared(SharedFontFamily);
  SetPrivateFonts(nullptr);  // takes its fonts out of the process
  FontRows().clear();
  FreeShared(PrivateFontFiles);
}

std::unique_ptr<TStringList> CreateTempFontList() { return std::make_unique<TStringList>(); }

// Each object in the list must be a PrivateFontCollection or null, and is owned by the list. All
// collections are deleted before the first file is unlinked.
void FreeTempFontList(std::unique_ptr<TStringList> list) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) delete static_cast<PrivateFontCollection*>(list->GetObject(i));
  for (int i = 0; i < list->Count(); ++i) {
    const QString path = list->Get(i);
    if (!path.isEmpty()) ::unlink(QFile::encodeName(path).constData());
  }
}

// ----- the acquisition -----

void FillSkinMakers(TLanguageAndStylesMakers& makers) {
  // The result of SelectStyle is ignored, so a list is returned even when no skin could be
  // installed. The caller owns it and gives it back through FreeMainStyleList, which leaves the
  // private fonts loaded.
  makers.CreateMainStyleList = [](const QString& packagePath) {
    auto* list = new TMainStyleList(packagePath);
    list->SelectStyle(0);
    LoadPrivateFonts();
    return list;
  };
  makers.FreeMainStyleList = [](TMainStyleList* list) { delete list; };
  makers.SelectDefaultStyle = [](TMainStyleList* list) { list->SelectStyle(0); };
  makers.FreePrivateFonts = &FreePrivateFonts;
}
