/*
 * Wraps a GL frame buffer whose single colour attachment is a rectangle texture. With
 * multisampling, drawing goes instead into a second frame buffer built from multisampled
 * renderbuffers, which end() blits into the texture. allocate builds the objects and puts the
 * caller's bindings back whatever the outcome. begin saves the bindings, the viewport and
 * optionally the matrices, and end restores them, so calls must pair; a second begin before end is
 * ignored. Reads and copies always take the texture's own frame buffer.
 */
#include "ofFbo.h"

#include <algorithm>

#include "ofGLUtils.h"
#include "ofLog.h"

namespace {
// A sized format, so the multisampled buffer and the texture it resolves into match.
GLint sizedFormat(int internalformat) {
  // GL_RGB becomes GL_RGB8 and GL_RGBA becomes GL_RGBA8; any other format passes through as given.
  switch (internalformat) {
    case GL_RGB: return GL_RGB8;
    case GL_RGBA: return GL_RGBA8;
    default: return internalformat;
  }
}

// Both the unsized and the sized RGB name give three-channel readback; every other format reads as
// RGBA.
bool isRgb(int internalformat) { return internalformat == GL_RGB || internalformat == GL_RGB8; }

// Attaches to whatever frame buffer is bound to GL_FRAMEBUFFER at the call. With useStencil, one
// packed 24/8 buffer serves as both depth and stencil, so useStencil alone still gives depth.
void attachDepthStencil(const ofFbo::Settings& settings, int samples, GLuint& renderbuffer) {
  if (!settings.useDepth && !settings.useStencil) return;
  GLenum format = settings.useStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
  GLenum attachment = settings.useStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, settings.width, settings.height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
}
}  // namespace

ofFbo::~ofFbo() { release(); }

// Ending first restores the caller's bindings before the objects go. Zeroing the names lets
// release run again, as the destructor does, without deleting twice.
void ofFbo::release() {
  if (begun) end();
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (multisampleFbo) glDeleteFramebuffers(1, &multisampleFbo);
  if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
  if (depthStencilBuffer) glDeleteRenderbuffers(1, &depthStencilBuffer);
  fbo = multisampleFbo = colorBuffer = depthStencilBuffer = 0;
  texture.clear();
  samples = 0;
}

void ofFbo::allocate(Settings wanted) {
  release();
  // A failed or empty allocation still counts, so the pass count changes on every allocate.
  ++passes;
  settings = wanted;
  if (settings.width <= 0 || settings.height <= 0) {
    settings.width = settings.height = 0;
    return;
  }
  // Without a GL context GLEW has no entry points to call.
  if (glGenFramebuffers == nullptr) {
    ofLogError("ofFbo") << "allocate(): no GL context";
    settings.width = settings.height = 0;
    return;
  }

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Asking for 8 samples on a driver offering 4 gives 4; a negative count gives 0.
  samples = std::clamp(settings.numSamples, 0, static_cast<int>(maxSamples));
  GLint format = sizedFormat(settings.internalformat);

  GLint previousDraw = 0;
  GLint previousRead = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);

  texture.allocate(settings.width, settings.height, format, true);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, texture.getTextureId(),
                         0);
  // Only without multisampling does depth or stencil belong to the texture's buffer. With it, they
  // go on the multisampled buffer, since attachments that are drawn together must share one sample
  // count.
  if (samples == 0) attachDepthStencil(settings, 0, depthStencilBuffer);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  // The multisampled buffer is only built once the texture's buffer is complete.
  if (complete && samples > 0) {
    glGenFramebuffers(1, &multisampleFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFbo);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, static_cast<GLenum>(format), settings.width,
                                     settings.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    attachDepthStencil(settings, samples, depthStencilBuffer);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  if (!complete) {
    ofLogError("ofFbo") << "allocate(): the driver refuses a frame buffer of " << settings.width << " x "
                        << settings.height << " with " << samples << " samples";
    // Failure drops every object built so far, so isAllocated answers false.
    release();
    settings.width = settings.height = 0;
  }
}

bool ofFbo::isAllocated() const { return fbo != 0; }

