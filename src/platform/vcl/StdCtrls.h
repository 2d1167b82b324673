// The class library's standard text controls on the window layer's system controls: the one-line edit
// `TEdit` and the multi-line `TMemo` (class "EDIT") and the combo box `TComboBox` (class "COMBOBOX").
//
// Each keeps its properties while it has no window and hands them to the window when it is made; with a
// window, the window holds the text, the items and the choice. Keys reach them through the window's
// messages (KeyDown and KeyPress may take a key by setting it to 0), so the application's message hook sees
// them first. OnChange follows every change of an edit's text, typed or set, and every choice that the
// reader makes in a combo box (not a choice set through ItemIndex).
//
// Colours: Color is the background and Font.Color the text; the parent asks the control for both when it
// paints. Fonts are sized in points at 96 pixels per inch.
//
// The controls the forms are built of besides those: labels, push buttons, check boxes, group boxes, radio
// groups, page controls with their tab sheets, up-down buttons and the open dialog for files. Each of these
// is one native child window with a toolkit control of the matching kind covering it (HostWidget): the
// native window gives it a place among the form's windows (bounds, visibility, enabling, focus, keys through
// the message hook), the toolkit control draws it and takes the mouse. Bounds are in the parent control's
// client pixels. Events are called when the user acts and, as the class library does, when the program
// changes a check box's state or a radio group's selection.
#pragma once

#include "platform/rtl/Strings.h"
#include "platform/vcl/Controls.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

using TNotifyEvent = std::function<void(TWinControl* sender)>;

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);

  // Lines of a multi-line edit are separated by CR LF.
  QString Text() const;
  void SetText(const QString& text);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // 0: no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int value);
  // A password edit shows its text masked (any character not 0; 0 shows the text).
  QChar PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(QChar value);
  void SelectAll();

  TNotifyEvent OnChange;

  void WndProc(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  virtual void Change();
  // Keeps the text across a remade window.
  void RecreateKeepingText();

 private:
  QString FText;  // while there is no window
  bool FReadOnly = false;
  int FMaxLength = 0;
  QChar FPasswordChar;
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit. Without word wrap the text scrolls sideways; WantReturns lets Return add a line and
// WantTabs lets Tab add a tab (otherwise the key is left to whoever moves the focus).
class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* owner);

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool value);
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool value) { FWantTabs = value; }
  bool WantsSpecialKey(WORD key) const override { return key == VK_RETURN && FWantReturns; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyPress(QChar& key) override;

 private:
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle value);
  // The items; changing them changes the window's list.
  TStrings& Items();
  // The chosen item, -1 for none. An index outside the items chooses none.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The chosen item's text (a drop-down's edit field: its text).
  QString Text() const;

  TNotifyEvent OnChange;

  void WndProc(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  virtual void Change();

 private:
  class TComboItems;
  std::unique_ptr<TComboItems> FItems;
  TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
  int FItemIndex = -1;  // while there is no window
};

// A windowed control whose toolkit control is made with its native window. Subclasses make the toolkit
// control in CreateControl and copy their state into it; until the window exists the state waits in the
// subclass's fields.
class TWidgetControl : public TWinControl {
 public:
  explicit TWidgetControl(TComponent* owner);

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& hint);
  // Turns ShowHint on and off (on when a hint is set).
  bool ShowHint = false;

  std::function<void(TWinControl* sender)> OnClick;

 protected:
  void CreateWnd() override;
  // The toolkit control for the new native window; the window hosts and owns it.
  virtual QWidget* CreateControl() = 0;
  // Runs once the window hosts the toolkit control: the subclass copies what waited in its fields.
  virtual void ControlMade() {}
  virtual void CaptionChanged() {}
  // The toolkit control, or null before the window exists.
  QWidget* Control() const;
  void ApplyHint();

 private:
  QString FCaption;
  QString FHint;
};

// Where a label's text stands across its width (the text is always centred vertically).
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TWidgetControl {
 public:
  explicit TLabel(TComponent* owner);
  // The control whose focus the label's accelerator gives (kept for the design; not acted on here).
  TWinControl* FocusControl = nullptr;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);

 protected:
  QWidget* CreateControl() override;
  void CaptionChanged() override;

 private:
  void ApplyAlignment();
  TAlignment FAlignment = TAlignment::taLeftJustify;
};

// The kinds of the class library's picture button: each sets a modal result and the default or cancel
// role.
enum class TBitBtnKind { bkCustom, bkOK, bkCancel };

// A push button. A click calls OnClick and then, when ModalResult is not 0, sets the parent form's modal
// result. The form presses its Default button on Enter and its Cancel button on Escape.
class TButton : public TWidgetControl {
 public:
  explicit TButton(TComponent* owner);
  int ModalResult = 0;
  bool Default = false;
  bool Cancel = false;
  // bkOK: ModalResult mrOk and Default; bkCancel: mrCancel and Cancel.
  void SetKind(TBitBtnKind kind);
  // A click by program: as if the user had clicked.
  void Click();
  bool DialogKey(WORD key) override;

