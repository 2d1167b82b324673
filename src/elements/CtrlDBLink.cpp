/*
 * Gives page elements the behaviour of links and draws two kinds of them, a text label and a
 * framed area. Hovering sets FOver, a press arms FPressed, and the click action runs only when an
 * armed press is released over the element. The looks are kept in arrays of three values, one for
 * each state, and painting picks the index from the current state, or a fixed one in edit mode.
 * The same arrays are saved and read under keys that end in the state digit. A label relies on
 * UpdateLayout before Paint, since the text format and the room for the border are set there.
 */
#include "elements/CtrlDBLink.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

using namespace Gdiplus;

namespace {

// Guards the arrays of three in the accessors that take a state: setters ignore a state outside 0
// to 2, and getters return a fixed value for it.
bool InState(int state) { return state >= 0 && state <= 2; }

template <class T, class V>
bool SetState(std::array<T, 3>& values, int state, V value) {
  // The value is converted to the stored type before it is compared, so the test is made on what
  // would really be kept. True means that something changed, which lets a caller skip SetChanged
  // when nothing did.
  if (!InState(state) || values[size_t(state)] == T(value)) return false;
  values[size_t(state)] = T(value);
  return true;
}

// The state digit of a per-state key with the prefix ("BorderColor1" -> 1); -1 for any other key.
int StateOfKey(const QString& key, QStringView prefix) {
  // The length must be exactly one more than the prefix, so "BorderColor" and "BorderColor12" are
  // both refused before the digit is looked at.
  if (key.size() != prefix.size() + 1 || !key.startsWith(prefix)) return -1;
  const QChar digit = key.back();
  return digit >= u'0' && digit <= u'2' ? digit.unicode() - u'0' : -1;
}

// The reverse of StateOfKey: "BorderWidth" and 2 give "BorderWidth2". It holds for single digits
// only.
QString StateKey(QStringView prefix, int state) { return prefix.toString() + QChar(u'0' + state); }

}  // namespace

// Falls back to the system's hand while HandCursor is not set. That one is a shared system cursor,
// so nobody has to destroy it.
HCURSOR LinkCursor() { return HandCursor != nullptr ? HandCursor : LoadCursorW(nullptr, IDC_HAND); }

// ---- Link base -------------------------------------------------------------------------------------------

bool TCtrlDBLinkObj::MouseMove(int x, int y) {
  // The old value is kept so that the result is true only when the pointer enters or leaves, not
  // on each move inside.
  const bool was = FOver;
  FOver = HasTarget() && ContainsPoint(x, y);
  // A held press keeps the link cursor even after the pointer has left the element, for coming
  // back and releasing there still runs the action.
  SetCursor(FOver || FPressed ? LinkCursor() : ArrowCursor);
  return FOver != was;
}

// A press only arms the link; the action waits for MouseUp, so sliding off before the release
// cancels it.
bool TCtrlDBLinkObj::MouseDown(int x, int y) {
  if (HasTarget() && ContainsPoint(x, y)) {
    SetCursor(LinkCursor());
    FPressed = true;
    return true;
  }
  return TCtrlDBField::MouseDown(x, y);
}

bool TCtrlDBLinkObj::MouseUp(int x, int y) {
  bool result = TCtrlDBField::MouseUp(x, y);
  if (FPressed && ContainsPoint(x, y)) {
    RunClickAction();
    result = true;
  }
  // Cleared wherever the release happens, otherwise a press that slid off would fire on a later
  // release over the element.
  FPressed = false;
  return result;
}

// ---- Three-state link ------------------------------------------------------------------------------------

TCtrlDBLinkDyn::TCtrlDBLinkDyn(int elementType) : TCtrlDBLinkObj(elementType) {}

