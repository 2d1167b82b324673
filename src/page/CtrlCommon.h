// Resources shared by every drawn control: the process-wide skin pointers, the shared pens, brushes, font
// and dot pictures, the start-up and shut-down of the drawing layer around them, the acquisition of the
// interface language and the skin, and a few small helpers.
//
// InitControlResources runs once before the first control is painted (the program's start-up; tests call it
// from their main) and FreeControlResources once after the last one is gone; both are counted, so nested
// callers are harmless. The shared objects are owned here and used from the user-interface thread only.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/win32/Window.h"

#include <QString>

#include <functional>

namespace Gdiplus {
class Graphics;
class Image;
class SolidBrush;
class Pen;
class Font;
}  // namespace Gdiplus

class TFont;
class TIBSQL;
class TProjectStream;
class TStyleList;
class TFileList;
class TMainStyleList;

// The interface language table as the page model sees it. The table itself (TLanguage) belongs to the shell,
// which the page model must not depend on; the shell's table implements this interface.
class TLanguageTable {
 public:
  virtual ~TLanguageTable() = default;
  // The interface text stored under the key (keys compared with letter case); empty when the key is missing
  // or names a font. Raises nothing.
  virtual QString GetText(const QString& key) const = 0;
  // Fills the table from a statement opened on table `idioma`: the book's XML document in the named blob
  // column of the current row, else (no row) the built-in texts of the table's language.
  virtual void LoadFromQuery(TIBSQL& query, const QString& column) = 0;
};

// The current skin, its picture package, the interface language table and the skin loader. The skin and
// shell libraries create and replace them; they are null until then, except StyleList, which holds an empty
// default skin from InitControlResources on.
extern TStyleList* StyleList;
extern TFileList* SkinPackage;
extern TLanguageTable* LanguageTable;
extern TMainStyleList* MainStyleList;

// The text of the key in the process-wide language table; empty when there is no table or no such text.
QString GetLanguageText(const QString& key);


// The dot pictures of the geoboard (12 x 12, built-in resources 2004 and 2005); null when missing.
extern Gdiplus::Image* GeoDotImage1;
extern Gdiplus::Image* GeoDotImage2;

// The shared cursors: the system arrow, and the pointing hand (2010), reading-point (2012), note (2013), pan
// (2014) and pan-drag (2015) cursors. Null when the window layer cannot make one; users accept null.
extern HCURSOR ArrowCursor;
extern HCURSOR HandCursor;
extern HCURSOR ReadingPointCursor;
extern HCURSOR NoteCursor;
extern HCURSOR PanCursor;
extern HCURSOR PanDragCursor;

extern Gdiplus::SolidBrush* BlackBrush;       // 0xFF000000
extern Gdiplus::SolidBrush* LightGrayBrush;   // 0xFFDCDCDC
extern Gdiplus::Font* SmallBoldFont;          // "Arial", 10 points, bold
extern Gdiplus::SolidBrush* NoticeTextBrush;  // 0xFF000000, the publisher's mark text
extern Gdiplus::SolidBrush* NoticeBackBrush;  // 0x20FFFFFF, the box behind it
extern Gdiplus::Pen* BlackPen;                // 0xFF000000, width 1
extern Gdiplus::Pen* LightBorderPen;          // 0xFFC0C0C0, top and left of the raised border
extern Gdiplus::Pen* DarkBorderPen;           // 0xFF808080, bottom and right of the raised border
extern Gdiplus::Pen* DotPen;                  // 0xFF000000, dotted: the edit-mode selection frame

// The separator the book index puts between the levels of a section number.
const QString& SectionSeparator();

// Starts the drawing layer, empties the frame cache and creates the shared objects (first call only).
void InitControlResources();
// Releases the language and skin, frees the shared objects and the frame cache, stops the drawing layer
// (last call only).
void FreeControlResources();

// How the language table and the skin loader are made. The shell installs the language table's maker and
// the skin library the skin loader's; without them the acquisition only counts its users.
struct TLanguageAndStylesMakers {
  std::function<TLanguageTable*(int languageId)> CreateLanguage;
  std::function<void(TLanguageTable*)> FreeLanguage;
  // Creates the skin loader over the package, selects skin 0 and loads the book's private fonts.
  std::function<TMainStyleList*(const QString& packagePath)> CreateMainStyleList;
  std::function<void(TMainStyleList*)> FreeMainStyleList;
  // Selects skin 0 again (a user of the skin went away while others remain).
  std::function<void(TMainStyleList*)> SelectDefaultStyle;
  std::function<void()> FreePrivateFonts;
};
void SetLanguageAndStylesMakers(const TLanguageAndStylesMakers& makers);

// The first user creates the language table for the language id (0 Spanish, 1 English) and the skin loader
// over the package; every call counts one user.
void AcquireLanguageAndStyles(const QString& packagePath, int languageId);
// Drops one user (nothing once the count is 0); the last one frees the skin loader and the language table.
void ReleaseLanguageAndStyles();
int LanguageAndStylesUsers();

// Writes the picture, encoded as BMP, as a "TBufferObject" child block of that name; nothing for a null
// picture. An encoding failure stays the picture's last status and the block holds what was written.
void WriteImageBufferObject(TProjectStream* writer, Gdiplus::Image* picture, const QString& name);

// The data folder (made absolute against the program's folder) joined with the number written as eight
// digits and then the name's file part (ElementFileName); number 0 puts the file straight into the data
// folder. Empty for a name that names no file ("", ".", "..", a trailing separator).
QString GetNumberedDataFilePath(const QString& name, int number);

// Draws word-wrapped text with a class-library font into a rectangle: horzAlign 0 left, 1 centred, other
// right; vertAlign 1 centred (an odd free height rounds toward the top), 2 bottom, other top. Trailing line
// breaks are not measured.
void DrawTextBox(Gdiplus::Graphics* g, const QString& text, int horzAlign, const TFont& font, int vertAlign,
                 TRect rect);
// The length of a text without its trailing CR and LF characters, which text boxes and labels neither
// measure nor draw.
qsizetype LengthWithoutTrailingBreaks(const QString& text);
// Shrinks a text box to the measured height of its text (at most the box's own), placed as vertAlign says:
// 1 centred (an odd free height rounds toward the top), 2 bottom, other top.
void PlaceTextVertically(TRect& rect, int textHeight, int vertAlign);

// Folds, in place, the letters with a grave or an acute accent to their plain letters (and Ý, ý to Y, y);
// every other character stays (ñ, ü, circumflex letters).
void FoldAccents(QString& text);

// The command of a button action word ("Ninguna" 0, "Corregir" 140), compared without regard to letter
// case; -1 for any other word (the caller then treats it as a link).
int FindButtonActionCode(const QString& word);
// The display name of the action word (resource strings "Default", "Evaluate"); empty for other words.
QString ButtonActionDisplayName(const QString& word);
