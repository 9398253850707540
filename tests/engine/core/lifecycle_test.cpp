/*
 * Checks when components wake, enable, start, disable and die, and that lookups and reparenting
 * respect the hierarchy. Simple cases use a probe that writes labelled callbacks to a trace which
 * outlives the engine. Two table-driven suites go further: components rearrange the scene from
 * inside their own Awake, OnDisable or OnDestroy, and the tests then count callbacks per object to
 * show that the walk over the tree neither skips nor repeats one.
 */
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace airlift {
namespace {

using Trace = std::vector<std::string>;

class Probe : public Behaviour {
 public:
  Trace* trace = nullptr;
  std::string label = "probe";
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // A probe without a trace stays silent. With one, the trace must outlive the engine, since
  // teardown calls OnDisable and OnDestroy as well.
  void Note(const char* what) {
    if (trace) trace->push_back(label + ":" + what);
  }
};

// Adds the probe with its trace set before it wakes, as a loader would.
Probe& AddProbe(SceneObject& object, Trace& trace, std::string label) {
  auto probe = std::make_unique<Probe>();
  probe->trace = &trace;
  probe->label = std::move(label);
  // The pointer has been moved away, so the probe is reached through the returned reference. The
  // downcast holds because the object was made as a Probe above.
  return static_cast<Probe&>(object.AddComponent(std::move(probe)));
}

TEST(Lifecycle, AwakeAndOnEnableAtOnceStartBeforeTheFirstUpdate) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  AddProbe(scene.CreateObject("a"), trace, "a");
  // Both callbacks ran inside AddComponent, before any frame, while Start and Update wait for
  // Frame.
  EXPECT_EQ(trace, (Trace{"a:Awake", "a:OnEnable"}));
  engine.Frame();
  EXPECT_EQ(trace, (Trace{"a:Awake", "a:OnEnable", "a:Start", "a:Update"}));
}

TEST(Lifecycle, InactiveObjectsWakeOnFirstActivationAndDisabledComponentsStillAwake) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& parent = scene.CreateObject("parent");
  // Deactivated before the child exists, so the child is never active in the hierarchy and its
  // probe has no chance to wake early.
  parent.SetActive(false);
  SceneObject& child = parent.CreateChild("child");
  AddProbe(child, trace, "child");
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());

  auto disabled = std::make_unique<Probe>();
  disabled->trace = &trace;
  disabled->label = "off";
  // Must come before AddComponent, so that the component is already disabled when it first wakes.
  disabled->SetEnabled(false);
  child.AddComponent(std::move(disabled));

  parent.SetActive(true);
  EXPECT_EQ(trace, (Trace{"child:Awake", "child:OnEnable", "off:Awake"}));
  trace.clear();
  parent.SetActive(false);
  // The disabled component never had OnEnable, so it gets no OnDisable either.
  EXPECT_EQ(trace, (Trace{"child:OnDisable"}));
}

TEST(Lifecycle, DestroyWaitsForStepEightAndRefsThenReadEmpty) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& root = scene.CreateObject("root");
  SceneObject& child = root.CreateChild("child");
  AddProbe(root, trace, "root");
  Probe& childProbe = AddProbe(child, trace, "child");
  // Gets Awake, OnEnable, Start and Update out of the way, so that the trace checked below holds
  // the destruction alone.
  engine.Frame();
  trace.clear();

  Ref<SceneObject> rootRef(&root);
  Ref<Probe> childRef(&childProbe);
  scene.Destroy(root);
  EXPECT_TRUE(rootRef) << "still alive until the frame applies destructions";
  EXPECT_TRUE(childRef);
  engine.Frame();
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(childRef);
  // No Update after the call; children go first.
  EXPECT_EQ(trace, (Trace{"child:OnDisable", "child:OnDestroy", "root:OnDisable", "root:OnDestroy"}));
}

TEST(Lifecycle, DestroyingAComponentLeavesTheObject) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& object = scene.CreateObject("o");
  Probe& probe = AddProbe(object, trace, "p");
  Ref<Probe> ref(&probe);
  Destroy(&probe);
  engine.Frame();
  EXPECT_FALSE(ref);
  // The lookup and the reference both stop finding the probe once the frame has applied the
  // destruction.
  EXPECT_EQ(object.GetComponent<Probe>(), nullptr);
  EXPECT_EQ(object.Components().size(), 1u);  // the transform stays

  LogCapture log;
  Destroy(&object.GetTransform());
  EXPECT_TRUE(log.Contains("a Transform cannot be destroyed"));
}

