#include "engine/render/mip_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/render/font.h"
#include "engine/render/gl.h"
#include "tests/support/offscreen_window.h"

namespace airlift {
namespace {

// The renderer uploads the CPU chain in place of glGenerateMipmap on the promise that
// Mesa's software rasteriser (where the render tests and screenshots run) made the same
// texels: checked here level by level on the real atlas. Other drivers filter as they
// choose, so there is nothing to compare with.
TEST(MipChainRenderTest, MatchesTheSoftwareDriversGeneratedMipmapsOnTheFontAtlas) {
  std::string error;
  std::unique_ptr<Window> window = testing::OpenOffscreenWindow(false, &error);
  if (!window) GTEST_SKIP() << "context not available on this machine: " << error;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || !std::strstr(renderer, "llvmpipe")) GTEST_SKIP() << "not Mesa's llvmpipe: " << renderer;
  Font font;
  ASSERT_TRUE(font.Load(Font::DefaultPath(), &error)) << error;

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasSize().x, font.AtlasSize().y, 0, GL_RED, GL_UNSIGNED_BYTE,
               font.Atlas().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  const std::vector<MipLevel> chain = BuildMipChain(font.Atlas(), font.AtlasSize());
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.back().size, glm::ivec2(1, 1));
  for (size_t i = 0; i < chain.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i + 1));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_TEXTURE_HEIGHT, &h);
    ASSERT_EQ(glm::ivec2(w, h), chain[i].size);
    std::vector<uint8_t> driver(chain[i].texels.size());
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RED, GL_UNSIGNED_BYTE, driver.data());
    size_t differing = 0;
    for (size_t t = 0; t < driver.size(); ++t) differing += driver[t] != chain[i].texels[t];
    EXPECT_EQ(differing, 0u);
  }
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace airlift
