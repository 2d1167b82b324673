/*
 * Keeps the look of a skin in a tree of style objects and paints window backgrounds from it.
 * Constructors and SetDefaults methods supply built-in values; a stream then overwrites single
 * values through ReadProperty and nested blocks through ReadChild, where an override passes on to
 * its base what it does not know. TStyleList is the root: LoadFromFileList resets it, reads the
 * stream and only then loads the images that the final values name. Controls take over their look
 * through ApplyTo, CreateButton and PlaceControl. RegisterStyleClasses must have run before style
 * objects can be made from class names.
 */
#include "page/CtrlStyles.h"

#include "common/CtrlFactory.h"
#include "common/FileListItem.h"
#include "common/PictureUtils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlObject.h"
#include "page/CtrlOwner.h"
#include "page/CtrlTrackBar.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win32/Window.h"

#include <array>
#include <cmath>

using namespace Gdiplus;

namespace {

// One text font of a style: face, size in points, bold, colour.
void SetFont(TTextFont& font, const QString& face, float size, bool bold, TColor color) {
  font.SetFace(face);
  font.SetSize(size);
  font.SetBold(bold);
  font.SetColor(color);
}

// The rounded 64-bit product-then-divide of the platform (halves away from zero); -1 for a zero divisor.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product needs 64 bits: 100000 * 30000 is 3000000000, beyond int, although dividing it by 3
  // gives a result that fits again. The last cast checks no range, so the quotient itself must fit
  // an int.
  const int64_t product = static_cast<int64_t>(number) * numerator;
  // Rounding is done on magnitudes and the sign is put back afterwards, so both signs round alike:
  // -7 * 1 / 2 becomes (7 + 1) / 2 = 4 and returns -4, where plain integer division would give -3.
  const int64_t half = std::abs(static_cast<int64_t>(denominator)) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const int64_t magnitude = (std::abs(product) + half) / std::abs(static_cast<int64_t>(denominator));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace

// ----- TStyleObject -----

TStyleObject::TStyleObject(const QString& name) {
  // An empty name skips SetName. CreateStyleByClassName builds its objects this way, without
  // passing a name.
  if (!name.isEmpty()) SetName(name);
}

QString TStyleObject::GetClassName() const { return QStringLiteral("TStyleObject"); }

// Keys are compared exactly, case included. A class tests its own keys first and hands the rest
// down, so "Left" of a TStyleTrackBar passes through TStyleControl before it is taken here, and a
// key tested in a derived class hides the same key in its base.
void TStyleObject::ReadProperty(const QString& key, const QString& value) {
  if (key == u"VertAlign") VertAlign = ParseIntValue(value);
  else if (key == u"HorzAlign") HorzAlign = ParseIntValue(value);
  else if (key == u"Left") Left = ParseIntValue(value);
  else if (key == u"Top") Top = ParseIntValue(value);
  else TStyleBase::ReadProperty(key, value);
}

// The width and height are those of the area in which the control is placed, not of the control
// itself.
void TStyleObject::PlaceControl(TCtrlObject* control, int width, int height) const {
  if (control == nullptr) return;
  int x = 0, y = 0;
  CalcPosition(x, y, width, height);
  control->MoveTo(x, y);
}

// Left and Top change meaning with the alignment: an offset from the near edge, an offset from the
// middle, or a distance back from the far edge. In an area 300 wide, saCenter with Left = -64
// gives 150 - 64 = 86, and saRight with Left = 53 gives 247. The control's own size plays no part,
// so with saRight the distance has to cover the control's width too. Alignment values not tested
// here count as left or top.
void TStyleObject::CalcPosition(int& x, int& y, int width, int height) const {
  if (HorzAlign == saCenter) x = width / 2 + Left;
  else if (HorzAlign == saRight) x = width - Left;
  else x = Left;
  if (VertAlign == saVCenter) y = height / 2 + Top;
  else if (VertAlign == saBottom) y = height - Top;
  else y = Top;
}

// ----- TStyleControl -----

TStyleControl::TStyleControl(const QString& name) : TStyleObject(name) {}

QString TStyleControl::GetClassName() const { return QStringLiteral("TStyleControl"); }

void TStyleControl::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Width") Width = ParseIntValue(value);
  else if (key == u"Height") Height = ParseIntValue(value);
  else if (key == u"ImageFile") ImageFile = DecodeTextValue(value);
  else TStyleObject::ReadProperty(key, value);
}

// ----- TStyleButton -----

TStyleButton::TStyleButton(const QString& name) : TStyleControl(name) {}

QString TStyleButton::GetClassName() const { return QStringLiteral("TStyleButton"); }

void TStyleButton::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Action") Action = ParseIntValue(value);
  else if (key == u"DrawBack") DrawBack = ParseBoolValue(value);
  else if (key == u"Background") Background = ParseColorValue(value);
  else TStyleControl::ReadProperty(key, value);
}

// The style's name doubles as the key of its hint text, so renaming a button style also changes
// which language text is looked up.
QString TStyleButton::GetHint() const { return GetLanguageText(Name()); }

// Changes the image of an existing button and nothing else; position, action, hint and background
// are handed over only by CreateButton.
void TStyleButton::ApplyTo(TCtrlButton* button) const {
  if (button != nullptr) button->SetImageName(ImageFile);
}

TCtrlButton* TStyleButton::CreateButton(TCtrlOwnerWindow* window) const {
  auto button = std::make_unique<TCtrlButton>();
  button->SetName(Name());
  // Left and Top are used as they are here, without CalcPosition, so the alignment fields have no
  // effect on the button's first position. Where alignment matters, PlaceControl has to be called
  // with the size of the area.
  button->MoveTo(Left, Top);
  button->SetAction(Action);
  button->SetImageName(ImageFile);
  button->SetHint(GetHint());
  button->SetDrawBack(DrawBack);
  button->SetBackground(Background);
  // Up to the release below, the unique_ptr frees the button if one of these calls throws.
  button->SetOwnerWindow(window);
  return button.release();  // the window's control register holds it
}

// ----- TStyleTrackBar -----

TStyleTrackBar::TStyleTrackBar(const QString& name) : TStyleControl(name) {}

QString TStyleTrackBar::GetClassName() const { return QStringLiteral("TStyleTrackBar"); }

void TStyleTrackBar::ReadProperty(const QString& key, const QString& value) {
  if (key == u"ThumbFile") ThumbFile = DecodeTextValue(value);
  else if (key == u"MinSize") MinSize = ParseIntValue(value);
  else if (key == u"MaxSize") MaxSize = ParseIntValue(value);
  else if (key == u"HorzBar") HorzBar = ParseBoolValue(value);
  else if (key == u"NumGlyphs") NumGlyphs = ParseIntValue(value);
  else TStyleControl::ReadProperty(key, value);
}

// The bar is given its glyph count, orientation and size limits before LoadImages runs, and its
// explicit size after it. The images are looked up in the global SkinPackage, not in a package
// chosen by the caller.
void TStyleTrackBar::ApplyTo(TCtrlTrackBar* bar) const {
  if (bar == nullptr) return;
  bar->SetNumGlyphs(static_cast<uint32_t>(NumGlyphs));
  bar->SetHorizontal(HorzBar);
  bar->SetMinSize(MinSize);
  bar->SetMaxSize(MaxSize);
  bar->LoadImages(SkinPackage, ImageFile, ThumbFile);
  // A size of zero or less means "not given": the bar then keeps the size it has after LoadImages.
  // A positive size is set last and so has the final word.
  if (Width > 0) bar->SetWidth(Width);
  if (Height > 0) bar->SetHeight(Height);
}

