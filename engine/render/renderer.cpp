/*
 * Draws a RenderFrame with OpenGL. Renderer is a thin shell over State, which owns the GL objects
 * and the scratch arrays; Create builds it and fails as a whole if Init does. Render first
 * converts the frame into instance, rope, particle and UI arrays and uploads them, then draws the
 * shadow map, sky, lit surfaces, particles and UI in that order into an offscreen target. That
 * target is resolved into a texture either to be shown or when ReadPixels asks for it. The GL
 * context must be current for all of this, destruction included.
 */
#include "engine/render/renderer.h"

#include "engine/render/gl.h"
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/camera_math.h"
#include "engine/render/font_cache.h"
#include "engine/render/gl_program.h"
#include "engine/render/mesh_data.h"
#include "engine/render/mip_chain.h"
#include "engine/render/rope_tube.h"
#include "engine/render/shader_sources.h"

namespace airlift {
namespace {

// One record of the instance buffer, 80 bytes: four matrix columns, then the colour.
// PointInstances describes this layout to GL by offset, so the two must change together.
struct InstanceData {
  glm::mat4 model;
  glm::vec4 colour;
};

// centreSize packs the world position in xyz and the diameter in w.
struct ParticleInstance {
  glm::vec4 centreSize;
  glm::vec4 colour;
};

// `shape` tells the fragment shader what to draw: x is a SpriteKind value or kUiText, y and z the
// size in pixels, w the corner radius. It is the same at all six vertices of a quad, so
// interpolation leaves it unchanged.
struct UiVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 colour;
  glm::vec4 shape;
};

// The capacities track buffers that grow through Upload, which here means the rope's; the
// primitives are uploaded once and leave them at zero.
struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
  GLsizei indexCount = 0;
  size_t vboCapacity = 0;
  size_t iboCapacity = 0;
};

// Casters beyond the view slice still throw shadows into it, up to this far (metres).
constexpr float kShadowCasterReach = 30.0f;

