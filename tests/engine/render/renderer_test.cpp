/*
 * Draws real frames through an offscreen OpenGL window and checks the pixels that come back
 * against positions and sizes worked out on the CPU. The fixture opens a window for one context
 * kind and then creates a renderer; a test fills a RenderFrame, hands it to Draw, and searches the
 * returned pixels by colour. Colours are therefore picked so that one predicate singles out the
 * shape under test. Other tests read the renderer's draw-call counter, a global allocation
 * counter, or a PNG loaded back from disk. Each parameterised test runs once per context kind, and
 * is skipped where that context cannot be opened.
 */
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "engine/platform/window.h"
#include "engine/render/camera_math.h"
#include "tests/support/allocation_count.h"
#include "tests/support/offscreen_window.h"
#include "tests/support/pixel_box.h"

// Mesa's llvmpipe leaks a few hundred bytes per context from its JIT-compiled code,
// whose frames the leak checker cannot name, so no suppression can match them. Leak
// checking is off for this executable only; AddressSanitizer still checks every access.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace airlift {
namespace {

// The numeric value also goes into the screenshot test's temporary file name, so the two kinds
// need distinct values.
enum class ContextKind { Desktop33, Es30 };

// GoogleTest appends this to the test name, as in
// Contexts/RendererTest.WarmFramesAllocateNothing/Es30. It accepts only letters, digits and
// underscores here, so the names carry no dots or spaces.
std::string ContextName(const ::testing::TestParamInfo<ContextKind>& info) {
  return info.param == ContextKind::Desktop33 ? "Desktop33Core" : "Es30";
}

using testing::FindPixels;
using testing::IsRed;
using testing::PixelBox;
using testing::Pixels;

// Matches the quads drawn with (0.95, 0.2, 0.75), which is about (242, 51, 191) in bytes. The
// limits are loose so that small rounding differences between drivers do not matter.
bool IsMagenta(glm::ivec3 c) { return c.r > 150 && c.b > 90 && c.g < 110; }
// Green must lead both other channels by more than 60, so a white or grey pixel fails however
// bright it is. The circle's (0.1, 0.8, 0.2) is about (26, 204, 51) and passes easily.
bool IsGreen(glm::ivec3 c) { return c.g > 120 && c.g > c.r + 60 && c.g > c.b + 60; }
// Finds label ink of about (13, 13, 20). Glyph edges blended with a bright background rise above
// 60 and are not counted.
bool IsDark(glm::ivec3 c) { return c.r < 60 && c.g < 60 && c.b < 60; }

// The negative angle about x tilts the view down. From height 3 the view axis drops 10 * tan(12
// degrees), about 2.1, on its way to z = 0, so it passes there at a height of about 0.9.
RenderCamera TestCamera() {
  RenderCamera camera;
  camera.position = {0.0f, 3.0f, 10.0f};
  camera.rotation = glm::angleAxis(glm::radians(-12.0f), glm::vec3(1, 0, 0));
  camera.fieldOfView = 50.0f;
  return camera;
}

class RendererTest : public ::testing::TestWithParam<ContextKind> {
 protected:
  // A context that cannot be opened skips the test, while a renderer that cannot be created in an
  // open context fails it. In both cases GoogleTest does not run the test body.
  void SetUp() override {
    const bool gles = GetParam() == ContextKind::Es30;
    std::string error;
    _window = testing::OpenOffscreenWindow(gles, &error);
    if (!_window) {
      GTEST_SKIP() << (gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core")
                   << " context not available on this machine: " << error;
    }
    RendererOptions rendererOptions;
    rendererOptions.gles = gles;
    // Comes after the window, because creating GL objects needs a context.
    _renderer = Renderer::Create(rendererOptions, &error);
    ASSERT_TRUE(_renderer) << error;
    // The label test takes its expected rectangle from this font, so a font that failed to load is
    // reported here and not as a puzzling pixel mismatch.
    ASSERT_TRUE(_renderer->TextFont().Loaded());
  }

  // Renders, presents and then reads back, so ReadPixels has to deliver the rendered frame even
  // after Present. The drawable size is asked for on every call, which lets a test resize the
  // window between frames.
  Pixels Draw(const RenderFrame& frame) {
    _renderer->Render(frame, _window->DrawableSize());
    _window->Present();
    Pixels pixels;
    _renderer->ReadPixels(pixels.rgba, pixels.size);
    return pixels;
  }

  // Writes the frame to $AIRLIFT_RENDER_SHOTS/<name>.png when that is set, to look at.
  void MaybeSave(const std::string& name) {
    const char* dir = std::getenv("AIRLIFT_RENDER_SHOTS");
    // An empty variable counts as unset; otherwise the path would start at the file system root.
    if (!dir || !*dir) return;
    std::string error;
    // The suffix keeps the two context runs from overwriting each other, as in box_gl.png and
    // box_es.png.
    const std::string path = std::string(dir) + "/" + name + "_" +
                             (GetParam() == ContextKind::Es30 ? "es" : "gl") + ".png";
    EXPECT_TRUE(_renderer->SaveScreenshot(path, &error)) << error;
  }

  // Declared before the renderer so that it is destroyed after it: members go in reverse order,
  // and the renderer's GL objects need the context while they are released.
  std::unique_ptr<Window> _window;
  std::unique_ptr<Renderer> _renderer;
};

struct BoxCase {
  const char* name;
  glm::vec3 position;
  // Angles about x, y and z, turned into a rotation in the test body, where the order matters.
  glm::vec3 eulerDegrees;
  glm::vec3 scale;
};

// Projects the box's corners with WorldToScreen and compares their bounds with the bounds of the
// red pixels actually drawn. A disagreement between the CPU camera maths and the renderer's
// matrices shows up as a shifted or resized box.
TEST_P(RendererTest, BoxAppearsWhereWorldToScreenPredicts) {
  const BoxCase cases[] = {
      {"centred", {0, 2, 0}, {0, 0, 0}, {1, 1, 1}},
      {"left and near", {-0.7f, 1, 3}, {0, 30, 0}, {0.8f, 0.8f, 0.8f}},
      {"high, tilted, stretched", {1.2f, 5, -3}, {20, -15, 40}, {2, 0.5f, 1}},
  };
  RenderFrame frame;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    frame.Clear();
    frame.camera = TestCamera();
    // The last argument keeps the ground out of the shadow pass. Its pale colour keeps it apart
    // from the red box.
    frame.AddMesh(MeshKind::Plane, glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)),
                  glm::vec4(0.75f, 0.78f, 0.72f, 1.0f), false);
    const glm::vec3 r = glm::radians(c.eulerDegrees);
    // The rightmost factor acts first, so the box turns about z, then x, then y.
    const glm::quat rotation = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
                               glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                               glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), c.position) * glm::mat4_cast(rotation) *
                            glm::scale(glm::mat4(1.0f), c.scale);
    frame.AddMesh(MeshKind::Box, model, glm::vec4(0.9f, 0.15f, 0.12f, 1.0f));
    const Pixels pixels = Draw(frame);

    // A convex box's outline is bounded by its projected corners.
    PixelBox predicted;
    // The three low bits of i choose the sign on each axis. For i = 5, binary 101, the corner is
    // (0.5, -0.5, 0.5); over i = 0 to 7 each corner of the unit box comes up once.
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                             (i & 4) ? 0.5f : -0.5f);
      const glm::vec3 world = glm::vec3(model * glm::vec4(corner, 1.0f));
      const glm::vec3 screen = WorldToScreen(frame.camera, glm::vec2(pixels.size), world);
      // A corner behind the camera has no usable screen position, and would spoil the predicted
      // bounds.
      ASSERT_GT(screen.z, 0.0f);
      predicted.min = glm::min(predicted.min, glm::vec2(screen));
      predicted.max = glm::max(predicted.max, glm::vec2(screen));
    }
    const PixelBox found = FindPixels(pixels, IsRed);
    // Without enough red pixels the found bounds mean nothing, so the test stops before comparing
    // edges.
    ASSERT_GT(found.count, 100);
    // Anti-aliased edges: a partly covered pixel may or may not read as the box.
    const float tolerance = 1.5f;
    EXPECT_NEAR(found.min.x, predicted.min.x, tolerance);
    EXPECT_NEAR(found.min.y, predicted.min.y, tolerance);
    EXPECT_NEAR(found.max.x, predicted.max.x, tolerance);
    EXPECT_NEAR(found.max.y, predicted.max.y, tolerance);
  }
  MaybeSave("box");
}

