/*
 * Holds the GLSL text for lit meshes, the shadow pass, particles and flat UI shapes, as vertex and
 * fragment pairs that carry no version line; Header supplies the text that goes before a body.
 * Within a pair, the varyings must agree in name and type, or the program fails to link. The lit
 * and shadow pairs both project through uLightViewProjection, so the two passes need the same
 * matrix for shadows to land under their casters. The particle and UI fragments output colour
 * already multiplied by alpha, which the blend state has to match.
 */
#include "engine/render/shader_sources.h"

namespace airlift::shaders {

// The result must be the very start of the shader source, because GLSL ES accepts nothing, not
// even a newline, before its #version line, and the bodies here begin with a newline. An ES
// fragment shader has no default precision for float or sampler2DShadow, so without these lines
// the lit fragment would not compile there.
std::string Header(bool gles) {
  if (gles) {
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
  }
  // Desktop GLSL gives precision qualifiers no effect, so the version line alone is enough.
  return "#version 330 core\n";
}

// The instance matrix fills one attribute location per column, 4 to 7, which is why the instance
// colour sits at 8. The inverse needs a model matrix with no zero scale on any axis, as a
// flattened one is singular and its normals undefined. World position and normal are handed on
// because lighting, shadow lookup and fog are worked out per pixel.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aParam;
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aInstanceColour;

uniform mat4 uViewProjection;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColour;
out vec2 vParam;

void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  // Inverse transpose keeps normals right under non-uniform scale.
  mat3 normalMatrix = transpose(inverse(mat3(aModel)));
  vWorld = world.xyz;
  vNormal = normalize(normalMatrix * aNormal);
  vColour = aColour * aInstanceColour;
  vParam = aParam;
  gl_Position = uViewProjection * world;
}
)";

const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColour;
in vec2 vParam;

uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;   // the way light travels
uniform vec3 uLightColour;      // linear, intensity applied
uniform vec3 uSkyAmbient;       // linear
uniform vec3 uGroundAmbient;    // linear
uniform mat4 uLightViewProjection;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;     // 1 / shadow map size
uniform float uShadowStrength;  // 0 when shadows are off
uniform float uShadowNormalBias;  // metres
uniform vec3 uFogColour;        // sRGB
uniform vec2 uFogRange;         // start, end; end <= start turns fog off
uniform float uRope;            // 1 while drawing rope tubes

layout(location = 0) out vec4 fragColour;

vec3 ToLinear(vec3 c) { return pow(c, vec3(2.2)); }
vec3 ToDisplay(vec3 c) { return pow(c, vec3(1.0 / 2.2)); }

float Shadow(vec3 normal, float facing) {
  if (uShadowStrength <= 0.0) return 1.0;
  // Push the lookup along the normal, more on grazing surfaces, against acne.
  vec3 offsetWorld = vWorld + normal * uShadowNormalBias * (1.5 - facing);
  vec4 light = uLightViewProjection * vec4(offsetWorld, 1.0);
  vec3 p = light.xyz / light.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
  // 4x4 taps, each a bilinear 2x2 comparison: a soft, even penumbra.
  float lit = 0.0;
  for (float y = -1.5; y <= 1.5; y += 1.0) {
    for (float x = -1.5; x <= 1.5; x += 1.0) {
      lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - 0.0008));
    }
  }
  lit /= 16.0;
  return 1.0 - uShadowStrength * (1.0 - lit);
}

