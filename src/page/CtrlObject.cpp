#include "page/CtrlObject.h"

#include "common/PictureUtils.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/CtrlOwner.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace Gdiplus;

TCtrlObject::TCtrlObject() : FBackBrush(std::make_unique<SolidBrush>(Color(0xFF000000))) {
  // The setters keep the anchor points in step: PosLT = (0, 0), PosRB = Dimen = (80, 20).
  SetLeft(0);
  SetTop(0);
  SetWidth(80);
  SetHeight(20);
  FChanged = true;
  SetBackground(clBtnFace);
}

TCtrlObject::~TCtrlObject() {
  // A list that still points at this control as its hot one must not route the mouse to freed memory.
  if (auto* list = dynamic_cast<TCtrlList*>(List())) list->ForgetControl(this);
  if (FOwnerWindow) {
    TCtrlOwnerWindow* window = FOwnerWindow;
    FOwnerWindow = nullptr;
    window->RemoveControl(this, false);
  }
}

QString TCtrlObject::GetClassName() const { return QStringLiteral("TCtrlObject"); }

void TCtrlObject::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  writer->WriteInteger(QStringLiteral("Anchors"), FAnchors);
  writer->WritePoint(QStringLiteral("PosLT"), FPosLT);
  writer->WritePoint(QStringLiteral("PosRB"), FPosRB);
  writer->WriteSize(QStringLiteral("Dimen"), FDimen);
  writer->WriteInteger(QStringLiteral("BrdSize"), FBrdSize);
  writer->WriteBool(QStringLiteral("TabStop"), FTabStop);
  writer->WriteColor(QStringLiteral("Background"), FBackground);
  writer->WriteInteger(QStringLiteral("BackgAlpha"), FBackgAlpha);
  writer->WriteBool(QStringLiteral("Locked"), FLocked);
  writer->WriteBool(QStringLiteral("Enabled"), FEnabled);
  writer->WriteString(QStringLiteral("Hint"), GetHint());
  writer->WriteBool(QStringLiteral("ShowHint"), GetShowHint());
  writer->WriteInteger(QStringLiteral("BiDiMode"), FBiDiMode);
}

void TCtrlObject::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Anchors") {
    SetAnchors(ParseIntValue(value));
  } else if (key == u"PosLT") {
    FPosLT = ParsePointValue(value);
  } else if (key == u"PosRB") {
    FPosRB = ParsePointValue(value);
  } else if (key == u"Dimen") {
    FDimen = ParseSizeValue(value);
  } else if (key == u"BrdSize") {
    SetBrdSize(ParseIntValue(value));
  } else if (key == u"TabStop") {
    SetTabStop(ParseBoolValue(value));
  } else if (key == u"Background") {
    SetBackground(ParseColorValue(value));
  } else if (key == u"BackgAlpha") {
    SetBackgAlpha(ParseIntValue(value));
  } else if (key == u"Locked") {
    SetLocked(ParseBoolValue(value));
  } else if (key == u"Enabled") {
    SetEnabled(ParseBoolValue(value));
  } else if (key == u"Hint") {
    SetHint(DecodeTextValue(value));
  } else if (key == u"ShowHint") {
    SetShowHint(ParseBoolValue(value));
  } else if (key == u"BiDiMode") {
    SetBiDiMode(ParseIntValue(value));
  } else {
    TBaseObject::ReadProperty(key, value);
  }
}

// --- Property setters ---

// Positions and sizes come from database rows and stored blocks and may be anything: their sums are
// worked out in 64 bits and held within the pixel range.

void TCtrlObject::SetLeft(int value) {
  if (value == FLeft) return;
  FLeft = value;
  FPosLT.X = value;
  FPosRB.X = ClampToInt(int64_t(FLeft) + FWidth);
  FChanged = true;
}

void TCtrlObject::SetTop(int value) {
  if (value == FTop) return;
  FTop = value;
  FPosLT.Y = value;
  FPosRB.Y = ClampToInt(int64_t(FTop) + FHeight);
  FChanged = true;
}

void TCtrlObject::SetWidth(int value) {
  if (value == FWidth) return;
  FWidth = value;
  FDimen.cx = value;
  FPosRB.X = ClampToInt(int64_t(FLeft) + FWidth);
  FChanged = true;
}

void TCtrlObject::SetHeight(int value) {
  if (value == FHeight) return;
  FHeight = value;
  FDimen.cy = value;
  FPosRB.Y = ClampToInt(int64_t(FTop) + FHeight);
  FChanged = true;
}

namespace {
template <typename T>
void StoreChanged(T& field, T value, bool& changed) {
  if (field == value) return;
  field = value;
  changed = true;
}
}  // namespace