// The keys are written grouped by state, BorderColor0 to VertOffset0, then those ending in 1 and
// 2. Reading finds each by its name, so the order carries no meaning.
void TCtrlDBLinkDyn::WriteProperties(TProjectStream* writer) {
  TCtrlDBLinkObj::WriteProperties(writer);
  for (int s = 0; s < 3; ++s) {
    writer->WriteColor(StateKey(u"BorderColor", s), FBorderColor[size_t(s)]);
    writer->WriteInteger(StateKey(u"BorderWidth", s), FBorderWidth[size_t(s)]);
    writer->WriteInteger(StateKey(u"BorderAlpha", s), FBorderAlpha[size_t(s)]);
    writer->WriteInteger(StateKey(u"HorzOffset", s), FHorzOffset[size_t(s)]);
    writer->WriteInteger(StateKey(u"VertOffset", s), FVertOffset[size_t(s)]);
  }
}

// Each prefix is tried in turn and s keeps the digit of the one that fits: "HorzOffset2" ends in
// SetHorzOffset with state 2. A key with no match, or with a digit above 2, goes on to the base
// class. A new property needs a line here as well as in WriteProperties.
void TCtrlDBLinkDyn::ReadProperty(const QString& key, const QString& value) {
  int s;
  if ((s = StateOfKey(key, u"BorderColor")) >= 0) SetBorderColor(s, ParseColorValue(value));
  else if ((s = StateOfKey(key, u"BorderWidth")) >= 0) SetBorderWidth(s, ParseIntValue(value));
  else if ((s = StateOfKey(key, u"BorderAlpha")) >= 0) SetBorderAlpha(s, ParseIntValue(value));
  else if ((s = StateOfKey(key, u"HorzOffset")) >= 0) SetHorzOffset(s, ParseIntValue(value));
  else if ((s = StateOfKey(key, u"VertOffset")) >= 0) SetVertOffset(s, ParseIntValue(value));
  else TCtrlDBLinkObj::ReadProperty(key, value);
}

void TCtrlDBLinkDyn::LoadElement(TIBSQL& query) {
  TCtrlDBLinkObj::LoadElement(query);
  LoadContent(query);
}

// A state out of range gives grey here and zero from the width, alpha and offset getters below.
TColor TCtrlDBLinkDyn::GetBorderColor(int state) const {
  return InState(state) ? TColor(FBorderColor[size_t(state)]) : TColor(0x808080);
}
// The result of SetState is not used, so these border and offset setters do not call SetChanged,
// unlike the setters of the label.
void TCtrlDBLinkDyn::SetBorderColor(int state, TColor value) { SetState(FBorderColor, state, value); }
int TCtrlDBLinkDyn::GetBorderWidth(int state) const { return InState(state) ? FBorderWidth[size_t(state)] : 0; }
void TCtrlDBLinkDyn::SetBorderWidth(int state, int value) { SetState(FBorderWidth, state, value); }
int TCtrlDBLinkDyn::GetBorderAlpha(int state) const { return InState(state) ? FBorderAlpha[size_t(state)] : 0; }
void TCtrlDBLinkDyn::SetBorderAlpha(int state, int value) { SetState(FBorderAlpha, state, value); }
int TCtrlDBLinkDyn::GetHorzOffset(int state) const { return InState(state) ? FHorzOffset[size_t(state)] : 0; }
void TCtrlDBLinkDyn::SetHorzOffset(int state, int value) { SetState(FHorzOffset, state, value); }
int TCtrlDBLinkDyn::GetVertOffset(int state) const { return InState(state) ? FVertOffset[size_t(state)] : 0; }
void TCtrlDBLinkDyn::SetVertOffset(int state, int value) { SetState(FVertOffset, state, value); }

// ---- Label -----------------------------------------------------------------------------------------------

TCtrlDBLabel::TCtrlDBLabel()
    : TCtrlDBLinkDyn(11),
      FFont(std::make_unique<TTextFont>(PageSettings().DefFontFace, PageSettings().DefFontsize)),
      FFormat(StringFormat::GenericTypographic()->Clone()) {
  // The label draws its own borders from the values of each state, so it sets the inherited border
  // size to zero.
  SetBrdSize(0);
}

TCtrlDBLabel::~TCtrlDBLabel() = default;