// ----- TStyleButtonBar -----

TStyleButtonBar::TStyleButtonBar(const QString& name) {
  if (!name.isEmpty()) SetName(name);
}

// Delegates to the constructor above, so the rule about empty names holds here as well.
TStyleButtonBar::TStyleButtonBar(const QString& name, int32_t action, const QString& imageFile)
    : TStyleButtonBar(name) {
  Action = action;
  ImageFile = imageFile;
}

QString TStyleButtonBar::GetClassName() const { return QStringLiteral("TStyleButtonBar"); }

// The base is TStyleBase, not TStyleControl: a bar button takes no Left, Top, Width or Height keys
// here, and so it has to repeat the ImageFile key that TStyleButton gets from TStyleControl.
void TStyleButtonBar::ReadProperty(const QString& key, const QString& value) {
  if (key == u"ImageFile") ImageFile = DecodeTextValue(value);
  else if (key == u"Action") Action = ParseIntValue(value);
  else if (key == u"DrawBack") DrawBack = ParseBoolValue(value);
  else if (key == u"Background") Background = ParseColorValue(value);
  else TStyleBase::ReadProperty(key, value);
}

// ----- TStyleCtrlList and the tool bars -----

TStyleCtrlList::TStyleCtrlList() : FCtrlList(std::make_unique<TListObject>(32)) {
  // This is the name ReadChild compares with; the two strings have to stay the same.
  FCtrlList->SetName(QStringLiteral("CtrlList"));
}

// Reads the stream's list into the existing FCtrlList. Class and name must both match; any other
// block goes to the base.
void TStyleCtrlList::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TListObject" && name == u"CtrlList") {
    // The constructors of the tool bars have already put default items in the list. It is emptied
    // first so that they do not stay beside the items read from the stream: a skin replaces the
    // whole set, not single buttons.
    FCtrlList->Clear(true);
    FCtrlList->ReadBlock(stream);
  } else {
    TStyleBase::ReadChild(stream, className, name);
  }
}

// The result is null when the entry is not a TStyleButtonBar, so callers have to test it. The list
// keeps ownership.
TStyleButtonBar* TStyleCtrlList::Item(int index) const {
  return dynamic_cast<TStyleButtonBar*>(FCtrlList->GetItem(index));
}

QString TStyleToolBar::GetClassName() const { return QStringLiteral("TStyleToolBar"); }

void TStyleToolBar::ReadProperty(const QString& key, const QString& value) {
  if (key == u"BackgImage") BackgImage = DecodeTextValue(value);
  else if (key == u"BackgRect") BackgRect = ParseRectValue(value);
  else TStyleCtrlList::ReadProperty(key, value);
}

namespace {

// Holds pointers to literals only, which lets the tables below be constexpr; the QStrings are made
// when AddItems runs.
struct TBarItem {
  const char16_t* Name;
  int32_t Action;
  const char16_t* ImageFile;
};

// N is deduced from the table, so a table can grow without a change here, apart from the size in
// its own declaration. Each new object is moved into the list, which owns it from then on.
template <size_t N>
void AddItems(TListObject* list, const std::array<TBarItem, N>& items) {
  for (const TBarItem& item : items) {
    list->Add(std::make_unique<TStyleButtonBar>(QString::fromUtf16(item.Name), item.Action,
                                                QString::fromUtf16(item.ImageFile)));
  }
}

// The order of the rows, not of the action codes, decides the order in which items are added:
// BtnFindPage with 304 goes in before BtnFindText with 301.
constexpr std::array<TBarItem, 5> kFindItems = {{
    {u"BtnFindPage", 304, u"BtnBuscarPagina.png"},
    {u"BtnFindText", 301, u"BtnBuscarTexto.png"},
    {u"BtnLastPage", 300, u"BtnBuscarUltimo.png"},
    {u"BtnFindPoint", 303, u"BtnBuscarPunto.png"},
    {u"BtnFindPostit", 302, u"BtnBuscarPostit.png"},
}};
constexpr std::array<TBarItem, 3> kInsertItems = {{
    {u"BtnInsertPrint", 352, u"BtnInsertPrint.png"},
    {u"BtnInsertPoint", 351, u"BtnInsertPunto.png"},
    {u"BtnInsertPostit", 350, u"BtnInsertTooltip.png"},
}};
constexpr std::array<TBarItem, 5> kZoomItems = {{
    {u"BtnZoomViewer", 400, u"BtnZoomViewer.png"},
    {u"BtnZoomIn", 403, u"BtnZoomIn.png"},
    {u"BtnZoomOut", 404, u"BtnZoomOut.png"},
    {u"BtnZoomDefault", 402, u"BtnZoomDefault.png"},
    {u"BtnZoomFullScr", 401, u"BtnZoomFullScr.png"},
}};
// Action codes are not unique across the bars: 101 and 102 are also the default actions of
// BtnMinim and BtnEdit in the tool panel. Code that handles an action must therefore know which
// bar it came from.
constexpr std::array<TBarItem, 2> kSoundItems = {{
    {u"SoundDisable", 101, u"BtnSonidoMudo.png"},
    {u"SoundEnable", 102, u"BtnSonidoActiva.png"},
}};

}  // namespace

// The default items of the tool bars go in once, at construction; TStyleList::ResetDefaults sets
// only the background image and rectangle of these bars.
TStyleToolFind::TStyleToolFind() { AddItems(CtrlList(), kFindItems); }
QString TStyleToolFind::GetClassName() const { return QStringLiteral("TStyleToolFind"); }

TStyleToolInsert::TStyleToolInsert() { AddItems(CtrlList(), kInsertItems); }
QString TStyleToolInsert::GetClassName() const { return QStringLiteral("TStyleToolInsert"); }

TStyleToolZoom::TStyleToolZoom() { AddItems(CtrlList(), kZoomItems); }
QString TStyleToolZoom::GetClassName() const { return QStringLiteral("TStyleToolZoom"); }

TStyleToolSound::TStyleToolSound() { AddItems(CtrlList(), kSoundItems); }
QString TStyleToolSound::GetClassName() const { return QStringLiteral("TStyleToolSound"); }

// Unlike the four tool bars above, this list gets no default items; they come from a CtrlList
// block in the stream.
TStyleCtrlContent::TStyleCtrlContent() { SetName(QStringLiteral("CtrlContent")); }
QString TStyleCtrlContent::GetClassName() const { return QStringLiteral("TStyleCtrlContent"); }

// ----- backgrounds and indexes -----

TStyleBackground::TStyleBackground() { BackInfo.Init(); }

QString TStyleBackground::GetClassName() const { return QStringLiteral("TStyleBackground"); }

// BackInfo is asked after the class's own keys and answers whether it took the key; only a key it
// refuses goes on to TStyleBase. A new key here must not share a name with one of BackInfo's, or
// it would hide it.
void TStyleBackground::ReadProperty(const QString& key, const QString& value) {
  if (key == u"BackgndImage") BackgndImage = DecodeTextValue(value);
  else if (key == u"BackgPattern") BackgPattern = DecodeTextValue(value);
  else if (key == u"BackgPattAng") BackgPattAng = static_cast<float>(ParseFloatValue(value));
  else if (!BackInfo.ReadProperty(key, value)) TStyleBase::ReadProperty(key, value);
}