void TCtrlObject::SetAnchors(int32_t value) { StoreChanged(FAnchors, value, FChanged); }
void TCtrlObject::SetBrdSize(int value) { StoreChanged(FBrdSize, value, FChanged); }
void TCtrlObject::SetBackground(TColor value) { StoreChanged(FBackground, value, FChanged); }
void TCtrlObject::SetBackgAlpha(int value) { StoreChanged(FBackgAlpha, value, FChanged); }
void TCtrlObject::SetVertFlip(bool value) { StoreChanged(FVertFlip, value, FChanged); }
void TCtrlObject::SetHorzFlip(bool value) { StoreChanged(FHorzFlip, value, FChanged); }
void TCtrlObject::SetRotation(int value) { StoreChanged(FRotation, value, FChanged); }
void TCtrlObject::SetBiDiMode(int value) { StoreChanged(FBiDiMode, value, FChanged); }

void TCtrlObject::SetHint(const QString& value) {
  FHint = value;
  if (!value.isEmpty()) FShowHint = true;
}

// --- Virtual operations ---

void TCtrlObject::SetEnabled(bool value) {
  FEnabled = value;
  FChanged = true;
}

void TCtrlObject::SetVisible(bool value) { FVisible = value; }

void TCtrlObject::SetOwnerWindow(TCtrlOwnerWindow* window) {
  if (window == FOwnerWindow) return;
  // The control stays linked to the list that owns it: a window's register clears only a List link that
  // names the register itself and sets one only when the control has none.
  if (FOwnerWindow) FOwnerWindow->RemoveControl(this, false);
  FOwnerWindow = window;
  if (window) window->InsertControl(this);
}

QString TCtrlObject::GetHint() const { return FHint; }

bool TCtrlObject::GetShowHint() const { return FShowHint && !GetHint().isEmpty(); }

void TCtrlObject::ReleaseCache() {}

void TCtrlObject::Paint(Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  // BrdSize rings of a raised border: light top and left, dark bottom and right. Nothing is filled.
  if (!g) return;  // a container without a drawing target (a window whose device context has none)
  // Ring i has its left edge at x = a + i, its top at y = b + i, its right at x = a + Width - 1 - i and its
  // bottom at y = b + Height - 1 - i. Positions and sizes are stored values and may be anything, so the
  // edges are worked out in 64 bits.
  const int64_t a = int64_t(FLeft) - originX;
  const int64_t b = int64_t(FTop) - originY;
  const int64_t right = a + FWidth - 1;
  const int64_t bottom = b + FHeight - 1;
  // From ring max(Width, Height) on, every line lies outside the control's rectangle: a stored border
  // size beyond that (a damaged block) only draws outside the control.
  const int64_t rings = std::min<int64_t>(FBrdSize, std::max({FWidth, FHeight, 0}));
  if (rings <= 0) return;
  // Only the rings with an edge inside the visible area (a pixel more for the pen) are drawn: a large
  // control with a large border would otherwise draw up to two thousand million rings.
  RectF visible;
  if (g->GetVisibleClipBounds(&visible) != Ok || !std::isfinite(visible.X + visible.Width) ||
      !std::isfinite(visible.Y + visible.Height))
    return;  // nothing can be seen through a degenerate transform
  const int64_t x0 = int64_t(std::floor(visible.X)) - 1, x1 = int64_t(std::ceil(visible.X + visible.Width)) + 1;
  const int64_t y0 = int64_t(std::floor(visible.Y)) - 1, y1 = int64_t(std::ceil(visible.Y + visible.Height)) + 1;
  std::pair<int64_t, int64_t> spans[4] = {{x0 - a, x1 - a}, {y0 - b, y1 - b}, {right - x1, right - x0},
                                          {bottom - y1, bottom - y0}};
  std::sort(std::begin(spans), std::end(spans));
  // The lines are level or upright, so cutting their ends to the visible area keeps what shows of them,
  // and the drawing layer never gets coordinates far outside the picture.
  const auto cx = [&](int64_t x) { return float(std::clamp(x, x0, x1)); };
  const auto cy = [&](int64_t y) { return float(std::clamp(y, y0, y1)); };
  int64_t next = 0;  // the first ring not drawn yet
  for (const auto& [first, last] : spans) {
    for (int64_t i = std::max(first, next); i <= last && i < rings; ++i) {
      const int64_t l = a + i, t = b + i, r = right - i, d = bottom - i;
      g->DrawLine(LightBorderPen, cx(l), cy(d), cx(l), cy(t));
      g->DrawLine(LightBorderPen, cx(l), cy(t), cx(r), cy(t));
      g->DrawLine(DarkBorderPen, cx(l), cy(d), cx(r), cy(d));
      g->DrawLine(DarkBorderPen, cx(r), cy(d), cx(r), cy(t));
    }
    next = std::max(next, last + 1);
  }
}

void TCtrlObject::PaintOffscreen(Graphics* g, int originX, int originY, uint16_t layer) {
  Paint(g, originX, originY, layer);
}

