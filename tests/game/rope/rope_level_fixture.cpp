/*
 * Loads a small rope level in a scene harness and lets tests wait for the rope, start play, and
 * aim and throw through the pointer, then measures the rope's particles. A test constructs the
 * level, waits for the first rope, calls Play if it needs throwing, and only then throws. Objects
 * are looked up in the harness on each call, so no pointer to them is kept here. RopeMotion stands
 * apart: it carries state from one reading to the next and must be fed the same rope in frame
 * order.
 */
#include "tests/game/rope/rope_level_fixture.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "game/characters/bot.h"
#include "game/flow/game_controller.h"
#include "game/rope/draw_trajectory.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"

namespace rope_test {

RopeLevel::RopeLevel(const std::string& scene) {
  EXPECT_TRUE(_harness.Load(scene)) << LogText(_harness.Log());
  _harness.Step(1);
}

// The handle, its first child and the rope can each be missing in early frames, so they are tested
// in that order before use. Three more frames run only on success; after 120 frames without a rope
// the result is false.
bool RopeLevel::WaitForFirstRope() {
  return _harness.StepUntil(
             [&] {
               airlift::SceneObject* handle = HandleObject();
               if (!handle || handle->Children().empty()) return false;
               auto* sphere = handle->Children().front()->GetComponent<airlift::SphereCollider>();
               return sphere && sphere->radius == RopeHandler::IkRadius && Handler().CurrentRope() != nullptr;
             },
             120) &&
         (_harness.Step(3), true);
}

// Calls the button's handler directly. It returns after at most 60 frames even if shooting is
// still not allowed.
void RopeLevel::Play() {
  Controller().OnPlayButton();
  _harness.StepUntil([&] { return Controller().ReturnIfCanShoot(); }, 60);
}

// These four dereference the lookup unchecked, so the scene must contain the component;
// HandleObject below returns null instead.
RopeHandler& RopeLevel::Handler() { return *_harness.Find<RopeHandler>(); }
InputSystem& RopeLevel::Input() { return *_harness.Find<InputSystem>(); }
GameController& RopeLevel::Controller() { return *_harness.Find<GameController>(); }
DrawTrajectory& RopeLevel::Drawer() { return *_harness.Find<DrawTrajectory>(); }
airlift::SceneObject* RopeLevel::HandleObject() {
  RopeHandler* handler = _harness.Find<RopeHandler>();
  return handler ? handler->ReturnHandle() : nullptr;
}

Bot* RopeLevel::FindBot(const std::string& name) {
  for (Bot* bot : _harness.FindAll<Bot>()) {
    if (bot->Owner().name == name) return bot;
  }
  return nullptr;
}

glm::vec2 RopeLevel::HandleOnScreen() {
  const airlift::Camera* camera = airlift::Camera::Main(_harness.ActiveScene());
  return glm::vec2(camera->WorldToScreenPoint(HandleObject()->GetTransform().Position()));
}

// With the handle at (270, 480), a target at (270, 180) and a length of 100, the drag is (0,
// -100). The target must not project onto the handle itself, as a zero vector has no direction.
glm::vec2 RopeLevel::AimAt(const glm::vec3& world, float length) {
  const airlift::Camera* camera = airlift::Camera::Main(_harness.ActiveScene());
  return glm::normalize(glm::vec2(camera->WorldToScreenPoint(world)) - HandleOnScreen()) * length;
}

void RopeLevel::Throw(glm::vec2 drag, int frames) {
  // Read once before the press, so the drag ends at a fixed pixel even if the handle moves while
  // held.
  const glm::vec2 from = HandleOnScreen();
  _harness.Press(from);
  _harness.Drag(from + drag, frames);
  _harness.Release();
}

// Elements (0,1), (1,2), (2,3) give particles 0, 1, 2 and then 3: one position more than there are
// elements. A rope without elements gives an empty list.
std::vector<glm::vec3> RopeLevel::Particles(const airlift::RopeActor& rope) {
  std::vector<glm::vec3> out;
  const airlift::ParticleSolver* solver = rope.Solver();
  // In chain order: the elements' first particles, then the last element's
  // second.
  for (int e = 0; e < rope.ElementCount(); ++e)
    out.push_back(solver->ToWorld(rope.ParticlePosition(rope.Element(e).first)));
  if (rope.ElementCount() > 0) {
    out.push_back(solver->ToWorld(rope.ParticlePosition(rope.Element(rope.ElementCount() - 1).second)));
  }
  return out;
}

}  // namespace rope_test

namespace rope_test {

std::string LogText(const airlift::LogCapture& log) {
  std::string text;
  for (const auto& line : log.Lines()) text += line.text + "\n";
  return text;
}

// Particles are matched by index with the previous reading: one that moved 0.05 m in 0.02 s counts
// as 2.5 m/s. The first reading, or a seconds value of zero, leaves lastFastest at 0.
void RopeMotion::Read(const airlift::RopeActor& rope, float seconds) {
  _now.clear();
  lastFastest = 0.0f;
  for (int p : rope.Particles()) {
    const glm::vec3 at = rope.ParticlePosition(p);
    _now.emplace_back(p, at);
    for (const auto& [slot, then] : _last) {
      if (slot == p && seconds > 0.0f) lastFastest = std::max(lastFastest, glm::distance(at, then) / seconds);
    }
  }
  // Makes this reading the one to compare with next time; the old list is cleared at the next call
  // and its storage reused.
  std::swap(_last, _now);
  fastest = std::max(fastest, lastFastest);
  stretch = std::max(stretch, rope.LargestStretch());
}

}  // namespace rope_test
