/*
 * Translates the flag word into a QMessageBox, runs it modally and maps the pressed button back to
 * its ID code. One table of button and code pairs serves the button set, the default button and
 * the answer.
 */
#include "platform/win32/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

int MessageBoxW(HWND owner, const QString& text, const QString& caption, UINT flags) {
  (void)owner;  // the box is application-modal; it centres on the active window
  // Qt widgets need a QApplication; without one the caller gets 0, which is no button's code.
  if (QApplication::instance() == nullptr) return 0;

  QMessageBox box;
  box.setWindowTitle(caption);
  box.setText(text);
  // The icon field is one number, not separate bits: MB_ICONEXCLAMATION (0x30) contains the bits
  // of MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20), so whole values are compared.
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  if (flags & MB_RTLREADING) box.setLayoutDirection(Qt::RightToLeft);

  using Button = std::pair<QMessageBox::StandardButton, int>;
  // Order matters: the default-button flag indexes this list, whatever order Qt displays.
  std::vector<Button> buttons;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons standard;
  for (const Button& b : buttons) standard |= b.first;
  box.setStandardButtons(standard);
  // MB_YESNO with MB_DEFBUTTON2 (0x100) gives 1, hence No; an index past the list leaves the
  // default to Qt.
  const size_t defaultIndex = ((flags & MB_DEFMASK) >> 8);
  if (defaultIndex < buttons.size()) box.setDefaultButton(buttons[defaultIndex].first);

  box.exec();
  const auto* clicked = box.clickedButton();
  for (const Button& b : buttons)
    if (clicked == box.button(b.first)) return b.second;
  // Closed without a button: the cancel answer when there is one, else the only button.
  for (const Button& b : buttons)
    if (b.second == IDCANCEL) return IDCANCEL;
  // Several buttons without a cancel among them still answer IDCANCEL.
  return buttons.size() == 1 ? buttons.front().second : IDCANCEL;
}