void TCtrlObject::Invalidate() {
  FChanged = true;
  if (FVisible && FHost) FHost->Invalidate();
}

void TCtrlObject::UpdateControlBounds() {}

bool TCtrlObject::Attach(TComponent* /*owner*/, TWinControl* host) {
  FHost = host;
  FBackBrush->SetColor(Color(ColorToArgb(FBackground, FBackgAlpha)));
  return true;
}

void TCtrlObject::Detach() {}

void TCtrlObject::ExtendReadyDeadline(uint32_t* /*deadline*/) {}

void TCtrlObject::PaintControl(Graphics* g, int originX, int originY, uint16_t layer) {
  if (FChanged) {
    UpdateLayout(g);
    FChanged = false;
  }
  Paint(g, originX, originY, layer);
}

void TCtrlObject::PaintControlOffscreen(Graphics* g, int originX, int originY, uint16_t layer) {
  if (FChanged) {
    UpdateLayout(g);
    FChanged = false;
  }
  PaintOffscreen(g, originX, originY, layer);
}

void TCtrlObject::PaintSelection(Graphics* g, int originX, int originY) {
  if (!g) return;
  const TRect r = GetHitRect();
  const float x = static_cast<float>(int64_t(r.Left) - originX - 1);
  const float y = static_cast<float>(int64_t(r.Top) - originY - 1);
  const float w = static_cast<float>(int64_t(r.Right) - r.Left + 1);
  const float h = static_cast<float>(int64_t(r.Bottom) - r.Top + 1);
  g->DrawRectangle(DotPen, x, y, w, h);
  const PointF handles[8] = {{x, y},         {x + w, y},         {x, y + h},         {x + w, y + h},
                             {x, y + h / 2}, {x + w, y + h / 2}, {x + w / 2, y}, {x + w / 2, y + h}};
  for (const PointF& p : handles) g->FillRectangle(BlackBrush, p.X - 2, p.Y - 2, 5.0f, 5.0f);
}

void TCtrlObject::UpdateLayout(Graphics* /*g*/) {
  if (FWidth < 1) SetWidth(1);
  if (FHeight < 1) SetHeight(1);
  FChanged = false;
}

void TCtrlObject::UpdateLayoutNow() {
  // Layout only measures; a graphics over a small bitmap stands in for the screen's device context.
  Bitmap bmp(1, 1, PixelFormat32bppARGB);
  Graphics g(&bmp);
  UpdateLayout(&g);
}

void TCtrlObject::UpdateLayoutAfterResize() { UpdateLayoutNow(); }

void TCtrlObject::MoveTo(int x, int y) {
  if (FLocked) return;
  FLeft = x;
  FTop = y;
}

void TCtrlObject::Resize(int width, int height) {
  if (FLocked) return;
  FWidth = width;
  FHeight = height;
  UpdateLayoutAfterResize();
}

TRect TCtrlObject::GetUpdateRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }

TRect TCtrlObject::GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }

bool TCtrlObject::HitTest(int x, int y) const { return FVisible && FEnabled && ContainsPoint(x, y); }

