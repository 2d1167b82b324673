// The system control classes "EDIT" (one line on QLineEdit; ES_MULTILINE on QPlainTextEdit) and "COMBOBOX"
// (QComboBox).
//
// Keys reach a control the platform's way: a key that Qt hands the Qt control first goes through the
// window's messages (the pre-dispatch hook, then the window procedure, which a caller may have replaced),
// and only what reaches the class procedure is applied. WM_KEYDOWN lets a key without a character pass,
// WM_CHAR a character; a message sent without a Qt key behind it is applied as if typed. Mouse input goes
// straight to the Qt control, unless the window or one of its parents is disabled.
//
// Colours come from the parent: each paint asks it with WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC (read-only or
// disabled edit) or WM_CTLCOLORLISTBOX (combo box); a brush in the answer gives the background and the
// context's text colour the text. An answer of 0 keeps the Qt control's own colours.
//
// Multi-line text travels in messages with CR LF between lines; positions count CR LF as two characters.
#include "platform/win32/WindowPrivate.h"
#include "platform/win32/WindowQt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <climits>

using namespace win32detail;

namespace {

const QString kEditClass = QStringLiteral("EDIT");
const QString kComboClass = QStringLiteral("COMBOBOX");

bool IsClass(const QString& name, const QString& cls) { return name.compare(cls, Qt::CaseInsensitive) == 0; }

TNativeControl* Native(HWND hwnd) {
  WindowData* d = WindowDataOf(hwnd);
  return d != nullptr && d->native.widget != nullptr && !d->destroying ? &d->native : nullptr;
}

QLineEdit* LineEditOf(const TNativeControl& n) {
  return n.kind == TNativeControl::Kind::Edit ? static_cast<QLineEdit*>(n.widget) : nullptr;
}
QPlainTextEdit* MemoOf(const TNativeControl& n) {
  return n.kind == TNativeControl::Kind::Memo ? static_cast<QPlainTextEdit*>(n.widget) : nullptr;
}
QComboBox* ComboOf(const TNativeControl& n) {
  return n.kind == TNativeControl::Kind::ComboBox ? static_cast<QComboBox*>(n.widget) : nullptr;
}

// Multi-line text: CR LF, CR or LF between lines in messages; LF in the Qt control.
QString ToMemoText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}
QString FromMemoText(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

// Positions in the message text (CR LF counted twice) and in the Qt text.
int ToMemoPosition(const QString& qtText, int position) {
  int message = 0;
  int i = 0;
  for (; i < qtText.size() && message < position; ++i) message += qtText[i] == QLatin1Char('\n') ? 2 : 1;
  return i;
}
int FromMemoPosition(const QString& qtText, int position) {
  int message = 0;
  for (int i = 0; i < position && i < qtText.size(); ++i) message += qtText[i] == QLatin1Char('\n') ? 2 : 1;
  return message;
}

QString ControlText(const TNativeControl& n) {
  if (QLineEdit* edit = LineEditOf(n)) return edit->text();
  if (QPlainTextEdit* memo = MemoOf(n)) return FromMemoText(memo->toPlainText());
  if (QComboBox* combo = ComboOf(n)) return combo->currentText();
  return QString();
}

void Notify(HWND hwnd, WORD code) {
  WindowData* d = WindowDataOf(hwnd);
  if (d == nullptr || d->destroying || WindowDataOf(d->parent) == nullptr) return;
  const HWND parent = d->parent;
  const UINT_PTR id = d->native.id;
  RunGuardedCall([&] {
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), code), reinterpret_cast<LPARAM>(hwnd));
  });
}

// Whether the class procedure applies a typed character.
bool TakesChar(const WindowData* d, QChar ch) {
  switch (d->native.kind) {
    case TNativeControl::Kind::Edit:
      return ch != QLatin1Char('\t') && ch != QLatin1Char('\r') && ch != QLatin1Char('\n') && ch.unicode() != 0x1B;
    case TNativeControl::Kind::Memo:
      if (ch == QLatin1Char('\r')) return (d->style & ES_WANTRETURN) != 0;
      return ch != QLatin1Char('\n') && ch.unicode() != 0x1B;
    case TNativeControl::Kind::ComboBox: return ch.unicode() > 0x20;
    case TNativeControl::Kind::None: return false;
  }
  return false;
}

