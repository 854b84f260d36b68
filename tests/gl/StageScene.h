#pragma once
// The stage drawn as the program draws it: set up in the kit's own window, so that it sees
// a window size, and drawn into a frame buffer of 1000 x 1250 window pixels.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "GlContext.h"
#include "ImageFixtures.h"
#include "ScopedEnvironment.h"
#include "testApp.h"

struct GLFWwindow;

using Rgba = std::array<int, 4>;

// A camera source that opens no camera.
extern const char* const kNoCamera;

// A data folder of the test's own: sky boxes of its choosing, the smoke and fire sprites.
class DataFolder {
public:
  TempDir dir;

  DataFolder();
  std::string root() const { return dir.path + "/"; }
  // A sky box folder holding the named faces, each a 16 x 16 picture of one colour.
  void skybox(const std::string& name, const std::map<std::string, Rgba>& faces);
  void skyboxOfOneColour(const std::string& name, Rgba colour);
  // One face of a sky box folder, size x size, pixel (x, y) from the top of colour(x, y).
  void face(const std::string& skyboxName, const std::string& file, int size, Rgba (*colour)(int, int));
};

// Red, green and blue each within tolerance.
bool near(const Rgba& a, const Rgba& b, int tolerance);
std::string show(const Rgba& c);

// The view scale is 1: the scene's x maps to window x - 460 and its y to window y + 85, so
// the slit line (scene x 970, z 0) is window column 510 and slit row i window row i + 85.
class StageScene : public GlTest {
protected:
  static constexpr int W = 1000;
  static constexpr int H = 1250;
  static constexpr int slitColumn = 510;
  static constexpr int rowOffset = 85;

  GLFWwindow* previous = nullptr;
  std::unique_ptr<ofFbo> frame;
  std::unique_ptr<testApp> app;
  std::unique_ptr<ScopedEnvironment> camera;
  TempDir pictures;
  std::string redPicture;  // 200 x 100, red

  void SetUp() override;
  void TearDown() override;

  // A stage set up on the data folder at dataRoot, the instructions shown at start closed.
  void start(const std::string& dataRoot, const char* cameraSource = kNoCamera);

  // One draw of the stage; the pixels read back with row 0 at the window's top.
  ofPixels drawFrame();
  // The frame buffer as the window: begin before drawing steps into it, end to read it.
  void beginFrame();
  ofPixels endFrame();

  ImageSet plateAt(float x, float y);

  // Pixels in the window rectangle that some fire or smoke lit: their green channel, which
  // the red plate and the black sky lack.
  static int litPixels(const ofPixels& p, int x0, int x1, int y0, int y1);
  static int litColumns(const ofPixels& p, int x0, int x1, int y0, int y1);
};

// A stage against a black sky whose slab reflects black: what the test draws is all that shows.
class BlackSkyScene : public StageScene {
protected:
  DataFolder data;
  void SetUp() override;
};
