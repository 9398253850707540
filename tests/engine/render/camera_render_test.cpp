// The presentation components drawn for real: a scene with a main camera, a light and mesh
// renderers goes through the RenderSystem into an offscreen window, on desktop GL 3.3 core
// and on GLES 3.0.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/gui.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "tests/support/offscreen_window.h"
#include "tests/support/pixel_box.h"

// Mesa's llvmpipe leaks a little per context from JIT code the leak checker cannot name.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace airlift {
namespace {

// The bool parameter picks the context: true opens GLES and false desktop GL, for the window and
// the renderer alike. Each test gets its own window, renderer, engine, system and scene, so
// nothing drawn by one test is left for the next.
class CameraRenderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string error;
    _window = testing::OpenOffscreenWindow(GetParam(), &error);
    // GTEST_SKIP returns from SetUp at once, so the members below stay null and the test body does
    // not run; a machine without this kind of context reports a skip, not a failure.
    if (!_window) GTEST_SKIP() << "context not available on this machine: " << error;
    RendererOptions rendererOptions;
    rendererOptions.gles = GetParam();
    _renderer = Renderer::Create(rendererOptions, &error);
    ASSERT_TRUE(_renderer) << error;
    _engine = std::make_unique<Engine>(EngineOptions{.headless = false});
    _system = std::make_unique<RenderSystem>(*_engine, *_window, *_renderer);
    _engine->AddSystem(*_system);
    _scene = &_engine->Scenes().CreateScene("camera");
  }
  void TearDown() override {
    // The order matters. The engine holds the system it was given in AddSystem, so it goes first;
    // the system was built on the renderer and the window, so it goes before them. Left to the
    // members' own destruction, which runs in reverse order of declaration, the system would die
    // before the engine. After a skipped SetUp the pointers are null and each reset does nothing.
    _engine.reset();
    _system.reset();
    _renderer.reset();
    _window.reset();
  }

  // Reads back the frame drawn last, so call it after Engine::Frame; the result is the bounding
  // box and count of the pixels that pass IsRed.
  testing::PixelBox FindRed() {
    testing::Pixels pixels;
    _system->ReadPixels(pixels.rgba, pixels.size);
    return testing::FindPixels(pixels, testing::IsRed);
  }

  std::unique_ptr<Window> _window;
  std::unique_ptr<Renderer> _renderer;
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<RenderSystem> _system;
  Scene* _scene = nullptr;
};

// One pose of camera and box. Angles are in degrees, the field of view included.
struct CameraCase {
  const char* name;
  glm::vec3 cameraPosition;
  glm::vec3 cameraEuler;
  float fieldOfView;
  glm::vec3 boxPosition;
  glm::vec3 boxEuler;
  glm::vec3 boxScale;
};

