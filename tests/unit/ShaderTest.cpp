/*
 * Without a GL context, compiling a vertex shader and linking must both fail and log which shader
 * stage had no context, leaving the shader unloaded; begin, setting a uniform and end are then
 * called on it, with no outcome checked.
 */
#include <gtest/gtest.h>

#include "ofShader.h"

TEST(ShaderWithoutGl, RefusesWithAMessageAndStaysUnusable) {
  ofShader shader;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(shader.setupShaderFromSource(GL_VERTEX_SHADER, "void main() {}"));
  EXPECT_FALSE(shader.linkProgram());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ofShader:error] setupShaderFromSource(): no GL context for GL_VERTEX_SHADER"),
            std::string::npos)
      << err;
  EXPECT_FALSE(shader.isLoaded());
  shader.begin();
  shader.setUniform1i("x", 1);
  shader.end();
}
