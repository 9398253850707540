/*
 * Compiles a vertex and a fragment shader and links them into one program, handing back GL's log
 * as text when a step fails. A build works on new objects and replaces the stored program only
 * after a successful link, so a failed rebuild leaves the previous one in place.
 */
#include "engine/render/gl_program.h"

#include <vector>

namespace airlift {
namespace {

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed char is kept, so an empty log still reads as a terminated string.
  std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.data();
}

// Returns 0 on failure, a name GL never gives to a shader; on success the caller must delete the
// shader.
GLuint Compile(GLenum stage, const std::string& source, std::string* log) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    *log = ShaderLog(shader);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram::~GlProgram() {
  if (_id) glDeleteProgram(_id);
}

bool GlProgram::Build(const std::string& name, const std::string& header, const char* vertexBody,
                      const char* fragmentBody, std::string* error) {
  std::string log;
  const GLuint vertex = Compile(GL_VERTEX_SHADER, header + vertexBody, &log);
  if (!vertex) {
    if (error) *error = name + " vertex shader: " + log;
    return false;
  }
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, header + fragmentBody, &log);
  if (!fragment) {
    glDeleteShader(vertex);
    if (error) *error = name + " fragment shader: " + log;
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and goes away with the program, so this is
  // right whether or not the link succeeded.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    glDeleteProgram(program);
    if (error) *error = name + " link: " + text.data();
    return false;
  }
  if (_id) glDeleteProgram(_id);
  _id = program;
  return true;
}

}  // namespace airlift
