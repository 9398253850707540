/*
 * Simulates particles on the CPU and converts their ranges and bursts to and from JSON. Play
 * rewinds the emission cycle and sorts the bursts; Update then hands the frame time to Simulate,
 * which ages, removes and moves the live particles before emitting new ones. EmitOne and RemoveAt
 * change six parallel vectors together, so one index means the same particle in each of them.
 * _cycleTime, _emitted and _nextBurst count from the start of the current cycle and are reset
 * together.
 */
#include "engine/fx/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

const TypeRegistration<ParticleEffect> registration("ParticleEffect");

constexpr float kGravity = 9.81f;  // m/s^2, as the physics world's default
constexpr float kPi = 3.14159265358979f;
// Emission counts compare accumulated float frame times with whole numbers.
constexpr double kCountSlack = 1e-6;
// A cycle shorter than this would need unbounded passes per frame.
constexpr int kMaxCyclesPerStep = 64;

}  // namespace

bool FieldCodec<ParticleRange>::Read(const nlohmann::json& v, ParticleRange& out, FieldReader& r) {
  if (v.is_number()) {
    float value = 0.0f;
    if (!NumberToFloat(v, value)) {
      r.Error("number out of range for a float: " + v.dump());
      return false;
    }
    out = ParticleRange::Constant(value);
    return true;
  }
  float pair[2];
  if (v.is_array() && v.size() == 2 && ReadFloats(v, pair, 2, r)) {
    if (pair[0] > pair[1]) {
      r.Error("expected [min, max] with min <= max");
      return false;
    }
    out = ParticleRange::Between(pair[0], pair[1]);
    return true;
  }
  r.Error("expected a number or [min, max], found " + JsonTypeName(v));
  return false;
}

bool FieldCodec<ParticleBurst>::Read(const nlohmann::json& v, ParticleBurst& out, FieldReader& r) {
  if (!v.is_object() || !v.contains("time") || !v.contains("count")) {
    r.Error("expected a burst { \"time\": seconds, \"count\": particles }, found " + JsonTypeName(v));
    return false;
  }
  // Filled aside and copied at the end, so a bad key leaves out as it was.
  ParticleBurst burst;
  bool ok;
  {
    FieldPath at(r, "time");
    ok = FieldCodec<float>::Read(v["time"], burst.time, r);
  }
  {
    FieldPath at(r, "count");
    // The read stands before && ok so that a bad count is still examined when time has already
    // failed.
    ok = FieldCodec<int>::Read(v["count"], burst.count, r) && ok;
  }
  if (ok) out = burst;
  return ok;
}

bool FieldCodec<ParticleRange>::Write(const ParticleRange& value, nlohmann::json& out, FieldWriter& w) {
  if (value.IsConstant()) return WriteNumber(value.min, out, w);
  if (value.min > value.max) {
    w.Error("a range needs min <= max");
    return false;
  }
  const float pair[2] = {value.min, value.max};
  return WriteFloats(pair, 2, out, w);
}

// Both keys always: the reader needs them.
bool FieldCodec<ParticleBurst>::Write(const ParticleBurst& value, nlohmann::json& out, FieldWriter& w) {
  return WriteMembers(value, false, out, w, Member{"time", &ParticleBurst::time},
                      Member{"count", &ParticleBurst::count});
}

void ParticleEffect::Describe(TypeBuilder<ParticleEffect>& t) {
  t.Base<Behaviour>();
  t.Field("duration", &ParticleEffect::duration);
  t.Field("looping", &ParticleEffect::looping);
  t.Field("playOnAwake", &ParticleEffect::playOnAwake);
  t.Field("maxParticles", &ParticleEffect::maxParticles);
  t.Field("startLifetime", &ParticleEffect::startLifetime);
  t.Field("startSpeed", &ParticleEffect::startSpeed);
  t.Field("startSize", &ParticleEffect::startSize);
  t.Field("startColor", &ParticleEffect::startColor);
  t.Field("gravityModifier", &ParticleEffect::gravityModifier);
  t.Field("rateOverTime", &ParticleEffect::rateOverTime);
  t.Field("bursts", &ParticleEffect::bursts);
  t.Field("coneAngle", &ParticleEffect::coneAngle);
  t.Field("randomSeed", &ParticleEffect::randomSeed);
}

void ParticleEffect::Awake() {
  if (!_seeded) {
    _random.Seed(randomSeed != 0 ? randomSeed : GetEngine()->GetRandom().NextU32());
    _seeded = true;
  }
  // At the scene's load rather than at the first Play, which comes in the middle of play.
  Reserve();
  if (playOnAwake) Play();
}

void ParticleEffect::Update() { Simulate(GetEngine()->GetTime().DeltaTime()); }

void ParticleEffect::Reserve() {
  const size_t capacity = static_cast<size_t>(std::max(0, maxParticles));
  if (_positions.capacity() >= capacity) return;
  _positions.reserve(capacity);
  _velocities.reserve(capacity);
  _sizes.reserve(capacity);
  _colors.reserve(capacity);
  _ages.reserve(capacity);
  _lifetimes.reserve(capacity);
}

