#include "framework/time_services/date_time.h"

#include <chrono>
#include <ctime>

namespace Template::Scripts::TimeServices {

DateTime DateTime::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::int64_t unixTicks = duration_cast<duration<std::int64_t, std::ratio<1, TicksPerSecond>>>(now.time_since_epoch()).count();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_gmtoff: the local offset east of UTC at this moment, summer time included.
  return DateTime{UnixEpochTicks + unixTicks + static_cast<std::int64_t>(local.tm_gmtoff) * TicksPerSecond};
}

}  // namespace Template::Scripts::TimeServices