// Counts dark pixels inside and outside the rectangle that Measure reports. The frame has no
// meshes, so what lies behind the text must not read as dark either.
TEST_P(RendererTest, LabelDrawsGlyphsInsideItsMeasuredRectangle) {
  RenderFrame frame;
  frame.camera = TestCamera();
  const std::string text = "Airlift 42";
  const float size = 56.0f;
  // The bottom-left corner of the text: the rectangle checked below extends right and up from
  // here.
  const glm::vec2 position(60.0f, 500.0f);
  frame.AddLabel(text, position, size, glm::vec4(0.05f, 0.05f, 0.08f, 1.0f));
  const Pixels pixels = Draw(frame);
  const glm::vec2 measured = _renderer->TextFont().Measure(text, size);
  // Ten characters must come out wider than one font size. This also rules out a zero measurement,
  // which would make the area limits below useless.
  ASSERT_GT(measured.x, size);

  int inside = 0, outside = 0;
  const float margin = 2.0f;
  for (int y = 0; y < pixels.size.y; ++y) {
    for (int x = 0; x < pixels.size.x; ++x) {
      if (!IsDark(pixels.At(x, y))) continue;
      const bool in = x >= position.x - margin && x < position.x + measured.x + margin &&
                      y >= position.y - margin && y < position.y + measured.y + margin;
      // The conditional yields the counter itself, not a copy, so the increment lands on whichever
      // one was chosen.
      ++(in ? inside : outside);
    }
  }
  EXPECT_EQ(outside, 0);
  // With a measured box of 250 by 60 the area is 15000, and the ink count would have to lie
  // between 1200 and 9000.
  const float area = measured.x * measured.y;
  // Glyph ink covers part of the box, never all of it: real letters, not a block.
  EXPECT_GT(static_cast<float>(inside), 0.08f * area);
  EXPECT_LT(static_cast<float>(inside), 0.6f * area);
  MaybeSave("label");
}

