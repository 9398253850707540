#pragma once

#include "engine/core/behaviour.h"
#include "framework/time_services/time_service.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

namespace Template::Scripts::TimeServices {

// Drives a TimeService from the frame loop: every Update ticks it with the frame's (scaled)
// time step.
class TimeServiceMono final : public airlift::Behaviour {
 public:
  void Register(IUpdater& obj) { _timeService.Register(obj); }
  void UnRegister(IUpdater& obj) { _timeService.UnRegister(obj); }
  TimeService& Service() { return _timeService; }

  void Update() override;

  static void Describe(airlift::TypeBuilder<TimeServiceMono>& t);

 private:
  TimeService _timeService;
};

}  // namespace Template::Scripts::TimeServices
