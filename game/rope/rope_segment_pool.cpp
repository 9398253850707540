/*
 * Builds detached solver, rope, blueprint and pin parts ahead of use and hands each out by moving
 * it off the back of its list. Fill adds one solver, one rope and one blueprint per turn, so those
 * three lists start equal in length. Each Take shortens only its own list, so a caller that needs
 * a whole segment must take from each. Once a list is empty, solvers and ropes come back null,
 * while blueprints and pins are made on the spot.
 */
#include "game/rope/rope_segment_pool.h"

#include "engine/assets/instantiate.h"
#include "engine/assets/object_template.h"
#include "engine/core/scene_object.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "game/rope/rope.h"
#include "game/rope/rope_utils.h"

namespace {

// Two control points, start then end, as every rope of the game has.
constexpr int kControlPoints = 2;

std::unique_ptr<airlift::SceneObject> EmptySolverCopy(const airlift::SceneObject& solverObject) {
  std::unique_ptr<airlift::SceneObject> copy = airlift::CloneTree(solverObject);
  copy->ReserveChildren(1);
  if (auto* solver = copy->GetComponent<airlift::ParticleSolver>()) solver->Reserve();
  return copy;
}

std::unique_ptr<airlift::SceneObject> RopeCopy(const airlift::ObjectTemplate& ropePrefab) {
  std::unique_ptr<airlift::SceneObject> copy = airlift::CloneTree(ropePrefab.Root());
  if (auto* actor = copy->GetComponent<airlift::RopeActor>()) actor->Reserve();
  if (auto* contacts = copy->GetComponent<Rope>()) contacts->MakeContactHandler();
  return copy;
}

std::shared_ptr<airlift::RopeBlueprint> RoomyBlueprint() {
  std::shared_ptr<airlift::RopeBlueprint> blueprint = RopeUtils::CreateNewBlueprint();
  blueprint->Reserve(kControlPoints, RopeSegmentPool::kBlueprintParticles);
  return blueprint;
}

template <class T>
T TakeLast(std::vector<T>& parts) {
  // Moved out before pop_back destroys the last slot. The list must not be empty, as back() would
  // then be undefined; each caller tests empty() first.
  T part = std::move(parts.back());
  parts.pop_back();
  return part;
}

}  // namespace

void RopeSegmentPool::Fill(const airlift::SceneObject& solverObject, const airlift::ObjectTemplate& ropePrefab,
                           int count) {
  _solvers.clear();
  _ropes.clear();
  _blueprints.clear();
  _pins.clear();
  for (int i = 0; i < count; ++i) {
    _solvers.push_back(EmptySolverCopy(solverObject));
    _ropes.push_back(RopeCopy(ropePrefab));
    _blueprints.push_back(RoomyBlueprint());
  }
  // The bound is inclusive: a count of 3 gives three segments and four pins, and 0 still gives one
  // pin.
  for (int i = 0; i <= count; ++i) _pins.push_back(std::make_unique<airlift::SceneObject>(std::string()));
}

std::unique_ptr<airlift::SceneObject> RopeSegmentPool::TakeSolver() {
  return _solvers.empty() ? nullptr : TakeLast(_solvers);
}

std::unique_ptr<airlift::SceneObject> RopeSegmentPool::TakeRope() {
  return _ropes.empty() ? nullptr : TakeLast(_ropes);
}

std::shared_ptr<airlift::RopeBlueprint> RopeSegmentPool::TakeBlueprint() {
  return _blueprints.empty() ? RoomyBlueprint() : TakeLast(_blueprints);
}

airlift::SceneObject& RopeSegmentPool::TakePin(airlift::SceneObject& parent, const std::string& name) {
  if (_pins.empty()) return parent.CreateChild(name);
  std::unique_ptr<airlift::SceneObject> pin = TakeLast(_pins);
  // Named before adoption, so the pin already carries its final name when it enters the scene.
  pin->name = name;
  return parent.AdoptChild(std::move(pin));
}
