// The skin: the look of the viewer's own windows, as a tree of style objects read from the entry
// "Estilos.prj" of the skin's image package.
//
// TStyleList holds one style object per part of the interface (the page background, the index and
// dictionary windows, the main and tool panels, the drop-down tool bars, tool tips, the clock, the input
// dialogs, the note viewer and finder, the audio and video players) plus the skin-wide background, colours
// and logo. Each style holds picture names of the skin package, positions, sizes, colours, frames
// (TBackInfo) and fonts (TTextFont), reads them from its block of the style text and hands them to the
// windows and controls built from it. Styles are only read: no style class writes its keys.
//
// Reading rules of every style class: keys are compared exactly (letter case included); a class takes its
// own keys, a class with a frame then offers the key to the frame ("BackInfo." keys), and the rest goes to
// the parent class, ending with "Name". Child blocks are recognised by class name and/or block name and read
// into the existing child, so keys a block does not mention keep their values; other blocks are skipped.
// A style's Name is given by its owner; a "Name" key renames it, and the owner still finds it by the block.
//
// One TStyleList exists per process, StyleList (page/CtrlCommon.h); the skin loader (page/MainStyleList.h)
// replaces it on every skin switch, and windows read their styles from it when they build themselves.
// Coordinates are client pixels of the window being built. User-interface thread only.
#pragma once

#include "common/Background.h"
#include "common/ListObject.h"
#include "common/TextFont.h"
#include "platform/win32/WinTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Gdiplus {
class Graphics;
class Image;
}  // namespace Gdiplus

class TCtrlButton;
class TCtrlObject;
class TCtrlOwnerWindow;
class TCtrlTrackBar;
class TFileList;

// Alignment values of TStyleObject.
enum : int32_t {
  saLeft = 1,
  saCenter = 2,
  saRight = 4,
  saTop = 16,
  saVCenter = 32,
  saBottom = 64,
};

// ---------------------------------------------------------------------------------------------------------
// Single controls and button bars

class TStyleBase : public TBaseObject {};

// A placed thing: a distance from the left, centre or right and from the top, middle or bottom of its
// container.
class TStyleObject : public TStyleBase {
 public:
  explicit TStyleObject(const QString& name = QString());
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  // Moves the control to the position CalcPosition gives for a container of that size.
  virtual void PlaceControl(TCtrlObject* control, int width, int height) const;
  // The position inside a container of width × height: HorzAlign 2 gives w / 2 + Left, 4 gives w − Left,
  // any other Left; VertAlign 32 gives h / 2 + Top, 64 gives h − Top, any other Top (halves truncate).
  virtual void CalcPosition(int& x, int& y, int width, int height) const;

  int32_t Left = 0;
  int32_t Top = 0;
  int32_t VertAlign = saTop;
  int32_t HorzAlign = saLeft;
};

class TStyleControl : public TStyleObject {
 public:
  explicit TStyleControl(const QString& name = QString());
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  int32_t Width = 0;   // 0 or less: the control's own width
  int32_t Height = 0;  // 0 or less: the control's own height
  QString ImageFile;   // the control's picture in the skin package
};

class TStyleButton : public TStyleControl {
 public:
  explicit TStyleButton(const QString& name = QString());
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  // The interface text whose key is the style's Name; empty when there is none.
  QString GetHint() const;
  // Gives the button its picture (ImageFile); nothing else of the style.
  void ApplyTo(TCtrlButton* button) const;
  // A new button named, placed at (Left, Top) whatever the alignment, with the style's command, picture,
  // hint, background flag and colour, registered with the window (which owns it from then on).
  TCtrlButton* CreateButton(TCtrlOwnerWindow* window) const;

  int32_t Action = 0;       // the command the button sends
  bool DrawBack = false;    // fill Background behind the picture while hot or pressed
  TColor Background = 0;
};

class TStyleTrackBar : public TStyleControl {
 public:
  explicit TStyleTrackBar(const QString& name = QString());
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  // The bar's glyph count, orientation and sizes, its pictures from SkinPackage (ImageFile the track,
  // ThumbFile the thumb), then Width and Height when above 0.
  void ApplyTo(TCtrlTrackBar* bar) const;

  QString ThumbFile;
  int32_t MinSize = 0;
  int32_t MaxSize = 0;
  int32_t NumGlyphs = 1;
  bool HorzBar = false;
};

