#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine.h"

namespace airlift {

// Layer names, the layer collision matrix, gravity and solver passes: assets/config/physics.json, read once
// at start-up and handed to the engine as a service; each scene's Physics copies it when the
// scene first uses physics. Without the service every layer collides with every other.
class PhysicsSettings final : public EngineService {
 public:
  static constexpr int kLayerCount = 32;

  PhysicsSettings();

  std::array<std::string, kLayerCount> layerNames;
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // m/s^2
  // Solver passes per step. Bullet does not carry joint impulses over from the last step, so
  // a long jointed chain under load needs more than its default of 10 to hold together.
  int solverIterations = 10;
  static constexpr int kMaxSolverIterations = 1000;

  bool Collides(int layerA, int layerB) const;
  void SetCollides(int layerA, int layerB, bool collides);
  // Index of the layer called `name`, or -1.
  int LayerIndex(std::string_view name) const;
  // Bit i set for each named layer i; unknown names are left out.
  uint32_t LayerMask(std::initializer_list<std::string_view> names) const;

 private:
  std::array<uint32_t, kLayerCount> _collides;
};

// Reads the settings from parsed JSON. Problems are appended to `errors` as
// "<fileName>: <json path>: <what was expected>" and the offending entry is skipped, so the
// result is always usable.
PhysicsSettings ParsePhysicsSettings(const nlohmann::json& json, const std::string& fileName,
                                     std::vector<std::string>& errors);
// Reads <assetsDir>/config/physics.json (comments allowed); the defaults when the file is absent.
PhysicsSettings LoadPhysicsSettings(const std::filesystem::path& assetsDir, std::vector<std::string>& errors);

}  // namespace airlift
