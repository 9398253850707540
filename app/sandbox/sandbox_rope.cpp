/*
 * Builds a rope blueprint from two or three transforms when the object wakes and hands it to the
 * RopeActor on the same object. The points are read once, so moving them later does not change the
 * blueprint. If the actor, the start or the end is missing, it logs an error and leaves the actor
 * alone.
 */
#include "app/sandbox/sandbox_rope.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"

namespace airlift {
namespace {
const TypeRegistration<SandboxRope> registration("SandboxRope");
}  // namespace

void SandboxRope::Describe(TypeBuilder<SandboxRope>& t) {
  t.Base<Behaviour>();
  t.Field("start", &SandboxRope::start);
  t.Field("end", &SandboxRope::end);
  t.Field("via", &SandboxRope::via);
  t.Field("thickness", &SandboxRope::thickness);
  t.Field("resolution", &SandboxRope::resolution);
  t.Field("particleMass", &SandboxRope::particleMass);
  t.Field("phase", &SandboxRope::phase);
  t.Field("color", &SandboxRope::color);
  t.Field("dynamicEnd", &SandboxRope::dynamicEnd);
}

void SandboxRope::Awake() {
  RopeActor* rope = Owner().GetComponent<RopeActor>();
  if (!rope || !start || !end) {
    Log::Error("SandboxRope on '" + Name() + "': needs a RopeActor on its object, a start and an end");
    return;
  }
  auto blueprint = std::make_shared<RopeBlueprint>();
  blueprint->thickness = thickness;
  blueprint->resolution = resolution;
  const Transform& self = GetTransform();
  for (const Transform* point : {start.Get(), via.Get(), end.Get()}) {
    if (!point) continue;
    RopeControlPoint control;
    // World positions become local to this object: with the object at (0, 5, 0), unrotated and
    // unscaled, a point at (0, 3, 0) becomes (0, -2, 0).
    control.position = self.InverseTransformPoint(point->Position());
    control.mass = particleMass;
    control.phase = phase;
    control.color = color;
    blueprint->AddControlPoint(control);
  }
  blueprint->ClearDefaultPoints();
  rope->blueprint = std::move(blueprint);
  if (dynamicEnd) {
    // Has to match the order of the points added above, where a missing `via` is skipped and the
    // end moves from 2 to 1.
    const int last = via ? 2 : 1;
    for (ParticleAttachment* attachment : Owner().GetComponents<ParticleAttachment>()) {
      if (attachment->particleGroup == last) attachment->type = AttachmentType::Dynamic;
    }
  }
}

}  // namespace airlift
