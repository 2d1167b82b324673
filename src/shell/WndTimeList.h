// TWndTimeList: the named time points of the film in a movie window. The rows read "time - description";
// a double click moves the film to that time through the receiver. The movie window opens it on its
// command 218 (not modally) and keeps at most one, forgetting it in the on-destroy callback.
//
// The time-points text: description, "|", time, "|", description, "|", time ... ; a trailing description
// without a time is ignored. A time is hours, minutes and seconds as the time parser reads them.
//
// Client pixels; user-interface thread only.
#pragma once

#include "shell/WndDialog.h"

#include <QString>

#include <cstdint>
#include <functional>

class TCtrlButton;
class TCtrlLabel;
class TCtrlListBox;
class TStyleInputDialog;

// Reads "h:mm", "h:mm:ss" or "h:mm:ss.zzz" with an optional "AM"/"PM" (the run-time library's time text)
// into hours, minutes and seconds; false for anything else.
bool ParseTimeText(const QString& text, int& hours, int& minutes, int& seconds);
// The rows of a time-points text, in order.
QStringList TimePointRows(const QString& timePoints);

class TWndTimeList : public TWndDialog {
 public:
  // Receives the chosen position (100 ns units).
  using TSeekEvent = std::function<void(int64_t position)>;

  // 300 × 200, centred on the screen.
  TWndTimeList();
  ~TWndTimeList() override;

  QString GetClassName() const override;
  void ApplyStyle(TStyleInputDialog* style);
  // Fills the list from the time-points text.
  void AfterCreateHandle() override;
  void KeyDown(WORD& key) override;
  void DblClick(int x, int y) override;
  // 100 closes the window, 101 is ignored, others go to the window base.
  void HandleCommand(TActionBase* action) override;

  void SetTimePoints(const QString& text) { FTimePoints = text; }
  const QString& TimePoints() const { return FTimePoints; }
  // The movie window's seek operation.
  void SetReceiver(TSeekEvent receiver) { FReceiver = std::move(receiver); }
  // The row's time to the receiver; a row whose time does not convert seeks nothing.
  void ChooseRow(int32_t index);

  TCtrlListBox* ListBox() const { return FListBox; }

 private:
  // Owned by the dialog's control list.
  TCtrlListBox* FListBox = nullptr;
  TCtrlButton* FCloseTop = nullptr;
  TCtrlButton* FCloseBottom = nullptr;
  TCtrlLabel* FTitle = nullptr;
  QString FTimePoints;
  TSeekEvent FReceiver;
};
