#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "GlContext.h"
#include "ImageFixtures.h"
#include "ScopedEnvironment.h"
#include "testApp.h"

// After the kit, which brings GL in through GLEW.
#include <GLFW/glfw3.h>

namespace {
namespace fs = std::filesystem;
using Rgba = std::array<int, 4>;

// The kit's own window, made once, so that the stage sees a window size as it does in the
// program. Its context is the one the stage tests draw in.
struct StageWindow {
  ofAppGlutWindow window;
  GLFWwindow* context = nullptr;
  StageWindow() {
    ofSetupOpenGL(&window, 64, 64, 0);
    context = glfwGetCurrentContext();
  }
};

StageWindow& stageWindow() {
  static StageWindow* made = new StageWindow();
  return *made;
}

const char* const kNoCamera = "v4l2src device=/dev/lumivane-no-such-camera";

// A data folder of the test's own: sky boxes of solid faces, the smoke and fire sprites.
class DataFolder {
public:
  TempDir dir;

  DataFolder() {
    fs::create_directories(dir.path + "/asset/part");
    for (const char* sprite : {"perticle.png", "smoke.png"})
      fs::copy_file(ofExecutableFolder() + "../Resources/data/asset/part/" + sprite, dir.path + "/asset/part/" + sprite);
  }
  std::string root() const { return dir.path + "/"; }

  void skybox(const std::string& name, const std::map<std::string, Rgba>& faces) {
    std::string folder = dir.path + "/skybox/" + name;
    fs::create_directories(folder);
    for (const auto& [face, colour] : faces) {
      Rgba c = colour;
      writeRaw(makeBitmap(16, 16, 24, [c](int, int) { return c; }), FIF_JPEG, folder + "/" + face,
               JPEG_QUALITYSUPERB);
    }
  }
  void skyboxOfOneColour(const std::string& name, Rgba colour) {
    std::map<std::string, Rgba> faces;
    for (const char* face : {"right.jpg", "top.jpg", "front.jpg", "left.jpg", "down.jpg", "back.jpg"})
      faces[face] = colour;
    skybox(name, faces);
  }
};

bool near(const Rgba& a, const Rgba& b, int tolerance) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(a[k] - b[k]) > tolerance) return false;
  return true;
}

std::string show(const Rgba& c) {
  std::ostringstream out;
  out << "(" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3] << ")";
  return out.str();
}

// The colour of a rectangle texture's middle texel, and its size.
struct TextureSample {
  int width = 0, height = 0;
  Rgba middle = {0, 0, 0, 0};
};
TextureSample sample(ofTexture& texture) {
  TextureSample s;
  if (!texture.isAllocated()) return s;
  GLenum target = texture.getTextureTarget();
  glBindTexture(target, texture.getTextureId());
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &s.width);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &s.height);
  std::vector<unsigned char> rgba(size_t(s.width) * s.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(target, 0);
  const unsigned char* p = &rgba[(size_t(s.height / 2) * s.width + s.width / 2) * 4];
  s.middle = {p[0], p[1], p[2], p[3]};
  return s;
}

