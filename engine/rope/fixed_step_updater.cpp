#include "engine/rope/fixed_step_updater.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

static const TypeRegistration<FixedStepUpdater> registration("FixedStepUpdater");

namespace {

// The live updaters of one scene; the first one's settings apply.
struct UpdaterList final : SceneService {
  explicit UpdaterList(Scene&) {}
  std::vector<Ref<FixedStepUpdater>> updaters;
};

}  // namespace

void FixedStepUpdater::Describe(TypeBuilder<FixedStepUpdater>& t) {
  t.Base<Component>().Field("substeps", &FixedStepUpdater::substeps);
}

FixedStepUpdater* FixedStepUpdater::InScene(const Scene& scene) {
  const UpdaterList* list = scene.FindService<UpdaterList>();
  if (list == nullptr) return nullptr;
  for (const Ref<FixedStepUpdater>& u : list->updaters) {
    if (FixedStepUpdater* updater = u.Get(); updater != nullptr && updater->IsLive()) return updater;
  }
  return nullptr;
}

void FixedStepUpdater::OnEnable() {
  if (substeps < 1) {
    Log::Error("FixedStepUpdater on '" + Name() + "': substeps must be at least 1, not " + std::to_string(substeps) +
               "; 1 is used");
  }
  if (Scene* scene = GetScene()) scene->Service<UpdaterList>().updaters.emplace_back(this);
}

void FixedStepUpdater::OnDisable() {
  if (Scene* scene = GetScene()) {
    std::erase_if(scene->Service<UpdaterList>().updaters,
                  [this](const Ref<FixedStepUpdater>& u) { return !u || u.Get() == this; });
  }
}

}  // namespace airlift
