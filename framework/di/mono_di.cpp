/*
 * Bootstraps injection for a scene. Start builds the list of injectable objects from the
 * behaviours under its owner plus a new signal bus, then runs the installer over the scene's
 * IInject targets. Components made later go through FixDependencies, which reuses that list.
 */
#include "framework/di/mono_di.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"

namespace Template::Scripts::DI {

static const airlift::TypeRegistration<MonoDI> registration("MonoDI");

airlift::Ref<MonoDI> MonoDI::Instance;

MonoDI::MonoDI() = default;
MonoDI::~MonoDI() = default;

void MonoDI::Describe(airlift::TypeBuilder<MonoDI>& t) { t.Base<airlift::Behaviour>(); }

// The latest MonoDI to wake replaces the previous Instance.
void MonoDI::Awake() { Instance.Reset(this); }

template <class T>
std::vector<T*> MonoDI::Find(const airlift::Scene& scene) {
  return scene.FindObjectsOfType<T>(false);
}

void MonoDI::Start() {
  _toInject.clear();
  airlift::Engine* engine = GetEngine();
  const airlift::Scene* scene = engine && engine->ActiveScene() ? engine->ActiveScene() : GetScene();
  const std::vector<IInject*> targets = scene ? Find<IInject>(*scene) : std::vector<IInject*>{};

  for (airlift::Behaviour* behaviour : Owner().GetComponentsInChildren<airlift::Behaviour>(false)) {
    _toInject.emplace_back(behaviour);
  }
  // Last, so that an In point of type SignalBus always finds this scene's own bus.
  _signalBus = std::make_unique<Signal::SignalBus>();
  _toInject.emplace_back(_signalBus.get());
  // Set before the pass, so that an OnInit or OnStart that creates a component can already call
  // FixDependencies with the full list.
  _built = true;

  _generalInstaller.Inject(targets, _toInject);
}

void MonoDI::FixDependencies(const std::vector<IInject*>& list) {
  // An earlier call would inject from an empty list, leaving In points unfilled yet still running
  // OnInit and OnStart.
  if (!_built) {
    throw std::logic_error(Owner().PathName() + ": MonoDI.FixDependencies called before the bootstrap started");
  }
  _generalInstaller.Inject(list, _toInject);
}

void MonoDI::FixDependencies(IInject& one) {
  IInject* const list[] = {&one};
  if (!_built) {
    throw std::logic_error(Owner().PathName() + ": MonoDI.FixDependencies called before the bootstrap started");
  }
  _generalInstaller.Inject(list, _toInject);
}

}  // namespace Template::Scripts::DI