// One button of a drop-down tool bar.
class TStyleButtonBar : public TStyleBase {
 public:
  explicit TStyleButtonBar(const QString& name = QString());
  TStyleButtonBar(const QString& name, int32_t action, const QString& imageFile);
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  QString ImageFile;
  int32_t Action = 0;
  bool DrawBack = false;
  TColor Background = 0;
};

// A style with a list of items (TStyleButtonBar objects, in display order). A child block of class
// "TListObject" named "CtrlList" replaces all the items, in the file's order.
class TStyleCtrlList : public TStyleBase {
 public:
  TStyleCtrlList();
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;

  TListObject* CtrlList() const { return FCtrlList.get(); }
  // The item at the index as a tool-bar button, or null.
  TStyleButtonBar* Item(int index) const;

 private:
  std::unique_ptr<TListObject> FCtrlList;
};

class TStyleToolBar : public TStyleCtrlList {
 public:
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  // Margins between the bar's edges and its buttons, also the edges of its background picture's frame.
  TRect BackgRect;
  QString BackgImage;
};

class TStyleToolFind : public TStyleToolBar {
 public:
  TStyleToolFind();
  QString GetClassName() const override;
};

class TStyleToolInsert : public TStyleToolBar {
 public:
  TStyleToolInsert();
  QString GetClassName() const override;
};

class TStyleToolZoom : public TStyleToolBar {
 public:
  TStyleToolZoom();
  QString GetClassName() const override;
};

class TStyleToolSound : public TStyleToolBar {
 public:
  TStyleToolSound();
  QString GetClassName() const override;
};

class TStyleCtrlContent : public TStyleCtrlList {
 public:
  TStyleCtrlContent();  // named "CtrlContent"
  QString GetClassName() const override;
};

// ---------------------------------------------------------------------------------------------------------
// Whole windows

class TStyleBackground : public TStyleBase {
 public:
  TStyleBackground();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  QString BackgndImage;    // the window's background picture
  QString BackgPattern;    // texture picture of the frame's centre
  float BackgPattAng = 0;  // its rotation, degrees
  TBackInfo BackInfo;      // nine-slice frame of the background picture
};

class TStyleWindBackgnd : public TStyleBackground {
 public:
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  QString HorzBarImage = QStringLiteral("HorzBar01.bmp");
  QString VertBarImage = QStringLiteral("VertBar01.bmp");
  int32_t BackMode = 3;  // kept with the style; no window reads it
  TRect ClientRect;      // margins of the client area inside the frame
};

class TStyleBookIndex : public TStyleWindBackgnd {
 public:
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  TColor NormalColor = 0;
  TColor SelectColor = 0;
  TColor ShadowColor = 0;
};

class TStyleDictIndex : public TStyleBookIndex {
 public:
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;

  int32_t PanelBrdSize = 0;
  TColor PanelColor = 0;
  TColor PanelBorder = 0;
  TColor EditBorder = 0;
  TColor EditBackgn = 0;
  TColor EditColor = 0;
  TColor TextColor = 0;
};

// A style whose children are read by block name alone, whatever the block's class.
class TStyleNamedChildren : public TStyleBase {
 public:
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;

 protected:
  // Registers a child (owned by the subclass) under its name.
  template <typename T>
  T* Own(std::unique_ptr<T>& slot, const QString& name) {
    slot = std::make_unique<T>(name);
    FChildren.emplace_back(name, slot.get());
    return slot.get();
  }
  // The child made under that name (a "Name" key that renamed it since does not count).
  TBaseObject* FindChildByName(const QString& name) const;

 private:
  std::vector<std::pair<QString, TBaseObject*>> FChildren;  // in the declaration order
};

// The book's main button panel.
class TStyleMainPanel : public TStyleNamedChildren {
 public:
  TStyleMainPanel();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  virtual void SetDefaults();

  // The eight buttons in their order.
  std::vector<TStyleButton*> Buttons() const;
  TStyleButton* FindButton(const QString& name) const;

  std::unique_ptr<TStyleButton> BtnBookIndex, BtnBookMedia, BtnBookDiction, BtnBookAutoEva, BtnHistPrev,
      BtnHistNext, BtnPagePrev, BtnPageNext;
  QString Logotype;
  int32_t Height = 0;
};

