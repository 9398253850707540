/*
 * Holds the layer names and the layer collision matrix, and fills them, with gravity and solver
 * passes, from a JSON file. LoadPhysicsSettings reads and parses the text, then
 * ParsePhysicsSettings starts from the constructor's defaults and overwrites what the file gives
 * correctly. Problems go through Reporter into the caller's error list instead of stopping the
 * read. Layer names have to be read before the ignore pairs, which look them up.
 */
#include "engine/physics/physics_settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/reflect/field_codec.h"

namespace airlift {

PhysicsSettings::PhysicsSettings() {
  layerNames[0] = "Default";
  layerNames[1] = "TransparentFX";
  layerNames[2] = "Ignore Raycast";
  layerNames[4] = "Water";
  layerNames[5] = "UI";
  // All bits set: each layer collides with each other one and with itself until a pair is cleared.
  _collides.fill(0xffffffffu);
}

bool PhysicsSettings::Collides(int a, int b) const {
  // A layer outside the matrix collides with everything, so an odd index never makes an object
  // pass through others.
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return true;
  return (_collides[static_cast<size_t>(a)] >> b) & 1u;
}

// Writes both halves of the matrix, because Collides reads just the row of its first argument.
// SetCollides(0, 4, false) clears bit 4 of row 0 and bit 0 of row 4.
void PhysicsSettings::SetCollides(int a, int b, bool collides) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
  if (collides) {
    _collides[ua] |= 1u << b;
    _collides[ub] |= 1u << a;
  } else {
    _collides[ua] &= ~(1u << b);
    _collides[ub] &= ~(1u << a);
  }
}

int PhysicsSettings::LayerIndex(std::string_view name) const {
  // Unnamed layers hold empty strings, so without this test an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (layerNames[static_cast<size_t>(i)] == name) return i;
  }
  return -1;
}

// With the default names, "Default" and "Water" give 1 | 16 = 0x11. If no name is known the mask
// is 0.
uint32_t PhysicsSettings::LayerMask(std::initializer_list<std::string_view> names) const {
  uint32_t mask = 0;
  for (std::string_view name : names) {
    const int i = LayerIndex(name);
    if (i >= 0) mask |= 1u << i;
  }
  return mask;
}

namespace {

// Keeps references to the file name and the error list, so both must outlive it.
class Reporter {
 public:
  Reporter(const std::string& file, std::vector<std::string>& errors) : _file(file), _errors(errors) {}
  void Error(const std::string& at, const std::string& message) {
    _errors.push_back(_file + ": " + (at.empty() ? "" : at + ": ") + message);
  }

 private:
  const std::string& _file;
  std::vector<std::string>& _errors;
};

// A layer named by text or given by index; -1 (reported) when neither.
int ReadLayer(const nlohmann::json& v, const PhysicsSettings& s, const std::string& at, Reporter& r) {
  if (v.is_string()) {
    const int i = s.LayerIndex(v.get<std::string>());
    if (i < 0) r.Error(at, "unknown layer '" + v.get<std::string>() + "'");
    return i;
  }
  if (v.is_number_integer()) {
    // Read as 64 bits so the range test sees the full number; cut to 32 bits first, 4294967297
    // would pass as layer 1.
    const int64_t i = v.get<int64_t>();
    if (i >= 0 && i < PhysicsSettings::kLayerCount) return static_cast<int>(i);
    r.Error(at, "layer index out of range 0..31: " + v.dump());
    return -1;
  }
  r.Error(at, "expected a layer name or index, found " + JsonTypeName(v));
  return -1;
}

}  // namespace