QString TStyleWindBackgnd::GetClassName() const { return QStringLiteral("TStyleWindBackgnd"); }

void TStyleWindBackgnd::ReadProperty(const QString& key, const QString& value) {
  if (key == u"HorzBarImage") HorzBarImage = DecodeTextValue(value);
  else if (key == u"VertBarImage") VertBarImage = DecodeTextValue(value);
  else if (key == u"BackMode") BackMode = ParseIntValue(value);
  else if (key == u"ClientRect") ClientRect = ParseRectValue(value);
  else TStyleBackground::ReadProperty(key, value);
}

QString TStyleBookIndex::GetClassName() const { return QStringLiteral("TStyleBookIndex"); }

void TStyleBookIndex::ReadProperty(const QString& key, const QString& value) {
  if (key == u"NormalColor") NormalColor = ParseColorValue(value);
  else if (key == u"SelectColor") SelectColor = ParseColorValue(value);
  else if (key == u"ShadowColor") ShadowColor = ParseColorValue(value);
  else TStyleWindBackgnd::ReadProperty(key, value);
}

QString TStyleDictIndex::GetClassName() const { return QStringLiteral("TStyleDictIndex"); }

// The end of the longest chain: a key unknown here goes through TStyleBookIndex, TStyleWindBackgnd
// and TStyleBackground, then BackInfo, and at last TStyleBase. "SelectColor" stops at the first of
// these, "ClientRect" at the second.
void TStyleDictIndex::ReadProperty(const QString& key, const QString& value) {
  if (key == u"PanelBrdSize") PanelBrdSize = ParseIntValue(value);
  else if (key == u"PanelColor") PanelColor = ParseColorValue(value);
  else if (key == u"PanelBorder") PanelBorder = ParseColorValue(value);
  else if (key == u"EditBorder") EditBorder = ParseColorValue(value);
  else if (key == u"EditBackgn") EditBackgn = ParseColorValue(value);
  else if (key == u"EditColor") EditColor = ParseColorValue(value);
  else if (key == u"TextColor") TextColor = ParseColorValue(value);
  else TStyleBookIndex::ReadProperty(key, value);
}

// ----- styles with named children -----

void TStyleNamedChildren::ReadChild(TStream* stream, const QString& className, const QString& name) {
  // Children are matched by name alone and className is not compared, so a block with a known name
  // is read into the child that already exists, whatever class it states. Pointers to the children
  // thus stay valid while a skin is read.
  if (TBaseObject* child = FindChildByName(name)) child->ReadBlock(stream);
  else TStyleBase::ReadChild(stream, className, name);
}

// A linear search in which the first entry with the name wins; null if there is none. The pointer
// is borrowed, as the panel's own members hold the objects.
TBaseObject* TStyleNamedChildren::FindChildByName(const QString& name) const {
  for (const auto& [childName, child] : FChildren)
    if (childName == name) return child;
  return nullptr;
}

// The main panel.

TStyleMainPanel::TStyleMainPanel() {
  // The string is the name that stream blocks and FindButton use to reach the child, so it must
  // match the skin text and not merely the member's name.
  Own(BtnBookIndex, QStringLiteral("BtnBookIndex"));
  Own(BtnBookMedia, QStringLiteral("BtnBookMedia"));
  Own(BtnBookDiction, QStringLiteral("BtnBookDiction"));
  Own(BtnBookAutoEva, QStringLiteral("BtnBookAutoEva"));
  Own(BtnHistPrev, QStringLiteral("BtnHistPrev"));
  Own(BtnHistNext, QStringLiteral("BtnHistNext"));
  Own(BtnPagePrev, QStringLiteral("BtnPagePrev"));
  Own(BtnPageNext, QStringLiteral("BtnPageNext"));
}

QString TStyleMainPanel::GetClassName() const { return QStringLiteral("TStyleMainPanel"); }

void TStyleMainPanel::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Logotype") Logotype = DecodeTextValue(value);
  else if (key == u"Height") Height = ParseIntValue(value);
  else TStyleNamedChildren::ReadProperty(key, value);
}

// Sets only the panel's own fields. Unlike the tool panel, it gives its buttons no default place,
// action or image.
void TStyleMainPanel::SetDefaults() {
  Height = 90;
  Logotype.clear();
}

// The pointers are borrowed and live no longer than the panel. A button added to the constructor
// has to be added here as well, or code that walks this list will miss it.
std::vector<TStyleButton*> TStyleMainPanel::Buttons() const {
  return {BtnBookIndex.get(), BtnBookMedia.get(), BtnBookDiction.get(), BtnBookAutoEva.get(),
          BtnHistPrev.get(),  BtnHistNext.get(),  BtnPagePrev.get(),    BtnPageNext.get()};
}

// Null for an unknown name, and also for a child that is not a TStyleButton.
TStyleButton* TStyleMainPanel::FindButton(const QString& name) const {
  return dynamic_cast<TStyleButton*>(FindChildByName(name));
}

// The tool panel.

TStyleToolPanel::TStyleToolPanel() {
  Own(BtnClose, QStringLiteral("BtnClose"));
  Own(BtnMinim, QStringLiteral("BtnMinim"));
  Own(BtnEdit, QStringLiteral("BtnEdit"));
  Own(BtnClock, QStringLiteral("BtnClock"));
  Own(BtnFind, QStringLiteral("BtnFind"));
  Own(BtnInsert, QStringLiteral("BtnInsert"));
  Own(BtnZoom, QStringLiteral("BtnZoom"));
  Own(BtnHelp, QStringLiteral("BtnHelp"));
  Own(BtnHome, QStringLiteral("BtnHome"));
  Own(BtnMail, QStringLiteral("BtnMail"));
  Own(BtnSound, QStringLiteral("BtnSound"));
}

QString TStyleToolPanel::GetClassName() const { return QStringLiteral("TStyleToolPanel"); }

void TStyleToolPanel::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Width") Width = ParseIntValue(value);
  else TStyleNamedChildren::ReadProperty(key, value);
}

void TStyleToolPanel::SetDefaults() {
  Width = 60;
  // One row per button, so that all the defaults can be written by the single loop below.
  struct TRow {
    TStyleButton* Button;
    int32_t Left, Top, Action;
    const char16_t* ImageFile;
    bool DrawBack;
  };
  // Positions are written out, not computed. The buttons from BtnFind to BtnHelp follow each other
  // 48 apart (168, 216, 264, 312) and those from BtnHome to BtnSound 52 apart (410, 462, 514), so
  // moving one means adjusting its neighbours by hand.
  const TRow rows[] = {
      {BtnClose.get(), 28, 3, 100, u"BtnHerCerrar.png", false},
      {BtnMinim.get(), 5, 3, 101, u"BtnHerMinim.png", false},
      {BtnEdit.get(), 28, 23, 102, u"BtnHerEditar.png", false},
      {BtnClock.get(), 2, 64, 106, u"BtnHerReloj.png", false},
      {BtnFind.get(), 3, 168, 107, u"BtnHerLupa.png", true},
      {BtnInsert.get(), 3, 216, 108, u"BtnHerLlave.png", true},
      {BtnZoom.get(), 3, 264, 109, u"BtnHerZoom.png", true},
      {BtnHelp.get(), 3, 312, 110, u"BtnHerAyuda.png", true},
      {BtnHome.get(), 3, 410, 103, u"BtnHerCasa.png", true},
      {BtnMail.get(), 3, 462, 104, u"BtnHerCorreo.png", true},
      {BtnSound.get(), 3, 514, 105, u"BtnHerSonido.png", true},
  };
  for (const TRow& row : rows) {
    row.Button->Left = row.Left;
    row.Button->Top = row.Top;
    row.Button->Action = row.Action;
    row.Button->ImageFile = QString::fromUtf16(row.ImageFile);
    // Only rows with the flag write DrawBack and Background; the other rows leave both fields of
    // their button as they are.
    if (row.DrawBack) {
      row.Button->DrawBack = true;
      row.Button->Background = 0xF1E8C6;
    }
  }
}

