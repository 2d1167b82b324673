/*
 * Converts between TDateTime day fractions, their parts and their text, and supplies the current
 * time. Writing decodes the value with DecodeTime and then walks the short format token by token.
 * Reading scans the text with small helpers that share one position and ends in TryEncodeTime,
 * which checks the ranges. Both directions take their settings from the one object that
 * TimeFormatSettings builds on its first call.
 */
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/SysUtils.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

std::function<TDateTime()>& NowFunction() {
  static std::function<TDateTime()> now;
  return now;
}

// The locale's short time format in the tokens of TTimeFormatSettings.
QString FormatFromLocale(const QLocale& locale) {
  // Qt writes minutes as m, which the short format takes for minutes only after an hour, so they
  // become n here. HH'h'mm turns into hh"h"nn, where the quotes keep the middle h from being read
  // as an hour.
  const QString qt = locale.timeFormat(QLocale::ShortFormat);
  QString out;
  for (qsizetype i = 0; i < qt.size();) {
    const QChar c = qt[i];
    qsizetype run = 1;
    while (i + run < qt.size() && qt[i + run] == c) ++run;
    if (c == u'\'') {
      const qsizetype end = qt.indexOf(u'\'', i + 1);
      const qsizetype stop = end < 0 ? qt.size() : end + 1;
      out += u'"' + qt.mid(i + 1, stop - i - 2) + u'"';
      i = stop;
      continue;
    }
    if (c == u'H' || c == u'h') out += run >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
    else if (c == u'm') out += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
    else if (c == u's') out += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
    else if (c == u'A' || c == u'a') out += QStringLiteral("ampm");
    else if (c == u't' || c == u'z') {}  // no time zones or fractions in the short form
    else out += QString(run, c);
    i += run;
  }
  // Dropping a time zone token can leave its blank behind: "HH:mm t" gives "hh:nn " before the
  // trim.
  return out.trimmed();
}

void SkipBlanks(const QString& s, qsizetype& p) {
  while (p < s.size() && s[p].unicode() <= u' ') ++p;
}

// Reads at most six digits, so the value cannot overflow an int; further digits stay unread and
// make TryStrToTime reject the text.
bool ScanNumber(const QString& s, qsizetype& p, int& value) {
  SkipBlanks(s, p);
  const qsizetype start = p;
  value = 0;
  while (p < s.size() && s[p] >= u'0' && s[p] <= u'9' && p - start < 6) value = value * 10 + (s[p++].unicode() - u'0');
  return p > start;
}

bool ScanChar(const QString& s, qsizetype& p, QChar c) {
  SkipBlanks(s, p);
  if (p < s.size() && s[p] == c) {
    ++p;
    return true;
  }
  return false;
}

// 0 none, 1 AM, 2 PM.
int ScanAmPm(const QString& s, qsizetype& p) {
  SkipBlanks(s, p);
  const TTimeFormatSettings& f = TimeFormatSettings();
  for (const auto& [text, kind] : {std::pair{f.TimeAMString, 1}, std::pair{f.TimePMString, 2},
                                   std::pair{QStringLiteral("AM"), 1}, std::pair{QStringLiteral("PM"), 2}}) {
    // An empty marker would match at any position, so it is passed over.
    if (!text.isEmpty() && s.mid(p, text.size()).compare(text, Qt::CaseInsensitive) == 0) {
      p += text.size();
      return kind;
    }
  }
  return 0;
}

}  // namespace

TTimeFormatSettings& TimeFormatSettings() {
  static TTimeFormatSettings settings = [] {
    TTimeFormatSettings s;
    const QLocale locale = QLocale::system();
    if (locale.language() != QLocale::C) {
      const QString format = FormatFromLocale(locale);
      if (!format.isEmpty()) s.ShortTimeFormat = format;
      if (!locale.amText().isEmpty()) s.TimeAMString = locale.amText();
      if (!locale.pmText().isEmpty()) s.TimePMString = locale.pmText();
    }
    return s;
  }();
  return settings;
}

TDateTime Now() {
  if (const auto& now = NowFunction()) return now();
  // One reading supplies both date and time, so they cannot fall on different sides of midnight. 1
  // January 1900 at 06:00 gives 2 + 21600000 / 86400000 = 2.25.
  const QDateTime current = QDateTime::currentDateTime();
  static const QDate origin(1899, 12, 30);
  return static_cast<double>(origin.daysTo(current.date())) + current.time().msecsSinceStartOfDay() / kMSecsPerDay;
}

