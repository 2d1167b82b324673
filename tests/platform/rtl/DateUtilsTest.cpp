/*
 * Checks times held as fractions of a day: encoding, decoding, writing them as text, parsing them
 * and reading the clock. Format settings and the clock function are global, so a guard object
 * restores the former and the last test resets the latter by hand.
 */
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pins the time format for one test and restores it afterwards.
class TimeFormat {
 public:
  // The old settings are copied in the initialiser, before the body overwrites the shared ones.
  explicit TimeFormat(const QString& format) : FOld(TimeFormatSettings()) {
    TimeFormatSettings().ShortTimeFormat = format;
    TimeFormatSettings().TimeAMString = QStringLiteral("a. m.");
    TimeFormatSettings().TimePMString = QStringLiteral("p. m.");
  }
  ~TimeFormat() { TimeFormatSettings() = FOld; }

 private:
  TTimeFormatSettings FOld;
};

TEST(DateUtils, TimesEncodeDecodeAndWriteInTheShortFormat) {
  const TimeFormat format(QStringLiteral("h:nn"));
  const TDateTime t = EncodeTime(10, 15, 40, 250);
  EXPECT_NEAR(t, (10 * 3600 + 15 * 60 + 40.25) / 86400.0, 1e-12);
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(45000.0 + t, h, m, s, ms);  // the date part is ignored
  EXPECT_EQ(h, 10);
  EXPECT_EQ(m, 15);
  EXPECT_EQ(s, 40);
  EXPECT_EQ(ms, 250);
  // A time a hair below the next second (binary fractions) still decodes to it.
  DecodeTime(EncodeTime(11, 45, 0, 0) - 1e-12, h, m, s, ms);
  EXPECT_EQ(m, 45);
  EXPECT_EQ(s, 0);

  // The 40 seconds are dropped, not rounded up to 10:16.
  EXPECT_EQ(TimeToStr(t), QStringLiteral("10:15"));
  EXPECT_EQ(TimeToStr(EncodeTime(9, 5, 0, 0)), QStringLiteral("9:05"));
  // Changed directly under the guard, whose destructor still puts back the settings from before
  // the test.
  TimeFormatSettings().ShortTimeFormat = QStringLiteral("hh:mm ampm");
  // On the twelve-hour clock, hour 0 is written as 12, and "mm" after the hours means minutes.
  EXPECT_EQ(TimeToStr(EncodeTime(0, 30, 0, 0)), QStringLiteral("12:30 a. m."));
  EXPECT_EQ(TimeToStr(EncodeTime(21, 5, 0, 0)), QStringLiteral("09:05 p. m."));

  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
}

TEST(DateUtils, StrToTimeReadsHoursAndMinutesOrRaises) {
  const TimeFormat format(QStringLiteral("h:nn"));
  struct Case {
    const char* text;
    bool valid;
    int minutes;  // of the day
  };
  const Case cases[] = {
      {"11:45", true, 11 * 60 + 45}, {" 9:05", true, 9 * 60 + 5}, {"0:00", true, 0},
      {"23:59", true, 23 * 60 + 59}, {"9:05:30", true, 9 * 60 + 5}, {"9:05 p. m.", true, 21 * 60 + 5},
      {"12:00 A. M.", true, 0},      {"24:00", false, 0},           {"9:60", false, 0},
      {" 9:  ", false, 0},           {"9", false, 0},               {"", false, 0},
      {"9:05x", false, 0},           {"13:00 p. m.", false, 0},     {"-1:00", false, 0},
  };
  for (const Case& c : cases) {
    TDateTime t = -1;
    EXPECT_EQ(TryStrToTime(QString::fromUtf8(c.text), t), c.valid) << c.text;
    // Seconds are floored away: 9:05:30 is 545.5 minutes and counts as 545. The added 1e-9 lifts a
    // product that binary rounding left just under a whole minute.
    if (c.valid) EXPECT_EQ(std::lround(std::floor(t * 1440.0 + 1e-9)), c.minutes) << c.text;
    else EXPECT_THROW(StrToTime(QString::fromUtf8(c.text)), EConvertError) << c.text;
  }
}

TEST(DateUtils, NowReadsTheClockThatIsSet) {
  SetNowFunction([] { return 45000.0 + EncodeTime(10, 15, 40, 0); });
  EXPECT_DOUBLE_EQ(Now(), 45000.0 + EncodeTime(10, 15, 40, 0));
  EXPECT_NEAR(Time(), EncodeTime(10, 15, 40, 0), 1e-9);
  // Passing null brings the system clock back. Without this, later tests in the process would
  // still see the fixed time.
  SetNowFunction(nullptr);
  EXPECT_GT(Now(), 40000.0);  // the system clock again: a date after 2009
}

}  // namespace
