/*
 * Turns a list of poses into an endless back-and-forth run. OnStart derives one pace for the whole
 * path, and the Move routine uses it to time a position tween and a rotation tween for each leg,
 * sleeping until they are due to end. The routine only launches legs, so stopping it and killing
 * its tweens are separate acts: Update does the first, StopMovingRoutine does both.
 */
#include "game/level_objects/moving_script.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/type_registry.h"
#include "engine/tween/tweens.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/utils.h"
#include "game/flow/game_controller.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<MovingScript> registration("MovingScript");

void MovingScript::Describe(airlift::TypeBuilder<MovingScript>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_positions", &MovingScript::_positions);
  t.Field("_animationDuration", &MovingScript::_animationDuration);
  t.In("_gameController", &MovingScript::_gameController);
  t.In("_signalBus", &MovingScript::_signalBus);
  t.Method("SaveCurrentPosition", &MovingScript::SaveCurrentPosition);
  t.Method("ResetPositionsList", &MovingScript::ResetPositionsList);
  t.Method("ReturnToFirstPosition", &MovingScript::ReturnToFirstPosition);
  t.Method("ReturnToLastPosition", &MovingScript::ReturnToLastPosition);
}

// A quaternion and its negative are the same rotation, so the absolute dot product picks the
// shorter turn; the cap at 1 keeps rounding from pushing acos out of its domain. Two poses 2 m and
// 90 degrees apart give 2 + 90 / 180 = 2.5 units.
float MovingScript::LegLength(const PositionInSpace& a, const PositionInSpace& b) {
  const float dot = std::min(1.0f, std::abs(glm::dot(glm::normalize(a.rotation), glm::normalize(b.rotation))));
  const float degrees = glm::degrees(2.0f * std::acos(dot));
  return glm::distance(a.position, b.position) + degrees / 180.0f;
}

// Legs of 1 and 3 units with a duration of 2 s give 0.5 s per unit, so they take 0.5 s and 1.5 s.
// The zero result for a path without length avoids a division by zero and tells OnStart not to
// move.
float MovingScript::ReturnTimePerDistanceUnit() const {
  float sum = 0.0f;
  for (size_t i = 0; i + 1 < _positions.size(); ++i) sum += LegLength(_positions[i], _positions[i + 1]);
  return sum > 0.0f ? _animationDuration / sum : 0.0f;
}

void MovingScript::OnStart() {
  const float timePerUnit = ReturnTimePerDistanceUnit();
  // Written as a negated comparison so that a pace that is not a number is refused along with zero
  // and negative ones.
  if (_positions.size() < 2 || !(timePerUnit > 0.0f)) {
    // Nothing to run through: the object stays where the scene put it.
    airlift::Log::Warning("MovingScript '" + Owner().PathName() + "': needs two poses apart (has " +
                          std::to_string(_positions.size()) + "); the object stays still");
  } else {
    _routine = StartRoutine(Move(timePerUnit));
    _moving = static_cast<bool>(_routine);
  }
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &MovingScript::OnFinishGame);
}

airlift::Routine MovingScript::Move(float timePerUnit) {
  _tweens.clear();
  size_t i = 1;
  airlift::Transform& transform = GetTransform();
  while (true) {
    if (i >= _positions.size()) {
      // The list itself is reversed: after A, B, C it becomes C, B, A, and restarting at index 1
      // makes C to B the next leg. First and last pose therefore swap meaning on every pass. The
      // tweens of the finished pass are dropped here, which keeps the list from growing without
      // end.
      std::reverse(_positions.begin(), _positions.end());
      _tweens.clear();
      i = 1;
    }
    const PositionInSpace& to = _positions[i];
    const float d = timePerUnit * LegLength(_positions[i - 1], to);
    _tweens.push_back(airlift::Tweens::Move(transform, to.position, d).SetEase(airlift::Ease::Linear));
    _tweens.push_back(airlift::Tweens::Rotate(transform, to.rotation, d).SetEase(airlift::Ease::Linear));
    co_await airlift::WaitSeconds{d};
    ++i;
  }
}

void MovingScript::Update() {
  if (!_routine) return;
  const airlift::Input* input = GetEngine()->FindService<airlift::Input>();
  if (input && input->GetKeyDown(airlift::Key::Space)) {
    // Only the routine is stopped; the tweens are left alone, which is why the current leg still
    // completes.
    StopRoutine(_routine);
    _moving = false;
  }
}

void MovingScript::OnFinishGame(Structs::OnFinishGame) {
  // The object may be gone when the delay ends, so the callback holds a Ref and tests it instead
  // of using a bare pointer.
  airlift::Ref<MovingScript> self(this);
  StartRoutine(Utils::WaitForSeconds(Tuning::TimeToWaitBeforeExplosion(_gameController), [self] {
    if (self) self->StopMovingRoutine();
  }));
}

void MovingScript::StopMovingRoutine() {
  if (!_routine) return;
  StopRoutine(_routine);
  _moving = false;
  for (airlift::Tween& tween : _tweens) tween.Kill(false);
}

void MovingScript::SaveCurrentPosition() {
  _positions.push_back(PositionInSpace{GetTransform().Position(), GetTransform().Rotation()});
}

void MovingScript::ResetPositionsList() { _positions.clear(); }

void MovingScript::ReturnToFirstPosition() {
  if (_positions.empty()) return;
  GetTransform().SetPositionAndRotation(_positions.front().position, _positions.front().rotation);
}

void MovingScript::ReturnToLastPosition() {
  if (_positions.empty()) return;
  GetTransform().SetPositionAndRotation(_positions.back().position, _positions.back().rotation);
}