// Compares two independent routes to the same rectangle: the box's corners put through
// WorldToScreenPoint, and the red pixels that were really drawn. An error in the view, the
// projection or the model matrix on just one route pulls them apart.
TEST_P(CameraRenderTest, BoxAppearsWhereTheMainCameraPredicts) {
  const CameraCase cases[] = {
      {"straight ahead", {0, 1, 10}, {0, 0, 0}, 60, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}},
      {"camera tilted down, box off centre", {0, 6, 12}, {-20, 0, 0}, 40, {1.5f, 2, -1}, {0, 35, 0}, {1, 2, 1}},
      {"camera turned and rolled", {4, 3, 8}, {-5, 25, 10}, 50, {0.5f, 2.5f, -2}, {15, -20, 30}, {1.5f, 0.6f, 1}},
  };
  SceneObject& cameraObject = _scene->CreateObject("Main Camera");
  cameraObject.tag = "MainCamera";
  Camera& camera = cameraObject.AddComponent<Camera>();
  // An untagged camera looking away must not be the one drawn through.
  SceneObject& decoy = _scene->CreateObject("Other Camera");
  decoy.AddComponent<Camera>();
  decoy.GetTransform().SetLocalEulerAngles({0, 180, 0});
  SceneObject& sun = _scene->CreateObject("Sun");
  sun.AddComponent<Light>();
  sun.GetTransform().SetLocalEulerAngles({-50, -30, 0});
  SceneObject& box = _scene->CreateObject("Box");
  MeshRenderer& mesh = box.AddComponent<MeshRenderer>();
  // Strongly red, so that FindRed can tell the box from the rest of the picture.
  mesh.color = {0.9f, 0.15f, 0.12f, 1.0f};

  for (const CameraCase& c : cases) {
    SCOPED_TRACE(c.name);
    cameraObject.GetTransform().SetLocalPosition(c.cameraPosition);
    cameraObject.GetTransform().SetLocalEulerAngles(c.cameraEuler);
    camera.fieldOfView = c.fieldOfView;
    box.GetTransform().SetLocalPosition(c.boxPosition);
    box.GetTransform().SetLocalEulerAngles(c.boxEuler);
    box.GetTransform().SetLocalScale(c.boxScale);
    // Drawn only after every transform of the case is set, so the pixels and the prediction below
    // describe the same pose.
    _engine->Frame();
    ASSERT_EQ(Camera::Main(*_scene), &camera);

    // A convex box's outline is bounded by its projected corners.
    testing::PixelBox predicted;
    const glm::mat4 model = box.GetTransform().LocalToWorldMatrix();
    for (int i = 0; i < 8; ++i) {
      // The low three bits of i choose the sign on x, y and z: i = 5 is binary 101 and gives (0.5,
      // -0.5, 0.5). Together the eight values visit every corner of a unit cube centred on the
      // origin.
      const glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      const glm::vec3 screen = camera.WorldToScreenPoint(glm::vec3(model * glm::vec4(corner, 1.0f)));
      // z is the depth in front of the camera. A corner behind it would project to a meaningless
      // place and spoil the bounds.
      ASSERT_GT(screen.z, 0.0f);
      predicted.min = glm::min(predicted.min, glm::vec2(screen));
      predicted.max = glm::max(predicted.max, glm::vec2(screen));
    }
    const testing::PixelBox found = FindRed();
    // Rules out a missing box or a few stray pixels before the edges are compared.
    ASSERT_GT(found.count, 100);
    // Anti-aliased edges: a partly covered pixel may or may not read as the box.
    const float tolerance = 1.5f;
    EXPECT_NEAR(found.min.x, predicted.min.x, tolerance);
    EXPECT_NEAR(found.min.y, predicted.min.y, tolerance);
    EXPECT_NEAR(found.max.x, predicted.max.x, tolerance);
    EXPECT_NEAR(found.max.y, predicted.max.y, tolerance);
  }
}

// Writes one dark label from OnGui, as debug overlays do.
class LabelWriter final : public Behaviour {
 public:
  void OnGui() override { GetEngine()->FindService<Gui>()->Label({20, 30}, "Hello", 40.0f, Color{0, 0, 0, 1}); }
};

// Labels belong to a single frame: the writer must call Label again in each OnGui to keep its text
// on screen.
TEST_P(CameraRenderTest, OnGuiLabelsAreDrawnThatFrameOnly) {
  SceneObject& object = _scene->CreateObject("Overlay");
  LabelWriter& writer = object.AddComponent<LabelWriter>();
  _engine->Frame();
  ASSERT_EQ(_system->LastFrame().labels.size(), 1u);
  EXPECT_EQ(_system->LastFrame().TextOf(_system->LastFrame().labels[0]), "Hello");
  std::vector<uint8_t> rgba;
  glm::ivec2 size;
  _system->ReadPixels(rgba, size);
  int dark = 0;
  // Scans 120 by 40 pixels starting at the label's own position, its height being the text size of
  // 40. There are four bytes to a pixel and rows are size.x pixels long, hence the index (y *
  // width + x) * 4.
  for (int y = 30; y < 70; ++y) {
    for (int x = 20; x < 140; ++x) {
      const uint8_t* c = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4];
      if (c[0] < 60 && c[1] < 60 && c[2] < 60) ++dark;
    }
  }
  EXPECT_GT(dark, 50);
  // A disabled behaviour gets no OnGui, so the next frame must come out without the label.
  writer.SetEnabled(false);
  _engine->Frame();
  EXPECT_TRUE(_system->LastFrame().labels.empty());
  // Outside a rendered frame a label goes nowhere.
  _engine->FindService<Gui>()->Label({0, 0}, "late");
  EXPECT_TRUE(_system->LastFrame().labels.empty());
}

// The size is compared with DrawableSize and not with the 300 by 500 asked for, since a window's
// drawable may differ from its requested size.
TEST_P(CameraRenderTest, ScreenFollowsTheWindowsDrawableSize) {
  _window->SetSize({300, 500});
  _engine->Frame();
  const Screen* screen = _engine->FindService<Screen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->size, _window->DrawableSize());
  std::vector<uint8_t> rgba;
  glm::ivec2 size;
  _system->ReadPixels(rgba, size);
  EXPECT_EQ(size, _window->DrawableSize());
}

INSTANTIATE_TEST_SUITE_P(Contexts, CameraRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Becomes the last part of the test's name, where googletest accepts
                           // only letters, digits and underscores.
                           return info.param ? "Es30" : "Desktop33Core";
                         });

}  // namespace
}  // namespace airlift
