/*
 * Captures a rope's rest length and end targets once on waking; later, on request, adds up the
 * straight distances across the rope's elements and divides by the current rest length, not the
 * captured one.
 */
#include "game/rope/rope_stretch_checker.h"

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/rope_actor.h"
#include "game/rope/rope_utils.h"

static const airlift::TypeRegistration<RopeStretchChecker> registration("RopeStretchChecker");

void RopeStretchChecker::Describe(airlift::TypeBuilder<RopeStretchChecker>& t) { t.Base<airlift::Behaviour>(); }

void RopeStretchChecker::Awake() {
  _rope = Owner().GetComponent<airlift::RopeActor>();
  if (!_rope) return;
  _initialLength = _rope->RestLength();
  for (int i = 0; i < 2; ++i) {
    const airlift::ParticleAttachment* attachment = RopeUtils::GetAttachmentById(i, *_rope);
    // A missing attachment leaves this end null; GetAttachmentById has already logged it.
    _attachedBots[static_cast<size_t>(i)] = attachment ? attachment->target.Get() : nullptr;
  }
}

float RopeStretchChecker::Stretch() const {
  // The rest length test also keeps the division below from dividing by zero.
  if (!_rope || _rope->ElementCount() == 0 || _rope->RestLength() <= 0.0f) return 1.0f;
  float path = 0.0f;
  for (int i = 0; i < _rope->ElementCount(); ++i) {
    const airlift::ParticleElement e = _rope->Element(i);
    path += glm::distance(_rope->ParticlePosition(e.first), _rope->ParticlePosition(e.second));
  }
  // A path of 1.5 over a rest length of 1.2 gives 1.25.
  return path / _rope->RestLength();
}