void main() {
  vec3 normal = normalize(vNormal);
  if (!gl_FrontFacing) normal = -normal;
  vec3 albedo = ToLinear(vColour.rgb);
  if (uRope > 0.5) {
    // A twisted-strand look: a gentle helix of darker grooves along the tube.
    float strand = fract(vParam.y * 3.0 - vParam.x * 6.0);
    albedo *= 0.8 + 0.2 * smoothstep(0.0, 0.35, strand) * smoothstep(1.0, 0.65, strand);
  }
  vec3 toLight = -normalize(uLightDirection);
  vec3 toEye = normalize(uCameraPosition - vWorld);
  float facing = dot(normal, toLight);
  // Wrapped diffuse softens the terminator, which reads friendlier than hard Lambert.
  float diffuse = clamp((facing + 0.25) / 1.25, 0.0, 1.0);
  float shadow = Shadow(normal, clamp(facing, 0.0, 1.0));
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, normal.y * 0.5 + 0.5);
  vec3 halfway = normalize(toLight + toEye);
  float specular = pow(max(dot(normal, halfway), 0.0), 48.0) * 0.18 * step(0.0, facing);
  float rim = pow(1.0 - max(dot(normal, toEye), 0.0), 3.0) * 0.22;
  vec3 colour = albedo * (ambient + uLightColour * diffuse * shadow) +
                uLightColour * specular * shadow + uSkyAmbient * rim * (0.5 + 0.5 * normal.y);
  colour = ToDisplay(colour / (1.0 + 0.15 * colour));
  if (uFogRange.y > uFogRange.x) {
    float fog = clamp((distance(uCameraPosition, vWorld) - uFogRange.x) /
                      (uFogRange.y - uFogRange.x), 0.0, 1.0);
    colour = mix(colour, uFogColour, fog * fog);
  }
  fragColour = vec4(colour, 1.0);
}
)";

// Uses the same locations for position and model matrix as kLitVertex, so the same mesh and
// instance attributes can feed both passes. The other attributes are not read.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aModel;
uniform mat4 uLightViewProjection;
void main() {
  gl_Position = uLightViewProjection * (aModel * vec4(aPosition, 1.0));
}
)";

// Depth is written by the pipeline without any shader output, so the body stays empty. It still
// has to exist, since OpenGL ES 3.0 does not link a program that lacks a fragment shader.
const char* const kShadowFragment = R"(
void main() {}
)";

// The corner offset is halved because w holds a diameter: corner x = 1 with w = 2 moves the vertex
// 1 unit from the centre. The offset is added after uView, so the size is not affected by that
// matrix. Locations 0 to 2 have their own meaning here and do not follow the mesh layout.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;        // -1..1
layout(location = 1) in vec4 aCentreSize;    // world position, diameter
layout(location = 2) in vec4 aColour;
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vCorner;
out vec4 vColour;
void main() {
  // Billboards are expanded in view space, so they always face the camera.
  vec4 centre = uView * vec4(aCentreSize.xyz, 1.0);
  vec4 eye = centre + vec4(aCorner * 0.5 * aCentreSize.w, 0.0, 0.0);
  vCorner = aCorner;
  vColour = aColour;
  gl_Position = uProjection * eye;
}
)";

// Colour is premultiplied, so the blend's source factor has to be one: 0.8 at alpha 0.5 leaves as
// 0.4, and a source-alpha factor would darken it again to 0.2. Nearly transparent pixels are
// discarded and so write no depth either.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColour;
layout(location = 0) out vec4 fragColour;
void main() {
  float r = length(vCorner);
  float alpha = vColour.a * smoothstep(1.0, 0.55, r);
  if (alpha <= 0.002) discard;
  fragColour = vec4(vColour.rgb * alpha, alpha);
}
)";