bool TCtrlObject::ContainsPoint(int x, int y) const {
  const TRect r = GetHitRect();
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

bool TCtrlObject::LiesWithin(const TRect& rect) const {
  const TRect r = GetHitRect();
  return r.Left >= rect.Left && r.Right <= rect.Right && r.Top >= rect.Top && r.Bottom <= rect.Bottom;
}

bool TCtrlObject::IntersectsSpan(const TPoint& a, const TPoint& b) const {
  const int minX = std::min(a.X, b.X), maxX = std::max(a.X, b.X);
  const int minY = std::min(a.Y, b.Y), maxY = std::max(a.Y, b.Y);
  const TRect r = GetHitRect();
  return !(r.Left >= maxX || r.Right < minX || r.Top >= maxY || r.Bottom < minY);
}

bool TCtrlObject::IntersectsRect(const TRect& rect) const {
  TRect dummy;
  return IntersectRect(dummy, Bounds(FLeft, FTop, FWidth, FHeight), rect);
}

TRect TCtrlObject::GetHitRect() const { return GetBoundsRect(); }

void TCtrlObject::GetFrameMargins(TPoint& topLeft, TPoint& bottomRight) const {
  topLeft = TPoint{};
  bottomRight = TPoint{};
}

int TCtrlObject::EdgeAt(int x, int y) const {
  const TRect r = GetHitRect();
  const auto near = [](int a, int b) { return std::abs(a - b) < 3; };
  if (near(x, r.Left)) {
    if (near(y, r.Top)) return edLeft | edTop;
    if (near(y, r.Bottom)) return edLeft | edBottom;
    return (r.Top < y && y < r.Bottom) ? edLeft : edNone;
  }
  if (near(x, r.Right)) {
    if (near(y, r.Top)) return edRight | edTop;
    if (near(y, r.Bottom)) return edRight | edBottom;
    return (r.Top < y && y < r.Bottom) ? edRight : edNone;
  }
  if (r.Left < x && x < r.Right) {
    if (near(y, r.Top)) return edTop;
    if (near(y, r.Bottom)) return edBottom;
  }
  return edNone;
}

void TCtrlObject::SetViewport(int /*originX*/, int /*originY*/, float /*zoom*/) {}

bool TCtrlObject::MouseMove(int /*x*/, int /*y*/) { return false; }
bool TCtrlObject::MouseDown(int /*x*/, int /*y*/) { return false; }
bool TCtrlObject::MouseUp(int /*x*/, int /*y*/) { return false; }
bool TCtrlObject::Animate(uint32_t /*milliseconds*/) { return false; }
bool TCtrlObject::ValidateInput(TStrings*) { return true; }
void TCtrlObject::MouseDblClick(int /*x*/, int /*y*/) {}
bool TCtrlObject::AddScore(double& /*maximum*/, double& /*obtained*/) { return true; }

namespace {
// What is left of a container's extent after a position and a size, in the pixel range.
int Remainder(int extent, int position, int size) { return ClampToInt(int64_t(extent) - position - size); }
}  // namespace

void TCtrlObject::StoreAnchors(int width, int height) {
  FDimen = TSize{FWidth, FHeight};
  if (FAnchors & akLeft) {
    FPosLT.X = FLeft;
    if (FAnchors & akRight) FPosRB.X = Remainder(width, FLeft, FWidth);
  } else if (FAnchors & akRight) {
    FPosRB.X = Remainder(width, FLeft, FWidth);
  }
  if (FAnchors & akTop) {
    FPosLT.Y = FTop;
    if (FAnchors & akBottom) FPosRB.Y = Remainder(height, FTop, FHeight);
  } else if (FAnchors & akBottom) {
    FPosRB.Y = Remainder(height, FTop, FHeight);
  }
}

void TCtrlObject::ApplyAnchors(int width, int height) {
  FWidth = FDimen.cx;
  FHeight = FDimen.cy;
  if (FAnchors & akLeft) {
    FLeft = FPosLT.X;
    if (FAnchors & akRight) FWidth = Remainder(width, FPosLT.X, FPosRB.X);
  } else if (FAnchors & akRight) {
    FLeft = Remainder(width, FDimen.cx, FPosRB.X);
  } else {
    // Division rounds toward zero, as the stored layouts expect.
    FLeft = ClampToInt((int64_t(width) - FDimen.cx) / 2);
  }
  if (FAnchors & akTop) {
    FTop = FPosLT.Y;
    if (FAnchors & akBottom) FHeight = Remainder(height, FPosLT.Y, FPosRB.Y);
  } else if (FAnchors & akBottom) {
    FTop = Remainder(height, FDimen.cy, FPosRB.Y);
  } else {
    FTop = ClampToInt((int64_t(height) - FDimen.cy) / 2);
  }
  FChanged = true;
}

void TCtrlObject::OffsetAnchors(int dx, int dy) {
  // A band placed at any offset the page row holds moves its controls' anchors that far, within the range.
  FPosLT.X = ClampToInt(int64_t(FPosLT.X) + dx);
  FPosLT.Y = ClampToInt(int64_t(FPosLT.Y) + dy);
  FPosRB.X = ClampToInt(int64_t(FPosRB.X) + dx);
  FPosRB.Y = ClampToInt(int64_t(FPosRB.Y) + dy);
}

void TCtrlObject::ReservedHook() {}
void TCtrlObject::Stop() {}
void TCtrlObject::Play() {}

void TCtrlObject::MakeUniqueName(TListObject* list) {
  const QString base = GetClassName();
  if (!list) {
    SetName(base);
    return;
  }
  for (int n = 1;; ++n) {
    const QString name = base + QString::number(n);
    if (!list->Exists(name)) {
      SetName(name);
      return;
    }
  }
}

void TCtrlObject::KeyDown(WORD& /*key*/) {}
void TCtrlObject::KeyPress(QChar& /*key*/) {}
void TCtrlObject::DoEnter() {}
void TCtrlObject::DoExit() {}

bool TCtrlObject::IsEditMode() const {
  const auto* list = dynamic_cast<const TEditList*>(List());
  return list && list->EditMode();
}

TCtrlObject* TCtrlObject::FindSiblingAt(int x, int y) const {
  if (!List()) return nullptr;
  for (int i = List()->Count() - 1; i >= 0; --i) {
    auto* ctrl = dynamic_cast<TCtrlObject*>(List()->GetItem(i));
    if (ctrl && ctrl->HitTest(x, y)) return ctrl;
  }
  return nullptr;
}
