#include "engine/rope/chain_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

// The solve works on lane blocks of four, with the chain's first and last blocks and the
// last m % 4 elements handled apart from the inner ones. One solver, reused for every
// chain length from 1 to 40 elements (so that a block it skipped would keep the values
// of the chain before), must bring every one back to its rest lengths, its pin in place.
TEST(ChainSolver, EveryChainLengthIsSolvedWhole) {
  ChainSolver solver;
  for (int elements = 1; elements <= 40; ++elements) {
    const float rest = 0.1f;
    // Lighter particles on longer chains: values left from the chain before are wrong.
    const float w = 5.0f + static_cast<float>(elements);
    std::vector<glm::vec3> positions;
    std::vector<float> inverseMasses;
    std::vector<int> ids;
    for (int i = 0; i <= elements; ++i) {
      positions.emplace_back(0.0f, -rest * 1.05f * static_cast<float>(i), 0.0f);
      inverseMasses.push_back(i == 0 ? 0.0f : (i == elements ? 0.1f : w));
      ids.push_back(i);
    }
    const std::vector<float> restLengths(elements, rest);
    std::vector<float> lambdas(elements);
    solver.Solve(positions.data(), inverseMasses.data(), ids, restLengths, 0.0f, lambdas);
    EXPECT_EQ(positions[0], glm::vec3(0.0f)) << elements << " elements";
    for (int i = 0; i < elements; ++i) {
      EXPECT_NEAR(glm::length(positions[i + 1] - positions[i]), rest, 1e-5f)
          << "element " << i << " of " << elements;
      EXPECT_LT(lambdas[i], 0.0f) << "element " << i << " of " << elements;
    }
  }
}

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

// Distance of each inner particle from the line through its neighbours.
float LargestBendOffset(const std::vector<glm::vec3>& p) {
  float largest = 0.0f;
  for (size_t v = 1; v + 1 < p.size(); ++v) {
    const glm::vec3 chord = glm::normalize(p[v + 1] - p[v - 1]);
    const glm::vec3 d = p[v] - p[v - 1];
    largest = std::max(largest, glm::length(d - chord * glm::dot(d, chord)));
  }
  return largest;
}

// A right-angled kink at particle `corner`: bending is free up to
// maxBending (m) from the line through a particle's two neighbours, so repeated solves
// (the substeps of a rope at rest) open the corner to about that limit; without a
// limit the corner stays.
void BendKinkedChain(int corner) {
  const int elements = 40;
  const float rest = 0.1f;
  std::vector<glm::vec3> start;
  for (int i = 0; i <= elements; ++i) {
    start.emplace_back(rest * static_cast<float>(std::min(i, corner)),
                       -rest * static_cast<float>(std::max(i - corner, 0)), 0.0f);
  }
  std::vector<float> w(elements + 1, 10.0f);
  w[0] = 0.0f;
  std::vector<int> ids(elements + 1);
  for (int i = 0; i <= elements; ++i) ids[i] = i;
  const std::vector<float> restLengths(elements, rest);
  std::vector<float> lambdas(elements);
  // Half the diagonal of the corner's square: 0.1 / sqrt(2).
  EXPECT_NEAR(LargestBendOffset(start), 0.1f / std::sqrt(2.0f), 1e-6f);

  for (const float limit : {0.01f, std::numeric_limits<float>::infinity()}) {
    std::vector<glm::vec3> positions = start;
    ChainSolver solver;
    for (int pass = 0; pass < 120; ++pass) {
      solver.Solve(positions.data(), w.data(), ids, restLengths, 0.0f, lambdas, limit);
    }
    // Nothing pulls the free chain taut, and it only pulls: what rounding the corner
    // takes from the elements there stays as slack (taken up by the first pull), never
    // as stretch.
    for (int i = 0; i < elements; ++i) {
      EXPECT_LE(glm::length(positions[i + 1] - positions[i]), rest + 1e-4f) << "element " << i;
    }
    if (std::isinf(limit)) {
      for (int i = 0; i <= elements; ++i) {
        EXPECT_LT(glm::length(positions[i] - start[i]), 1e-6f) << "particle " << i;
      }
    } else {
      EXPECT_LE(LargestBendOffset(positions), limit * 1.1f);
      EXPECT_GT(LargestBendOffset(positions), limit * 0.9f);
      EXPECT_EQ(positions[0], start[0]);
    }
  }
}

TEST(ChainSolver, BendingLimitStraightensAKinkToTheLimit) {
  // Corners in the first block, at each lane of an inner one, and near the end.
  for (const int corner : {2, 9, 10, 11, 12, 30, 37}) {
    SCOPED_TRACE(corner);
    BendKinkedChain(corner);
  }
}

}  // namespace
}  // namespace airlift