// Maps pixels to clip space: on a screen 1280 wide, x = 0 becomes -1, 640 becomes 0 and 1280
// becomes 1, so uScreen must not be zero. aShape is interpolated like the other outputs, so all
// vertices of a quad must carry the same values, or kind and size would drift across it.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;  // pixels, bottom-left origin
layout(location = 1) in vec2 aUv;        // 0..1 across the quad, or atlas coordinates
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aShape;     // kind, width, height (pixels), corner radius
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
out vec4 vShape;
void main() {
  vUv = aUv;
  vColour = aColour;
  vShape = aShape;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shapes are drawn from a signed distance in pixels, negative inside, and 0.5 - d turns it into
// coverage: 1 half a pixel inside, 0.5 on the edge, 0 half a pixel outside. Hand works in box
// units, so its result is multiplied by unit to get back to pixels. Adding 0.5 before int() guards
// against a kind interpolated to 2.9999. Kind 0 is a plain fill, and 16 must stay equal to
// kUiText. A corner radius is cut to half the shorter side: 30 on a 40 by 20 box becomes 10. For
// text, the lower bound on w keeps the smoothstep edges apart.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColour;
in vec4 vShape;
uniform sampler2D uAtlas;
uniform float uAtlasEdge;  // distance field value on the outline, 0..1
layout(location = 0) out vec4 fragColour;

float RoundBox(vec2 p, vec2 half_, float r) {
  vec2 q = abs(p) - half_ + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float Segment(vec2 p, vec2 a, vec2 b, float r) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - r;
}

// Five-pointed star of outer radius r, points up; rf sets how deep the notches are.
float Star(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

// Triangle pointing up filling the box, corners rounded by r.
float ArrowHead(vec2 p, vec2 half_, float r) {
  vec2 a = vec2(0.0, half_.y - r), b = vec2(half_.x - r, -half_.y + r), c = vec2(-b.x, b.y);
  vec2 e0 = b - a, e1 = c - b, e2 = a - c;
  vec2 v0 = p - a, v1 = p - b, v2 = p - c;
  vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                   vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y) - r;
}

// A pointing hand, index finger up, in a unit box (-1..1); distances in box units.
float Hand(vec2 p) {
  float d = RoundBox(p - vec2(0.1, -0.45), vec2(0.45, 0.42), 0.22);     // palm
  d = min(d, Segment(p, vec2(-0.2, -0.2), vec2(-0.2, 0.78), 0.17));     // index finger
  d = min(d, Segment(p, vec2(0.1, -0.1), vec2(0.1, 0.04), 0.16));       // folded fingers
  d = min(d, Segment(p, vec2(0.4, -0.14), vec2(0.4, 0.0), 0.15));
  d = min(d, Segment(p, vec2(-0.38, -0.55), vec2(-0.64, -0.22), 0.15)); // thumb
  return d;
}

void main() {
  int kind = int(vShape.x + 0.5);
  float alpha = 1.0;
  vec3 colour = vColour.rgb;
  if (kind == 16) {
    float d = texture(uAtlas, vUv).r;
    float w = max(fwidth(d) * 0.75, 1e-4);
    alpha = smoothstep(uAtlasEdge - w, uAtlasEdge + w, d);
  } else if (kind != 0) {
    vec2 size = vShape.yz;
    vec2 half_ = 0.5 * size;
    vec2 p = (vUv - 0.5) * size;  // pixels from the centre
    float d = 0.0;                // signed distance in pixels
    if (kind == 1) {
      d = RoundBox(p, half_, min(vShape.w, min(half_.x, half_.y)));
    } else if (kind == 2) {
      d = length(p / half_) * min(half_.x, half_.y) - min(half_.x, half_.y);
    } else if (kind == 3) {
      float r = min(half_.x, half_.y);
      d = Star(p + vec2(0.0, r * 0.05), r, 0.45);
    } else if (kind == 4) {
      d = ArrowHead(p, half_, min(half_.x, half_.y) * 0.12);
    } else if (kind == 5) {
      float unit = min(half_.x, half_.y);
      d = Hand(p / unit) * unit;
      // A darker rim keeps the hand readable over any background.
      colour *= mix(0.55, 1.0, smoothstep(0.045 * unit - 0.75, 0.045 * unit + 0.75, -d));
    }
    alpha = clamp(0.5 - d, 0.0, 1.0);
  }
  alpha *= vColour.a;
  if (alpha <= 0.002) discard;
  fragColour = vec4(colour * alpha, alpha);
}
)";

}  // namespace airlift::shaders
