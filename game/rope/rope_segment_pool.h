#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace airlift {
class ObjectTemplate;
class RopeBlueprint;
class SceneObject;
}  // namespace airlift

// The rope segments a level can make while it is played, made while it loads, so that a
// fastening allocates nothing. A segment is a detached copy of the scene's solver object and
// one of the rope template, their simulation and lists sized; beside them a blueprint with
// room for its path and the object that pins the old rope's end. Nothing of a segment is in
// the scene before it is taken: taking it adopts it where a copy made there and then would
// go, so the scene, the physics and the ropes meet the same objects at the same moments.
// Each part is taken once; a restart reloads the scene and with it a new pool. An empty pool
// hands out null and the caller makes the part on the spot, as before there was a pool.
class RopeSegmentPool {
 public:
  // Room in each blueprint's path, in particles: a segment spans a bot's reach.
  static constexpr int kBlueprintParticles = 256;

  // Makes `count` segments (and one pin more, for the rope's last end) from `solverObject`,
  // the scene's own solver object, which holds no rope, and `ropePrefab`. Replaces what the
  // pool held.
  void Fill(const airlift::SceneObject& solverObject, const airlift::ObjectTemplate& ropePrefab, int count);

  int Segments() const { return static_cast<int>(_solvers.size()); }

  // A copy of the solver object, empty, and one of the rope template; both detached still,
  // for the caller to adopt (the solver first, then the rope under it, placed). Null when
  // the pool is empty.
  std::unique_ptr<airlift::SceneObject> TakeSolver();
  std::unique_ptr<airlift::SceneObject> TakeRope();
  // A new blueprint (RopeUtils::CreateNewBlueprint) with room for a segment's path.
  std::shared_ptr<airlift::RopeBlueprint> TakeBlueprint();
  // A bare object named `name` under `parent`, woken as a child made there would be.
  airlift::SceneObject& TakePin(airlift::SceneObject& parent, const std::string& name);

 private:
  std::vector<std::unique_ptr<airlift::SceneObject>> _solvers;
  std::vector<std::unique_ptr<airlift::SceneObject>> _ropes;
  std::vector<std::shared_ptr<airlift::RopeBlueprint>> _blueprints;
  std::vector<std::unique_ptr<airlift::SceneObject>> _pins;
};
