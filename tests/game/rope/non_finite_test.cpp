// A NaN or an infinity handed to a pose, a velocity or a force is refused where it enters, with
// one log line naming the object, and the level goes on: nothing non-finite reaches a body or a
// particle, and the bodies that were handed one still move as before.
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/finite_guard.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/rope_actor.h"
#include "game/rope/rope_handler.h"
#include "tests/game/rope/rope_level_fixture.h"

using rope_test::RopeLevel;

namespace {

using airlift::IsFinite;

// A NaN compares unequal even to itself, so a check by equality would miss it; the test goes
// through IsFinite instead.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
// Used in both signs: negating a vector that holds it gives minus infinity, which has to be
// refused as well.
constexpr float kInf = std::numeric_limits<float>::infinity();

// What a step may not let through: every body's pose and velocities, every rope particle.
std::string FirstNonFinite(airlift::testing::SceneHarness& harness) {
  for (airlift::RigidBody* body : harness.FindAll<airlift::RigidBody>()) {
    const airlift::Transform& t = body->GetTransform();
    if (!IsFinite(t.Position()) || !IsFinite(t.Rotation()) || !IsFinite(t.LossyScale()) ||
        !IsFinite(body->Velocity()) || !IsFinite(body->AngularVelocity())) {
      return "body " + body->Owner().name;
    }
  }
  for (airlift::RopeActor* rope : harness.FindAll<airlift::RopeActor>()) {
    for (int p : rope->Particles()) {
      if (!IsFinite(rope->ParticlePosition(p))) return "particle " + std::to_string(p) + " of " + rope->Owner().name;
    }
  }
  return {};
}

// Holds references, not copies: both objects belong to the level and must outlive every apply
// call. The test neither plays nor throws while it uses them.
struct Parts {
  airlift::RigidBody& crate;
  airlift::RopeActor& rope;
};

// The entry is the name expected in the log, which may differ from the method that apply calls:
// SetPositionAndRotation is expected to report Transform.SetPosition, and LookAt to report
// Transform.SetRotation.
struct EntryPoint {
  const char* entry;  // as the log line names it
  bool onRope;        // the line names the rope, else the crate
  std::function<void(Parts&)> apply;
};

}  // namespace