// Resizes the window between frames with the same renderer, so whatever it sizes to the viewport
// has to follow the change.
TEST_P(RendererTest, UiQuadsLandOnTheirRectanglesAtTwoWindowSizes) {
  const glm::ivec2 sizes[] = {{540, 960}, {720, 1200}};
  RenderFrame frame;
  for (glm::ivec2 size : sizes) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    _window->SetSize(size);
    // Positions come from the drawable size and not the requested one, because the two differ on
    // high-density displays.
    const glm::vec2 screen(_window->DrawableSize());
    ASSERT_GT(screen.x, 0.0f);
    frame.Clear();
    frame.camera = TestCamera();
    // Placed as anchors would: fractions of the screen plus pixel sizes.
    const glm::vec2 plainAt = glm::round(screen * glm::vec2(0.1f, 0.05f));
    const glm::vec2 plainSize(200.0f, 80.0f);
    frame.AddQuad(plainAt, plainSize, glm::vec4(0.95f, 0.2f, 0.75f, 1.0f));
    const glm::vec2 circleAt = glm::round(screen * glm::vec2(0.55f, 0.7f));
    frame.AddQuad(circleAt, glm::vec2(120.0f), glm::vec4(0.1f, 0.8f, 0.2f, 1.0f),
                  SpriteKind::Circle);
    const Pixels pixels = Draw(frame);
    ASSERT_EQ(pixels.size, glm::ivec2(screen));

    const PixelBox plain = FindPixels(pixels, IsMagenta);
    EXPECT_NEAR(plain.min.x, plainAt.x, 1.0f);
    EXPECT_NEAR(plain.min.y, plainAt.y, 1.0f);
    EXPECT_NEAR(plain.max.x, plainAt.x + plainSize.x, 1.0f);
    EXPECT_NEAR(plain.max.y, plainAt.y + plainSize.y, 1.0f);
    // An exact count, 200 * 80 = 16000, leaves no room for soft edges, holes or stray magenta
    // elsewhere.
    EXPECT_EQ(plain.count, static_cast<int>(plainSize.x * plainSize.y));

    // The square holds 14400 pixels, so the disc should fill about 11300 of them, give or take
    // 432.
    const PixelBox circle = FindPixels(pixels, IsGreen);
    EXPECT_NEAR(circle.min.x, circleAt.x, 1.5f);
    EXPECT_NEAR(circle.min.y, circleAt.y, 1.5f);
    EXPECT_NEAR(circle.max.x, circleAt.x + 120.0f, 1.5f);
    EXPECT_NEAR(circle.max.y, circleAt.y + 120.0f, 1.5f);
    // A disc covers pi/4 of its square: the sprite is drawn, not the rectangle.
    EXPECT_NEAR(static_cast<float>(circle.count) / (120.0f * 120.0f), 0.785f, 0.03f);
  }
}

