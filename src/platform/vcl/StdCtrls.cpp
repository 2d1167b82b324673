#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <climits>

namespace {

const QString kEditClass = QStringLiteral("EDIT");
const QString kComboClass = QStringLiteral("COMBOBOX");

}  // namespace

// ---- TCustomEdit -------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WinClassName = kEditClass;
  params.Caption = FText;
  params.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  if (FReadOnly) params.Style |= ES_READONLY;
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  if (FMaxLength > 0) SendMessageW(WindowHandle(), EM_SETLIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

QString TCustomEdit::Text() const {
  return WindowHandle() != nullptr ? GetWindowTextString(WindowHandle()) : FText;
}

void TCustomEdit::SetText(const QString& text) {
  FText = FMaxLength > 0 ? text.left(FMaxLength) : text;
  if (WindowHandle() != nullptr) SetWindowTextW(WindowHandle(), text);  // the window announces the change
  else Change();
}

void TCustomEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  if (WindowHandle() != nullptr) SendMessageW(WindowHandle(), EM_SETREADONLY, value ? 1 : 0, 0);
}

void TCustomEdit::SetMaxLength(int value) {
  FMaxLength = std::max(0, value);
  if (WindowHandle() != nullptr) SendMessageW(WindowHandle(), EM_SETLIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SelectAll() {
  if (WindowHandle() != nullptr) SendMessageW(WindowHandle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::RecreateKeepingText() {
  if (WindowHandle() == nullptr) return;
  FText = Text();
  RecreateWnd();
}

void TCustomEdit::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND && HIWORD(m.WParam) == EN_CHANGE) {
    Change();
    return;
  }
  TWinControl::WndProc(m);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}


// ---- TMemo -------------------------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) { SetBounds(0, 0, 185, 89); }

void TMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.Style &= ~ES_AUTOHSCROLL;
  params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
  if (!FWordWrap) params.Style |= ES_AUTOHSCROLL;
  if (FWantReturns) params.Style |= ES_WANTRETURN;
  if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_VSCROLL;
  if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_HSCROLL;
}

void TMemo::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  RecreateKeepingText();
}

void TMemo::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  RecreateKeepingText();
}

void TMemo::SetWantReturns(bool value) {
  if (value == FWantReturns) return;
  FWantReturns = value;
  RecreateKeepingText();
}

void TMemo::KeyPress(QChar& key) {
  TWinControl::KeyPress(key);
  if (key == QLatin1Char('\t') && !FWantTabs) key = QChar();
}

// ---- TComboBox ---------------------------------------------------------------------------------------

// The items: a list of their own while there is no window, the window's list once it exists.
class TComboBox::TComboItems : public TStrings {
 public:
  explicit TComboItems(TComboBox* combo) : FCombo(combo) {}

  int Count() const override { return FList.Count(); }
  QString Get(int index) const override { return FList.Get(index); }
  void* GetObject(int index) const override { return FList.GetObject(index); }
  void PutObject(int index, void* object) override { FList.PutObject(index, object); }
  void Put(int index, const QString& text) override {
    FList.Put(index, text);
    if (HWND h = FCombo->WindowHandle()) {
      const LRESULT chosen = SendMessageW(h, CB_GETCURSEL, 0, 0);
      SendMessageW(h, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
      SendMessageW(h, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text));
      SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    }
  }
  void Insert(int index, const QString& text) override {
    FList.Insert(index, text);
    if (HWND h = FCombo->WindowHandle())
      SendMessageW(h, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text));
  }
  void Delete(int index) override {
    FList.Delete(index);
    if (HWND h = FCombo->WindowHandle()) SendMessageW(h, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  }
  void Clear() override {
    FList.Clear();
    if (HWND h = FCombo->WindowHandle()) SendMessageW(h, CB_RESETCONTENT, 0, 0);
  }

  // Fills a new window's list.
  void FillWindow(HWND h) const {
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < FList.Count(); ++i) {
      const QString text = FList.Get(i);
      SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&text));
    }
  }

 private:
  TComboBox* FCombo;
  TStringList FList;
};

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner), FItems(std::make_unique<TComboItems>(this)) {
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
}

TComboBox::~TComboBox() {
  // The window goes first: the items no longer reach it.
  DestroyHandle();
}

void TComboBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WinClassName = kComboClass;
  params.Style |= WS_TABSTOP | WS_VSCROLL;
  switch (FStyle) {
    case TComboBoxStyle::csDropDown: params.Style |= CBS_DROPDOWN; break;
    case TComboBoxStyle::csSimple: params.Style |= CBS_SIMPLE; break;
    case TComboBoxStyle::csDropDownList: params.Style |= CBS_DROPDOWNLIST; break;
  }
}

void TComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  FItems->FillWindow(WindowHandle());
  SendMessageW(WindowHandle(), CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(FItemIndex)), 0);
}

void TComboBox::SetStyle(TComboBoxStyle value) {
  if (value == FStyle) return;
  FItemIndex = ItemIndex();
  FStyle = value;
  RecreateWnd();
}

TStrings& TComboBox::Items() { return *FItems; }

int TComboBox::ItemIndex() const {
  if (HWND h = WindowHandle()) {
    const LRESULT index = SendMessageW(h, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
  }
  return FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItemIndex : -1;
}

void TComboBox::SetItemIndex(int index) {
  FItemIndex = index >= 0 && index < FItems->Count() ? index : -1;
  if (HWND h = WindowHandle()) SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)), 0);
}

QString TComboBox::Text() const {
  if (HWND h = WindowHandle()) return GetWindowTextString(h);
  const int index = ItemIndex();
  return index >= 0 ? FItems->Get(index) : QString();
}

void TComboBox::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    const WORD code = HIWORD(m.WParam);
    if (code == CBN_SELCHANGE || (code == CBN_EDITCHANGE && FStyle != TComboBoxStyle::csDropDownList)) Change();
    return;
  }
  TWinControl::WndProc(m);
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}
