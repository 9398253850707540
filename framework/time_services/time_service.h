#pragma once

#include <cstddef>
#include <vector>

#include "framework/time_services/i_updater.h"

namespace Template::Scripts::TimeServices {

// Ticks registered IUpdaters once a frame. It does not own them: an updater unregisters
// before it goes. Main thread only.
class TimeService {
 public:
  // Appends; the same updater may be registered more than once and is then ticked as often.
  void Register(IUpdater& obj);
  // Removes the first registration of `obj`; nothing when there is none.
  void UnRegister(IUpdater& obj);

  // Ticks every registered updater in order. The length is read again before every step, so
  // one registered during the pass is ticked in the same pass; one removed during the pass
  // shifts the rest, and the updater after it misses this pass.
  void UpdateFromMono(const float& deltaTime);

  std::size_t Count() const { return _list.size(); }

 private:
  std::vector<IUpdater*> _list;
};

}  // namespace Template::Scripts::TimeServices
