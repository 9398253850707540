#include "framework/signal/signal_bus.h"

namespace Template::Scripts::Signal {

SignalBus::~SignalBus() = default;

void SignalBus::Clear() {
  // A dispatch in progress holds its own copy of the list; the marks stop it from going on.
  for (auto& [type, list] : _dictionary) list->MarkAllRemoved();
  _dictionary.clear();
}

}  // namespace Template::Scripts::Signal
