#pragma once

#include <cstdint>
#include <vector>

#include "framework/time_services/date_time.h"
#include "framework/time_services/i_missing_handler.h"
#include "framework/time_services/i_updater.h"
#include "framework/time_services/time_service.h"

namespace Template::Scripts::Savable {
class SavableAPI;
}

namespace Template::Scripts::TimeServices {

// Notices time that passed without frames: the game in the background, closed, or one very
// long frame. Every frame it stores the time in the store's 64-bit entry `saveId`; when more
// than one second lies between the stored time and now, the handlers hear the gap first.
// The first frame ever (no entry) and a clock turned back report nothing.
//
// A stored value that is no date (a damaged file) is taken as "now", with one warning.
// The store, the service and the handlers must outlive the detector; it stays registered
// with the service for as long as it lives. Main thread only.
class MissingDetector final : public IUpdater {
 public:
  MissingDetector(Savable::SavableAPI& savableApi, TimeService& timeService, std::uint16_t saveId,
                  Clock clock = DateTime::Now);
  ~MissingDetector() override;
  MissingDetector(const MissingDetector&) = delete;
  MissingDetector& operator=(const MissingDetector&) = delete;

  // Appends; a handler registered twice hears every gap twice.
  void Register(IMissingHandler& handler);
  // Removes the first registration; nothing when there is none.
  void UnRegister(IMissingHandler& handler);

  void OnUpdate(const float& deltaTime) override;

 private:
  void FireMissingEvent(double secondsMissing);

  Savable::SavableAPI& _savableApi;
  TimeService& _timeService;
  std::uint16_t _id;
  std::vector<IMissingHandler*> _list;
  Clock _clock;
  bool _warnedDamaged = false;
};

}  // namespace Template::Scripts::TimeServices
