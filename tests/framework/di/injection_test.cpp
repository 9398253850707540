/*
 * Checks the injection pass that MonoDI runs in the first frame: it lists the active behaviours
 * under the bootstrap plus a signal bus, fills the points of injectable components across the
 * scene, then runs all OnInit calls and after them all OnStart calls. Test components append to a
 * shared journal, which shows the order. In points match the list by exact type, while Get points
 * look on the component's own object by registered name. Tests build the scene first and then call
 * Frame; components added later go through FixDependencies.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "framework/di/general_installer.h"
#include "framework/di/i_inject.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "framework/signal/structs.h"

namespace Template::Scripts::DI {
namespace {

using airlift::Engine;
using airlift::Ref;
using airlift::Scene;
using airlift::SceneObject;
using Signal::SignalBus;
using Signal::Structs;

// What the injectable test components did, in call order ("c1.init", "c2.start", ...).
std::vector<std::string> journal;

class Service : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<Service>& t) { t.Base<airlift::Behaviour>(); }
};
// Has a type and a registered name of its own, so the tests can tell an exact match from a match
// through the base class.
class SpecialService : public Service {
 public:
  static void Describe(airlift::TypeBuilder<SpecialService>& t) { t.Base<Service>(); }
};
class Gadget : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<Gadget>& t) { t.Base<airlift::Behaviour>(); }
};
class SpecialGadget : public Gadget {
 public:
  static void Describe(airlift::TypeBuilder<SpecialGadget>& t) { t.Base<Gadget>(); }
};

// IInject makes this component a target of the pass. Its two hooks let a test observe or disturb a
// phase without a new class.
class Client : public airlift::Behaviour, public IInject {
 public:
  explicit Client(std::string id = "client") : id(std::move(id)) {}

  void OnInit() override {
    // Recorded before the hook runs, so a component whose hook throws still appears in the
    // journal.
    journal.push_back(id + ".init");
    if (onInit) onInit();
  }
  void OnStart() override {
    journal.push_back(id + ".start");
    if (onStart) onStart();
  }

  static void Describe(airlift::TypeBuilder<Client>& t) {
    t.Base<airlift::Behaviour>();
    // In points are filled from the injection list and keep their earlier value when nothing
    // matches.
    t.In("_service", &Client::_service);
    t.In("_signalBus", &Client::_signalBus);
    // Get points are filled from the component's own object and become empty when nothing matches.
    t.Get("_gadget", &Client::_gadget);
    t.Get("_transform", &Client::_transform);
  }

  std::string id;
  std::function<void()> onInit;
  std::function<void()> onStart;
  Ref<Service> _service;
  Ref<SignalBus> _signalBus;
  Ref<Gadget> _gadget;
  Ref<airlift::Transform> _transform;
};

// One point of its own; Client's points come from the base.
class DerivedClient : public Client {
 public:
  using Client::Client;
  static void Describe(airlift::TypeBuilder<DerivedClient>& t) {
    t.Base<Client>();
    t.In("_special", &DerivedClient::_special);
  }
  Ref<SpecialService> _special;
};

// Declares a point but is not injectable.
class Bystander : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<Bystander>& t) {
    t.Base<airlift::Behaviour>();
    t.In("_service", &Bystander::_service);
  }
  Ref<Service> _service;
};

// Get look-ups compare registered names, so these strings take part in the matching rules tested
// below.
const airlift::TypeRegistration<Service> serviceRegistration("Service");
const airlift::TypeRegistration<SpecialService> specialRegistration("SpecialService");
const airlift::TypeRegistration<Gadget> gadgetRegistration("Gadget");
const airlift::TypeRegistration<SpecialGadget> specialGadgetRegistration("SpecialGadget");
const airlift::TypeRegistration<Client> clientRegistration("Client");
const airlift::TypeRegistration<DerivedClient> derivedRegistration("DerivedClient");
const airlift::TypeRegistration<Bystander> bystanderRegistration("Bystander");

using Journal = std::vector<std::string>;

class Injection : public ::testing::Test {
 protected:
  // The journal is a global and would otherwise still hold the previous test's entries. A derived
  // fixture with its own SetUp has to call this one.
  void SetUp() override { journal.clear(); }
  SceneObject& Inactive(const char* name, SceneObject* parent = nullptr) {
    SceneObject& o = scene.CreateObject(name, parent);
    o.SetActive(false);
    return o;
  }

  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("t");
};

TEST_F(Injection, FillsEveryTargetThenInitsAllThenStartsAllInSceneOrder) {
  SceneObject& root = scene.CreateObject("Bootstrap");
  root.AddComponent<MonoDI>();
  Service& service = root.CreateChild("Services").AddComponent<Service>();
  Client& c1 = scene.CreateObject("A").AddComponent<Client>("c1");
  SceneObject& b = scene.CreateObject("B");
  SceneObject& b1 = b.CreateChild("B1");
  Client& c2 = b1.AddComponent<Client>("c2");
  Gadget& gadget = b.AddComponent<Gadget>();
  Client& c3 = b.AddComponent<Client>("c3");  // on B itself, so before B's children
  bool lastFilledAtFirstInit = false;
  int initsAtFirstStart = 0;
  // c2 comes last in scene order, so finding it filled during the first OnInit shows that filling
  // ends before any OnInit starts.
  c1.onInit = [&] { lastFilledAtFirstInit = static_cast<bool>(c2._service); };
  // The journal already holds "c1.start" when this hook runs, so 4 entries minus 1 leaves the 3
  // inits.
  c1.onStart = [&] { initsAtFirstStart = static_cast<int>(journal.size()) - 1; };

  engine.Frame();
  // c3 was created after c2 but comes first, because the order follows the hierarchy: B itself,
  // then its child B1.
  EXPECT_EQ(journal, (Journal{"c1.init", "c3.init", "c2.init", "c1.start", "c3.start", "c2.start"}));
  EXPECT_TRUE(lastFilledAtFirstInit);
  EXPECT_EQ(initsAtFirstStart, 3);
  for (Client* c : {&c1, &c2, &c3}) {
    EXPECT_EQ(c->_service, &service) << c->id;
    EXPECT_TRUE(c->_signalBus) << c->id;
    EXPECT_EQ(c->_transform, &c->GetTransform()) << c->id << ": built-in types are found by name too";
  }
  EXPECT_EQ(c1._signalBus, c3._signalBus);
  EXPECT_FALSE(c1._gadget);
  EXPECT_FALSE(c2._gadget) << "Get looks on the component's own object only, not its parent";
  EXPECT_EQ(c3._gadget, &gadget);

  engine.Frame();
  EXPECT_EQ(journal.size(), 6u) << "the pass runs once";
}

TEST_F(Injection, ListIsTheBootstrapsActiveBehavioursInHierarchyOrderThenTheBus) {
  SceneObject& root = scene.CreateObject("Bootstrap");
  MonoDI& bootstrap = root.AddComponent<MonoDI>();
  SceneObject& inner = root.CreateChild("Inner");
  Gadget& gadget = inner.AddComponent<Gadget>();
  Client& client = inner.AddComponent<Client>("c");
  // The inactive object's service must not appear in the list.
  Inactive("Off", &root).AddComponent<Service>();
  SpecialService& special = root.CreateChild("Second").AddComponent<SpecialService>();
  // Added after both child objects, yet expected right behind the bootstrap: position in the
  // hierarchy counts, not time of creation.
  Service& own = root.AddComponent<Service>();  // own object's components precede the children
  Bystander& disabled = root.AddComponent<Bystander>();
  disabled.SetEnabled(false);  // a disabled behaviour of an active object is still listed
  scene.CreateObject("Elsewhere").AddComponent<Service>();
  // Instance is set as soon as the component is created, before any frame has run.
  EXPECT_EQ(MonoDI::Instance, &bootstrap);

  engine.Frame();
  const auto& list = bootstrap.InjectionList();
  // Six behaviours, the bootstrap itself among them, plus the bus.
  ASSERT_EQ(list.size(), 7u);
  const std::vector<airlift::Object*> expected = {&bootstrap, &own, &disabled, &gadget, &client, &special};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list[i].Get(), expected[i]) << "entry " << i;
  auto* bus = dynamic_cast<SignalBus*>(list.back().Get());
  ASSERT_NE(bus, nullptr) << "the bus is the last entry";
  EXPECT_EQ(client._signalBus, bus);

  std::string heard;
  bus->Sub<Structs::OnPlayLevel>([&](Structs::OnPlayLevel) { heard = "play"; });
  client._signalBus->Fire(Structs::OnPlayLevel{});
  EXPECT_EQ(heard, "play");
}

// `In` points: the first entry of exactly the declared type. Each case builds the part under
// the bootstrap and returns the Service the probe must end with; `editor` is the value set on
// the probe beforehand, kept when nothing matches.
struct InCase {
  const char* name;
  std::function<Service*(Scene& scene, SceneObject& bootstrap, Service& editor)> build;
};

class InPoints : public Injection, public ::testing::WithParamInterface<InCase> {};

TEST_P(InPoints, TakeTheFirstExactMatchOrKeepTheirValue) {
  SceneObject& root = scene.CreateObject("Bootstrap");
  root.AddComponent<MonoDI>();
  Service& editor = scene.CreateObject("Editor").AddComponent<Service>();
  Client& probe = scene.CreateObject("Probe").AddComponent<Client>("probe");
  // The editor service sits outside the bootstrap and so is never listed. A probe that still holds
  // it was therefore left alone.
  probe._service = &editor;
  // The parts must exist before the frame, because the list is built in that frame and not
  // extended afterwards.
  Service* expected = GetParam().build(scene, root, editor);
  engine.Frame();
  EXPECT_EQ(probe._service.Get(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, InPoints,
    ::testing::Values(
        InCase{"FirstOfTwoDepthFirst",
               [](Scene&, SceneObject& root, Service&) {
                 // A1 lies one level deeper than B but is met first, so this tells depth-first
                 // order from breadth-first, which would give B's service.
                 Service& deep = root.CreateChild("A").CreateChild("A1").AddComponent<Service>();
                 root.CreateChild("B").AddComponent<Service>();
                 return &deep;
               }},
        InCase{"OwnObjectBeforeChildren",
               [](Scene&, SceneObject& root, Service&) {
                 root.CreateChild("A").AddComponent<Service>();
                 return &root.AddComponent<Service>();
               }},
        InCase{"InactiveObjectLeftOut",
               [](Scene&, SceneObject& root, Service& editor) {
                 root.CreateChild("Off").AddComponent<Service>().Owner().SetActive(false);
                 return &editor;
               }},
        InCase{"BelowAnInactiveObjectLeftOut",
               [](Scene&, SceneObject& root, Service& editor) {
                 SceneObject& off = root.CreateChild("Off");
                 // Deep is not switched off itself; it is left out because its parent is inactive.
                 off.CreateChild("Deep").AddComponent<Service>();
                 off.SetActive(false);
                 return &editor;
               }},
        InCase{"BaseTypeOfTheOnlyObjectStaysUnfilled",
               [](Scene&, SceneObject& root, Service& editor) {
                 root.AddComponent<SpecialService>();
                 return &editor;
               }},
        InCase{"SubclassPassedOverForTheExactType",
               [](Scene&, SceneObject& root, Service&) {
                 // The subclass comes earlier in the list and would win if a base-type match were
                 // enough.
                 root.AddComponent<SpecialService>();
                 return &root.CreateChild("Later").AddComponent<Service>();
               }},
        InCase{"OutsideTheBootstrapNotListed",
               [](Scene& scene, SceneObject&, Service& editor) {
                 scene.CreateObject("Elsewhere").AddComponent<Service>();
                 return &editor;
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// `Get` points: the component on the probe's own object whose registered name is the declared
// type's; otherwise empty, whatever the editor had set.
struct GetCase {
  const char* name;
  std::function<Gadget*(SceneObject& probeObject)> build;
};

class GetPoints : public Injection, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetPoints, TakeTheOwnObjectsComponentOrBecomeEmpty) {
  scene.CreateObject("Bootstrap").AddComponent<MonoDI>();
  SceneObject& probeObject = scene.CreateObject("Probe");
  Client& probe = probeObject.AddComponent<Client>("probe");
  // Starts out non-empty, so the cases that expect null prove that the point was cleared and not
  // merely left unset.
  probe._gadget = &scene.CreateObject("Editor").AddComponent<Gadget>();
  Gadget* expected = GetParam().build(probeObject);
  engine.Frame();
  EXPECT_EQ(probe._gadget.Get(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, GetPoints,
    ::testing::Values(
        GetCase{"OnTheOwnObject", [](SceneObject& o) { return &o.AddComponent<Gadget>(); }},
        GetCase{"FirstOfTwo",
                [](SceneObject& o) {
                  Gadget& first = o.AddComponent<Gadget>();
                  o.AddComponent<Gadget>();
                  return &first;
                }},
        GetCase{"NoneEmptiesTheEditorValue", [](SceneObject&) -> Gadget* { return nullptr; }},
        GetCase{"OnAChildOnlyIsNone",
                [](SceneObject& o) -> Gadget* {
                  o.CreateChild("Child").AddComponent<Gadget>();
                  return nullptr;
                }},
        // The look-up is by simple name, so a subclass under another name is no match.
        GetCase{"SubclassUnderAnotherNameIsNone",
                [](SceneObject& o) -> Gadget* {
                  // A SpecialGadget is a Gadget in C++, but it is registered as "SpecialGadget",
                  // and the name decides.
                  o.AddComponent<SpecialGadget>();
                  return nullptr;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Injection, SubclassReceivesThePointsItsBasesDeclare) {
  SceneObject& root = scene.CreateObject("Bootstrap");
  root.AddComponent<MonoDI>();
  Service& service = root.AddComponent<Service>();
  SpecialService& special = root.AddComponent<SpecialService>();
  SceneObject& o = scene.CreateObject("Derived");
  Gadget& gadget = o.AddComponent<Gadget>();
  DerivedClient& derived = o.AddComponent<DerivedClient>("d");
  // The list holds both a Service and a SpecialService; each point takes the one of its own
  // declared type, including the point declared in the base class.
  engine.Frame();
  EXPECT_EQ(derived._special, &special);
  EXPECT_EQ(derived._service, &service);
  EXPECT_TRUE(derived._signalBus);
  EXPECT_EQ(derived._gadget, &gadget);
  EXPECT_EQ(journal, (Journal{"d.init", "d.start"}));
}

TEST_F(Injection, NonInjectableComponentsAreNeverFilled) {
  SceneObject& root = scene.CreateObject("Bootstrap");
  root.AddComponent<MonoDI>();
  root.AddComponent<Service>();
  // Being listed makes a component available to others; being filled itself requires IInject,
  // which Bystander lacks.
  Bystander& listed = root.AddComponent<Bystander>();  // in the list, but no target
  Bystander& outside = scene.CreateObject("Outside").AddComponent<Bystander>();
  engine.Frame();
  EXPECT_FALSE(listed._service);
  EXPECT_FALSE(outside._service);
}

TEST_F(Injection, InactiveComponentsAreLeftOutUntilTheyAskToBeWired) {
  SceneObject& root = scene.CreateObject("Bootstrap");
  MonoDI& bootstrap = root.AddComponent<MonoDI>();
  Service& service = root.AddComponent<Service>();
  SceneObject& off = Inactive("Off", &root);
  Client& sleeper = off.AddComponent<Client>("sleeper");
  engine.Frame();
  EXPECT_TRUE(journal.empty());
  // An inactive component is neither offered to others nor filled, and its OnInit and OnStart do
  // not run.
  EXPECT_FALSE(sleeper._service);
  for (const auto& entry : bootstrap.InjectionList()) EXPECT_NE(entry.Get(), &sleeper);

  off.SetActive(true);
  MonoDI::Instance->FixDependencies({&sleeper});
  // Both phases run inside the FixDependencies call, with no further frame needed.
  EXPECT_EQ(journal, (Journal{"sleeper.init", "sleeper.start"}));
  EXPECT_EQ(sleeper._service, &service);
}

class FixDependencies : public Injection {
 protected:
  void SetUp() override {
    Injection::SetUp();
    SceneObject& root = scene.CreateObject("Bootstrap");
    bootstrap = &root.AddComponent<MonoDI>();
    first = &root.CreateChild("First").AddComponent<Service>();
    second = &root.CreateChild("Second").AddComponent<Service>();
    early = &scene.CreateObject("Early").AddComponent<Client>("early");
    // This frame runs the first pass and builds the list that the later FixDependencies calls use.
    engine.Frame();
    // Drops the entries "early" made in that pass, so the tests see only what FixDependencies
    // causes.
    journal.clear();
  }
  MonoDI* bootstrap = nullptr;
  Service* first = nullptr;
  Service* second = nullptr;
  Client* early = nullptr;
};

TEST_F(FixDependencies, WiresALateComponentWithTheListBuiltAtStart) {
  SceneObject& o = scene.CreateObject("Late");
  Gadget& gadget = o.AddComponent<Gadget>();
  Client& late = o.AddComponent<Client>("late");
  MonoDI::Instance->FixDependencies({&late});
  EXPECT_EQ(journal, (Journal{"late.init", "late.start"}));
  // Both services are still in the list from the first frame, and the first of them wins as it did
  // for "early".
  EXPECT_EQ(late._service, first);
  EXPECT_EQ(late._signalBus, early->_signalBus) << "one bus per scene";
  EXPECT_EQ(late._gadget, &gadget);
}

TEST_F(FixDependencies, RunsBothPhasesAgainOnAnInitialisedComponent) {
  // Emptied so that the check below can tell a repeated fill from a value left over from the first
  // pass.
  early->_service = nullptr;
  bootstrap->FixDependencies({early});
  EXPECT_EQ(journal, (Journal{"early.init", "early.start"}));
  EXPECT_EQ(early->_service, first);
}

TEST_F(FixDependencies, PassesOverEntriesDestroyedSinceStart) {
  airlift::Destroy(&first->Owner());
  // The destruction takes effect in this frame. The list entry for the first service is then dead,
  // and the search moves on to the second.
  engine.Frame();
  Client& late = scene.CreateObject("Late").AddComponent<Client>("late");
  bootstrap->FixDependencies({&late});
  EXPECT_EQ(late._service, second);
}

TEST_F(FixDependencies, LeavesTheGetPointsOfADestroyedTargetAlone) {
  Gadget& elsewhere = scene.CreateObject("Elsewhere").AddComponent<Gadget>();
  // Early's own object has no Gadget, so a normal fill would empty this point. Keeping the value
  // shows that a target marked for destruction is skipped.
  early->_gadget = &elsewhere;
  airlift::Destroy(early);  // requested: takes effect at the end of the frame
  bootstrap->FixDependencies({early});
  EXPECT_EQ(early->_gadget, &elsewhere);
}

// Uses a separate suite name because GoogleTest does not allow TEST and TEST_F in one suite, and
// FixDependencies is a fixture.
TEST(FixDependenciesBeforeStart, IsAnError) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("t");
  MonoDI& bootstrap = scene.CreateObject("Bootstrap").AddComponent<MonoDI>();
  Client& client = scene.CreateObject("C").AddComponent<Client>("c");
  // No frame has run, so there is no list to wire from yet.
  EXPECT_THROW(bootstrap.FixDependencies({&client}), std::logic_error);
}

// A failure in one component's OnInit or OnStart ends the whole pass; the frame loop logs it
// with the bootstrap's object name.
struct FailureCase {
  const char* name;
  bool inStart;
  // The failing component's own entry comes last, since Client records the phase before calling
  // the hook.
  Journal expected;
};

class Failures : public Injection, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, EndThePass) {
  airlift::LogCapture log;
  scene.CreateObject("Bootstrap").AddComponent<MonoDI>();
  Client& c1 = scene.CreateObject("One").AddComponent<Client>("c1");
  Client& bad = scene.CreateObject("Bad").AddComponent<Client>("bad");
  Client& c2 = scene.CreateObject("Two").AddComponent<Client>("c2");
  (GetParam().inStart ? bad.onStart : bad.onInit) = [] { throw std::runtime_error("bad failed"); };
  // The exception does not leave Frame; it ends up in the log, which is checked below.
  engine.Frame();
  EXPECT_EQ(journal, GetParam().expected);
  EXPECT_TRUE(c1._signalBus && c2._signalBus) << "filling is over before the first OnInit";
  EXPECT_TRUE(log.Contains("Bootstrap")) << "logged with the bootstrap's name";
  EXPECT_TRUE(log.Contains("bad failed"));

  journal.clear();
  GeneralInstaller installer;
  IInject* const targets[] = {&c1, &bad, &c2};
  // The hooks are still in place, so running the installer directly repeats the same sequence. The
  // empty object list does not matter here, because only the phases are compared.
  EXPECT_THROW(installer.Inject(targets, {}), std::runtime_error) << "the installer catches nothing";
  EXPECT_EQ(journal, GetParam().expected);
}

// A failure in OnInit stops before c2.init and before any start. A failure in OnStart comes after
// all three inits and leaves out c2.start.
INSTANTIATE_TEST_SUITE_P(
    Rules, Failures,
    ::testing::Values(FailureCase{"InOnInit", false, {"c1.init", "bad.init"}},
                      FailureCase{"InOnStart", true, {"c1.init", "bad.init", "c2.init", "c1.start", "bad.start"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Subscriptions reach the bus phase by phase: every OnInit's (in scene order), then every
// OnStart's, then those of components wired later. A signal fired inside the OnStart phase
// reaches only the OnInit subscribers and the OnStart subscribers before the firing component.
TEST_F(Injection, SubscriptionsFollowThePhases) {
  scene.CreateObject("Bootstrap").AddComponent<MonoDI>();
  std::string played;
  std::string loaded;
  auto subscribe = [&](Client& c, const std::string& phase) {
    // The tag is copied into both handlers, because they run long after this local is gone.
    const std::string tag = c.id + "." + phase + " ";
    c._signalBus->Sub<Structs::OnPlayLevel>([&played, tag](Structs::OnPlayLevel) { played += tag; });
    c._signalBus->Sub<Structs::OnLevelLoadSignal>([&loaded, tag](Structs::OnLevelLoadSignal) { loaded += tag; });
  };
  // The explicit return type matters: without it the lambda would return a copy instead of the
  // component in the scene.
  auto make = [&](const char* id, bool inInit, bool inStart) -> Client& {
    Client& c = scene.CreateObject(id).AddComponent<Client>(id);
    // Captures a copy of subscribe, so the hook stays valid after make returns; played and loaded
    // are still shared by reference.
    if (inInit) c.onInit = [&c, subscribe] { subscribe(c, "init"); };
    if (inStart) c.onStart = [&c, subscribe] { subscribe(c, "start"); };
    return c;
  };
  make("k1", false, true);
  make("k2", true, false);
  Client& k3 = make("k3", true, false);
  make("k4", true, true);
  // Fires in the middle of the OnStart phase: k1 has subscribed by then, while k4 has not reached
  // its OnStart.
  k3.onStart = [&k3] { k3._signalBus->Fire(Structs::OnLevelLoadSignal{1, 0}); };
  engine.Frame();
  Client& late = make("late", true, true);
  MonoDI::Instance->FixDependencies({&late});
  late._signalBus->Fire(Structs::OnPlayLevel{});

  // Fired after all the wiring, so this string is the full subscription order. k3 has no start
  // entry because its OnStart fires a signal instead of subscribing.
  EXPECT_EQ(played, "k2.init k3.init k4.init k1.start k4.start late.init late.start ");
  // k4.start and both subscriptions of "late" are missing, as they came after the signal and past
  // signals are not delivered again.
  EXPECT_EQ(loaded, "k2.init k3.init k4.init k1.start ");
}

TEST(Bootstrap, InstanceIsTheLastCreatedAndEmptiesWithItsScene) {
  Engine engine;
  Scene& first = engine.Scenes().CreateScene("first");
  MonoDI& a = first.CreateObject("A").AddComponent<MonoDI>();
  MonoDI& b = first.CreateObject("B").AddComponent<MonoDI>();
  EXPECT_EQ(MonoDI::Instance, &b);
  (void)a;
  // Creating the second scene replaces the first one and destroys its bootstraps, which is why
  // Instance empties before a new MonoDI exists.
  Scene& second = engine.Scenes().CreateScene("second");
  EXPECT_FALSE(MonoDI::Instance) << "the first scene is gone";
  MonoDI& c = second.CreateObject("C").AddComponent<MonoDI>();
  EXPECT_EQ(MonoDI::Instance, &c);
}

TEST(Bootstrap, IsRegisteredForSceneFiles) {
  // A scene file refers to a component by name, so the bootstrap has to be found under "MonoDI"
  // and be creatable from its type information.
  const airlift::TypeInfo* info = airlift::TypeRegistry::Instance().Find("MonoDI");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->CanCreate());
  EXPECT_EQ(info->Type(), std::type_index(typeid(MonoDI)));
}

}  // namespace
}  // namespace Template::Scripts::DI