// The book's tool panel.
class TStyleToolPanel : public TStyleNamedChildren {
 public:
  TStyleToolPanel();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  virtual void SetDefaults();

  // The eleven buttons in their order.
  std::vector<TStyleButton*> Buttons() const;
  TStyleButton* FindButton(const QString& name) const;

  std::unique_ptr<TStyleButton> BtnClose, BtnMinim, BtnEdit, BtnClock, BtnFind, BtnInsert, BtnZoom, BtnHelp,
      BtnHome, BtnMail, BtnSound;
  int32_t Width = 0;
};

// The audio player bar.
class TStyleAudioPlayer : public TStyleNamedChildren {
 public:
  TStyleAudioPlayer();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  virtual void SetDefaults();

  int32_t LeftEdgeWidth = 0;   // left edge piece of the background picture (no key)
  int32_t RightEdgeWidth = 0;  // right edge piece; the position bar ends this far from the right (no key)
  std::unique_ptr<TStyleTrackBar> BarPosition, BarSound;
  std::unique_ptr<TStyleButton> BtnPlay, BtnStop, BtnPause, BtnClose;
  QString BackgImage;  // drawn in three pieces
};

// The video player and movie window (its class-name text is "TStylePlayer").
class TStyleVideoPlayer : public TStyleNamedChildren {
 public:
  TStyleVideoPlayer();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  virtual void SetDefaults();

  // A new picture of BMaskImage from SkinPackage, owned by the caller; null when the package lacks it.
  std::unique_ptr<Gdiplus::Image> GetMaskImage() const;

  std::unique_ptr<TStyleTrackBar> BarPosition, BarSound;
  std::unique_ptr<TStyleButton> BtnClose, BtnPopup, BtnMaximize, BtnRestore, BtnArrange, BtnStretch, BtnOpen,
      BtnBack, BtnPrev, BtnPlay, BtnStop, BtnPause, BtnNext, BtnForw, BtnTimes;
  std::unique_ptr<TStyleObject> Title, ClockPos, ClockLen;
  TColor TitleColor = 0;
  TColor ClockColor = 0;
  TColor BackgColor = 0;
  // The frame metrics the movie window takes over ("BackInfo.Left" ... "BackInfo.BotRight"): the top and
  // bottom values are the heights of its control bars, the bottom-right value the room right of its
  // position bar. Not a TBackInfo.
  int32_t FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
  int32_t FrameTopLeft = 0, FrameBotLeft = 0, FrameTopRight = 0, FrameBotRight = 0;
  QString BackgImage;  // the frame picture
  QString InactImage;  // its inactive form
  QString BMaskImage;  // the mask of the window's shape
};

// One tool-tip balloon.
class TStyleToolTip : public TStyleBase {
 public:
  explicit TStyleToolTip(const QString& name = QString());
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void SetBackInfo(const TBackInfo& info) { BackInfo = info; }

  TBackInfo BackInfo;
  QString BackgImage;
  TPoint HotPoint;  // the balloon's tip
};

// The four balloons (by the direction they open in) and their font.
class TStyleToolTips : public TStyleBase {
 public:
  TStyleToolTips();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void SetDefaults();

  std::unique_ptr<TStyleToolTip> LeftDown, RightDown, LeftTop, RightTop;
  std::unique_ptr<TTextFont> Font;
  bool AntiAlias = false;
};

class TStyleClockMinim : public TStyleBase {
 public:
  TStyleClockMinim();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  virtual void SetDefaults();

  TBackInfo BackInfo;
  TSize Size;
  TPoint ElapsedPos;  // where the elapsed time is written
  TPoint FinishPos;   // where the finish time is written
  std::unique_ptr<TTextFont> TextFont;
  std::unique_ptr<TTextFont> TimeFont;
  QString BackgImage;
  bool PaintText = false;
};

class TStyleClockWindow : public TStyleClockMinim {
 public:
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void SetDefaults() override;

  TPoint HotPoint;  // the two points the clock draws its hand from
  TPoint OrgPoint;
  TColor ArrowColor = 0;
};

class TStyleInputDialog : public TStyleBase {
 public:
  TStyleInputDialog();
  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  virtual void SetDefaults();