std::vector<TStyleButton*> TStyleToolPanel::Buttons() const {
  return {BtnClose.get(), BtnMinim.get(), BtnEdit.get(), BtnClock.get(), BtnFind.get(), BtnInsert.get(),
          BtnZoom.get(),  BtnHelp.get(),  BtnHome.get(), BtnMail.get(),  BtnSound.get()};
}

TStyleButton* TStyleToolPanel::FindButton(const QString& name) const {
  return dynamic_cast<TStyleButton*>(FindChildByName(name));
}

// The audio player.

TStyleAudioPlayer::TStyleAudioPlayer() {
  // The two track bars are named children like the buttons, so their blocks are found by the same
  // lookup in ReadChild.
  Own(BarPosition, QStringLiteral("BarPosition"));
  Own(BarSound, QStringLiteral("BarSound"));
  Own(BtnPlay, QStringLiteral("BtnPlay"));
  Own(BtnStop, QStringLiteral("BtnStop"));
  Own(BtnPause, QStringLiteral("BtnPause"));
  Own(BtnClose, QStringLiteral("BtnClose"));
}

QString TStyleAudioPlayer::GetClassName() const { return QStringLiteral("TStyleAudioPlayer"); }

void TStyleAudioPlayer::ReadProperty(const QString& key, const QString& value) {
  if (key == u"BackgImage") BackgImage = DecodeTextValue(value);
  else TStyleNamedChildren::ReadProperty(key, value);
}

void TStyleAudioPlayer::SetDefaults() {
  BackgImage = QStringLiteral("AudioBackgImage.png");
  // The edge widths are set here, while this class's ReadProperty has no key for them.
  LeftEdgeWidth = 14;
  RightEdgeWidth = 42;
  // Covers just the four fields in which the buttons differ. Vertical alignment is left alone, as
  // are Action and the background fields.
  const auto button = [](TStyleButton& b, const char16_t* image, int32_t align, int32_t left, int32_t top) {
    b.ImageFile = QString::fromUtf16(image);
    b.HorzAlign = align;
    b.Left = left;
    b.Top = top;
  };
  // Offsets from the middle, 28 apart. In a player 300 wide, CalcPosition puts these three at 86,
  // 114 and 142, and BtnClose, counted from the right edge, at 300 - 53 = 247.
  button(*BtnPlay, u"AudioPlay.png", saCenter, -64, 10);
  button(*BtnStop, u"AudioStop.png", saCenter, -36, 10);
  button(*BtnPause, u"AudioPause.png", saCenter, -8, 10);
  button(*BtnClose, u"AudioClose.png", saRight, 53, 4);
  BarSound->ImageFile.clear();
  BarSound->ThumbFile = QStringLiteral("AudioSoundThumb.png");
  BarSound->HorzAlign = saRight;
  BarSound->Left = 24;
  BarSound->Top = 6;
  BarSound->HorzBar = false;
  // The vertical bar gets an explicit height, which TStyleTrackBar::ApplyTo sets because it is
  // above zero. The position bar below is given neither width nor height here.
  BarSound->Height = 52;
  BarSound->NumGlyphs = 4;
  BarPosition->ImageFile.clear();
  BarPosition->ThumbFile = QStringLiteral("AudioPosThumb.png");
  BarPosition->HorzAlign = saLeft;
  BarPosition->Left = 4;
  BarPosition->Top = 38;
  BarPosition->HorzBar = true;
  BarPosition->NumGlyphs = 4;
}

// The video player.

TStyleVideoPlayer::TStyleVideoPlayer() {
  Own(BarPosition, QStringLiteral("BarPosition"));
  Own(BarSound, QStringLiteral("BarSound"));
  // Only the first entry spells out std::pair. It fixes the element type for the others, and its
  // deduction turns the literal into a plain pointer, so names of different lengths fit in one
  // list. Every slot in this loop must therefore have the same type; the bars and the text objects
  // are owned separately.
  for (auto [slot, name] : {std::pair{&BtnClose, u"BtnClose"}, {&BtnPopup, u"BtnPopup"},
                            {&BtnMaximize, u"BtnMaximize"}, {&BtnRestore, u"BtnRestore"},
                            {&BtnArrange, u"BtnArrange"}, {&BtnStretch, u"BtnStretch"}, {&BtnOpen, u"BtnOpen"},
                            {&BtnBack, u"BtnBack"}, {&BtnPrev, u"BtnPrev"}, {&BtnPlay, u"BtnPlay"},
                            {&BtnStop, u"BtnStop"}, {&BtnPause, u"BtnPause"}, {&BtnNext, u"BtnNext"},
                            {&BtnForw, u"BtnForw"}, {&BtnTimes, u"BtnTimes"}})
    Own(*slot, QString::fromUtf16(name));
  Own(Title, QStringLiteral("Title"));
  Own(ClockPos, QStringLiteral("ClockPos"));
  Own(ClockLen, QStringLiteral("ClockLen"));
}

// The name in the stream differs from the C++ type. TStyleList::ReadChild and
// CreateStyleByClassName compare with this same string, so all three have to change together.
QString TStyleVideoPlayer::GetClassName() const { return QStringLiteral("TStylePlayer"); }

// The "BackInfo." keys land in the separate Frame fields of this class; unlike the other styles
// with a frame, it does not pass keys to a TBackInfo.
void TStyleVideoPlayer::ReadProperty(const QString& key, const QString& value) {
  if (key == u"TitleColor") TitleColor = ParseColorValue(value);
  else if (key == u"ClockColor") ClockColor = ParseColorValue(value);
  else if (key == u"BackgColor") BackgColor = ParseColorValue(value);
  else if (key == u"BackInfo.Left") FrameLeft = ParseIntValue(value);
  else if (key == u"BackInfo.Top") FrameTop = ParseIntValue(value);
  else if (key == u"BackInfo.Right") FrameRight = ParseIntValue(value);
  else if (key == u"BackInfo.Bottom") FrameBottom = ParseIntValue(value);
  else if (key == u"BackInfo.TopLeft") FrameTopLeft = ParseIntValue(value);
  else if (key == u"BackInfo.BotLeft") FrameBotLeft = ParseIntValue(value);
  else if (key == u"BackInfo.TopRight") FrameTopRight = ParseIntValue(value);
  else if (key == u"BackInfo.BotRight") FrameBotRight = ParseIntValue(value);
  else if (key == u"BackgImage") BackgImage = DecodeTextValue(value);
  else if (key == u"InactImage") InactImage = DecodeTextValue(value);
  else if (key == u"BMaskImage") BMaskImage = DecodeTextValue(value);
  else TStyleNamedChildren::ReadProperty(key, value);
}

void TStyleVideoPlayer::SetDefaults() {}

// The caller owns the returned image. The lookup goes to the global SkinPackage, even if the style
// itself was loaded from another package given to LoadFromFileList.
std::unique_ptr<Image> TStyleVideoPlayer::GetMaskImage() const { return LoadImageFromPackage(SkinPackage, BMaskImage); }

