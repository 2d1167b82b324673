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
#pragma once

#include "platform/rtl/Strings.h"
#include "platform/vcl/Controls.h"

#include <QString>

#include <functional>
#include <memory>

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
