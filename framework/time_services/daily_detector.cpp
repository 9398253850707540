#include "framework/time_services/daily_detector.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "framework/savable/savable_api.h"

namespace Template::Scripts::TimeServices {

DailyDetector::DailyDetector(Savable::SavableAPI& savable, std::uint16_t saveId) : _savable(savable), _saveId(saveId) {}

std::int32_t DailyDetector::GetCurrentDay(DateTime now) {
  const std::int64_t last = _savable.GetLong(_saveId, now.ticks);
  if (!DateTime::IsValid(last)) {
    airlift::Log::Warning("DailyDetector: entry " + std::to_string(_saveId) + " holds " + std::to_string(last) +
                          ", which is no date; counting days from now");
    SetCurrentDay(now);
    return 0;
  }
  const double days = static_cast<double>(now.ticks - last) / static_cast<double>(DateTime::TicksPerDay);
  // Through single precision, then to nearest with halves to even (the default rounding
  // mode), as the stored counts have always been read. Both dates are valid, so |days| is
  // below 3.7 million and fits.
  return static_cast<std::int32_t>(std::nearbyint(static_cast<float>(days)));
}

void DailyDetector::SetCurrentDay(DateTime now) { _savable.SaveLong(_saveId, now.ticks); }

}  // namespace Template::Scripts::TimeServices
