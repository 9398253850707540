// The bot on the harness: its two skeletons bound to one model, the spine lean, the speed cap,
// the first-bot rule, the end-of-level drop of an unattached bot and the freeing of an attached
// one onto its rope, as the rope's checker does it.
#include "game/characters/bot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "game/characters/attachable_object.h"
#include "game/characters/connect_via_joint_on_finish.h"
#include "game/characters/helicopter.h"
#include "tests/game/characters/level_fixture.h"

namespace airlift::testing {
namespace {

float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

// A point fixed on a body, where the physics world has that body now (a kinematic body's
// Transform may already be a step ahead of it).
glm::vec3 OnBody(const RigidBody& body, glm::vec3 local) { return body.Position() + body.Rotation() * local; }

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What the rope's checker does to a bot at the end of the level, in its order; `rope` stands
// in for the rope: a ball joint holding the main body under the helicopter.
void FreeOnRope(SceneHarness& harness, Bot& bot, RigidBody* hangFrom, glm::vec3 hangPoint, float finalBotDrag = 0.0f) {
  bot.SyncRagdolls();
  bot.Owner().SetParent(nullptr);
  if (AttachableObject* attach = bot.ReturnAttachableObject()) {
    for (auto* hinge : attach->Owner().GetComponents<HingeJoint>()) Destroy(hinge);
    if (auto* body = attach->Owner().GetComponent<RigidBody>()) Destroy(body);
    // Without its body, its collider would join the main body's, inside the ragdoll's chest.
    for (auto* collider : attach->Owner().GetComponents<Collider>()) collider->SetEnabled(false);
    attach->SetEnabled(false);
  }
  bot.MainRigidbody()->drag = finalBotDrag;
  bot.EnableRigidbody(true);
  bot.DisableKinematicBones();
  bot.DisableOldRagdoll();
  bot.EnableRagdoll();
  harness.Step();
  auto& rope = bot.Owner().AddComponent<ConfigurableJoint>();
  rope.xMotion = rope.yMotion = rope.zMotion = ConfigurableJointMotion::Locked;
  rope.anchor = bot.GetTransform().InverseTransformPoint(hangPoint);
  rope.connectedBody = hangFrom;
  if (auto* connect = bot.Owner().GetComponentInChildren<ConnectViaJointOnFinish>()) connect->AttachRigidbodyToJoint();
}

class BotTest : public LevelFixture {
 protected:
  Bot& SpawnBot(glm::vec3 at) {
    SceneObject& object = Spawn("templates/bot.json", at);
    Bot* bot = object.GetComponent<Bot>();
    EXPECT_NE(bot, nullptr);
    return *bot;
  }
  static SkinnedMeshRenderer& Body(Bot& bot) {
    return *bot.Owner().FindChild("Body")->GetComponent<SkinnedMeshRenderer>();
  }
  // Lowest point of the ragdoll's bones' colliders, roughly: bone origins less a limb radius.
};

TEST_F(BotTest, BothSkeletonsAreBoundByNameAndTheModelFollowsTheHangingRig) {
  Bot& bot = SpawnBot({0, 0, 0});
  Build();
  const auto& rig = bot.HangingRigBones();
  const auto& ragdoll = bot.RagdollBones();
  ASSERT_EQ(rig.size(), 7u);
  ASSERT_EQ(ragdoll.size(), 7u);
  const char* names[] = {"Hips", "Chest", "Head", "ArmL", "ArmR", "LegL", "LegR"};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(rig[i]->Owner().name, names[i]);
    EXPECT_EQ(ragdoll[i]->Owner().name, names[i]);
    EXPECT_TRUE(rig[i]->Owner().IsDescendantOf(*bot.HangingRigRoot()));
    EXPECT_TRUE(ragdoll[i]->Owner().IsDescendantOf(*bot.RagdollRoot()));
  }
  EXPECT_TRUE(bot.IsBot());
  EXPECT_FALSE(bot.IsAttached());
  for (const char* part : {"Body", "Shirt", "Pants"}) {
    const auto& mesh = *bot.Owner().FindChild(part)->GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(mesh.bones[1].Get(), rig[1].Get()) << part;
    EXPECT_EQ(mesh.rootBone.Get(), &bot.HangingRigRoot()->GetTransform()) << part;
  }
  // The hand marker sits in the rig at the raised right hand, and the spine is the chest.
  ASSERT_NE(bot.ReturnHand(), nullptr);
  EXPECT_TRUE(bot.ReturnHand()->Owner().IsDescendantOf(*bot.HangingRigRoot()));
  EXPECT_GT(bot.ReturnInitialBallPos().y, 1.8f);
  EXPECT_EQ(bot.Spine(), rig[1].Get());
}

TEST_F(BotTest, TheRigHoldsStillWhileTheLevelIsPlayed) {
  Bot& bot = SpawnBot({0, 1.0f, 0});
  Build();
  const glm::vec3 hand = bot.ReturnInitialBallPos();
  const glm::vec3 root = bot.GetTransform().Position();
  harness.StepSeconds(3.0);
  EXPECT_LT(glm::distance(bot.ReturnInitialBallPos(), hand), 1e-4f);
  EXPECT_LT(glm::distance(bot.GetTransform().Position(), root), 1e-4f);
  // The ragdoll waits jointed to the main body, without drifting off.
  for (const auto& bone : bot.RagdollBones()) EXPECT_LT(glm::distance(bone->Position(), root), 2.0f);
}

TEST_F(BotTest, TheSpineLeansAtMostThreeDegreesFromRestAndEasesBack) {
  Bot& bot = SpawnBot({0, 0, 0});
  Build();
  Transform& spine = *bot.Spine();
  const glm::quat rest = spine.Rotation();
  struct Case {
    float asked, expected;
  };
  for (const Case c : {Case{5, 3}, Case{-7.5f, -3}, Case{1.2f, 1.2f}, Case{1.2f, 1.2f}, Case{0, 0}}) {
    bot.RotateSpine(c.asked);
    EXPECT_NEAR(AngleBetween(spine.Rotation(), rest), std::abs(c.expected), 0.01f) << c.asked;
  }
  bot.RotateSpine(-3);
  bot.ReturnSpineToInitialRotation();
  std::vector<float> angles;
  for (int i = 0; i < 66; ++i) {
    harness.Step();
    angles.push_back(AngleBetween(spine.Rotation(), rest));
  }
  for (size_t i = 1; i < angles.size(); ++i) EXPECT_LE(angles[i], angles[i - 1] + 1e-4f) << i;
  EXPECT_GT(angles[25], 0.05f);  // still on its way half a second in
  EXPECT_LT(angles.back(), 0.01f);

  // The throw's recoil nudges the chest a few centimetres along x and the return brings it back.
  const glm::vec3 before = spine.LocalPosition();
  bot.Push(-1);
  EXPECT_NEAR(glm::distance(spine.LocalPosition(), before + glm::vec3(Bot::PushDistance, 0, 0)), 0.0f, 1e-5f);
  bot.ReturnSpineToInitialRotation();
  harness.Step(70);
  EXPECT_LT(glm::distance(spine.LocalPosition(), before), 1e-4f);
}

TEST_F(BotTest, TheFirstBotStartsAttachedOnlyWhenTheRopeStartsAtABot) {
  struct Case {
    bool fromHeli, firstBot, attached;
  };
  for (const Case c : {Case{true, true, false}, Case{false, true, true}, Case{false, false, false}}) {
    SceneHarness own;
    Scene& level = own.NewScene();
    SceneObject& bootstrap = level.CreateObject("Bootstrap");
    bootstrap.AddComponent<Template::Scripts::DI::MonoDI>();
    level.CreateObject("Level", &bootstrap).AddComponent<GameController>()._createRopeFromHeli = c.fromHeli;
    LoadResult result;
    SceneObject& object = Instantiate(*own.GetRuntime().Assets().LoadTemplate("templates/bot.json", result), level);
    Bot& bot = *object.GetComponent<Bot>();
    SetField(bot, "_firstBot", c.firstBot);
    own.Step();
    EXPECT_EQ(bot.IsAttached(), c.attached) << c.fromHeli << c.firstBot;
  }
}

// An attached bot moving faster than 6 m/s is stopped; at 6 exactly, or unattached, it keeps
// its speed. A bare bot (one body, no skeletons) shows the cap alone.
TEST_F(BotTest, AnAttachedBotIsStoppedAboveItsSpeedCap) {
  SceneObject& object = scene->CreateObject("Bare Bot");
  auto& body = object.AddComponent<RigidBody>();
  body.useGravity = false;
  Bot& bot = object.AddComponent<Bot>();
  Build();
  EXPECT_TRUE(harness.Log().Contains("_skinnedMeshes names no skinned mesh"));
  struct Case {
    bool attached;
    float speed;
    bool stopped;
  };
  for (const Case c :
       {Case{true, 6.0f, false}, Case{true, 6.01f, true}, Case{false, 9.0f, false}, Case{true, 5.0f, false}}) {
    bot.SetIsAttached(c.attached);
    body.SetVelocity({0, 0, c.speed});
    harness.Step();
    EXPECT_NEAR(glm::length(body.Velocity()), c.stopped ? 0.0f : c.speed, 1e-3f) << c.attached << " " << c.speed;
  }
}

// A bot holding the handle as a level places it, a crate beside it and one whose side reaches
// into its leg: at load nothing is thrown about. The hidden ragdoll waits out of the world (it
// used to hang there, and the handle in the hand threw its arm out at 14 m/s and its limbs
// nudged the crate beside it); the crate placed into the leg is eased out at a walking pace
// (it used to be demolished by the push).
TEST_F(BotTest, NothingAroundAWaitingBotIsThrownAboutAtLoad) {
  Bot& bot = SpawnBot({0, 0, 0});
  // The handle as a level places it at the first bot's hand: held, on the ragdoll layer.
  SceneObject& handle = scene->CreateObject("Handle");
  handle.layer = bot.Owner().layer;
  handle.GetTransform().SetPosition({0.3f, 1.2f, 0});
  handle.AddComponent<SphereCollider>().radius = 0.16f;
  RigidBody& held = handle.AddComponent<RigidBody>();
  held.isKinematic = true;
  held.useGravity = false;
  SceneObject& beside = Spawn("templates/crate.json", {0.7f, 0.4f, 0});
  Bot& other = SpawnBot({10, 0, 0});
  SceneObject& into = Spawn("templates/crate.json", {10.55f, 0.4f, 0});
  const Ref<SceneObject> besideAlive(&beside), intoAlive(&into);
  Build();
  EXPECT_FALSE(bot.RagdollRoot()->ActiveSelf());
  RigidBody* eased = into.GetComponent<RigidBody>();
  float fastest = 0.0f, fastestEased = 0.0f, tilt = 0.0f;
  std::string which;
  for (int frame = 0; frame < 90 && besideAlive && intoAlive; ++frame) {
    harness.Step();
    for (RigidBody* body : scene->FindObjectsOfType<RigidBody>()) {
      const float speed = glm::length(body->Velocity());
      if (body == eased) {
        fastestEased = std::max(fastestEased, speed);
      } else if (speed > fastest) {
        fastest = speed;
        which = body->Owner().PathName();
      }
    }
    for (SceneObject* crate : {&beside, &into}) {
      tilt = std::max(tilt, AngleBetween(crate->GetTransform().Rotation(), glm::quat(1, 0, 0, 0)));
    }
  }
  ASSERT_TRUE(besideAlive && intoAlive) << "a crate was demolished";
  EXPECT_LT(fastest, 0.05f) << which;
  EXPECT_LT(fastestEased, 0.6f);
  EXPECT_LT(tilt, 2.0f);
  EXPECT_NEAR(beside.GetTransform().Position().x, 0.7f, 1e-3f);
  // Its side started 4.5 cm inside the leg.
  EXPECT_GT(into.GetTransform().Position().x, 10.59f) << "out of the leg";
  EXPECT_FALSE(other.RagdollRoot()->ActiveSelf());
}

// The ragdoll enters the world when it takes over, its joints built where its bones are: it
// starts at rest and sags under gravity from the main body, with no snap.
TEST_F(BotTest, TheRagdollTakesOverAtRest) {
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  Bot& bot = SpawnBot({0, 1.2f, 0});
  Build();
  const auto bones = bot.RagdollBones();
  SceneObject& ragdoll = *bot.RagdollRoot();
  RigidBody& main = *bot.MainRigidbody();  // the Bot component goes when it drops
  Finish(false);
  ASSERT_FALSE(ragdoll.ActiveSelf());
  ASSERT_TRUE(harness.StepUntil([&] { return ragdoll.ActiveSelf(); }, 120));
  float fastest = 0.0f;
  std::string which;
  // From the switch to the drop the main body is still held.
  for (int frame = 0; frame < 5; ++frame) {
    harness.Step();
    ASSERT_TRUE(main.isKinematic) << "dropped at frame " << frame;
    for (const auto& bone : bones) {
      const float speed = glm::length(bone->Owner().GetComponent<RigidBody>()->Velocity());
      if (speed > fastest) which = bone->Owner().name + " frame " + std::to_string(frame);
      fastest = std::max(fastest, speed);
    }
  }
  // Free fall for those frames would reach 0.8 m/s; the limbs swing down from the joints.
  EXPECT_LT(fastest, 1.5f) << which;
}

TEST_F(BotTest, UnattachedBotsSwitchToTheRagdollAndDropAfterTheExplosionDelay) {
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  Bot& bot = SpawnBot({0, 1.2f, 0});
  SceneObject& botObject = bot.Owner();
  Ref<Bot> alive(&bot);
  Build();
  SkinnedMeshRenderer& body = Body(bot);
  RigidBody& main = *bot.MainRigidbody();
  SceneObject* rig = bot.HangingRigRoot();
  Transform* ragdollRoot = &bot.RagdollRoot()->GetTransform();
  const auto ragdollBones = bot.RagdollBones();
  const double start = Now();
  Finish(false);
  double switched = -1, dropped = -1;
  float fastest = 0.0f;
  for (int frame = 0; frame < 60 * 5; ++frame) {
    harness.Step();
    if (switched < 0 && body.rootBone.Get() == ragdollRoot) switched = Now() - start;
    if (dropped < 0 && !main.isKinematic) dropped = Now() - start;
    for (const auto& bone : ragdollBones) {
      ASSERT_TRUE(Finite(bone->Position()));
      if (auto* b = bone->Owner().GetComponent<RigidBody>()) fastest = std::max(fastest, glm::length(b->Velocity()));
    }
  }
  EXPECT_GE(switched, 1.1 - 1e-6);
  EXPECT_LE(switched, 1.1 + kFrame + 1e-6);
  EXPECT_GE(dropped, 1.2 - 1e-6);
  EXPECT_LE(dropped, 1.2 + kFrame + 1e-6);
  EXPECT_FALSE(alive) << "the Bot component goes when it drops";
  EXPECT_FALSE(rig->ActiveSelf());
  EXPECT_TRUE(main.useGravity);
  // A fall of about a metre: nothing flies off, nothing sinks into the ground.
  EXPECT_LT(fastest, 9.0f);
  for (const auto& bone : ragdollBones) EXPECT_GT(bone->Position().y, -0.02f) << bone->Owner().name;
  EXPECT_LT(ragdollBones[0]->Position().y, 0.6f) << "the hips came down to the ground";
  EXPECT_LT(glm::length(glm::vec2(ragdollBones[0]->Position().x, ragdollBones[0]->Position().z)), 1.5f)
      << "and stayed near where the bot stood";
  EXPECT_EQ(&botObject, &ragdollRoot->Owner().Parent()->GetTransform().Owner());
}

TEST_F(BotTest, AnAttachedBotIsLeftAloneByTheEndOfTheLevelAndFreedOntoItsRope) {
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  SceneObject& heli = Spawn("templates/helicopter.json", {0, 6, 0});
  Bot& bot = SpawnBot({0, 1.5f, 0});
  Build();
  bot.SetIsAttached(true);
  SkinnedMeshRenderer& body = Body(bot);
  Finish();
  harness.StepSeconds(1.3);
  EXPECT_EQ(body.rootBone.Get(), &bot.HangingRigRoot()->GetTransform()) << "still in its rig";
  EXPECT_TRUE(bot.MainRigidbody()->isKinematic);

  // The checker's turn comes: the bot hangs on its rope as a ragdoll.
  RigidBody* heliBody = heli.FindChild("Body")->GetComponent<RigidBody>();
  const glm::vec3 hangPoint = heli.FindChild("Body/RopeAnchor")->GetTransform().Position();
  FreeOnRope(harness, bot, heliBody, hangPoint);
  harness.Step();
  EXPECT_EQ(body.rootBone.Get(), &bot.RagdollRoot()->GetTransform());
  EXPECT_EQ(body.bones[0].Get(), bot.RagdollBones()[0].Get());
  EXPECT_FALSE(bot.HangingRigRoot()->ActiveSelf());
  EXPECT_EQ(bot.ReturnAttachableObject()->Owner().GetComponent<RigidBody>(), nullptr);
  const Joint* rope = bot.Owner().GetComponent<ConfigurableJoint>();
  float lowestHips = 1e9f, firstGap = 0.0f;
  for (int frame = 0; frame < 90; ++frame) {  // until just before the helicopter leaves
    harness.Step();
    const glm::vec3 hips = bot.RagdollBones()[0]->Position();
    ASSERT_TRUE(Finite(hips));
    lowestHips = std::min(lowestHips, hips.y);
    // The rope holds: its two ends keep their distance (the helicopter bobs meanwhile; the
    // first frame's distance is the bob of the step it was built in).
    const float gap =
        glm::distance(OnBody(*bot.MainRigidbody(), rope->anchor), OnBody(*heliBody, rope->connectedAnchor));
    if (frame == 0) firstGap = gap;
    // 2 cm: a kinematic body moved by its Transform carries no velocity into the joint solver,
    // so the bobbing helicopter's end trails by up to a centimetre or so.
    EXPECT_LT(std::abs(gap - firstGap), 0.02f) << frame;
  }
  // Hanging under the anchor, not lying on the ground below it.
  EXPECT_GT(lowestHips, 0.5f);
  EXPECT_LT(bot.RagdollBones()[2]->Position().y, hangPoint.y - 0.3f);
}

// Four bots on ropes under the helicopter, one below the other, freed as ragdolls and carried
// away for ten seconds at up to HeliSpeed.
TEST_F(BotTest, AChainOfFourRagdollsStaysTogetherWhileTheHelicopterFliesAway) {
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  tuning->HeliSpeed = 10.0f;
  tuning->FinalBotDrag = 0.5f;
  SceneObject& heli = Spawn("templates/helicopter.json", {0, 14, 0});
  std::vector<Bot*> bots;
  for (int i = 0; i < 4; ++i) bots.push_back(&SpawnBot({0.3f * i, 11.2f - 2.6f * i, 0}));
  Build();
  RigidBody* above = heli.FindChild("Body")->GetComponent<RigidBody>();
  glm::vec3 hangPoint = heli.FindChild("Body/RopeAnchor")->GetTransform().Position();
  for (Bot* bot : bots) {
    bot->SetIsAttached(true);
    FreeOnRope(harness, *bot, above, hangPoint, tuning->FinalBotDrag);
    // The next rope starts where this one ended: at the bot's attachment point, on its main body.
    above = bot->MainRigidbody();
    hangPoint = bot->ReturnAttachableObject()->GetTransform().Position();
  }
  harness.Step();
  // Every joint of the chain, with the point on its connected body that it must stay on.
  struct Tie {
    Joint* joint;
    glm::vec3 onConnected;
  };
  std::vector<Tie> ties;
  std::vector<RigidBody*> bodies;
  for (Bot* bot : bots) {
    for (Joint* joint : bot->Owner().GetComponentsInChildren<Joint>()) {
      RigidBody* connected = joint->connectedBody.Get();
      // Where the joint was built to hold its own anchor: the connected anchor it chose.
      ties.push_back({joint, connected ? joint->connectedAnchor : OnBody(*joint->Body(), joint->anchor)});
    }
    for (RigidBody* body : bot->Owner().GetComponentsInChildren<RigidBody>()) bodies.push_back(body);
  }
  ASSERT_GE(ties.size(), 4u * 7u);
  Finish();
  auto* helicopter = heli.GetComponent<Helicopter>();
  float worstGap = 0.0f, worstExcess = -1e9f;
  std::string worst;
  harness.StepSeconds(3.0);
  for (int frame = 0; frame < 600; ++frame) {
    harness.Step();
    const float heliSpeed = glm::length(helicopter->FlyDirection()) * helicopter->FlySpeed();
    for (const Tie& tie : ties) {
      RigidBody* connected = tie.joint->connectedBody.Get();
      const glm::vec3 own = OnBody(*tie.joint->Body(), tie.joint->anchor);
      const glm::vec3 other = connected ? OnBody(*connected, tie.onConnected) : tie.onConnected;
      ASSERT_TRUE(Finite(own)) << tie.joint->Owner().PathName();
      if (glm::distance(own, other) > worstGap)
        worst = tie.joint->Owner().PathName() + " frame " + std::to_string(frame) + " connected " +
                (connected ? connected->Owner().PathName() : std::string("world"));
      worstGap = std::max(worstGap, glm::distance(own, other));
    }
    for (RigidBody* body : bodies) worstExcess = std::max(worstExcess, glm::length(body->Velocity()) - heliSpeed);
  }
  // About 1.2 cm with the level's solver passes; the ropes are the loosest joints. The figure
  // moves with the order the joints reach the solver (0.8 to 1.6 cm for slightly different
  // spacings), and the ragdolls' joints now reach it when they take over.
  EXPECT_LT(worstGap, 0.015f) << worst;
  EXPECT_LT(worstExcess, 20.0f);
  EXPECT_GT(bots.back()->GetTransform().Position().y, 30.0f) << "the chain left with the helicopter";
}

}  // namespace
}  // namespace airlift::testing