// A stage set up in the kit window's context and drawn into a frame buffer of 1000 x 1250
// window pixels: the view scale is 1, the scene's x maps to window x - 460 and its y to
// window y + 85, so the slit line (scene x 970, z 0) is window column 510.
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
  std::string redPicture;

  void SetUp() override {
    GlTest::SetUp();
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

  void TearDown() override {
    app.reset();
    frame.reset();
    camera.reset();
    GlTest::TearDown();
    glfwMakeContextCurrent(previous);
    ofSetDataPathRoot("../Resources/data/");
  }

  void start(const std::string& dataRoot, const char* cameraSource = kNoCamera) {
    camera.reset();
    camera = std::make_unique<ScopedEnvironment>(
        std::vector<std::pair<std::string, std::optional<std::string>>>{{"LUMIVANE_CAMERA_SOURCE", cameraSource}});
    ofSetDataPathRoot(dataRoot);
    stageWindow().window.onFramebufferSize(W, H);
    app.reset(new testApp());
    app->setup();
    app->windowResized(W, H);
    // The scene itself: the instructions shown at start are closed, and nothing turns.
    app->viewState = 1;
  }

  // One draw of the stage; the pixels read back with row 0 at the window's top.
  ofPixels drawFrame() {
    stageWindow().window.onFramebufferSize(W, H);
    frame->begin(true);
    ofClear(0, 0, 0, 255);
    app->draw();
    frame->end();
    ofPixels pixels;
    frame->readToPixels(pixels);
    // The stage's projection puts the window's top row at the buffer's last row.
    ofPixels flipped;
    flipped.allocate(W, H, OF_IMAGE_COLOR_ALPHA);
    for (int y = 0; y < H; ++y)
      std::memcpy(flipped.getPixels() + size_t(y) * W * 4, pixels.getPixels() + size_t(H - 1 - y) * W * 4,
                  size_t(W) * 4);
    return flipped;
  }

  ImageSet plateAt(float x, float y) {
    ImageSet entry;
    entry.plate.setup(redPicture, ofVec2f(x, y), 0, 672, 20);
    return entry;
  }

  // Pixels in the window rectangle that some fire or smoke lit: their green channel, which
  // the red plate and the black sky lack.
  static int litPixels(const ofPixels& p, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (pixelAt(p, x, y)[1] > 40) ++n;
    return n;
  }
  static int litColumns(const ofPixels& p, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) {
      bool lit = false;
      for (int y = y0; y < y1 && !lit; ++y) lit = pixelAt(p, x, y)[1] > 40;
      if (lit) ++n;
    }
    return n;
  }
};

const Rgba kSkyColours[4] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}, {200, 200, 40, 255}};

TEST_F(StageScene, ArrowKeysStepThroughTheSkyBoxesWithWrapAndTheSlabFollows) {
  DataFolder data;
  const char* names[4] = {"a", "b", "c", "d"};
  for (int k = 0; k < 4; ++k) data.skyboxOfOneColour(names[k], kSkyColours[k]);
  data.skyboxOfOneColour(".hidden", {255, 255, 255, 255});
  start(data.root());
  ASSERT_EQ(app->skyboxDir.numFiles(), 4) << "the hidden folder is no sky box";
  ASSERT_FALSE(app->hasCamera);
  EXPECT_GE(app->skyboxIndex, 0);
  EXPECT_LT(app->skyboxIndex, 4);

  struct Step {
    const char* what;
    std::function<void()> act;
    int expected;
  };
  const Step steps[] = {
      {"load 3", [&] { app->loadSkyBox(3); }, 3},
      {"left arrow at 3", [&] { app->keyPressed(356); }, 0},
      {"left arrow at 0", [&] { app->keyPressed(356); }, 1},
      {"right arrow at 1", [&] { app->keyPressed(358); }, 0},
      {"right arrow at 0", [&] { app->keyPressed(358); }, 3},
      {"load 7", [&] { app->loadSkyBox(7); }, 0},
      {"load -5", [&] { app->loadSkyBox(-5); }, 3},
      {"load 2", [&] { app->loadSkyBox(2); }, 2},
  };
  for (const Step& step : steps) {
    step.act();
    ASSERT_EQ(app->skyboxIndex, step.expected) << step.what;
    ofPixels shown = drawFrame();
    Rgba sky = pixelAt(shown, 20, 20);
    EXPECT_TRUE(near(sky, kSkyColours[step.expected], 12)) << step.what << ": sky " << show(sky);
    TextureSample fallback = sample(app->cameraFallback);
    EXPECT_EQ(fallback.width, 640) << step.what;
    EXPECT_EQ(fallback.height, 480) << step.what;
    EXPECT_TRUE(near(fallback.middle, kSkyColours[step.expected], 12))
        << step.what << ": the slab's picture " << show(fallback.middle);
  }
}

TEST_F(StageScene, WithOneSkyBoxBothArrowsReloadIt) {
  DataFolder data;
  data.skyboxOfOneColour("only", kSkyColours[1]);
  start(data.root());
  for (int key : {356, 358, 356}) {
    app->keyPressed(key);
    EXPECT_EQ(app->skyboxIndex, 0);
    EXPECT_TRUE(near(pixelAt(drawFrame(), 20, 20), kSkyColours[1], 12)) << key;
    EXPECT_TRUE(near(sample(app->cameraFallback).middle, kSkyColours[1], 12)) << key;
  }
}