// A frame like the sandbox: ground, ledges and crates, a ragdoll, a rope, a puff of
// particles and a small UI.
void FillSandboxLike(RenderFrame& frame, glm::vec2 screen) {
  // Clearing first lets a caller refill a frame it has already used.
  frame.Clear();
  frame.camera.position = {0.0f, 5.0f, 16.0f};
  frame.camera.rotation = glm::angleAxis(glm::radians(-10.0f), glm::vec3(1, 0, 0));
  frame.camera.fieldOfView = 45.0f;
  // Scale acts first, along the object's own axes, then yaw, then the move. Scaling after the yaw
  // would shear a stretched box.
  const auto at = [](glm::vec3 p, glm::vec3 s, float yaw = 0.0f) {
    return glm::translate(glm::mat4(1.0f), p) *
           glm::rotate(glm::mat4(1.0f), glm::radians(yaw), glm::vec3(0, 1, 0)) *
           glm::scale(glm::mat4(1.0f), s);
  };
  frame.AddMesh(MeshKind::Plane, at({0, 0, 0}, {4, 1, 4}), glm::vec4(0.56f, 0.74f, 0.5f, 1), false);
  const glm::vec4 crate(0.93f, 0.66f, 0.36f, 1), ledge(0.55f, 0.61f, 0.7f, 1);
  // Six columns by five rows. For i = 8 the column is 2 and the row 1, giving x = -1.2 and z =
  // -6.5, and the height is 0.6 because 56 % 4 is 0. Heights run from 0.6 to 1.5.
  for (int i = 0; i < 30; ++i) {
    const float x = -6.0f + static_cast<float>(i % 6) * 2.4f;
    const float z = -4.0f - static_cast<float>(i / 6) * 2.5f;
    const float h = 0.6f + 0.3f * static_cast<float>((i * 7) % 4);
    // The box is centred on its origin, so lifting it by half its height rests it on the ground.
    // Transform and colour differ per box, yet the draw-call test expects all boxes in one call
    // per pass.
    frame.AddMesh(MeshKind::Box, at({x, h * 0.5f, z}, {0.9f, h, 0.9f}, static_cast<float>(i * 13)),
                  (i % 3 == 0) ? ledge : crate);
  }
  // Ragdoll: capsule limbs, box torso and hips, sphere head.
  const glm::vec4 skin(0.98f, 0.8f, 0.62f, 1), shirt(0.25f, 0.52f, 0.92f, 1),
      pants(0.2f, 0.27f, 0.4f, 1);
  // The point on the ground below the figure; the parts are placed as offsets from it.
  const glm::vec3 hip(2.5f, 0.0f, 1.0f);
  frame.AddMesh(MeshKind::Box, at(hip + glm::vec3(0, 1.0f, 0), {0.5f, 0.3f, 0.3f}), pants);
  frame.AddMesh(MeshKind::Box, at(hip + glm::vec3(0, 1.45f, 0), {0.55f, 0.6f, 0.32f}), shirt);
  frame.AddMesh(MeshKind::Sphere, at(hip + glm::vec3(0, 2.0f, 0), glm::vec3(0.42f)), skin);
  // Mirrors each limb about the body: the legs land at x = 2.36 and x = 2.64.
  for (float side : {-1.0f, 1.0f}) {
    frame.AddMesh(MeshKind::Capsule,
                  at(hip + glm::vec3(0.14f * side, 0.7f, 0), {0.18f, 0.2f, 0.18f}), pants);
    frame.AddMesh(MeshKind::Capsule,
                  at(hip + glm::vec3(0.14f * side, 0.25f, 0), {0.16f, 0.2f, 0.16f}), pants);
    frame.AddMesh(MeshKind::Capsule,
                  at(hip + glm::vec3(0.4f * side, 1.55f, 0), {0.14f, 0.18f, 0.14f}), shirt);
    frame.AddMesh(MeshKind::Capsule,
                  at(hip + glm::vec3(0.42f * side, 1.2f, 0), {0.12f, 0.16f, 0.12f}), skin);
    frame.AddMesh(MeshKind::Box,
                  at(hip + glm::vec3(0.14f * side, 0.04f, 0.06f), {0.16f, 0.08f, 0.26f}), pants);
  }
  frame.AddMesh(MeshKind::Cylinder, at({-2.0f, 4.0f, 0.0f}, {0.5f, 0.15f, 0.5f}), ledge);
  // A rope hanging from the anchor, sagging towards a handle.
  std::vector<glm::vec3> rope;
  // The last term pulls the rope below the straight line and vanishes at both ends. At t = 0.5 the
  // line is at 2.2 and the sag is 0.375, so y is 1.825. The 31 points run from (-2, 3.8, 0) to
  // (1.5, 0.6, 0.5).
  for (int i = 0; i <= 30; ++i) {
    const float t = static_cast<float>(i) / 30.0f;
    rope.push_back({-2.0f + 3.5f * t, 3.8f - 3.2f * t + 1.5f * t * (1.0f - t) * -1.0f, 0.5f * t});
  }
  frame.AddRope(rope, 0.06f, glm::vec4(0.86f, 0.3f, 0.22f, 1));
  frame.AddMesh(MeshKind::Sphere, at(rope.back(), glm::vec3(0.3f)),
                glm::vec4(0.97f, 0.8f, 0.2f, 1));
  // Winds the particles upward on a circle of radius 0.6, 0.9 radians apart, from height 0.4 to
  // 1.35.
  for (int i = 0; i < 20; ++i) {
    const float a = static_cast<float>(i) * 0.9f;
    frame.AddParticle({-1.0f + std::cos(a) * 0.6f, 0.4f + 0.05f * static_cast<float>(i),
                       2.0f + std::sin(a) * 0.6f},
                      0.25f, glm::vec4(1, 1, 1, 0.5f));
  }
  // UI: a top bar with level text, a star counter, a reset button, a tutorial hand.
  frame.AddQuad({0, screen.y - 110}, {screen.x, 110}, glm::vec4(0.1f, 0.16f, 0.3f, 0.35f));
  frame.AddText("Level 3", {0, screen.y - 100}, {screen.x, 90}, 44, glm::vec4(1), TextAlign::Centre,
                TextAlign::Centre);
  // Left edges at 20, 72 and 124 leave gaps of 6 between stars 46 wide. The third is faint, as a
  // star not yet earned.
  for (int i = 0; i < 3; ++i) {
    frame.AddQuad({20.0f + 52.0f * static_cast<float>(i), screen.y - 82}, {46, 46},
                  i < 2 ? glm::vec4(1, 0.83f, 0.2f, 1) : glm::vec4(1, 1, 1, 0.45f),
                  SpriteKind::Star);
  }
  // The reference is used up before the next quad is added, so it need not stay valid while the
  // frame grows.
  UiDraw& button = frame.AddQuad({screen.x * 0.5f - 110, 60}, {220, 84},
                                 glm::vec4(0.22f, 0.74f, 0.45f, 1), SpriteKind::RoundedRect);
  button.cornerRadius = 30.0f;
  frame.AddText("Reset", {screen.x * 0.5f - 110, 60}, {220, 84}, 40, glm::vec4(1),
                TextAlign::Centre, TextAlign::Centre);
  frame.AddQuad({screen.x - 90, screen.y - 90}, {64, 64}, glm::vec4(1, 1, 1, 0.9f),
                SpriteKind::Circle);
  frame
      .AddQuad({screen.x - 80, screen.y - 80}, {44, 44}, glm::vec4(0.9f, 0.35f, 0.3f, 1),
               SpriteKind::ArrowHead)
      .rotation = -90.0f;
  frame.AddQuad({screen.x * 0.62f, screen.y * 0.28f}, {110, 110}, glm::vec4(1, 1, 1, 0.95f),
                SpriteKind::Hand);
  frame.AddQuad({30, 170}, {150, 46}, glm::vec4(1, 1, 1, 0.7f), SpriteKind::RoundedRect)
      .cornerRadius = 23;
  frame.AddQuad({30, 230}, {46, 46}, glm::vec4(0.95f, 0.4f, 0.55f, 1), SpriteKind::Circle);
  frame.AddQuad({90, 230}, {46, 46}, glm::vec4(0.3f, 0.6f, 0.95f, 1), SpriteKind::Plain);
  frame.AddText("Drag to throw", {30, 170}, {150, 46}, 22, glm::vec4(0.15f, 0.2f, 0.3f, 1),
                TextAlign::Centre, TextAlign::Centre);
  frame.AddLabel("fps 60", {8, 8}, 20, glm::vec4(0.1f, 0.1f, 0.1f, 1));
}

