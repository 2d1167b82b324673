// The book skin loader: the skins met so far, the switch between them, the shared skin pictures, and the
// book's private fonts.
//
// The program's image package (voziv.dat) is skin 0; a book may store further skins, each a whole image
// package, in the blob column `contenido` of table `estilo`, identified by `codigo`. Selecting a skin opens
// its package as SkinPackage, loads its styles into a new StyleList and takes the shared pictures from it.
// A database skin is written once to a private temporary file ("qvxXXXXXX" in the temporary folder, made
// by mkstemp) that lives as long as its item and is then deleted; switching back to it reads no row again.
//
// The private fonts come from the "Fonts" folder beside the program and from table `fuente`; they are added
// to the process (PrivateFonts, common/TextFont.h) until FreePrivateFonts. The shared interface fonts are made
// from "Arial Narrow" (or "Arial").
//
// Everything here belongs to the user-interface thread. The pictures are owned here; users borrow them and
// must not keep them across a skin switch.
#pragma once

#include "common/ListObject.h"
#include "page/CtrlCommon.h"
#include "platform/rtl/Strings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace Gdiplus {
class Font;
class FontFamily;
class Image;
}  // namespace Gdiplus

class TMainStyleObject : public TBaseObject {
 public:
  TMainStyleObject(int32_t code, const QString& fileName, bool deleteOnFree);
  // Deletes a temporary package file.
  ~TMainStyleObject() override;

  int32_t Code;      // 0 for the program's own package, else the skin's `codigo`
  QString FileName;  // the package file
  bool DeleteOnFree;
};

class TMainStyleList : public TListObject {
 public:
  // One item for the program's package (code 0) when that file exists; no skin installed yet.
  explicit TMainStyleList(const QString& packagePath);
  // Uninstalls the skin and frees the items, deleting their temporary files.
  ~TMainStyleList() override;

  // Installs the skin of the code: false at once for the installed code, and false (the installed skin
  // stays) when no skin has that code or its package cannot be installed. True when it switched.
  bool SelectStyle(int32_t code);
  // The first item of the code, or null.
  TMainStyleObject* FindStyle(int32_t code) const;
  // The skin of the code from table `estilo` of the data module's book database, written to a temporary
  // file and appended as a new item; null without a data module, a row or its content.
  TMainStyleObject* LoadStyleFromDatabase(int32_t code);
  // Installs the item's package. A missing package file shows the error 32868 and keeps the installed skin;
  // a package that cannot be opened shows its error and keeps it too. True when installed.
  bool LoadStyle(TMainStyleObject* item);
  // Uninstalls the skin: frees the shared pictures and the package, and puts the built-in skin in StyleList
  // (never null); CurrentCode becomes -1.
  void ReleaseSkin();
  // ReleaseSkin, then the items.
  void Clear(bool freeItems) override;

  int32_t CurrentCode = -1;  // the installed skin, -1 for none
};

// The shared skin pictures of the installed skin; null when the package lacks them.
extern Gdiplus::Image* ParaButtonImage;                  // "ParaButton.png"
extern std::array<Gdiplus::Image*, 49> TabImages;        // "TabImage00.png" to "TabImage48.png"
extern Gdiplus::Image* GrpCheckBoxImage;                 // "GrpCheckBox.png"
extern Gdiplus::Image* GrpRadioBtnImage;                 // "GrpRadioBtn.png"
extern Gdiplus::Image* FlashMaxImage;                    // "FlashMax1.png", else "FlashMax1.bmp"
extern Gdiplus::Image* FlashMinimImage;                  // "FlashMinim.png"
extern Gdiplus::Image* FlashMaximImage;                  // "FlashMaxim.png"
extern Gdiplus::Image* FlashMinImage;                    // "FlashMin.png"
extern Gdiplus::Image* FlashWndImage;                    // "FlashWnd1.bmp"
extern Gdiplus::Image* ToolPointImageA;                  // "ToolPointA.png", normal
extern Gdiplus::Image* ToolPointImageB;                  // "ToolPointB.png", highlighted
extern Gdiplus::Image* ToolPostitImageA;                 // "ToolPostitA.png"
extern Gdiplus::Image* ToolPostitImageB;                 // "ToolPostitB.png"

// The fonts added to the process: a font file's path with no object, or an empty text with the handle of
// a font from table `fuente` as object. Null before LoadPrivateFonts and after FreePrivateFonts.
extern TStringList* PrivateFontFiles;
// The shared interface fonts (pixel units): "Arial Narrow" at 13 and 15, or "Arial" at 12 and 14.
extern Gdiplus::FontFamily* SharedFontFamily;
extern int32_t SharedFontSize;
extern int32_t SharedFontSizeLarge;
extern Gdiplus::Font* SharedFontBold;
extern Gdiplus::Font* SharedFontRegular;
extern Gdiplus::Font* SharedFontLargeBold;

// The largest font row handed to the font engine.
constexpr int64_t kMaxFontBlobSize = 32 * 1024 * 1024;

// Adds the book's private fonts once (nothing while PrivateFonts exists): the font files (".ttf", ".fon",
// ".fnt", ".pfm", ".otf", any letter case) of the "Fonts" folder beside the program, in the folder's order,
// then every row of table `fuente` (errors there end the rows quietly); a row without a TrueType or
// OpenType signature, or larger than kMaxFontBlobSize, is listed but not added. Then makes the shared fonts.
// Each row's bytes live until FreePrivateFonts.
void LoadPrivateFonts();
// Frees the shared fonts, the private fonts and their list.
void FreePrivateFonts();
// A new empty list of font files installed for a print run, owned by the caller: each entry is a font
// file's path, with the Gdiplus::PrivateFontCollection that holds it (owned by the list) as object.
std::unique_ptr<TStringList> CreateTempFontList();
// Removes the fonts of the entries that have one, deletes every entry's file, frees the list; null does
// nothing.
void FreeTempFontList(std::unique_ptr<TStringList> list);

// The skin loader's part of the language-and-styles acquisition (page/CtrlCommon.h): the skin loader over
// the package with skin 0 selected and the private fonts loaded, and its counterparts. The language table's
// makers are the shell's.
void FillSkinMakers(TLanguageAndStylesMakers& makers);
