// The class library's pop-up menu: a list of items, each with a caption, an enabled state and a click
// event; the caption "-" is a separator. Popup shows the menu at a screen point as the toolkit's menu and
// runs the chosen item's click event once the menu has closed. A control that has a pop-up menu opens it
// on a right click or the context-menu key.
#pragma once

#include "platform/vcl/Controls.h"

#include <QString>

#include <functional>
#include <vector>

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner) : TComponent(owner) {}

  QString Caption;
  bool Enabled = true;
  std::function<void(TMenuItem* sender)> OnClick;

  bool IsLine() const { return Caption == QStringLiteral("-"); }
  // Runs the click event, unless the item is disabled or a separator.
  void Click();
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner) : TComponent(owner) {}

  // A new last item, owned by the menu.
  TMenuItem* Add(const QString& caption, std::function<void(TMenuItem* sender)> onClick = nullptr);
  const std::vector<TMenuItem*>& Items() const { return FItems; }

  // Shows the menu at the screen point and runs the chosen item's click event (none when the user
  // dismisses it).
  void Popup(int x, int y);

  // Replaces the toolkit's menu for tests: it gets the menu and the point and returns the item the user
  // would choose, or null.
  using TPopupHook = std::function<TMenuItem*(TPopupMenu& menu, int x, int y)>;
  static void SetPopupHook(TPopupHook hook);

 private:
  std::vector<TMenuItem*> FItems;
};
