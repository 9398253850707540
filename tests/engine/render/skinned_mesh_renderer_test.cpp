/*
 * Checks that a skinned mesh renderer draws each rigid part of a body at its bone, and that body
 * files load with useful errors. The drawing tests build small skeletons in a scene, bind their
 * transforms with SetBones, and inspect the meshes the renderer adds to a RenderFrame, with no
 * graphics context involved. The file tests load JSON through an AssetDatabase and look at the
 * collected errors, or bind the result to a skeleton and draw it.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/drawable.h"

namespace airlift {
namespace {

// The fourth column of a model matrix holds where its origin lands in the world.
glm::vec3 Translation(const glm::mat4& m) { return glm::vec3(m[3]); }

std::shared_ptr<BodyMesh> TwoBoneMesh() {
  auto mesh = std::make_shared<BodyMesh>();
  mesh->assetPath = "meshes/test.json";
  // SetBones takes its transforms in this order; Skeleton below returns them to match.
  mesh->bones = {"Hips", "Head"};
  BodyPart hips;
  hips.bone = "Hips";
  hips.size = {0.4f, 0.2f, 0.2f};
  BodyPart head;
  head.bone = "Head";
  head.mesh = MeshKind::Sphere;
  // Measured from the bone, so the head's centre sits 0.1 above the Head bone.
  head.position = {0.0f, 0.1f, 0.0f};
  head.size = glm::vec3(0.3f);
  mesh->parts = {hips, head};
  return mesh;
}

// Two skeletons with the same bone names, apart from each other.
struct Rigs {
  // Must stay above the scene reference, whose initialiser uses the engine; members are
  // initialised in order of declaration.
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("rigs");
  RenderFrame frame;

  // Both bones hang directly from the root, so moving one leaves the other in place. With the root
  // at (0, 5, 0), Hips is there too and Head is at (0, 6, 0).
  std::vector<Ref<Transform>> Skeleton(const char* name, glm::vec3 at) {
    SceneObject& root = scene.CreateObject(name);
    root.GetTransform().SetLocalPosition(at);
    SceneObject& hips = scene.CreateObject("Hips", &root);
    SceneObject& head = scene.CreateObject("Head", &root);
    head.GetTransform().SetLocalPosition({0, 1, 0});
    return {Ref<Transform>(&hips.GetTransform()), Ref<Transform>(&head.GetTransform())};
  }
  // Clears first, so the mesh count after each call belongs to that draw alone.
  void Draw(SkinnedMeshRenderer& renderer) {
    frame.Clear();
    renderer.Draw(frame, DrawContext{{540, 960}});
  }
};

// Binds one mesh to two skeletons with equal bone names in turn. Looking bones up by name in the
// scene could pick the wrong skeleton, so the positions show that the given transforms are used.
TEST(SkinnedMeshRenderer, DrawsEachPartAtItsBoneAndFollowsARebind) {
  Rigs r;
  const auto hanging = r.Skeleton("Hanging", {0, 5, 0});
  const auto falling = r.Skeleton("Falling", {10, 0, 0});
  SceneObject& body = r.scene.CreateObject("Body");
  auto& renderer = body.AddComponent<SkinnedMeshRenderer>();
  renderer.sharedMesh = TwoBoneMesh();
  renderer.SetBones(hanging);

  r.Draw(renderer);
  ASSERT_EQ(r.frame.meshes.size(), 2u);
  EXPECT_EQ(Translation(r.frame.meshes[0].model), glm::vec3(0, 5, 0));
  // The part's offset is in its bone's frame; its size is the box of the piece.
  EXPECT_NEAR(glm::distance(Translation(r.frame.meshes[1].model), glm::vec3(0, 6.1f, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(r.frame.meshes[1].model[0][0], 0.3f, 1e-6f);

  renderer.SetBones(falling);
  r.Draw(renderer);
  ASSERT_EQ(r.frame.meshes.size(), 2u);
  EXPECT_EQ(Translation(r.frame.meshes[0].model), glm::vec3(10, 0, 0));
  EXPECT_NEAR(glm::distance(Translation(r.frame.meshes[1].model), glm::vec3(10, 1.1f, 0)), 0.0f, 1e-5f);

  // A bone turned a quarter about z carries its part's offset round with it.
  falling[1]->SetLocalEulerAngles({0, 0, 90});
  r.Draw(renderer);
  EXPECT_NEAR(glm::distance(Translation(r.frame.meshes[1].model), glm::vec3(9.9f, 1, 0)), 0.0f, 1e-5f);
}

TEST(SkinnedMeshRenderer, EmptyOrDestroyedBonesDrawNothingAndNoBonesDrawsRigidAtTheRoot) {
  Rigs r;
  auto bones = r.Skeleton("Rig", {0, 0, 0});
  SceneObject& body = r.scene.CreateObject("Body");
  body.GetTransform().SetLocalPosition({3, 0, 0});
  auto& renderer = body.AddComponent<SkinnedMeshRenderer>();
  renderer.sharedMesh = TwoBoneMesh();
  // The empty reference stands at Head's place, so only the hips are drawn.
  renderer.SetBones({bones[0], Ref<Transform>()});
  r.Draw(renderer);
  EXPECT_EQ(r.frame.meshes.size(), 1u);
  renderer.SetBones({bones[0]});  // shorter than the layout
  r.Draw(renderer);
  EXPECT_EQ(r.frame.meshes.size(), 1u);

  // An empty list differs from a list with gaps: every part is drawn, placed from the object's own
  // transform at (3, 0, 0).
  renderer.SetBones({});
  r.Draw(renderer);
  ASSERT_EQ(r.frame.meshes.size(), 2u);
  EXPECT_EQ(Translation(r.frame.meshes[0].model), glm::vec3(3, 0, 0));
  // Once set, the root bone takes the place of the object's own transform. Here it is the Head
  // bone, at (0, 1, 0).
  renderer.rootBone.Reset(bones[1].Get());
  r.Draw(renderer);
  EXPECT_EQ(Translation(r.frame.meshes[0].model), glm::vec3(0, 1, 0));
}

class BodyMeshFiles : public ::testing::Test {
 protected:
  std::shared_ptr<BodyMesh> Load(AssetDatabase& assets, const std::string& path) {
    return assets.LoadAsset<BodyMesh>(path, result);
  }
  // Kept in the fixture so a test can read the errors after Load returns. GoogleTest builds a new
  // fixture for each test, so no errors carry over.
  LoadResult result;
};

TEST_F(BodyMeshFiles, TheSandboxDummyLoadsAndBindsEveryPart) {
  AssetDatabase assets(std::filesystem::path(AIRLIFT_SOURCE_DIR) / "assets");
  const auto mesh = Load(assets, "meshes/dummy.json");
  ASSERT_TRUE(mesh) << (result.errors.empty() ? "" : result.errors[0].Text());
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(mesh->bones.size(), 7u);
  // A negative index would mean that the part names a bone the layout does not have.
  for (const BodyPart& part : mesh->parts) EXPECT_GE(mesh->BoneIndex(part.bone), 0) << part.bone;
}

TEST_F(BodyMeshFiles, BadPartsAreReportedWithTheFileAndThePlace) {
  AssetDatabase assets(std::filesystem::path(AIRLIFT_SOURCE_DIR) / "tests/engine/render/data");
  // The returned mesh is ignored; the errors are joined so that each expectation can search them
  // in any order.
  Load(assets, "meshes/bad_part.json");
  std::string all;
  for (const LoadError& error : result.errors) all += error.Text() + "\n";
  EXPECT_NE(all.find("meshes/bad_part.json"), std::string::npos) << all;
  EXPECT_NE(all.find("parts[1].mesh: unknown value 'teapot'"), std::string::npos) << all;
  EXPECT_NE(all.find("parts[2]"), std::string::npos) << all;
  EXPECT_NE(all.find("unknown body part field 'colour'"), std::string::npos) << all;
}

TEST_F(BodyMeshFiles, APartNamingABoneOutsideTheLayoutIsLoggedAndLeftOut) {
  AssetDatabase assets(std::filesystem::path(AIRLIFT_SOURCE_DIR) / "tests/engine/render/data");
  const auto mesh = Load(assets, "meshes/unknown_bone.json");
  ASSERT_TRUE(mesh);
  Rigs r;
  const auto bones = r.Skeleton("Rig", {0, 0, 0});
  SceneObject& body = r.scene.CreateObject("Body");
  auto& renderer = body.AddComponent<SkinnedMeshRenderer>();
  renderer.sharedMesh = mesh;
  renderer.SetBones(bones);
  // Created after loading, so it is the drawing that has to log the message. Two draws must yield
  // one entry, or a bad file would flood the log every frame.
  LogCapture log;
  r.Draw(renderer);
  r.Draw(renderer);
  EXPECT_EQ(r.frame.meshes.size(), 1u);
  EXPECT_EQ(log.Count("meshes/unknown_bone.json: parts[1].bone: 'Tail'"), 1u);
}

}  // namespace
}  // namespace airlift
