/*
 * Builds a GLSL program in two phases: setupShaderFromSource compiles stages into a list, and
 * linkProgram attaches and links them, then frees the stage objects. A failed stage sets a flag
 * that makes the next link discard everything, so a half-built program is never made current.
 * Until a link succeeds, begin, end and the uniform setters do nothing. Compile and link logs are
 * split into lines and sent to ofLog.
 */
#include "ofShader.h"

#include <sstream>

#include "ofBaseHasTexture.h"
#include "ofLog.h"
#include "ofTexture.h"

namespace {

std::string stageName(GLenum type) {
  switch (type) {
    case GL_VERTEX_SHADER: return "GL_VERTEX_SHADER";
    case GL_FRAGMENT_SHADER: return "GL_FRAGMENT_SHADER";
    case GL_GEOMETRY_SHADER: return "GL_GEOMETRY_SHADER";
  }
  // Any other enum is shown by its number, so the log still says which stage.
  return "shader type " + std::to_string(type);
}

// One ofLog line for each line of a compile or link log.
void logLines(ofLogLevel level, const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) ofLog(level, "ofShader", line);
  }
}

std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating NUL, so 0 or 1 means there is no text.
  if (length <= 1) return "";
  std::string text(length, '\0');
  glGetShaderInfoLog(shader, length, nullptr, &text[0]);
  // Cuts at the first NUL so the string carries no terminator.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return "";
  std::string text(length, '\0');
  glGetProgramInfoLog(program, length, nullptr, &text[0]);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

}  // namespace

ofShader::ofShader() : program(0), stageFailed(false), linked(false) {}

ofShader::~ofShader() { unload(); }

void ofShader::unload() {
  // Frees stages still waiting for a link; after a successful link the list is already empty.
  for (GLuint s : stages) glDeleteShader(s);
  stages.clear();
  if (program != 0) glDeleteProgram(program);
  program = 0;
  stageFailed = false;
  linked = false;
}

bool ofShader::setupShaderFromSource(GLenum type, const std::string& source) {
  // Without a GL context GLEW has no entry points to call.
  if (glCreateShader == nullptr) {
    ofLogError("ofShader") << "setupShaderFromSource(): no GL context for " << stageName(type);
    return false;
  }
  // A new set of stages after a link starts a new program.
  if (linked) unload();
  GLuint shader = glCreateShader(type);
  if (shader == 0) {
    ofLogError("ofShader") << "setupShaderFromSource(): couldn't create " << stageName(type);
    stageFailed = true;
    return false;
  }
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // Read even on success, since a compile that succeeds can still leave messages.
  std::string log = shaderLog(shader);
  if (status != GL_TRUE) {
    ofLogError("ofShader") << "setupShaderFromSource(): " << stageName(type) << " failed to compile";
    logLines(OF_LOG_ERROR, log);
    // The failed stage is not kept; stageFailed alone makes the later link fail.
    glDeleteShader(shader);
    stageFailed = true;
    return false;
  }
  if (!log.empty()) {
    ofLogNotice("ofShader") << "setupShaderFromSource(): " << stageName(type) << " compiled with messages";
    logLines(OF_LOG_NOTICE, log);
  }
  stages.push_back(shader);
  return true;
}

bool ofShader::linkProgram() {
  if (stageFailed) {
    ofLogError("ofShader") << "linkProgram(): a shader stage failed to compile; the program is not used";
    // Drops the stages that did compile too, so the next setupShaderFromSource starts a fresh set.
    unload();
    return false;
  }
  if (stages.empty()) {
    ofLogError("ofShader") << "linkProgram(): no shader stages to link";
    return false;
  }
  program = glCreateProgram();
  for (GLuint s : stages) glAttachShader(program, s);
  glLinkProgram(program);
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  std::string log = programLog(program);
  if (status != GL_TRUE) {
    ofLogError("ofShader") << "linkProgram(): program failed to link";
    logLines(OF_LOG_ERROR, log);
    // Frees the program and the stage objects, leaving linked false so begin does nothing.
    unload();
    return false;
  }
  if (!log.empty()) {
    ofLogNotice("ofShader") << "linkProgram(): program linked with messages";
    logLines(OF_LOG_NOTICE, log);
  }
  // The linked program keeps its code; the stage objects are no longer needed.
  for (GLuint s : stages) {
    // Detaching first lets GL free each stage now instead of when the program is deleted.
    glDetachShader(program, s);
    glDeleteShader(s);
  }
  stages.clear();
  linked = true;
  return true;
}

bool ofShader::isLoaded() const { return linked; }

void ofShader::begin() {
  if (linked) glUseProgram(program);
}

void ofShader::end() {
  if (linked) glUseProgram(0);
}

void ofShader::setUniform1i(const std::string& name, int value) {
  if (!linked) return;
  // A name not in the program gives location -1, which glUniform ignores.
  glUniform1i(glGetUniformLocation(program, name.c_str()), value);
}

void ofShader::setUniform1f(const std::string& name, float value) {
  if (!linked) return;
  glUniform1f(glGetUniformLocation(program, name.c_str()), value);
}

void ofShader::setUniformTexture(const std::string& name, ofTexture& texture, int textureLocation) {
  if (!linked) return;
  // Example: textureLocation 2 activates GL_TEXTURE2, binds the texture there and sets the sampler
  // to 2.
  glActiveTexture(GL_TEXTURE0 + textureLocation);
  glBindTexture(texture.getTextureTarget(), texture.getTextureId());
  setUniform1i(name, textureLocation);
  // Unit 0 is active again, so later binds such as ofTexture::bind land there.
  glActiveTexture(GL_TEXTURE0);
}

void ofShader::setUniformTexture(const std::string& name, ofBaseHasTexture& image, int textureLocation) {
  setUniformTexture(name, image.getTextureReference(), textureLocation);
}
