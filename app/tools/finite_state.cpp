/*
 * Searches a scene's physics state for values that are no longer finite and describes each in a
 * line of text. Rigid bodies are tested first, then the active particles of the scene's rope
 * solvers, and both go through the Check overloads, which append to one shared list. Only reading
 * is done, so the scene is left as it was. Finding the name of a particle is the slow part and is
 * put off until a bad value turns up.
 */
#include "app/tools/finite_state.h"

#include <cmath>
#include <cstdio>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"

namespace airlift {
namespace {

// Taking the array by reference keeps its length in the type, so one function serves 3, 4 and 6
// values.
template <int N>
bool Finite(const float (&v)[N]) {
  for (float x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

std::string Text(std::initializer_list<float> values) {
  std::string text = "(";
  for (float v : values) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(v));
    // The text starts as "(", so a size above 1 means a value is already there and a comma is due.
    text += (text.size() > 1 ? ", " : "") + std::string(number);
  }
  return text + ")";
}

// Adds at most one line, with all three components, so the bad one is seen beside the others.
void Check(const char* what, glm::vec3 v, const std::string& who, std::vector<std::string>& found) {
  const float values[] = {v.x, v.y, v.z};
  if (!Finite(values)) found.push_back(who + ": " + what + " " + Text({v.x, v.y, v.z}));
}

void Check(const char* what, glm::quat q, const std::string& who, std::vector<std::string>& found) {
  const float values[] = {q.w, q.x, q.y, q.z};
  // Printed with w first.
  if (!Finite(values)) found.push_back(who + ": " + what + " " + Text({q.w, q.x, q.y, q.z}));
}

// The rope that holds a solver's slot, named for the report; only looked up once a value is bad.
std::string ParticleName(Scene& scene, const ParticleSolver& solver, int slot) {
  const std::string where = "solver '" + solver.Owner().PathName() + "' slot " + std::to_string(slot);
  for (RopeActor* rope : scene.FindObjectsOfType<RopeActor>(true)) {
    // Slot numbers are counted per solver, so the same number in another solver is a different
    // particle.
    if (rope->Solver() != &solver) continue;
    const std::vector<int>& particles = rope->Particles();
    for (size_t k = 0; k < particles.size(); ++k) {
      if (particles[k] == slot) {
        return "rope '" + rope->Owner().PathName() + "' particle " + std::to_string(k) + " (" + where + ")";
      }
    }
  }
  // A slot that no rope lists is still reported, by solver and slot.
  return "rope particle (" + where + ")";
}

}  // namespace

std::vector<std::string> NonFiniteState(Scene& scene) {
  std::vector<std::string> found;
  // Inactive bodies too: one made inactive mid-flight keeps its state for when it comes back.
  for (RigidBody* body : scene.FindObjectsOfType<RigidBody>(true)) {
    const std::string who = "rigid body '" + body->Owner().PathName() + "'";
    Check("position", body->Position(), who, found);
    Check("rotation", body->Rotation(), who, found);
    Check("velocity", body->Velocity(), who, found);
    Check("angular velocity", body->AngularVelocity(), who, found);
  }
  // A copy: the list is the engine's own and must not be held while calling into solvers.
  const std::span<const Ref<ParticleSolver>> live = ParticleSolver::InScene(scene);
  const std::vector<Ref<ParticleSolver>> solvers(live.begin(), live.end());
  for (const Ref<ParticleSolver>& solver : solvers) {
    if (!solver) continue;
    const ParticleSimulation& sim = solver->Simulation();
    const std::span<const glm::vec3> positions = sim.Positions();
    const std::span<const glm::vec3> velocities = sim.Velocities();
    for (int i = 0; i < sim.ParticleCount(); ++i) {
      // A slot that is not active holds no live particle, so leftovers in it are not reported.
      if (!sim.IsActive(i)) continue;
      const glm::vec3 x = positions[static_cast<size_t>(i)];
      const glm::vec3 v = velocities[static_cast<size_t>(i)];
      const float values[] = {x.x, x.y, x.z, v.x, v.y, v.z};
      // One test for position and velocity together spares healthy particles the walk over all
      // ropes; the Checks below then report whichever of the two is bad.
      if (Finite(values)) continue;
      const std::string who = ParticleName(scene, *solver, i);
      Check("position", x, who, found);
      Check("velocity", v, who, found);
    }
  }
  return found;
}

}  // namespace airlift