void ofFbo::begin(bool setupScreen) {
  // Returning here keeps the state saved by the first begin from being overwritten.
  if (!fbo || begun) return;
  begun = true;
  ++passes;
  screenWasSet = setupScreen;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDrawFbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousReadFbo);
  glGetIntegerv(GL_VIEWPORT, previousViewport);
  if (setupScreen) {
    glGetIntegerv(GL_MATRIX_MODE, &previousMatrixMode);
    glGetFloatv(GL_PROJECTION_MATRIX, previousProjection);
    glGetFloatv(GL_MODELVIEW_MATRIX, previousModelview);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, multisampleFbo ? multisampleFbo : fbo);
  glViewport(0, 0, settings.width, settings.height);
  // Unflipped: what is drawn at y lands in GL row y, which is texture row y.
  if (setupScreen) ofSetupScreenPerspective(getWidth(), getHeight(), OF_ORIENTATION_DEFAULT, false);
}

void ofFbo::end() {
  if (!begun) return;
  begun = false;
  if (multisampleFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // Resolves the samples into the texture at the same size; until end runs, the texture does not
    // hold what was drawn.
    glBlitFramebuffer(0, 0, settings.width, settings.height, 0, 0, settings.width, settings.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDrawFbo));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousReadFbo));
  glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
  // Matrices are restored only when begin saved them; the matrix mode is set back last, so the
  // caller's mode stays current.
  if (screenWasSet) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(previousProjection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(previousModelview);
    glMatrixMode(static_cast<GLenum>(previousMatrixMode));
  }
}

void ofFbo::draw(float x, float y) { draw(x, y, getWidth(), getHeight()); }

void ofFbo::draw(float x, float y, float w, float h) { texture.draw(x, y, w, h); }

void ofFbo::readToPixels(ofPixels& pixels, int attachmentPoint) {
  // Only attachment 0 exists; without a buffer the call falls through and clears pixels.
  if (fbo && attachmentPoint != 0) {
    ofLogError("ofFbo") << "readToPixels(): there is no colour attachment " << attachmentPoint;
    return;
  }
  readToPixels(pixels, 0, 0, settings.width, settings.height);
}

void ofFbo::readToPixels(ofPixels& pixels, int x, int y, int w, int h) {
  if (!fbo) {
    pixels.clear();
    return;
  }
  // Written as w > width - x so x + w cannot overflow: with width 100, x 90 and w 20, 20 > 10
  // rejects the block.
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || w > settings.width - x || h > settings.height - y) {
    ofLogError("ofFbo") << "readToPixels(): the block of " << w << " x " << h << " at (" << x << ", " << y
                        << ") is not inside the buffer of " << settings.width << " x " << settings.height;
    pixels.clear();
    return;
  }
  ofImageType type = isRgb(settings.internalformat) ? OF_IMAGE_COLOR : OF_IMAGE_COLOR_ALPHA;
  // Reallocates only on a change of size or type, so repeated reads reuse the same memory.
  if (pixels.getWidth() != w || pixels.getHeight() != h || pixels.getImageType() != type) {
    pixels.allocate(w, h, type);
  }

  GLint previousRead = 0;
  GLint alignment = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // Packing at 1 keeps RGB rows tight: a 5-pixel row is 15 bytes, which 4-byte alignment would pad
  // to 16. The caller's alignment is put back afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // GL's row 0 is texture row 0, which is the row drawn at y = 0.
  glReadPixels(x, y, w, h, type == OF_IMAGE_COLOR ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, pixels.getPixels());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void ofFbo::copyTo(ofFbo& target, int x, int y, int w, int h, int toX, int toY) {
  if (!fbo || !target.fbo || w <= 0 || h <= 0) return;
  GLint previousDraw = 0;
  GLint previousRead = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
  // Same size, same format: a copy, without filtering or conversion.
  glBlitFramebuffer(x, y, x + w, y + h, toX, toY, toX + w, toY + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // A copy counts as a pass on the target, so a watcher of its pass count sees the change.
  ++target.passes;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

unsigned long ofFbo::getPassCount() const { return passes; }

ofTexture& ofFbo::getTextureReference() { return texture; }

float ofFbo::getWidth() const { return static_cast<float>(settings.width); }

float ofFbo::getHeight() const { return static_cast<float>(settings.height); }

int ofFbo::getNumSamples() const { return samples; }
