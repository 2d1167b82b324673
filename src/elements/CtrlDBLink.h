// The display elements that react to a click: the link base (hover and pressed state, the link cursor, the
// click that shows a page or opens an element), its three-state variant with a border and a text offset
// per state, the text label (element type 11) and the invisible link area (element type 7).
//
// States: 0 normal, 1 over (the pointer is on an element with a target), 2 pressed. Per-state keys are the
// prefix followed by the state digit ("BorderColor0", "VertOffset2").
#pragma once

#include "elements/CtrlDBField.h"
#include "platform/rtl/Types.h"
#include "platform/win32/Window.h"

#include <QString>

#include <array>
#include <memory>

class TTextFont;

namespace Gdiplus {
class StringFormat;
}

// The cursor shown over links: the program's pointing hand, or the system's while the program's cursor
// pictures cannot be made into cursors.
HCURSOR LinkCursor();

class TCtrlDBLinkObj : public TCtrlDBField {
 public:
  explicit TCtrlDBLinkObj(int elementType) : TCtrlDBField(elementType) {}

  // Over follows the pointer while the element has a target; true when over changed.
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  // A release inside after a press runs the element's click; pressed is cleared in every case.
  bool MouseUp(int x, int y) override;

  bool GetOver() const { return FOver; }
  bool GetPressed() const { return FPressed; }
  // A page or an element to show on click.
  bool HasTarget() const { return FLlamaBlq > 0 || FLlamaEle > 0; }

 protected:
  bool FOver = false;
  bool FPressed = false;
};

class TCtrlDBLinkDyn : public TCtrlDBLinkObj {
 public:
  explicit TCtrlDBLinkDyn(int elementType);

  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // The element row, then the property block of the content column.
  void LoadElement(TIBSQL& query) override;

  // Indexes outside 0..2: setters ignore them, getters answer 0x808080 for the colour and 0 otherwise.
  TColor GetBorderColor(int state) const;
  void SetBorderColor(int state, TColor value);
  int GetBorderWidth(int state) const;
  void SetBorderWidth(int state, int value);
  int GetBorderAlpha(int state) const;
  void SetBorderAlpha(int state, int value);
  int GetHorzOffset(int state) const;
  void SetHorzOffset(int state, int value);
  int GetVertOffset(int state) const;
  void SetVertOffset(int state, int value);

  // 2 pressed and over, 1 over, else 0.
  int CurrentState() const { return FPressed && FOver ? 2 : FOver ? 1 : 0; }

 protected:
  std::array<int32_t, 3> FBorderColor{0x808080, 0x808080, 0x808080};
  std::array<int32_t, 3> FBorderWidth{0, 1, 1};
  std::array<int32_t, 3> FBorderAlpha{255, 255, 255};
  std::array<int32_t, 3> FHorzOffset{0, 0, 0};
  std::array<int32_t, 3> FVertOffset{0, 0, 0};
};

class TCtrlDBLabel : public TCtrlDBLinkDyn {
 public:
  TCtrlDBLabel();
  ~TCtrlDBLabel() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TTextFont" block is read into the font.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void PaintControlOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // Sets up the string format; with AutoSize the size follows the measured text.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  bool HitTest(int x, int y) const override;

  const QString& GetText() const { return FText; }
  // Marks the label changed; the text is drawn and measured without its trailing CR and LF characters.
  void SetText(const QString& text);
  int GetTrimmedLength() const { return FTrimmedLength; }
  TTextFont* GetFont() const { return FFont.get(); }
  int GetVertAlign() const { return FVertAlign; }
  void SetVertAlign(int value);
  int GetHorzAlign() const { return FHorzAlign; }
  void SetHorzAlign(int value);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool GetSingleLine() const { return FSingleLine; }
  void SetSingleLine(bool value);
  bool GetAntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool value);
  bool GetClipRect() const { return FClipRect; }
  void SetClipRect(bool value);
  const TRect& GetBorders() const { return FBorders; }
  void SetBorders(const TRect& value);

  // Per state; out of range the getters answer 0 (text), clBtnFace (back), 255 (alphas) and true.
  TColor GetTextColor(int state) const;
  void SetTextColor(int state, TColor value);
  TColor GetBackColor(int state) const;
  void SetBackColor(int state, TColor value);
  int GetTextAlpha(int state) const;
  void SetTextAlpha(int state, int value);
  int GetBackAlpha(int state) const;
  void SetBackAlpha(int state, int value);
  bool GetTransparent(int state) const;
  void SetTransparent(int state, bool value);

  // The state the label shows: in edit mode 1 when it has a target.
  int PaintState() const;
  const Gdiplus::StringFormat* GetStringFormat() const { return FFormat.get(); }
  int GetWidestBorder() const { return FWidestBorder; }

 private:
  QString FText;
  std::unique_ptr<TTextFont> FFont;
  int32_t FVertAlign = 0;
  int32_t FHorzAlign = 0;
  bool FAutoSize = false;
  bool FSingleLine = false;
  bool FAntiAlias = true;
  bool FClipRect = false;
  std::array<TColor, 3> FTextColor{0, 0, 0};
  std::array<TColor, 3> FBackColor{clBtnFace, clBtnFace, clBtnFace};
  std::array<bool, 3> FTransparent{true, true, true};
  std::array<int32_t, 3> FTextAlpha{255, 255, 255};
  std::array<int32_t, 3> FBackAlpha{255, 255, 255};
  TRect FBorders{0, 0, 0, 0};
  int FTrimmedLength = 0;
  std::unique_ptr<Gdiplus::StringFormat> FFormat;
  int FWidestBorder = 0;
};

// An invisible clickable area: only its state frame shows, and while hovered the frame is drawn in the top
// layer pass, above every other control of the page.
class TCtrlDBLink : public TCtrlDBLinkDyn {
 public:
  TCtrlDBLink();

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void LoadElement(TIBSQL& query) override;
};
