/*
 * Creates and frees the objects that the drawn controls share, and offers small helpers for text
 * boxes, file paths and action words. Two separate counts rule the lifetimes: InitCount covers the
 * drawing layer with its pens, brushes, cursors and pictures, while LanguageUsers covers the
 * language table and the skin loader. These last two are made and freed through the installed
 * makers, so the makers must be in place before the first AcquireLanguageAndStyles. Shutdown drops
 * one language user first and stops the drawing layer last.
 */
#include "page/CtrlCommon.h"

#include "page/ElementFiles.h"

#include "common/FileListItem.h"
#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "common/Utils.h"
#include "common/ResStrings.h"
#include "common/TextFont.h"
#include "page/CtrlDBMarco.h"
#include "page/CtrlStyles.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace Gdiplus;

TStyleList* StyleList = nullptr;
TFileList* SkinPackage = nullptr;
TLanguageTable* LanguageTable = nullptr;
TMainStyleList* MainStyleList = nullptr;

Image* GeoDotImage1 = nullptr;
Image* GeoDotImage2 = nullptr;

HCURSOR ArrowCursor = nullptr;
HCURSOR HandCursor = nullptr;
HCURSOR ReadingPointCursor = nullptr;
HCURSOR NoteCursor = nullptr;
HCURSOR PanCursor = nullptr;
HCURSOR PanDragCursor = nullptr;

SolidBrush* BlackBrush = nullptr;
SolidBrush* LightGrayBrush = nullptr;
Font* SmallBoldFont = nullptr;
SolidBrush* NoticeTextBrush = nullptr;
SolidBrush* NoticeBackBrush = nullptr;
Pen* BlackPen = nullptr;
Pen* LightBorderPen = nullptr;
Pen* DarkBorderPen = nullptr;
Pen* DotPen = nullptr;

namespace {

int InitCount = 0;
int LanguageUsers = 0;

// A local static is built on first use, so makers can be installed even while other static objects
// are still being set up.
TLanguageAndStylesMakers& Makers() {
  static TLanguageAndStylesMakers makers;
  return makers;
}

// Setting the pointer to null makes a second call harmless and lets code that tests the global see
// that the object is gone.
template <typename T>
void FreeShared(T*& object) {
  delete object;
  object = nullptr;
}

struct TButtonAction {
  const char16_t* Word;
  int DisplayId;
  int Command;
};
constexpr std::array<TButtonAction, 2> kButtonActions = {{
    {u"Ninguna", 32848, 0},
    {u"Corregir", 32849, 140},
}};

// One of the program's drawn cursors (resources 2010 to 2015); null when it cannot be made.
HCURSOR MakeProgramCursor(int id) {
  CursorPicture picture;
  if (!LoadCursorPicture(id, &picture)) return nullptr;
  const int w = static_cast<int>(picture.image->GetWidth());
  const int h = static_cast<int>(picture.image->GetHeight());
  // Rows follow each other without padding, so the pixel at x = 3, y = 2 of a 32-wide picture
  // lands at index 67. The casts come before the multiplication, which is then done in size_t and
  // not in int.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Color c;
      picture.image->GetPixel(x, y, &c);
      pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = c.GetValue();
    }
  }
  return CreateCursorFromPixels(w, h, pixels.data(), picture.hotX, picture.hotY);
}

void FreeProgramCursor(HCURSOR& cursor) {
  if (cursor) DestroyCursor(cursor);
  cursor = nullptr;
}

// The result points into the constant table, so it stays valid and the caller frees nothing.
const TButtonAction* FindButtonAction(const QString& word) {
  // Searched from the last row to the first, as the table was always read.
  for (auto it = kButtonActions.rbegin(); it != kButtonActions.rend(); ++it) {
    if (word.compare(QString::fromUtf16(it->Word), Qt::CaseInsensitive) == 0) return &*it;
  }
  return nullptr;
}

}  // namespace

TPageSettings& PageSettings() {
  static TPageSettings settings;
  return settings;
}

QString GetLanguageText(const QString& key) { return LanguageTable ? LanguageTable->GetText(key) : QString(); }

const QString& SectionSeparator() {
  static const QString separator = QStringLiteral(".");
  return separator;
}

