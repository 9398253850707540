#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/flow/tuning.h"
#include "game/level_objects/position_in_space.h"

namespace airlift {
template <class C>
class TypeBuilder;
}
namespace Template::Scripts::Signal {
class SignalBus;
}

// Moves its object back and forth through recorded poses at a steady pace: one pass from the
// first pose to the last takes `_animationDuration`, shared between the legs in proportion to
// their length, where a half turn weighs as much as a metre. Stops where it is once the
// explosion delay after the end of the level has passed; the Space key lets the current leg
// finish and starts no other.
class MovingScript final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  // Seconds per distance unit for the current poses; 0 when the poses cover no distance.
  float ReturnTimePerDistanceUnit() const;
  void StopMovingRoutine();
  // False before the start, without poses, and once stopped (the last leg may still run).
  bool IsMoving() const { return _moving; }
  const std::vector<PositionInSpace>& Positions() const { return _positions; }

  // Editor actions.
  void SaveCurrentPosition();
  void ResetPositionsList();
  void ReturnToFirstPosition();
  void ReturnToLastPosition();

  void OnInit() override {}
  void OnStart() override;
  void Update() override;

  static void Describe(airlift::TypeBuilder<MovingScript>& t);

 private:
  static float LegLength(const PositionInSpace& a, const PositionInSpace& b);
  airlift::Routine Move(float timePerUnit);
  void OnFinishGame(Template::Scripts::Signal::Structs::OnFinishGame obj);

  std::vector<PositionInSpace> _positions;
  float _animationDuration = 1.0f;  // s
  GameControllerRef _gameController;
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  std::vector<airlift::Tween> _tweens;
  airlift::RoutineHandle _routine;
  bool _moving = false;
};
