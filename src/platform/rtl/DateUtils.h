// Times of day of the class library.
//
// A TDateTime counts days since 30 December 1899; its fraction is the time of day (0.5 is noon). Now reads
// the system clock unless a clock is set (SetNowFunction), which is how tests fix the time of day. Times
// are written and read in the short time format of TimeFormatSettings, filled from the system locale on
// first use; tests and the program may change it.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <functional>

using TDateTime = double;

constexpr double kMSecsPerDay = 86400000.0;

struct TTimeFormatSettings {
  // Tokens: h and hh (hours, with ampm 1 to 12), n and nn (minutes; m and mm right after an hour mean
  // minutes too), s and ss (seconds), ampm (TimeAMString or TimePMString), ':' (TimeSeparator), text in
  // quotes literally; any other character as it stands.
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QChar TimeSeparator = u':';
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
};
TTimeFormatSettings& TimeFormatSettings();

// The current date and time, and its time of day alone.
TDateTime Now();
TDateTime Time();
// The clock that Now reads; an empty function restores the system clock.
void SetNowFunction(std::function<TDateTime()> now);

// The time of day of the parts; EConvertError for hours above 23, minutes or seconds above 59, or
// milliseconds above 999.
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
// The parts of the time of day, rounded to the millisecond; the date part is ignored.
void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);

// The time of day in the short time format.
QString TimeToStr(TDateTime time);
// Reads hours, the time separator and minutes, optionally the separator and seconds, and optionally the
// AM or PM text before or after them (letter case ignored); blanks around the parts are allowed.
// EConvertError ("'text' is not a valid time") for anything else or a part out of range.
TDateTime StrToTime(const QString& text);
bool TryStrToTime(const QString& text, TDateTime& time);
