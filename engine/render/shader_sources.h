#pragma once

#include <string>

namespace airlift::shaders {

// Every shader body is written in the language GLSL 330 core and GLSL ES 300 share; the
// version line (and the precisions ES needs) is put in front at run time.
std::string Header(bool gles);

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

// Attribute locations shared by the renderer and the shaders.
inline constexpr unsigned kPosition = 0;
inline constexpr unsigned kNormal = 1;
inline constexpr unsigned kColour = 2;
inline constexpr unsigned kParam = 3;
inline constexpr unsigned kModel = 4;  // four columns: 4..7
inline constexpr unsigned kInstanceColour = 8;

// UI vertex kinds (params.x), beyond the SpriteKind values.
inline constexpr int kUiText = 16;

}  // namespace airlift::shaders
