#pragma once

#include <vector>

#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"

namespace airlift::testing {

// Records every signal of type T fired on the active scene's bus from now on. Make it after the
// bootstrap has started (one frame after the scene loaded).
template <class T>
class SignalRecorder {
 public:
  SignalRecorder() {
    auto& instance = Template::Scripts::DI::MonoDI::Instance;
    if (!instance) return;
    for (const Ref<Object>& entry : instance->InjectionList()) {
      if (auto* bus = dynamic_cast<Template::Scripts::Signal::SignalBus*>(entry.Get())) {
        _bus = Ref<Template::Scripts::Signal::SignalBus>(bus);
        _token = bus->Sub<T>([this](T signal) { received.push_back(signal); });
      }
    }
  }
  ~SignalRecorder() {
    if (_bus) _bus->template UnSub<T>(_token);
  }
  SignalRecorder(const SignalRecorder&) = delete;
  SignalRecorder& operator=(const SignalRecorder&) = delete;

  bool Attached() const { return static_cast<bool>(_bus); }
  size_t Count() const { return received.size(); }

  std::vector<T> received;

 private:
  Ref<Template::Scripts::Signal::SignalBus> _bus;
  Template::Scripts::Signal::SignalToken _token;
};

}  // namespace airlift::testing
