/*
 * Walks the object tree depth first, parent before children, and folds each position into one
 * running hash, so the order of siblings counts as well as the values.
 */
#include "app/state_checksum.h"

#include <cstring>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace airlift {
namespace {

// FNV-1a, one byte at a time.
void Mix(std::uint64_t& hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
}

void MixTree(std::uint64_t& hash, const SceneObject& object) {
  const glm::vec3 position = object.GetTransform().Position();
  float values[3] = {position.x, position.y, position.z};
  // -0 equals 0 but has another sign bit, which would change the hash.
  for (float& value : values) value = value == 0.0f ? 0.0f : value;  // -0 and 0 alike
  Mix(hash, values, sizeof(values));
  for (const auto& child : object.Children()) MixTree(hash, *child);
}

}  // namespace

std::uint64_t StateChecksum(const Scene& scene) {
  // Also the result for a scene without roots.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const auto& root : scene.Roots()) MixTree(hash, *root);
  return hash;
}

}  // namespace airlift