// With a buffer bound, GL takes the attribute "pointer" as a byte offset into that buffer, hence
// the cast.
const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Uploads into a buffer, growing it (with headroom) only when the data outgrows it.
void Upload(GLenum target, GLuint buffer, const void* data, size_t bytes, size_t& capacity) {
  // For GL_ELEMENT_ARRAY_BUFFER this binding is stored in the current vertex array, so the right
  // one must be bound before the call.
  glBindBuffer(target, buffer);
  if (bytes > capacity) {
    // 10000 bytes reserve 15000, and 100 bytes reserve the minimum of 4096. `capacity` belongs to
    // the caller and must stay paired with the same buffer.
    capacity = std::max<size_t>(bytes + bytes / 2, 4096);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Records the MeshVertex layout in the bound vertex array. Each glVertexAttribPointer call also
// captures the buffer bound to GL_ARRAY_BUFFER, so both must be bound beforehand.
void SetMeshVertexLayout() {
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(shaders::kPosition);
  glVertexAttribPointer(shaders::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        Offset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(shaders::kNormal);
  glVertexAttribPointer(shaders::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        Offset(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(shaders::kColour);
  glVertexAttribPointer(shaders::kColour, 4, GL_FLOAT, GL_FALSE, stride,
                        Offset(offsetof(MeshVertex, colour)));
  glEnableVertexAttribArray(shaders::kParam);
  glVertexAttribPointer(shaders::kParam, 2, GL_FLOAT, GL_FALSE, stride,
                        Offset(offsetof(MeshVertex, param)));
}

// Approximates sRGB decoding with a power of 2.2, so 0.5 becomes about 0.22. Negative components
// are raised to zero first, because pow is undefined for them.
glm::vec3 ToLinear(const glm::vec3& c) {
  return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f));
}

}  // namespace

// Everything the renderer owns. GL names start at zero, which the glDelete calls ignore, so a
// State whose Init stopped halfway can still be destroyed.
struct Renderer::State {
  RendererOptions options;
  GlProgram lit, shadow, particle, ui;
  // Uniform locations, looked up once.
  struct {
    // GL ignores a glUniform call on location -1, so a location that was never set does no harm.
    GLint viewProjection = -1;
    GLint lightViewProjection = -1;
    GLint cameraPosition = -1;
    GLint lightDirection = -1;
    GLint lightColour = -1;
    GLint skyAmbient = -1;
    GLint groundAmbient = -1;
    GLint shadowStrength = -1;
    GLint shadowTexel = -1;
    GLint shadowNormalBias = -1;
    GLint fogColour = -1;
    GLint fogRange = -1;
    GLint rope = -1;
    GLint shadowMap = -1;
  } litAt;
  struct {
    GLint lightViewProjection = -1;
  } shadowAt;
  struct {
    GLint view = -1;
    GLint projection = -1;
  } particleAt;
  struct {
    GLint screen = -1;
    GLint atlas = -1;
    GLint atlasEdge = -1;
  } uiAt;
  // Indexed by MeshKind value, as are the three kind arrays below.
  std::array<GpuMesh, kMeshKindCount> meshes;
  GLuint instanceVbo = 0;
  size_t instanceCapacity = 0;
  GpuMesh rope;
  GLuint particleVao = 0, particleCornerVbo = 0, particleInstanceVbo = 0;
  size_t particleCapacity = 0;
  GLuint uiVao = 0, uiVbo = 0;
  size_t uiCapacity = 0;
  Font font;
  GLuint atlasTexture = 0;
  GLuint shadowFbo = 0, shadowTexture = 0;
  int shadowSize = 0;
  // The scene is drawn into the msaa renderbuffers; the resolve texture receives the
  // single-sampled copy that is shown or read back.
  GLuint msaaFbo = 0, msaaColour = 0, msaaDepth = 0;
  GLuint resolveFbo = 0, resolveTexture = 0;
  glm::ivec2 targetSize{0};
  // Whether resolveTexture holds the last frame. A frame nobody sees is resolved only when
  // it is read: the resolve is a pass of its own, and its first use compiles a blit shader.
  bool resolved = true;
  int samples = 1;
  int drawCalls = 0;
  GLenum lastError = GL_NO_ERROR;

  // Per-frame scratch, kept between frames so warm frames do not allocate.
  std::vector<InstanceData> instances;
  // Per kind: its first record in `instances`, its number of records, and how many of those,
  // counted from the front, cast shadows.
  std::array<GLsizei, kMeshKindCount> kindFirst{}, kindCount{}, kindCasters{};
  MeshData ropeMesh;
  // Length of the leading part of the rope indices that belongs to shadow casters.
  GLsizei ropeCasterIndices = 0;
  std::vector<ParticleInstance> particles;
  std::vector<UiVertex> uiVertices;
  std::vector<GlyphQuad> glyphs;

  ~State();
  bool Init(std::string* error);
  void EnsureTargets(glm::ivec2 size);
  void Resolve();
  void BuildInstances(const RenderFrame& frame);
  void BuildRopes(const RenderFrame& frame);
  void BuildUi(const RenderFrame& frame, glm::ivec2 viewport);
  void AddUiQuad(const UiDraw& draw);
  void AddUiText(const RenderFrame& frame, const UiDraw& draw, bool measureBox);
  void PointInstances(MeshKind kind);
  void SetRopeConstants();
  glm::mat4 LightViewProjection(const RenderFrame& frame, float aspect) const;
};

Renderer::State::~State() {
  for (GpuMesh& mesh : meshes) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ibo);
  }
  glDeleteVertexArrays(1, &rope.vao);
  glDeleteBuffers(1, &rope.vbo);
  glDeleteBuffers(1, &rope.ibo);
  glDeleteBuffers(1, &instanceVbo);
  glDeleteVertexArrays(1, &particleVao);
  glDeleteBuffers(1, &particleCornerVbo);
  glDeleteBuffers(1, &particleInstanceVbo);
  glDeleteVertexArrays(1, &uiVao);
  glDeleteBuffers(1, &uiVbo);
  glDeleteTextures(1, &atlasTexture);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteTextures(1, &shadowTexture);
  glDeleteFramebuffers(1, &msaaFbo);
  glDeleteRenderbuffers(1, &msaaColour);
  glDeleteRenderbuffers(1, &msaaDepth);
  glDeleteFramebuffers(1, &resolveFbo);
  glDeleteTextures(1, &resolveTexture);
}

