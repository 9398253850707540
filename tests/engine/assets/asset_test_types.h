#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/object_template.h"
#include "engine/core/behaviour.h"
#include "engine/core/color.h"
#include "engine/reflect/data_asset.h"
#include "engine/reflect/type_registry.h"

// Component and asset types that only the asset tests register, one of each field kind.
namespace airlift::asset_test {

enum class MoverMode { Idle, Chase };

class TestConfig : public DataAsset {
 public:
  int lives = 3;
  std::string title;
  Color tint;
  Ref<SceneObject> owner;  // data assets may not hold one: read only to be refused
  static void Describe(TypeBuilder<TestConfig>& b);
};

class OtherConfig : public DataAsset {
 public:
  int value = 0;
  static void Describe(TypeBuilder<OtherConfig>& b);
};

class Body : public Component {
 public:
  float mass = 1.0f;
  static void Describe(TypeBuilder<Body>& b);
};

class TestMover : public Behaviour {
 public:
  float speed = 0.0f;
  int count = 0;
  bool flag = false;
  std::string label;
  glm::vec3 direction{0.0f};
  Color color;
  glm::quat spin{1.0f, 0.0f, 0.0f, 0.0f};
  MoverMode mode = MoverMode::Idle;
  Ref<SceneObject> target;
  Ref<Body> body;
  Ref<Component> anyComponent;
  std::vector<Ref<SceneObject>> waypoints;
  std::shared_ptr<TestConfig> config;
  std::shared_ptr<const ObjectTemplate> spawn;

  // What Awake saw: references must be filled before objects wake.
  int awakeCount = 0;
  SceneObject* targetAtAwake = nullptr;

  static void Describe(TypeBuilder<TestMover>& b);

 protected:
  void Awake() override {
    ++awakeCount;
    targetAtAwake = target.Get();
  }
};

}  // namespace airlift::asset_test

namespace airlift {
template <>
struct EnumNames<asset_test::MoverMode> {
  static constexpr std::pair<asset_test::MoverMode, const char*> names[] = {{asset_test::MoverMode::Idle, "Idle"},
                                                                           {asset_test::MoverMode::Chase, "Chase"}};
};
}  // namespace airlift
