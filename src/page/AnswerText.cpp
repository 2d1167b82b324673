/*
 * Turns saved answer text into lines and each line into a TAnswerLine, by searching for fixed
 * separators.
 */
#include "page/AnswerText.h"

namespace {

const QString kRadioPrefix = QStringLiteral("#RadGrp#");

}  // namespace

QStringList SplitAnswerLines(const QString& text) {
  QStringList lines;
  int start = 0;
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Empty lines between breaks are kept, but a final break adds none: "a", CR LF, LF, "b" gives
  // "a", "" and "b".
  if (start < n) lines.append(text.mid(start));
  return lines;
}

bool ParseAnswerLine(const QString& line, TAnswerLine& answer) {
  // Positions are 0-based here; "absent" is -1.
  const auto open = line.indexOf(u'[');
  const auto sep = line.indexOf(QStringLiteral("]:["));
  if (sep < 0 || sep <= open) return false;

  // From here the caller's answer is overwritten, even if a bad group number then makes the result
  // false.
  answer = TAnswerLine();
  answer.Name = line.mid(open + 1, sep - open - 1);
  const auto valueStart = sep + 3;
  // The last bracket closes the value, so the value may hold brackets: "[#RadGrp#3]:[x]-[Yes]"
  // gives value "x]-[Yes", group 3 and caption "Yes".
  const auto close = line.lastIndexOf(u']');
  if (close >= valueStart) answer.Value = line.mid(valueStart, close - valueStart);

  if (answer.Name.startsWith(kRadioPrefix)) {
    bool ok = false;
    answer.Group = answer.Name.mid(kRadioPrefix.size()).toInt(&ok);
    if (!ok) return false;
    answer.Radio = true;
    const auto dash = answer.Value.indexOf(QStringLiteral("]-["));
    if (dash >= 0) {
      answer.HasCaption = true;
      answer.Caption = answer.Value.mid(dash + 3);
    }
  }
  return true;
}