TEST(Lifecycle, SceneUnloadDestroysEverythingWithCallbacks) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("first");
  AddProbe(scene.CreateObject("a"), trace, "a");
  Ref<SceneObject> ref(scene.Roots().front().get());
  // Creating a scene unloads the one before it at once: the callbacks arrive without a frame,
  // which is also why the trace has no Start.
  engine.Scenes().CreateScene("second");
  EXPECT_FALSE(ref);
  EXPECT_EQ(trace, (Trace{"a:Awake", "a:OnEnable", "a:OnDisable", "a:OnDestroy"}));
}

TEST(Lifecycle, LookupsFollowHierarchyOrderAndRespectActivation) {
  Trace trace;  // outlives the engine, whose teardown still reports
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& a = scene.CreateObject("a");
  SceneObject& a1 = a.CreateChild("a1");
  SceneObject& a2 = a.CreateChild("a2");
  SceneObject& b = scene.CreateObject("b");
  Probe& pa = AddProbe(a, trace, "a");
  Probe& pa1 = AddProbe(a1, trace, "a1");
  Probe& pa2 = AddProbe(a2, trace, "a2");
  Probe& pb = AddProbe(b, trace, "b");
  b.tag = "Player";
  // Deactivated after its probe was added, so the probe is awake but left out of the plain search;
  // passing true brings it back in hierarchy order.
  a2.SetActive(false);

  EXPECT_EQ(scene.FindObjectsOfType<Probe>(), (std::vector<Probe*>{&pa, &pa1, &pb}));
  EXPECT_EQ(scene.FindObjectsOfType<Probe>(true), (std::vector<Probe*>{&pa, &pa1, &pa2, &pb}));
  EXPECT_EQ(scene.FindWithTag("Player"), &b);
  EXPECT_EQ(scene.Find("a/a1"), &a1);
  // A lookup by name still finds the inactive child; activation matters to the type search above.
  EXPECT_EQ(a.FindChild("a2"), &a2);
  EXPECT_EQ(a.FindChild("missing/x"), nullptr);
  // The search starts at the object itself, so a1 finds its own probe and not the one on its
  // parent.
  EXPECT_EQ(a1.GetComponentInParent<Probe>(), &pa1);
  EXPECT_EQ(a1.PathName(), "a/a1");
}

TEST(Lifecycle, ReparentingKeepsTheWorldPoseAndRefusesCycles) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& parent = scene.CreateObject("parent");
  parent.GetTransform().SetLocalPosition({10, 0, 0});
  parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
  SceneObject& object = scene.CreateObject("object");
  object.GetTransform().SetLocalPosition({1, 2, 3});

  // With true the world pose is kept: the object stays at (1, 2, 3), and its local position is
  // worked out again from the offset (-9, 2, 3) and the parent's quarter turn. That arithmetic is
  // why the checks below allow a small error.
  object.SetParent(&parent, true);
  EXPECT_EQ(object.Parent(), &parent);
  const glm::vec3 p = object.GetTransform().Position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);

  parent.SetParent(&object);  // would make a cycle: refused
  EXPECT_EQ(parent.Parent(), nullptr);

  // A null parent makes the object a root again, next to the former parent, hence two roots.
  object.SetParent(nullptr, false);
  EXPECT_EQ(scene.Roots().size(), 2u);
}

// Counts its wake-up callbacks and runs an action in Awake, as a component that rearranges the
// scene while it wakes.
class Waker : public Behaviour {
 public:
  std::function<void()> onAwake;
  int awakeCount = 0;
  int enableCount = 0;
  void Awake() override {
    // Counted before the action runs, so the count is right whatever the action does to the tree.
    ++awakeCount;
    if (onAwake) onAwake();
  }
  void OnEnable() override { ++enableCount; }
};

// The tree below, a Waker on each object; `Top` is the scene's root level (the scene wakes with
// Run) or an inactive holder (it wakes with SetActive).
//   R0 (A, B, C (C1)), R1, R2
struct WakeTree {
  Scene& scene;
  // Refs rather than pointers, so an entry reads as empty once its object has been deleted.
  std::map<std::string, Ref<SceneObject>> objects;
  std::map<std::string, Ref<Waker>> wakers;