// A multi-line edit at its limit takes no more characters (the erasing ones still work).
bool MemoFull(const TNativeControl& n, QChar ch) {
  QPlainTextEdit* memo = MemoOf(n);
  if (memo == nullptr || n.limit <= 0 || (ch.unicode() < 0x20 && ch != QLatin1Char('\r') && ch != QLatin1Char('\t')))
    return false;
  const QString text = memo->toPlainText();
  const QTextCursor cursor = memo->textCursor();
  const int selected = FromMemoPosition(text, cursor.selectionEnd()) - FromMemoPosition(text, cursor.selectionStart());
  return FromMemoText(text).size() - selected + (ch == QLatin1Char('\r') ? 2 : 1) > n.limit;
}

// The widget that takes the control's keys: an editable combo box types into its edit field.
QWidget* KeyTarget(const TNativeControl& n) {
  if (QComboBox* combo = ComboOf(n); combo != nullptr && combo->isEditable() && combo->lineEdit() != nullptr)
    return combo->lineEdit();
  return n.widget;
}

void Apply(HWND hwnd, QKeyEvent& event) {
  TNativeControl* n = Native(hwnd);
  if (n == nullptr) return;
  QWidget* target = KeyTarget(*n);
  n->applying = true;
  QCoreApplication::sendEvent(target, &event);
  if (TNativeControl* after = Native(hwnd)) after->applying = false;
}

int QtKeyOfVirtualKey(WPARAM vk) {
  switch (vk) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_F4: return Qt::Key_F4;
    default: return 0;
  }
}

// A key sent as a message, without a Qt key event behind it.
void ApplyKey(HWND hwnd, WPARAM vk) {
  const int key = QtKeyOfVirtualKey(vk);
  if (key == 0) return;
  QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers::fromInt(CurrentInputModifiers()));
  Apply(hwnd, event);
}

void ApplyChar(HWND hwnd, QChar ch) {
  int key = Qt::Key_unknown;
  Qt::KeyboardModifiers mods = Qt::KeyboardModifiers::fromInt(CurrentInputModifiers()) & Qt::ShiftModifier;
  const char16_t c = ch.unicode();
  if (c == 0x08) key = Qt::Key_Backspace;
  else if (c == u'\r') key = Qt::Key_Return;
  else if (c == u'\t') key = Qt::Key_Tab;
  else if (c >= 1 && c <= 26) {
    key = Qt::Key_A + (c - 1);
    mods |= Qt::ControlModifier;
  } else if (c >= 0x20 && c < 0x100) {
    key = ch.toUpper().unicode() < 0x100 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
  }
  QKeyEvent event(QEvent::KeyPress, key, mods, QString(ch));
  Apply(hwnd, event);
}

// The keyboard messages as every system control's class procedure takes them.
bool KeyMessage(HWND hwnd, UINT msg, WPARAM wParam) {
  WindowData* d = WindowDataOf(hwnd);
  TNativeControl& n = d->native;
  switch (msg) {
    case WM_KEYDOWN:
      if (n.routing && wParam == n.routedKey) n.keyPassed = true;
      else ApplyKey(hwnd, wParam);
      return true;
    case WM_CHAR: {
      const QChar ch(static_cast<char16_t>(wParam));
      if (!TakesChar(d, ch) || MemoFull(n, ch)) return true;
      if (n.routing && ch == n.expectedChar) ++n.charsPassed;
      else ApplyChar(hwnd, ch);
      return true;
    }
    case WM_KEYUP: return true;
    default: return false;
  }
}