TEST(NonFiniteValues, EachEntryPointRefusesThemWithOneLineAndTheLevelGoesOn) {
  using airlift::ForceMode;
  // Just one component is bad in each of these values, so a guard that looked at a single
  // component, such as y, would let nan3 through.
  const glm::vec3 nan3(kNan, 0, 0);
  const glm::vec3 inf3(0, kInf, 0);
  // The first argument is w, as in the identity rotation (1, 0, 0, 0) used below.
  const glm::quat nanQ(kNan, 0, 0, 0);
  // Methods with two arguments get a bad value in one while the other stays finite, so each
  // argument has to be checked by itself: ApplyImpulse must refuse an infinite point even when the
  // impulse is zero. AddForce runs in all four modes used here, since a guard in one mode's branch
  // would not cover the others. The lambdas capture the vectors above by reference, which is fine
  // as the table lives no longer than they do.
  const EntryPoint entries[] = {
      {"Transform.SetLocalPosition", false, [&](Parts& p) { p.crate.GetTransform().SetLocalPosition(nan3); }},
      {"Transform.SetLocalRotation", false, [&](Parts& p) { p.crate.GetTransform().SetLocalRotation(nanQ); }},
      {"Transform.SetLocalScale", false, [&](Parts& p) { p.crate.GetTransform().SetLocalScale(inf3); }},
      {"Transform.SetLocalEulerAngles", false, [&](Parts& p) { p.crate.GetTransform().SetLocalEulerAngles(-inf3); }},
      {"Transform.SetPosition", false, [&](Parts& p) { p.crate.GetTransform().SetPosition(inf3); }},
      {"Transform.SetRotation", false, [&](Parts& p) { p.crate.GetTransform().SetRotation(nanQ); }},
      {"Transform.SetPosition", false,
       [&](Parts& p) { p.crate.GetTransform().SetPositionAndRotation(nan3, glm::quat(1, 0, 0, 0)); }},
      {"Transform.SetRotation", false, [&](Parts& p) { p.crate.GetTransform().LookAt(nan3); }},
      {"RigidBody.SetVelocity", false, [&](Parts& p) { p.crate.SetVelocity(nan3); }},
      {"RigidBody.SetAngularVelocity", false, [&](Parts& p) { p.crate.SetAngularVelocity(inf3); }},
      {"RigidBody.AddForce", false, [&](Parts& p) { p.crate.AddForce(nan3, ForceMode::Force); }},
      {"RigidBody.AddForce", false, [&](Parts& p) { p.crate.AddForce(inf3, ForceMode::Acceleration); }},
      {"RigidBody.AddForce", false, [&](Parts& p) { p.crate.AddForce(nan3, ForceMode::Impulse); }},
      {"RigidBody.AddForce", false, [&](Parts& p) { p.crate.AddForce(-inf3, ForceMode::VelocityChange); }},
      {"RigidBody.AddTorque", false, [&](Parts& p) { p.crate.AddTorque(nan3, ForceMode::Impulse); }},
      {"RigidBody.AddForceAtPosition", false,
       [&](Parts& p) { p.crate.AddForceAtPosition(glm::vec3(0, 5, 0), nan3, ForceMode::Impulse); }},
      {"RigidBody.AddForceAtPosition", false,
       [&](Parts& p) { p.crate.AddForceAtPosition(inf3, p.crate.Position(), ForceMode::Force); }},
      {"RigidBody.ApplyImpulse", false, [&](Parts& p) { p.crate.ApplyImpulse(nan3, glm::vec3(0.0f)); }},
      {"RigidBody.ApplyImpulse", false, [&](Parts& p) { p.crate.ApplyImpulse(glm::vec3(0.0f), inf3); }},
      {"RigidBody.MovePosition", false, [&](Parts& p) { p.crate.MovePosition(nan3); }},
      {"RigidBody.MoveRotation", false, [&](Parts& p) { p.crate.MoveRotation(nanQ); }},
      {"RopeActor.AddForce", true, [&](Parts& p) { p.rope.AddForce(nan3, ForceMode::Acceleration); }},
      {"RopeActor.MoveParticle", true, [&](Parts& p) { p.rope.MoveParticle(p.rope.Particles().back(), inf3); }},
      {"RopeActor.Reel", true, [&](Parts& p) { p.rope.Reel(kNan); }},
  };

  RopeLevel level(rope_test::HeliLevel);
  // Must come before Parts is built, because CurrentRope is dereferenced there and may be null
  // until the first rope is ready.
  ASSERT_TRUE(level.WaitForFirstRope());
  airlift::SceneObject* crateObject = level.Harness().Find("Set/Hooked Crate");
  ASSERT_NE(crateObject, nullptr);
  Parts parts{*crateObject->GetComponent<airlift::RigidBody>(), *level.Handler().CurrentRope()};
  level.Step(30);
  // Kept for the check after the loop: a NaN that Reel let into the length would make that
  // comparison fail.
  const float ropeLength = parts.rope.RestLength();

  for (const EntryPoint& e : entries) {
    SCOPED_TRACE(e.entry);
    const glm::vec3 before = parts.crate.GetTransform().LocalPosition();
    // Emptied for each entry, so the counts below cover this one call and not the earlier entries
    // or the steps between.
    level.Harness().Log().Clear();
    e.apply(parts);
    // For the crate the whole line searched for reads, for example, 'Hooked Crate':
    // RigidBody.SetVelocity refused a NaN or infinite value.
    const std::string named = "'" + (e.onRope ? parts.rope.Owner().name : std::string("Hooked Crate")) + "': ";
    EXPECT_EQ(level.Harness().Log().Count(named + e.entry + " refused a NaN or infinite value"), 1u);
    // The count above finds the expected line; this one shows that nothing else was logged, such
    // as a second refusal from a nested call.
    EXPECT_EQ(level.Harness().Log().Lines().size(), 1u);
    // Compared exactly, which works because no step has run since the position was read, so
    // gravity and the rope have had no chance to move the crate.
    EXPECT_EQ(parts.crate.GetTransform().LocalPosition(), before) << "a refused value changes nothing";
    // A bad force or move that was stored instead of refused would only show once the simulation
    // runs, so a few frames pass before the scan.
    level.Step(5);
    EXPECT_EQ(FirstNonFinite(level.Harness()), "");
  }
  EXPECT_FLOAT_EQ(parts.rope.RestLength(), ropeLength);

  // The crate that was handed every value still flies: up, then back down under gravity.
  parts.crate.SetVelocity(glm::vec3(0, 4, 0));
  const float start = parts.crate.Position().y;
  // The peak is tracked frame by frame because the crate is already falling when the loop ends.
  // With gravity at 9.81 and 60 frames a second, free flight from 4 m/s peaks about 0.82 m up near
  // frame 24 and is some 0.33 m below that by frame 40, which clears both limits.
  float highest = start;
  for (int f = 0; f < 40; ++f) {
    level.Step();
    highest = std::max(highest, parts.crate.Position().y);
  }
  EXPECT_GT(highest, start + 0.5f);
  EXPECT_LT(parts.crate.Position().y, highest - 0.1f);
  EXPECT_EQ(FirstNonFinite(level.Harness()), "");
}
