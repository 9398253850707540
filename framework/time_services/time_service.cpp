#include "framework/time_services/time_service.h"

#include <algorithm>

namespace Template::Scripts::TimeServices {

void TimeService::Register(IUpdater& obj) { _list.push_back(&obj); }

void TimeService::UnRegister(IUpdater& obj) {
  auto it = std::find(_list.begin(), _list.end(), &obj);
  if (it != _list.end()) _list.erase(it);
}

void TimeService::UpdateFromMono(const float& deltaTime) {
  // Indexed, not iterated: updaters may register and unregister during the pass.
  for (size_t i = 0; i < _list.size(); ++i) _list[i]->OnUpdate(deltaTime);
}

}  // namespace Template::Scripts::TimeServices
