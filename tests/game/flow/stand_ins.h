#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/rope/rope_actor.h"
#include "game/flow/i_attachable.h"
#include "game/flow/i_rope_length_checker.h"

// Small stand-ins, under the registered names the level's controller looks for, for the parts
// of the game that the level flow talks to but does not own: the bots, the helicopter, the
// rope's collision component and its finish-time checker.

class Bot final : public airlift::Behaviour, public IAttachable {
 public:
  bool IsAttached() const override { return _attached; }
  void SetIsAttached(bool value) override { _attached = value; }

 private:
  bool _attached = false;
};

class Helicopter final : public airlift::Behaviour {};

// The rope's contact reporter.
class Rope final : public airlift::Behaviour {};

// Records when the end of the level lets its bots fall, and the rope's length at that moment.
class RopeLengthChecker final : public airlift::Behaviour, public IRopeLengthChecker {
 public:
  void EnableRagdoll() override {
    ++ragdollCalls;
    if (auto* rope = Owner().GetComponent<airlift::RopeActor>()) lengthAtRagdoll = rope->RestLength();
  }

  int ragdollCalls = 0;
  float lengthAtRagdoll = 0.0f;
};
