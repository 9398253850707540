#pragma once

#include <utility>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace airlift {

template <class C>
class TypeBuilder;
class ParticleSolver;
class RigidBody;
class RopeActor;
class Transform;

enum class AttachmentType { Static, Dynamic };

// Fastens one particle group of the rope on its object to a target transform. Static: the
// particle follows the target exactly and does not pull it; a target on a moving body is
// followed every substep. Dynamic: the rope and the
// target's RigidBody (on the target or above it) pull on each other; a target without a
// body is held statically.
class ParticleAttachment final : public Component {
 public:
  Ref<Transform> target;
  int particleGroup = 0;
  AttachmentType type = AttachmentType::Static;

  void SetTarget(Transform* newTarget) { target.Reset(newTarget); }
  bool IsStatic() const { return type == AttachmentType::Static; }

  // Called by the solver before each step: pins or binds the group's particle.
  void Apply(RopeActor& rope, ParticleSolver& solver);
  // Releases whatever Apply bound.
  void Release(ParticleSolver& solver);

  static void Describe(TypeBuilder<ParticleAttachment>& t);

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  int _particle = -1;          // bound particle, -1 none
  bool _dynamic = false;       // bound through a body attachment
  Ref<Transform> _boundTarget;
  Ref<RigidBody> _boundBody;
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<AttachmentType> {
  static constexpr std::pair<AttachmentType, const char*> names[] = {{AttachmentType::Static, "Static"},
                                                                     {AttachmentType::Dynamic, "Dynamic"}};
};

}  // namespace airlift
