// The image control: one picture scaled into its rectangle inside a raised border. It can take the
// picture's size, and otherwise keeps the picture's aspect ratio when one side is dragged.
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <memory>

namespace Gdiplus {
class Image;
}

class TCtrlImage : public TCtrlObject {
 public:
  TCtrlImage();
  ~TCtrlImage() override;

  QString GetClassName() const override;
  // After the base keys: "Stretch", "AutoSize", "Transparent".
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // The whole picture scaled inside the border, then the border.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // With AutoSize and without Stretch the control takes the picture's size plus the border.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // Without AutoSize or Stretch one side may change and the other keeps the picture's proportions.
  void Resize(int width, int height) override;

  // A missing or unreadable file leaves no picture.
  void LoadFromFile(const QString& path);
  // Takes ownership of the picture.
  void SetImage(std::unique_ptr<Gdiplus::Image> image);
  void SetStretch(bool value);
  void SetAutoSize(bool value);
  void SetTransparent(bool value);

  const QString& ImageFile() const { return FImageFile; }
  bool Stretch() const { return FStretch; }
  bool AutoSize() const { return FAutoSize; }
  bool Transparent() const { return FTransparent; }
  Gdiplus::Image* Picture() const { return FPicture.get(); }

 private:
  QString FImageFile;
  bool FStretch = false;
  bool FAutoSize = true;
  bool FTransparent = false;
  std::unique_ptr<Gdiplus::Image> FPicture;
};
