#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/general_installer.h"
#include "framework/di/i_inject.h"

namespace airlift {
class Scene;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

namespace Template::Scripts::DI {

// The scene's bootstrap. In its Start it builds the injection list (the behaviours on its own
// object and below it, active ones in hierarchy order, then a new SignalBus), and wires every
// active IInject component of the scene, in scene order. The list and the bus live as long as
// this component, that is as long as the scene.
//
// Other components' Start may run before this one; a component that needs its injected fields
// in its own Start waits a frame first.
class MonoDI final : public airlift::Behaviour {
 public:
  MonoDI();
  ~MonoDI() override;

  // The bootstrap created last; empty once that one is gone.
  static airlift::Ref<MonoDI> Instance;

  // Wires components made after the scene started: Inject(list, injection list). Throws
  // std::logic_error when called before this bootstrap's Start has built the list.
  void FixDependencies(const std::vector<IInject*>& list);
  // The same for one component (a rope segment made during play), without a list to build.
  void FixDependencies(IInject& one);

  const GeneralInstaller::InjectionList& InjectionList() const { return _toInject; }

  void Start() override;

  static void Describe(airlift::TypeBuilder<MonoDI>& t);

 protected:
  void Awake() override;

 private:
  // Components of kind T on the active objects of `scene`: roots in order, each depth first.
  template <class T>
  static std::vector<T*> Find(const airlift::Scene& scene);

  GeneralInstaller::InjectionList _toInject;
  GeneralInstaller _generalInstaller;
  std::unique_ptr<Signal::SignalBus> _signalBus;  // owned here for the scene's lifetime
  bool _built = false;
};

}  // namespace Template::Scripts::DI
