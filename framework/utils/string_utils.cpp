#include "framework/utils/string_utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace Template::Scripts::Utils {
namespace {

// en-US number conventions.
constexpr const char* kCurrencySymbol = "$";
constexpr char kGroupSeparator = ',';
constexpr char kDecimalPoint = '.';

std::string Grouped(std::uint64_t magnitude) {
  std::string digits = std::to_string(magnitude);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += kGroupSeparator;
    text += digits[i];
  }
  return text;
}

// The en-US currency text without decimals ("C0"): $1,234,567, and -$1,234 when negative.
std::string Currency(bool negative, std::uint64_t magnitude) {
  return (negative && magnitude != 0 ? "-" : "") + std::string(kCurrencySymbol) + Grouped(magnitude);
}

// Drops the last `cut` characters of the currency text and appends the letter; the separator
// left at the end then serves as the decimal mark ($1,234 -> $1,2K).
std::string CutCurrency(bool negative, std::uint64_t magnitude, std::size_t cut, char letter) {
  std::string text = Currency(negative, magnitude);
  text.resize(text.size() > cut ? text.size() - cut : 0);
  return text + letter;
}

// "$" + tenths as "<units>.<tenth>" + letter, "-" in front when negative and not zero.
std::string OneDecimal(bool negative, std::uint64_t tenths, char letter) {
  return (negative && tenths != 0 ? "-" : "") + std::string(kCurrencySymbol) + std::to_string(tenths / 10) +
         kDecimalPoint + std::to_string(tenths % 10) + letter;
}

std::uint64_t PowerOfTen(int exponent) {
  std::uint64_t p = 1;
  for (int i = 0; i < exponent; ++i) p *= 10;
  return p;
}

// |num| / 1000^groups in tenths, halves away from zero, after rounding |num| to the 7
// significant digits of a single-precision number, as custom numeric formats do.
std::uint64_t ScaledTenths(float num, int groups) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.6e", std::fabs(static_cast<double>(num)));
  // text is "d.dddddde+XX": the value is `digits` * 10^(exponent - 6).
  std::uint64_t digits = static_cast<std::uint64_t>(text[0] - '0');
  for (int i = 2; i < 8; ++i) digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  const int exponent = std::atoi(text + 9);
  // Tenths of the scaled value are digits * 10^shift.
  const int shift = exponent - 6 - 3 * groups + 1;
  if (shift >= 0) return shift > 12 ? 0 : digits * PowerOfTen(shift);  // never met: the steps bound the value
  if (shift < -8) return 0;
  const std::uint64_t divisor = PowerOfTen(-shift);
  return digits / divisor + (digits % divisor * 2 >= divisor ? 1 : 0);
}

// Seconds as a whole number of milliseconds, halves away from zero; empty when not a number or
// beyond the range of a 64-bit count of 100 ns ticks.
std::optional<std::int64_t> Milliseconds(float num) {
  const double seconds = num;
  if (std::isnan(seconds)) return std::nullopt;
  const double millis = seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5);
  constexpr double kLimit = 922337203685477.0;  // INT64_MAX / 10000, in milliseconds
  if (millis > kLimit || millis < -kLimit) return std::nullopt;
  return static_cast<std::int64_t>(millis);  // truncation: the 0.5 above makes it a rounding
}

struct Clock {
  std::int64_t hours;    // -23..23, whole days removed
  std::int64_t minutes;  // -59..59
  std::int64_t seconds;  // -59..59
};

Clock ClockOf(std::int64_t ms) {
  // Integer division and remainder truncate toward zero, so a negative time has components
  // that are negative or zero.
  return {(ms / 3600000) % 24, (ms / 60000) % 60, (ms / 1000) % 60};
}

// At least two digits, the minus sign before them (-5 -> -05).
std::string TwoDigits(std::int64_t value) {
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Shortest form with up to 15 significant digits; exponent form as "1.5E-05".
std::string GeneralNumber(double value) {
  char text[40];
  std::snprintf(text, sizeof(text), "%.15g", value);
  std::string result = text;
  for (char& c : result) {
    if (c == 'e') c = 'E';
  }
  return result;
}

}  // namespace