QString TCtrlDBLabel::GetClassName() const { return QStringLiteral("TCtrlDBLabel"); }

// Each key here has its counterpart in ReadProperty, and the names do not always follow the
// fields: BackTrans holds FTransparent.
void TCtrlDBLabel::WriteProperties(TProjectStream* writer) {
  TCtrlDBLinkDyn::WriteProperties(writer);
  writer->WriteString(QStringLiteral("Text"), FText);
  writer->WriteInteger(QStringLiteral("VertAlign"), FVertAlign);
  writer->WriteInteger(QStringLiteral("HorzAlign"), FHorzAlign);
  writer->WriteBool(QStringLiteral("AutoSize"), FAutoSize);
  writer->WriteBool(QStringLiteral("SingleLine"), FSingleLine);
  writer->WriteBool(QStringLiteral("AntiAlias"), FAntiAlias);
  writer->WriteBool(QStringLiteral("ClipRect"), FClipRect);
  writer->WriteRect(QStringLiteral("Borders"), FBorders);
  for (int s = 0; s < 3; ++s) {
    writer->WriteInteger(StateKey(u"TextAlpha", s), FTextAlpha[size_t(s)]);
    writer->WriteInteger(StateKey(u"BackAlpha", s), FBackAlpha[size_t(s)]);
    writer->WriteBool(StateKey(u"BackTrans", s), FTransparent[size_t(s)]);
    writer->WriteColor(StateKey(u"TextColor", s), FTextColor[size_t(s)]);
    writer->WriteColor(StateKey(u"BackColor", s), FBackColor[size_t(s)]);
  }
  // The font is written as a nested block and not as a plain key, so it comes back through
  // ReadChild.
  FFont->WriteBlock(writer);
}

// The plain keys are compared as a whole, so "TextColor1" is not taken for "Text". Values pass
// through the setters, so stored data gets the same state check and change test as a call from
// code.
void TCtrlDBLabel::ReadProperty(const QString& key, const QString& value) {
  int s;
  if (key == u"Text") SetText(DecodeTextValue(value));
  else if (key == u"VertAlign") SetVertAlign(ParseIntValue(value));
  else if (key == u"HorzAlign") SetHorzAlign(ParseIntValue(value));
  else if (key == u"AutoSize") SetAutoSize(ParseBoolValue(value));
  else if (key == u"SingleLine") SetSingleLine(ParseBoolValue(value));
  else if (key == u"AntiAlias") SetAntiAlias(ParseBoolValue(value));
  else if (key == u"ClipRect") SetClipRect(ParseBoolValue(value));
  else if (key == u"Borders") SetBorders(ParseRectValue(value));
  else if ((s = StateOfKey(key, u"TextAlpha")) >= 0) SetTextAlpha(s, ParseIntValue(value));
  else if ((s = StateOfKey(key, u"BackAlpha")) >= 0) SetBackAlpha(s, ParseIntValue(value));
  else if ((s = StateOfKey(key, u"BackTrans")) >= 0) SetTransparent(s, ParseBoolValue(value));
  else if ((s = StateOfKey(key, u"TextColor")) >= 0) SetTextColor(s, ParseColorValue(value));
  else if ((s = StateOfKey(key, u"BackColor")) >= 0) SetBackColor(s, ParseColorValue(value));
  else TCtrlDBLinkDyn::ReadProperty(key, value);
}

void TCtrlDBLabel::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TTextFont") {
    FFont->ReadBlock(stream);
    // Another font changes the measured size of the text, so the label is marked changed.
    SetChanged(true);
  } else {
    TCtrlDBLinkDyn::ReadChild(stream, className, name);
  }
}

// In edit mode the look depends only on whether there is a target, 1 with and 0 without, and so
// does not react to the pointer. Paint uses the result as an array index without a check, so it
// has to stay within 0 to 2.
int TCtrlDBLabel::PaintState() const {
  if (IsEditMode()) return HasTarget() ? 1 : 0;
  return CurrentState();
}

