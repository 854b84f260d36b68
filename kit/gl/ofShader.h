#pragma once
// A GLSL program built from source texts. A program that failed to compile or link is
// never made current: drawing then goes on with the fixed-function pipeline.
#include <string>
#include <vector>

#include "ofConstants.h"

class ofTexture;
class ofBaseHasTexture;

class ofShader {
public:
  ofShader();
  ~ofShader();
  ofShader(const ofShader&) = delete;
  ofShader& operator=(const ofShader&) = delete;

  // Compiles one stage (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, ...) for the next link.
  // The compile log goes to ofLog; false when the stage did not compile.
  bool setupShaderFromSource(GLenum type, const std::string& source);
  // Links the stages compiled so far. The link log goes to ofLog; false when the program
  // cannot be used, which is also the case when any of its stages failed to compile.
  bool linkProgram();
  bool isLoaded() const;

  void begin();
  void end();

  // Uniforms of the current program: call them between begin and end.
  void setUniform1i(const std::string& name, int value);
  void setUniform1f(const std::string& name, float value);
  // Binds the texture to unit textureLocation, points the sampler there and leaves unit 0
  // active.
  void setUniformTexture(const std::string& name, ofTexture& texture, int textureLocation);
  void setUniformTexture(const std::string& name, ofBaseHasTexture& image, int textureLocation);

private:
  void unload();

  GLuint program;
  std::vector<GLuint> stages;
  bool stageFailed;
  bool linked;
};
