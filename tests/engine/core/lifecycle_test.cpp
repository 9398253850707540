#include <string>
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
  void Note(const char* what) {
    if (trace) trace->push_back(label + ":" + what);
  }
};

// Adds the probe with its trace set before it wakes, as a loader would.
Probe& AddProbe(SceneObject& object, Trace& trace, std::string label) {
  auto probe = std::make_unique<Probe>();
  probe->trace = &trace;
  probe->label = std::move(label);
  return static_cast<Probe&>(object.AddComponent(std::move(probe)));
}

TEST(Lifecycle, AwakeAndOnEnableAtOnceStartBeforeTheFirstUpdate) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  AddProbe(scene.CreateObject("a"), trace, "a");
  EXPECT_EQ(trace, (Trace{"a:Awake", "a:OnEnable"}));
  engine.Frame();
  EXPECT_EQ(trace, (Trace{"a:Awake", "a:OnEnable", "a:Start", "a:Update"}));
}

TEST(Lifecycle, InactiveObjectsWakeOnFirstActivationAndDisabledComponentsStillAwake) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& parent = scene.CreateObject("parent");
  parent.SetActive(false);
  SceneObject& child = parent.CreateChild("child");
  AddProbe(child, trace, "child");
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());

  auto disabled = std::make_unique<Probe>();
  disabled->trace = &trace;
  disabled->label = "off";
  disabled->SetEnabled(false);
  child.AddComponent(std::move(disabled));

  parent.SetActive(true);
  EXPECT_EQ(trace, (Trace{"child:Awake", "child:OnEnable", "off:Awake"}));
  trace.clear();
  parent.SetActive(false);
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
  a2.SetActive(false);

  EXPECT_EQ(scene.FindObjectsOfType<Probe>(), (std::vector<Probe*>{&pa, &pa1, &pb}));
  EXPECT_EQ(scene.FindObjectsOfType<Probe>(true), (std::vector<Probe*>{&pa, &pa1, &pa2, &pb}));
  EXPECT_EQ(scene.FindWithTag("Player"), &b);
  EXPECT_EQ(scene.Find("a/a1"), &a1);
  EXPECT_EQ(a.FindChild("a2"), &a2);
  EXPECT_EQ(a.FindChild("missing/x"), nullptr);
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

  object.SetParent(&parent, true);
  EXPECT_EQ(object.Parent(), &parent);
  const glm::vec3 p = object.GetTransform().Position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);

  parent.SetParent(&object);  // would make a cycle: refused
  EXPECT_EQ(parent.Parent(), nullptr);

  object.SetParent(nullptr, false);
  EXPECT_EQ(scene.Roots().size(), 2u);
}

}  // namespace
}  // namespace airlift
