/*
 * Cuts a script into statements in one pass and either lists them or executes them in order. Both
 * public functions start with Split and then drop what IsToolCommand matches, so listing and
 * running skip the same commands. Split itself consumes a SET TERM it recognises, because that
 * command decides where the text after it is cut. The start line stored with a statement serves
 * the error texts of RunIBScript.
 */
#include "platform/ibx/IBScript.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace {

struct TScriptStatement {
  QString Text;
  int Line = 1;
};

// Splits at the terminator outside quotes and comments, following SET TERM.
std::vector<TScriptStatement> Split(const QString& script) {
  std::vector<TScriptStatement> out;
  QString term = QStringLiteral(";");
  QString current;
  int line = 1;
  int startLine = 1;
  bool atStart = true;
  const qsizetype n = script.size();
  // Ends the current statement. Blank text is dropped, so doubled terminators and a trailing one
  // add nothing. With ";" in force, "SET TERM ^ ;" arrives here as "SET TERM ^" and makes "^" the
  // terminator for the rest of the loop.
  auto finish = [&] {
    const QString text = current.trimmed();
    current.clear();
    atStart = true;
    if (text.isEmpty()) return;
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const auto m = setTerm.match(text); m.hasMatch()) {
      term = m.captured(1);
      return;
    }
    out.push_back({text, startLine});
  };
  for (qsizetype i = 0; i < n;) {
    const QChar c = script[i];
    if (atStart && !c.isSpace()) {
      startLine = line;
      atStart = false;
    }
    if (c == u'\n') ++line;
    if (c == u'\'' || c == u'"') {
      qsizetype j = i + 1;
      while (j < n) {
        if (script[j] == u'\n') ++line;
        if (script[j] == c) {
          // A doubled quote is an escaped quote, so 'it''s; ok' stays one literal and its ";" does
          // not end the statement. An unclosed literal runs to the end of the script.
          if (j + 1 < n && script[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      j = std::min(j + 1, n);
      current += QStringView(script).mid(i, j - i);
      i = j;
    } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
      qsizetype j = script.indexOf(u'\n', i);
      if (j < 0) j = n;
      // A comment ahead of the first word must not fix the start line, so the search for it begins
      // again.
      if (atStart == false && current.trimmed().isEmpty()) atStart = true;
      i = j;
    } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
      qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
      j = j < 0 ? n : j + 2;
      line += static_cast<int>(QStringView(script).mid(i, j - i).count(u'\n'));
      if (current.trimmed().isEmpty()) atStart = true;
      current += u' ';
      i = j;
    } else if (QStringView(script).mid(i).startsWith(term, Qt::CaseInsensitive)) {
      i += term.size();
      finish();
    } else {
      current += c;
      ++i;
    }
  }
  finish();
  return out;
}

bool IsToolCommand(const QString& text) {
  static const QRegularExpression tool(
      QStringLiteral("^(SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|STATS|PLAN|COUNT|WARNINGS)\\b.*|"
                     "COMMIT(\\s+WORK)?)$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return tool.match(text).hasMatch();
}

bool IsRefused(const QString& text) {
  // Matches at the start of the text, which works because Split has already removed leading
  // comments and blanks.
  static const QRegularExpression refused(QStringLiteral("^(CREATE\\s+(DATABASE|SCHEMA)|CONNECT)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  return refused.match(text).hasMatch();
}

}  // namespace

QStringList SplitIBScript(const QString& script) {
  QStringList statements;
  for (const TScriptStatement& s : Split(script))
    if (!IsToolCommand(s.Text)) statements << s.Text;
  return statements;
}

void RunIBScript(TIBDatabase& database, const QString& script) {
  // The whole script is split before anything runs, but refusal is checked statement by statement:
  // those before a refused or failing one have already been executed.
  for (const TScriptStatement& s : Split(script)) {
    if (IsToolCommand(s.Text)) continue;
    if (IsRefused(s.Text))
      IBClientError(QStringLiteral("Line %1: the script must not create or connect a database").arg(s.Line));
    try {
      database.ExecuteImmediate(s.Text);
    } catch (const EIBError& e) {
      throw EIBError(QStringLiteral("Line %1: %2").arg(s.Line).arg(e.Message()), e.SQLCode(), e.IBErrorCode());
    }
  }
}
