#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// The few tuning values the characters, level objects and feedback read at the end of a
// level, and the first-rope choice they ask the level's controller about. The level's
// controller owns them; until it is wired in, this small component stands in for it and is
// injected into every `_gameController` point of these components. Each reader goes through
// the functions below, so connecting the real controller changes `GameControllerRef` and the
// bodies of these functions only.
class TuningSource final : public airlift::Behaviour {
 public:
  float TimeToWaitBeforeExplosion = 3.0f;  // s, the common delay of the end-of-level reactions
  float HeliSpeed = 10.0f;                 // m/s, the helicopter's fly-away speed
  float SceneObjectsMass = 1.0f;           // kg, of each collapsing piece
  float FinalBotDrag = 0.0f;               // 1/s, of a bot freed on its rope
  bool CreateRopeFromHeli = true;          // the first rope hangs from the helicopter

  static void Describe(airlift::TypeBuilder<TuningSource>& t);
};

using GameControllerRef = airlift::Ref<TuningSource>;

// Reads of the level's tuning; an absent controller gives 0 (and false), so the reactions run
// at once and the helicopter's ramp has nothing to reach.
namespace Tuning {
float TimeToWaitBeforeExplosion(const GameControllerRef& controller);
float HeliSpeed(const GameControllerRef& controller);
float SceneObjectsMass(const GameControllerRef& controller);
bool HasConfig(const GameControllerRef& controller);
bool CreateRopeFromHeli(const GameControllerRef& controller);
}  // namespace Tuning