TEST_F(StageScene, WithoutAnySkyBoxTheSceneRunsOnBlackWithOneLogLine) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"no skybox folder", [](const std::string&) {}},
      {"an empty skybox folder", [](const std::string& root) { fs::create_directories(root + "skybox"); }},
      {"only hidden entries", [](const std::string& root) { fs::create_directories(root + "skybox/.git"); }},
  };
  for (const Case& c : cases) {
    DataFolder data;
    c.make(data.root());
    testing::internal::CaptureStdout();
    start(data.root());
    std::string out = testing::internal::GetCapturedStdout();
    int skyLines = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.find("sky box") != std::string::npos) ++skyLines;
    EXPECT_EQ(skyLines, 1) << c.what << ":\n" << out;
    EXPECT_EQ(app->skyboxIndex, 0) << c.what;

    app->keyPressed(356);
    app->keyPressed(358);
    EXPECT_EQ(app->skyboxIndex, 0) << c.what;
    app->update();
    ofPixels shown = drawFrame();
    EXPECT_EQ(pixelAt(shown, 20, 20), (Rgba{0, 0, 0, 255})) << c.what;
    EXPECT_TRUE(near(pixelAt(shown, 500, 625), {0, 0, 0, 255}, 2)) << c.what << ": the slab reflects black";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    app.reset();
  }
}

TEST_F(StageScene, AnUnreadableFrontFaceWithoutCameraLeavesTheSlabBlack) {
  DataFolder data;
  data.skyboxOfOneColour("broken", kSkyColours[0]);
  std::ofstream(data.dir.path + "/skybox/broken/front.jpg", std::ios::trunc) << "not a picture";
  start(data.root());
  EXPECT_FALSE(app->cameraFallback.isAllocated());
  ofPixels shown = drawFrame();
  // The sky is incomplete without its front face, and black; so is the slab.
  EXPECT_TRUE(near(pixelAt(shown, 500, 625), {0, 0, 0, 255}, 2)) << show(pixelAt(shown, 500, 625));
  app->keyPressed(356);
  drawFrame();
}

// A sky of one red front face: the sky itself is black (its other faces are missing) and
// the slab reflects pure red, which its contrast step leaves at full red.
class SlabScene : public StageScene {
protected:
  DataFolder data;
  void SetUp() override {
    StageScene::SetUp();
    data.skybox("red", {{"front.jpg", {255, 0, 0, 255}}});
  }
};

TEST_F(SlabScene, TheSlabsRightFaceLiesOnTheSlitLineAndItsTwoPassesAddUp) {
  start(data.root());
  ASSERT_TRUE(app->envMapShader.isLoaded());
  ofPixels shown = drawFrame();
  int y = 540 + rowOffset;
  // Over black, a far inner face at 0.1 under a near outer face at 0.5 leaves
  // 1 - 0.9 × 0.5 = 0.55 of the reflection: 140 of red. Without culling it would be 203.
  for (int x : {492, 500, 508}) {
    Rgba c = pixelAt(shown, x, y);
    EXPECT_NEAR(c[0], 140, 6) << "column " << x << " " << show(c);
    EXPECT_LE(c[1], 3) << "column " << x;
  }
  // The near face (z = 100) reaches 1.1 px past the slit column; nothing lies beyond.
  for (int x : {486, 514, 530, 470}) EXPECT_LE(pixelAt(shown, x, y)[0], 3) << "column " << x;
  // Top and bottom of the slab at scene rows 0 and 1080.
  EXPECT_NEAR(pixelAt(shown, 500, rowOffset + 5)[0], 140, 6);
  EXPECT_NEAR(pixelAt(shown, 500, rowOffset + 1075)[0], 140, 6);
  EXPECT_LE(pixelAt(shown, 500, 20)[0], 3);
}

TEST_F(SlabScene, WithACameraTheSlabShowsTheCameraPicture) {
  start(data.root(), "videotestsrc pattern=green");
  ASSERT_TRUE(app->hasCamera);
  EXPECT_FALSE(app->cameraFallback.isAllocated()) << "with a camera there is no fallback picture";
  Rgba c;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app->update();
    c = pixelAt(drawFrame(), 500, 540 + rowOffset);
  } while (c[1] < 100 && std::chrono::steady_clock::now() < end);
  EXPECT_NEAR(c[1], 140, 6) << show(c);
  EXPECT_LE(c[0], 3) << show(c);
}

