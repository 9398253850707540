#pragma once

#include <cstdint>

#include "framework/time_services/date_time.h"

namespace Template::Scripts::Savable {
class SavableAPI;
}

namespace Template::Scripts::TimeServices {

// Counts whole days since a reference date kept in the store's 64-bit entry `saveId`.
// The store must outlive the detector. Main thread only.
class DailyDetector {
 public:
  DailyDetector(Savable::SavableAPI& savable, std::uint16_t saveId);

  // Days from the reference date to `now`, rounded to the nearest whole day, halves to the
  // even day (36 hours give 2, 60 hours 2, 84 hours 4); negative when `now` is earlier. With
  // no reference date yet, or one that is no date (a damaged file, one warning), `now` becomes
  // the reference and the answer is 0.
  std::int32_t GetCurrentDay(DateTime now);
  // Makes `now` the reference date.
  void SetCurrentDay(DateTime now);

 private:
  Savable::SavableAPI& _savable;
  std::uint16_t _saveId;
};

}  // namespace Template::Scripts::TimeServices