void TCtrlDBLabel::UpdateLayout(Graphics* g) {
  int flags = FFormat->GetFormatFlags();
  // A negative mode of the label's own means that the page's default applies. Values other than 0
  // and 1 leave the direction flag as it was.
  const int bidi = GetBiDiMode() >= 0 ? GetBiDiMode() : PageSettings().DefBiDiMode;
  if (bidi == 0) flags &= ~StringFormatFlagsDirectionRightToLeft;
  else if (bidi == 1) flags |= StringFormatFlagsDirectionRightToLeft;
  if (FSingleLine) flags |= StringFormatFlagsNoWrap;
  else flags &= ~StringFormatFlagsNoWrap;
  // With LineLimit GDI+ leaves out a last line that does not fit completely; clearing it lets such
  // a line show in part.
  flags &= ~StringFormatFlagsLineLimit;
  // The format is the label's own clone of GenericTypographic, so changing it here does not touch
  // the shared GDI+ object.
  FFormat->SetFormatFlags(flags);
  // 1 is centred and 2 is the far edge; any other stored number falls back to the near edge.
  const auto alignment = [](int value) {
    return value == 1 ? StringAlignmentCenter : value == 2 ? StringAlignmentFar : StringAlignmentNear;
  };
  FFormat->SetLineAlignment(alignment(FVertAlign));
  FFormat->SetAlignment(alignment(FHorzAlign));

  // The widest border of the three states is used for the size and for the text position, so
  // neither depends on which state is showing.
  FWidestBorder = std::max({FBorderWidth[0], FBorderWidth[1], FBorderWidth[2]});
  if (FAutoSize) {
    // In 64 bits: stored borders and widths may be anything, and the size is held within the pixel range.
    const int64_t w = FWidestBorder;
    std::unique_ptr<Bitmap> screen;
    std::unique_ptr<Graphics> own;
    // Text can only be measured with a graphics, so a layout called without one measures on a
    // bitmap of a single pixel.
    if (g == nullptr) {
      screen = std::make_unique<Bitmap>(1, 1, PixelFormat32bppARGB);
      own = std::make_unique<Graphics>(screen.get());
      g = own.get();
    }
    RectF box;
    // The text wraps at the present width less the border on both sides, while a height of 0 sets
    // no limit downward. FTrimmedLength keeps line breaks at the end of the text from adding empty
    // lines to the height.
    g->MeasureString(FText, FTrimmedLength, FFont->GetFont(), RectF(0, 0, REAL(FWidth - 2 * w), 0), FFormat.get(),
                     &box);
    const auto pixels = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    // The added 1 makes room for the fraction cut off by trunc: a measured width of 57.3 with a
    // border of 2 and margins of 3 on each side gives 57 + 1 + 4 + 6 = 68.
    SetWidth(pixels(int64_t(std::trunc(box.Width)) + 1 + 2 * w + FBorders.Left + FBorders.Right));
    SetHeight(pixels(int64_t(std::trunc(box.Height)) + 1 + 2 * w + FBorders.Top + FBorders.Bottom));
  }
  TCtrlDBLinkDyn::UpdateLayout(g);
}