// ----- tool tips -----

TStyleToolTip::TStyleToolTip(const QString& name) {
  BackInfo.Init();
  if (!name.isEmpty()) SetName(name);
}

QString TStyleToolTip::GetClassName() const { return QStringLiteral("TStyleToolTip"); }

void TStyleToolTip::ReadProperty(const QString& key, const QString& value) {
  if (key == u"BackgImage") BackgImage = DecodeTextValue(value);
  else if (key == u"HotPoint") HotPoint = ParsePointValue(value);
  else if (!BackInfo.ReadProperty(key, value)) TStyleBase::ReadProperty(key, value);
}

TStyleToolTips::TStyleToolTips()
    : LeftDown(std::make_unique<TStyleToolTip>(QStringLiteral("LeftDown"))),
      RightDown(std::make_unique<TStyleToolTip>(QStringLiteral("RightDown"))),
      LeftTop(std::make_unique<TStyleToolTip>(QStringLiteral("LeftTop"))),
      RightTop(std::make_unique<TStyleToolTip>(QStringLiteral("RightTop"))),
      Font(std::make_unique<TTextFont>()) {}

QString TStyleToolTips::GetClassName() const { return QStringLiteral("TStyleToolTips"); }

void TStyleToolTips::ReadProperty(const QString& key, const QString& value) {
  if (key == u"AntiAlias") AntiAlias = ParseBoolValue(value);
  else TStyleBase::ReadProperty(key, value);
}

// A tip block needs both the right class and one of the four names, while a TTextFont block is
// accepted under any name because there is only one font. A tip with an unknown name leaves the
// pointer null and goes to the base.
void TStyleToolTips::ReadChild(TStream* stream, const QString& className, const QString& name) {
  TStyleToolTip* tip = nullptr;
  if (className == u"TStyleToolTip") {
    if (name == u"LeftDown") tip = LeftDown.get();
    else if (name == u"RightDown") tip = RightDown.get();
    else if (name == u"LeftTop") tip = LeftTop.get();
    else if (name == u"RightTop") tip = RightTop.get();
  }
  if (tip != nullptr) tip->ReadBlock(stream);
  else if (className == u"TTextFont") Font->ReadBlock(stream);
  else TStyleBase::ReadChild(stream, className, name);
}

void TStyleToolTips::SetDefaults() {
  // All four tips share one frame layout, so it is built once and handed to each; afterwards only
  // the fields that differ are set.
  TBackInfo frame;
  frame.Init();
  frame.SizeLT = {20, 25};
  frame.SizeLB = {30, 54};
  frame.SizeRT = {30, 22};
  frame.SizeRB = {30, 54};
  frame.StRect = {20, 25, 30, 46};
  frame.ClRect = {16, 16, 26, 46};
  frame.BkRect = {16, 16, 26, 46};
  frame.Color = {16, 16};
  for (TStyleToolTip* tip : {LeftDown.get(), RightDown.get(), LeftTop.get(), RightTop.get()}) tip->SetBackInfo(frame);
  LeftDown->BackgImage = QStringLiteral("ToolTipA.png");
  // The left tips have their hot point at x = 4 and the right ones at x = 11, the same above and
  // below.
  LeftDown->HotPoint = {4, 0};
  RightDown->BackgImage = QStringLiteral("ToolTipB.png");
  RightDown->HotPoint = {11, 0};
  LeftTop->HotPoint = {4, 0};
  RightTop->HotPoint = {11, 0};
  Font->SetFace(QStringLiteral("Arial narrow"));
  Font->SetSize(9);
  AntiAlias = false;
}

// ----- the clock -----

TStyleClockMinim::TStyleClockMinim()
    : TextFont(std::make_unique<TTextFont>()), TimeFont(std::make_unique<TTextFont>()) {
  BackInfo.Init();
}

QString TStyleClockMinim::GetClassName() const { return QStringLiteral("TStyleClockMinim"); }

void TStyleClockMinim::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Size") Size = ParseSizeValue(value);
  else if (key == u"ElapsedPos") ElapsedPos = ParsePointValue(value);
  else if (key == u"FinishPos") FinishPos = ParsePointValue(value);
  else if (key == u"BackgImage") BackgImage = DecodeTextValue(value);
  else if (key == u"PaintText") PaintText = ParseBoolValue(value);
  else if (!BackInfo.ReadProperty(key, value)) TStyleBase::ReadProperty(key, value);
}

// With two fonts of the same class, the name has to decide; a TTextFont block with another name
// goes to the base.
void TStyleClockMinim::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TTextFont" && name == u"TextFont") TextFont->ReadBlock(stream);
  else if (className == u"TTextFont" && name == u"TimeFont") TimeFont->ReadBlock(stream);
  else TStyleBase::ReadChild(stream, className, name);
}

void TStyleClockMinim::SetDefaults() {
  BackgImage = QStringLiteral("DlgRelojMinim.png");
  PaintText = false;
  BackInfo.SizeLT = {88, 38};
  BackInfo.SizeLB = {12, 11};
  BackInfo.SizeRT = {74, 38};
  BackInfo.SizeRB = {12, 11};
  // The third and fourth values cannot be corner coordinates: {8, 38, 8, 11} would end above where
  // it starts. Each value belongs to its own edge, so keep this in mind when editing any frame in
  // these defaults.
  BackInfo.StRect = {8, 38, 8, 11};
  BackInfo.ClRect = {8, 4, 8, 12};
  BackInfo.BkRect = {8, 4, 8, 11};
  BackInfo.Color = {0, 0};
  // Only the font of the times gets a default. TextFont is left untouched, and PaintText is off.
  SetFont(*TimeFont, QStringLiteral("Arial"), 20, true, 0x505050);
  Size = {180, 78};
  ElapsedPos = {10, 36};
  FinishPos = {92, 36};
}

QString TStyleClockWindow::GetClassName() const { return QStringLiteral("TStyleClockWindow"); }

void TStyleClockWindow::ReadProperty(const QString& key, const QString& value) {
  if (key == u"HotPoint") HotPoint = ParsePointValue(value);
  else if (key == u"OrgPoint") OrgPoint = ParsePointValue(value);
  else if (key == u"ArrowColor") ArrowColor = ParseColorValue(value);
  else TStyleClockMinim::ReadProperty(key, value);
}

// Does not call TStyleClockMinim::SetDefaults but sets every field again with its own numbers. A
// new field with a default in the base must therefore be added here too, or the window style will
// not receive it.
void TStyleClockWindow::SetDefaults() {
  BackgImage = QStringLiteral("DlgRelojFondo.png");
  PaintText = false;
  BackInfo.SizeLT = {16, 96};
  BackInfo.SizeLB = {16, 16};
  BackInfo.SizeRT = {132, 96};
  BackInfo.SizeRB = {16, 16};
  BackInfo.StRect = {16, 96, 16, 16};
  BackInfo.ClRect = {8, 4, 8, 12};
  BackInfo.BkRect = {8, 4, 8, 5};
  BackInfo.Color = {0, 0};
  SetFont(*TimeFont, QStringLiteral("Arial"), 20, true, 0x505050);
  Size = {307, 198};
  HotPoint = {208, 63};
  OrgPoint = {48, 44};
  ElapsedPos = {184, 106};
  FinishPos = {216, 136};
  ArrowColor = 0;
}

// ----- the dialogs -----

