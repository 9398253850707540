#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "tests/support/scene_harness.h"

class Bot;
class DrawTrajectory;
class GameController;
class InputSystem;
class RopeHandler;

namespace airlift {
class RopeActor;
}

namespace rope_test {

// Every line the log said, one per line.
std::string LogText(const airlift::LogCapture& log);

inline constexpr const char* HeliLevel = "scenes/rope_heli_test.json";
inline constexpr const char* BotLevel = "scenes/rope_bot_test.json";

// One of the small rope levels, loaded, started and (with Play) open for
// throwing. Drives the pointer as a player does.
class RopeLevel {
 public:
  explicit RopeLevel(const std::string& scene);

  airlift::testing::SceneHarness& Harness() { return _harness; }
  // Steps until the first rope is ready (the handle's reach sphere widened);
  // false otherwise.
  bool WaitForFirstRope();
  // Presses Play and steps until shooting is allowed.
  void Play();

  RopeHandler& Handler();
  InputSystem& Input();
  GameController& Controller();
  DrawTrajectory& Drawer();
  airlift::SceneObject* HandleObject();
  Bot* FindBot(const std::string& name);

  // The handle on the screen, in pixels.
  glm::vec2 HandleOnScreen();
  // Press at the handle, drag by `drag` pixels over `frames` frames and
  // release.
  void Throw(glm::vec2 drag, int frames = 8);
  void Step(int frames = 1) { _harness.Step(frames); }

  // The drag (px) from the handle straight at `world`, `length` pixels long.
  glm::vec2 AimAt(const glm::vec3& world, float length);

  // World position of every particle of `rope`, start to end (a rope that never
  // tore).
  static std::vector<glm::vec3> Particles(const airlift::RopeActor& rope);

 private:
  airlift::testing::SceneHarness _harness;
};

// The fastest particle and the most stretched element of a rope, frame after frame. A
// particle's speed is how far it moved since the last reading, as one sees it; a particle
// the last reading did not see (paid out since) has none yet.
class RopeMotion {
 public:
  void Read(const airlift::RopeActor& rope, float seconds);
  float fastest = 0.0f;  // m/s, the largest so far
  float stretch = 0.0f;  // the largest (length / rest length - 1) so far
  float lastFastest = 0.0f;  // m/s, of the last reading

 private:
  std::vector<std::pair<int, glm::vec3>> _last, _now;
};

inline glm::vec2 AimAt(RopeLevel& level, const glm::vec3& world, float length) { return level.AimAt(world, length); }

}  // namespace rope_test