void TCtrlDBLabel::Paint(Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  if (g == nullptr) return;
  const int s = PaintState();
  const size_t i = size_t(s);
  // The state's offset moves border, background and text together; the size and the stored
  // position stay as they are.
  REAL x = REAL(PaintLeft(originX)) + REAL(FHorzOffset[i]);
  REAL y = REAL(PaintTop(originY)) + REAL(FVertOffset[i]);
  REAL w = REAL(FWidth);
  REAL h = REAL(FHeight);
  if (FBorderWidth[i] != 0) {
    Pen pen(Color(ColorToArgb(FBorderColor[i], FBorderAlpha[i])), REAL(FBorderWidth[i]));
    // An inset pen keeps its whole thickness inside the rectangle, within the room that the text
    // leaves for the widest border.
    pen.SetAlignment(PenAlignmentInset);
    g->DrawRectangle(&pen, x, y, w + 1, h + 1);
  }
  // Every state leaves the widest border's room, so the text does not move when the state changes.
  const REAL b = REAL(FWidestBorder);
  // With a widest border of 3, a label of 100 by 40 keeps 94 by 34 inside, even in a state whose
  // own border is 1 or 0.
  x += b;
  y += b;
  w -= 2 * b;
  h -= 2 * b;
  // Remembered so that the smoothing chosen for this label does not carry over to what is drawn
  // next on the same graphics.
  const TextRenderingHint hint = g->GetTextRenderingHint();
  if (FAntiAlias) g->SetTextRenderingHint(TextRenderingHintAntiAlias);
  if (!FTransparent[i]) {
    SolidBrush back(Color(ColorToArgb(FBackColor[i], FBackAlpha[i])));
    g->FillRectangle(&back, x, y, w + 1, h + 1);
  }
  // The margins are taken off after the background is filled, so they show the background colour
  // and only the text moves inward.
  x += REAL(FBorders.Left);
  y += REAL(FBorders.Top);
  w -= REAL(FBorders.Left) + REAL(FBorders.Right);
  h -= REAL(FBorders.Top) + REAL(FBorders.Bottom);
  // An auto-sized label was fitted to its text by UpdateLayout, so clipping applies only to a
  // fixed size.
  const bool clip = FClipRect && !FAutoSize;
  // The graphics' own state keeps the clip as it was, whatever transform the view has set.
  GraphicsState saved = 0;
  if (clip) {
    saved = g->Save();
    g->IntersectClip(RectF(x, y, w, h));
  }
  SolidBrush text(Color(ColorToArgb(FTextColor[i], FTextAlpha[i])));
  g->DrawString(FText, FTrimmedLength, FFont->GetFont(), RectF(x, y, w, h), FFormat.get(), &text);
  if (clip) g->Restore(saved);
  if (FAntiAlias) g->SetTextRenderingHint(hint);
}

void TCtrlDBLabel::PaintControlOffscreen(Graphics* g, int originX, int originY, uint16_t layer) {
  TCtrlDBLinkDyn::PaintControlOffscreen(g, originX, originY, layer);
}

bool TCtrlDBLabel::HitTest(int x, int y) const { return TCtrlDBLinkDyn::HitTest(x, y); }

void TCtrlDBLabel::SetText(const QString& text) {
  FText = text;
  SetChanged(true);
  // Line breaks at the end are left out of the length used for measuring and drawing but stay in
  // FText, so saving writes the text unchanged: "Hi\r\n" has 4 characters and a trimmed length of
  // 2. Spaces at the end still count.
  int n = int(text.size());
  while (n > 0 && (text[n - 1] == u'\r' || text[n - 1] == u'\n')) --n;
  FTrimmedLength = n;
}

// Only a real change marks the label, and the same holds for the simple setters that follow. The
// number is stored without a range check, since UpdateLayout has a fallback for unknown ones.
void TCtrlDBLabel::SetVertAlign(int value) {
  if (value != FVertAlign) { FVertAlign = value; SetChanged(true); }
}
void TCtrlDBLabel::SetHorzAlign(int value) {
  if (value != FHorzAlign) { FHorzAlign = value; SetChanged(true); }
}
void TCtrlDBLabel::SetAutoSize(bool value) {
  if (value != FAutoSize) { FAutoSize = value; SetChanged(true); }
}
void TCtrlDBLabel::SetSingleLine(bool value) {
  if (value != FSingleLine) { FSingleLine = value; SetChanged(true); }
}
void TCtrlDBLabel::SetAntiAlias(bool value) {
  if (value != FAntiAlias) { FAntiAlias = value; SetChanged(true); }
}
void TCtrlDBLabel::SetClipRect(bool value) {
  if (value != FClipRect) { FClipRect = value; SetChanged(true); }
}
void TCtrlDBLabel::SetBorders(const TRect& value) {
  // The four sides are compared one by one, so assigning equal margins does not mark the label
  // changed.
  if (value.Left == FBorders.Left && value.Top == FBorders.Top && value.Right == FBorders.Right &&
      value.Bottom == FBorders.Bottom)
    return;
  FBorders = value;
  SetChanged(true);
}

