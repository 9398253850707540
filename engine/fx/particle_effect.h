#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/color.h"
#include "engine/core/random.h"
#include "engine/reflect/field_codec.h"

namespace airlift {

template <class C>
class TypeBuilder;

// A value that is either a constant or drawn uniformly between two constants for each
// particle as it is emitted. Data files write a number or a pair [min, max].
struct ParticleRange {
  float min = 0.0f;
  float max = 0.0f;

  static ParticleRange Constant(float value) { return {value, value}; }
  static ParticleRange Between(float a, float b) { return {a, b}; }
  bool IsConstant() const { return min == max; }
};

// One burst of a cycle: `count` particles at `time` seconds into it.
struct ParticleBurst {
  float time = 0.0f;
  int count = 0;
};

template <>
struct FieldCodec<ParticleRange> {
  static bool Read(const nlohmann::json& v, ParticleRange& out, FieldReader& r);
  // A constant as a number, a range as [min, max].
  static bool Write(const ParticleRange& value, nlohmann::json& out, FieldWriter& w);
  static void Copy(ParticleRange& dst, const ParticleRange& src, const RefRemap&) { dst = src; }
};

template <>
struct FieldCodec<ParticleBurst> {
  static bool Read(const nlohmann::json& v, ParticleBurst& out, FieldReader& r);
  static bool Write(const ParticleBurst& value, nlohmann::json& out, FieldWriter& w);
  static void Copy(ParticleBurst& dst, const ParticleBurst& src, const RefRemap&) { dst = src; }
};

// CPU particles emitted from the object's position in a cone around its up axis, simulated
// in world space under gravity and kept in structure-of-arrays form for a billboard renderer.
// Emission runs in cycles of `duration` seconds (repeating while `looping`): `rateOverTime`
// particles per second plus `bursts`. Arrays are sized to `maxParticles` on the first play;
// after that a frame allocates nothing.
class ParticleEffect final : public Behaviour {
 public:
  float duration = 5.0f;  // seconds of one emission cycle
  bool looping = true;
  bool playOnAwake = true;
  int maxParticles = 1000;
  ParticleRange startLifetime = ParticleRange::Constant(5.0f);  // seconds
  ParticleRange startSpeed = ParticleRange::Constant(5.0f);     // m/s
  ParticleRange startSize = ParticleRange::Constant(1.0f);      // m
  Color startColor;
  float gravityModifier = 0.0f;  // times 9.81 m/s^2 downwards
  float rateOverTime = 10.0f;    // particles per second
  std::vector<ParticleBurst> bursts;
  float coneAngle = 25.0f;  // degrees from the up axis; 180 emits in every direction
  uint64_t randomSeed = 0;  // 0: drawn from the engine's generator when woken

  // Starts emitting from the beginning of a cycle (live particles stay).
  void Play();
  // Stops emitting; live particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear();
  // Restarts the effect's own generator, so that a replay draws the same particles.
  void Reseed(uint64_t seed) {
    _random.Seed(seed);
    _seeded = true;
  }
  // Emits `count` particles at once, playing or not.
  void Emit(int count);
  // From Play until Stop, or until a non-looping cycle has ended and its last particle died.
  bool IsPlaying() const { return _playing; }
  bool IsEmitting() const { return _emitting; }

  int ParticleCount() const { return static_cast<int>(_positions.size()); }
  // World positions (m), sizes (m), colours; index i is one particle across all three.
  std::span<const glm::vec3> Positions() const { return _positions; }
  std::span<const float> Sizes() const { return _sizes; }
  std::span<const Color> Colors() const { return _colors; }
  std::span<const glm::vec3> Velocities() const { return _velocities; }
  std::span<const float> Ages() const { return _ages; }
  std::span<const float> Lifetimes() const { return _lifetimes; }

  // Advances by `seconds`: ages, kills, moves, then emits. Update calls it with the frame's
  // scaled time.
  void Simulate(float seconds);

  static void Describe(TypeBuilder<ParticleEffect>& t);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Reserve();
  void EmitOne(const glm::vec3& origin, const glm::mat3& basis);
  void RemoveAt(size_t i);

  std::vector<glm::vec3> _positions;
  std::vector<glm::vec3> _velocities;
  std::vector<float> _sizes;
  std::vector<Color> _colors;
  std::vector<float> _ages;
  std::vector<float> _lifetimes;
  Random _random;
  double _cycleTime = 0.0;
  double _emitted = 0.0;  // rate emissions of this cycle so far
  size_t _nextBurst = 0;
  bool _playing = false;
  bool _emitting = false;
  bool _seeded = false;
};

}  // namespace airlift
