#include "engine/rope/rope_blueprint.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/log.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

static const TypeRegistration<RopeBlueprint> registration("RopeBlueprint");

namespace {

constexpr int kSamplesPerSegment = 64;  // for arc length; the path's curvature is gentle

// Cubic Hermite segment from a to b, tangents as offsets from their points (Bezier handles
// scaled by 3, so that a zero tangent is a straight corner).
glm::vec3 Evaluate(const RopeControlPoint& a, const RopeControlPoint& b, float t) {
  const glm::vec3 p0 = a.position, p1 = a.position + a.outTangent;
  const glm::vec3 p2 = b.position + b.inTangent, p3 = b.position;
  const float u = 1.0f - t;
  return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

}  // namespace

void RopeBlueprint::Describe(TypeBuilder<RopeBlueprint>& t) {
  t.Field("resolution", &RopeBlueprint::resolution).Field("thickness", &RopeBlueprint::thickness);
}

RopeBlueprint::RopeBlueprint() {
  RopeControlPoint start, end;
  end.position = {1.0f, 0.0f, 0.0f};
  _points = {start, end};
  _defaultPoints = 2;
}

void RopeBlueprint::AddControlPoint(const RopeControlPoint& point) {
  _points.push_back(point);
  _generated = false;
}

void RopeBlueprint::ClearDefaultPoints() {
  _points.erase(_points.begin(), _points.begin() + _defaultPoints);
  _defaultPoints = 0;
  _generated = false;
}

void RopeBlueprint::Reserve(int points, int particles) {
  const size_t n = static_cast<size_t>(std::max(particles, 0));
  _points.reserve(static_cast<size_t>(std::max(points, 0)) + static_cast<size_t>(_defaultPoints));
  _arc.reserve(static_cast<size_t>(std::max(points - 1, 1) * kSamplesPerSegment) + 1);
  _pointArc.reserve(static_cast<size_t>(std::max(points, 2)));
  _particles.positions.reserve(n);
  _particles.inverseMasses.reserve(n);
  _particles.radii.reserve(n);
  _particles.phases.reserve(n);
  _particles.restLengths.reserve(n);
  _particles.groups.reserve(static_cast<size_t>(std::max(points, 2)));
}

void RopeBlueprint::ClearControlPoints() {
  _points.clear();
  _defaultPoints = 0;
  _generated = false;
}

float RopeBlueprint::Spacing() const { return 2.0f * thickness / resolution; }

namespace {
Routine Finished() { co_return; }
// Below this an element is taken as the sampling's accident, not the path's: it gets the step.
constexpr float kShortestElement = 1e-4f;  // m

}  // namespace

// The sampling runs at the call (a routine's body would wait for the scheduler); the
// returned routine only lets a caller co_await it.
Routine RopeBlueprint::Generate() {
  Build();
  return Finished();
}

void RopeBlueprint::Build() {
  // Cleared, not replaced: a reserved blueprint keeps its room.
  _particles.positions.clear();
  _particles.inverseMasses.clear();
  _particles.radii.clear();
  _particles.phases.clear();
  _particles.restLengths.clear();
  _particles.groups.clear();
  _particles.restLength = 0.0f;
  _generated = false;
  // A view: a copy of the name would allocate on libraries with a shorter in-place string.
  const std::string_view where = assetPath.empty() ? std::string_view("RopeBlueprint") : std::string_view(assetPath);
  if (_points.size() < 2) {
    Log::Error(std::string(where) + ": a rope path needs at least two control points, has " +
               std::to_string(_points.size()));
    return;
  }
  if (!(resolution > 0.0f) || !(thickness > 0.0f)) {
    Log::Error(std::string(where) + ": resolution and thickness must be positive");
    return;
  }
  // Arc length table over the whole path.
  const int segments = static_cast<int>(_points.size()) - 1;
  std::vector<float>& arc = _arc;
  std::vector<float>& pointArc = _pointArc;
  arc.assign(static_cast<size_t>(segments * kSamplesPerSegment) + 1, 0.0f);
  pointArc.assign(_points.size(), 0.0f);
  glm::vec3 previous = _points[0].position;
  for (int s = 0; s < segments; ++s) {
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      const glm::vec3 at = Evaluate(_points[s], _points[s + 1], static_cast<float>(k) / kSamplesPerSegment);
      const int index = s * kSamplesPerSegment + k;
      arc[index] = arc[index - 1] + glm::length(at - previous);
      previous = at;
    }
    pointArc[s + 1] = arc[(s + 1) * kSamplesPerSegment];
  }
  const float length = arc.back();
  const int elements = std::max(1, static_cast<int>(std::lround(length / Spacing())));
  const float step = length / static_cast<float>(elements);

  RopeParticles& out = _particles;
  out.restLength = length;
  out.restLengths.assign(static_cast<size_t>(elements), step);
  size_t cursor = 0;
  for (int i = 0; i <= elements; ++i) {
    const float target = i == elements ? length : step * static_cast<float>(i);
    while (cursor + 1 < arc.size() - 1 && arc[cursor + 1] < target) ++cursor;
    const float span = arc[cursor + 1] - arc[cursor];
    const float local = span > 0.0f ? std::clamp((target - arc[cursor]) / span, 0.0f, 1.0f) : 0.0f;
    const int segment = std::min(static_cast<int>(cursor) / kSamplesPerSegment, segments - 1);
    const float t = (static_cast<float>(cursor - static_cast<size_t>(segment * kSamplesPerSegment)) + local) /
                    kSamplesPerSegment;
    const RopeControlPoint& a = _points[segment];
    const RopeControlPoint& b = _points[segment + 1];
    const glm::vec3 position = i == 0 ? a.position : (i == elements ? _points.back().position : Evaluate(a, b, t));
    const float mass = a.mass + (b.mass - a.mass) * t;
    out.positions.push_back(position);
    out.inverseMasses.push_back(mass > 0.0f ? 1.0f / mass : 0.0f);
    out.radii.push_back(thickness * (a.thickness + (b.thickness - a.thickness) * t));
    out.phases.push_back(t < 0.5f ? a.phase : b.phase);
  }
  for (size_t p = 0; p < _points.size(); ++p) {
    out.groups.push_back(static_cast<int>(std::lround(pointArc[p] / step)));
  }
  // A rope is born at rest: each element as long as its particles are apart. The sampling
  // spaces them only to about 0.1 % of the step, and a rope whose lengths disagree with its
  // positions by that much starts to move on its own (a free rope creeps together at cm/s).
  out.restLength = 0.0f;
  for (size_t e = 0; e < out.restLengths.size(); ++e) {
    const float chord = glm::length(out.positions[e + 1] - out.positions[e]);
    out.restLengths[e] = chord > kShortestElement ? chord : step;
    out.restLength += out.restLengths[e];
  }
  _generated = true;
}

}  // namespace airlift