// A key that Qt hands the control: through the window's messages first. True when the control must not
// see it.
bool RouteKey(HWND hwnd, QKeyEvent* e) {
  NoteKeyInput(e);
  if (!InputAllowedTo(hwnd)) return true;
  const WORD vk = VirtualKeyOf(e->key(), e->modifiers().toInt());
  const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
  if (e->type() == QEvent::KeyRelease) {
    if (vk != 0 && !e->isAutoRepeat()) {
      const LPARAM l = static_cast<LPARAM>(1u | (1u << 30) | (1u << 31) | (alt ? (1u << 29) : 0u));
      MSG m{hwnd, alt ? WM_SYSKEYUP : WM_KEYUP, vk, l, 0, {}};
      DispatchInput(m);
    }
    return true;
  }
  const LPARAM l = 1 | (e->isAutoRepeat() ? (1 << 30) : 0) | (alt ? (1 << 29) : 0);
  // Delete carries a character on some platforms; here, as on the original one, it is a key only.
  const QString text = e->key() == Qt::Key_Delete ? QString() : e->text();
  {
    TNativeControl& n = WindowDataOf(hwnd)->native;
    n.routing = true;
    n.routedKey = vk;
    n.expectedChar = QChar();
    n.keyPassed = false;
    n.charsPassed = 0;
  }
  struct TEnd {
    HWND hwnd;
    ~TEnd() {
      if (WindowData* d = WindowDataOf(hwnd)) d->native.routing = false;
    }
  } end{hwnd};
  if (vk != 0) {
    MSG m{hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, l, 0, {}};
    // The hook took the key: the loop translates no characters for it.
    if (!DispatchInput(m)) return true;
  }
  for (QChar ch : text) {
    WindowData* d = WindowDataOf(hwnd);
    if (d == nullptr || d->destroying) return true;
    d->native.expectedChar = ch;
    MSG c{hwnd, alt ? WM_SYSCHAR : WM_CHAR, ch.unicode(), l, 0, {}};
    DispatchInput(c);
  }
  TNativeControl* n = Native(hwnd);
  if (n == nullptr) return true;
  if (!text.isEmpty()) return n->charsPassed != text.size();
  return !n->keyPassed;
}

// Text that an input method commits: one WM_CHAR per character; the control takes the text when every
// character reached the class procedure.
bool RouteCommit(HWND hwnd, QInputMethodEvent* e) {
  if (!InputAllowedTo(hwnd)) return true;
  const QString text = e->commitString();
  if (text.isEmpty()) return false;  // preedit only
  WindowData* d = WindowDataOf(hwnd);
  d->native.routing = true;
  d->native.routedKey = 0;
  d->native.charsPassed = 0;
  for (QChar ch : text) {
    d = WindowDataOf(hwnd);
    if (d == nullptr || d->destroying) return true;
    d->native.expectedChar = ch;
    MSG c{hwnd, WM_CHAR, ch.unicode(), 1, 0, {}};
    DispatchInput(c);
  }
  TNativeControl* n = Native(hwnd);
  if (n == nullptr) return true;
  n->routing = false;
  return n->charsPassed != text.size();
}

// Watches the Qt control (and its viewport or edit field) of one window.
class TControlFilter : public QObject {
 public:
  TControlFilter(HWND hwnd, QObject* parent) : QObject(parent), FWindow(hwnd) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    WindowData* d = WindowDataOf(FWindow);
    if (d == nullptr || d->destroying) return IsInputEvent(e->type());  // a destroyed window waiting to be freed
    if (d->native.applying) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        bool eat = true;
        RunGuardedCall([&] { eat = RouteKey(FWindow, static_cast<QKeyEvent*>(e)); });
        return eat;
      }
      case QEvent::InputMethod: {
        bool eat = true;
        RunGuardedCall([&] { eat = RouteCommit(FWindow, static_cast<QInputMethodEvent*>(e)); });
        return eat;
      }
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel: return !InputAllowedTo(FWindow);
      case QEvent::FocusIn:
        // A click put Qt's focus into the control: the window layer's focus follows.
        if (!FocusChanging() && GetFocus() != FWindow) RunGuardedCall([this] { SetFocus(FWindow); });
        return false;
      case QEvent::Paint: UpdateNativeColours(FWindow); return false;
      default: return false;
    }
  }

 private:
  HWND FWindow;
};

void Watch(HWND hwnd, QWidget* widget, QObject* filter) {
  widget->installEventFilter(filter);
  widget->setFocusPolicy(Qt::ClickFocus);  // the layer moves the focus, never Qt's tab chain
}

