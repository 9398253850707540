/*
 * Works out how far UI is faded and switched off by folding the enabled groups on one object into
 * the state handed down from above. Apply does a single step for callers that already hold that
 * state, and StateAt rebuilds it from the ancestors.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<CanvasGroup> registration("CanvasGroup");
}  // namespace

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
  t.Base<Component>()
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

CanvasGroupState CanvasGroup::Apply(const SceneObject& object, CanvasGroupState above) {
  CanvasGroupState state = above;
  for (const auto& component : object.Components()) {
    const auto* group = dynamic_cast<const CanvasGroup*>(component.get());
    if (!group || !group->Enabled() || group->IsDestroying()) continue;
    // The reset also drops what earlier groups on this same object contributed, so component order
    // matters here.
    if (group->ignoreParentGroups) state = {};
    // Tweens may overshoot; an alpha outside [0, 1] would brighten or invert.
    state.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    state.interactable = state.interactable && group->interactable;
    state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
  }
  return state;
}

CanvasGroupState CanvasGroup::StateAt(const SceneObject& object) {
  const SceneObject* parent = object.Parent();
  // Recurses to the root first, so groups combine from the top down.
  return Apply(object, parent ? StateAt(*parent) : CanvasGroupState{});
}

}  // namespace airlift
