#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace airlift {

class ParticleSolver;
class Scene;

// The fastest and the most stretched things of one frame: a rope that whips about or a body
// that is flung shows here long before it shows as a NaN.
struct MotionSample {
  float bodySpeed = 0.0f;      // m/s, the fastest dynamic rigid body
  float particleSpeed = 0.0f;  // m/s, the rope particle that moved farthest since the frame before
  float elementLength = 0.0f;  // m, the longest rope element...
  float elementRest = 0.0f;    // m, ...and its rest length
  std::string body;            // "rigid body 'Bots/Bot (1)/Ragdoll/Hips'"; empty when none
  // Ropes are told apart by their place among the scene's ropes, as many share one name.
  std::string particle;        // "rope 2 'Rope Solver/Rope' particle 7"
  std::string element;         // "rope 2 'Rope Solver/Rope' element 3"

  // The longest element against its rest length; 1 when it is at rest length or none is.
  float Stretch() const;
};

// Peaks of a run, kept apart by phase (the play, and the level's end once it is decided),
// each with the object and the frame it came from.
class MotionWatch {
 public:
  // The frame's sample: every active dynamic rigid body (kinematic ones go where the game
  // puts them) and every live particle and element of the enabled ropes. A particle's speed
  // is how far it moved since the last reading over `seconds`, not the solver's velocity,
  // which for a run held straight between fixed ends is not the motion one sees. A particle
  // the reading before did not see on the same rope (new, or another scene) has no speed yet.
  MotionSample Read(Scene& scene, float seconds);

  enum Phase { Play = 0, End = 1 };
  struct Peak {
    float value = 0.0f;
    std::string who;
    long frame = -1;
  };
  struct Peaks {
    Peak bodySpeed;
    Peak particleSpeed;
    Peak stretch;  // ratio of the longest element to its rest length
  };

  void Take(const MotionSample& sample, Phase phase, long frame);
  // Forgets the particles' last positions: the next reading starts afresh (another scene).
  void Forget() { _last.clear(); }
  const Peaks& Of(Phase phase) const { return _peaks[phase]; }

  // "body 4.1 m/s (rigid body 'Bots/Bot/Hips', frame 120), particle 6.3 m/s (...), stretch 1.02 (...)"
  static std::string Describe(const Peaks& peaks);

 private:
  struct Seen {
    const void* rope = nullptr;  // the rope that held the slot, compared only
    glm::vec3 position{0.0f};
  };
  Peaks _peaks[2];
  const Scene* _scene = nullptr;
  // Last positions by solver slot, per solver; only compared, never followed.
  std::unordered_map<const ParticleSolver*, std::vector<Seen>> _last;
};

// Bounds of motion that a level's end keeps: bots hang and swing on their ropes and fly off
// under the helicopter well below these (on the recorded wins whose ends stay calm: bodies at
// most 35 m/s, particles 61 m/s, elements 2.7 times their rest length, that one a first element
// being reeled in); a rope that whips about or a bot that is flung passes them many times over.
struct MotionBounds {
  float bodySpeed = 50.0f;       // m/s
  float particleSpeed = 120.0f;  // m/s
  float stretch = 4.0f;          // longest element against its rest length
};

// What in `sample` passes `bounds`, one line each naming the object; empty when nothing does.
std::string MotionBeyond(const MotionSample& sample, const MotionBounds& bounds);

}  // namespace airlift