  SceneObject& operator[](const std::string& name) { return *objects.at(name); }
  Waker& W(const std::string& name) { return *wakers.at(name); }
  // A null parent creates a root. Also called from inside an Awake, when the tree is already
  // waking; the maps are filled after AddComponent, so the new object cannot be looked up here
  // during its own wake-up.
  SceneObject& Add(const std::string& name, SceneObject* parent) {
    SceneObject& o = parent ? parent->CreateChild(name) : scene.CreateObject(name);
    wakers[name] = &o.AddComponent<Waker>();
    objects[name] = &o;
    return o;
  }
};

struct WakeCase {
  const char* name;
  const char* who;  // whose Awake acts
  std::function<void(WakeTree&)> act;
  // One digit per object: "1101111" says that B alone stayed asleep. New and Later, where added,
  // supply an eighth and a ninth digit.
  const char* expected;  // awake counts of R0 A B C C1 R1 R2, then New if it exists
};

// Lets a failure message show the case by name.
std::ostream& operator<<(std::ostream& out, const WakeCase& c) { return out << c.name; }

// A change counts only for objects the walk has not reached. Destroying B from A's Awake leaves B
// at 0, while destroying A from C's Awake leaves A at 1, because it woke earlier. Deactivating C
// from A's Awake also holds back C1 below it, which gives "1110011".
const WakeCase kWakeCases[] = {
    {"ReparentsAnEarlierSibling", "B", [](WakeTree& t) { t["A"].SetParent(&t["R2"]); }, "1111111"},
    {"ReparentsItself", "B", [](WakeTree& t) { t["B"].SetParent(&t["R1"]); }, "1111111"},
    {"MovesAnEarlierTopLevelObjectBelowItself", "R1", [](WakeTree& t) { t["R0"].SetParent(&t["R1"]); }, "1111111"},
    {"MovesALaterObjectBelowAnEarlierOne", "B", [](WakeTree& t) { t["C1"].SetParent(&t["A"]); }, "1111111"},
    {"AddsChildren", "A",
     [](WakeTree& t) {
       // New goes below the object that is waking right now, Later below one the walk has yet to
       // reach; both must wake once.
       t.Add("New", &t["A"]);
       t.Add("Later", &t["C"]);
     },
     "111111111"},
    {"DestroysALaterSibling", "A", [](WakeTree& t) { t.scene.Destroy(t["B"]); }, "1101111"},
    {"DestroysAnEarlierSibling", "C", [](WakeTree& t) { t.scene.Destroy(t["A"]); }, "1111111"},
    {"DeactivatesALaterSibling", "A", [](WakeTree& t) { t["C"].SetActive(false); }, "1110011"},
};

class WakeWalk : public ::testing::TestWithParam<std::tuple<WakeCase, bool>> {};

// Every object in place when the walk reaches it wakes exactly once, whatever the Awake
// callbacks before it moved, added or destroyed.
TEST_P(WakeWalk, EveryObjectWakesOnceWhateverAwakeRearranges) {
  const auto& [c, byActivation] = GetParam();
  Engine engine;
  // A scene built directly does not wake its components until Run, so the tree can be put together
  // first. CreateScene returns one that is already running, and there the inactive holder does the
  // same job.
  Scene built(engine, "built");
  Scene& scene = byActivation ? engine.Scenes().CreateScene("running") : built;
  SceneObject* holder = nullptr;
  if (byActivation) {
    holder = &scene.CreateObject("Holder");
    holder->SetActive(false);
  }
  WakeTree t{scene, {}};
  SceneObject& r0 = t.Add("R0", holder);
  t.Add("A", &r0);
  t.Add("B", &r0);
  SceneObject& cObject = t.Add("C", &r0);
  t.Add("C1", &cObject);
  t.Add("R1", holder);
  t.Add("R2", holder);
  // Set once the whole tree stands, because the action looks up objects by name. It captures the
  // tree by reference, so the tree must live until the wake-up below is over.
  t.W(c.who).onAwake = [&t, act = c.act] { act(t); };

  if (byActivation) {
    holder->SetActive(true);
  } else {
    scene.Run();
  }
  std::string counts;
  std::string enables;
  for (const char* name : {"R0", "A", "B", "C", "C1", "R1", "R2", "New", "Later"}) {
    // Skips names that this case never added. Objects destroyed by an action can still be read
    // here, since no frame has run to apply the destruction.
    if (!t.objects.count(name)) continue;
    counts += std::to_string(t.W(name).awakeCount);
    enables += std::to_string(t.W(name).enableCount);
  }
  EXPECT_EQ(counts, c.expected);
  // OnEnable must match Awake digit for digit: an object that stayed asleep was not enabled
  // either.
  EXPECT_EQ(enables, c.expected);
}