TStyleInputDialog::TStyleInputDialog()
    : TitleFont(std::make_unique<TTextFont>()),
      LabelFont(std::make_unique<TTextFont>()),
      EditFont(std::make_unique<TTextFont>()) {
  BackInfo.Init();
}

QString TStyleInputDialog::GetClassName() const { return QStringLiteral("TStyleInputDialog"); }

void TStyleInputDialog::ReadProperty(const QString& key, const QString& value) {
  if (key == u"BackgImage") BackgImage = DecodeTextValue(value);
  else if (key == u"TitlePos") TitlePos = ParsePointValue(value);
  else if (key == u"SelBckColor") SelBckColor = ParseColorValue(value);
  else if (key == u"NormalColor") NormalColor = ParseColorValue(value);
  else if (key == u"DisablColor") DisablColor = ParseColorValue(value);
  else if (key == u"SelectColor") SelectColor = ParseColorValue(value);
  else if (!BackInfo.ReadProperty(key, value)) TStyleBase::ReadProperty(key, value);
}

// The class is checked first and the name then picks one of the three fonts. The two postit styles
// use this same reading, as they define no ReadChild of their own here.
void TStyleInputDialog::ReadChild(TStream* stream, const QString& className, const QString& name) {
  TTextFont* font = nullptr;
  if (className == u"TTextFont") {
    if (name == u"TitleFont") font = TitleFont.get();
    else if (name == u"LabelFont") font = LabelFont.get();
    else if (name == u"EditFont") font = EditFont.get();
  }
  if (font != nullptr) font->ReadBlock(stream);
  else TStyleBase::ReadChild(stream, className, name);
}

namespace {

// The defaults of the three dialog styles are positional initialisers of this struct, so the order
// of its fields is part of their meaning. A field added in the middle shifts the values after it,
// and between fields of the same type the compiler would not notice.
struct TDialogDefaults {
  const char16_t* BackgImage;
  TSize SizeLT, SizeLB, SizeRT, SizeRB;
  TRect StRect, ClRect, BkRect;
  TPoint Color, TitlePos;
  float TitleSize;
  TColor TitleColor;
  float LabelSize;
  float EditSize;
  bool EditBold;
  bool ListColours;  // the list colours are set too
};

// Works on the common base, so the input dialog and both postit styles can pass themselves in.
// Label and edit text are black in all of them, and title and label are bold in all; only EditBold
// varies.
void ApplyDialogDefaults(TStyleInputDialog& s, const TDialogDefaults& d) {
  s.BackInfo = TBackInfo();  // the whole frame cleared first
  s.BackgImage = QString::fromUtf16(d.BackgImage);
  s.BackInfo.SizeLT = d.SizeLT;
  s.BackInfo.SizeLB = d.SizeLB;
  s.BackInfo.SizeRT = d.SizeRT;
  s.BackInfo.SizeRB = d.SizeRB;
  s.BackInfo.StRect = d.StRect;
  s.BackInfo.ClRect = d.ClRect;
  s.BackInfo.BkRect = d.BkRect;
  s.BackInfo.Color = d.Color;
  s.TitlePos = d.TitlePos;
  SetFont(*s.TitleFont, QStringLiteral("Arial"), d.TitleSize, true, d.TitleColor);
  SetFont(*s.LabelFont, QStringLiteral("Arial"), d.LabelSize, true, clBlack);
  SetFont(*s.EditFont, QStringLiteral("Arial"), d.EditSize, d.EditBold, clBlack);
  // Without the flag the four colours keep their present values; they are not cleared.
  if (d.ListColours) {
    s.NormalColor = 0;
    s.DisablColor = clGrayText;
    s.SelectColor = clHighlightText;
    s.SelBckColor = clHighlight;
  }
}

}  // namespace

void TStyleInputDialog::SetDefaults() {
  // Reading the tail of the row: the title stands at {16, 6}, in size 11 and white, labels have
  // size 11, edit text has size 12 and is bold, and the last true switches the list colours on.
  ApplyDialogDefaults(*this, {u"DialogoE.png", {12, 32}, {12, 16}, {12, 32}, {12, 16}, {8, 32, 8, 16},
                              {16, 36, 16, 20}, {8, 4, 8, 12}, {16, 32}, {16, 6}, 11, clWhite, 11, 12, true, true});
}

QString TStyleShowPostit::GetClassName() const { return QStringLiteral("TStyleShowPostit"); }

void TStyleShowPostit::SetDefaults() {
  // The last two values differ from the other dialogs: edit text is not bold, and the list colours
  // are left alone.
  ApplyDialogDefaults(*this, {u"PostitFondo.png", {2, 3}, {2, 9}, {6, 3}, {6, 9}, {2, 3, 6, 9}, {2, 36, 6, 40},
                              {2, 2, 6, 9}, {0, 0}, {72, 8}, 10, clBlack, 10, 11, false, false});
}

QString TStyleFindPostit::GetClassName() const { return QStringLiteral("TStyleFindPostit"); }

void TStyleFindPostit::SetDefaults() {
  ApplyDialogDefaults(*this, {u"PostitFind.png", {2, 30}, {2, 9}, {6, 30}, {6, 9}, {2, 30, 6, 9}, {2, 36, 6, 40},
                              {2, 2, 6, 9}, {0, 0}, {16, 6}, 11, clWhite, 11, 10, true, true});
}

// ----- the skin -----

TStyleList::TStyleList()
    : VideoPlayer(std::make_unique<TStyleVideoPlayer>()),
      AudioPlayer(std::make_unique<TStyleAudioPlayer>()),
      MainIndex(std::make_unique<TStyleBookIndex>()),
      MediaIndex(std::make_unique<TStyleBookIndex>()),
      AutoEvaIndex(std::make_unique<TStyleBookIndex>()),
      DictionIndex(std::make_unique<TStyleDictIndex>()),
      PageContent(std::make_unique<TStyleWindBackgnd>()),
      BookMainPanel(std::make_unique<TStyleMainPanel>()),
      BookToolPanel(std::make_unique<TStyleToolPanel>()),
      ToolFind(std::make_unique<TStyleToolFind>()),
      ToolInsert(std::make_unique<TStyleToolInsert>()),
      ToolZoom(std::make_unique<TStyleToolZoom>()),
      ToolSound(std::make_unique<TStyleToolSound>()),
      ToolTips(std::make_unique<TStyleToolTips>()),
      ClockMinim(std::make_unique<TStyleClockMinim>()),
      ClockWindow(std::make_unique<TStyleClockWindow>()),
      InputDialog(std::make_unique<TStyleInputDialog>()),
      ShowPostit(std::make_unique<TStyleShowPostit>()),
      FindPostit(std::make_unique<TStyleFindPostit>()),
      CtrlContent(std::make_unique<TStyleCtrlContent>()) {
  // The parts created above are made once and live as long as the skin. Resetting and reading
  // change them in place, so a pointer to a part stays valid when another skin is loaded.
  BackInfo.Init();
}

TStyleList::~TStyleList() = default;

QString TStyleList::GetClassName() const { return QStringLiteral("TStyleList"); }

void TStyleList::ReadProperty(const QString& key, const QString& value) {
  if (key == u"BackgImage") BackgImage = DecodeTextValue(value);
  else if (key == u"BackgStyle") BackgStyle = ParseIntValue(value);
  else if (key == u"ColorBackg") ColorBackg = ParseColorValue(value);
  else if (key == u"ColorTools") ColorTools = ParseColorValue(value);
  else if (key == u"ColorPages") ColorPages = ParseColorValue(value);
  else if (key == u"LogoQVXImage") LogoQVXImage = DecodeTextValue(value);
  else if (key == u"LogoQVXRect") LogoQVXRect = ParseRectValue(value);
  else if (!BackInfo.ReadProperty(key, value)) TBaseObject::ReadProperty(key, value);
}

