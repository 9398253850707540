/*
 * Finds a rope's ends by walking the components of its object, and measures the straight line
 * between their targets. Nothing is cached, so a replaced attachment is picked up on the next
 * call.
 */
#include "game/flow/rope_ends.h"

#include <glm/geometric.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/rope_actor.h"

airlift::ParticleAttachment* RopeEnds::Attachment(int id, const airlift::RopeActor& rope) {
  // Counted in place: routines ask every frame, and a list would allocate each time.
  int index = 0;
  for (const auto& component : rope.Owner().Components()) {
    if (component->IsDestroying()) continue;
    // The index advances only when the cast succeeds, so other components take no number: id 1
    // skips the first attachment and returns the second.
    if (auto* attachment = dynamic_cast<airlift::ParticleAttachment*>(component.get()); attachment && index++ == id) {
      return attachment;
    }
  }
  return nullptr;
}

std::optional<float> RopeEnds::Distance(const airlift::RopeActor& rope) {
  const airlift::ParticleAttachment* start = Attachment(0, rope);
  const airlift::ParticleAttachment* end = Attachment(1, rope);
  if (!start || !end || !start->target || !end->target) return std::nullopt;
  return glm::distance(start->target->Position(), end->target->Position());
}