 protected:
  QWidget* CreateControl() override;
  void CaptionChanged() override;
};

class TCheckBox : public TWidgetControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const { return FChecked; }
  // A change calls OnClick.
  void SetChecked(bool checked);

 protected:
  QWidget* CreateControl() override;
  void CaptionChanged() override;

 private:
  void Toggled(bool checked);
  bool FChecked = false;
};

// A framed box with a caption that holds other controls (their Parent).
class TGroupBox : public TWidgetControl {
 public:
  explicit TGroupBox(TComponent* owner);

 protected:
  QWidget* CreateControl() override;
  void CaptionChanged() override;
};

// A group box with one radio button per item; at most one is chosen. Each item carries an object (a
// number) beside its text, as a string list's items do.
class TRadioGroup : public TWidgetControl {
 public:
  explicit TRadioGroup(TComponent* owner);

  void AddItem(const QString& text, intptr_t object);
  void ClearItems();
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  QString ItemText(int index) const;
  intptr_t ItemObject(int index) const;
  // -1 when none is chosen; an index out of range chooses none. A change calls OnClick.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);

 protected:
  QWidget* CreateControl() override;
  void ControlMade() override { Rebuild(); }
  void CaptionChanged() override;

 private:
  struct TItem {
    QString Text;
    intptr_t Object;
  };
  void Rebuild();
  void SetButtons(int index);
  void Chosen(int index);
  std::vector<TItem> FItems;
  int FItemIndex = -1;
};

class TPageControl;

// One page of a page control: a container whose controls show while its tab is the active one.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* control);
  int PageIndex() const;

 private:
  friend class TPageControl;
  QString FCaption;
  TPageControl* FPageControl = nullptr;
};

// Tabs along the top and the active page below them.
class TPageControl : public TWidgetControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Page(int index) const;
  TTabSheet* ActivePage() const { return FActive; }
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // The height of the tab row, the top of the pages.
  int TabHeight() const { return FTabHeight; }

  std::function<void(TWinControl* sender)> OnChange;

 protected:
  QWidget* CreateControl() override;
  void ControlMade() override { SyncTabs(); }
  void Resize() override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void LayoutPages();
  void SyncTabs();
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActive = nullptr;
  int FTabHeight = 24;
  bool FSyncing = false;
};

// Two arrow buttons beside an associated control (an edit) whose text shows the position: a click steps
// the position by Increment within Min and Max and writes it into the associate's window text; the
// position is read back from that text first, so typing counts. Thousands adds no separators when off.
class TUpDown : public TWidgetControl {
 public:
  explicit TUpDown(TComponent* owner);

  int Min = 0;
  int Max = 100;
  int Increment = 1;
  bool Thousands = true;
  // The control the position is shown in; the up-down places itself at its right edge.
  TWinControl* Associate() const { return FAssociate; }
  void SetAssociate(TWinControl* control);
  // The position, read from the associate's text when it holds a number in range.
  int Position();
  // Clamps to Min and Max and writes the number into the associate.
  void SetPosition(int position);
  // One step up (positive) or down (negative), as a click on an arrow does.
  void Step(int direction);

 protected:
  QWidget* CreateControl() override;

 private:
  QString FormatPosition(int position) const;
  TWinControl* FAssociate = nullptr;
  int FPosition = 0;
};

// A bar that shows a position between Min and Max.
class TProgressBar : public TWidgetControl {
 public:
  explicit TProgressBar(TComponent* owner);
  int Min = 0;
  int Max = 100;
  int Position() const { return FPosition; }
  // Clamped to Min and Max.
  void SetPosition(int position);

 protected:
  QWidget* CreateControl() override;

 private:
  int FPosition = 0;
};

// The open dialog of files: a modal file picker. Filter is "Text|patterns|Text|patterns..." as the class
// library writes it; Options ofPathMustExist and ofFileMustExist refuse names that do not exist.
constexpr int ofPathMustExist = 0x0800;
constexpr int ofFileMustExist = 0x1000;
constexpr int ofOverwritePrompt = 0x0002;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  QString Title;
  QString Filter;
  int FilterIndex = 1;
  QString FileName;
  QString InitialDir;
  int Options = 0;

  // True, with the chosen file's full path in FileName, when the user chose one.
  bool Execute(HWND owner = nullptr);
  // The name patterns of the filter as the toolkit's dialog takes them ("Text (patterns)" lines).
  QStringList NameFilters() const;

  // Replaces the dialog for tests: it gets the dialog and answers as the user would.
  using TExecuteHook = std::function<bool(TOpenDialog& dialog)>;
  static void SetExecuteHook(TExecuteHook hook);
  // True for the save dialog.
  bool Saving() const { return FSaving; }

 protected:
  bool FSaving = false;
};

// The save dialog of files: any name may be chosen; ofOverwritePrompt asks before an existing file is
// replaced.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) { FSaving = true; }
};