TEST_F(SlabScene, TheReflectionLooksUpTheMirroredPictureWithRaisedContrast) {
  start(data.root());
  // A picture whose middle (300..340, 220..260) is grey at level v; left of it green, right
  // of it blue, and the top half carries some red.
  auto picture = [](int v) {
    std::vector<unsigned char> rgb(640 * 480 * 3);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        unsigned char* p = &rgb[(size_t(y) * 640 + x) * 3];
        bool middle = std::abs(x - 320) < 20 && std::abs(y - 240) < 20;
        p[0] = middle ? v : (y < 240 ? 255 : 0);
        p[1] = middle ? v : (x < 320 ? 255 : 0);
        p[2] = middle ? v : (x < 320 ? 0 : 255);
      }
    }
    return rgb;
  };
  ofFbo target;
  ofFbo::Settings settings;
  settings.width = 101;
  settings.height = 101;
  target.allocate(settings);
  struct Case {
    int level, expected;
  };
  // 0.25 -> 0.125, 0.8 -> 0.95, 0.5 stays, 0.9 -> 1.1 clamps at 1.
  const Case cases[] = {{64, 32}, {204, 242}, {128, 128}, {230, 255}};
  for (const Case& c : cases) {
    ofTexture texture;
    texture.allocate(640, 480, GL_RGB, true);
    texture.loadData(picture(c.level).data(), 640, 480, GL_RGB);

    // An eye-facing square straight ahead at z = -0.5: at its middle the eye ray comes back
    // as r = (0, 0, 1); to the right r.x > 0, upwards r.y > 0.
    target.begin(false);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    app->envMapShader.begin();
    app->envMapShader.setUniformTexture("envMapTex", texture, 1);
    app->envMapShader.setUniform1f("alpha", 1.0f);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(-0.5f, -0.5f, -0.5f);
    glVertex3f(0.5f, -0.5f, -0.5f);
    glVertex3f(0.5f, 0.5f, -0.5f);
    glVertex3f(-0.5f, 0.5f, -0.5f);
    glEnd();
    app->envMapShader.end();
    // GL rows: 50 is the middle, above it the upper half.
    unsigned char middle[4], right[4], upperRight[4], lowerLeft[4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(50, 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
    glReadPixels(70, 48, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    glReadPixels(70, 70, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, upperRight);
    glReadPixels(30, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, lowerLeft);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    target.end();

    for (int k = 0; k < 3; ++k) EXPECT_NEAR(middle[k], c.expected, 3) << "level " << c.level << " channel " << k;
    EXPECT_EQ(middle[3], 255);
    // Mirrored: the right of the surface shows the picture's left (green), below its middle.
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[1], 255);
    EXPECT_EQ(right[2], 0);
    // Upwards shows the picture's top rows (red).
    EXPECT_EQ(upperRight[0], 255);
    EXPECT_EQ(upperRight[1], 255);
    EXPECT_EQ(lowerLeft[0], 0);
    EXPECT_EQ(lowerLeft[2], 255);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
  glActiveTexture(GL_TEXTURE0);
}

// A black sky, no slab reflection, a red plate across the slit on rows 451 to 549.
class FireScene : public StageScene {
protected:
  DataFolder data;
  void SetUp() override {
    StageScene::SetUp();
    data.skybox("black", {});
    start(data.root());
    app->plates.push_back(plateAt(0, 500));
    app->update();
    ASSERT_EQ(app->slitHits[451], 1);
    ASSERT_EQ(app->slitHits[450], 0);
  }
  int top() const { return 451 + rowOffset; }
  int bottom() const { return 550 + rowOffset; }
};

TEST_F(FireScene, FireAndSmokeBurnOnTheCrossedRowsInFrontOfSlabAndCanvas) {
  ofPixels shown = drawFrame();
  // Left of the slit, inside and beside the slab.
  EXPECT_GT(litPixels(shown, 480, 509, top(), bottom()), 100);
  // On the plate, right of the slit: the fire brightens the red.
  int brightened = 0;
  for (int y = top(); y < bottom(); ++y) {
    for (int x = 512; x < 520; ++x) {
      Rgba c = pixelAt(shown, x, y);
      if (c[0] > 240 && c[1] > 40) ++brightened;
    }
  }
  EXPECT_GT(brightened, 10);

  // Turned so that the canvas comes towards the viewer, the plate lies in front of the
  // slit line on the right; the fire still shows over it.
  app->sceneAngle = -60;
  shown = drawFrame();
  brightened = 0;
  for (int y = top(); y < bottom(); ++y) {
    for (int x = 510; x < 540; ++x) {
      Rgba c = pixelAt(shown, x, y);
      if (c[0] > 240 && c[1] > 40) ++brightened;
    }
  }
  EXPECT_GT(brightened, 10) << "turned by -60 degrees";
  // Rows no plate crosses stay dark, far enough from the sprites' reach (19 rows).
  EXPECT_EQ(litPixels(shown, 440, 580, rowOffset, top() - 25), 0);
  EXPECT_EQ(litPixels(shown, 440, 580, bottom() + 25, rowOffset + 1080), 0);

  ASSERT_FALSE(app->smokeSystem.particles.empty());
  for (const vxPerticle* p : app->smokeSystem.particles) {
    EXPECT_GE(p->particlePos.y, 445);
    EXPECT_LE(p->particlePos.y, 555);
    EXPECT_NEAR(p->particlePos.x, 0, 3);
  }
}

TEST_F(FireScene, FireAndSmokeFaceTheViewerAtEveryTurnOfTheScene) {
  for (float angle : {90.0f, 270.0f, 180.0f, 45.0f}) {
    app->sceneAngle = angle;
    ofPixels shown = drawFrame();
    // The slit line turns about the scene's axis 10 units away; its window column moves by
    // at most 11 px. Sprites at least 12 units wide facing the viewer light many columns;
    // seen edge-on they would light one or two.
    EXPECT_GT(litColumns(shown, 470, 530, top(), bottom()), 10) << angle << " degrees";
    EXPECT_EQ(litPixels(shown, 400, 600, rowOffset, top() - 25), 0) << angle << " degrees";
  }
}

TEST_F(FireScene, WithoutPlatesSmokeRisesOnAndDiesAndNoFireBurns) {
  drawFrame();
  size_t born = app->smokeSystem.particles.size();
  ASSERT_GT(born, 0u);
  float firstY = app->smokeSystem.particles[0]->particlePos.y;
  app->plates.clear();
  app->update();
  ofPixels shown = drawFrame();
  EXPECT_LE(app->smokeSystem.particles.size(), born) << "no new particle without crossed rows";
  EXPECT_LT(app->smokeSystem.particles[0]->particlePos.y, firstY) << "smoke rises";
  // No fire: the smoke alone is a faint grey, nothing near the fire's bright yellow.
  int bright = 0;
  for (int y = top() - 40; y < bottom(); ++y)
    for (int x = 470; x < 530; ++x)
      if (pixelAt(shown, x, y)[1] > 200) ++bright;
  EXPECT_EQ(bright, 0);
  for (int frameCount = 0; frameCount < 143; ++frameCount) drawFrame();
  EXPECT_TRUE(app->smokeSystem.particles.empty()) << "every particle dies 144 frames after its birth";
}

TEST_F(FireScene, TheFrameEndsInTheAgreedGlState) {
  GLint depthBefore = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
  drawFrame();
  frame->begin(true);
  app->draw();
  GLint depthAfter = 0, src = 0, dst = 0, func = 0, program = 1, unit = 0;
  GLboolean mask = GL_FALSE;
  GLfloat colour[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  bool blend = glIsEnabled(GL_BLEND), depthTest = glIsEnabled(GL_DEPTH_TEST);
  bool lighting = glIsEnabled(GL_LIGHTING), light0 = glIsEnabled(GL_LIGHT0);
  bool alphaTest = glIsEnabled(GL_ALPHA_TEST), cull = glIsEnabled(GL_CULL_FACE);
  frame->end();

  EXPECT_TRUE(blend);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_FALSE(depthTest);
  EXPECT_FALSE(lighting);
  EXPECT_FALSE(light0) << "the scene's light is off again";
  EXPECT_FALSE(alphaTest);
  EXPECT_FALSE(cull);
  EXPECT_TRUE(mask) << "depth writes are back on";
  EXPECT_EQ(func, GL_LEQUAL) << "left by the sky box";
  EXPECT_EQ(program, 0);
  EXPECT_EQ(unit, GL_TEXTURE0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(colour[k], 1.0f) << "colour channel " << k;
  EXPECT_EQ(depthAfter, depthBefore) << "every matrix pushed is popped";
}

}  // namespace