std::string StringUtils::ToKMB(float num) {
  if (std::isinf(num)) return num > 0 ? "∞" : "-∞";
  struct Letter {
    float limit;
    int groups;  // the divisor is 1000^groups
    char letter;
  };
  // Limits are a tenth of the divisor (5e11 is $0.5T), except for B.
  static constexpr Letter kLetters[] = {
      {1e35f, 12, 'W'}, {1e32f, 11, 'E'}, {1e29f, 10, 'Y'}, {1e26f, 9, 'Z'}, {1e23f, 8, 'L'},
      {1e20f, 7, 'A'},  {1e17f, 6, 'P'},  {1e14f, 5, 'Q'},  {1e11f, 4, 'T'}, {1e9f, 3, 'B'},
  };
  const bool negative = num < 0;
  for (const Letter& step : kLetters) {
    if (num > step.limit || num < -step.limit) return OneDecimal(negative, ScaledTenths(num, step.groups), step.letter);
  }
  const bool millions = num > 999999.0f || num < -999999.0f;
  if (millions || num > 999.0f || num < -999.0f) {
    // Exact value of the float, rounded to a whole number, halves away from zero.
    const double whole = std::round(std::fabs(static_cast<double>(num)));
    return CutCurrency(negative, static_cast<std::uint64_t>(whole), millions ? 6 : 2, millions ? 'M' : 'K');
  }
  if (std::isnan(num)) return std::string(kCurrencySymbol) + "NaN";
  return kCurrencySymbol + std::to_string(static_cast<std::int64_t>(std::floor(num)));
}

std::string StringUtils::ToKMB(std::int32_t num) {
  const bool negative = num < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(num)) : static_cast<std::uint64_t>(num);
  if (magnitude >= 1000000000) return OneDecimal(negative, (magnitude + 50000000) / 100000000, 'B');
  if (magnitude >= 1000000) return CutCurrency(negative, magnitude, 6, 'M');
  if (magnitude >= 1000) return CutCurrency(negative, magnitude, 2, 'K');
  return kCurrencySymbol + std::to_string(num);
}

std::string StringUtils::ToDateFromSecondsOneLine(float num) {
  const std::optional<std::int64_t> ms = Milliseconds(num);
  if (!ms) return "--:--";
  const Clock c = ClockOf(*ms);
  return TwoDigits(c.hours) + ":" + TwoDigits(c.minutes);
}

std::string StringUtils::ToDateHourMinutes_Format1(float num) {
  const std::optional<std::int64_t> ms = Milliseconds(num);
  if (!ms) return "--H:--m";
  const Clock c = ClockOf(*ms);
  return TwoDigits(c.hours) + "H:" + TwoDigits(c.minutes) + "m";
}

std::string StringUtils::ToDateMinutes_Format1(float num) {
  const std::optional<std::int64_t> ms = Milliseconds(num);
  if (!ms) return "-- minutes";
  const double totalMinutes = static_cast<double>(*ms) / 60000.0;
  if (totalMinutes > 0 && totalMinutes < 1) return "1 minute";
  return GeneralNumber(totalMinutes) + " minutes";
}

std::string StringUtils::ToDateFromSecondsOneLineWithSeconds(float num) {
  const std::optional<std::int64_t> ms = Milliseconds(num);
  if (!ms) return "--:--:--";
  const Clock c = ClockOf(*ms);
  return TwoDigits(c.hours) + ":" + TwoDigits(c.minutes) + ":" + TwoDigits(c.seconds);
}

std::string StringUtils::ToDateFromSecondsTwoLines(float num) {
  const std::optional<std::int64_t> ms = Milliseconds(num);
  if (!ms) return "-- Hours \n -- Minutes";
  const Clock c = ClockOf(*ms);
  return TwoDigits(c.hours) + " Hours \n " + TwoDigits(c.minutes) + " Minutes";
}

}  // namespace Template::Scripts::Utils
