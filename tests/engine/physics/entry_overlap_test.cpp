// Bodies that enter the world overlapping something are eased apart at a walking pace,
// however finely the frame is stepped, instead of being thrown out by the solver's depth correction; once
// they have settled, contacts correct depth as usual.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;

enum class Other { Ground, Kinematic, Dynamic };

struct Case {
  Other other;
  float depth;   // m the box starts inside the other
  int substeps;  // per 1/60 s frame
};

TEST(EntryOverlap, ABodyPlacedInsideAnotherIsEasedOutAtAWalkingPace) {
  const Case cases[] = {
      {Other::Ground, 0.02f, 1},     {Other::Ground, 0.2f, 1},     {Other::Ground, 0.2f, 16},
      {Other::Kinematic, 0.1f, 16},  {Other::Kinematic, 0.3f, 1},  {Other::Dynamic, 0.15f, 16},
      {Other::Dynamic, 0.25f, 4},
  };
  for (const Case& c : cases) {
    const std::string where = "other " + std::to_string(static_cast<int>(c.other)) + ", depth " +
                              std::to_string(c.depth) + ", substeps " + std::to_string(c.substeps);
    PhysicsScene s;
    s.World().autoSimulation = false;
    s.World().SetGravity(glm::vec3(0.0f));  // only the contact moves them
    RigidBody* other = nullptr;
    if (c.other == Other::Ground) {
      s.Ground({0, -0.5f, 0}, {20, 1, 20});
    } else {
      other = &s.DynamicBox("other", {0, -0.5f, 0});
      other->isKinematic = c.other == Other::Kinematic;
    }
    // The box's bottom face `depth` below the other's top face (y = 0).
    RigidBody& box = s.DynamicBox("box", {0, 0.5f - c.depth, 0});
    box.useGravity = false;
    if (other) other->useGravity = false;
    float fastest = 0.0f, lastY = box.GetTransform().Position().y, backwards = 0.0f;
    const float h = s.Dt() / static_cast<float>(c.substeps);
    for (int frame = 0; frame < 60; ++frame) {
      for (int i = 0; i < c.substeps; ++i) s.World().Simulate(h);
      s.engine.Frame();
      fastest = std::max({fastest, glm::length(box.Velocity()), other ? glm::length(other->Velocity()) : 0.0f});
      const float y = box.GetTransform().Position().y;
      backwards = std::max(backwards, lastY - y);  // it only ever moves out
      lastY = y;
    }
    // Out at about kEntrySeparationSpeed. Uneased, the boxes stepped 16 times a frame (as a
    // level steps) left at 3.8 to 6.4 m/s.
    EXPECT_LT(fastest, kEntrySeparationSpeed * 1.2f) << where;
    EXPECT_LT(backwards, 1e-3f) << where;
    const float gap = box.GetTransform().Position().y - 0.5f - (other ? other->GetTransform().Position().y + 0.5f : 0.0f);
    EXPECT_GT(gap, -0.01f) << where << ": apart within the second";
  }
}

// Easing only softens the correction of depth: a stack built one box at a time, each landing
// within its own easing time (one of them fast), rests at its height without sinking.
TEST(EntryOverlap, EasedBodiesStillLandAndRestOnWhatIsBelow) {
  PhysicsScene s;
  s.Ground();
  RigidBody& crate = s.DynamicBox("crate", {0, 0.5f, 0});
  s.Frames(60);
  RigidBody& falling = s.DynamicBox("falling", {0, 2.5f, 0});
  s.Frames(60);  // it falls 1 m in 0.45 s, inside its own easing time
  RigidBody& late = s.DynamicBox("late", {0, 4.0f, 0});
  late.SetVelocity({0, -12, 0});
  s.Frames(120);
  EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(falling.GetTransform().Position().y, 1.5f, 0.03f);
  EXPECT_NEAR(late.GetTransform().Position().y, 2.5f, 0.04f);
}

}  // namespace
}  // namespace airlift