// The keyboard, text and font messages that every system control takes alike; false for the others.
bool CommonMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (KeyMessage(hwnd, msg, wParam)) {
    result = 0;
    return true;
  }
  TNativeControl& n = WindowDataOf(hwnd)->native;
  switch (msg) {
    case WM_GETTEXTLENGTH: result = ControlText(n).size(); return true;
    case WM_GETTEXT: {
      result = 0;
      if (lParam == 0) return true;
      auto* out = reinterpret_cast<QString*>(lParam);
      *out = ControlText(n).left(static_cast<qsizetype>(wParam));
      result = out->size();
      return true;
    }
    case WM_SETFONT:
      n.font = reinterpret_cast<HFONT>(wParam);
      n.widget->setFont(n.font != nullptr ? n.font->font : QFont());
      if (lParam != 0) n.widget->update();
      result = 0;
      return true;
    case WM_GETFONT: result = reinterpret_cast<LRESULT>(n.font); return true;
    default: return false;
  }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeControl* n = Native(hwnd);
  if (n == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (LRESULT result = 0; CommonMessage(hwnd, msg, wParam, lParam, result)) return result;
  QLineEdit* edit = LineEditOf(*n);
  QPlainTextEdit* memo = MemoOf(*n);
  switch (msg) {
    case WM_SETTEXT: {
      const QString text = lParam != 0 ? *reinterpret_cast<const QString*>(lParam) : QString();
      WindowDataOf(hwnd)->text = text;
      if (edit != nullptr) edit->setText(text);
      else memo->setPlainText(ToMemoText(n->limit > 0 ? text.left(n->limit) : text));
      return 1;
    }
    case EM_SETLIMITTEXT:
      if (edit != nullptr) edit->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(wParam, INT_MAX)));
      else n->limit = static_cast<int>(std::min<WPARAM>(wParam, INT_MAX));
      return 0;
    case EM_GETLIMITTEXT: return edit != nullptr ? edit->maxLength() : n->limit;
    case EM_SETREADONLY: {
      WindowData* d = WindowDataOf(hwnd);
      if (wParam != 0) d->style |= ES_READONLY;
      else d->style &= ~ES_READONLY;
      if (edit != nullptr) edit->setReadOnly(wParam != 0);
      else memo->setReadOnly(wParam != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case EM_GETSEL: {
      int start = 0;
      int end = 0;
      if (edit != nullptr) {
        start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        end = edit->hasSelectedText() ? edit->selectionEnd() : start;
      } else {
        const QString text = memo->toPlainText();
        start = FromMemoPosition(text, memo->textCursor().selectionStart());
        end = FromMemoPosition(text, memo->textCursor().selectionEnd());
      }
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return static_cast<LRESULT>(MAKELPARAM(std::min(start, 0xFFFF), std::min(end, 0xFFFF)));
    }
    case EM_SETSEL: {
      const int length = ControlText(*n).size();
      const auto clampPos = [length](intptr_t v) { return v < 0 || v > length ? length : static_cast<int>(v); };
      int start = static_cast<intptr_t>(wParam) < 0 ? -1 : clampPos(static_cast<intptr_t>(wParam));
      int end = clampPos(lParam);
      if (start < 0) start = end;  // -1 takes the selection away, the caret at the end
      if (edit != nullptr) {
        edit->setSelection(start, end - start);
      } else {
        const QString text = memo->toPlainText();
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(ToMemoPosition(text, start));
        cursor.setPosition(ToMemoPosition(text, end), QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
      }
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

bool ValidIndex(const QComboBox* combo, WPARAM index) {
  return static_cast<intptr_t>(index) >= 0 && static_cast<intptr_t>(index) < combo->count();
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeControl* n = Native(hwnd);
  if (n == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (LRESULT result = 0; CommonMessage(hwnd, msg, wParam, lParam, result)) return result;
  QComboBox* combo = ComboOf(*n);
  const auto textOf = [lParam] { return lParam != 0 ? *reinterpret_cast<const QString*>(lParam) : QString(); };
  // Qt chooses the first item of an empty list as it arrives; a new item changes no choice here.
  const auto keepNoChoice = [combo](int before) {
    if (before < 0) combo->setCurrentIndex(-1);
  };
  switch (msg) {
    case CB_ADDSTRING: {
      const int before = combo->currentIndex();
      combo->addItem(textOf());
      keepNoChoice(before);
      return combo->count() - 1;
    }
    case CB_INSERTSTRING: {
      const int at = static_cast<intptr_t>(wParam) < 0 ? combo->count() : static_cast<int>(wParam);
      if (at > combo->count()) return CB_ERR;
      const int before = combo->currentIndex();
      combo->insertItem(at, textOf());
      keepNoChoice(before);
      return at;
    }
    case CB_DELETESTRING:
      if (!ValidIndex(combo, wParam)) return CB_ERR;
      combo->removeItem(static_cast<int>(wParam));
      return combo->count();
    case CB_RESETCONTENT: combo->clear(); return 0;
    case CB_GETCOUNT: return combo->count();
    case CB_GETCURSEL: return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
    case CB_SETCURSEL:
      if (!ValidIndex(combo, wParam)) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
      }
      combo->setCurrentIndex(static_cast<int>(wParam));
      return static_cast<LRESULT>(wParam);
    case CB_GETLBTEXT:
      if (!ValidIndex(combo, wParam)) return CB_ERR;
      if (lParam != 0) *reinterpret_cast<QString*>(lParam) = combo->itemText(static_cast<int>(wParam));
      return combo->itemText(static_cast<int>(wParam)).size();
    case CB_GETLBTEXTLEN:
      return ValidIndex(combo, wParam) ? combo->itemText(static_cast<int>(wParam)).size() : CB_ERR;
    case CB_SETITEMDATA:
      if (!ValidIndex(combo, wParam)) return CB_ERR;
      combo->setItemData(static_cast<int>(wParam), QVariant::fromValue<qlonglong>(lParam));
      return 0;
    case CB_GETITEMDATA:
      if (!ValidIndex(combo, wParam)) return CB_ERR;
      return static_cast<LRESULT>(combo->itemData(static_cast<int>(wParam)).toLongLong());
    case CB_FINDSTRINGEXACT: {
      // From the item after the start, round the list; letter case does not count.
      const int count = combo->count();
      const int start = ValidIndex(combo, wParam) ? static_cast<int>(wParam) + 1 : 0;
      const QString text = textOf();
      for (int k = 0; k < count; ++k) {
        const int i = (start + k) % count;
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
      }
      return CB_ERR;
    }
    case CB_SHOWDROPDOWN:
      if (wParam != 0) combo->showPopup();
      else combo->hidePopup();
      return 1;
    case CB_GETDROPPEDSTATE: return combo->view() != nullptr && combo->view()->isVisible() ? 1 : 0;
    case WM_SETTEXT: {
      const QString text = textOf();
      WindowDataOf(hwnd)->text = text;
      if (combo->isEditable()) {
        combo->setEditText(text);
        return 1;
      }
      // A drop-down list shows only its items: the text selects the item that it names.
      const int at = combo->findText(text, Qt::MatchFixedString);
      if (at < 0) return CB_ERR;
      combo->setCurrentIndex(at);
      return 1;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

namespace win32detail {

bool IsSystemControlClass(const QString& className) {
  return IsClass(className, kEditClass) || IsClass(className, kComboClass);
}

void RegisterSystemControlClass(const QString& className) {
  WNDCLASSEXW wc;
  if (GetClassInfoExW(nullptr, className, &wc)) return;
  const bool edit = IsClass(className, kEditClass);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = edit ? &EditProc : &ComboProc;
  wc.hCursor = LoadCursorW(nullptr, edit ? IDC_IBEAM : IDC_ARROW);
  wc.lpszClassName = edit ? kEditClass : kComboClass;
  RegisterClassExW(&wc);
}

void CreateNativeControl(HWND hwnd, WindowData* d, HMENU menu) {
  TNativeControl& n = d->native;
  n.id = reinterpret_cast<UINT_PTR>(menu);  // a child window's menu argument is its control id
  const DWORD style = d->style;
  const bool framed = (style & WS_BORDER) != 0 || (d->exStyle & WS_EX_CLIENTEDGE) != 0;
  auto* filter = new TControlFilter(hwnd, nullptr);
  if (IsClass(d->className, kComboClass)) {
    auto* combo = new QComboBox(d->widget);  // owned by the window's widget
    n.kind = TNativeControl::Kind::ComboBox;
    n.widget = combo;
    const DWORD kind = style & 0x3;
    combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    combo->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(combo, &QComboBox::activated, combo, [hwnd] { Notify(hwnd, CBN_SELCHANGE); });
    if (QLineEdit* field = combo->lineEdit()) {
      Watch(hwnd, field, filter);
      field->setText(d->text);
      QObject::connect(field, &QLineEdit::textEdited, field, [hwnd] { Notify(hwnd, CBN_EDITCHANGE); });
    }
  } else if (style & ES_MULTILINE) {
    auto* memo = new QPlainTextEdit(d->widget);  // owned by the window's widget
    n.kind = TNativeControl::Kind::Memo;
    n.widget = memo;
    memo->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Lines wrap at the control's width unless the text scrolls sideways.
    memo->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                   : QPlainTextEdit::WidgetWidth);
    memo->setReadOnly((style & ES_READONLY) != 0);
    memo->setTabChangesFocus(false);
    memo->setPlainText(ToMemoText(d->text));
    n.lastText = FromMemoText(memo->toPlainText());
    Watch(hwnd, memo->viewport(), filter);
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [hwnd] {
      TNativeControl* now = Native(hwnd);
      if (now == nullptr) return;
      const QString text = ControlText(*now);
      if (text == now->lastText) return;  // a change of layout or format only
      now->lastText = text;
      Notify(hwnd, EN_CHANGE);
    });
  } else {
    auto* edit = new QLineEdit(d->widget);  // owned by the window's widget
    n.kind = TNativeControl::Kind::Edit;
    n.widget = edit;
    edit->setText(d->text);
    edit->setFrame(framed);
    if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    if (style & ES_READONLY) edit->setReadOnly(true);
    if (style & ES_NUMBER) edit->setValidator(new QIntValidator(0, INT_MAX, edit));
    if (style & ES_CENTER) edit->setAlignment(Qt::AlignCenter);
    else if (style & ES_RIGHT) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [hwnd] { Notify(hwnd, EN_CHANGE); });
  }
  filter->setParent(n.widget);  // freed with the control
  Watch(hwnd, n.widget, filter);
  // Hosted as any toolkit control is (size, enabled state, focus), with the filter above for its input.
  d->hosted = n.widget;
  n.widget->setGeometry(d->widget->rect());
  n.widget->setEnabled(d->enabled);
  d->widget->setFocusProxy(n.widget);
}

void UpdateNativeColours(HWND hwnd) {
  WindowData* d = WindowDataOf(hwnd);
  if (d == nullptr || d->native.widget == nullptr || d->destroying || WindowDataOf(d->parent) == nullptr) return;
  const TNativeControl::Kind kind = d->native.kind;
  const UINT msg = kind == TNativeControl::Kind::ComboBox                  ? WM_CTLCOLORLISTBOX
                   : (d->style & ES_READONLY) != 0 || !d->enabled ? WM_CTLCOLORSTATIC
                                                                  : WM_CTLCOLOREDIT;
  HDC__ dc;
  dc.font = d->native.font;
  LRESULT answer = 0;
  const HWND parent = d->parent;
  RunGuardedCall([&] { answer = SendMessageW(parent, msg, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(hwnd)); });
  d = WindowDataOf(hwnd);
  if (d == nullptr || d->native.widget == nullptr) return;
  auto* brush = reinterpret_cast<HBRUSH>(answer);
  const COLORREF back = brush != nullptr ? brush->color : CLR_INVALID;
  const COLORREF text = brush != nullptr ? dc.textColor : CLR_INVALID;
  TNativeControl& n = d->native;
  if (back == n.back && text == n.text) return;
  n.back = back;
  n.text = text;
  QPalette palette = QApplication::palette(n.widget);
  if (back != CLR_INVALID) {
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
      palette.setColor(role, ColorOf(back));  // every group: a disabled control keeps its background
  }
  if (text != CLR_INVALID) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(group, role, ColorOf(text));
  }
  n.widget->setPalette(palette);
}

}  // namespace win32detail