TDateTime Time() {
  const TDateTime now = Now();
  return now - std::floor(now);
}

void SetNowFunction(std::function<TDateTime()> now) { NowFunction() = std::move(now); }

// Leaves time untouched when a part is out of range.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime time = 0;
  if (!TryEncodeTime(hour, minute, second, msec, time)) throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return time;
}

void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) {
  const double fraction = std::fabs(time - std::trunc(time));
  auto ms = static_cast<int64_t>(std::llround(fraction * kMSecsPerDay));
  // Just under midnight the rounding can reach 86400000, which would decode as hour 24; the clamp
  // gives 23:59:59.999 instead.
  if (ms >= static_cast<int64_t>(kMSecsPerDay)) ms = static_cast<int64_t>(kMSecsPerDay) - 1;
  hour = static_cast<uint16_t>(ms / 3600000);
  minute = static_cast<uint16_t>(ms / 60000 % 60);
  second = static_cast<uint16_t>(ms / 1000 % 60);
  msec = static_cast<uint16_t>(ms % 1000);
}

QString TimeToStr(TDateTime time) {
  const TTimeFormatSettings& f = TimeFormatSettings();
  const QString& format = f.ShortTimeFormat;
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(time, h, m, s, ms);
  // An ampm token anywhere in the format switches to the 12-hour clock, so it is looked for before
  // any hour is written. Hours 0 and 12 show as 12, and 13 shows as 1.
  const bool twelve = format.contains(QStringLiteral("ampm"), Qt::CaseInsensitive);
  const int shownHour = twelve ? (h % 12 == 0 ? 12 : h % 12) : h;
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
  QString out;
  bool afterHour = false;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i].toLower();
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run].toLower() == c && run < 2) ++run;
    // This test must come before the single letters, or the first m of ampm after an hour would be
    // written as minutes.
    if (format.mid(i, 4).compare(QStringLiteral("ampm"), Qt::CaseInsensitive) == 0) {
      out += h < 12 ? f.TimeAMString : f.TimePMString;
      i += 4;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      const qsizetype end = format.indexOf(format[i], i + 1);
      const qsizetype stop = end < 0 ? format.size() : end;
      out += format.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    if (c == u'h') {
      out += run == 2 ? two(shownHour) : QString::number(shownHour);
      // Stays set across separators until minutes are written, which is how the mm in hh:mm is
      // recognised.
      afterHour = true;
    } else if (c == u'n' || (c == u'm' && afterHour)) {
      out += run == 2 ? two(m) : QString::number(m);
      afterHour = false;
    } else if (c == u's') {
      out += run == 2 ? two(s) : QString::number(s);
    } else if (c == u':') {
      out += QString(run, f.TimeSeparator);
    } else {
      out += format.mid(i, run);
    }
    i += run;
  }
  return out;
}

bool TryStrToTime(const QString& text, TDateTime& time) {
  const QChar separator = TimeFormatSettings().TimeSeparator;
  qsizetype p = 0;
  int ampm = ScanAmPm(text, p);
  int hour = 0, minute = 0, second = 0;
  if (!ScanNumber(text, p, hour)) return false;
  if (!ScanChar(text, p, separator)) return false;
  if (!ScanNumber(text, p, minute)) return false;
  // A separator after the minutes commits the text to seconds: "10:30" passes, "10:30:" fails.
  if (ScanChar(text, p, separator) && !ScanNumber(text, p, second)) return false;
  if (ampm == 0) ampm = ScanAmPm(text, p);
  SkipBlanks(text, p);
  if (p != text.size()) return false;
  if (ampm != 0) {
    if (hour < 1 || hour > 12) return false;
    // The remainder turns 12 into 0 before the PM offset is added: 12 AM becomes 0, 12 PM 12 and 3
    // PM 15.
    hour = hour % 12 + (ampm == 2 ? 12 : 0);
  }
  return TryEncodeTime(hour, minute, second, 0, time);
}

TDateTime StrToTime(const QString& text) {
  TDateTime time = 0;
  if (!TryStrToTime(text, time)) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
  return time;
}
