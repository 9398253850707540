#pragma once

#include <cstdint>
#include <string>

namespace Template::Scripts::Utils {

// Money and clock texts for UI labels. Pure functions; the money forms follow en-US number
// conventions ("$", "," between groups of three, "." as decimal point) on every device.
class StringUtils {
 public:
  // Short money text with a magnitude letter: $999, $1,2K (the group separator stays and reads
  // as the decimal mark), $1,2M, $1.5B, $0.5T, then Q P A L Z Y E W, one letter per factor of
  // 1000 up to 1e36. Each letter is used once the value exceeds a tenth of its divisor (5e11
  // is $0.5T), except B, which starts above 1e9 itself. A negative value gets "-" before "$" in
  // the letter forms and after it in the plain form ($-6). The value is first rounded to the
  // 7 significant digits a single-precision number carries, then to one decimal, halves away
  // from zero. Infinities give "∞" and "-∞", not-a-number "$NaN".
  static std::string ToKMB(float num);
  // As above on an exact integer, with letters up to B: every value of magnitude 1e9 or more
  // ends in B ($2.1B for the largest).
  static std::string ToKMB(std::int32_t num);
  // A double would silently pick one of the two; say which.
  static std::string ToKMB(double num) = delete;

  // The clock forms. `num` is seconds, rounded to the nearest millisecond (halves away from
  // zero); hours drop whole days (25 h gives 01), components of a negative time are negative
  // (-5 prints as -05). Not-a-number and magnitudes beyond about 9.2e11 s (the range of a
  // millisecond count in 64 bits) give the form with "--" in place of every number.
  //   "hh:mm"
  static std::string ToDateFromSecondsOneLine(float num);
  //   "hhH:mmm"
  static std::string ToDateHourMinutes_Format1(float num);
  //   "1 minute" for more than 0 and less than one minute, otherwise "<total minutes> minutes"
  //   with up to 15 significant digits and "." as decimal point (1.5 minutes, 0 minutes).
  static std::string ToDateMinutes_Format1(float num);
  //   "hh:mm:ss"
  static std::string ToDateFromSecondsOneLineWithSeconds(float num);
  //   "hh Hours \n mm Minutes" (two lines)
  static std::string ToDateFromSecondsTwoLines(float num);
};

}  // namespace Template::Scripts::Utils
