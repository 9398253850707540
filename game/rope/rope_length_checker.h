#pragma once

#include <array>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "game/flow/i_rope_length_checker.h"

namespace airlift {
class ParticleAttachment;
class RopeActor;
class SceneObject;
template <class C>
class TypeBuilder;
}  // namespace airlift

class Bot;

// The finish-time companion of one rope, added by the level's controller when
// the level ends: lets every bot at the rope's ends fall from its held pose
// into a free ragdoll hanging on the rope, and hands plain objects at the ends
// over to gravity. Acts once.
class RopeLengthChecker final : public airlift::Behaviour, public IRopeLengthChecker {
 public:
  // The most a freed rope lets out, as a share of its rest length.
  static constexpr float MaxLetOut = 3.0f;

  void EnableRagdoll() override;
  void ReattachBot(airlift::ParticleAttachment& attachment, airlift::SceneObject& bot);
  bool Attached() const { return _attached; }

  static void Describe(airlift::TypeBuilder<RopeLengthChecker>& t);

 protected:
  void Awake() override;

 private:
  void ObtainTargets();
  void FreeBot(Bot& bot, airlift::ParticleAttachment* attachment);
  // The rope held between two fixed ends may be stretched; it lets out to its present length
  // before its ends are freed, so that the stored stretch does not fling them.
  static void LetOutStretch(airlift::RopeActor& rope);
  // Every other rope fastened to the freed bot holds it from now on: let out, then dynamic.
  void HoldOnOtherRopes(Bot& bot);

  bool _attached = false;
  airlift::Ref<airlift::RopeActor> _rope;
  std::array<airlift::Ref<Bot>, 2> _bots;
  std::array<airlift::Ref<airlift::ParticleAttachment>, 2> _attachments;
};