TEST_P(RendererTest, SandboxLikeFrameIsBatchedIntoFewDrawCalls) {
  RenderFrame frame;
  FillSandboxLike(frame, glm::vec2(_window->DrawableSize()));
  Draw(frame);
  MaybeSave("sandbox");
  // Shadow pass: box, sphere, capsule, cylinder and the rope (the ground casts none);
  // main pass: sky, five mesh kinds, rope, particles, one UI batch.
  EXPECT_EQ(_renderer->DrawCalls(), 5 + 9);
  EXPECT_LE(_renderer->DrawCalls(), 50);
  // The counter is per frame, not cumulative.
  Draw(frame);
  EXPECT_EQ(_renderer->DrawCalls(), 14);
  // With nothing to cast a shadow the shadow pass must issue no call, and empty batches must not
  // be submitted either.
  frame.Clear();
  Draw(frame);
  EXPECT_EQ(_renderer->DrawCalls(), 1);  // the sky alone
}

// Two full frames come first so that buffers kept between frames can reach their size. The scene
// is filled before counting starts, since only the renderer's own work is measured.
TEST_P(RendererTest, WarmFramesAllocateNothing) {
  RenderFrame frame;
  FillSandboxLike(frame, glm::vec2(_window->DrawableSize()));
  Draw(frame);
  Draw(frame);
  const long before = testing::allocationCount.load();
  // Calls Render directly, because Draw also reads into a new Pixels, whose storage would be
  // counted.
  _renderer->Render(frame, _window->DrawableSize());
  EXPECT_EQ(testing::allocationCount.load() - before, 0);
}

