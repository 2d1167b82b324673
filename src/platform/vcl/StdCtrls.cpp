/*
 * Implements the standard controls in two ways: edits, memos and combo boxes are platform window
 * classes driven by messages, while the TWidgetControl family hosts a Qt widget inside the
 * control's window. Setters keep their value in a field and pass it on if the window exists;
 * creating the window replays the fields, so properties may be set before or after. User actions
 * come back as CN_COMMAND notifications or Qt signals and end in OnChange or OnClick. Tab sheets
 * and their page control point at each other and must be unlinked before either goes. The file
 * dialog runs a replaceable hook or Qt's own dialog.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/WindowQt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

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

// Turns the stored fields into creation parameters. The base class goes first, so that the class
// name, caption and style bits set here are added to its values and not overwritten by them.
void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WinClassName = kEditClass;
  params.Caption = FText;
  params.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  if (FReadOnly) params.Style |= ES_READONLY;
  if (!FPasswordChar.isNull()) params.Style |= ES_PASSWORD;
}

// The password style is given to the window at creation, so an existing window is made anew to
// take it on.
void TCustomEdit::SetPasswordChar(QChar value) {
  if (value == FPasswordChar) return;
  FPasswordChar = value;
  RecreateKeepingText();
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  // The limit is no style bit, so it has to be sent once the window exists. Zero stands for no
  // limit and needs no message on a fresh window.
  if (FMaxLength > 0) SendMessageW(WindowHandle(), EM_SETLIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

// Once there is a window its text is the current one, since the user may have typed into it; FText
// can lag behind until RecreateKeepingText refreshes it.
QString TCustomEdit::Text() const {
  return WindowHandle() != nullptr ? GetWindowTextString(WindowHandle()) : FText;
}

void TCustomEdit::SetText(const QString& text) {
  FText = FMaxLength > 0 ? text.left(FMaxLength) : text;
  if (WindowHandle() != nullptr) SetWindowTextW(WindowHandle(), text);  // the window announces the change
  else Change();
}

// Unlike the password style this can be switched on a live window. The field is still kept, so
// that CreateParams repeats it if the window is made again.
void TCustomEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  if (WindowHandle() != nullptr) SendMessageW(WindowHandle(), EM_SETREADONLY, value ? 1 : 0, 0);
}

void TCustomEdit::SetMaxLength(int value) {
  // Negative lengths count as 0. A live window is told about 0 as well, which CreateWnd skips, so
  // that it does not keep an earlier limit.
  FMaxLength = std::max(0, value);
  if (WindowHandle() != nullptr) SendMessageW(WindowHandle(), EM_SETLIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SelectAll() {
  // From 0 to -1 is the edit control's way of naming the whole text.
  if (WindowHandle() != nullptr) SendMessageW(WindowHandle(), EM_SETSEL, 0, -1);
}

// Callers change their field first and then call this. The window's text is saved to FText because
// CreateParams uses that as the new caption; without the save, typed text would be lost. With no
// window the field alone is enough.
void TCustomEdit::RecreateKeepingText() {
  if (WindowHandle() == nullptr) return;
  FText = Text();
  RecreateWnd();
}

// The notification code is in the high word of WParam. Text changes end here in OnChange, and
// other notifications go on to the base class.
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

// An edit control wraps its lines when ES_AUTOHSCROLL is absent. TCustomEdit has already set that
// bit, so it is removed first and put back when word wrap is off.
void TMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.Style &= ~ES_AUTOHSCROLL;
  params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
  if (!FWordWrap) params.Style |= ES_AUTOHSCROLL;
  if (FWantReturns) params.Style |= ES_WANTRETURN;
  if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_VSCROLL;
  if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_HSCROLL;
}

// Scroll bars, wrapping and the handling of Return are all creation styles here, so this setter
// and the two after it rebuild the window; the equality test spares a rebuild that would change
// nothing.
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
  // The base class sees the tab first; afterwards it is replaced by a null character through the
  // reference unless the memo wants tabs.
  if (key == QLatin1Char('\t') && !FWantTabs) key = QChar();
}

// ---- TComboBox ---------------------------------------------------------------------------------------

// The items: a list of their own while there is no window, the window's list once it exists.
class TComboBox::TComboItems : public TStrings {
 public:
  explicit TComboItems(TComboBox* combo) : FCombo(combo) {}

  // Reads are answered from FList even while a window exists. The changes below are made in FList
  // and then repeated in the window, so both must keep the same order for the indexes to agree.
  int Count() const override { return FList.Count(); }
  QString Get(int index) const override { return FList.Get(index); }
  void* GetObject(int index) const override { return FList.GetObject(index); }
  // Objects are kept in FList alone; the window's list knows just the texts.
  void PutObject(int index, void* object) override { FList.PutObject(index, object); }
  void Put(int index, const QString& text) override {
    FList.Put(index, text);
    if (HWND h = FCombo->WindowHandle()) {
      // A row is replaced by deleting and inserting it, and deleting the chosen row loses the
      // selection, so that is read beforehand and restored at the end. With nothing chosen, CB_ERR
      // (-1) is sent back, which again means no selection.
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
    // Emptied first, so that filling a list that already has rows does not double them.
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < FList.Count(); ++i) {
      // A named local is needed because the message carries the QString's address; it lives until
      // the call has returned.
      const QString text = FList.Get(i);
      SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&text));
    }
  }

 private:
  // Not owned: the combo owns this list and so outlives it.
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
  // Comes after the rows are filled in, since an index into an empty list would select nothing.
  // Widening through intptr_t keeps -1 as -1 in the wider WPARAM, which clears the selection.
  SendMessageW(WindowHandle(), CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(FItemIndex)), 0);
}

void TComboBox::SetStyle(TComboBoxStyle value) {
  if (value == FStyle) return;
  // The selection lives in the window, which is about to be replaced; it is saved here so that
  // CreateWnd can apply it to the new one.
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
  // Rows may have been deleted since the index was stored, so it is checked again: index 3 with
  // two rows left reads as -1.
  return FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItemIndex : -1;
}

void TComboBox::SetItemIndex(int index) {
  // An index outside the list is stored as -1, no selection; on an empty combo that includes 0.
  FItemIndex = index >= 0 && index < FItems->Count() ? index : -1;
  if (HWND h = WindowHandle()) SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)), 0);
}

QString TComboBox::Text() const {
  if (HWND h = WindowHandle()) return GetWindowTextString(h);
  // Without a window there is no edit field, so the text is that of the chosen row, or empty when
  // none is chosen.
  const int index = ItemIndex();
  return index >= 0 ? FItems->Get(index) : QString();
}

void TComboBox::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    const WORD code = HIWORD(m.WParam);
    // A drop-down list has no text to edit, so just its selection counts as a change; the other
    // styles report typing too. Remaining notifications are swallowed by the return below.
    if (code == CBN_SELCHANGE || (code == CBN_EDITCHANGE && FStyle != TComboBoxStyle::csDropDownList)) Change();
    return;
  }
  TWinControl::WndProc(m);
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

namespace {

// The page control's toolkit side: the tab row along the top and a frame around the pages below it.
class TabPanel : public QWidget {
 public:
  // The callback lets the page control lay out its pages whenever the panel's size changes. The
  // tab bar and the frame are children of the panel, and Qt deletes them with it.
  TabPanel(int tabHeight, std::function<void()> resized) : FTabHeight(tabHeight), FResized(std::move(resized)) {
    Tabs = new QTabBar(this);
    Tabs->setDrawBase(false);
    Frame = new QWidget(this);
    Frame->setAutoFillBackground(true);
  }
  QTabBar* Tabs;
  QWidget* Frame;

 protected:
  void resizeEvent(QResizeEvent*) override {
    Tabs->setGeometry(0, 0, width(), FTabHeight);
    // The frame takes what the tab row leaves: with a height of 200 and a row of 24 it starts at
    // 24 and is 176 high. A panel lower than the row gives a height of 0, not a negative one.
    Frame->setGeometry(0, FTabHeight, width(), std::max(0, height() - FTabHeight));
    if (FResized) FResized();
  }

 private:
  int FTabHeight;
  std::function<void()> FResized;
};

// Shared by the program's open dialogs; while it is empty, Execute shows Qt's dialog.
TOpenDialog::TExecuteHook& OpenDialogHook() {
  static TOpenDialog::TExecuteHook hook;
  return hook;
}

}  // namespace

// ---- TWidgetControl ----------------------------------------------------------------------------------

TWidgetControl::TWidgetControl(TComponent* owner) : TWinControl(owner) {}

void TWidgetControl::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  // Without a window the field is enough, as CreateControl implementations read Caption() when
  // they build their widget.
  if (HandleAllocated()) CaptionChanged();
}

void TWidgetControl::SetHint(const QString& hint) {
  FHint = hint;
  // Giving a hint also turns hints on, while an empty one leaves ShowHint as it was.
  if (!hint.isEmpty()) ShowHint = true;
  ApplyHint();
}

// The order matters: the window must exist to host the widget, and ApplyHint finds the widget
// through Control(), which needs it hosted. ControlMade comes last, when both are in place.
void TWidgetControl::CreateWnd() {
  TWinControl::CreateWnd();
  HostWidget(Handle(), CreateControl());
  ApplyHint();
  ControlMade();
}

QWidget* TWidgetControl::Control() const {
  // Null until the window exists. The setters below rely on this, since qobject_cast of null is
  // null and their widget update is then skipped. The const_cast is there because Handle() is not
  // const.
  return HandleAllocated() ? HostedWidget(const_cast<TWidgetControl*>(this)->Handle()) : nullptr;
}

void TWidgetControl::ApplyHint() {
  if (QWidget* w = Control()) w->setToolTip(ShowHint ? FHint : QString());
}

// ---- TLabel ------------------------------------------------------------------------------------------

namespace {

Qt::Alignment AlignmentFlags(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TAlignment::taLeftJustify: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TLabel::TLabel(TComponent* owner) : TWidgetControl(owner) {}

QWidget* TLabel::CreateControl() {
  auto* label = new QLabel(Caption());
  // An alignment set before the window existed has reached just the field, so it is applied here.
  label->setAlignment(AlignmentFlags(FAlignment));
  return label;
}

void TLabel::CaptionChanged() {
  if (auto* w = qobject_cast<QLabel*>(Control())) w->setText(Caption());
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (FAlignment == alignment) return;
  FAlignment = alignment;
  ApplyAlignment();
}

void TLabel::ApplyAlignment() {
  if (auto* w = qobject_cast<QLabel*>(Control())) w->setAlignment(AlignmentFlags(FAlignment));
}

// ---- TButton -----------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWidgetControl(owner) {}

// The OK kind answers Return and the Cancel kind answers Escape through DialogKey, each with its
// own modal result. A custom button keeps the values it has.
void TButton::SetKind(TBitBtnKind kind) {
  switch (kind) {
    case TBitBtnKind::bkOK:
      ModalResult = mrOk;
      Default = true;
      break;
    case TBitBtnKind::bkCancel:
      ModalResult = mrCancel;
      Cancel = true;
      break;
    case TBitBtnKind::bkCustom: break;
  }
}

QWidget* TButton::CreateControl() {
  auto* button = new QPushButton(Caption());
  // Return is handled by DialogKey through the Default flag; Qt's own auto-default behaviour would
  // be a second way to the same click.
  button->setAutoDefault(false);
  // The button is also the connection's context object, so the link to this control goes away
  // together with the widget.
  QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
  return button;
}

void TButton::CaptionChanged() {
  if (auto* w = qobject_cast<QPushButton*>(Control())) w->setText(Caption());
}

void TButton::Click() {
  // The click may free the form (and this button) when its handler closes it; read the result first.
  const int result = ModalResult;
  TCustomForm* form = GetParentForm(this);
  if (OnClick) OnClick(this);
  if (result != mrNone && form != nullptr) form->SetModalResult(result);
}

// Answers true when the key was used. A hidden or disabled button declines, so Escape does not
// trigger a Cancel button the user could not press.
bool TButton::DialogKey(WORD key) {
  if (!Visible() || !Enabled()) return false;
  if ((key == VK_RETURN && Default) || (key == VK_ESCAPE && Cancel)) {
    Click();
    return true;
  }
  return false;
}

// ---- TCheckBox ---------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TWidgetControl(owner) {}

QWidget* TCheckBox::CreateControl() {
  auto* box = new QCheckBox(Caption());
  // Set before the signal is connected, so building the widget does not report a toggle.
  box->setChecked(FChecked);
  QObject::connect(box, &QCheckBox::toggled, box, [this](bool on) { Toggled(on); });
  return box;
}

void TCheckBox::CaptionChanged() {
  if (auto* w = qobject_cast<QCheckBox*>(Control())) w->setText(Caption());
}

void TCheckBox::SetChecked(bool checked) {
  if (auto* w = qobject_cast<QCheckBox*>(Control())) {
    // The widget's signal is held back because Toggled is called directly below. That direct call
    // also covers a box without a window, and OnClick fires once in both cases.
    QSignalBlocker block(w);
    w->setChecked(checked);
  }
  Toggled(checked);
}

void TCheckBox::Toggled(bool checked) {
  // Setting the state the box already has is no change and raises no OnClick; a change made by
  // code does raise it, just like one by the user.
  if (checked == FChecked) return;
  FChecked = checked;
  if (OnClick) OnClick(this);
}

// ---- TGroupBox ---------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TWidgetControl(owner) {}

QWidget* TGroupBox::CreateControl() { return new QGroupBox(Caption()); }

void TGroupBox::CaptionChanged() {
  if (auto* w = qobject_cast<QGroupBox*>(Control())) w->setTitle(Caption());
}

// ---- TRadioGroup -------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner) : TWidgetControl(owner) {}

void TRadioGroup::AddItem(const QString& text, intptr_t object) {
  FItems.push_back(TItem{text, object});
  Rebuild();
}

void TRadioGroup::ClearItems() {
  FItems.clear();
  // The old index would point at a row that is gone. It is reset directly, so clearing the items
  // raises no OnClick.
  FItemIndex = -1;
  Rebuild();
}

QString TRadioGroup::ItemText(int index) const {
  return index >= 0 && index < ItemCount() ? FItems[static_cast<size_t>(index)].Text : QString();
}

intptr_t TRadioGroup::ItemObject(int index) const {
  return index >= 0 && index < ItemCount() ? FItems[static_cast<size_t>(index)].Object : 0;
}

QWidget* TRadioGroup::CreateControl() {
  auto* box = new QGroupBox(Caption());
  new QVBoxLayout(box);
  // As a child of the box the group is deleted with it, and Rebuild and SetButtons find it by its
  // object name; the name must match in all three places.
  auto* group = new QButtonGroup(box);
  group->setObjectName(QStringLiteral("items"));
  // idClicked is emitted for clicks by the user and not for setChecked(), so SetButtons can change
  // the buttons without coming back here.
  QObject::connect(group, &QButtonGroup::idClicked, box, [this](int id) { Chosen(id); });
  return box;
}

void TRadioGroup::CaptionChanged() {
  if (auto* w = qobject_cast<QGroupBox*>(Control())) w->setTitle(Caption());
}

void TRadioGroup::Rebuild() {
  auto* box = qobject_cast<QGroupBox*>(Control());
  // Without a widget the items simply wait in FItems.
  if (box == nullptr) return;
  auto* group = box->findChild<QButtonGroup*>(QStringLiteral("items"));
  // buttons() returns a list by value, so taking buttons out of the group does not disturb the
  // loop. Deleting a button also takes it out of the layout.
  for (QAbstractButton* b : group->buttons()) {
    group->removeButton(b);
    delete b;
  }
  for (size_t i = 0; i < FItems.size(); ++i) {
    auto* radio = new QRadioButton(FItems[i].Text, box);
    // The button's id is its index in FItems; the click handler and SetButtons depend on that.
    group->addButton(radio, static_cast<int>(i));
    box->layout()->addWidget(radio);
  }
  // The new buttons start unchecked, so the selection is shown again.
  SetButtons(FItemIndex);
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= ItemCount()) index = -1;
  // The buttons are updated before Chosen raises OnClick, so a handler finds the display and the
  // index in step once Chosen has stored it.
  SetButtons(index);
  Chosen(index);
}

void TRadioGroup::SetButtons(int index) {
  if (auto* box = qobject_cast<QGroupBox*>(Control())) {
    auto* group = box->findChild<QButtonGroup*>(QStringLiteral("items"));
    // An exclusive group keeps one button checked; clearing it takes a moment without exclusivity.
    group->setExclusive(false);
    // Ids start at 0, so an index of -1 matches no button and leaves the whole group unchecked.
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == index);
    group->setExclusive(true);
  }
}

// Clicks and SetItemIndex meet here; choosing the current item again raises no OnClick.
void TRadioGroup::Chosen(int index) {
  if (index == FItemIndex) return;
  FItemIndex = index;
  if (OnClick) OnClick(this);
}

// ---- TTabSheet and TPageControl ----------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {}

TTabSheet::~TTabSheet() {
  // Unlinks the page so that the control is not left with a pointer to a destroyed sheet.
  if (FPageControl != nullptr) FPageControl->RemovePage(this);
}

void TTabSheet::SetCaption(const QString& caption) {
  FCaption = caption;
  if (FPageControl != nullptr) FPageControl->SyncTabs();
}

void TTabSheet::SetPageControl(TPageControl* control) {
  if (control == FPageControl) return;
  if (FPageControl != nullptr) FPageControl->RemovePage(this);
  // Must be set before InsertPage: syncing the tabs asks for the active page's index, and
  // PageIndex() answers -1 for a sheet without a control.
  FPageControl = control;
  if (control != nullptr) control->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (FPageControl == nullptr) return -1;
  const auto& pages = FPageControl->FPages;
  const auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

TPageControl::TPageControl(TComponent* owner) : TWidgetControl(owner) {}

TPageControl::~TPageControl() {
  // The sheets may outlive the control; clearing their back pointers keeps their destructors from
  // calling RemovePage on it.
  for (TTabSheet* page : FPages) page->FPageControl = nullptr;
}

TTabSheet* TPageControl::Page(int index) const {
  return index >= 0 && index < PageCount() ? FPages[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  page->SetParent(this);
  // Hidden at first; LayoutPages below shows the sheet if it is the active one. The first sheet
  // inserted becomes active without an OnChange.
  page->SetVisible(false);
  if (FActive == nullptr) FActive = page;
  SyncTabs();
  LayoutPages();
}

void TPageControl::RemovePage(TTabSheet* page) {
  FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
  // If the active page goes, the first remaining one takes its place: of A, B and C with B active,
  // removing B activates A. OnChange is not raised for this.
  if (FActive == page) FActive = FPages.empty() ? nullptr : FPages.front();
  SyncTabs();
  LayoutPages();
}

int TPageControl::ActivePageIndex() const { return FActive != nullptr ? FActive->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Page(index)); }

void TPageControl::SetActivePage(TTabSheet* page) {
  // A page of another control is refused. Null is accepted and leaves no page active.
  if (page != nullptr && page->FPageControl != this) return;
  if (page == FActive) return;
  FActive = page;
  SyncTabs();
  LayoutPages();
  // Raised last, when the tabs and the visible page already match the new choice.
  if (OnChange) OnChange(this);
}

QWidget* TPageControl::CreateControl() {
  auto* panel = new TabPanel(FTabHeight, [this] { LayoutPages(); });
  QObject::connect(panel->Tabs, &QTabBar::currentChanged, panel, [this](int index) {
    // SyncTabs changes the tab bar too, for instance when Qt selects the first tab added; the flag
    // keeps those signals from being taken for a user's choice.
    if (!FSyncing) SetActivePageIndex(index);
  });
  return panel;
}

void TPageControl::SyncTabs() {
  // TabPanel has no Q_OBJECT macro, so qobject_cast cannot be used for it.
  auto* panel = dynamic_cast<TabPanel*>(Control());
  if (panel == nullptr) return;
  FSyncing = true;
  while (panel->Tabs->count() > PageCount()) panel->Tabs->removeTab(panel->Tabs->count() - 1);
  // Tabs are reused by position: when B leaves A, B, C, the last tab has been cut off above and
  // the two left are relabelled A and C.
  for (int i = 0; i < PageCount(); ++i) {
    if (i < panel->Tabs->count()) panel->Tabs->setTabText(i, FPages[static_cast<size_t>(i)]->Caption());
    else panel->Tabs->addTab(FPages[static_cast<size_t>(i)]->Caption());
  }
  panel->Tabs->setCurrentIndex(ActivePageIndex());
  FSyncing = false;
}

void TPageControl::Resize() {
  TWidgetControl::Resize();
  LayoutPages();
}

void TPageControl::LayoutPages() {
  // Leaves a border of 2 pixels on each side. With a client area of 300 by 200 and a tab row of
  // 24, pages are 296 by 172 at (2, 26); a control too small for that gets sizes of 0.
  const int width = std::max(0, ClientWidth() - 4);
  const int height = std::max(0, ClientHeight() - FTabHeight - 4);
  for (TTabSheet* page : FPages) {
    page->SetBounds(2, FTabHeight + 2, width, height);
    page->SetVisible(page == FActive);
  }
}

// ---- TUpDown -----------------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* owner) : TWidgetControl(owner) {}

QWidget* TUpDown::CreateControl() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(panel);
  up->setArrowType(Qt::UpArrow);
  // While the button is held down Qt repeats its clicks, and so repeats Step().
  up->setAutoRepeat(true);
  auto* down = new QToolButton(panel);
  down->setArrowType(Qt::DownArrow);
  down->setAutoRepeat(true);
  for (QToolButton* b : {up, down}) {
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  QObject::connect(up, &QToolButton::clicked, panel, [this] { Step(1); });
  QObject::connect(down, &QToolButton::clicked, panel, [this] { Step(-1); });
  return panel;
}

void TUpDown::SetAssociate(TWinControl* control) {
  FAssociate = control;
  if (control == nullptr) return;
  // Shares the edit's parent, so that the edit's coordinates hold for this control as well: an
  // edit at 10 and 50 wide puts the arrows at 60.
  if (control->Parent() != nullptr) SetParent(control->Parent());
  SetBounds(control->Left() + control->Width(), control->Top(), 17, control->Height());
  // Writes the current position into the newly linked control's text.
  SetPosition(FPosition);
}

QString TUpDown::FormatPosition(int position) const {
  if (!Thousands) return QString::number(position);
  QLocale locale;
  // The default options include group separators, even if the program's default locale was set to
  // omit them: 12500 reads "12,500" in an English locale.
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale.toString(position);
}

// Takes over what the user typed if it is a whole number within the range, and otherwise keeps the
// last valid position. Reading therefore may update FPosition.
int TUpDown::Position() {
  if (FAssociate != nullptr && FAssociate->HandleAllocated()) {
    QString text = GetWindowTextString(FAssociate->Handle()).trimmed();
    // toInt() refuses group separators, so "12,500" has to become "12500" first.
    text.remove(QLocale().groupSeparator());
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= Min && value <= Max) FPosition = value;
  }
  return FPosition;
}

void TUpDown::SetPosition(int position) {
  // std::clamp needs an upper bound not below the lower one. With Min 10 and Max 5 the upper bound
  // is raised to 10 and the position becomes 10.
  FPosition = std::clamp(position, Min, std::max(Min, Max));
  if (FAssociate != nullptr && FAssociate->HandleAllocated()) SetWindowTextW(FAssociate->Handle(), FormatPosition(FPosition));
}

void TUpDown::Step(int direction) {
  // Starts from the typed value and adds in long long, so a step near the end of int cannot
  // overflow. With position 95, Increment 10 and Max 100, the sum 105 is cut to 100.
  const long long next = static_cast<long long>(Position()) + static_cast<long long>(direction) * Increment;
  SetPosition(static_cast<int>(std::clamp<long long>(next, Min, std::max(Min, Max))));
  // Raised even when the position was already at its limit and did not move.
  if (OnClick) OnClick(this);
}

// ---- TProgressBar ------------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* owner) : TWidgetControl(owner) {}

QWidget* TProgressBar::CreateControl() {
  auto* bar = new QProgressBar;
  bar->setRange(Min, Max);
  bar->setValue(FPosition);
  bar->setTextVisible(false);
  return bar;
}

void TProgressBar::SetPosition(int position) {
  FPosition = std::clamp(position, Min, std::max(Min, Max));
  if (auto* bar = qobject_cast<QProgressBar*>(Control())) {
    // The range goes first because QProgressBar ignores a value outside its current range. Setting
    // it here also brings later changes of Min and Max to the bar.
    bar->setRange(Min, Max);
    bar->setValue(FPosition);
  }
}

// ---- TOpenDialog -------------------------------------------------------------------------------------

void TOpenDialog::SetExecuteHook(TExecuteHook hook) { OpenDialogHook() = std::move(hook); }

QStringList TOpenDialog::NameFilters() const {
  QStringList result;
  const QStringList parts = Filter.split(u'|');
  // The filter alternates names and patterns, and Qt wants spaces between patterns:
  // "Text|*.txt;*.log" becomes "Text (*.txt *.log)". A name left without a pattern at the end is
  // dropped, so an empty filter gives no entries.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
  }
  return result;
}

bool TOpenDialog::Execute(HWND owner) {
  // The hook replaces the dialog completely and receives this object, so it can read the settings
  // and fill in FileName itself.
  if (OpenDialogHook()) return OpenDialogHook()(*this);
  QFileDialog dialog(owner != nullptr ? WidgetOfWindow(owner) : nullptr, Title, InitialDir);
  // A file to be saved need not exist yet, so ofFileMustExist counts for opening alone.
  dialog.setFileMode((Options & ofFileMustExist) && !FSaving ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setAcceptMode(FSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Qt asks before overwriting by default, so the option is the reverse of ofOverwritePrompt.
  if (FSaving) dialog.setOption(QFileDialog::DontConfirmOverwrite, (Options & ofOverwritePrompt) == 0);
  const QStringList filters = NameFilters();
  dialog.setNameFilters(filters);
  // FilterIndex counts from 1; a value outside the list leaves Qt's own initial choice.
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) dialog.selectNameFilter(filters[FilterIndex - 1]);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  Application()->ModalStarted();
  const int result = dialog.exec();
  Application()->ModalFinished();
  // A cancelled dialog leaves FileName as it was.
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front();
  return true;
}