void InitControlResources() {
  if (InitCount++ > 0) return;
  // Must come before the pictures, brushes, pens and font below, which need a running drawing
  // layer.
  GdiplusStart();
  ClearFrameCache();
  RegisterStyleClasses();
  StyleList = new TStyleList;  // the empty default skin until one is loaded
  ArrowCursor = LoadCursorW(nullptr, IDC_ARROW);
  HandCursor = MakeProgramCursor(2010);
  ReadingPointCursor = MakeProgramCursor(2012);
  NoteCursor = MakeProgramCursor(2013);
  PanCursor = MakeProgramCursor(2014);
  PanDragCursor = MakeProgramCursor(2015);
  // The global takes over ownership from the smart pointer; FreeControlResources deletes the
  // picture.
  GeoDotImage1 = LoadImageFromResource(nullptr, 2004, RT_RCDATA_RES).release();
  GeoDotImage2 = LoadImageFromResource(nullptr, 2005, RT_RCDATA_RES).release();
  BlackBrush = new SolidBrush(Color(0xFF000000));
  LightGrayBrush = new SolidBrush(Color(0xFFDCDCDC));
  // The font layer falls back to the generic sans-serif family when "Arial" cannot be found.
  SmallBoldFont = new Font(QStringLiteral("Arial"), 10.0f, FontStyleBold, UnitPoint);
  NoticeTextBrush = new SolidBrush(Color(0xFF000000));
  NoticeBackBrush = new SolidBrush(Color(0x20FFFFFF));
  BlackPen = new Pen(Color(0xFF000000), 1.0f);
  LightBorderPen = new Pen(Color(0xFFC0C0C0), 1.0f);
  DarkBorderPen = new Pen(Color(0xFF808080), 1.0f);
  DotPen = new Pen(Color(0xFF000000), 1.0f);
  DotPen->SetDashStyle(DashStyleDot);
}

void FreeControlResources() {
  // After two InitControlResources calls the first call here just lowers the count to 1, and the
  // second frees everything. A surplus call at 0 does nothing.
  if (InitCount <= 0 || --InitCount > 0) return;
  // Harmless when the main form has released already; a user still counted keeps its language and skin.
  ReleaseLanguageAndStyles();
  FreeProgramCursor(HandCursor);
  FreeProgramCursor(ReadingPointCursor);
  FreeProgramCursor(NoteCursor);
  FreeProgramCursor(PanCursor);
  FreeProgramCursor(PanDragCursor);
  ArrowCursor = nullptr;  // a system shape: not freed
  FreeShared(GeoDotImage1);
  FreeShared(GeoDotImage2);
  FreeShared(SmallBoldFont);
  FreeShared(BlackBrush);
  FreeShared(LightGrayBrush);
  FreeShared(NoticeTextBrush);
  FreeShared(NoticeBackBrush);
  FreeShared(BlackPen);
  FreeShared(LightBorderPen);
  FreeShared(DarkBorderPen);
  FreeShared(DotPen);
  // Deletes whatever skin objects the globals hold by now, so anything assigned to them must have
  // been created with new.
  FreeShared(SkinPackage);
  FreeShared(StyleList);
  // Runs even if ReleaseLanguageAndStyles has just done the same, so the installed function has to
  // bear a second call.
  if (Makers().FreePrivateFonts) Makers().FreePrivateFonts();
  // The cache and the objects above have to go while the drawing layer still runs, so GdiplusStop
  // stays last.
  FreeFrameCache();
  GdiplusStop();
}

// Replaces the whole set: a function left empty here counts as absent, even if an earlier call had
// installed it.
void SetLanguageAndStylesMakers(const TLanguageAndStylesMakers& makers) { Makers() = makers; }

void AcquireLanguageAndStyles(const QString& packagePath, int languageId) {
  // Only the first user's arguments matter. If the table was made for language 0, a second caller
  // asking for 1 shares that table and just raises the count.
  if (LanguageUsers == 0) {
    if (Makers().CreateLanguage) LanguageTable = Makers().CreateLanguage(languageId);
    if (Makers().CreateMainStyleList) MainStyleList = Makers().CreateMainStyleList(packagePath);
  }
  ++LanguageUsers;
}

void ReleaseLanguageAndStyles() {
  if (LanguageUsers <= 0) return;
  // With two users the first release goes to the other branch and selects the default skin for the
  // one that remains; the second frees the loader and then the table, the reverse of their
  // creation.
  if (--LanguageUsers == 0) {
    if (MainStyleList && Makers().FreeMainStyleList) Makers().FreeMainStyleList(MainStyleList);
    MainStyleList = nullptr;
    if (LanguageTable && Makers().FreeLanguage) Makers().FreeLanguage(LanguageTable);
    LanguageTable = nullptr;
    if (Makers().FreePrivateFonts) Makers().FreePrivateFonts();
  } else if (MainStyleList && Makers().SelectDefaultStyle) {
    Makers().SelectDefaultStyle(MainStyleList);
  }
}

int LanguageAndStylesUsers() { return LanguageUsers; }

void WriteImageBufferObject(TProjectStream* writer, Image* picture, const QString& name) {
  if (!picture) return;
  TMemoryStream stream;
  SaveImageToStream(picture, &stream, QStringLiteral("image/bmp"));
  stream.Seek(0, soBeginning);
  WriteBufferObject(writer, &stream, name);
}

