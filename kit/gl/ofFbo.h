#pragma once
// An off-screen target with one colour texture (a rectangle texture addressed in pixels).
// What is drawn at (x, y) after begin() shows at (x, y) when the buffer is drawn at its own
// size, has texture coordinates (x, y), and is read back at row y, column x.
#include "ofBaseHasTexture.h"
#include "ofConstants.h"
#include "ofPixels.h"
#include "ofTexture.h"

class ofFbo : public ofBaseHasTexture {
public:
  struct Settings {
    int width = 0;
    int height = 0;
    int internalformat = GL_RGBA;
    // Clamped to what the driver offers (GL_MAX_SAMPLES); 0 is no multisampling.
    int numSamples = 0;
    bool useDepth = false;
    bool useStencil = false;
  };

  ofFbo() = default;
  ~ofFbo();
  ofFbo(const ofFbo&) = delete;
  ofFbo& operator=(const ofFbo&) = delete;

  // Drops the buffer it had, if any. A size of 0, a buffer the driver refuses, or no GL
  // context leaves it unallocated: begin, end and draw then do nothing.
  void allocate(Settings settings);
  bool isAllocated() const;

  // Draws go into the buffer, with the viewport on the whole buffer and, with setupScreen,
  // the screen perspective for its size. end() brings back the target, viewport and
  // matrices that were current at begin().
  void begin(bool setupScreen = true);
  void end();

  void draw(float x, float y);
  void draw(float x, float y, float w, float h);
  // Reads the colour texture into pixels: RGB for an RGB buffer, RGBA otherwise.
  void readToPixels(ofPixels& pixels, int attachmentPoint = 0);
  // The same for the w × h block at (x, y); a block not wholly inside the buffer reads
  // nothing, with an error line.
  void readToPixels(ofPixels& pixels, int x, int y, int w, int h);
  // Copies the w × h block at (x, y) of the colour texture, unchanged, to (toX, toY) of
  // target's colour texture. The frame buffer bindings stay as they were; the scissor
  // test, when on, limits the copy as it limits drawing.
  void copyTo(ofFbo& target, int x, int y, int w, int h, int toX, int toY);
  // Counts allocations, begin() calls and copies into the buffer: while it reads the same,
  // nothing was drawn into it.
  unsigned long getPassCount() const;

  ofTexture& getTextureReference() override;
  float getWidth() const;
  float getHeight() const;
  // The sample count in use after clamping.
  int getNumSamples() const;

private:
  void release();

  Settings settings;
  int samples = 0;
  ofTexture texture;
  GLuint fbo = 0;
  // With multisampling, drawing goes into these and end() resolves them into the texture.
  GLuint multisampleFbo = 0;
  GLuint colorBuffer = 0;
  GLuint depthStencilBuffer = 0;

  bool begun = false;
  unsigned long passes = 0;
  bool screenWasSet = false;
  GLint previousDrawFbo = 0;
  GLint previousReadFbo = 0;
  GLint previousViewport[4] = {0, 0, 0, 0};
  GLint previousMatrixMode = GL_MODELVIEW;
  GLfloat previousProjection[16] = {};
  GLfloat previousModelview[16] = {};
};
