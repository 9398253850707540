#pragma once

namespace Template::Scripts::TimeServices {

// A plain object ticked once a frame by a TimeService.
class IUpdater {
 public:
  virtual ~IUpdater() = default;
  // `deltaTime`: the frame's time step in seconds.
  virtual void OnUpdate(const float& deltaTime) = 0;
};

}  // namespace Template::Scripts::TimeServices
