#pragma once

#include <array>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
class RopeActor;
class Transform;
template <class C>
class TypeBuilder;
}  // namespace airlift

// Records a rope's rest length and its two end targets when it wakes, and
// measures how far the rope is stretched now: the length of its particle path
// over its rest length.
class RopeStretchChecker final : public airlift::Behaviour {
 public:
  float InitialLength() const { return _initialLength; }
  const std::array<airlift::Ref<airlift::Transform>, 2>& AttachedBots() const { return _attachedBots; }
  // Path length over rest length now; 1 for a rope without particles.
  float Stretch() const;

  static void Describe(airlift::TypeBuilder<RopeStretchChecker>& t);

 protected:
  void Awake() override;

 private:
  float _initialLength = 0.0f;
  airlift::Ref<airlift::RopeActor> _rope;
  std::array<airlift::Ref<airlift::Transform>, 2> _attachedBots;
};
