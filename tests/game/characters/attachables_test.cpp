// Attachment bodies, plain attachables, finish-time joints, clothing and the reaching arms.
#include <gtest/gtest.h>

#include <memory>

#include "engine/fx/fabrik_chain.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/body_mesh.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "game/characters/attachable_object.h"
#include "game/characters/bot.h"
#include "game/characters/cloth_generator.h"
#include "game/characters/connect_via_joint_on_finish.h"
#include "game/characters/ik_behavior.h"
#include "game/characters/obj_to_attach.h"
#include "tests/game/characters/level_fixture.h"

namespace airlift::testing {
namespace {

using AttachablesTest = LevelFixture;

// Over 3 m/s, or over 1 m/s along world x, the attachment body is stopped.
TEST_F(AttachablesTest, TheAttachmentBodyStopsItselfWhenItMovesTooFast) {
  // Gravity is off so that the velocity set in each case is the only motion, and a kept speed can
  // be compared to within 1e-4.
  SceneObject& object = scene->CreateObject("Attach");
  auto& body = object.AddComponent<RigidBody>();
  body.useGravity = false;
  object.AddComponent<SphereCollider>().radius = 0.1f;
  object.AddComponent<AttachableObject>();
  Build();
  struct Case {
    glm::vec3 velocity;
    bool stopped;
  };
  // Both limits are strict: exactly 3.0 along y and exactly 1.0 along x keep their speed. The
  // first limit is on the whole length, not on one axis: (0, 2, 2) is about 2.83 and passes, while
  // (0.5, 2.5, 1.8) is about 3.12 and is stopped although its x part is under 1. The -1.01 case
  // shows that the x limit ignores the sign.
  for (const Case& c : {Case{{1.5f, 0, 0}, true}, Case{{0, 2.9f, 0}, false}, Case{{0, 3.1f, 0}, true},
                        Case{{0, 3.0f, 0}, false}, Case{{1.0f, 0, 0}, false}, Case{{-1.01f, 0, 0}, true},
                        Case{{0, 2.0f, 2.0f}, false}, Case{{0.5f, 2.5f, 1.8f}, true}}) {
    body.SetVelocity(c.velocity);
    harness.Step();
    EXPECT_NEAR(glm::length(body.Velocity()), c.stopped ? 0.0f : glm::length(c.velocity), 1e-4f)
        << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z;
  }
}

// "Last" means last in component order, so the hinge added first has to survive the first call.
// The counts are read after a step, once the removal has taken effect.
TEST_F(AttachablesTest, RemoveSecondJointDestroysTheLastHingeAndIsHarmlessWithoutOne) {
  SceneObject& object = scene->CreateObject("Attach");
  object.AddComponent<RigidBody>().isKinematic = true;
  auto& first = object.AddComponent<HingeJoint>();
  object.AddComponent<HingeJoint>();
  auto& attach = object.AddComponent<AttachableObject>();
  Build();
  Call(attach, "RemoveSecondJoint");
  harness.Step();
  ASSERT_EQ(object.GetComponents<HingeJoint>().size(), 1u);
  EXPECT_EQ(object.GetComponents<HingeJoint>()[0], &first);
  Call(attach, "RemoveSecondJoint");
  Call(attach, "RemoveSecondJoint");  // none left: nothing happens
  harness.Step();
  EXPECT_TRUE(object.GetComponents<HingeJoint>().empty());
}

// The link has to hold in both directions: from the bot to its attachment body, and from that body
// back to the same bot.
TEST_F(AttachablesTest, TheTemplatesAttachmentBodyNamesItsBot) {
  SceneObject& object = Spawn("templates/bot.json", {0, 0, 0});
  Build();
  Bot* bot = object.GetComponent<Bot>();
  ASSERT_NE(bot->ReturnAttachableObject(), nullptr);
  EXPECT_EQ(bot->ReturnAttachableObject()->ReturnBot(), bot);
}

TEST_F(AttachablesTest, APlainAttachableDropsAfterTheExplosionDelayUnlessAttached) {
  // The two checks bracket this delay: at 0.45 s both bodies are still held, and at 0.55 s the
  // unattached one has been released.
  tuning->TimeToWaitBeforeExplosion = 0.5f;
  ObjToAttach* objects[2];
  for (int i = 0; i < 2; ++i) {
    SceneObject& object = scene->CreateObject("Object");
    // Two metres apart, so the 0.2 m spheres cannot touch and one object's fall cannot disturb the
    // other.
    object.GetTransform().SetPosition({2.0f * i, 3, 0});
    auto& body = object.AddComponent<RigidBody>();
    body.isKinematic = true;
    body.useGravity = false;
    object.AddComponent<SphereCollider>().radius = 0.2f;
    objects[i] = &object.AddComponent<ObjToAttach>();
  }
  Build();
  objects[1]->SetIsAttached(true);
  Finish();
  harness.StepSeconds(0.45);
  for (ObjToAttach* o : objects) EXPECT_TRUE(o->Owner().GetComponent<RigidBody>()->isKinematic);
  harness.StepSeconds(0.1);
  EXPECT_FALSE(objects[0]->Owner().GetComponent<RigidBody>()->isKinematic);
  EXPECT_TRUE(objects[0]->Owner().GetComponent<RigidBody>()->useGravity);
  EXPECT_TRUE(objects[1]->Owner().GetComponent<RigidBody>()->isKinematic);
  harness.StepSeconds(0.5);
  // At least half a second of free fall covers about 1.2 m, which takes the object from 3 to
  // roughly 1.8, well past this bound.
  EXPECT_LT(objects[0]->GetTransform().Position().y, 2.5f) << "it falls";
  EXPECT_FALSE(objects[0]->IsBot());
}

TEST_F(AttachablesTest, AFinishJointConnectsToItsBodyOrToTheWorldWhenUnset) {
  SceneObject& anchor = scene->CreateObject("Anchor");
  auto& anchorBody = anchor.AddComponent<RigidBody>();
  anchorBody.isKinematic = true;
  SceneObject& object = scene->CreateObject("Limb");
  object.AddComponent<RigidBody>();
  auto& joint = object.AddComponent<FixedJoint>();
  // Starts connected to a real body, so the null found at the end must come from the call and not
  // from a joint that was unset all along.
  joint.connectedBody = &anchorBody;
  auto& connect = object.AddComponent<ConnectViaJointOnFinish>();
  Build();
  EXPECT_EQ(connect.ReturnJoint(), &joint);
  connect.AttachRigidbodyToJoint();  // nothing chosen in the scene: the fixed world
  EXPECT_EQ(joint.connectedBody.Get(), nullptr);
}

TEST_F(AttachablesTest, ADroppingBotConnectsItsFinishJoint) {
  // The bot lets go 0.2 s after the explosion delay, here at about 0.4 s, which is why the checks
  // stand at 0.35 s and 0.45 s.
  tuning->TimeToWaitBeforeExplosion = 0.2f;
  SceneObject& post = scene->CreateObject("Post");
  post.GetTransform().SetPosition({0, 3, 0});
  auto& postBody = post.AddComponent<RigidBody>();
  postBody.isKinematic = true;
  SceneObject& object = Spawn("templates/bot.json", {0, 0.5f, 0});
  // A tether in the bot's hierarchy with its finish joint, tied to the post when the bot drops.
  SceneObject& tether = scene->CreateObject("Tether", &object);
  tether.GetTransform().SetPosition({0, 1.2f, 0});
  tether.AddComponent<RigidBody>().mass = 0.1f;
  auto& joint = tether.AddComponent<FixedJoint>();
  auto& connect = tether.AddComponent<ConnectViaJointOnFinish>();
  // The field below is set by name, so the post has to be registered under that name first.
  ids["post"] = &post;
  SetField(connect, "_rigidbodyToConnect", "post");
  Build();
  // Cleared after the build, so that a connection seen later can only have been made by the drop.
  joint.connectedBody = nullptr;
  Finish();
  harness.StepSeconds(0.35);
  EXPECT_EQ(joint.connectedBody.Get(), nullptr) << "not before the drop";
  harness.StepSeconds(0.1);
  EXPECT_EQ(object.GetComponent<Bot>(), nullptr) << "dropped";
  EXPECT_EQ(joint.connectedBody.Get(), &postBody);
}

// ClothGenerator: parts named like Pants_01, pants_02 and LongShirt, with the draw rule that
// never picks the last of several.
class ClothTest : public LevelFixture {
 protected:
  // Every call gives a new empty mesh. The cases compare pointers, so the meshes need no content
  // to be told apart.
  std::shared_ptr<BodyMesh> Mesh() { return std::make_shared<BodyMesh>(); }
  // The generator's renderers are the objects "pants" and "shirt"; its models are named.
  void Wire(ClothGenerator& generator, std::vector<std::string> models) {
    // The names are looked up in ids, so a case registers "pants", "shirt" and its models before
    // calling this. It may be called again to swap the model list.
    SetField(generator, "_pantsRenderer", "pants");
    SetField(generator, "_shirtRenderer", "shirt");
    SetField(generator, "models", models);
  }
  // Builds a wardrobe model: one child per part, in the order given, each with its own skinned
  // renderer. That order matters, because the draw rule depends on which part comes last.
  SceneObject& Model(const std::string& id,
                     std::initializer_list<std::pair<const char*, std::shared_ptr<BodyMesh>>> parts) {
    SceneObject& model = scene->CreateObject(id);
    ids[id] = &model;
    for (const auto& [name, mesh] : parts) {
      auto& renderer = scene->CreateObject(name, &model).AddComponent<SkinnedMeshRenderer>();
      renderer.sharedMesh = mesh;
    }
    // The model is switched off, so the generator has to find its parts under an inactive object.
    model.SetActive(false);
    return model;
  }
};

// Names match in either case and anywhere in the text: "pants_02" counts as pants, "LongShirt" as
// a shirt, "ShirtAndPants" as both, and "Hat" as neither.
TEST_F(ClothTest, PartsAreSortedByTheirNamesAndTheLastOfSeveralIsNeverChosen) {
  auto pantsA = Mesh(), pantsB = Mesh(), shirt = Mesh(), both = Mesh(), plain = Mesh();
  Model("model", {{"Pants_01", pantsA}, {"pants_02", pantsB}, {"LongShirt", shirt}, {"Hat", plain}});
  Model("extra", {{"ShirtAndPants", both}});
  SceneObject& bot = scene->CreateObject("Bot");
  // Registers the object and adds its renderer in one expression; the entry must exist before Wire
  // refers to it.
  auto& pantsRenderer = (ids["pants"] = &scene->CreateObject("Pants", &bot))->AddComponent<SkinnedMeshRenderer>();
  auto& shirtRenderer = (ids["shirt"] = &scene->CreateObject("Shirt", &bot))->AddComponent<SkinnedMeshRenderer>();
  auto& generator = bot.AddComponent<ClothGenerator>();
  Build();
  Wire(generator, {"model"});
  for (int i = 0; i < 20; ++i) {
    Call(generator, "GenerateRandomCloth");
    // The sizes stay at 2 and 1 over twenty calls, so the lists are rebuilt on each call and do
    // not pile up.
    ASSERT_EQ(generator.Pants().size(), 2u);
    ASSERT_EQ(generator.Shirts().size(), 1u);
    EXPECT_EQ(pantsRenderer.sharedMesh, pantsA) << "two pants: always the first";
    EXPECT_EQ(shirtRenderer.sharedMesh, shirt) << "one shirt: that one";
  }
  Wire(generator, {"model", "extra"});
  bool sawFirst = false, sawSecond = false;
  // With three pants the draw falls on index 0 or 1. Sixty rounds make it very unlikely that an
  // even draw misses one of them, so both flags can be required.
  for (int i = 0; i < 60; ++i) {
    Call(generator, "GenerateRandomCloth");
    ASSERT_EQ(generator.Pants().size(), 3u);
    ASSERT_EQ(generator.Shirts().size(), 2u);
    // Parts are listed in model order, so the mesh from "extra" ends both lists and is the one the
    // draw leaves out. With two shirts that leaves only the first.
    EXPECT_EQ(generator.Pants()[2], both);
    EXPECT_NE(pantsRenderer.sharedMesh, both) << "three pants: one of the first two";
    sawFirst |= pantsRenderer.sharedMesh == pantsA;
    sawSecond |= pantsRenderer.sharedMesh == pantsB;
    EXPECT_EQ(shirtRenderer.sharedMesh, shirt);
  }
  EXPECT_TRUE(sawFirst && sawSecond);
}

TEST_F(ClothTest, WithNoPartOfAKindThatRendererKeepsItsMesh) {
  auto pants = Mesh(), worn = Mesh();
  Model("model", {{"Pants", pants}});
  SceneObject& bot = scene->CreateObject("Bot");
  auto& pantsRenderer = (ids["pants"] = &scene->CreateObject("Pants", &bot))->AddComponent<SkinnedMeshRenderer>();
  auto& shirtRenderer = (ids["shirt"] = &scene->CreateObject("Shirt", &bot))->AddComponent<SkinnedMeshRenderer>();
  // Gives the shirt renderer a mesh beforehand, so that being left alone can be told from being
  // cleared.
  shirtRenderer.sharedMesh = worn;
  auto& generator = bot.AddComponent<ClothGenerator>();
  Build();
  Wire(generator, {"model"});
  Call(generator, "GenerateRandomCloth");
  EXPECT_EQ(pantsRenderer.sharedMesh, pants);
  EXPECT_EQ(shirtRenderer.sharedMesh, worn);
  EXPECT_TRUE(harness.Log().Contains("no shirt part among the models"));
  // With no models both lists are empty, and the pants put on by the previous call must stay.
  Wire(generator, {});
  Call(generator, "GenerateRandomCloth");
  EXPECT_EQ(pantsRenderer.sharedMesh, pants);
}

TEST_F(ClothTest, TheBotTemplateDressesFromItsWardrobe) {
  SceneObject& object = Spawn("templates/bot.json", {0, 0, 0});
  Build();
  auto& generator = *object.GetComponent<ClothGenerator>();
  Call(generator, "GenerateRandomCloth");
  EXPECT_EQ(generator.Pants().size(), 3u);
  EXPECT_EQ(generator.Shirts().size(), 4u);
  const auto& shirt = object.FindChild("Shirt")->GetComponent<SkinnedMeshRenderer>()->sharedMesh;
  // The mesh worn has to come from the collected shirts, yet not be the last of the four. The draw
  // is random, so no particular shirt can be named.
  EXPECT_NE(shirt, generator.Shirts().back());
  EXPECT_NE(std::find(generator.Shirts().begin(), generator.Shirts().end(), shirt), generator.Shirts().end());
}

// The reaching arm: a chain whose collider stays in the volume aims at it; leaving releases it.
TEST_F(AttachablesTest, AnArmInsideTheVolumeReachesForItAndLeavingReleasesIt) {
  SceneObject& volume = scene->CreateObject("Volume");
  auto& trigger = volume.AddComponent<SphereCollider>();
  trigger.isTrigger = true;
  auto& ik = volume.AddComponent<IKBehavior>();
  SceneObject& other = scene->CreateObject("Other");
  SceneObject& arm = scene->CreateObject("Arm");
  auto& armCollider = arm.AddComponent<SphereCollider>();
  auto& chain = arm.AddComponent<FabrikChain>();
  // Off at the start, so that finding it enabled later proves the volume switched it on.
  chain.SetEnabled(false);
  SceneObject& plain = scene->CreateObject("Plain");
  auto& plainCollider = plain.AddComponent<SphereCollider>();
  Build();

  ik.OnTriggerStay(plainCollider);  // no chain: nothing
  EXPECT_EQ(ik.TriggeredObj(), nullptr);
  ik.OnTriggerStay(armCollider);
  EXPECT_TRUE(chain.Enabled());
  EXPECT_EQ(chain.target.Get(), &volume.GetTransform());
  EXPECT_EQ(ik.TriggeredObj(), &arm.GetTransform());
  // Leaving clears the chain's target and disables it even when the target no longer points at
  // this volume: release does not check who holds the arm.
  chain.target = &other.GetTransform();  // another volume took it meanwhile
  ik.OnTriggerExit(armCollider);
  EXPECT_FALSE(chain.Enabled());
  EXPECT_EQ(chain.target.Get(), nullptr);
  EXPECT_EQ(ik.TriggeredObj(), nullptr);

  // Added only now, so the earlier steps ran on a volume without a chain. Its own collider is then
  // passed in, and the chain must stay off or the volume would reach for itself.
  auto& own = volume.AddComponent<FabrikChain>();
  own.SetEnabled(false);
  ik.OnTriggerStay(trigger);  // the volume's own chain is ignored
  EXPECT_FALSE(own.Enabled());
}

}  // namespace
}  // namespace airlift::testing
