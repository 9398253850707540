#include "framework/utils/string_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Template::Scripts::Utils {
namespace {

struct FloatCase {
  float num;
  const char* expected;
};

struct IntCase {
  std::int32_t num;
  const char* expected;
};

struct TimeCase {
  std::string (*format)(float);
  const char* name;
  float num;
  const char* expected;
};

TEST(StringUtilsTest, FloatMoneyTextsFollowTheLetterSteps) {
  const std::vector<FloatCase> cases = {
      // The documented rows.
      {999.0f, "$999"},
      {1000.0f, "$1,0K"},
      {999999.0f, "$999,9K"},
      {1000000.0f, "$1,0M"},
      {1e9f, "$1,000,0M"},  // the B test is strict
      {1.5e9f, "$1.5B"},
      {5e10f, "$50.0B"},
      {5e11f, "$0.5T"},  // the T limit is a tenth of its divisor
      {-5.5f, "$-6"},    // rounded down, sign after "$"
      // Plain form: toward minus infinity, boundaries of the K test.
      {0.0f, "$0"},
      {-0.0f, "$0"},
      {998.7f, "$998"},
      // Above 999 but rounding to $999: the cut takes two characters, whatever they are.
      {999.2f, "$9K"},
      {-0.5f, "$-1"},
      {-999.0f, "$-999"},
      {999.5f, "$1,0K"},  // $1,000 before the cut
      {1234.0f, "$1,2K"},
      {123456.0f, "$123,4K"},
      {1499.5f, "$1,5K"},  // halves away from zero
      {1234567.0f, "$1,2M"},
      {-1234.0f, "-$1,2K"},  // negative currency text is -$1,234
      {-1234567.0f, "-$1,2M"},
      // One decimal, halves away from zero, sign before "$".
      {1.25e9f, "$1.3B"},
      {1e11f, "$100.0B"},  // not above the T limit
      {-1.5e9f, "-$1.5B"},
      {2.5e11f, "$0.3T"},  // the float is 249999998976; seven digits make it 2.500000e11 first
      {1.5e14f, "$0.2Q"},
      {1.5e15f, "$1.5Q"},
      {2e17f, "$0.2P"},
      {2e20f, "$0.2A"},
      {2e23f, "$0.2L"},
      {2e26f, "$0.2Z"},
      {2e29f, "$0.2Y"},
      {2e32f, "$0.2E"},
      {2e35f, "$0.2W"},
      {std::numeric_limits<float>::max(), "$340.3W"},
      {-std::numeric_limits<float>::max(), "-$340.3W"},
      // Values the operation does not guard against.
      {std::numeric_limits<float>::infinity(), "∞"},
      {-std::numeric_limits<float>::infinity(), "-∞"},
      {std::numeric_limits<float>::quiet_NaN(), "$NaN"},
  };
  for (const FloatCase& c : cases) {
    EXPECT_EQ(StringUtils::ToKMB(c.num), c.expected) << "num " << c.num;
  }
}

TEST(StringUtilsTest, IntegerMoneyTextsStopAtB) {
  const std::vector<IntCase> cases = {
      // The documented rows.
      {999, "$999"},
      {1000, "$1,0K"},
      {999999999, "$999,9M"},
      {1000000000, "$1.0B"},
      {std::numeric_limits<std::int32_t>::max(), "$2.1B"},
      {-999, "$-999"},
      // Inclusive limits and the other side of zero.
      {0, "$0"},
      {999999, "$999,9K"},
      {1000000, "$1,0M"},
      {-1000, "-$1,0K"},
      {-1000000, "-$1,0M"},
      {-1000000000, "-$1.0B"},
      {1950000000, "$2.0B"},  // halves away from zero
      {1949999999, "$1.9B"},
      {std::numeric_limits<std::int32_t>::min(), "-$2.1B"},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(StringUtils::ToKMB(c.num), c.expected) << "num " << c.num;
  }
}

TEST(StringUtilsTest, ClockTextsReadTheRoundedInterval) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const std::vector<TimeCase> cases = {
      // The documented rows.
      {StringUtils::ToDateFromSecondsOneLine, "OneLine", 3725.0f, "01:02"},
      {StringUtils::ToDateFromSecondsOneLine, "OneLine", 25.0f * 3600.0f, "01:00"},  // the day is dropped
      {StringUtils::ToDateFromSecondsOneLineWithSeconds, "WithSeconds", 3725.0f, "01:02:05"},
      {StringUtils::ToDateHourMinutes_Format1, "HourMinutes", 3725.0f, "01H:02m"},
      {StringUtils::ToDateFromSecondsTwoLines, "TwoLines", 3725.0f, "01 Hours \n 02 Minutes"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 30.0f, "1 minute"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 0.0f, "0 minutes"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 60.0f, "1 minutes"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 90.0f, "1.5 minutes"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", -30.0f, "-0.5 minutes"},
      // 245 s is four minutes; hours and minutes only.
      {StringUtils::ToDateFromSecondsOneLine, "OneLine", 245.0f, "00:04"},
      // To the nearest millisecond: the float 59.9996 (59.99959945...) is 60.000 s.
      {StringUtils::ToDateFromSecondsOneLineWithSeconds, "WithSeconds", 59.9996f, "00:01:00"},
      {StringUtils::ToDateFromSecondsOneLineWithSeconds, "WithSeconds", 0.5f, "00:00:00"},
      {StringUtils::ToDateFromSecondsOneLineWithSeconds, "WithSeconds", 59.4f, "00:00:59"},
      // Negative intervals: every component negative or zero, minus before the digits.
      {StringUtils::ToDateFromSecondsOneLineWithSeconds, "WithSeconds", -3725.0f, "-01:-02:-05"},
      {StringUtils::ToDateFromSecondsOneLine, "OneLine", -300.0f, "00:-05"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 0.0004f, "0 minutes"},  // rounds to 0 ms
      {StringUtils::ToDateMinutes_Format1, "Minutes", 0.001f, "1 minute"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 7.0f, "1 minute"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 100.0f, "1.66666666666667 minutes"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", -0.001f, "-1.66666666666667E-05 minutes"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", 86400.0f, "1440 minutes"},
      {StringUtils::ToDateHourMinutes_Format1, "HourMinutes", 23.0f * 3600.0f + 59.0f * 60.0f, "23H:59m"},
      // Beyond the interval range and not a number: placeholders, never a crash.
      {StringUtils::ToDateFromSecondsOneLine, "OneLine", 9.3e11f, "--:--"},
      {StringUtils::ToDateFromSecondsOneLine, "OneLine", kNaN, "--:--"},
      {StringUtils::ToDateHourMinutes_Format1, "HourMinutes", -kInf, "--H:--m"},
      {StringUtils::ToDateMinutes_Format1, "Minutes", kInf, "-- minutes"},
      {StringUtils::ToDateFromSecondsOneLineWithSeconds, "WithSeconds", kNaN, "--:--:--"},
      {StringUtils::ToDateFromSecondsTwoLines, "TwoLines", -9.3e11f, "-- Hours \n -- Minutes"},
      // Just inside the range: the float 9.2e11 is 920000004096 s, 10648148 days and 04:41:36.
      {StringUtils::ToDateFromSecondsOneLineWithSeconds, "WithSeconds", 9.2e11f, "04:41:36"},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(c.format(c.num), c.expected) << c.name << " of " << c.num;
  }
}

}  // namespace
}  // namespace Template::Scripts::Utils
