#pragma once

#include <cstdint>
#include <functional>

namespace Template::Scripts::TimeServices {

// A moment on the device's local clock as a tick count: 100-nanosecond intervals since
// midnight of 1 January of year 1, the form in which stores keep dates.
struct DateTime {
  static constexpr std::int64_t TicksPerSecond = 10'000'000;
  static constexpr std::int64_t TicksPerHour = 3600 * TicksPerSecond;
  static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;
  // 23:59:59.9999999 on 31 December 9999, the last representable moment.
  static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;
  // Ticks of 1970-01-01 00:00:00, the Unix epoch.
  static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

  std::int64_t ticks = 0;

  // False for counts no date has (a damaged store).
  static constexpr bool IsValid(std::int64_t ticks) { return ticks >= 0 && ticks <= MaxTicks; }
  // The device's current local time.
  static DateTime Now();

  bool operator==(const DateTime&) const = default;
};

// Where "now" comes from; tests pass their own so that nothing has to wait.
using Clock = std::function<DateTime()>;

}  // namespace Template::Scripts::TimeServices
