#pragma once
// A GL texture, by default a rectangle texture addressed in pixels, filtered linearly and
// clamped to the edge. Copies share one GL texture; the last copy to let go deletes it.
#include <memory>

#include "ofConstants.h"

class ofTexture {
public:
  // Drops this copy's texture and makes a new one of width × height, contents undefined.
  // With useRectangle false the texture is a GL_TEXTURE_2D with coordinates 0 to 1.
  // A size of 0 (or less) leaves the texture empty: nothing to bind or draw. So does a
  // size beyond the driver's limit, with an error line.
  void allocate(int width, int height, int internalGlFormat, bool useRectangle = true);
  // Uploads width × height pixels, rows top first, tightly packed, in glFormat (GL_RGB,
  // GL_RGBA, GL_LUMINANCE ...), into the top-left of the texture.
  void loadData(const unsigned char* data, int width, int height, int glFormat);
  // Drops this copy's reference.
  void clear();
  bool isAllocated() const;

  // A quad with texture row 0 at y, in the current colour.
  void draw(float x, float y);
  void draw(float x, float y, float w, float h);
  // A quad at (x, y), w × h, showing the texture's w × h block at (sx, sy), pixel for pixel.
  void drawSubsection(float x, float y, float w, float h, float sx, float sy);
  // Enables the texture's target and binds it on the active unit; unbind undoes both.
  void bind();
  void unbind();

  float getWidth() const;
  float getHeight() const;
  // 0 and GL_TEXTURE_RECTANGLE_ARB while empty.
  GLuint getTextureId() const;
  GLenum getTextureTarget() const;
  // The internal format given to allocate; 0 while empty.
  int getInternalFormat() const;

private:
  // A quad at (x, y), w × h, with texture coordinates (s0, t0) to (s1, t1).
  void drawQuad(float x, float y, float w, float h, float s0, float t0, float s1, float t1);

  struct Texture {
    GLuint id = 0;
    GLenum target = GL_TEXTURE_RECTANGLE_ARB;
    int width = 0;
    int height = 0;
    int internalFormat = 0;
    ~Texture();
  };
  std::shared_ptr<Texture> texture;
};
