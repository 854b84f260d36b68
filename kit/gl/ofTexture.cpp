/*
 * Holds a GL texture through a shared Texture record whose destructor deletes the GL name, so
 * copies share it and the last to drop it frees it. allocate makes storage, loadData fills its
 * top-left, and the draw calls turn pixel sizes into texture coordinates: pixels for a rectangle
 * texture, 0 to 1 for a 2D one. allocate and loadData restore the binding they found.
 */
#include "ofTexture.h"

#include "ofLog.h"

namespace {
// The pixel format glTexImage2D accepts alongside an internal format.
GLenum baseFormat(int internalGlFormat) {
  // Sized formats map to their base format; anything unlisted, GL_RGBA included, is taken as
  // four-channel.
  switch (internalGlFormat) {
    case GL_RGB:
    case GL_RGB8:
      return GL_RGB;
    case GL_LUMINANCE:
    case GL_LUMINANCE8:
      return GL_LUMINANCE;
    case GL_LUMINANCE_ALPHA:
    case GL_LUMINANCE8_ALPHA8:
      return GL_LUMINANCE_ALPHA;
    case GL_ALPHA:
    case GL_ALPHA8:
      return GL_ALPHA;
    default:
      return GL_RGBA;
  }
}
}  // namespace

// Runs when the last shared_ptr to this record goes.
ofTexture::Texture::~Texture() { glDeleteTextures(1, &id); }

void ofTexture::allocate(int width, int height, int internalGlFormat, bool useRectangle) {
  // Dropped first, so a refused allocate leaves this copy empty; other copies keep the old
  // texture.
  texture.reset();
  if (width <= 0 || height <= 0) return;
  GLint limit = 0;
  // Example: with a limit of 8192, 10000 × 100 is refused.
  glGetIntegerv(useRectangle ? GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB : GL_MAX_TEXTURE_SIZE, &limit);
  if (width > limit || height > limit) {
    ofLogError("ofTexture") << "allocate(): " << width << " x " << height << " is larger than the "
                            << limit << " pixels a side the driver allows";
    return;
  }

  auto made = std::make_shared<Texture>();
  made->target = useRectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
  made->width = width;
  made->height = height;
  made->internalFormat = internalGlFormat;
  glGenTextures(1, &made->id);

  GLint previous = 0;
  // Saved and restored so allocating does not change the active unit's binding.
  glGetIntegerv(useRectangle ? GL_TEXTURE_BINDING_RECTANGLE_ARB : GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(made->target, made->id);
  glTexParameteri(made->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(made->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(made->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(made->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With no data GL only reserves storage, but the format pair must still agree, hence baseFormat.
  glTexImage2D(made->target, 0, internalGlFormat, width, height, 0, baseFormat(internalGlFormat),
               GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(made->target, static_cast<GLuint>(previous));
  texture = made;
}

void ofTexture::loadData(const unsigned char* data, int width, int height, int glFormat) {
  if (!data || width <= 0 || height <= 0) return;
  // Smaller uploads fill only the top-left: 100 × 50 into 128 × 64 leaves the rest as it was,
  // while 200 × 50 is refused.
  if (!texture || width > texture->width || height > texture->height) {
    ofLogError("ofTexture") << "loadData(): " << width << " x " << height
                            << " pixels do not fit the texture of " << getWidth() << " x " << getHeight();
    return;
  }
  GLint previous = 0;
  GLint alignment = 4;
  glGetIntegerv(texture->target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE_ARB,
                &previous);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are tightly packed, whatever their length.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(texture->target, texture->id);
  glTexSubImage2D(texture->target, 0, 0, 0, width, height, static_cast<GLenum>(glFormat), GL_UNSIGNED_BYTE,
                  data);
  glBindTexture(texture->target, static_cast<GLuint>(previous));
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void ofTexture::clear() { texture.reset(); }

bool ofTexture::isAllocated() const { return texture != nullptr; }

void ofTexture::draw(float x, float y) { draw(x, y, getWidth(), getHeight()); }

void ofTexture::draw(float x, float y, float w, float h) {
  if (!texture) return;
  // A rectangle texture is addressed in pixels, so its far corner is (width, height); a 2D
  // texture's is (1, 1).
  float s = texture->target == GL_TEXTURE_2D ? 1.0f : static_cast<float>(texture->width);
  float t = texture->target == GL_TEXTURE_2D ? 1.0f : static_cast<float>(texture->height);
  drawQuad(x, y, w, h, 0, 0, s, t);
}

void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy) {
  if (!texture) return;
  // A 2D texture's coordinates run from 0 to 1 over its size.
  float sw = texture->target == GL_TEXTURE_2D ? static_cast<float>(texture->width) : 1.0f;
  float sh = texture->target == GL_TEXTURE_2D ? static_cast<float>(texture->height) : 1.0f;
  // Example: a 256-wide 2D texture with sx = 64 and w = 32 gives s from 0.25 to 0.375; for a
  // rectangle texture the divisors are 1, so s runs 64 to 96.
  drawQuad(x, y, w, h, sx / sw, sy / sh, (sx + w) / sw, (sy + h) / sh);
}

void ofTexture::drawQuad(float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
  bind();
  glBegin(GL_QUADS);
  // (s0, t0) goes at (x, y), so texture row 0 is drawn at y.
  glTexCoord2f(s0, t0);
  glVertex3f(x, y, 0);
  glTexCoord2f(s1, t0);
  glVertex3f(x + w, y, 0);
  glTexCoord2f(s1, t1);
  glVertex3f(x + w, y + h, 0);
  glTexCoord2f(s0, t1);
  glVertex3f(x, y + h, 0);
  glEnd();
  unbind();
}

void ofTexture::bind() {
  if (!texture) return;
  glEnable(texture->target);
  glBindTexture(texture->target, texture->id);
}

void ofTexture::unbind() {
  if (!texture) return;
  // Binds 0 rather than any earlier texture, leaving this target of the active unit empty.
  glBindTexture(texture->target, 0);
  glDisable(texture->target);
}

float ofTexture::getWidth() const { return texture ? static_cast<float>(texture->width) : 0.0f; }

float ofTexture::getHeight() const { return texture ? static_cast<float>(texture->height) : 0.0f; }

GLuint ofTexture::getTextureId() const { return texture ? texture->id : 0; }

int ofTexture::getInternalFormat() const { return texture ? texture->internalFormat : 0; }

GLenum ofTexture::getTextureTarget() const { return texture ? texture->target : GL_TEXTURE_RECTANGLE_ARB; }