PhysicsSettings ParsePhysicsSettings(const nlohmann::json& json, const std::string& fileName,
                                     std::vector<std::string>& errors) {
  PhysicsSettings s;
  Reporter r(fileName, errors);
  if (!json.is_object()) {
    r.Error("", "expected an object, found " + JsonTypeName(json));
    return s;
  }
  // Unknown keys are reported, so a misspelt setting is noticed, but the known ones are still
  // read.
  for (const auto& [key, value] : json.items()) {
    if (key != "layers" && key != "gravity" && key != "ignore" && key != "solverIterations") {
      r.Error(key, "unknown setting");
    }
  }
  if (json.contains("layers")) {
    const auto& layers = json["layers"];
    if (!layers.is_array()) {
      r.Error("layers", "expected a list, found " + JsonTypeName(layers));
    } else {
      s.layerNames.fill("");  // the file names every layer it wants
      if (layers.size() > PhysicsSettings::kLayerCount) r.Error("layers", "more than 32 layers; the rest are ignored");
      // A name's position is its layer index. A skipped entry leaves its slot unnamed instead of
      // moving the later names down.
      for (size_t i = 0; i < layers.size() && i < PhysicsSettings::kLayerCount; ++i) {
        const std::string at = "layers[" + std::to_string(i) + "]";
        if (!layers[i].is_string()) {
          r.Error(at, "expected a text, found " + JsonTypeName(layers[i]));
          continue;
        }
        const std::string name = layers[i].get<std::string>();
        // An empty text is never found as a duplicate, so a list may use "" several times to leave
        // layers unnamed.
        const int existing = s.LayerIndex(name);
        if (existing >= 0) {
          r.Error(at, "layer name '" + name + "' is already used by layers[" + std::to_string(existing) + "]");
          continue;
        }
        s.layerNames[i] = name;
      }
    }
  }
  if (json.contains("gravity")) {
    const auto& g = json["gravity"];
    bool ok = g.is_array() && g.size() == 3;
    float v[3] = {0, 0, 0};
    // Stops at the first element that does not convert. Gravity is assigned only when all three
    // did, so it is never half replaced.
    for (size_t i = 0; ok && i < 3; ++i) ok = NumberToFloat(g[i], v[i]);
    if (ok) {
      s.gravity = {v[0], v[1], v[2]};
    } else {
      r.Error("gravity", "expected a list of 3 numbers, found " + JsonTypeName(g));
    }
  }
  if (json.contains("solverIterations")) {
    const auto& n = json["solverIterations"];
    // The range is checked on the 64-bit value, so the narrowing to int below cannot change it.
    if (n.is_number_integer() && n.get<int64_t>() >= 1 && n.get<int64_t>() <= PhysicsSettings::kMaxSolverIterations) {
      s.solverIterations = n.get<int>();
    } else {
      r.Error("solverIterations", "expected a whole number from 1 to " + std::to_string(PhysicsSettings::kMaxSolverIterations) + ", found " + n.dump());
    }
  }
  if (json.contains("ignore")) {
    const auto& ignore = json["ignore"];
    if (!ignore.is_array()) {
      r.Error("ignore", "expected a list of layer pairs, found " + JsonTypeName(ignore));
    } else {
      for (size_t i = 0; i < ignore.size(); ++i) {
        const std::string at = "ignore[" + std::to_string(i) + "]";
        const auto& pair = ignore[i];
        if (!pair.is_array() || pair.size() != 2) {
          r.Error(at, "expected a pair of layers [a, b], found " + JsonTypeName(pair));
          continue;
        }
        // Both sides are read before either is tested, so a pair with two bad layers reports both.
        const int a = ReadLayer(pair[0], s, at + "[0]", r);
        const int b = ReadLayer(pair[1], s, at + "[1]", r);
        if (a >= 0 && b >= 0) s.SetCollides(a, b, false);
      }
    }
  }
  return s;
}

PhysicsSettings LoadPhysicsSettings(const std::filesystem::path& assetsDir, std::vector<std::string>& errors) {
  const std::filesystem::path path = assetsDir / "config" / "physics.json";
  const std::string label = "config/physics.json";
  std::error_code ec;
  // With an error code the check does not throw; a path that cannot be examined counts as absent
  // and yields the defaults.
  if (!std::filesystem::exists(path, ec)) return PhysicsSettings();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(label + ": cannot be read");
    return PhysicsSettings();
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json json;
  try {
    // The third argument asks for exceptions, which the handler turns into one reported error and
    // default settings.
    json = nlohmann::json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::exception& e) {  // parse errors, and numbers beyond a double
    errors.push_back(label + ": not valid JSON (" + e.what() + ")");
    return PhysicsSettings();
  }
  return ParsePhysicsSettings(json, label, errors);
}

}  // namespace airlift