void ParticleEffect::Play() {
  Reserve();
  // Simulate stops at the first burst not yet due, so one out of order would hold back those
  // behind it. Bursts changed during play stay unsorted until the next Play.
  std::sort(bursts.begin(), bursts.end(),
            [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
  _cycleTime = 0.0;
  _emitted = 0.0;
  _nextBurst = 0;
  _playing = true;
  _emitting = true;
}

void ParticleEffect::Stop(bool clear) {
  _playing = false;
  _emitting = false;
  if (clear) Clear();
}

void ParticleEffect::Clear() {
  _positions.clear();
  _velocities.clear();
  _sizes.clear();
  _colors.clear();
  _ages.clear();
  _lifetimes.clear();
}

void ParticleEffect::Emit(int count) {
  Reserve();
  const Transform& t = GetTransform();
  const glm::vec3 origin = t.Position();
  const glm::mat3 basis = glm::mat3_cast(t.Rotation());
  for (int i = 0; i < count; ++i) EmitOne(origin, basis);
}

// A constant takes no number from the generator, so turning a constant into a range shifts the
// later draws of a seeded run.
static float Draw(Random& random, const ParticleRange& range) {
  return range.IsConstant() ? range.min : range.min + (range.max - range.min) * random.Value();
}

void ParticleEffect::EmitOne(const glm::vec3& origin, const glm::mat3& basis) {
  // Tested before the first draw, so a dropped particle uses up no random numbers. Simulate still
  // counts it as emitted and does not make it up once there is room.
  if (static_cast<int>(_positions.size()) >= maxParticles) return;
  // Uniform over the spherical cap within coneAngle of the up axis.
  const float cosMax = std::cos(std::clamp(coneAngle, 0.0f, 180.0f) * kPi / 180.0f);
  // Drawing the cosine evenly, not the angle, spreads directions evenly over the area. With
  // coneAngle 90, cosMax is 0 and a draw of 0.5 gives cosTheta 0.5: 60 degrees from the axis, not
  // 45.
  const float cosTheta = 1.0f - (1.0f - cosMax) * _random.Value();
  // Rounding could leave a tiny negative number, whose root would be NaN.
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = 2.0f * kPi * _random.Value();
  const glm::vec3 direction = basis * glm::vec3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
  _positions.push_back(origin);
  _velocities.push_back(direction * Draw(_random, startSpeed));
  _sizes.push_back(Draw(_random, startSize));
  _colors.push_back(startColor);
  _ages.push_back(0.0f);
  _lifetimes.push_back(Draw(_random, startLifetime));
}

// Fills the gap with the last particle, which costs the same at any count but changes the order,
// so indices do not survive a removal. Needs at least one particle, or last wraps around.
void ParticleEffect::RemoveAt(size_t i) {
  const size_t last = _positions.size() - 1;
  _positions[i] = _positions[last];
  _velocities[i] = _velocities[last];
  _sizes[i] = _sizes[last];
  _colors[i] = _colors[last];
  _ages[i] = _ages[last];
  _lifetimes[i] = _lifetimes[last];
  _positions.pop_back();
  _velocities.pop_back();
  _sizes.pop_back();
  _colors.pop_back();
  _ages.pop_back();
  _lifetimes.pop_back();
}

void ParticleEffect::Simulate(float seconds) {
  if (seconds < 0.0f) return;
  // Semi-implicit Euler: velocity first, then position with the new velocity.
  const glm::vec3 gravity(0.0f, -kGravity * gravityModifier, 0.0f);
  for (size_t i = 0; i < _positions.size();) {
    _ages[i] += seconds;
    if (_ages[i] >= _lifetimes[i]) {
      // i stays put: the particle moved into this slot has not been aged yet.
      RemoveAt(i);
      continue;
    }
    _velocities[i] += gravity * seconds;
    _positions[i] += _velocities[i] * seconds;
    ++i;
  }

  if (_emitting) {
    const Transform& t = GetTransform();
    const glm::vec3 origin = t.Position();
    const glm::mat3 basis = glm::mat3_cast(t.Rotation());
    _cycleTime += seconds;
    // One pass per cycle touched by this step. Time beyond the last allowed pass stays in
    // _cycleTime for the next call.
    for (int pass = 0; pass < kMaxCyclesPerStep; ++pass) {
      const double end = std::min(_cycleTime, static_cast<double>(std::max(0.0f, duration)));
      // The total owed since the cycle began, so fractions carry over: at 10 per second, 0.25 s
      // gives floor(2.5) = 2, and at 0.5 s the total is 5, so 3 more follow.
      const double due = std::floor(std::max(0.0f, rateOverTime) * end + kCountSlack);
      for (; _emitted < due; _emitted += 1.0) EmitOne(origin, basis);
      for (; _nextBurst < bursts.size() && bursts[_nextBurst].time <= end + kCountSlack; ++_nextBurst) {
        for (int i = 0; i < bursts[_nextBurst].count; ++i) EmitOne(origin, basis);
      }
      if (_cycleTime + kCountSlack < duration) break;
      if (!looping) {
        _emitting = false;
        break;
      }
      // The surplus opens the next cycle: with duration 5, a time of 5.2 leaves 0.2 for the next
      // pass. The slack can end a cycle a hair early, and max then keeps the time from going
      // negative.
      _cycleTime = std::max(0.0, _cycleTime - duration);
      _emitted = 0.0;
      _nextBurst = 0;
      // A cycle without length would end again in each pass; leaving here fires bursts at time 0
      // once per call.
      if (duration <= 0.0f) break;
    }
  }
  if (_playing && !_emitting && _positions.empty()) _playing = false;
}

}  // namespace airlift
