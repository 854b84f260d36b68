/*
 * Sets up the fixtures for tests that draw the stage. A single kit window is created on first use,
 * and each test makes its GL context current. Sky box folders are written as small JPEG pictures,
 * and a W x H frame buffer stands in for the window. SetUp switches the context and allocates the
 * buffer. start sets the camera variable and data root, then builds the app. drawFrame runs the
 * app's draw between beginFrame and endFrame. TearDown frees the app, buffer and environment
 * before restoring the previous context.
 */
#include "StageScene.h"

#include <cstring>
#include <filesystem>
#include <sstream>

// After the kit, which brings GL in through GLEW.
#include <GLFW/glfw3.h>

namespace fs = std::filesystem;

namespace {
// The kit's own window, made once. Its context is the one the stage tests draw in.
struct StageWindow {
  ofAppGlutWindow window;
  GLFWwindow* context = nullptr;
  StageWindow() {
    ofSetupOpenGL(&window, 64, 64, 0);
    // The kit's setup leaves its window's context current; that handle is kept so every test can
    // switch back to it.
    context = glfwGetCurrentContext();
  }
};

StageWindow& stageWindow() {
  // Made on the first call and kept for the rest of the run, so all tests share one window and one
  // context.
  static StageWindow* made = new StageWindow();
  return *made;
}
}  // namespace

const char* const kNoCamera = "v4l2src device=/dev/lumivane-no-such-camera";

DataFolder::DataFolder() {
  // The sprites are copied from the program's own data so the stage finds them under the test's
  // new data root.
  fs::create_directories(dir.path + "/asset/part");
  for (const char* sprite : {"perticle.png", "smoke.png"})
    fs::copy_file(ofExecutableFolder() + "../Resources/data/asset/part/" + sprite, dir.path + "/asset/part/" + sprite);
}

void DataFolder::skybox(const std::string& name, const std::map<std::string, Rgba>& faces) {
  std::string folder = dir.path + "/skybox/" + name;
  fs::create_directories(folder);
  // An empty map, as BlackSkyScene passes, leaves a sky box folder with no face files.
  for (const auto& [file, colour] : faces) {
    Rgba c = colour;
    writeRaw(makeBitmap(16, 16, 24, [c](int, int) { return c; }), FIF_JPEG, folder + "/" + file, JPEG_QUALITYSUPERB);
  }
}

void DataFolder::skyboxOfOneColour(const std::string& name, Rgba colour) {
  std::map<std::string, Rgba> faces;
  for (const char* file : {"right.jpg", "top.jpg", "front.jpg", "left.jpg", "down.jpg", "back.jpg"}) faces[file] = colour;
  skybox(name, faces);
}

void DataFolder::face(const std::string& skyboxName, const std::string& file, int size, Rgba (*colour)(int, int)) {
  std::string folder = dir.path + "/skybox/" + skyboxName;
  fs::create_directories(folder);
  writeRaw(makeBitmap(size, size, 24, colour), FIF_JPEG, folder + "/" + file, JPEG_QUALITYSUPERB);
}

bool near(const Rgba& a, const Rgba& b, int tolerance) {
  // Only channels 0 to 2 are compared; alpha never affects the result.
  for (int k = 0; k < 3; ++k)
    if (std::abs(a[k] - b[k]) > tolerance) return false;
  return true;
}

std::string show(const Rgba& c) {
  std::ostringstream out;
  out << "(" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3] << ")";
  return out.str();
}

void StageScene::SetUp() {
  GlTest::SetUp();
  // The context current before the test is saved so TearDown can put it back.
  previous = glfwGetCurrentContext();
  glfwMakeContextCurrent(stageWindow().context);
  frame = std::make_unique<ofFbo>();
  ofFbo::Settings settings;
  settings.width = W;
  settings.height = H;
  settings.useDepth = true;
  frame->allocate(settings);
  redPicture = pictures.file("red.png");
  writeRaw(makeBitmap(200, 100, 24, [](int, int) { return Rgba{255, 0, 0, 255}; }), FIF_PNG, redPicture);
}

void StageScene::TearDown() {
  // The app, buffer and environment are released while the stage's context is still current, since
  // that context is only swapped out afterwards.
  app.reset();
  frame.reset();
  camera.reset();
  GlTest::TearDown();
  glfwMakeContextCurrent(previous);
  ofSetDataPathRoot("../Resources/data/");
}

void StageScene::start(const std::string& dataRoot, const char* cameraSource) {
  camera.reset();
  // The earlier environment is released before the new one is made, so the two never overlap over
  // the same variable.
  camera = std::make_unique<ScopedEnvironment>(
      std::vector<std::pair<std::string, std::optional<std::string>>>{{"LUMIVANE_CAMERA_SOURCE", cameraSource}});
  ofSetDataPathRoot(dataRoot);
  // The window reports W x H before setup, so the stage sizes itself to the frame buffer.
  stageWindow().window.onFramebufferSize(W, H);
  app.reset(new testApp());
  app->setup();
  app->windowResized(W, H);
  app->viewState = 1;
}

void StageScene::beginFrame() {
  stageWindow().window.onFramebufferSize(W, H);
  frame->begin(true);
  ofClear(0, 0, 0, 255);
}

ofPixels StageScene::endFrame() {
  frame->end();
  ofPixels pixels;
  frame->readToPixels(pixels);
  // The stage's projection puts the window's top row at the buffer's last row.
  ofPixels flipped;
  flipped.allocate(W, H, OF_IMAGE_COLOR_ALPHA);
  // Output row y takes buffer row H - 1 - y; with H 1250, row 0 comes from row 1249.
  for (int y = 0; y < H; ++y)
    std::memcpy(flipped.getPixels() + size_t(y) * W * 4, pixels.getPixels() + size_t(H - 1 - y) * W * 4, size_t(W) * 4);
  return flipped;
}

ofPixels StageScene::drawFrame() {
  beginFrame();
  app->draw();
  return endFrame();
}

ImageSet StageScene::plateAt(float x, float y) {
  ImageSet entry;
  entry.plate.setup(redPicture, ofVec2f(x, y), 0, 672, 20);
  return entry;
}

int StageScene::litPixels(const ofPixels& p, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (pixelAt(p, x, y)[1] > 40) ++n;
  return n;
}

int StageScene::litColumns(const ofPixels& p, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int x = x0; x < x1; ++x) {
    bool lit = false;
    // Scanning stops at the first lit pixel, so each column counts at most once.
    for (int y = y0; y < y1 && !lit; ++y) lit = pixelAt(p, x, y)[1] > 40;
    if (lit) ++n;
  }
  return n;
}

void BlackSkyScene::SetUp() {
  StageScene::SetUp();
  data.skybox("black", {});
  start(data.root());
}
