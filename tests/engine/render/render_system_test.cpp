// Building the frame description from a scene, without a GL context.
#include "engine/render/render_system.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/camera.h"
#include "engine/render/drawable.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_renderer.h"

namespace airlift {
namespace {

// A canvas stand-in: a drawable of a later layer that marks where it was drawn.
class LayerMarker final : public Drawable {
 public:
  explicit LayerMarker(int layer) : _layer(layer) {}
  void Draw(RenderFrame& frame, const DrawContext& context) override {
    frame.AddQuad({0, 0}, glm::vec2(context.screenSize), glm::vec4(1.0f));
    // Counts the meshes already in the frame at the moment this is drawn, which reveals the
    // drawing order. It stays at -1 if Draw is never called.
    meshesBefore = static_cast<int>(frame.meshes.size());
  }
  int DrawLayer() const override { return _layer; }
  int meshesBefore = -1;

 private:
  int _layer;
};

// Everything needed to build a frame without a window. The engine is declared before the scene
// because the scene reference is taken from it. The frame and the scratch list are kept between
// calls, so a test can build repeatedly and see that the old contents are gone.
struct FrameScene {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("frame");
  RenderFrame frame;
  std::vector<Drawable*> scratch;

  void Build() { RenderSystem::BuildFrame(scene, {540, 960}, frame, scratch); }
};

TEST(RenderSystemFrame, TakesTheViewFromTheMainCameraAndTheLightFromTheLight) {
  FrameScene s;
  // With no camera in the scene, the frame falls back to the default RenderCamera.
  s.Build();
  EXPECT_EQ(s.frame.camera.position, RenderCamera{}.position);

  SceneObject& eye = s.scene.CreateObject("Main Camera");
  eye.tag = "MainCamera";
  eye.GetTransform().SetLocalPosition({1, 2, 3});
  Camera& camera = eye.AddComponent<Camera>();
  camera.fieldOfView = 35.0f;
  camera.backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
  SceneObject& sun = s.scene.CreateObject("Sun");
  sun.GetTransform().SetLocalEulerAngles({-90, 0, 0});
  Light& light = sun.AddComponent<Light>();
  light.intensity = 0.5f;
  light.shadows = false;
  s.Build();
  EXPECT_EQ(s.frame.camera.position, glm::vec3(1, 2, 3));
  EXPECT_EQ(s.frame.camera.fieldOfView, 35.0f);
  EXPECT_EQ(s.frame.background.top, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  // Pitched down 90 degrees, the light's forward axis points straight down.
  EXPECT_NEAR(glm::distance(s.frame.light.direction, glm::vec3(0, -1, 0)), 0.0f, 1e-5f);
  EXPECT_EQ(s.frame.light.intensity, 0.5f);
  EXPECT_FALSE(s.frame.light.shadows);
}

// Of the three mesh renderers only the one that is both enabled and on an active object may reach
// the frame. The marker on layer 3 must be drawn after it.
TEST(RenderSystemFrame, DrawsLiveMeshRenderersAtTheirTransformsAndCanvasesAfterThem) {
  FrameScene s;
  LayerMarker canvas(3);
  s.scene.Service<DrawableRegistry>().Add(canvas);  // registered before any mesh
  SceneObject& a = s.scene.CreateObject("A");
  a.GetTransform().SetLocalPosition({1, 0, 0});
  a.GetTransform().SetLocalScale({2, 3, 4});
  MeshRenderer& first = a.AddComponent<MeshRenderer>();
  first.mesh = MeshKind::Sphere;
  first.color = {0.5f, 0.25f, 1.0f, 0.2f};
  first.castShadows = false;
  SceneObject& hidden = s.scene.CreateObject("Hidden");
  hidden.AddComponent<MeshRenderer>();
  SceneObject& disabled = s.scene.CreateObject("Disabled");
  disabled.AddComponent<MeshRenderer>().SetEnabled(false);
  hidden.SetActive(false);

  s.Build();
  // The hidden object and the disabled component are both left out.
  ASSERT_EQ(s.frame.meshes.size(), 1u);
  const MeshDraw& draw = s.frame.meshes[0];
  EXPECT_EQ(draw.mesh, MeshKind::Sphere);
  EXPECT_EQ(draw.model, a.GetTransform().LocalToWorldMatrix());
  EXPECT_EQ(draw.colour, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));  // meshes are opaque
  EXPECT_FALSE(draw.castShadows);
  // The canvas was registered first, so drawing in order of registration would give 0 here; 1
  // shows that the layer decides.
  EXPECT_EQ(canvas.meshesBefore, 1);
  ASSERT_EQ(s.frame.ui.size(), 1u);

  // Activating the object brings its mesh back, for a total of two. The disabled component stays
  // out.
  hidden.SetActive(true);
  s.Build();
  EXPECT_EQ(s.frame.meshes.size(), 2u);
  // The canvas is a local declared after s, so it is destroyed first. Removing it keeps the
  // registry from holding a pointer to a dead object while the scene is torn down.
  s.scene.Service<DrawableRegistry>().Remove(canvas);
}

TEST(RenderSystemFrame, ParticlesAreDrawnScaledAndFadeAtTheEndOfTheirLives) {
  FrameScene s;
  SceneObject& fx = s.scene.CreateObject("Sparks");
  ParticleEffect& effect = fx.AddComponent<ParticleEffect>();
  // With no automatic start, no emission over time and constant ranges, the three particles from
  // Emit are the only ones, and their values are known exactly.
  effect.playOnAwake = false;
  effect.rateOverTime = 0.0f;
  effect.startLifetime = ParticleRange::Constant(1.0f);
  effect.startSize = ParticleRange::Constant(0.2f);
  effect.startSpeed = ParticleRange::Constant(0.0f);
  ParticleRenderer& renderer = fx.AddComponent<ParticleRenderer>();
  renderer.sizeScale = 2.0f;
  renderer.fadeOut = 0.5f;
  effect.Emit(3);

  s.Build();
  ASSERT_EQ(s.frame.particles.size(), 3u);
  // The start size of 0.2 times the renderer's sizeScale of 2.
  EXPECT_FLOAT_EQ(s.frame.particles[0].size, 0.4f);
  EXPECT_FLOAT_EQ(s.frame.particles[0].colour.a, 1.0f);
  // Three quarters through its life, a quarter is left: half of the fade's half.
  effect.Simulate(0.75f);
  s.Build();
  ASSERT_EQ(s.frame.particles.size(), 3u);
  // fadeOut is a share of the lifetime: alpha stays at 1 until half of the life is left, then
  // falls in step with what remains. Here 0.25 / 0.5 gives 0.5.
  EXPECT_NEAR(s.frame.particles[0].colour.a, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace airlift