// Creates the objects that last as long as the renderer; the size-dependent storage waits for
// EnsureTargets. False is returned for a shader, shadow framebuffer or GL error, while a missing
// font only disables text. Whatever was created before a failure is released by the destructor.
bool Renderer::State::Init(std::string* error) {
  const std::string header = shaders::Header(options.gles);
  if (!lit.Build("lit", header, shaders::kLitVertex, shaders::kLitFragment, error) ||
      !shadow.Build("shadow", header, shaders::kShadowVertex, shaders::kShadowFragment, error) ||
      !particle.Build("particle", header, shaders::kParticleVertex, shaders::kParticleFragment,
                      error) ||
      !ui.Build("ui", header, shaders::kUiVertex, shaders::kUiFragment, error)) {
    return false;
  }

  litAt.viewProjection = lit.Uniform("uViewProjection");
  litAt.lightViewProjection = lit.Uniform("uLightViewProjection");
  litAt.cameraPosition = lit.Uniform("uCameraPosition");
  litAt.lightDirection = lit.Uniform("uLightDirection");
  litAt.lightColour = lit.Uniform("uLightColour");
  litAt.skyAmbient = lit.Uniform("uSkyAmbient");
  litAt.groundAmbient = lit.Uniform("uGroundAmbient");
  litAt.shadowStrength = lit.Uniform("uShadowStrength");
  litAt.shadowTexel = lit.Uniform("uShadowTexel");
  litAt.shadowNormalBias = lit.Uniform("uShadowNormalBias");
  litAt.fogColour = lit.Uniform("uFogColour");
  litAt.fogRange = lit.Uniform("uFogRange");
  litAt.rope = lit.Uniform("uRope");
  litAt.shadowMap = lit.Uniform("uShadowMap");
  shadowAt.lightViewProjection = shadow.Uniform("uLightViewProjection");
  particleAt.view = particle.Uniform("uView");
  particleAt.projection = particle.Uniform("uProjection");
  uiAt.screen = ui.Uniform("uScreen");
  uiAt.atlas = ui.Uniform("uAtlas");
  uiAt.atlasEdge = ui.Uniform("uAtlasEdge");

  glGenBuffers(1, &instanceVbo);
  for (int k = 0; k < kMeshKindCount; ++k) {
    const MeshData data = BuildPrimitive(static_cast<MeshKind>(k));
    GpuMesh& mesh = meshes[static_cast<size_t>(k)];
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glGenBuffers(1, &mesh.ibo);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The vertex array remembers this binding, so drawing later needs only the vertex array to be
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    mesh.indexCount = static_cast<GLsizei>(data.indices.size());
    SetMeshVertexLayout();
    // The four matrix columns and the colour advance once per instance, not per vertex. This
    // relies on kInstanceColour being kModel + 4. Their pointers are not set here: PointInstances
    // does that before each draw.
    for (unsigned c = 0; c < 5; ++c) {
      glEnableVertexAttribArray(shaders::kModel + c);
      glVertexAttribDivisor(shaders::kModel + c, 1);
    }
  }

  glGenVertexArrays(1, &rope.vao);
  glGenBuffers(1, &rope.vbo);
  glGenBuffers(1, &rope.ibo);
  glBindVertexArray(rope.vao);
  glBindBuffer(GL_ARRAY_BUFFER, rope.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rope.ibo);
  // The model and instance colour attributes stay disabled for ropes, which makes GL use the
  // constants from SetRopeConstants instead.
  SetMeshVertexLayout();

  glGenVertexArrays(1, &particleVao);
  glGenBuffers(1, &particleCornerVbo);
  glGenBuffers(1, &particleInstanceVbo);
  glBindVertexArray(particleVao);
  // Four corners in triangle-strip order, shared by all particles; the attributes from the second
  // buffer advance once per particle.
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, particleCornerVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstanceVbo);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                        Offset(offsetof(ParticleInstance, centreSize)));
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                        Offset(offsetof(ParticleInstance, colour)));
  glVertexAttribDivisor(2, 1);

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  const auto uiStride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, uiStride, Offset(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, uiStride, Offset(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, uiStride, Offset(offsetof(UiVertex, colour)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, uiStride, Offset(offsetof(UiVertex, shape)));
  // Unbound so that later buffer bindings cannot alter the UI vertex array.
  glBindVertexArray(0);

  // The font: text is optional, so a bad font file costs the text only.
  std::string fontError;
  const std::string fontPath = options.fontPath.empty() ? Font::DefaultPath() : options.fontPath;
  if (!LoadFontCached(font, fontPath, options.fontCacheFile, &fontError)) {
    Log::Error("renderer: text disabled: " + fontError);
  }
  glGenTextures(1, &atlasTexture);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  // Atlas rows are one byte per texel and tightly packed; the default alignment of 4 would misread
  // widths that are not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Without a font the atlas is a single empty texel, so the texture is still complete and the UI
  // shader can draw sprites.
  const glm::ivec2 atlasSize = font.Loaded() ? font.AtlasSize() : glm::ivec2(1);
  const uint8_t empty = 0;
  const std::span<const uint8_t> atlasTexels =
      font.Loaded() ? std::span<const uint8_t>(font.Atlas()) : std::span<const uint8_t>(&empty, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasSize.x, atlasSize.y, 0, GL_RED, GL_UNSIGNED_BYTE,
               atlasTexels.data());
  const std::vector<MipLevel> mips = BuildMipChain(atlasTexels, atlasSize);
  for (size_t level = 0; level < mips.size(); ++level) {
    // `mips` starts below the base image, so its entry 0 is GL level 1. The chain has to reach
    // 1x1, since the mipmapped minifying filter treats a texture with levels missing as
    // incomplete.
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level + 1), GL_R8, mips[level].size.x, mips[level].size.y, 0,
                 GL_RED, GL_UNSIGNED_BYTE, mips[level].texels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  shadowSize = std::clamp(options.shadowMapSize, 256, 8192);
  glGenTextures(1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Together with the compare mode below, linear filtering blends the results of neighbouring
  // depth comparisons, which softens shadow edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  // The framebuffer has depth only, so colour drawing and reading are switched off.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (error) *error = "shadow map framebuffer incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
  // requires.
  samples = std::clamp(options.msaaSamples, 1, std::max(1, static_cast<int>(maxSamples)));

  glGenFramebuffers(1, &msaaFbo);
  glGenRenderbuffers(1, &msaaColour);
  glGenRenderbuffers(1, &msaaDepth);
  glGenFramebuffers(1, &resolveFbo);
  glGenTextures(1, &resolveTexture);
  // Collects an error raised by the calls above, which do not report one themselves.
  const GLenum glError = glGetError();
  if (glError != GL_NO_ERROR) {
    if (error) *error = "GL error " + std::to_string(glError) + " while creating renderer objects";
    return false;
  }
  return true;
}

// Sizes the offscreen targets to the viewport, reallocating only when it changes. targetSize
// starts at zero and the requested size is at least 1x1, so the first call always allocates. An
// incomplete framebuffer is logged and the frame goes on.
void Renderer::State::EnsureTargets(glm::ivec2 size) {
  size = glm::max(size, glm::ivec2(1));
  if (size == targetSize) return;
  targetSize = size;
  glBindRenderbuffer(GL_RENDERBUFFER, msaaColour);
  // A sample count of 0 asks for ordinary single-sampled storage.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, size.x,
                                   size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24,
                                   size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("renderer: multisampled framebuffer incomplete at " + std::to_string(size.x) + "x" +
               std::to_string(size.y));
  }
  glBindTexture(GL_TEXTURE_2D, resolveTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("renderer: resolve framebuffer incomplete");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies the drawn samples into resolveTexture at most once per frame. The source and destination
// rectangles are identical because a multisample resolve cannot scale. It changes the framebuffer
// bindings, so callers bind what they need afterwards.
void Renderer::State::Resolve() {
  if (resolved) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
  glBlitFramebuffer(0, 0, targetSize.x, targetSize.y, 0, 0, targetSize.x, targetSize.y,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  resolved = true;
}

// Walks the frame's meshes twice per kind, casters first. Two casting boxes, one non-casting box
// and a casting sphere give the order box, box, box, sphere: boxes have first 0, casters 2, count
// 3; spheres have first 3, casters 1, count 1.
void Renderer::State::BuildInstances(const RenderFrame& frame) {
  instances.clear();
  // Grouped by kind, shadow casters first in each group, so both passes draw one
  // contiguous range per kind.
  for (int k = 0; k < kMeshKindCount; ++k) {
    const auto kind = static_cast<MeshKind>(k);
    // Despite its name this is the index of the kind.
    const auto size = static_cast<size_t>(k);
    kindFirst[size] = static_cast<GLsizei>(instances.size());
    for (int pass = 0; pass < 2; ++pass) {
      const bool casters = pass == 0;
      for (const MeshDraw& draw : frame.meshes) {
        if (draw.mesh == kind && draw.castShadows == casters) {
          // Alpha is forced to 1, since meshes are opaque.
          instances.push_back(InstanceData{draw.model, glm::vec4(glm::vec3(draw.colour), 1.0f)});
        }
      }
      if (casters) kindCasters[size] = static_cast<GLsizei>(instances.size()) - kindFirst[size];
    }
    kindCount[size] = static_cast<GLsizei>(instances.size()) - kindFirst[size];
  }
}

// Builds the tubes of all ropes into one mesh, casters in the first pass and the rest in the
// second. The shadow pass can then draw just the first ropeCasterIndices indices, and the lit pass
// the whole range.
void Renderer::State::BuildRopes(const RenderFrame& frame) {
  ropeMesh.Clear();
  const RopeTubeShape shape;
  for (int pass = 0; pass < 2; ++pass) {
    for (const RopeTube& tube : frame.ropes) {
      if (tube.castShadows != (pass == 0)) continue;
      // Written as a subtraction so that the sum of the two 32-bit fields cannot wrap; the first
      // test keeps the subtraction from going below zero. With 10 points and firstPoint 4, a count
      // of 6 passes and 7 is skipped.
      if (tube.firstPoint > frame.ropePoints.size() ||
          tube.pointCount > frame.ropePoints.size() - tube.firstPoint) {
        continue;  // a stale range draws nothing rather than reading past the points
      }
      AppendRopeTube(std::span(frame.ropePoints).subspan(tube.firstPoint, tube.pointCount),
                     tube.radius, glm::vec4(glm::vec3(tube.colour), 1.0f), shape, ropeMesh);
    }
    if (pass == 0) ropeCasterIndices = static_cast<GLsizei>(ropeMesh.indices.size());
  }
  rope.indexCount = static_cast<GLsizei>(ropeMesh.indices.size());
}

// Appends two triangles for a quad turned about its centre. At position (100, 100), size (40, 20)
// and 90 degrees, the centre is (120, 110) and the bottom-right corner, local (20, -10), lands at
// (130, 130).
void Renderer::State::AddUiQuad(const UiDraw& draw) {
  const glm::vec2 half = 0.5f * draw.size;
  const glm::vec2 centre = draw.position + half;
  const float a = glm::radians(draw.rotation);
  const glm::vec2 ax(std::cos(a), std::sin(a));
  // The x axis turned a quarter counter-clockwise, so the pair stays perpendicular at every angle.
  const glm::vec2 ay(-ax.y, ax.x);
  const glm::vec4 shape(static_cast<float>(draw.sprite), draw.size.x, draw.size.y,
                        draw.cornerRadius);
  auto corner = [&](float u, float v) {
    const glm::vec2 local((u - 0.5f) * draw.size.x, (v - 0.5f) * draw.size.y);
    return UiVertex{centre + ax * local.x + ay * local.y, {u, v}, draw.colour, shape};
  };
  const UiVertex v00 = corner(0, 0), v10 = corner(1, 0), v11 = corner(1, 1), v01 = corner(0, 1);
  uiVertices.insert(uiVertices.end(), {v00, v10, v11, v00, v11, v01});
}

// Lays the text out into glyph rectangles and appends two triangles for each. Labels, and texts
// whose rectangle is empty in both directions, get the measured size of the text as their box.
void Renderer::State::AddUiText(const RenderFrame& frame, const UiDraw& draw, bool measureBox) {
  const std::string_view chars = frame.TextOf(draw);
  glm::vec2 box = draw.size;
  if (measureBox || (box.x <= 0.0f && box.y <= 0.0f)) box = font.Measure(chars, draw.fontSize);
  glyphs.clear();
  font.Layout(chars, draw.fontSize, draw.position, box, draw.alignX, draw.alignY, glyphs);
  // kUiText shares this slot with the SpriteKind values, so it must differ from all of them.
  const glm::vec4 shape(static_cast<float>(shaders::kUiText), 0.0f, 0.0f, 0.0f);
  for (const GlyphQuad& g : glyphs) {
    // Atlas rows run top-down, screen y bottom-up.
    const UiVertex v00{g.min, {g.uvMin.x, g.uvMax.y}, draw.colour, shape};
    const UiVertex v10{{g.max.x, g.min.y}, {g.uvMax.x, g.uvMax.y}, draw.colour, shape};
    const UiVertex v11{g.max, {g.uvMax.x, g.uvMin.y}, draw.colour, shape};
    const UiVertex v01{{g.min.x, g.max.y}, {g.uvMin.x, g.uvMin.y}, draw.colour, shape};
    uiVertices.insert(uiVertices.end(), {v00, v10, v11, v00, v11, v01});
  }
}

// Fills one vertex array with the sky, the canvases and the labels, in that order. Render depends
// on the sky being exactly the first six vertices: it draws those before the scene and everything
// from vertex 6 on after it.
void Renderer::State::BuildUi(const RenderFrame& frame, glm::ivec2 viewport) {
  uiVertices.clear();
  // The sky gradient comes first (six vertices), drawn before the scene.
  const glm::vec2 size(viewport);
  // The leading 0 is SpriteKind::Plain.
  const glm::vec4 plain(0.0f, size.x, size.y, 0.0f);
  const glm::vec4 bottom = frame.background.bottom, top = frame.background.top;
  const UiVertex s00{{0, 0}, {0, 0}, bottom, plain}, s10{{size.x, 0}, {1, 0}, bottom, plain};
  const UiVertex s11{size, {1, 1}, top, plain}, s01{{0, size.y}, {0, 1}, top, plain};
  uiVertices.insert(uiVertices.end(), {s00, s10, s11, s00, s11, s01});
  for (const UiDraw& draw : frame.ui) {
    if (draw.kind == UiDrawKind::Quad) {
      AddUiQuad(draw);
    } else {
      AddUiText(frame, draw, false);
    }
  }
  for (const UiDraw& draw : frame.labels) {
    if (draw.kind == UiDrawKind::Quad) {
      AddUiQuad(draw);
    } else {
      AddUiText(frame, draw, true);
    }
  }
}

// Aims the instance attributes of the bound vertex array at the first record of `kind`, because
// the draw calls used here have no base-instance argument. If the group starts at record 3, base
// is 240 bytes. It must run after BuildInstances and with the vertex array of that mesh bound.
void Renderer::State::PointInstances(MeshKind kind) {
  const auto k = static_cast<size_t>(kind);
  const size_t base = static_cast<size_t>(kindFirst[k]) * sizeof(InstanceData);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  for (unsigned c = 0; c < 4; ++c) {
    glVertexAttribPointer(shaders::kModel + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          Offset(base + offsetof(InstanceData, model) + c * sizeof(glm::vec4)));
  }
  glVertexAttribPointer(shaders::kInstanceColour, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                        Offset(base + offsetof(InstanceData, colour)));
}

// These values are context state and not part of the vertex array, so they are set again before
// each rope draw.
void Renderer::State::SetRopeConstants() {
  // Rope vertices are already in world space and coloured: identity model, white tint.
  glVertexAttrib4f(shaders::kModel + 0, 1, 0, 0, 0);
  glVertexAttrib4f(shaders::kModel + 1, 0, 1, 0, 0);
  glVertexAttrib4f(shaders::kModel + 2, 0, 0, 1, 0);
  glVertexAttrib4f(shaders::kModel + 3, 0, 0, 0, 1);
  glVertexAttrib4f(shaders::kInstanceColour, 1, 1, 1, 1);
}

// Fits an orthographic light view around the sphere enclosing the near part of the camera's view.
// A sphere is used because its radius does not change as the camera turns, which keeps the texel
// size steady for the snapping below.
glm::mat4 Renderer::State::LightViewProjection(const RenderFrame& frame, float aspect) const {
  const RenderCamera& camera = frame.camera;
  const float nearClip = camera.nearClip;
  // Shadows stop at shadowDistance even when the camera sees further; the small margin keeps the
  // slice from collapsing when that distance is below the near plane.
  const float farClip =
      std::max(nearClip + 0.01f, std::min(camera.farClip, frame.light.shadowDistance));
  // Bounding sphere of the part of the view the shadow map covers.
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: bit 0 right or left, bit 1 top or bottom, bit 2 far or
    // near. With a 60 degree view, the far corners at 40 m have halfY of about 23.1.
    const float depth = (i & 4) ? farClip : nearClip;
    float halfY = camera.orthographicSize;
    if (!camera.orthographic) halfY = depth * std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float halfX = halfY * aspect;
    corners[static_cast<size_t>(i)] =
        glm::vec3((i & 1) ? halfX : -halfX, (i & 2) ? halfY : -halfY, -depth);
  }
  const glm::mat3 axes = glm::mat3_cast(glm::normalize(camera.rotation));
  glm::vec3 centre(0.0f);
  for (glm::vec3& c : corners) {
    // The camera looks along -z in its own space; its rotation and position bring the corner into
    // the world.
    c = camera.position + axes * c;
    // Adding an eighth of each of the eight corners gives their average.
    centre += c * 0.125f;
  }
  float radius = 0.0f;
  for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
  radius = std::max(radius, 0.5f);

  glm::vec3 towards = frame.light.direction;
  // A zero direction cannot be normalised, so straight down is used.
  if (glm::length(towards) < 1e-6f) towards = glm::vec3(0, -1, 0);
  towards = glm::normalize(towards);
  // lookAt needs an up vector that is not parallel to the view direction, so near-vertical light
  // switches to the x axis.
  const glm::vec3 up = std::abs(towards.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::mat4 rotation = glm::lookAtRH(glm::vec3(0.0f), towards, up);
  // Snap the centre to whole texels so the shadow edges do not crawl as the camera moves.
  glm::vec3 lightCentre = glm::vec3(rotation * glm::vec4(centre, 1.0f));
  // The map spans 2 * radius metres: with radius 20 and 2048 texels, one texel is about 0.02 m.
  const float texel = 2.0f * radius / static_cast<float>(shadowSize);
  lightCentre.x = std::floor(lightCentre.x / texel) * texel;
  lightCentre.y = std::floor(lightCentre.y / texel) * texel;
  // In light space the view looks along -z, so adding to z moves the eye back towards the light.
  // The depth range starts kShadowCasterReach metres before the sphere and ends at its far side.
  const glm::vec3 eye = lightCentre + glm::vec3(0, 0, radius + kShadowCasterReach);
  const glm::mat4 view = glm::translate(glm::mat4(1.0f), -eye) * rotation;
  const glm::mat4 projection =
      glm::orthoRH_NO(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + kShadowCasterReach);
  return projection * view;
}

Renderer::Renderer(std::unique_ptr<State> state) : _state(std::move(state)) {}
// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, std::string* error) {
  auto state = std::make_unique<State>();
  state->options = options;
  // On failure `state` goes out of scope and its destructor releases what Init had created.
  if (!state->Init(error)) return nullptr;
  return std::unique_ptr<Renderer>(new Renderer(std::move(state)));
}

int Renderer::DrawCalls() const { return _state->drawCalls; }
int Renderer::Samples() const { return _state->samples; }
const Font& Renderer::TextFont() const { return _state->font; }

// Converts, uploads and draws one frame. The pass order matters: the lit pass samples the shadow
// map, particles are tested against the depth the lit pass wrote, and the UI goes over everything.
// GL state is set explicitly at the start, so nothing is assumed about what was left before.
void Renderer::Render(const RenderFrame& frame, glm::ivec2 viewport) {
  State& s = *_state;
  s.drawCalls = 0;
  // A minimised window may report a zero size; at least one pixel keeps the targets and the aspect
  // ratio valid.
  viewport = glm::max(viewport, glm::ivec2(1));
  s.EnsureTargets(viewport);

  s.BuildInstances(frame);
  s.BuildRopes(frame);
  s.particles.clear();
  for (const ParticleDraw& p : frame.particles) {
    s.particles.push_back(ParticleInstance{glm::vec4(p.position, p.size), p.colour});
  }
  s.BuildUi(frame, viewport);

  Upload(GL_ARRAY_BUFFER, s.instanceVbo, s.instances.data(),
         s.instances.size() * sizeof(InstanceData), s.instanceCapacity);
  // The index upload below binds rope.ibo, and that binding belongs to whichever vertex array is
  // current, so it has to be the rope's.
  glBindVertexArray(s.rope.vao);
  Upload(GL_ARRAY_BUFFER, s.rope.vbo, s.ropeMesh.vertices.data(),
         s.ropeMesh.vertices.size() * sizeof(MeshVertex), s.rope.vboCapacity);
  Upload(GL_ELEMENT_ARRAY_BUFFER, s.rope.ibo, s.ropeMesh.indices.data(),
         s.ropeMesh.indices.size() * sizeof(uint32_t), s.rope.iboCapacity);
  glBindVertexArray(0);
  Upload(GL_ARRAY_BUFFER, s.particleInstanceVbo, s.particles.data(),
         s.particles.size() * sizeof(ParticleInstance), s.particleCapacity);
  Upload(GL_ARRAY_BUFFER, s.uiVbo, s.uiVertices.data(), s.uiVertices.size() * sizeof(UiVertex),
         s.uiCapacity);

  const float aspect = CameraAspect(frame.camera, glm::vec2(viewport));
  const glm::mat4 view = CameraView(frame.camera);
  const glm::mat4 projection = CameraProjection(frame.camera, aspect);
  const glm::mat4 viewProjection = projection * view;
  // The same aspect is used as for the projection, so the shadow volume matches what is seen.
  const glm::mat4 lightViewProjection = s.LightViewProjection(frame, aspect);

  bool anyCaster = s.ropeCasterIndices > 0;
  for (GLsizei casters : s.kindCasters) anyCaster = anyCaster || casters > 0;
  // Without a caster or any strength the whole shadow pass is skipped, and the lit pass is then
  // given strength 0 so that the map's old contents do not show.
  const bool shadows = frame.light.shadows && frame.light.shadowStrength > 0.0f && anyCaster;

  glDisable(GL_BLEND);
  // Clears obey both the scissor test and the depth mask, so these must be set before the glClear
  // calls below.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  // Shadow pass: depth from the light, both faces so open planes cast too.
  if (shadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glViewport(0, 0, s.shadowSize, s.shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more on steep slopes, so that lit
    // surfaces do not shadow themselves.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(s.shadow.Id());
    glUniformMatrix4fv(s.shadowAt.lightViewProjection, 1, GL_FALSE,
                       glm::value_ptr(lightViewProjection));
    for (int k = 0; k < kMeshKindCount; ++k) {
      const auto i = static_cast<size_t>(k);
      if (s.kindCasters[i] == 0) continue;
      glBindVertexArray(s.meshes[i].vao);
      s.PointInstances(static_cast<MeshKind>(k));
      // Casters lead their group, so drawing the first kindCasters records leaves out the rest.
      glDrawElementsInstanced(GL_TRIANGLES, s.meshes[i].indexCount, GL_UNSIGNED_INT, nullptr,
                              s.kindCasters[i]);
      ++s.drawCalls;
    }
    if (s.ropeCasterIndices > 0) {
      glBindVertexArray(s.rope.vao);
      s.SetRopeConstants();
      glDrawElements(GL_TRIANGLES, s.ropeCasterIndices, GL_UNSIGNED_INT, nullptr);
      ++s.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, s.msaaFbo);
  glViewport(0, 0, viewport.x, viewport.y);
  glClearColor(frame.background.bottom.r, frame.background.bottom.g, frame.background.bottom.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Sky gradient behind everything.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(s.ui.Id());
  // Uniforms stay with their program, so these three also serve the UI batch at the end of the
  // frame.
  glUniform2f(s.uiAt.screen, static_cast<float>(viewport.x), static_cast<float>(viewport.y));
  glUniform1i(s.uiAt.atlas, 0);
  glUniform1f(s.uiAt.atlasEdge, static_cast<float>(Font::kOnEdge) / 255.0f);
  glBindVertexArray(s.uiVao);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++s.drawCalls;
  glEnable(GL_DEPTH_TEST);

  // Lit opaque surfaces.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glUseProgram(s.lit.Id());
  const RenderLight& light = frame.light;
  glUniformMatrix4fv(s.litAt.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(s.litAt.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
  glUniform3fv(s.litAt.cameraPosition, 1, glm::value_ptr(frame.camera.position));
  glUniform3fv(s.litAt.lightDirection, 1, glm::value_ptr(light.direction));
  // The colour is decoded before scaling, so that doubling the intensity doubles the linear light.
  const glm::vec3 lightColour = ToLinear(light.colour) * light.intensity;
  glUniform3fv(s.litAt.lightColour, 1, glm::value_ptr(lightColour));
  const glm::vec3 sky = ToLinear(light.skyAmbient), ground = ToLinear(light.groundAmbient);
  glUniform3fv(s.litAt.skyAmbient, 1, glm::value_ptr(sky));
  glUniform3fv(s.litAt.groundAmbient, 1, glm::value_ptr(ground));
  glUniform1f(s.litAt.shadowStrength, shadows ? light.shadowStrength : 0.0f);
  glUniform1f(s.litAt.shadowTexel, 1.0f / static_cast<float>(s.shadowSize));
  // About one and a half texels of the map, in metres.
  const float texelMetres =
      2.0f * std::max(light.shadowDistance, 1.0f) / static_cast<float>(s.shadowSize);
  glUniform1f(s.litAt.shadowNormalBias, 1.5f * texelMetres);
  glUniform3fv(s.litAt.fogColour, 1, glm::value_ptr(frame.background.fogColour));
  glUniform2f(s.litAt.fogRange, frame.background.fogStart, frame.background.fogEnd);
  glUniform1f(s.litAt.rope, 0.0f);
  // The shadow map uses unit 1, leaving unit 0 to the glyph atlas.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, s.shadowTexture);
  glUniform1i(s.litAt.shadowMap, 1);
  for (int k = 0; k < kMeshKindCount; ++k) {
    const auto i = static_cast<size_t>(k);
    if (s.kindCount[i] == 0) continue;
    // The plane is one-sided geometry seen from both sides.
    if (static_cast<MeshKind>(k) == MeshKind::Plane) glDisable(GL_CULL_FACE);
    glBindVertexArray(s.meshes[i].vao);
    s.PointInstances(static_cast<MeshKind>(k));
    // Here the count covers casters and non-casters alike.
    glDrawElementsInstanced(GL_TRIANGLES, s.meshes[i].indexCount, GL_UNSIGNED_INT, nullptr,
                            s.kindCount[i]);
    ++s.drawCalls;
    glEnable(GL_CULL_FACE);
  }
  if (s.rope.indexCount > 0) {
    glUniform1f(s.litAt.rope, 1.0f);
    glBindVertexArray(s.rope.vao);
    s.SetRopeConstants();
    glDrawElements(GL_TRIANGLES, s.rope.indexCount, GL_UNSIGNED_INT, nullptr);
    ++s.drawCalls;
  }
  glDisable(GL_CULL_FACE);

  // Particles: premultiplied alpha, tested against but not written to depth.
  glEnable(GL_BLEND);
  // The source colour is added without being multiplied by alpha again. The UI batch below uses
  // the same blending, so both shaders must output premultiplied colour.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (!s.particles.empty()) {
    // Particles are not sorted here; writing depth would let a near disc cut holes in those drawn
    // after it.
    glDepthMask(GL_FALSE);
    glUseProgram(s.particle.Id());
    glUniformMatrix4fv(s.particleAt.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(s.particleAt.projection, 1, GL_FALSE, glm::value_ptr(projection));
    glBindVertexArray(s.particleVao);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(s.particles.size()));
    ++s.drawCalls;
    glDepthMask(GL_TRUE);
  }

  // UI canvases then labels, in one batch: order is kept by the vertex order.
  if (s.uiVertices.size() > 6) {
    glDisable(GL_DEPTH_TEST);
    glUseProgram(s.ui.Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.atlasTexture);
    glBindVertexArray(s.uiVao);
    glDrawArrays(GL_TRIANGLES, 6, static_cast<GLsizei>(s.uiVertices.size() - 6));
    ++s.drawCalls;
  }
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);

  // Resolve the samples into the kept texture and show it; unseen, only finish drawing.
  s.resolved = false;
  if (s.options.present) {
    s.Resolve();
    // Resolve is skipped or rebinds targets, so the resolved texture is bound for reading
    // explicitly before it is copied to the window's framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, viewport.x, viewport.y, 0, 0, viewport.x, viewport.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  } else {
    glFlush();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const GLenum glError = glGetError();
  // An error that repeats every frame is logged once. A frame without an error resets lastError,
  // so a later recurrence is logged again.
  if (glError != GL_NO_ERROR && glError != s.lastError) {
    Log::Error("renderer: GL error " + std::to_string(glError) + " during a frame");
  }
  s.lastError = glError;
}

// Returns the pixels last drawn, resolving them first if the frame was not shown. Before the first
// Render targetSize is zero, so the result is empty and no GL call is made.
void Renderer::ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const {
  State& s = *_state;
  size = s.targetSize;
  rgba.resize(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
  if (rgba.empty()) return;
  s.Resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolveFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// Reads the frame back, flips it and drops alpha before writing. Both failures, no frame yet and
// an unwritable file, return false, and `error` may be null.
bool Renderer::SaveScreenshot(const std::string& path, std::string* error) const {
  std::vector<uint8_t> rgba;
  glm::ivec2 size;
  ReadPixels(rgba, size);
  if (rgba.empty()) {
    if (error) *error = path + ": no frame has been rendered yet";
    return false;
  }
  // PNG rows run top-down; the frame's alpha is not meaningful, so write RGB.
  const auto w = static_cast<size_t>(size.x), h = static_cast<size_t>(size.y);
  std::vector<uint8_t> rgb(w * h * 3);
  for (size_t y = 0; y < h; ++y) {
    // Output row y comes from source row h - 1 - y: in a frame of 3 rows, row 0 of the PNG is row
    // 2 of the pixels.
    const uint8_t* src = rgba.data() + (h - 1 - y) * w * 4;
    uint8_t* dst = rgb.data() + y * w * 3;
    for (size_t x = 0; x < w; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  // The last argument is the row stride in bytes, three per pixel without padding.
  if (!stbi_write_png(path.c_str(), size.x, size.y, 3, rgb.data(), size.x * 3)) {
    if (error) *error = path + ": cannot write the PNG file";
    return false;
  }
  return true;
}

}  // namespace airlift
