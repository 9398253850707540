/*
 * Measures how violently a scene moves. Read scans one frame for the fastest dynamic body, the
 * fastest rope particle and the longest rope element, naming each. It stores the particle
 * positions it saw, and the next Read of the same scene derives speeds from them, so it has to be
 * called at a steady pace with the matching `seconds`. Take folds such samples into the peaks of a
 * phase, which Describe prints, while MotionBeyond holds a single sample against bounds and needs
 * no history.
 */
#include "app/tools/motion_watch.h"

#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"

namespace airlift {
namespace {

// `format` must take exactly one double. snprintf stops at the buffer's end, so a huge value is
// cut to 31 characters.
std::string Number(float value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

}  // namespace

float MotionSample::Stretch() const { return elementRest > 0.0f ? elementLength / elementRest : 1.0f; }

MotionSample MotionWatch::Read(Scene& scene, float seconds) {
  if (&scene != _scene) {
    _last.clear();
    _scene = &scene;
  }
  MotionSample sample;
  const RigidBody* fastest = nullptr;
  for (RigidBody* body : scene.FindObjectsOfType<RigidBody>()) {
    if (body->isKinematic) continue;
    const float speed = glm::length(body->Velocity());
    // Strictly greater than the starting 0: with all bodies at rest `fastest` stays null and the
    // name empty. A NaN speed is passed over too.
    if (speed > sample.bodySpeed) {
      sample.bodySpeed = speed;
      fastest = body;
    }
  }
  if (fastest) sample.body = "rigid body '" + fastest->Owner().PathName() + "'";

  const RopeActor* particleRope = nullptr;
  const RopeActor* elementRope = nullptr;
  int particlePlace = -1;
  int elementNumber = -1;
  int particleRopeIndex = -1;
  int elementRopeIndex = -1;
  const std::vector<RopeActor*> ropes = scene.FindObjectsOfType<RopeActor>();
  std::unordered_map<const ParticleSolver*, std::vector<Seen>> seen;
  for (size_t r = 0; r < ropes.size(); ++r) {
    RopeActor* rope = ropes[r];
    const ParticleSolver* solver = rope->Solver();
    if (!solver) continue;
    const ParticleSimulation& sim = solver->Simulation();
    // Ropes on one solver share this table, and resizing to the same count keeps what an earlier
    // rope wrote. Slots nobody fills keep a null rope.
    std::vector<Seen>& now = seen[solver];
    now.resize(static_cast<size_t>(sim.ParticleCount()));
    const auto last = _last.find(solver);
    const std::vector<int>& particles = rope->Particles();
    for (size_t k = 0; k < particles.size(); ++k) {
      const int slot = particles[k];
      if (slot < 0 || slot >= sim.ParticleCount() || !sim.IsActive(slot)) continue;
      const glm::vec3 position = rope->ParticlePosition(slot);
      now[static_cast<size_t>(slot)] = Seen{rope, position};
      // The position is stored above before this test, so a first reading yields no speed but
      // gives the next one its start. Moving 0.5 m in 0.02 s makes 25 m/s.
      if (last == _last.end() || static_cast<size_t>(slot) >= last->second.size() || seconds <= 0.0f) continue;
      const Seen& then = last->second[static_cast<size_t>(slot)];
      // A slot that was inactive or belonged to another rope would show a jump between two
      // different particles as speed.
      if (then.rope != rope) continue;
      const float speed = glm::distance(position, then.position) / seconds;
      if (speed > sample.particleSpeed) {
        sample.particleSpeed = speed;
        particleRope = rope;
        particleRopeIndex = static_cast<int>(r);
        particlePlace = static_cast<int>(k);
      }
    }
    for (int e = 0; e < rope->ElementCount(); ++e) {
      const ParticleElement element = rope->Element(e);
      if (element.first < 0 || element.second < 0) continue;
      const float length = glm::distance(rope->ParticlePosition(element.first), rope->ParticlePosition(element.second));
      // Chosen by length, not by ratio: of 0.9 m over 0.3 m and 1.2 m over 1.0 m the second is
      // kept, and Stretch gives 1.2.
      if (length > sample.elementLength) {
        sample.elementLength = length;
        sample.elementRest = element.restLength;
        elementRope = rope;
        elementRopeIndex = static_cast<int>(r);
        elementNumber = e;
      }
    }
  }
  // Only now, as `last` points into the old map during the loop. Replacing it whole also drops
  // solvers that are gone.
  _last = std::move(seen);
  if (particleRope) {
    sample.particle = "rope " + std::to_string(particleRopeIndex) + " '" + particleRope->Owner().PathName() +
                      "' particle " + std::to_string(particlePlace);
  }
  if (elementRope) {
    sample.element = "rope " + std::to_string(elementRopeIndex) + " '" + elementRope->Owner().PathName() +
                     "' element " + std::to_string(elementNumber);
  }
  return sample;
}

void MotionWatch::Take(const MotionSample& sample, Phase phase, long frame) {
  Peaks& peaks = _peaks[phase];
  // Each of the three peaks rises on its own, so their frames can differ; a tie keeps the earlier
  // frame.
  auto take = [frame](Peak& peak, float value, const std::string& who) {
    // A NaN never compares greater, so it leaves the peak alone; the finite-state check reports it.
    if (!(value > peak.value)) return;
    peak.value = value;
    peak.who = who;
    peak.frame = frame;
  };
  take(peaks.bodySpeed, sample.bodySpeed, sample.body);
  take(peaks.particleSpeed, sample.particleSpeed, sample.particle);
  take(peaks.stretch, sample.Stretch(), sample.element);
}

std::string MotionWatch::Describe(const Peaks& peaks) {
  auto part = [](const char* what, const Peak& peak, const char* format, const char* unit) {
    std::string text = std::string(what) + " " + Number(peak.value, format) + unit;
    if (peak.frame >= 0) text += " (" + peak.who + ", frame " + std::to_string(peak.frame) + ")";
    return text;
  };
  return part("body", peaks.bodySpeed, "%.1f", " m/s") + ", " + part("particle", peaks.particleSpeed, "%.1f", " m/s") +
         ", " + part("stretch", peaks.stretch, "%.2f", "");
}

std::string MotionBeyond(const MotionSample& sample, const MotionBounds& bounds) {
  std::string found;
  // The line break goes between lines and not after the last, which SoakRun::CheckMotion relies on
  // when it splits the text.
  auto add = [&found](const std::string& line) { found += (found.empty() ? "" : "\n") + line; };
  if (sample.bodySpeed > bounds.bodySpeed) {
    add(sample.body + ": speed " + Number(sample.bodySpeed, "%.1f") + " m/s, above " +
        Number(bounds.bodySpeed, "%.0f") + " m/s");
  }
  if (sample.particleSpeed > bounds.particleSpeed) {
    add(sample.particle + ": speed " + Number(sample.particleSpeed, "%.1f") + " m/s, above " +
        Number(bounds.particleSpeed, "%.0f") + " m/s");
  }
  if (sample.Stretch() > bounds.stretch) {
    add(sample.element + ": " + Number(sample.elementLength, "%.2f") + " m long against a rest length of " +
        Number(sample.elementRest, "%.2f") + " m, beyond " + Number(bounds.stretch, "%.1f") + " times");
  }
  return found;
}

}  // namespace airlift
