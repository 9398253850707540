/*
 * Checks that the same physics scene ends in bit-identical poses, both when repeated in one
 * process and when run in two. The second test starts this same binary again with an environment
 * variable naming an output file. The child's static initialiser sees the variable, runs the
 * scene, writes the poses there and exits; the parent compares the file with its own run.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/hinge_joint.h"
#include "tests/engine/physics/physics_scene.h"

extern char** environ;

namespace airlift {
namespace {

using test::PhysicsScene;
using test::Substepper;

// Serves as both the child's signal and the path it writes to.
constexpr const char* kChildOutput = "AIRLIFT_PHYSICS_DETERMINISM_OUT";

// A busy scene: a tower of boxes hit by a ball, a chain of hinged capsules, loose spheres.
// Returns the bytes of every pose after 600 fixed steps, stepped whole and in substeps.
std::vector<unsigned char> RunScene(bool substeps) {
  PhysicsScene s;
  if (substeps) {
    s.World().autoSimulation = false;
    s.Object("stepper", {}).AddComponent<Substepper>();
  }
  s.Ground();
  for (int level = 0; level < 5; ++level) {
    for (int i = 0; i < 3; ++i) s.DynamicBox("brick", {i * 1.05f - 1.05f, 0.5f + level * 1.0f, 0});
  }
  RigidBody& ball = s.DynamicSphere("ball", {-8, 2, 0}, 0.6f);
  ball.mass = 5;
  ball.SetVelocity({12, 2, 0.3f});
  RigidBody* previous = nullptr;
  for (int i = 0; i < 6; ++i) {
    SceneObject& link = s.Object("link", {4 + 0.6f * i, 6, 2});
    auto& capsule = link.AddComponent<CapsuleCollider>();
    capsule.direction = CapsuleDirection::X;
    capsule.radius = 0.1f;
    capsule.height = 0.6f;
    link.AddComponent<RigidBody>().mass = 0.5f;
    auto& hinge = link.AddComponent<HingeJoint>();
    // Links are 0.6 long and 0.6 apart, so the left end of each meets the right end of the one
    // before. The first has no previous link and gets a null connectedBody.
    hinge.anchor = {-0.3f, 0, 0};
    hinge.axis = {0, 0, 1};
    hinge.connectedBody = previous;
    previous = link.GetComponent<RigidBody>();
  }
  for (int i = 0; i < 8; ++i) s.DynamicSphere("pebble", {-2.0f + 0.5f * i, 8 + 0.7f * i, 1.5f - 0.3f * i}, 0.2f);
  s.Frames(600);
  std::vector<unsigned char> bytes;
  for (RigidBody* b : s.scene->FindObjectsOfType<RigidBody>()) {
    const glm::vec3 p = b->GetTransform().Position();
    const glm::quat q = b->GetTransform().Rotation();
    // Seven floats, 28 bytes per body, are kept raw so that the comparison is exact, with no
    // tolerance. It also relies on bodies being found in the same order in each run.
    const float values[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
    const auto* raw = reinterpret_cast<const unsigned char*>(values);
    bytes.insert(bytes.end(), raw, raw + sizeof(values));
  }
  return bytes;
}

std::vector<unsigned char> RunScene() {
  std::vector<unsigned char> bytes = RunScene(false);
  const std::vector<unsigned char> stepped = RunScene(true);
  bytes.insert(bytes.end(), stepped.begin(), stepped.end());
  return bytes;
}

// Run as a child (the test binary with kChildOutput set): write the poses and leave before
// the test runner starts.
[[maybe_unused]] const bool childRan = [] {
  const char* out = std::getenv(kChildOutput);
  if (!out) return false;
  const std::vector<unsigned char> bytes = RunScene();
  // The temporary stream closes at the end of this statement, which gets the data to the file
  // before _exit, where no destructors run.
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::fflush(nullptr);
  // Leaves during static initialisation, so main and the tests never start in the child and it
  // cannot spawn another.
  _exit(0);
}();

TEST(PhysicsDeterminism, TwoRunsInOneProcessGiveIdenticalPoses) {
  const auto first = RunScene();
  const auto second = RunScene();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}

TEST(PhysicsDeterminism, RunsInTwoProcessesGiveIdenticalPoses) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("airlift_physics_determinism_" + std::to_string(getpid()) + ".bin");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildOutput) + "=" + out.string());
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, since a later push_back could move the strings.
  // posix_spawn needs the closing null.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  // Runs while the child is working; waitpid must come before the file is read.
  const auto here = RunScene();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(out, std::ios::binary);
  const std::vector<unsigned char> there((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  ASSERT_EQ(there.size(), here.size());
  EXPECT_TRUE(there == here);
}

}  // namespace
}  // namespace airlift
