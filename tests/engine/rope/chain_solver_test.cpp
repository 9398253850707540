#include "engine/rope/chain_solver.h"

#include <gtest/gtest.h>

#include <vector>

namespace airlift {
namespace {

struct ChainCase {
  const char* name;
  float fixedEndInverseMass;  // first particle
  float particleInverseMass;
  float loadInverseMass;      // last particle
  float stretch;              // initial relative stretch of every element
};

class ChainSolverTest : public ::testing::TestWithParam<ChainCase> {};

// A collinear chain is linear in its constraints, so one direct solve must land on
// the rest lengths exactly (up to float rounding), whatever the mass ratios.
TEST_P(ChainSolverTest, OneSolveRestoresEveryLengthOfAStraightChain) {
  const ChainCase& c = GetParam();
  const int elements = 200;
  const float rest = 0.1f;
  std::vector<glm::vec3> positions;
  std::vector<float> w;
  std::vector<int> ids;
  for (int i = 0; i <= elements; ++i) {
    positions.emplace_back(0.0f, -rest * (1.0f + c.stretch) * static_cast<float>(i), 0.0f);
    w.push_back(i == 0 ? c.fixedEndInverseMass
                       : (i == elements ? c.loadInverseMass : c.particleInverseMass));
    ids.push_back(i);
  }
  std::vector<float> restLengths(elements, rest);
  std::vector<float> lambdas(elements);
  glm::vec3 centreBefore(0.0f);
  float mass = 0.0f;
  for (int i = 0; i <= elements; ++i) {
    if (w[i] > 0.0f) {
      centreBefore += positions[i] / w[i];
      mass += 1.0f / w[i];
    }
  }
  ChainSolver solver;
  solver.Solve(positions.data(), w.data(), ids, restLengths, 0.0f, lambdas);
  for (int i = 0; i < elements; ++i) {
    // Float positions 20 m from the origin: 0.1 % of an element is the rounding floor.
    EXPECT_NEAR(glm::length(positions[i + 1] - positions[i]), rest, 1e-4f) << "element " << i;
  }
  if (c.fixedEndInverseMass > 0.0f) {
    // Internal impulses of a free chain leave its centre of mass where it was.
    glm::vec3 centreAfter(0.0f);
    for (int i = 0; i <= elements; ++i) centreAfter += positions[i] / w[i];
    EXPECT_NEAR(glm::length(centreAfter / mass - centreBefore / mass), 0.0f, 1e-4f);
  } else {
    EXPECT_EQ(positions[0], glm::vec3(0.0f));
  }
  // Every element was stretched, so every one pulls: lambda < 0.
  for (float lambda : lambdas) EXPECT_LT(lambda, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    MassRatios, ChainSolverTest,
    ::testing::Values(ChainCase{"Free", 10.0f, 10.0f, 10.0f, 0.1f},
                      ChainCase{"PinnedEvenMasses", 0.0f, 10.0f, 10.0f, 0.1f},
                      ChainCase{"PinnedHeavyLoad", 0.0f, 10.0f, 0.01f, 0.05f},
                      ChainCase{"PinnedLightRopeHeavierLoad", 0.0f, 1000.0f, 0.001f, 0.02f}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST(ChainSolver, ElementBetweenTwoFixedParticlesIsLeftAlone) {
  std::vector<glm::vec3> positions{{0, 0, 0}, {0, 1, 0}, {0, 2.5f, 0}};
  std::vector<float> w{0.0f, 0.0f, 1.0f};
  std::vector<int> ids{0, 1, 2};
  std::vector<float> rest{0.5f, 1.0f};
  std::vector<float> lambdas(2);
  ChainSolver solver;
  solver.Solve(positions.data(), w.data(), ids, rest, 0.0f, lambdas);
  EXPECT_EQ(positions[0], glm::vec3(0, 0, 0));
  EXPECT_EQ(positions[1], glm::vec3(0, 1, 0));
  EXPECT_EQ(lambdas[0], 0.0f);
  EXPECT_NEAR(positions[2].y, 2.0f, 1e-6f);
}

}  // namespace
}  // namespace airlift
