// Set pieces at the end of the level: the collapse with its buzz, the falling objects, and
// demolition on a fast impact.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fx/demolishable.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/haptics.h"
#include "engine/render/mesh_renderer.h"
#include "game/level_objects/demolish.h"
#include "game/level_objects/falling_object.h"
#include "game/level_objects/i_handle_holder.h"
#include "game/level_objects/scene_destroy.h"
#include "tests/game/characters/level_fixture.h"

namespace airlift::testing {
namespace {

// Gives the engine a haptics service if it has none, so that the buzz can be counted without a
// device.
class DestructionTest : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    if (!harness.GetEngine().FindService<Haptics>()) harness.GetEngine().SetService(std::make_unique<Haptics>());
  }
  // The counter runs on for the life of the service, so a test takes a reading first and compares
  // differences.
  uint64_t Pulses() { return harness.GetEngine().FindService<Haptics>()->LightImpactCount(); }
};

TEST_F(DestructionTest, PiecesStayFrozenDuringPlayAndCollapseAfterTheDelayWithABuzz) {
  // Mass is checked straight after Build, so the tuning has to be set before it.
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  tuning->SceneObjectsMass = 2.5f;
  SceneObject& tower = Spawn("templates/collapsing_piece.json", {0, 0, 0});
  // One piece that had a body of its own, an inactive one, and a grandchild.
  SceneObject& own = scene->CreateObject("Own", &tower);
  own.GetTransform().SetPosition({2, 4, 0});
  own.AddComponent<BoxCollider>();
  auto& ownBody = own.AddComponent<RigidBody>();
  // A value unlike the others, to show that an existing body is reused: mass, gravity and the
  // kinematic flag are overwritten, but angular drag survives.
  ownBody.angularDrag = 3.0f;
  SceneObject& hidden = scene->CreateObject("Hidden", &tower);
  hidden.SetActive(false);
  // Hangs below Top, not directly below the tower. Only direct children become pieces, so this one
  // must end up without a body, while the inactive Hidden gets one.
  SceneObject& grandchild = scene->CreateObject("Grandchild", tower.FindChild("Top"));
  auto material = std::make_shared<PhysicsMaterial>();
  tower.FindChild("Base")->GetComponent<BoxCollider>()->material = material;
  // The ground is not part of the tower; sharing the material with it shows that the end of the
  // level clears colliders across the scene, not just those of the pieces.
  ground->GetComponent<BoxCollider>()->material = material;
  Build();
  auto& destroy = *tower.GetComponent<SceneDestroy>();
  // Four pieces come from the template, then Own and Hidden in the order they were added, which
  // puts Own's body at index 4.
  ASSERT_EQ(destroy.ObjectsToExplode().size(), 6u);
  EXPECT_EQ(destroy.ObjectsToExplode()[4].Get(), &ownBody);
  EXPECT_NE(hidden.GetComponent<RigidBody>(), nullptr);
  EXPECT_EQ(grandchild.GetComponent<RigidBody>(), nullptr);
  EXPECT_FLOAT_EQ(ownBody.angularDrag, 3.0f);
  for (const auto& body : destroy.ObjectsToExplode()) {
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    EXPECT_FLOAT_EQ(body->mass, 2.5f);
  }
  const glm::vec3 top = tower.FindChild("Top")->GetTransform().Position();
  harness.StepSeconds(2.0);
  EXPECT_LT(glm::distance(tower.FindChild("Top")->GetTransform().Position(), top), 1e-5f) << "frozen in play";

  const uint64_t before = Pulses();
  Finish();
  EXPECT_EQ(ground->GetComponent<BoxCollider>()->material, nullptr) << "every collider loses its material at once";
  EXPECT_EQ(tower.FindChild("Base")->GetComponent<BoxCollider>()->material, nullptr);
  // 0.95 s is just short of the 1 s delay, so the pieces must still be frozen and no pulse may
  // have come. The next 0.1 s carries the time past it to 1.05 s.
  harness.StepSeconds(0.95);
  EXPECT_TRUE(destroy.ObjectsToExplode()[0]->isKinematic);
  EXPECT_EQ(Pulses(), before);
  harness.StepSeconds(0.1);
  for (const auto& body : destroy.ObjectsToExplode()) {
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(body->drag, 0.2f);
  }
  harness.StepSeconds(1.5);
  const uint64_t buzz = Pulses() - before;
  // About 60 pulses are expected by now, with two either way allowed for frame timing.
  EXPECT_GE(buzz, 58u);
  EXPECT_LE(buzz, 62u);
  EXPECT_LT(own.GetTransform().Position().y, 1.0f) << "a piece held in the air came down";
  // Own hung in the air and must have dropped, but Top is only required not to have risen, give or
  // take a millimetre.
  EXPECT_LE(tower.FindChild("Top")->GetTransform().Position().y, top.y + 1e-3f);
}

