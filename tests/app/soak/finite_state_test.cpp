#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/tools/finite_state.h"
#include "tests/engine/rope/rope_scene.h"

namespace airlift {
namespace {

using test::AddSwing;
using test::RopeScene;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A swinging rope with a ball on it: moving and finite, then one value made bad. What follows
// from it (the rope at the ball going bad too, say) may be reported as well.
struct BadValueCase {
  const char* name;
  std::function<void(RopeScene&, SceneObject& ball)> spoil;
  const char* expected;  // the line's start: the object and the value named
  int steps = 0;         // frames for the bad value to reach the physics world
};

class FiniteStateTest : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(FiniteStateTest, NamesTheObjectAndTheValueThatIsNotFinite) {
  const BadValueCase& c = GetParam();
  RopeScene s;
  SceneObject& ball = AddSwing(s);
  // Swinging, so the check looks at a rope and a body in motion, not at rest.
  s.Step(20);
  ASSERT_GT(s.FastestParticle(), 0.1f);
  EXPECT_EQ(Joined(NonFiniteState(*s.scene)), "");
  c.spoil(s, ball);
  s.Step(c.steps);
  const std::vector<std::string> found = NonFiniteState(*s.scene);
  bool named = false;
  for (const std::string& line : found) named = named || line.rfind(c.expected, 0) == 0;
  EXPECT_TRUE(named) << "expected a line starting with: " << c.expected << "\nfound:\n" << Joined(found);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FiniteStateTest,
    ::testing::Values(
        // A body cannot be given a NaN or infinity through its API (refused where it enters, see
        // the finite-guard tests), so only the particles, which the solver writes itself, are
        // spoilt here; the check still reads every body.
        BadValueCase{"ParticlePosition",
                     [](RopeScene& s, SceneObject&) {
                       s.solver->Simulation().MoveParticle(s.rope->Particles()[2], {kNaN, 0, 0});
                     },
                     "rope 'solver/rope' particle 2 (solver 'solver' slot "},
        BadValueCase{"ParticleVelocity",
                     [](RopeScene& s, SceneObject&) {
                       s.solver->Simulation().SetVelocity(s.rope->Particles()[1], {0, 0, kInf});
                     },
                     "rope 'solver/rope' particle 1 (solver 'solver' slot "}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.name); });

// A bad value in a solver that holds no rope is still found, and named by its solver.
TEST(FiniteState, AParticleOfNoRopeIsNamedByItsSolver) {
  RopeScene s;
  s.Step(1);
  ParticleSimulation& sim = s.solver->Simulation();
  const int loose = sim.AddParticle({0, 0, 0}, 1.0f, 0.05f);
  s.Step(3);
  EXPECT_EQ(Joined(NonFiniteState(*s.scene)), "");
  sim.SetVelocity(loose, {kNaN, 0, 0});
  const std::vector<std::string> found = NonFiniteState(*s.scene);
  ASSERT_EQ(found.size(), 1u) << Joined(found);
  EXPECT_EQ(found[0], "rope particle (solver 'solver' slot " + std::to_string(loose) + "): velocity (nan, 0, 0)");
}

}  // namespace
}  // namespace airlift
