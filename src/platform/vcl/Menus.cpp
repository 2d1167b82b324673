/*
 * Builds a toolkit menu from the items, or asks the hook instead, and clicks the chosen item after
 * the menu has closed.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/Forms.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

namespace {

TPopupMenu::TPopupHook& PopupHook() {
  // Made on first use, so it can be set at any time during start-up.
  static TPopupMenu::TPopupHook hook;
  return hook;
}

}  // namespace

void TMenuItem::Click() {
  if (Enabled && !IsLine() && OnClick) OnClick(this);
}

TMenuItem* TPopupMenu::Add(const QString& caption, std::function<void(TMenuItem* sender)> onClick) {
  auto* item = new TMenuItem(this);
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  FItems.push_back(item);
  return item;
}

void TPopupMenu::SetPopupHook(TPopupHook hook) { PopupHook() = std::move(hook); }

void TPopupMenu::Popup(int x, int y) {
  TMenuItem* chosen = nullptr;
  if (PopupHook()) {
    chosen = PopupHook()(*this, x, y);
  } else {
    QMenu menu;
    std::vector<std::pair<QAction*, TMenuItem*>> actions;
    for (TMenuItem* item : FItems) {
      if (item->IsLine()) {
        menu.addSeparator();
        continue;
      }
      QAction* action = menu.addAction(item->Caption);
      action->setEnabled(item->Enabled);
      actions.emplace_back(action, item);
    }
    // The menu's exec runs its own event loop, so it is counted as a modal run.
    Application()->ModalStarted();
    QAction* picked = menu.exec(QPoint(x, y));
    Application()->ModalFinished();
    // A dismissed menu returns null, which matches no action and leaves chosen null, so nothing is
    // clicked.
    for (const auto& [action, item] : actions)
      if (action == picked) chosen = item;
  }
  // The item may be one of another menu's only through a faulty hook: only this menu's items run.
  for (TMenuItem* item : FItems)
    if (item == chosen) item->Click();
}