  QString BackgImage;
  std::unique_ptr<TTextFont> TitleFont;
  std::unique_ptr<TTextFont> LabelFont;
  std::unique_ptr<TTextFont> EditFont;
  TPoint TitlePos;
  TColor SelBckColor = 0;  // selection background
  TColor NormalColor = 0;
  TColor DisablColor = 0;
  TColor SelectColor = 0;
  TBackInfo BackInfo;
};

class TStyleShowPostit : public TStyleInputDialog {
 public:
  QString GetClassName() const override;
  void SetDefaults() override;
};

class TStyleFindPostit : public TStyleInputDialog {
 public:
  QString GetClassName() const override;
  void SetDefaults() override;
};

// ---------------------------------------------------------------------------------------------------------
// The skin

class TStyleList : public TBaseObject {
 public:
  // Every member with its constructor values; nothing of ResetDefaults.
  TStyleList();
  ~TStyleList() override;

  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;

  // The whole skin back to its built-in values.
  void ResetDefaults();
  // ResetDefaults, then the style text of the package's entry (a missing entry, a text without the
  // container magic or without a "TStyleList" block leaves the built-in skin), then the background picture
  // (when BackgStyle is neither 0 nor 1; found, ColorBackg becomes clNone; missing, BackgStyle becomes 0)
  // and the logo picture. True (a package always gives a stream).
  bool LoadFromFileList(TFileList* package, const QString& entryName);
  // LoadFromFileList of SkinPackage: for the skin the name is an entry of the installed package, not a path.
  void LoadFromFile(const QString& entryName) override;
  // Paints the skin background under an area of width × height whose top left corner lies at (left, top)
  // in the client area of the window's parent (the reference area; the window's own client area when it
  // has no parent); the graphics' origin is that corner. BackgStyle 1 paints nothing; 3 the picture as a
  // nine-slice frame over the reference area; 4 the picture scaled to the reference area; 5 the picture
  // tiled from the reference area's corner; 3, 4 and 5 without a picture nothing; any other value clears
  // to ColorBackg.
  void PaintBackground(Gdiplus::Graphics* graphics, HWND window, int left, int top, int width, int height);

  std::unique_ptr<TStyleVideoPlayer> VideoPlayer;
  std::unique_ptr<TStyleAudioPlayer> AudioPlayer;
  std::unique_ptr<TStyleBookIndex> MainIndex;
  std::unique_ptr<TStyleBookIndex> MediaIndex;
  std::unique_ptr<TStyleBookIndex> AutoEvaIndex;
  std::unique_ptr<TStyleDictIndex> DictionIndex;
  std::unique_ptr<TStyleWindBackgnd> PageContent;
  std::unique_ptr<TStyleMainPanel> BookMainPanel;
  std::unique_ptr<TStyleToolPanel> BookToolPanel;
  std::unique_ptr<TStyleToolFind> ToolFind;
  std::unique_ptr<TStyleToolInsert> ToolInsert;
  std::unique_ptr<TStyleToolZoom> ToolZoom;
  std::unique_ptr<TStyleToolSound> ToolSound;
  std::unique_ptr<TStyleToolTips> ToolTips;
  std::unique_ptr<TStyleClockMinim> ClockMinim;
  std::unique_ptr<TStyleClockWindow> ClockWindow;
  std::unique_ptr<TStyleInputDialog> InputDialog;
  std::unique_ptr<TStyleShowPostit> ShowPostit;
  std::unique_ptr<TStyleFindPostit> FindPostit;
  std::unique_ptr<TStyleCtrlContent> CtrlContent;
  std::unique_ptr<Gdiplus::Image> BackgroundImage;  // the picture of BackgImage, after a load that found it
  std::unique_ptr<Gdiplus::Image> LogoImage;        // the picture of LogoQVXImage, after a load that found it
  QString LogoQVXImage;
  TRect LogoQVXRect;
  QString BackgImage;
  int32_t BackgStyle = 0;
  TColor ColorBackg = 0;
  TColor ColorTools = 0;
  TColor ColorPages = 0;
  TBackInfo BackInfo;  // nine-slice frame of the background picture for BackgStyle 3
};

// The style factory: a new, unnamed style of the class, or null for any other name ("TStylePlayer" makes
// a TStyleVideoPlayer). The class-name factory asks it for the names it does not know itself.
std::unique_ptr<TBaseObject> CreateStyleByClassName(const QString& className);
// Installs CreateStyleByClassName as the class-name factory's style tier (InitControlResources does).
void RegisterStyleClasses();
