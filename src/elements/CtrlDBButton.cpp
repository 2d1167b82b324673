/*
 * Shows one of several pictures according to the mouse and runs an action when a press is released
 * inside the Client rectangle. ReadChild loads the pictures, UpdateLayout takes the size from them
 * and fills in a missing Client, and the mouse methods then keep FState and FPressed, from which
 * Paint picks the picture.
 */
#include "elements/CtrlDBButton.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// The picture index of a child block name "ImageFile0".."ImageFile3"; -1 for any other name.
int PictureIndexOf(const QString& name) {
  // Ten characters are the nine of the prefix and one digit: "ImageFile2" gives 2, while
  // "ImageFile12" fails on its length.
  if (name.size() != 10 || !name.startsWith(u"ImageFile")) return -1;
  const QChar digit = name.back();
  return digit >= u'0' && digit <= u'3' ? digit.unicode() - u'0' : -1;
}

bool IsUnset(const TRect& r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

}  // namespace

TCtrlDBButton::TCtrlDBButton() : TCtrlDBField(10) {}

TCtrlDBButton::~TCtrlDBButton() = default;

QString TCtrlDBButton::GetClassName() const { return QStringLiteral("TCtrlDBButton"); }

Image* TCtrlDBButton::Picture(int index) const {
  return index >= 0 && index < 4 ? FPictures[size_t(index)].get() : nullptr;
}

void TCtrlDBButton::WriteProperties(TProjectStream* writer) {
  TCtrlDBField::WriteProperties(writer);
  writer->WriteRect(u"Client", FClient);
  writer->WriteString(u"Action", FAction);
  // Writes the bytes each picture was read from, so saving does not encode it again. Empty places
  // are left out.
  for (int i = 0; i < 4; ++i)
    if (FPictures[size_t(i)] && FStreams[size_t(i)] != nullptr)
      WriteBufferObject(writer, FStreams[size_t(i)], QStringLiteral("ImageFile") + QChar(u'0' + i));
}

void TCtrlDBButton::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Client") FClient = ParseRectValue(value);
  else if (key == u"Action") FAction = DecodeTextValue(value);
  else TCtrlDBField::ReadProperty(key, value);
}

void TCtrlDBButton::ReadChild(TStream* stream, const QString& className, const QString& name) {
  const int index = className == u"TBufferObject" ? PictureIndexOf(name) : -1;
  if (index < 0) {
    TCtrlDBField::ReadChild(stream, className, name);
    return;
  }
  const size_t i = size_t(index);
  // The old picture goes together with the stream it owns, so the plain pointer to that stream is
  // cleared at once.
  FPictures[i].reset();
  FStreams[i] = nullptr;
  std::unique_ptr<TMemoryStream> bytes = ReadBufferObjectStream(stream);
  bytes->SetPosition(0);
  // Taken before the move, after which this method no longer owns the stream. It is stored only
  // when a picture was made, since no picture means no owner to keep the bytes alive.
  TMemoryStream* raw = bytes.get();
  FPictures[i] = CreateImageFromStream(std::move(bytes));
  if (FPictures[i]) FStreams[i] = raw;
  SetChanged(true);
}

void TCtrlDBButton::LoadElement(TIBSQL& query) { LoadContentBeforeElement(query); }

void TCtrlDBButton::UpdateLayout(Graphics* g) {
  // A button that lacks some pictures takes the largest of those it has; without any it keeps its place.
  int width = 0, height = 0;
  bool any = false;
  for (const auto& picture : FPictures) {
    if (!picture) continue;
    any = true;
    // The picture's size is unsigned, so it is capped before the cast to keep it from turning
    // negative.
    width = std::max(width, int(std::min<unsigned>(picture->GetWidth(), INT32_MAX)));
    height = std::max(height, int(std::min<unsigned>(picture->GetHeight(), INT32_MAX)));
  }
  if (any) {
    SetWidth(width);
    SetHeight(height);
  }
  TCtrlDBField::UpdateLayout(g);
  // Comes last because it needs the final size. Once filled in, Client no longer counts as unset
  // and does not follow a later change of size.
  if (IsUnset(FClient)) FClient = TRect{0, 0, FWidth, FHeight};
}

void TCtrlDBButton::Resize(int /*width*/, int /*height*/) {}

// Left and top count as inside, right and bottom do not: at FLeft 100 a Client from 0 to 40 takes
// x from 100 to 139.
bool TCtrlDBButton::InClient(int x, int y) const {
  const int64_t px = x, py = y;
  return int64_t(FLeft) + FClient.Left <= px && px < int64_t(FLeft) + FClient.Right &&
         int64_t(FTop) + FClient.Top <= py && py < int64_t(FTop) + FClient.Bottom;
}

bool TCtrlDBButton::ContainsPoint(int x, int y) const {
  // In edit mode the whole hit rectangle answers, so the button can be picked outside its Client
  // as well.
  if (!IsEditMode()) return InClient(x, y);
  const TRect r = GetHitRect();
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

void TCtrlDBButton::Paint(Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  if (g == nullptr) return;
  Image* picture = Picture(FState >= 0 && FState <= 3 ? FState : 0);
  if (picture != nullptr) g->DrawImage(picture, PaintLeft(originX), PaintTop(originY));
}

bool TCtrlDBButton::MouseMove(int x, int y) {
  const int was = FState;
  const bool inside = InClient(x, y);
  // FPressed lasts until the release, so dragging out shows the normal picture and coming back
  // shows the pressed one. The result is true only when the state changed.
  FState = inside && FPressed ? bsPressed : inside ? bsHot : bsNormal;
  return FState != was;
}

bool TCtrlDBButton::MouseDown(int x, int y) {
  if (!InClient(x, y)) return false;
  FState = bsPressed;
  FPressed = true;
  return true;
}

bool TCtrlDBButton::MouseUp(int x, int y) {
  // Cleared before the test, so a release outside also ends the press, without any action.
  FPressed = false;
  if (!InClient(x, y)) {
    FState = bsNormal;
    return false;
  }
  FState = bsHot;
  int code = FindButtonActionCode(FAction);
  // Code 0 runs the element's own click, and this setting turns code 140 into that. Other positive
  // codes are posted as commands; a negative one means the text is no known action and is sent as
  // a script call, unless it is empty.
  if (code == 140 && PageSettings().EvaluateType == 1) code = 0;
  if (code == 0) RunClickAction();
  else if (code > 0) PostCommand(code, 0);
  else if (!FAction.isEmpty()) PostScriptCall(FAction);
  return true;
}