// Finds the existing part for a block. A class that occurs once is recognised by its class name
// alone; index, page content and panel blocks also need the right name. The dictionary index can
// be reached in two ways: as a TStyleBookIndex named DictionIndex, or as a TStyleDictIndex under
// any name. If nothing fits, member stays null and the base deals with the block.
void TStyleList::ReadChild(TStream* stream, const QString& className, const QString& name) {
  TBaseObject* member = nullptr;
  if (className == u"TStylePlayer") member = VideoPlayer.get();
  else if (className == u"TStyleAudioPlayer") member = AudioPlayer.get();
  else if (className == u"TStyleBookIndex") {
    if (name == u"MainIndex") member = MainIndex.get();
    else if (name == u"MediaIndex") member = MediaIndex.get();
    else if (name == u"AutoEvaIndex") member = AutoEvaIndex.get();
    else if (name == u"DictionIndex") member = DictionIndex.get();
  } else if (className == u"TStyleDictIndex") member = DictionIndex.get();
  else if (className == u"TStyleWindBackgnd") {
    if (name == u"PageContent") member = PageContent.get();
  } else if (className == u"TStyleMainPanel") {
    if (name == u"BookMainPanel") member = BookMainPanel.get();
  } else if (className == u"TStyleToolPanel") {
    if (name == u"BookToolPanel") member = BookToolPanel.get();
  } else if (className == u"TStyleToolFind") member = ToolFind.get();
  else if (className == u"TStyleToolInsert") member = ToolInsert.get();
  else if (className == u"TStyleToolZoom") member = ToolZoom.get();
  else if (className == u"TStyleToolSound") member = ToolSound.get();
  else if (className == u"TStyleToolTips") member = ToolTips.get();
  else if (className == u"TStyleClockMinim") member = ClockMinim.get();
  else if (className == u"TStyleClockWindow") member = ClockWindow.get();
  else if (className == u"TStyleInputDialog") member = InputDialog.get();
  else if (className == u"TStyleShowPostit") member = ShowPostit.get();
  else if (className == u"TStyleFindPostit") member = FindPostit.get();
  else if (className == u"TStyleCtrlContent") member = CtrlContent.get();
  if (member != nullptr) member->ReadBlock(stream);
  else TBaseObject::ReadChild(stream, className, name);
}

namespace {

// Carries only what differs between the four indexes; ApplyIndexDefaults writes the shared numbers
// itself.
struct TIndexDefaults {
  const char16_t* Name;
  int A, B;
  const char16_t* BackgndImage;
  TRect ClientRect;
  TColor SelectColor;
};

// Takes the base type, so the dictionary index can be passed too; its additional fields are set by
// ResetDefaults after the call.
void ApplyIndexDefaults(TStyleBookIndex& s, const TIndexDefaults& d) {
  s.BackInfo.SizeLT = {d.A, 44};
  s.BackInfo.SizeLB = {24, 16};
  s.BackInfo.SizeRT = {8, 44};
  s.BackInfo.SizeRB = {d.B, 16};
  s.BackInfo.StRect = {24, 44, 24, 16};
  s.BackInfo.BkRect = {12, 8, 12, 8};
  s.BackInfo.BkType = 0;
  // Color is a point here, not a colour value, and it follows the width of the top left part: A =
  // 182 gives SizeLT {182, 44} and Color {190, 52}, which is 8 to the right and 8 below that part.
  s.BackInfo.Color = {d.A + 8, 52};
  s.SetName(QString::fromUtf16(d.Name));
  s.BackgndImage = QString::fromUtf16(d.BackgndImage);
  s.ClientRect = d.ClientRect;
  s.NormalColor = 0;
  s.SelectColor = d.SelectColor;
  s.ShadowColor = 0x808080;
}

}  // namespace

// Puts the built-in skin in place. LoadFromFileList runs it before reading, so a value missing
// from the skin text has a default to fall back on.
void TStyleList::ResetDefaults() {
  AudioPlayer->SetDefaults();
  VideoPlayer->SetDefaults();
  BookMainPanel->SetDefaults();
  BookToolPanel->SetDefaults();
  ToolTips->SetDefaults();
  ClockMinim->SetDefaults();
  ClockWindow->SetDefaults();
  InputDialog->SetDefaults();
  ShowPostit->SetDefaults();
  FindPostit->SetDefaults();

  // Both images have to be dropped here, because LoadFromFileList loads them only under certain
  // conditions; otherwise a skin without a logo would go on showing that of the previous one.
  BackgroundImage.reset();
  BackgImage = QStringLiteral("FondoTextura.png");
  BackgStyle = 0;
  LogoImage.reset();
  LogoQVXImage.clear();
  LogoQVXRect = TRect();
  ColorBackg = 0xD4D4D4;
  ColorTools = 0xE5EFEF;
  ColorPages = 0xF2E7C7;

  // The names given here are the ones ReadChild compares with when it picks an index.
  ApplyIndexDefaults(*MainIndex, {u"MainIndex", 182, 16, u"IdxContenido.png", {16, 64, 8, 24}, 0x39E3D5});
  ApplyIndexDefaults(*MediaIndex, {u"MediaIndex", 210, 24, u"IdxAnimac.png", {16, 64, 8, 24}, 0xEFE2A0});
  ApplyIndexDefaults(*AutoEvaIndex, {u"AutoEvaIndex", 226, 24, u"IdxExamen.png", {16, 64, 8, 24}, 0x287FFD});
  ApplyIndexDefaults(*DictionIndex, {u"DictionIndex", 182, 24, u"IdxDiccionario.png", {16, 128, 8, 24}, 0xFD1616});
  // These fields exist only in TStyleDictIndex, out of reach of ApplyIndexDefaults.
  DictionIndex->PanelColor = 0xF87878;
  DictionIndex->EditBorder = 0;
  DictionIndex->EditBackgn = clInfoBk;
  DictionIndex->EditColor = 0;
  DictionIndex->TextColor = 0xFFFFFF;
  DictionIndex->PanelBorder = 0;
  DictionIndex->PanelBrdSize = 0;

  // The page content is a TStyleWindBackgnd and not an index, so it cannot go through
  // ApplyIndexDefaults and is filled by hand.
  PageContent->BackInfo.SizeLT = {16, 20};
  PageContent->BackInfo.SizeLB = {16, 16};
  PageContent->BackInfo.SizeRT = {27, 20};
  PageContent->BackInfo.SizeRB = {27, 16};
  PageContent->BackInfo.StRect = {16, 20, 34, 16};
  PageContent->BackInfo.BkRect = {6, 6, 6, 10};
  PageContent->BackInfo.BkType = 0;
  PageContent->SetName(QStringLiteral("PageContent"));
  PageContent->BackgndImage = QStringLiteral("Contenido.png");
  PageContent->ClientRect = {15, 19, 27, 14};

  // The tool bars have no SetDefaults call above. They share one background rectangle and differ
  // only in the image.
  const std::pair<TStyleToolBar*, const char16_t*> bars[] = {{ToolFind.get(), u"ToolFind.png"},
                                                             {ToolInsert.get(), u"ToolInsert.png"},
                                                             {ToolZoom.get(), u"ToolZoom.png"},
                                                             {ToolSound.get(), u"ToolSound.png"}};
  for (const auto& [bar, image] : bars) {
    bar->BackgRect = {9, 2, 52, 8};
    bar->BackgImage = QString::fromUtf16(image);
  }
}

