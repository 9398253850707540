#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/routine.h"
#include "engine/reflect/data_asset.h"

namespace airlift {

template <class C>
class TypeBuilder;

// One control point of a rope's path, in the rope object's local space.
struct RopeControlPoint {
  glm::vec3 position{0.0f};    // m
  glm::vec3 inTangent{0.0f};   // m, relative to position; zero on both sides is a corner
  glm::vec3 outTangent{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float mass = 0.1f;            // kg of each particle near this point
  float rotationalMass = 0.1f;  // kept for the path's twist; the particle rope has none
  float thickness = 1.0f;       // multiplies the blueprint's thickness
  int phase = 0;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  std::string name;
};

// What Generate() makes: the particles of a rope in the rope object's local space.
struct RopeParticles {
  std::vector<glm::vec3> positions;
  std::vector<float> inverseMasses;
  std::vector<float> radii;
  std::vector<int> phases;
  std::vector<float> restLengths;  // one fewer than particles
  std::vector<int> groups;         // particle of each control point, in path order
  float restLength = 0.0f;         // m, path length
};

// The definition of a rope: a path of control points sampled into particles. A new
// blueprint holds two default points; callers add theirs, then ClearDefaultPoints().
class RopeBlueprint final : public DataAsset {
 public:
  RopeBlueprint();

  float resolution = 0.5f;  // particles per particle diameter along the path, (0, 1]
  float thickness = 0.05f;  // m, particle radius at point thickness 1

  const std::vector<RopeControlPoint>& ControlPoints() const { return _points; }
  // Each point is one particle group, in the order added.
  void AddControlPoint(const RopeControlPoint& point);
  void ClearDefaultPoints();
  void ClearControlPoints();
  // Room for `points` control points (beside the default ones) and a path of up to
  // `particles` particles, so that building and generating it allocate nothing.
  void Reserve(int points, int particles);

  // Distance between neighbouring particles the resolution asks for, m.
  float Spacing() const;
  // Samples the path (cubic Bezier segments through the tangents), at once. Returns a
  // routine so that a caller can co_await it; it ends at its first step. Fewer than two points, or a
  // non-positive resolution or thickness, give an error and an empty result.
  Routine Generate();
  bool Generated() const { return _generated; }
  const RopeParticles& Particles() const { return _particles; }

  static void Describe(TypeBuilder<RopeBlueprint>& t);

 private:
  void Build();

  std::vector<RopeControlPoint> _points;
  int _defaultPoints = 0;
  RopeParticles _particles;
  std::vector<float> _arc, _pointArc;  // Build's arc-length tables, kept for their room
  bool _generated = false;
};

}  // namespace airlift
