// The drawn column of picture buttons: lays them out one under the other, routes the mouse to them, keeps
// the toggle buttons of one group exclusive and reports every click through one callback.
#pragma once

#include "page/CtrlButton.h"
#include "page/CtrlList.h"
#include "page/CtrlObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One button's height and the extra gap below it.
struct TBarSlot {
  int32_t Height = 0;
  int32_t Spacing = 0;
};

// The column's layout from `top`: each button's top, and the column's height, which includes the one-pixel
// gap and the spacing after the last button.
struct TBarLayout {
  std::vector<int32_t> Tops;
  int32_t Height = 0;
};
TBarLayout LayoutButtonColumn(int32_t top, const std::vector<TBarSlot>& column);

class TCtrlButtonBar : public TCtrlObject {
 public:
  TCtrlButtonBar();
  // Frees the buttons with their list.
  ~TCtrlButtonBar() override;

  QString GetClassName() const override;
  // The bar's own hint, or else the hint of the button under the mouse.
  QString GetHint() const override;
  bool GetShowHint() const override;
  // The buttons for the layer; the bar itself draws nothing.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // Stacks the buttons from the top; the bar's size follows them.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // Ignored: the size always follows the buttons.
  void Resize(int width, int height) override;
  void SetViewport(int originX, int originY, float zoom) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  // A new button at the bottom (owned by the bar), its picture taken from the skin by name.
  TCtrlButton* AddButton(int32_t action, int32_t kind, const QString& imageName, int32_t group);
  // The extra gap below the last button added; nothing for an empty bar.
  void SetLastButtonSpacing(int32_t gap);
  // The last button with that action, or null.
  TCtrlButton* FindButton(int32_t action) const;
  // True while the mouse is held down on a button.
  bool IsButtonPressed() const;
  // Called for every click of any button, with the button's own four arguments.
  void SetOnButtonClick(TCtrlButton::TClickEvent event) { FOnButtonClick = std::move(event); }

  TCtrlList* Buttons() { return &FButtons; }
  int ButtonCount() const { return FButtons.Count(); }
  TCtrlButton* Button(int index) const;

 private:
  void ButtonClicked(TCtrlButton* sender, int32_t action, TCtrlButton* param, int32_t value);

  TCtrlList FButtons;
  TCtrlButton::TClickEvent FOnButtonClick;
};
