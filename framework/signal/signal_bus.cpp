#include "framework/signal/signal_bus.h"

namespace Template::Scripts::Signal {

SignalBus::~SignalBus() = default;

void SignalBus::Clear() {
  // A list being dispatched stays until its dispatch ends (it is walking it); the marks stop
  // that dispatch from going on, and its end erases them.
  for (auto it = _dictionary.begin(); it != _dictionary.end();) {
    it->second->MarkAllRemoved();
    if (it->second->dispatching > 0) {
      ++it;
    } else {
      it = _dictionary.erase(it);
    }
  }
}

}  // namespace Template::Scripts::Signal