// For a state out of range the getters from here on describe a plain label: black text, full
// opacity and a transparent background in the button face colour.
TColor TCtrlDBLabel::GetTextColor(int state) const { return InState(state) ? FTextColor[size_t(state)] : 0; }
void TCtrlDBLabel::SetTextColor(int state, TColor value) {
  // SetState returns false for an equal value and for a bad state, so neither marks the label
  // changed; the other setters by state work the same way.
  if (SetState(FTextColor, state, value)) SetChanged(true);
}
TColor TCtrlDBLabel::GetBackColor(int state) const { return InState(state) ? FBackColor[size_t(state)] : clBtnFace; }
void TCtrlDBLabel::SetBackColor(int state, TColor value) {
  if (SetState(FBackColor, state, value)) SetChanged(true);
}
int TCtrlDBLabel::GetTextAlpha(int state) const { return InState(state) ? FTextAlpha[size_t(state)] : 255; }
void TCtrlDBLabel::SetTextAlpha(int state, int value) {
  if (SetState(FTextAlpha, state, value)) SetChanged(true);
}
int TCtrlDBLabel::GetBackAlpha(int state) const { return InState(state) ? FBackAlpha[size_t(state)] : 255; }
void TCtrlDBLabel::SetBackAlpha(int state, int value) {
  if (SetState(FBackAlpha, state, value)) SetChanged(true);
}
bool TCtrlDBLabel::GetTransparent(int state) const { return InState(state) ? FTransparent[size_t(state)] : true; }
void TCtrlDBLabel::SetTransparent(int state, bool value) {
  if (SetState(FTransparent, state, value)) SetChanged(true);
}

// ---- Link area -------------------------------------------------------------------------------------------

TCtrlDBLink::TCtrlDBLink() : TCtrlDBLinkDyn(7) { SetLayerMask(uint16_t(LayerMask() | clLayerTop)); }

QString TCtrlDBLink::GetClassName() const { return QStringLiteral("TCtrlDBLink"); }

// The constructor adds clLayerTop to the layer mask, so that the area can take part in the top
// pass too. For a given value of FOver just one layer passes the test below, so the frame is not
// drawn twice.
void TCtrlDBLink::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr) return;
  // The hover frame is drawn in the top pass only, so it lies above every other control.
  if (layer != (FOver ? clLayerTop : clLayerMiddle)) return;
  // These starting values are those of edit mode: state 1 with a line of 1 and no offset, so an
  // area whose stored border is 0 can still be seen and selected while editing.
  int state = 1, width = 1, dx = 0, dy = 0;
  if (!IsEditMode()) {
    state = CurrentState();
    width = FBorderWidth[size_t(state)];
    dx = FHorzOffset[size_t(state)];
    dy = FVertOffset[size_t(state)];
  }
  // Returning here is needed because GDI+ draws a pen of width 0 as a thin line and not as
  // nothing.
  if (width == 0) return;
  // The pen keeps its default centred alignment, so a thick frame lies half outside the area,
  // unlike the inset border of a label.
  Pen pen(Color(ColorToArgb(FBorderColor[size_t(state)], FBorderAlpha[size_t(state)])), REAL(width));
  // Stored offsets may be anything: the frame's corner is held within the pixel range.
  const auto pixels = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  // The corner is summed in 64 bits before it is clamped; in plain int a large stored offset could
  // overflow before the clamp saw it.
  g->DrawRectangle(&pen, pixels(int64_t(FLeft) - originX + dx), pixels(int64_t(FTop) - originY + dy), FWidth,
                   FHeight);
}

void TCtrlDBLink::UpdateLayout(Graphics* g) { TCtrlDBLinkDyn::UpdateLayout(g); }

void TCtrlDBLink::LoadElement(TIBSQL& query) { TCtrlDBLinkDyn::LoadElement(query); }