TEST_F(DestructionTest, FallingObjectsTipOverAtOnceToTheirAbsoluteAttitude) {
  // The lamp starts turned by 40 and 10 degrees on other axes. The target is axis times angle,
  // (90, 0, 0), taken as an absolute attitude, so both starting turns must be gone at the end.
  SceneObject& lamp = Spawn("templates/falling_object.json", {0, 0, 0}, {0, 40, 10});
  auto& falling = *lamp.GetComponent<FallingObject>();
  SetField(falling, "_fallingAxis", {1, 0, 0});
  SetField(falling, "_angle", 90.0f);
  SetField(falling, "_fallingTimeInSeconds", 1.0f);
  Build();
  const glm::quat start = lamp.GetTransform().Rotation();
  const glm::quat target = QuatFromEuler({90, 0, 0});
  // Twice the arc cosine of the dot product is the angle between two rotations. The absolute value
  // is needed because a quaternion and its negative are the same attitude.
  const float total = glm::degrees(2.0f * std::acos(std::abs(glm::dot(start, target))));
  Finish();
  std::vector<float> left;
  // 66 frames cover the 1 s fall with a tenth to spare. Index 29 is the state after 30 frames,
  // halfway: in-cubic progress is 0.5 cubed, or 0.125, so about 87 percent of the turn is left,
  // above the 0.8 limit.
  for (int frame = 0; frame < 66; ++frame) {
    harness.Step();
    // Rounding can push the dot product slightly above 1, where the arc cosine is not a number;
    // the clamp prevents that.
    left.push_back(
        glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(lamp.GetTransform().Rotation(), target))))));
  }
  EXPECT_LT(left[0], total) << "begins in the frame of the end";
  // In-cubic: slow at first, fast at the end.
  EXPECT_GT(left[29], 0.8f * total);
  for (size_t i = 1; i < left.size(); ++i) EXPECT_LE(left[i], left[i - 1] + 1e-3f);
  EXPECT_LT(left.back(), 0.05f);
}

// The smallest handle holder: its answer is whatever the test puts in the field.
struct HeldHook final : Behaviour, IHandleHolder {
  bool held = false;
  bool WasAttached() const override { return held; }
};

class DemolishTest : public DestructionTest {
 protected:
  // The height is that of the crate's centre. With 0.8 m sides the lower face hangs 0.4 m below
  // it, so 2.9 leaves a drop of 2.5 m and 0.8 a drop of 0.4 m. The fields are set before the
  // caller runs Build.
  SceneObject& Crate(float height, float destroySpeed, bool spareWhileHeld = false) {
    SceneObject& crate = Spawn("templates/crate.json", {0, height, 0});
    crate.GetTransform().SetLocalScale({0.8f, 0.8f, 0.8f});
    auto& demolish = *crate.GetComponent<Demolish>();
    SetField(demolish, "_destroySpeed", destroySpeed);
    SetField(demolish, "_ifAttachedDontDestroy", spareWhileHeld);
    return crate;
  }
};

// Falling from height h it meets the ground at about sqrt(2 g h): 2.5 m gives 7 m/s.
TEST_F(DemolishTest, AFastImpactBreaksItIntoFragmentsThatAreDrawnAndCollide) {
  SceneObject& crate = Crate(2.9f, 5.0f);
  Build();
  // The reference turns false once the object is destroyed, which is how the loop sees the crate
  // go. The plain reference must not be used after that.
  Ref<SceneObject> whole(&crate);
  ASSERT_TRUE(harness.StepUntil([&] { return !whole; }, 120)) << "the crate went";
  std::vector<Ref<SceneObject>> fragments;
  for (const auto& root : scene->Roots()) {
    // Searching from position 0 and comparing with 0 is a prefix test. Fragments are looked for
    // among the scene's roots, since children of the crate would go with it.
    if (root->name.rfind("Crate fragment", 0) == 0) fragments.emplace_back(root.get());
  }
  ASSERT_GE(fragments.size(), 8u);
  for (const auto& fragment : fragments) {
    ASSERT_TRUE(fragment);
    EXPECT_NE(fragment->GetComponent<MeshRenderer>(), nullptr);
    const auto* box = fragment->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The unit box mesh is drawn at the object's scale: drawn and solid sizes agree, and a
    // piece is smaller than the 0.8 m crate it came from.
    const glm::vec3 drawn = fragment->GetTransform().LossyScale();
    // The collider's size is in local units, so it is multiplied by the object's scale to compare
    // it with the drawn size.
    const glm::vec3 solid = box->size * drawn;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(drawn[i], solid[i], 1e-4f);
      EXPECT_LT(drawn[i], 0.8f);
    }
  }
  harness.StepSeconds(2.0);
  for (const auto& fragment : fragments) {
    EXPECT_GT(fragment->GetTransform().Position().y, 0.0f) << "rests on the ground";
    EXPECT_LT(fragment->GetTransform().Position().y, 1.0f);
  }
}

TEST_F(DemolishTest, ASlowImpactLeavesItWhole) {
  // A 0.4 m drop ends at about 2.8 m/s, under the limit of 5, so the crate is still there and its
  // reference stays good for the checks below.
  SceneObject& crate = Crate(0.8f, 5.0f);
  Build();
  harness.StepSeconds(2.0);
  EXPECT_FALSE(crate.GetComponent<Demolishable>()->IsDemolished());
  EXPECT_TRUE(crate.ActiveSelf());
}

TEST_F(DemolishTest, AHookThatHoldsTheHandleSparesItOnlyWhenAskedTo) {
  // Both crates are held and fall equally fast; only the flag differs. They stand 6 m apart, and
  // the sign of x later tells which one survived.
  for (const bool spare : {true, false}) {
    SceneObject& crate = Crate(2.9f, 5.0f, spare);
    crate.GetTransform().SetPosition({spare ? -3.0f : 3.0f, 2.9f, 0});
    crate.AddComponent<HeldHook>().held = true;
  }
  Build();
  // The 2.5 m drop takes about 0.7 s, so both have landed well before this ends.
  harness.StepSeconds(1.5);
  const auto crates = harness.FindAll<Demolish>(true);
  ASSERT_EQ(crates.size(), 1u) << "only the spared crate is left";
  EXPECT_LT(crates[0]->GetTransform().Position().x, 0.0f);
}

}  // namespace
}  // namespace airlift::testing