// Eight cases, each with both ways of waking, make sixteen tests; the suffix keeps their names
// unique.
INSTANTIATE_TEST_SUITE_P(Cases, WakeWalk, ::testing::Combine(::testing::ValuesIn(kWakeCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_OnActivation" : "_OnRun");
                         });

// Counts its destruction callbacks and runs an action in one of them, as a component that
// rearranges the scene as it goes.
class Mourner : public Behaviour {
 public:
  std::function<void()> onDisable, onDestroy;
  // The counters live outside the component because they are read after it has been deleted. Both
  // pointers must be set before any callback, as they are used unchecked.
  int* disables = nullptr;
  int* destroys = nullptr;
  void OnDisable() override {
    ++*disables;
    // The action is taken out of the member before it runs, so it runs at most once, and the local
    // copy stays alive whatever happens to the component meanwhile.
    if (auto f = std::exchange(onDisable, nullptr)) f();
  }
  void OnDestroy() override {
    ++*destroys;
    if (auto f = std::exchange(onDestroy, nullptr)) f();
  }
};

struct DestroyCase {
  const char* name;
  const char* who;     // whose callback acts
  bool inOnDisable;    // else in OnDestroy
  const char* moved;   // the object it moves
  const char* to;      // below this object
};

std::ostream& operator<<(std::ostream& out, const DestroyCase& c) { return out << c.name; }

// P (A, B, C) is destroyed; Q stands apart. Every object that was in P's tree, or moved into it,
// hears OnDisable and OnDestroy once and is deleted, wherever the callbacks put it.
const DestroyCase kDestroyCases[] = {
    {"OnDestroyMovesAnEarlierSiblingOut", "B", false, "A", "Q"},
    {"OnDisableMovesAnEarlierSiblingOut", "B", true, "A", "Q"},
    {"OnDestroyMovesALaterSiblingOut", "A", false, "C", "Q"},
    {"OnDestroyMovesItselfOut", "A", false, "A", "Q"},
    {"LastChildMovesTheFirstOut", "C", false, "A", "Q"},
    {"OnDestroyMovesAnOutsideObjectIn", "A", false, "Q", "C"},
};

class DestroyWalk : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(DestroyWalk, EveryObjectOfTheTreeHearsItsCallbacksOnceAndIsDeleted) {
  const DestroyCase& c = GetParam();
  std::map<std::string, int> disables, destroys;  // outlive the engine, which ends Q
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& p = scene.CreateObject("P");
  std::map<std::string, Ref<SceneObject>> objects{{"P", &p}, {"Q", &scene.CreateObject("Q")}};
  for (const char* name : {"A", "B", "C"}) objects[name] = &p.CreateChild(name);
  std::map<std::string, Ref<Mourner>> mourners;
  for (auto& [name, object] : objects) {
    Mourner& m = object->AddComponent<Mourner>();
    // Elements of a std::map stay where they are when others are inserted, so these addresses
    // remain good as the loop adds more names.
    m.disables = &disables[name];
    m.destroys = &destroys[name];
    mourners[name] = &m;
  }
  // Looks the objects up when the callback fires, not now, so it works on the tree as the
  // destruction walk has left it by then.
  auto act = [&] { objects.at(c.moved)->SetParent(objects.at(c.to).Get()); };
  (c.inOnDisable ? mourners.at(c.who)->onDisable : mourners.at(c.who)->onDestroy) = act;

  scene.Destroy(p);
  // Applies the queue directly, so nothing else that a frame does can affect the counts.
  scene.ApplyDestructions();
  // Q dies only where it is the object moved, below C, which is itself going. Where A or C moves
  // below Q instead, Q survives and the moved object is still deleted: A reads 1, 1 and an empty
  // reference, Q reads 0, 0 and a live one.
  const bool qJoins = std::string(c.moved) == "Q";
  for (const char* name : {"P", "A", "B", "C", "Q"}) {
    const bool dies = std::string(name) != "Q" || qJoins;
    EXPECT_EQ(disables[name], dies ? 1 : 0) << name;
    EXPECT_EQ(destroys[name], dies ? 1 : 0) << name;
    EXPECT_EQ(static_cast<bool>(objects.at(name)), !dies) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyWalk, ::testing::ValuesIn(kDestroyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace airlift