// A renderer that does not present resolves a frame only when it is read: what it reads
// must be the frame just drawn, pixel for pixel what a presenting renderer reads, through a
// box moving across three frames and reads repeated or skipped.
TEST_P(RendererTest, UnpresentedFramesReadAsPresentedOnesAndAlwaysTheLatest) {
  RendererOptions options;
  options.gles = GetParam() == ContextKind::Es30;
  options.present = false;
  std::string error;
  // Shares the window's context with the fixture's renderer. The two draw in turn below, so
  // neither may depend on GL state left from its own last frame.
  std::unique_ptr<Renderer> unseen = Renderer::Create(options, &error);
  ASSERT_TRUE(unseen) << error;
  const glm::ivec2 viewport = _window->DrawableSize();
  auto frameWithBoxAt = [](float x) {
    RenderFrame frame;
    frame.camera = TestCamera();
    frame.AddMesh(MeshKind::Plane, glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)),
                  glm::vec4(0.75f, 0.78f, 0.72f, 1.0f), false);
    frame.AddMesh(MeshKind::Box, glm::translate(glm::mat4(1.0f), glm::vec3(x, 2.0f, 0.0f)),
                  glm::vec4(0.9f, 0.15f, 0.12f, 1.0f));
    // The translucent quad brings blending into the byte-for-byte comparison.
    frame.AddQuad({20, 20}, {120, 40}, glm::vec4(0.95f, 0.2f, 0.75f, 0.6f), SpriteKind::RoundedRect);
    return frame;
  };
  struct Step {
    float boxX;
    int reads;  // 0: drawn and never read
  };
  // The second frame is drawn but not read, so the third read must not return it. The third frame
  // is read twice, and both reads must match.
  const Step steps[] = {{-1.5f, 1}, {0.0f, 0}, {1.5f, 2}, {0.5f, 1}};
  // Far outside the screen, so the first box found cannot equal it.
  float lastLeft = -1e9f;
  for (const Step& step : steps) {
    SCOPED_TRACE("box at x = " + std::to_string(step.boxX));
    const RenderFrame frame = frameWithBoxAt(step.boxX);
    const Pixels shown = Draw(frame);
    unseen->Render(frame, viewport);
    for (int r = 0; r < step.reads; ++r) {
      Pixels read;
      unseen->ReadPixels(read.rgba, read.size);
      ASSERT_EQ(read.size, shown.size);
      // Compares every byte, which also catches a read that returns the skipped frame; the edge
      // check below only knows the last frame that was read.
      EXPECT_TRUE(read.rgba == shown.rgba) << "read " << r + 1 << " differs from the presented frame";
      const PixelBox box = FindPixels(read, IsRed);
      ASSERT_GT(box.count, 100);
      EXPECT_NE(box.min.x, lastLeft) << "a stale frame was read";
      // Updated after a step's last read only. Doing it sooner would make the second read of one
      // frame fail against its own edge.
      if (r + 1 == step.reads) lastLeft = box.min.x;
    }
  }
}

