#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/platform/preferences.h"
#include "engine/platform/publisher_kit.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_cursor.h"
#include "engine/ui/button.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "game/flow/game_controller.h"
#include "game/flow/view.h"
#include "tests/game/flow/stand_ins.h"
#include "tests/support/scene_harness.h"

namespace flow_test {

using Signals = Template::Scripts::Signal::Structs;

inline constexpr const char* kLevelScene = "scenes/flow_demo.json";

// A build list of a first scene and `levels` copies of the small level scene, so that levels
// 1 to `levels` are real build indices.
inline void UseLevels(airlift::Engine& engine, int levels) {
  std::vector<std::string> list{"scenes/demo.json"};
  for (int i = 0; i < levels; ++i) list.emplace_back(kLevelScene);
  engine.Scenes().SetBuildList(list);
}

// The level scene in the scene harness, with stand-in bots added before its bootstrap starts.
class FlowFixture {
 public:
  explicit FlowFixture(int levels = 3) { UseLevels(harness.GetEngine(), levels); }

  // Loads level `level` with `bots` stand-in bots and runs its first frame (the bootstrap).
  void Enter(int level, int bots = 0, bool heliLevel = true) {
    if (!harness.Load(level)) throw std::runtime_error("level " + std::to_string(level) + " did not load");
    airlift::Scene& scene = harness.ActiveScene();
    _bots.clear();
    for (int i = 0; i < bots; ++i) {
      _bots.emplace_back(&scene.CreateObject("Bot " + std::to_string(i)).AddComponent<Bot>());
    }
    if (auto* controller = Controller()) controller->_createRopeFromHeli = heliLevel;
    harness.Step();
  }

  GameController* Controller() { return harness.Find<GameController>(); }
  View* Screens() { return harness.Find<View>(); }
  airlift::Preferences& Prefs() { return harness.GetRuntime().Prefs(); }
  Bot& BotAt(int i) { return *_bots.at(static_cast<size_t>(i)).Get(); }
  Template::Scripts::Signal::SignalBus& Bus() {
    for (const airlift::Ref<airlift::Object>& entry : Template::Scripts::DI::MonoDI::Instance->InjectionList()) {
      if (auto* bus = dynamic_cast<Template::Scripts::Signal::SignalBus*>(entry.Get())) return *bus;
    }
    throw std::runtime_error("no signal bus");
  }
  std::vector<airlift::PublisherEvent> Events() {
    return harness.GetEngine().FindService<airlift::PublisherKit>()->Events();
  }

  void Click(const airlift::Ref<airlift::Button>& button) {
    if (!button) throw std::runtime_error("no such button");
    button->Click();
    harness.Step();
  }
  void Play() {
    Click(Screens()->playButton);
    harness.StepSeconds(0.2);
  }
  void Finish(bool won) {
    Bus().Fire(Signals::OnFinishGame{{}, won, 0});
  }

  // A straight rope of `length` m in a solver of its own, fastened in the controller's list.
  airlift::RopeActor& AddRope(float length, const std::string& name) {
    airlift::Scene& scene = harness.ActiveScene();
    airlift::SceneObject& solverObject = scene.CreateObject(name + " Solver");
    solverObject.AddComponent<airlift::ParticleSolver>();
    airlift::SceneObject& ropeObject = solverObject.CreateChild(name);
    auto blueprint = std::make_shared<airlift::RopeBlueprint>();
    airlift::RopeControlPoint a;
    airlift::RopeControlPoint b;
    b.position = {length, 0.0f, 0.0f};
    blueprint->AddControlPoint(a);
    blueprint->AddControlPoint(b);
    blueprint->ClearDefaultPoints();
    blueprint->Generate();
    auto& rope = ropeObject.AddComponent<airlift::RopeActor>();
    rope.SetBlueprint(blueprint);
    ropeObject.AddComponent<airlift::RopeCursor>();
    return rope;
  }

  airlift::testing::SceneHarness harness;

 private:
  std::vector<airlift::Ref<Bot>> _bots;
};

}  // namespace flow_test