QString GetNumberedDataFilePath(const QString& name, int number) {
  // Only the file's own name counts: a book's folders, "." and ".." never choose where a file is read.
  const QString file = ElementFileName(name);
  // Without this test the joined path would name the folder itself.
  if (file.isEmpty()) return QString();
  const QString folder = ExpandExeRelativePath(PageSettings().DataFolder);
  if (number == 0) return JoinPath(folder, file);
  // Number 42 gives the subfolder "00000042".
  return JoinPath(JoinPath(folder, QStringLiteral("%1").arg(number, 8, 10, QChar(u'0'))), file);
}

void DrawTextBox(Graphics* g, const QString& text, int horzAlign, const TFont& font, int vertAlign, TRect rect) {
  if (!g) return;
  const qsizetype length = LengthWithoutTrailingBreaks(text);
  Font gfont(font.Name, static_cast<REAL>(font.Size), GdiplusFontStyle(font), UnitPoint);
  SolidBrush brush(Color(ColorToArgb(font.Color, 255)));
  StringFormat format;
  format.SetAlignment(horzAlign == 0 ? StringAlignmentNear
                                     : horzAlign == 1 ? StringAlignmentCenter : StringAlignmentFar);
  const QString shown = text.left(length);
  RectF measured;
  const REAL width = static_cast<REAL>(int64_t(rect.Right) - rect.Left);
  // Measured at the box's real width, so that lines wrap here as they will in DrawString. The box
  // is a copy, so moving its edges below does not reach the caller.
  g->MeasureString(shown, static_cast<int>(length), &gfont, RectF(0, 0, width, 0), &format, &measured);
  PlaceTextVertically(rect, static_cast<int>(measured.Height), vertAlign);
  g->DrawString(shown, static_cast<int>(length), &gfont,
                RectF(static_cast<REAL>(rect.Left), static_cast<REAL>(rect.Top), width,
                      static_cast<REAL>(int64_t(rect.Bottom) - rect.Top)),
                &format, &brush);
}

qsizetype LengthWithoutTrailingBreaks(const QString& text) {
  // "abc\r\n\n" gives 3 and a text of nothing but breaks gives 0; breaks inside the text stay.
  qsizetype length = text.size();
  while (length > 0 && (text[length - 1] == u'\r' || text[length - 1] == u'\n')) --length;
  return length;
}

void PlaceTextVertically(TRect& rect, int textHeight, int vertAlign) {
  // In 64 bits: a box made from stored borders may span more than the pixel range.
  const int64_t h = std::min<int64_t>(textHeight, int64_t(rect.Bottom) - rect.Top);
  // A box from 10 to 51 with text 20 high has 21 to spare: centred it becomes 20 to 40, at the
  // bottom 31 to 51, at the top 10 to 30. Text 60 high is cut to 41 and leaves the box as it was.
  // When centring, Bottom is worked out from the new Top, so Top must be set first.
  if (vertAlign == 1) {
    rect.Top = ClampToInt(rect.Top + (int64_t(rect.Bottom) - rect.Top - h) / 2);
    rect.Bottom = ClampToInt(rect.Top + h);
  } else if (vertAlign == 2) {
    rect.Top = ClampToInt(rect.Bottom - h);
  } else {
    rect.Bottom = ClampToInt(rect.Top + h);
  }
}

void FoldAccents(QString& text) {
  // Each letter is replaced one for one, so the length and all positions in the text stay the
  // same. Only single-character accented letters match; a plain letter followed by a combining
  // accent is left as it is.
  for (QChar& c : text) {
    switch (c.unicode()) {
      case u'À': case u'Á': c = u'A'; break;
      case u'È': case u'É': c = u'E'; break;
      case u'Ì': case u'Í': c = u'I'; break;
      case u'Ò': case u'Ó': c = u'O'; break;
      case u'Ù': case u'Ú': c = u'U'; break;
      case u'à': case u'á': c = u'a'; break;
      case u'è': case u'é': c = u'e'; break;
      case u'ì': case u'í': c = u'i'; break;
      case u'ò': case u'ó': c = u'o'; break;
      case u'ù': case u'ú': c = u'u'; break;
      case u'Ý': c = u'Y'; break;
      case u'ý': c = u'y'; break;
      default: break;
    }
  }
}

int FindButtonActionCode(const QString& word) {
  const TButtonAction* action = FindButtonAction(word);
  // A miss needs -1 because 0 is a real command, that of "Ninguna".
  return action ? action->Command : -1;
}

QString ButtonActionDisplayName(const QString& word) {
  const TButtonAction* action = FindButtonAction(word);
  return action ? LoadResString(action->DisplayId) : QString();
}
