#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/reflect/field_codec.h"

// One recorded pose of a moving object, in world space.
struct PositionInSpace {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Data files write a pose as { "position": [x, y, z], "rotation": [x, y, z] } (Euler degrees,
// or a quaternion [x, y, z, w]); either key may be left out.
template <>
struct airlift::FieldCodec<PositionInSpace> {
  static bool Read(const nlohmann::json& v, PositionInSpace& out, FieldReader& r);
  static void Copy(PositionInSpace& dst, const PositionInSpace& src, const RefRemap&) { dst = src; }
};