// Returns false only when the package yields no stream for the entry; the built-in skin is then in
// place. A true result does not prove that the text was read, since a caught Exception also ends
// in true.
bool TStyleList::LoadFromFileList(TFileList* package, const QString& entryName) {
  ResetDefaults();
  // Without a package an empty stream is read, so that case takes the same path and keeps the
  // defaults.
  std::unique_ptr<TMemoryStream> stream =
      package != nullptr ? package->ExtractStream(entryName) : std::make_unique<TMemoryStream>();
  if (!stream) return false;
  try {
    // The exception can come when part of the text has already been applied, which is why the
    // handler resets a second time. Only Exception is caught here; other types pass to the caller.
    LoadFromStream(stream.get());
  } catch (const Exception&) {
    // A damaged style text (its compressed body, or an entry outside the package) is no skin: the built-in
    // one stands.
    ResetDefaults();
  }
  // Has to wait until the stream is read, as both the style number and the image name may come
  // from it. Styles 0 and 1 are painted without an image, so nothing is loaded for them.
  if (BackgStyle != 0 && BackgStyle != 1) {
    BackgroundImage = package != nullptr ? package->GetImage(BackgImage) : nullptr;
    // With an image in place the plain colour is switched off. If the image is missing, the style
    // falls back to 0 and ColorBackg keeps its value: a skin with style 5 and no usable image is
    // painted in its plain colour.
    if (BackgroundImage) ColorBackg = clNone;
    else BackgStyle = 0;
  }
  if (!LogoQVXImage.isEmpty() && package != nullptr) LogoImage = package->GetImage(LogoQVXImage);
  return true;
}

// Drops the result, so a caller that must know whether the entry was found has to call
// LoadFromFileList itself.
void TStyleList::LoadFromFile(const QString& entryName) { LoadFromFileList(SkinPackage, entryName); }

// Paints the part of a larger background that lies behind one window. left and top give the
// window's place within the reference area, while drawing goes to the window's own origin, so
// neighbouring windows show matching pieces of one picture.
void TStyleList::PaintBackground(Graphics* graphics, HWND window, int left, int top, int width, int height) {
  if (graphics == nullptr) return;
  // The reference area is the client area of the parent, or of the window itself if it has no
  // parent. If it cannot be read, an empty rectangle is used. It is a lambda so that styles which
  // do not need the size skip the window calls.
  const auto reference = [window] {
    TRect client;
    HWND parent = window != nullptr ? GetParent(window) : nullptr;
    if (!GetClientRect(parent != nullptr ? parent : window, &client)) client = TRect();
    return client;
  };
  switch (BackgStyle) {
    case 1:
      // Style 1 paints nothing, so whatever is already on the surface remains.
      return;
    case 3:
      if (BackgroundImage) {
        const TRect area = reference();
        // The frame is laid out for the whole reference area and shifted back by the window's
        // place: for a child at (100, 50) in an 800 by 600 parent, the layout starts at (-100,
        // -50). DrawCenter and DrawFrame work from this layout, so Layout has to come first.
        BackInfo.Layout(BackgroundImage.get(), static_cast<float>(-left), static_cast<float>(-top),
                        static_cast<float>(area.Right), static_cast<float>(area.Bottom));
        BackInfo.DrawCenter(graphics, BackgroundImage.get());
        BackInfo.DrawFrame(graphics, BackgroundImage.get());
      }
      return;
    case 4:
      if (BackgroundImage) {
        const TRect area = reference();
        const int w = area.Width();
        const int h = area.Height();
        const int iw = static_cast<int>(BackgroundImage->GetWidth());
        const int ih = static_cast<int>(BackgroundImage->GetHeight());
        // Stretches the image over the whole reference area and draws only this window's share.
        // With a 400 pixel wide image and an 800 wide area, a window at left = 100 and 200 wide
        // takes source x = 50 and a source width of 100 - 1 = 99. If the area is empty, MulDiv
        // returns -1 instead of dividing by zero.
        graphics->DrawImage(BackgroundImage.get(), Gdiplus::Rect(0, 0, width, height), MulDiv(left, iw, w),
                            MulDiv(top, ih, h), MulDiv(width, iw, w) - 1, MulDiv(height, ih, h) - 1, UnitPixel);
      }
      return;
    case 5:
      if (BackgroundImage) {
        const auto iw = static_cast<uint32_t>(BackgroundImage->GetWidth());
        const auto ih = static_cast<uint32_t>(BackgroundImage->GetHeight());
        // Guards the two remainders below, which would divide by zero.
        if (iw == 0 || ih == 0) return;
        TextureBrush brush(BackgroundImage.get(), WrapModeTile);
        // Shifts the tile pattern so that it runs on from the parent. With an image 64 wide and
        // left = 150, the remainder is 22, so the brush moves by -22 and the window's first column
        // shows image column 22, just as column 150 would in a pattern starting at 0.
        brush.TranslateTransform(-static_cast<REAL>(static_cast<uint32_t>(left) % iw),
                                 -static_cast<REAL>(static_cast<uint32_t>(top) % ih));
        graphics->FillRectangle(&brush, Gdiplus::Rect(0, 0, width, height));
      }
      return;
    default:
      // clNone keeps its own bits when resolved, as the class library resolves it: white.
      graphics->Clear(Color(ColorBackg == clNone ? 0xFFFFFFFF : ColorToArgb(ColorBackg, 255)));
      return;
  }
}

// ----- the factory -----

std::unique_ptr<TBaseObject> CreateStyleByClassName(const QString& className) {
  // Names must equal the GetClassName results, hence "TStylePlayer" for the video player below.
  // Objects made here have no name yet, and the caller owns them.
  if (className == u"TStyleButton") return std::make_unique<TStyleButton>();
  if (className == u"TStyleTrackBar") return std::make_unique<TStyleTrackBar>();
  if (className == u"TStyleObject") return std::make_unique<TStyleObject>();
  if (className == u"TStyleControl") return std::make_unique<TStyleControl>();
  if (className == u"TStylePlayer") return std::make_unique<TStyleVideoPlayer>();
  if (className == u"TStyleAudioPlayer") return std::make_unique<TStyleAudioPlayer>();
  if (className == u"TStyleBackground") return std::make_unique<TStyleBackground>();
  if (className == u"TStyleWindBackgnd") return std::make_unique<TStyleWindBackgnd>();
  if (className == u"TStyleBookIndex") return std::make_unique<TStyleBookIndex>();
  if (className == u"TStyleMainPanel") return std::make_unique<TStyleMainPanel>();
  if (className == u"TStyleToolPanel") return std::make_unique<TStyleToolPanel>();
  if (className == u"TStyleToolBar") return std::make_unique<TStyleToolBar>();
  if (className == u"TStyleButtonBar") return std::make_unique<TStyleButtonBar>();
  if (className == u"TStyleList") return std::make_unique<TStyleList>();
  // Unknown names give null, so the caller has to test the result. Classes such as TStyleToolTips
  // or TStyleClockWindow are not in the list; TStyleList reads their blocks into members it
  // already has.
  return nullptr;
}

// Call this before reading any stream that has to create style objects by class name.
void RegisterStyleClasses() { SetStyleFactory(&CreateStyleByClassName); }
