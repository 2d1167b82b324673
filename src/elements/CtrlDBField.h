// TCtrlDBField: the base of every page element read from the book database.
//
// An element keeps its identity in the database (block, element and placement codes, set by the block's
// element factory), reads its element row and its placement row from the block's element query, may read a
// property block from the element's content blob, may draw a frame shared through the process-wide frame
// cache, and may embed a native control between Attach and Detach. A click on an element with a target
// posts a command to its owner window: 111 (show a page) before 115 (open an element).
//
// Coordinates are page units (unzoomed pixels); the embedded control is placed in host pixels with the
// viewport's origin and zoom. The frame belongs to the cache; the embedded control to the element.
#pragma once

#include "common/ListObject.h"
#include "page/BookElement.h"

#include <QString>

#include <memory>

class TCtrlMarco;
class TIBSQL;
class TStream;
class TMemoryStream;

namespace Gdiplus {
class Image;
}

class TCtrlDBField : public TBookElement {
 public:
  explicit TCtrlDBField(int elementType);
  ~TCtrlDBField() override;

  // --- Operations added by database elements ---
  // Makes the embedded control, or null for elements without one.
  virtual std::unique_ptr<TWinControl> CreateControl(TComponent* owner);
  virtual void AfterAttach();
  void LoadPlacement(TIBSQL& query) override;
  void LoadElement(TIBSQL& query) override;
  // Reads the property block from the content blob of the current row.
  virtual void LoadContent(TIBSQL& query);
  // For elements that read their property block before their element row: takes the row's options first,
  // so that the block is read in the code page they name (the UTF-8 option).
  void LoadContentBeforeElement(TIBSQL& query);
  virtual void ApplyPlacementFlags(uint32_t flags);
  virtual void ApplyElementOptions(uint16_t options);

  // --- Overrides ---
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // One property block (a compressed text container) at the stream's position.
  void LoadFromStream(TStream* stream) override;
  void LoadFromFile(const QString& path) override;
  void SetVisible(bool value) override;
  void UpdateControlBounds() override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  void PaintControl(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void PaintControlOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void Resize(int width, int height) override;
  TRect GetBoundsRect() const override;
  // Only an element that can react (a click target, a hint, or edit mode) takes the mouse.
  bool ContainsPoint(int x, int y) const override;
  // Rectangles that only touch count as intersecting.
  bool IntersectsRect(const TRect& rect) const override;
  TRect GetHitRect() const override;
  void GetFrameMargins(TPoint& topLeft, TPoint& bottomRight) const override;
  void SetViewport(int originX, int originY, float zoom) override;

  // --- Clicks and commands ---
  // Posts 111 with LlamaBlq, else 115 with LlamaEle; false without an owner window or a target.
  bool RunClickAction();
  // Posts {this, code, parameter, 0} to the owner window; nothing without one.
  void PostCommand(int code, intptr_t parameter);
  // Posts 141 with a heap copy of the text (freed by whoever handles the command).
  void PostScriptCall(const QString& text);

  // Takes the frame of the code from the frame cache (null: no frame).
  void SetFrameCode(int code);
  // The picture of the picture element (type 1) with the code, or null. The look-up statement is closed
  // again before the picture is returned.
  static std::unique_ptr<Gdiplus::Image> LoadImageByCode(int elementCode);

  const QString& GetElementName() const { return FElementName; }
  const QString& GetPath() const { return FPath; }
  int GetFrameCode() const { return FFrameCode; }
  TCtrlMarco* GetFrame() const { return FFrame; }
  int GetLlamaEle() const { return FLlamaEle; }
  void SetLlamaEle(int value) { FLlamaEle = value; }
  int GetLlamaBlq() const { return FLlamaBlq; }
  void SetLlamaBlq(int value) { FLlamaBlq = value; }
  int GetViewportX() const { return FViewportX; }
  int GetViewportY() const { return FViewportY; }
  bool GetTakeFocus() const { return FTakeFocus; }
  bool GetOptionBit0() const { return FOptionBit0; }
  bool GetUtf8Content() const { return FUtf8Content; }
  TWinControl* GetControl() const { return FControl.get(); }

 protected:
  std::unique_ptr<TWinControl> FControl;
  TCtrlMarco* FFrame = nullptr;  // owned by the frame cache
  QString FElementName;
  int32_t FFrameCode = 0;
  int32_t FLlamaEle = 0;
  int32_t FLlamaBlq = 0;
  int32_t FViewportX = 0;
  int32_t FViewportY = 0;
  bool FTakeFocus = false;
  bool FOptionBit0 = false;
  bool FUtf8Content = false;
  QString FPath;
};

// The last element of the list, searching from the last item, of the class T (or derived) whose element
// name equals the name exactly; null without a list or a match.
template <typename T>
T* FindElementByName(const TListObject* list, const QString& name) {
  if (!list) return nullptr;
  for (int i = list->Count() - 1; i >= 0; --i) {
    auto* element = dynamic_cast<T*>(list->GetItem(i));
    if (element && element->GetElementName() == name) return element;
  }
  return nullptr;
}
