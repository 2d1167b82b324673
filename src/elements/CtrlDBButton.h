// TCtrlDBButton (element type 10): a picture button on a page. It shows its picture for the state (normal,
// hot, pressed); only its Client rectangle reacts, and a click does what its Action says: "Ninguna" the
// element's own click (the page or element it names), "Corregir" the check of the page's exercises (or,
// with the evaluation setting 1, the element's own click), any other text a script call.
//
// Coordinates are page units; Client is relative to the element's top-left.
#pragma once

#include "elements/CtrlDBField.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <array>
#include <memory>

class TMemoryStream;

class TCtrlDBButton : public TCtrlDBField {
 public:
  enum : int32_t { bsNormal = 0, bsHot = 1, bsPressed = 2 };

  TCtrlDBButton();
  ~TCtrlDBButton() override;

  QString GetClassName() const override;
  // After the element's keys: "Client", "Action" and the pictures as "ImageFile0".."ImageFile3".
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TBufferObject" block named "ImageFile0" to "ImageFile3" replaces that picture.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  // The state's picture at the element's top-left, unscaled; nothing for a missing picture.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The size of the largest pictures (the placed size without any); an unset Client becomes the whole.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // Ignored: the size follows the pictures.
  void Resize(int width, int height) override;
  // Outside edit mode only Client takes the mouse, so the mouse reaches what lies below the rest.
  bool ContainsPoint(int x, int y) const override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  // A release inside Client carries out the Action (the view gives the release to the control pressed).
  bool MouseUp(int x, int y) override;
  // The property block before the element row.
  void LoadElement(TIBSQL& query) override;

  bool InClient(int x, int y) const;
  int GetState() const { return FState; }
  const TRect& GetClient() const { return FClient; }
  void SetClient(const TRect& client) { FClient = client; }
  const QString& GetAction() const { return FAction; }
  void SetAction(const QString& action) { FAction = action; }
  // Index 0 normal, 1 hot, 2 pressed, 3 a fourth picture that only counts for the size.
  Gdiplus::Image* Picture(int index) const;

 private:
  int32_t FState = bsNormal;
  bool FPressed = false;
  std::array<std::unique_ptr<Gdiplus::Image>, 4> FPictures;
  std::array<TMemoryStream*, 4> FStreams{};  // owned by the pictures
  TRect FClient{0, 0, 0, 0};
  QString FAction;
};
