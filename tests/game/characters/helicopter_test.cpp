// The helicopter's bobbing, turn and fly-away, and the rotors' steady turn.
#include "game/characters/helicopter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "game/characters/rotor.h"
#include "tests/game/characters/level_fixture.h"

namespace airlift::testing {
namespace {

// Spawns the helicopter template in a level built in code, steps it at 60 frames a second and
// compares its motion with numbers worked out by hand. Fields are set between SpawnHeli and Build,
// because Build runs the first frame, in which the bootstrap does its wiring. RunDeparture carries
// both end-of-level tests, won and lost, while the bobbing and rotor tests sample positions and
// rotations frame by frame.
float Degrees(const glm::quat& a, const glm::quat& b) {
  // The absolute value makes q and -q, which are the same rotation, give the same angle. The cap
  // at 1 keeps rounding from handing acos a value it answers with NaN.
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

class HelicopterTest : public LevelFixture {
 public:
  // Called with a zero blend, so that no bobbing mixes into the measured flight. First comes the
  // turn on the spot, then the ramp in speed.
  void RunDeparture(float heliSpeed, float finalSpeed, bool won) {
    tuning->HeliSpeed = heliSpeed;
    SceneObject& heli = SpawnHeli({0, 0, 0});
    Helicopter& helicopter = *heli.GetComponent<Helicopter>();
    SetField(helicopter, "_accelerationSpeed", 15.0f);
    SetField(helicopter, "_flyDirection", {0, 2, 0});  // length 2: twice as fast as _flySpeed
    SetField(helicopter, "_finalRotation", {0, 0, 20});
    SetField(helicopter, "_rotationTime", 1.0f);
    Build();
    const glm::vec3 start = heli.GetTransform().Position();
    Finish(won);
    const glm::quat target = QuatFromEuler({0, 0, 20});
    float lastAngle = 1e9f;
    // Three seconds are 180 frames. The loop stops at 178 and the StepUntil below allows 5 more,
    // so the start of the flight is pinned to within a few frames.
    for (int frame = 0; frame < 178; ++frame) {
      harness.Step();
      const float angle = Degrees(heli.GetTransform().Rotation(), target);
      // The angle left may shrink or hold but not grow, so a turn past the target and back fails.
      // The huge first value lets frame 0 pass.
      EXPECT_LE(angle, lastAngle + 1e-3f) << frame;
      lastAngle = angle;
      EXPECT_FALSE(helicopter.CanFly()) << frame;
      EXPECT_LT(glm::distance(heli.GetTransform().Position(), start), 1e-4f) << frame;
    }
    EXPECT_LT(lastAngle, 0.01f);
    EXPECT_TRUE(harness.StepUntil([&] { return helicopter.CanFly(); }, 5));
    std::vector<float> speeds;
    glm::vec3 last = heli.GetTransform().Position();
    // 90 frames cover the ramp of about 40 and leave the rest at the final speed.
    for (int frame = 0; frame < 90; ++frame) {
      harness.Step();
      speeds.push_back(helicopter.FlySpeed());
      const glm::vec3 now = heli.GetTransform().Position();
      // The helicopter moves at |_flyDirection| times the speed of the frame before.
      if (frame > 0) {
        EXPECT_NEAR(glm::distance(now, last) * 60.0f, 2.0f * speeds[frame - 1], 0.02f) << frame;
      }
      last = now;
    }
    for (size_t i = 1; i < speeds.size(); ++i) {
      EXPECT_GE(speeds[i], speeds[i - 1]);
      // The step is checked only while the earlier speed is below the limit. With 10.1, a speed of
      // 10.0 still has to grow to 10.25, and after that only the checks for no decrease and for
      // the last value apply.
      if (speeds[i - 1] < heliSpeed) {
        EXPECT_NEAR(speeds[i] - speeds[i - 1], 0.25f, 1e-4f) << i;
      }
    }
    EXPECT_NEAR(speeds.back(), finalSpeed, 1e-3f);
  }

 protected:
  // The blend is the largest offset from the start on each axis; the default leaves z at 0, so the
  // body must not move along it.
  SceneObject& SpawnHeli(glm::vec3 blend = {0.15f, 0.2f, 0.0f}) {
    SceneObject& heli = Spawn("templates/helicopter.json", {1, 8, 0});
    SetField(*heli.GetComponent<Helicopter>(), "_maximumBlend", {blend.x, blend.y, blend.z});
    return heli;
  }
};

TEST_F(HelicopterTest, TheTaggedBodyBobsAroundTheStartAtASteadyPaceWithinItsBlend) {
  SceneObject& heli = SpawnHeli();
  Build();
  Transform& body = heli.FindChild("Body")->GetTransform();
  EXPECT_EQ(heli.FindChild("Body")->tag, "Heli");
  const glm::vec3 start = heli.GetTransform().Position();
  std::vector<glm::vec3> path;
  for (int frame = 0; frame < 60 * 8; ++frame) {
    harness.Step();
    path.push_back(body.Position());
  }
  float moved = 0.0f;
  for (size_t i = 0; i < path.size(); ++i) {
    const glm::vec3 offset = path[i] - start;
    EXPECT_LE(std::abs(offset.x), 0.15f + 1e-4f) << i;
    EXPECT_LE(std::abs(offset.y), 0.2f + 1e-4f) << i;
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f) << i;
    if (i > 0) moved += glm::distance(path[i], path[i - 1]);
  }
  // A body that never moved would pass the bounds above, so some travel is required.
  EXPECT_GT(moved, 0.1f);
  // Linear tweens of 2 s each: inside one, equal steps every frame.
  for (int i = 2; i < static_cast<int>(path.size()); ++i) {
    // Each check needs three positions from one tween. Frame 12 gives 3 and is the first one
    // checked, 126 gives 117, and 127 to 131 are skipped around the change of tween. Frames before
    // 9 give negative values and are skipped too.
    const int inTween = (i - 9) % 120;  // the first tween starts 0.15 s in
    if (inTween < 3 || inTween > 117) continue;
    EXPECT_NEAR(glm::distance(path[i], path[i - 1]), glm::distance(path[i - 1], path[i - 2]), 2e-4f) << i;
  }
}

TEST_F(HelicopterTest, WithoutBlendTheBodyStaysAtTheStart) {
  SceneObject& heli = SpawnHeli({0, 0, 0});
  Build();
  harness.StepSeconds(5.0);
  EXPECT_LT(glm::distance(heli.FindChild("Body")->GetTransform().Position(), heli.GetTransform().Position()), 1e-5f);
}

// HeliSpeed 10 with 15 m/s^2 at 1/60 s a frame: 0.25 a frame, 10 after 40 frames of ramp; with
// 10.1 the last step overshoots to 10.25 and stays. A lost level ends the same way.
TEST_F(HelicopterTest, ItTurnsThenLeavesThreeSecondsAfterTheEndRampingUpToHeliSpeed) {
  RunDeparture(10.0f, 10.0f, true);
}
TEST_F(HelicopterTest, ALostLevelSendsItAwayTooAndTheLastStepsExcessStays) { RunDeparture(10.1f, 10.25f, false); }

TEST_F(HelicopterTest, RotorsTurnAboutTheirOwnAxisByTwiceTheArcTangentOfTheStepFactor) {
  struct Case {
    Rotor::RotationAxis axis;
    float speed;
    glm::vec3 localAxis;
  };
  for (const Case& c : {Case{Rotor::RotationAxis::Y, 6.0f, {0, 1, 0}}, Case{Rotor::RotationAxis::X, 30.0f, {1, 0, 0}},
                        Case{Rotor::RotationAxis::Z, 60.0f, {0, 0, 1}}, Case{Rotor::RotationAxis::Y, 0.0f, {0, 1, 0}},
                        Case{Rotor::RotationAxis::Z, 600.0f, {0, 0, 1}}}) {
    SceneObject& object = scene->CreateObject("Rotor");
    object.GetTransform().SetEulerAngles({10, 20, 30});
    Rotor& rotor = object.AddComponent<Rotor>();
    rotor.rotorRotationAxis = c.axis;
    rotor.rotationSpeed = c.speed;
    harness.Step();
    // Speed 6 gives a factor of 0.1 and about 11.4 degrees a frame, 30 gives 0.5 and about 53.1,
    // and 60 gives 1 and 90. Speed 600 is capped at 1, so it also turns 90.
    const float t = std::min(1.0f, c.speed / 60.0f);
    const float expected = glm::degrees(2.0f * std::atan(t));
    for (int step = 0; step < 5; ++step) {
      const glm::quat before = object.GetTransform().Rotation();
      harness.Step();
      // With the inverse on the left the turn is expressed in the object's own frame, so it can be
      // compared with the local axis although the object starts out tilted.
      const glm::quat turn = glm::inverse(before) * object.GetTransform().Rotation();
      EXPECT_NEAR(Degrees(turn, glm::quat(1, 0, 0, 0)), expected, 0.05f) << c.speed;  // acos near 1 is coarse
      // Speed 0 gives no turn and so no axis to normalize.
      if (expected > 0.1f) {
        const glm::vec3 axis = glm::normalize(glm::vec3(turn.x, turn.y, turn.z) * (turn.w < 0 ? -1.0f : 1.0f));
        EXPECT_NEAR(glm::dot(axis, c.localAxis), 1.0f, 1e-3f) << c.speed;
      }
    }
    Destroy(&object);
  }
}

TEST_F(HelicopterTest, TheTemplateRotorsSpin) {
  SceneObject& heli = SpawnHeli();
  Build();
  Transform& main = heli.FindChild("Body/MainRotor")->GetTransform();
  Transform& tail = heli.FindChild("Body/TailRotor")->GetTransform();
  // Local rotations leave out whatever the body above the rotors does.
  const glm::quat mainBefore = main.LocalRotation(), tailBefore = tail.LocalRotation();
  harness.Step();
  EXPECT_GT(Degrees(main.LocalRotation(), mainBefore), 10.0f);
  EXPECT_GT(Degrees(tail.LocalRotation(), tailBefore), 10.0f);
}

}  // namespace
}  // namespace airlift::testing
