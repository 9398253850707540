/*
 * Loads a scene from a data file into a real engine and checks which component fields dependency
 * injection fills, and in what order clients are initialised and started. The small component
 * types declare their injection points in Describe, and the clients append to one shared journal
 * that the tests compare with an expected sequence. The fixture only loads the scene; the clients
 * are initialised once a test calls Frame, so whatever a test sets before that call takes part in
 * the pass.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_registry.h"
#include "framework/di/i_inject.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"

namespace Template::Scripts::DI {
namespace {

using airlift::Ref;
using Signal::SignalBus;

// Shared by all clients, so it shows the order across objects and not just within one. It outlives
// a single test, hence the clear in SetUp.
std::vector<std::string> journal;

class Service : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<Service>& t) { t.Base<airlift::Behaviour>(); }
};
class SpecialService : public Service {
 public:
  static void Describe(airlift::TypeBuilder<SpecialService>& t) { t.Base<Service>(); }
};
class Gadget : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<Gadget>& t) { t.Base<airlift::Behaviour>(); }
};

class Client : public airlift::Behaviour, public IInject {
 public:
  void OnInit() override {
    journal.push_back(label + ".init");
    if (failInInit) throw std::runtime_error(label + " failed");
  }
  void OnStart() override { journal.push_back(label + ".start"); }

  // _gadget is both a Field and a Get point: the scene file gives it a value first, then the
  // lookup on the client's own object replaces it, with null when that object has no Gadget.
  static void Describe(airlift::TypeBuilder<Client>& t) {
    t.Base<airlift::Behaviour>();
    t.Field("label", &Client::label);
    t.Field("_gadget", &Client::_gadget);
    t.In("_service", &Client::_service);
    t.In("_signalBus", &Client::_signalBus);
    t.Get("_gadget", &Client::_gadget);
  }

  std::string label;
  bool failInInit = false;
  Ref<Service> _service;
  Ref<SignalBus> _signalBus;
  Ref<Gadget> _gadget;
};

class DerivedClient : public Client {
 public:
  static void Describe(airlift::TypeBuilder<DerivedClient>& t) {
    t.Base<Client>();
    t.In("_special", &DerivedClient::_special);
  }
  Ref<SpecialService> _special;
};

// Declares an injection point just as Client does but does not implement IInject, so its _service
// has to stay null.
class Bystander : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<Bystander>& t) {
    t.Base<airlift::Behaviour>();
    t.In("_service", &Bystander::_service);
  }
  Ref<Service> _service;
};

const airlift::TypeRegistration<Service> serviceRegistration("Service");
const airlift::TypeRegistration<SpecialService> specialRegistration("SpecialService");
const airlift::TypeRegistration<Gadget> gadgetRegistration("Gadget");
const airlift::TypeRegistration<Client> clientRegistration("Client");
const airlift::TypeRegistration<DerivedClient> derivedRegistration("DerivedClient");
const airlift::TypeRegistration<Bystander> bystanderRegistration("Bystander");

class SceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    engine.Scenes().SetLoader([this](const std::string& path, airlift::Scene& scene) {
      airlift::SceneLoadResult result = assets.LoadScene(path, scene);
      EXPECT_TRUE(result.Ok()) << result.Text();
      return result.built;
    });
    ASSERT_TRUE(engine.Scenes().LoadSceneNow("bootstrap_scene.json"));
    scene = engine.ActiveScene();
  }
  // Throws when something is missing, because a reference cannot express "not found"; GoogleTest
  // reports the exception as a failure of the running test.
  template <class T>
  T& At(const char* path) {
    airlift::SceneObject* o = scene->Find(path);
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    T* c = o->GetComponent<T>();
    if (!c) throw std::runtime_error(std::string("no component on ") + path);
    return *c;
  }

  // Declared before engine and therefore destroyed after it: the loader given to the engine in
  // SetUp uses this member.
  airlift::AssetDatabase assets{AIRLIFT_SOURCE_DIR "/tests/framework/di/data"};
  airlift::Engine engine;
  airlift::Scene* scene = nullptr;
};

TEST_F(SceneFile, BootstrapWiresTheLoadedScene) {
  Client& a = At<Client>("A");
  ASSERT_TRUE(a._gadget) << "the editor value from the file";
  engine.Frame();

  // Both inits come before the first start, so a client's OnStart can rely on the other client's
  // OnInit having run.
  EXPECT_EQ(journal, (std::vector<std::string>{"a.init", "b.init", "a.start", "b.start"}))
      << "the client on the inactive object is left out";
  const Service& services = At<Service>("Game/Services");
  EXPECT_EQ(a._service, &services) << "exact type: the SpecialService listed first does not match";
  EXPECT_FALSE(a._gadget) << "Get empties the editor value: A has no Gadget";

  auto& b = dynamic_cast<DerivedClient&>(At<Client>("B"));
  EXPECT_EQ(b._special, &At<SpecialService>("Game"));
  EXPECT_EQ(b._service, &services) << "points declared in the base class";
  EXPECT_EQ(b._gadget, &At<Gadget>("B"));
  EXPECT_EQ(b._signalBus, a._signalBus);
  ASSERT_TRUE(a._signalBus);
  EXPECT_EQ(MonoDI::Instance->InjectionList().back(), a._signalBus) << "the bus is the last entry";

  EXPECT_FALSE(At<Bystander>("Plain")._service) << "not injectable, never filled";
  auto& off = dynamic_cast<Client&>(*scene->Find("Game")->FindChild("Off")->GetComponent<Client>());
  EXPECT_FALSE(off._service);

  journal.clear();
  // A second pass over a alone: b must not be initialised again, so just a's two entries may
  // appear.
  MonoDI::Instance->FixDependencies({&a});
  EXPECT_EQ(journal, (std::vector<std::string>{"a.init", "a.start"}));
}

// OnInit journals before it throws, so "a.init" is present while b.init and both starts are
// missing. The error ends up in the log instead of leaving Frame. That b already has its bus shows
// that fields are filled for the clients before the first OnInit runs.
TEST_F(SceneFile, AFailureEndsThePass) {
  airlift::LogCapture log;
  At<Client>("A").failInInit = true;
  engine.Frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.init"}));
  EXPECT_TRUE(log.Contains("a failed"));
  EXPECT_TRUE(At<Client>("B")._signalBus) << "filled before the failure";
}

}  // namespace
}  // namespace Template::Scripts::DI
