#pragma once

// A level scene built in code for the characters, level objects and feedback tests: a
// bootstrap whose Level carries the tuning stand-in, a ground, and templates placed where a
// test wants them. The bootstrap wires everything on the first frame (Build).

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <map>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/fixed_step_updater.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "framework/signal/structs.h"
#include "game/flow/game_controller.h"
#include "tests/support/scene_harness.h"

namespace airlift::testing {

using Template::Scripts::Signal::SignalBus;
using Template::Scripts::Signal::Structs;

class LevelFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    scene = &harness.NewScene("level");
    SceneObject& bootstrap = scene->CreateObject("Bootstrap");
    bootstrap.AddComponent<Template::Scripts::DI::MonoDI>();
    controller = &scene->CreateObject("Level", &bootstrap).AddComponent<GameController>();
    controller->_gameConfig = tuning;
    tuning->TimeToWaitBeforeExplosion = 1.0f;
    ground = &scene->CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->GetTransform().SetLocalScale({40, 1, 40});
    ground->AddComponent<BoxCollider>();
  }

  // A template instance at `position`; fails the test when the template does not load.
  SceneObject& Spawn(const std::string& path, glm::vec3 position, glm::vec3 euler = glm::vec3(0.0f),
                     SceneObject* parent = nullptr) {
    LoadResult result;
    auto objectTemplate = harness.GetRuntime().Assets().LoadTemplate(path, result);
    EXPECT_TRUE(result.Ok()) << result.Text();
    if (!objectTemplate) {
      ADD_FAILURE() << path << " did not load";
      return scene->CreateObject("missing " + path);
    }
    SceneObject& object = Instantiate(*objectTemplate, *scene, parent);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetEulerAngles(euler);
    return object;
  }

  // Runs the bootstrap's wiring (the first frame). The scene is stepped as a level is once its
  // rope handler has started: bodies and ropes together in small substeps, after the
  // behaviours' own physics steps (the helicopter's flight, the rotors).
  void Build() {
    scene->CreateObject("Stepper").AddComponent<FixedStepUpdater>().substeps = 16;
    scene->Service<Physics>().autoSimulation = false;
    harness.Step();
  }

  SignalBus& Bus() {
    auto* mono = scene->FindObjectOfType<Template::Scripts::DI::MonoDI>();
    for (const auto& entry : mono->InjectionList()) {
      if (auto* bus = dynamic_cast<SignalBus*>(entry.Get())) return *bus;
    }
    throw std::logic_error("the bootstrap has no signal bus yet: call Build() first");
  }

  void Finish(bool won = true) { Bus().Fire(Structs::OnFinishGame{nullptr, won, 0}); }

  // Calls a registered method as an editor action would.
  static void Call(Object& target, const std::string& method) {
    const TypeInfo* type = FindTypeInfo(target);
    ASSERT_NE(type, nullptr);
    const MethodInfo* info = nullptr;
    for (const TypeInfo* t = type; t && !info; t = t->Base()) info = t->FindMethod(method);
    ASSERT_NE(info, nullptr) << method << " is not registered";
    info->call(target);
  }

  // Sets a registered field from data, as a scene's override does. References name objects of
  // `ids` ("pants", or "pants:SkinnedMeshRenderer").
  void SetField(Object& target, const std::string& field, const nlohmann::json& value) {
    struct Reader final : FieldReader {
      Reader(AssetDatabase& assets, const std::map<std::string, SceneObject*>& ids) : assets(assets), ids(ids) {}
      void Error(const std::string& message) override { ADD_FAILURE() << message; }
      void PushPath(const std::string&) override {}
      void PopPath() override {}
      void ResolveReference(const std::string& text, const std::string&, std::function<Object*(SceneObject&)> pick,
                            std::function<void(Object*)> assign) override {
        const auto it = ids.find(text.substr(0, text.find(':')));
        if (it == ids.end()) {
          ADD_FAILURE() << "no object with the id " << text;
          return;
        }
        assign(pick(*it->second));
      }
      std::shared_ptr<Object> LoadAsset(const std::string& path, const TypeInfo& type) override {
        LoadResult result;
        auto asset = assets.LoadAsset(path, type, result);
        if (!result.Ok()) ADD_FAILURE() << result.Text();
        return asset;
      }
      std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string& path) override {
        LoadResult result;
        return assets.LoadTemplate(path, result);
      }
      AssetDatabase& assets;
      const std::map<std::string, SceneObject*>& ids;
    } reader(harness.GetRuntime().Assets(), ids);
    const TypeInfo* type = FindTypeInfo(target);
    ASSERT_NE(type, nullptr);
    const FieldInfo* info = type->FindField(field);
    ASSERT_NE(info, nullptr) << field;
    EXPECT_TRUE(info->read(target, value, reader)) << field;
  }

  double Now() { return harness.GetEngine().GetTime().CurrentTime(); }

  SceneHarness harness;
  std::map<std::string, SceneObject*> ids;
  Scene* scene = nullptr;
  // The level's tuning, read by the characters through the controller.
  std::shared_ptr<GameConfig> tuning = std::make_shared<GameConfig>();
  GameController* controller = nullptr;
  SceneObject* ground = nullptr;
};

}  // namespace airlift::testing
