/*
 * Tests ofShader against the driver. Compile and link failures go to stderr together with the
 * driver's own log, and they leave the shader unloaded. Beginning such a shader binds no program,
 * so drawing falls back to the fixed pipeline. Uniforms and a rectangle texture on a chosen unit
 * reach a linked program, and linking again after a new stage builds a program that replaces the
 * old one. Teardown unbinds the program and the unit 1 texture so that no state carries over into
 * the next test.
 */
#include <gtest/gtest.h>

#include "GlContext.h"
#include "ofImage.h"
#include "ofShader.h"
#include "ofTexture.h"

namespace {

// The smallest vertex stage: it only applies the fixed-function transform.
const char* passVertex = "void main() { gl_Position = ftransform(); }";
// Each input shows in one channel of the output. Alpha goes to red, level / 4 to green, and the
// red of the texel under (0.5, 0.5) to blue. So alpha 0.25 gives 64, level 2 gives 128, and a
// texel of 128 gives 128.
const char* uniformFragment = R"(
uniform float alpha;
uniform int level;
uniform sampler2DRect tex;
void main() {
  gl_FragColor = vec4(alpha, float(level) / 4.0, texture2DRect(tex, vec2(0.5)).r, 1.0);
}
)";

class Shader : public GlTest {
protected:
  // UniformsAndTexturesReachTheProgram leaves its texture bound on unit 1. The binding is cleared
  // there and unit 0 is made active again for the next test.
  void TearDown() override {
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glActiveTexture(GL_TEXTURE0);
    GlTest::TearDown();
  }

  // Covers the whole window, so the centre pixel shows whatever drew the quad.
  void quad() {
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(GlContext::width, 0);
    glVertex2f(GlContext::width, GlContext::height);
    glVertex2f(0, GlContext::height);
    glEnd();
  }

  std::array<int, 4> centre() { return GlContext::windowPixel(GlContext::width / 2, GlContext::height / 2); }
};

}  // namespace

// The fragment stage fails to compile while the vertex stage compiles, so linking is refused.
// After that, begin and setUniform1f must leave drawing with the fixed pipeline in the current
// white.
TEST_F(Shader, CompileFailureIsLoggedWithTheDriverLogAndDrawingGoesOn) {
  ofShader shader;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = nonsense; }"));
  EXPECT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, passVertex));
  EXPECT_FALSE(shader.linkProgram());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ofShader:error] setupShaderFromSource(): GL_FRAGMENT_SHADER failed to compile\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("nonsense"), std::string::npos) << "the driver's own log is passed on:\n" << err;
  EXPECT_NE(err.find("[ofShader:error] linkProgram():"), std::string::npos) << err;
  EXPECT_FALSE(shader.isLoaded());

  shader.begin();
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  shader.setUniform1f("alpha", 1);
  quad();
  shader.end();
  EXPECT_EQ(centre(), (std::array<int, 4>{255, 255, 255, 255})) << "drawn with the fixed pipeline";
}

TEST_F(Shader, LinkFailureIsLogged) {
  ofShader shader;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, passVertex));
  // Two vertex stages that both define main, so linking fails and the driver's log names main.
  EXPECT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, passVertex));
  EXPECT_FALSE(shader.linkProgram());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ofShader:error] linkProgram(): program failed to link\n"), std::string::npos) << err;
  EXPECT_NE(err.find("main"), std::string::npos) << "the driver's link log is passed on:\n" << err;
  EXPECT_FALSE(shader.isLoaded());
}

// Linking with no stage attached at all is refused and logged.
TEST_F(Shader, LinkWithoutStagesIsRefused) {
  ofShader shader;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(shader.linkProgram());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[ofShader:error] linkProgram(): no shader stages"),
            std::string::npos);
}

TEST_F(Shader, UniformsAndTexturesReachTheProgram) {
  ofShader shader;
  ASSERT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, uniformFragment));
  ASSERT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, passVertex));
  ASSERT_TRUE(shader.linkProgram());

  ofTexture texture;
  texture.allocate(2, 2, GL_RGB);
  // In a 2 x 2 texture, (0.5, 0.5) is the centre of texel (0, 0), so the sample reads 128 exactly,
  // without filtering.
  const unsigned char grey[12] = {128, 0, 0, 128, 0, 0, 128, 0, 0, 128, 0, 0};
  texture.loadData(grey, 2, 2, GL_RGB);

  shader.begin();
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_NE(program, 0);
  shader.setUniform1f("alpha", 0.25f);
  shader.setUniform1i("level", 2);
  shader.setUniformTexture("tex", texture, 1);

  GLint active = 0, bound = 0, sampler = -1;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // setUniformTexture binds on unit 1 but leaves unit 0 as the active unit.
  EXPECT_EQ(active, GL_TEXTURE0);
  glActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(GLuint(bound), texture.getTextureId());
  glGetUniformiv(program, glGetUniformLocation(program, "tex"), &sampler);
  EXPECT_EQ(sampler, 1);
  GLfloat alpha = 0;
  glGetUniformfv(program, glGetUniformLocation(program, "alpha"), &alpha);
  EXPECT_EQ(alpha, 0.25f);

  quad();
  shader.end();
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  std::array<int, 4> c = centre();
  // From uniformFragment: 0.25 x 255 is about 64, and both 2 / 4 and the texel give about 128.
  EXPECT_NEAR(c[0], 64, 1);
  EXPECT_NEAR(c[1], 128, 1);
  EXPECT_NEAR(c[2], 128, 1);
}

// A shader with no vertex stage takes the texture of an image on unit 2. That unit is unbound here
// before end, since teardown clears only unit 1.
TEST_F(Shader, AnImageLendsItsTexture) {
  ofShader shader;
  ASSERT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, uniformFragment));
  ASSERT_TRUE(shader.linkProgram());
  ofPixels pixels;
  const unsigned char white[3] = {255, 255, 255};
  pixels.setFromPixels(white, 1, 1, OF_IMAGE_COLOR);
  ofImage image;
  image.setFromPixels(pixels);
  shader.begin();
  shader.setUniformTexture("tex", image, 2);
  GLint bound = 0;
  glActiveTexture(GL_TEXTURE2);
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
  glActiveTexture(GL_TEXTURE0);
  shader.end();
  EXPECT_EQ(GLuint(bound), image.getTextureReference().getTextureId());
  EXPECT_NE(bound, 0);
}

// The second fragment stage and link replace the first program, so the green centre shows that the
// new program is the one drawn with.
TEST_F(Shader, SecondSetOfStagesBuildsANewProgram) {
  ofShader shader;
  ASSERT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }"));
  ASSERT_TRUE(shader.linkProgram());
  ASSERT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }"));
  ASSERT_TRUE(shader.linkProgram());
  shader.begin();
  quad();
  shader.end();
  EXPECT_EQ(centre(), (std::array<int, 4>{0, 255, 0, 255}));
}
