#pragma once

#include "engine/core/ref.h"

class GameController;

using GameControllerRef = airlift::Ref<GameController>;

// The level's tuning as the characters, level objects and feedback read it through their
// `_gameController` point. A scene without a controller (a set piece shown on its own) gives 0
// and false, so the end reactions run at once and the helicopter's ramp has nothing to reach.
namespace Tuning {
float TimeToWaitBeforeExplosion(const GameControllerRef& controller);
float HeliSpeed(const GameControllerRef& controller);
float SceneObjectsMass(const GameControllerRef& controller);
bool HasConfig(const GameControllerRef& controller);
bool CreateRopeFromHeli(const GameControllerRef& controller);
}  // namespace Tuning