TEST_P(RendererTest, ScreenshotIsAPngWithTheTopRowFirst) {
  RenderFrame frame;
  frame.camera = TestCamera();
  frame.AddQuad({0, 0}, {100, 50}, glm::vec4(0.95f, 0.2f, 0.75f, 1.0f));  // bottom-left corner
  const Pixels pixels = Draw(frame);
  // The context number in the name keeps the two runs from sharing a file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("airlift_shot_" + std::to_string(static_cast<int>(GetParam())) + ".png");
  std::string error;
  ASSERT_TRUE(_renderer->SaveScreenshot(path.string(), &error)) << error;
  int w = 0, h = 0, channels = 0;
  // Asks for three channels whatever the file stores, so each pixel takes three bytes below. The
  // buffer belongs to the caller until stbi_image_free.
  unsigned char* image = stbi_load(path.string().c_str(), &w, &h, &channels, 3);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(glm::ivec2(w, h), pixels.size);
  auto at = [&](int x, int yFromTop) {
    // Rows are packed without padding. In an image 540 wide, pixel (10, 950) starts at byte (950 *
    // 540 + 10) * 3 = 1539030.
    const unsigned char* p =
        image +
        (static_cast<size_t>(yFromTop) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return glm::ivec3(p[0], p[1], p[2]);
  };
  // The quad covers the lowest 50 rows, so a row 10 from the end of the file lies inside it. An
  // image written upside down would fail both checks.
  EXPECT_TRUE(IsMagenta(at(10, h - 10)));  // bottom rows last
  EXPECT_FALSE(IsMagenta(at(10, 10)));
  stbi_image_free(image);
  std::filesystem::remove(path);

  // A failed save must return false and name the path in its message.
  EXPECT_FALSE(_renderer->SaveScreenshot("/nonexistent-dir/shot.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Contexts, RendererTest,
                         ::testing::Values(ContextKind::Desktop33, ContextKind::Es30), ContextName);

}  // namespace
}  // namespace airlift
