#pragma once

#include "engine/render/gl.h"

#include <string>

namespace airlift {

// A linked GLSL program; owns the GL object. Needs a current context throughout.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles `header + body` for both stages and links them. On failure returns false
  // with the compiler's log in `error`, prefixed by `name`.
  bool Build(const std::string& name, const std::string& header, const char* vertexBody,
             const char* fragmentBody, std::string* error);
  GLuint Id() const { return _id; }
  // -1 when the uniform is absent or optimised out; GL ignores writes to -1.
  GLint Uniform(const char* name) const { return glGetUniformLocation(_id, name); }

 private:
  GLuint _id = 0;
};

}  // namespace airlift
