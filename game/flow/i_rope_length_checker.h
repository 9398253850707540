#pragma once

#include "engine/core/ref.h"

class GameController;

// The finish-time companion of one rope, as the end of a level uses it. The game's
// RopeLengthChecker implements it; the controller adds that component to each fastened rope
// by its registered type name "RopeLengthChecker" and talks to it only through this.
class IRopeLengthChecker {
 public:
  virtual ~IRopeLengthChecker() = default;

  // Lets the bots at the rope's ends fall free as ragdolls hanging on it. Acts once; later
  // calls do nothing (the controller may reach it twice: its own pull-in and the forced call).
  virtual void EnableRagdoll() = 0;

  // Set by the controller right after it adds the checker; the source of the game's tuning.
  airlift::Ref<GameController> _gameController;
};
