/*
 * Turns a time-points text into list rows and a chosen row back into a media position.
 * AfterCreateHandle fills the list, so the time points must be set before the handle is created.
 * ChooseRow later parses the time at the front of the row text, which is the only link between a
 * row and its time, so the row format and the parser must change together.
 */
#include "shell/WndTimeList.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "media/GraphBuilder.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlListBox.h"
#include "page/CtrlStyles.h"
#include "platform/rtl/Strings.h"

#include <QRegularExpression>

bool ParseTimeText(const QString& text, int& hours, int& minutes, int& seconds) {
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?\\s*(AM|PM|am|pm|A|P|a|p)?\\s*$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  int h = match.captured(1).toInt();
  const int m = match.captured(2).toInt();
  // Missing seconds count as 0, and a fraction is matched but dropped: "1:02:03.500" gives 1, 2
  // and 3. The output arguments are written only after all checks have passed.
  const int s = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
  const QString half = match.captured(5).toUpper();
  if (!half.isEmpty()) {
    // With a half-day mark the hour must be 1 to 12: "12:05 AM" becomes 0:05, "12:05 PM" stays
    // 12:05 and "1:30 PM" becomes 13:30.
    if (h < 1 || h > 12) return false;
    if (half.startsWith(u'P') && h != 12) h += 12;
    if (half.startsWith(u'A') && h == 12) h = 0;
  }
  if (h > 23 || m > 59 || s > 59) return false;
  hours = h;
  minutes = m;
  seconds = s;
  return true;
}

QStringList TimePointRows(const QString& timePoints) {
  QStringList rows;
  qsizetype at = 0;
  while (at < timePoints.size()) {
    const qsizetype bar = timePoints.indexOf(u'|', at);
    if (bar < 0) break;  // a description without its time
    const QString description = timePoints.mid(at, bar - at);
    qsizetype end = timePoints.indexOf(u'|', bar + 1);
    // The last time has no bar after it and runs to the end of the text; at then passes the size
    // and the loop ends.
    if (end < 0) end = timePoints.size();
    // "Start|0:01:30" becomes the row "0:01:30 - Start".
    rows.append(timePoints.mid(bar + 1, end - bar - 1) + QStringLiteral(" - ") + description);
    at = end + 1;
  }
  return rows;
}

TWndTimeList::TWndTimeList() {
  SetSize(300, 200);
  FListBox = new TCtrlListBox();
  FListBox->SetOwnerWindow(this);
  FListBox->SetOnDblClick([this](int32_t index) { ChooseRow(index); });
  FCloseTop = AddButton(100, QStringLiteral("DlgCerrar.png"));
  FCloseBottom = AddButton(100, QStringLiteral("DlgClose.png"));
  FTitle = AddLabel(0, 0);
  SetFocusedControl(FListBox);
  CenterWindow();
}

TWndTimeList::~TWndTimeList() = default;

QString TWndTimeList::GetClassName() const { return QStringLiteral("TWndTimeList"); }

void TWndTimeList::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  TBackground* background = Background();
  background->LoadImage(SkinPackage, style->BackgImage);
  background->SetBackMode(3);
  background->SetBackInfo(style->BackInfo);
  const TRect& client = style->BackInfo.ClRect;
  const int w = Width();
  const int h = Height();
  FTitle->SetAutoSize(true);
  FTitle->SetSingleLine(true);
  FTitle->SetAntiAlias(true);
  if (style->TitleFont) FTitle->SetFont(style->TitleFont.get());
  FTitle->MoveTo(style->TitlePos.X, style->TitlePos.Y);
  FTitle->SetText(GetLanguageText(QStringLiteral("Points")));
  FListBox->SetBrdSize(1);
  if (style->EditFont) FListBox->SetFont(style->EditFont.get());
  // b is the top of the bottom button, and the list ends 6 pixels above it. With height 200, a
  // bottom margin of 10 and a button 24 high, b is 160; a top margin of 30 then leaves the list
  // 124 high. In a window too low for this the list height stops at 0.
  const int b = h - (client.Bottom + FCloseBottom->Height() + 6);
  FListBox->MoveTo(client.Left, client.Top);
  FListBox->Resize(w - client.Left - client.Right - 16, std::max(b - client.Top - 6, 0));
  FCloseTop->MoveTo(w - FCloseTop->Width() - 8, style->TitlePos.Y);
  FCloseBottom->MoveTo(FListBox->Left() + FListBox->Width() - FCloseBottom->Width(), b);
}

void TWndTimeList::AfterCreateHandle() {
  TWndDialog::AfterCreateHandle();
  TStringList rows;
  for (const QString& row : TimePointRows(FTimePoints)) rows.Add(row);
  FListBox->SetItems(&rows);
}

void TWndTimeList::ChooseRow(int32_t index) {
  if (!FReceiver) return;
  TStringList* items = FListBox->Items();
  if (index < 0 || index >= items->Count()) return;
  const QString row = items->Get(index);
  // The row is cut at its first space: "0:01:30 - Start" leaves "0:01:30", which reaches the
  // receiver as 90 seconds, or 900,000,000 units.
  const qsizetype space = row.indexOf(u' ');
  int hours = 0, minutes = 0, seconds = 0;
  if (!ParseTimeText(space < 0 ? row : row.left(space), hours, minutes, seconds)) return;
  FReceiver(HmsToMediaTime(hours, minutes, seconds));
}

void TWndTimeList::KeyDown(WORD& key) {
  if (key == VK_RETURN) {
    key = 0;
    return;
  }
  if (key == VK_ESCAPE) {
    // The key is cleared before the handle goes, and no member is touched afterwards.
    key = 0;
    DestroyHandle();
    return;
  }
  const WORD before = key;
  FListBox->KeyDown(key);
  // A key value altered by the list box is taken as a sign that it used the key, and only then is
  // the window repainted.
  if (key != before) Invalidate(false);
}

void TWndTimeList::DblClick(int x, int y) { FListBox->MouseDblClick(x, y); }

void TWndTimeList::HandleCommand(TActionBase* action) {
  if (action == nullptr) return;
  if (action->Code == 100) {
    DestroyHandle();
    return;
  }
  if (action->Code == 101) return;
  TWndDialog::HandleCommand(action);
}
