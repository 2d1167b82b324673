// The folder and computer pickers, as Qt dialogs.
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QScreen>
#include <QWidget>

#include <atomic>

namespace {

// Each picker turns the owner handle into a parent widget, fills a Qt dialog from the caller's
// string, centres it and runs it modally. The string is both input and output: it is overwritten
// only after an accepted, non-empty answer, so on false it keeps its old value. The lookup held
// here is the state both share, and while it is null dialogs fall back to the active window.
std::atomic<TDialogOwnerLookup> gOwnerLookup{nullptr};

QWidget* OwnerWidget(HWND owner) {
  // Loaded once, so the pointer tested is the one called even if another is stored meanwhile.
  const TDialogOwnerLookup lookup = gOwnerLookup.load();
  if (owner != nullptr && lookup != nullptr) {
    if (auto* widget = static_cast<QWidget*>(lookup(owner))) return widget;
  }
  return QApplication::activeWindow();
}

// Places the dialog in the middle of the primary screen's work area, keeping its size.
void CentreOnScreen(QDialog& dialog) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Sizing must precede measuring, as the dialog is not yet shown. A 600x400 dialog in a 1920x1040
  // area at (0, 40) lands at (660, 360).
  dialog.adjustSize();
  const QSize size = dialog.frameGeometry().size();
  dialog.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

}  // namespace

void SetDialogOwnerLookup(TDialogOwnerLookup lookup) { gOwnerLookup.store(lookup); }

bool ShellBrowseForFolder(HWND owner, const QString& title, QString& path) {
  QFileDialog dialog(OwnerWidget(owner), title);
  // The toolkit's own dialog: the same on every desktop, and usable without a desktop portal.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!path.isEmpty()) {
    dialog.setDirectory(path);
    dialog.selectFile(path);
  }
  CentreOnScreen(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
  path = chosen.first();
  return true;
}

bool ShellBrowseForComputer(HWND owner, const QString& title, QString& name) {
  QInputDialog dialog(OwnerWidget(owner));
  dialog.setWindowTitle(title);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(title);
  dialog.setTextValue(name);
  CentreOnScreen(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Blanks alone trim to nothing and count as no answer.
  const QString chosen = dialog.textValue().trimmed();
  if (chosen.isEmpty()) return false;
  name = chosen;
  return true;
}
