/*
 * Checks a requested length and hands it to the rope on the same object, which does the reeling.
 */
#include "engine/rope/rope_cursor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"

namespace airlift {

static const TypeRegistration<RopeCursor> registration("RopeCursor");

void RopeCursor::Describe(TypeBuilder<RopeCursor>&) {}

void RopeCursor::ChangeLength(float length) {
  RopeActor* rope = Owner().GetComponent<RopeActor>();
  if (rope == nullptr || !rope->blueprint || rope->ElementCount() == 0) {
    Log::Error("RopeCursor on '" + Name() + "': no rope with particles on this object");
    return;
  }
  const float spacing = rope->blueprint->Spacing();
  // Tested before the clamp, because std::max would let a NaN first argument through.
  if (!std::isfinite(length)) {
    Log::Error("RopeCursor on '" + Name() + "': length must be finite");
    return;
  }
  // At the default spacing of 0.2 m, zero or negative lengths become 0.002 m.
  rope->Reel(std::max(length, spacing * 0.01f));
}

}  // namespace airlift
