#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "HeldClock.h"
#include "ScriptedRand.h"
#include "StageScene.h"

namespace {
namespace fs = std::filesystem;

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

// Faces whose upper and lower halves differ, so that a sky upside down shows.
Rgba backFace(int, int y) { return y < 32 ? Rgba{230, 230, 40, 255} : Rgba{40, 40, 230, 255}; }
Rgba leftFace(int, int y) { return y < 32 ? Rgba{40, 220, 40, 255} : Rgba{220, 40, 220, 255}; }
Rgba otherFace(int, int) { return {128, 128, 128, 255}; }

TEST_F(StageScene, TheSkyStandsUprightAndTurnsTwoDegreesASecondAgainstTheScene) {
  DataFolder data;
  data.face("sky", "back.jpg", 64, backFace);
  data.face("sky", "left.jpg", 64, leftFace);
  for (const char* file : {"right.jpg", "top.jpg", "front.jpg", "down.jpg"}) data.face("sky", file, 64, otherFace);
  start(data.root());
  // The sky's own turn grows with the clock; held where it has turned by some degrees, a turn
  // the wrong way shows.
  HeldClock clock(2.5f);

  // The scene turned by 30 degrees less the sky's own turn: the sky stands turned by 30
  // degrees, so that the edge between its back face (-Z) and its left face (-X) stands at
  // window column 750; the back face lies left of it, the left face right of it. Each shows
  // the upper half of its picture above the horizon (row 625) and the lower half below it.
  // Only the draw's steps up to the sky.
  beginFrame();
  app->sceneAngle = 30 - 2 * ofGetElapsedTimef();
  app->setupPerspective();
  app->beginScene();
  app->drawSkyBox();
  glPopMatrix();
  glPopMatrix();
  app->sceneLight.disable();
  glDisable(GL_DEPTH_TEST);
  ofPixels shown = endFrame();
  struct Case {
    int x, y;
    Rgba expected;
    const char* what;
  };
  const Case cases[] = {
      {700, 300, backFace(0, 0), "upper back face"},
      {700, 950, backFace(0, 63), "lower back face"},
      {600, 200, backFace(0, 0), "upper back face"},
      {800, 300, leftFace(0, 0), "upper left face"},
      {800, 950, leftFace(0, 63), "lower left face"},
      {900, 1100, leftFace(0, 63), "lower left face"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(near(pixelAt(shown, c.x, c.y), c.expected, 16))
        << c.what << " at " << c.x << "," << c.y << ": " << show(pixelAt(shown, c.x, c.y));
}

// A sky of one front face whose upper half is red and lower half green: the sky itself is
// black, and the slab reflects the front face.
TEST_F(StageScene, TheSlabsFarInnerFacesShowFaintlyUnderItsNearOuterFaces) {
  DataFolder data;
  data.face("split", "front.jpg", 64, [](int, int y) { return y < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
  start(data.root());
  ofPixels shown = drawFrame();
  // Seen from the eye, the near face (z = 100) reaches 30 window rows higher and lower than
  // the far face (z = -100): in those bands the near face lies over the inside of the slab's
  // top and bottom. Looking up, the near face reflects the picture's upper half and the top
  // face its lower half; looking down the other way round. Over black, the near face at
  // alpha 0.5 over the inside at 0.1 leaves half the near colour and a twentieth of the other.
  struct Case {
    int y;
    Rgba expected;
    const char* what;
  };
  const Case cases[] = {{80, {128, 13, 0, 255}, "near face over the inside of the top"},
                        {1170, {13, 128, 0, 255}, "near face over the inside of the bottom"}};
  for (const Case& c : cases) {
    for (int x : {497, 500, 503}) {
      Rgba p = pixelAt(shown, x, c.y);
      EXPECT_TRUE(near(p, c.expected, 5)) << c.what << " at column " << x << ": " << show(p);
    }
  }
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
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
  // The same square drawn twice: once in eye coordinates, once through a modelview that turns
  // it by 90 degrees about y, with its vertices and normal given turned back. Both come out
  // alike only when the vertex and the normal are taken into eye space.
  struct Frame {
    const char* what;
    bool turned;
  };
  const Frame frames[] = {{"in eye coordinates", false}, {"through a turned modelview", true}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    // (x, y, z) in eye coordinates, as given to GL in the frame's own.
    auto vertex = [&](float x, float y, float z) {
      if (f.turned)
        glVertex3f(-z, y, x);
      else
        glVertex3f(x, y, z);
    };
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
      if (f.turned) glRotatef(90, 0, 1, 0);
      glDisable(GL_BLEND);
      glDisable(GL_DEPTH_TEST);
      app->envMapShader.begin();
      app->envMapShader.setUniformTexture("envMapTex", texture, 1);
      app->envMapShader.setUniform1f("alpha", 1.0f);
      glBegin(GL_QUADS);
      if (f.turned)
        glNormal3f(-1, 0, 0);
      else
        glNormal3f(0, 0, 1);
      vertex(-0.5f, -0.5f, -0.5f);
      vertex(0.5f, -0.5f, -0.5f);
      vertex(0.5f, 0.5f, -0.5f);
      vertex(-0.5f, 0.5f, -0.5f);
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
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
  glActiveTexture(GL_TEXTURE0);
}

// A black sky, no slab reflection, a red plate across the slit on rows 451 to 549.
class FireScene : public BlackSkyScene {
protected:
  void SetUp() override {
    BlackSkyScene::SetUp();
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

// Fire and smoke under scripted random draws, on slit rows set by hand, with a fire sprite of
// four coloured quarters so that its size and turn show. The sky is black, the slab
// reflects black, and no plate is drawn.
class ScriptedFire : public BlackSkyScene {
protected:
  static constexpr Rgba quarters[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

  void SetUp() override {
    BlackSkyScene::SetUp();
    // Top left red, top right green, bottom left blue, bottom right white.
    std::vector<unsigned char> rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        for (int k = 0; k < 3; ++k) rgb[(size_t(y) * 64 + x) * 3 + k] = quarters[(y < 32 ? 0 : 2) + (x < 32 ? 0 : 1)][k];
    app->fireTexture.clear();
    app->fireTexture.allocate(64, 64, GL_RGB, true);
    app->fireTexture.loadData(rgb.data(), 64, 64, GL_RGB);
    std::memset(app->slitHits, 0, 1080);
  }
  void TearDown() override {
    endRandScript();
    StageScene::TearDown();
  }

  static bool lit(const Rgba& c) { return std::max({c[0], c[1], c[2]}) > 40; }
  // The lit pixels of the window row y within reach of the slit column.
  static int litRun(const ofPixels& p, int y) {
    int n = 0;
    for (int x = slitColumn - 60; x < slitColumn + 60; ++x) n += lit(pixelAt(p, x, y));
    return n;
  }
};

TEST_F(ScriptedFire, EachCrossedRowBurnsASpriteOfItsDrawnSizeAndTurnOrNone) {
  // One particle lives already, of size 0: each crossed row then starts smoke with the chance
  // 1/2, and an odd draw starts none.
  app->smokeSystem.particles.push_back(new vxPerticle(ofVec3f(0, 0, 0), &app->smokeSystem.spriteImage, ofVec2f(0, 0)));
  struct Row {
    int row, hits;
    std::vector<int> draws;  // r, then f when r is 9, then the turn when g > 5
    int g;                   // half the sprite's side, 0 for none
    int turn;                // degrees
  };
  const Row rows[] = {
      {200, 1, {2}, 0, 0},            // g = 1 x (2 + 3) = 5: no sprite, no turn drawn
      {350, 1, {3, 0}, 6, 0},         // g = 6: the smallest sprite
      {500, 1, {19, 25}, 0, 0},       // r = 9, f = 25 % 20 = 5: none
      {650, 2, {9, 19, 630}, 38, 270},
      {800, 1, {8, 45}, 11, 45},
      {950, 3, {10, 540}, 9, 180},    // r = 0: f = 3, g = 9
  };
  std::vector<int> script;
  for (const Row& r : rows) {
    app->slitHits[r.row] = static_cast<unsigned char>(r.hits);
    script.push_back(1);  // the row's smoke draw
  }
  for (const Row& r : rows) script.insert(script.end(), r.draws.begin(), r.draws.end());
  scriptRand(script);
  ofPixels shown = drawFrame();
  EXPECT_EQ(scriptedRandCalls(), script.size()) << "one draw per crossed row for the smoke, then the fire's";
  endRandScript();
  EXPECT_EQ(app->smokeSystem.particles.size(), 1u) << "no smoke started";

  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << r.row);
    const int y = r.row + rowOffset;
    if (r.g == 0) {
      for (int dy = -25; dy <= 25; ++dy) ASSERT_EQ(litRun(shown, y + dy), 0) << "window row " << y + dy;
      continue;
    }
    // Across the centre the sprite is 2g wide, or its diagonal when turned by 45 degrees.
    const double width = r.turn == 45 ? 2 * r.g * std::sqrt(2.0) : 2 * r.g;
    EXPECT_NEAR(litRun(shown, y), width, 1.5);
    EXPECT_EQ(litRun(shown, y - (r.turn == 45 ? 2 * r.g : r.g) - 2), 0);
    // Which quarter of the sprite lies where: turned clockwise on the screen, y down.
    const int h = r.g / 2;
    struct Spot {
      int dx, dy;
    };
    Spot spots[4];  // where the red, green, blue and white quarters show
    switch (r.turn) {
      case 0: spots[0] = {-h, -h}; spots[1] = {h, -h}; spots[2] = {-h, h}; spots[3] = {h, h}; break;
      case 45: spots[0] = {0, -r.g / 2 - 1}; spots[1] = {r.g / 2 + 1, 0}; spots[2] = {-r.g / 2 - 1, 0}; spots[3] = {0, r.g / 2 + 1}; break;
      case 180: spots[0] = {h, h}; spots[1] = {-h, h}; spots[2] = {h, -h}; spots[3] = {-h, -h}; break;
      case 270: spots[0] = {-h, h}; spots[1] = {-h, -h}; spots[2] = {h, h}; spots[3] = {h, -h}; break;
    }
    for (int q = 0; q < 4; ++q) {
      // Pixel (x, y) covers x to x + 1: the spot's pixel is the one just right and below.
      Rgba c = pixelAt(shown, slitColumn + spots[q].dx - (spots[q].dx < 0), y + spots[q].dy - (spots[q].dy < 0));
      EXPECT_TRUE(near(c, quarters[q], 30)) << "quarter " << q << " at " << spots[q].dx << "," << spots[q].dy << ": " << show(c);
    }
  }
}

TEST_F(ScriptedFire, TheSecondCrossedRowStartsSmokeWithTheChanceOneHalf) {
  app->slitHits[300] = 1;
  app->slitHits[600] = 1;
  // Every draw the same: the value decides the second row's smoke, and as a Gaussian draw it
  // is always taken (2 x 0.75 - 1 = 0.5), however many a new particle needs.
  struct Case {
    int draw;
    size_t particles;
  };
  const Case cases[] = {{1610612735, 1}, {1610612736, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    for (vxPerticle* p : app->smokeSystem.particles) delete p;
    app->smokeSystem.particles.clear();
    scriptRand(std::vector<int>(100, c.draw));
    drawFrame();
    endRandScript();
    ASSERT_EQ(app->smokeSystem.particles.size(), c.particles);
    // Born on its row's slit point, and moved once by its first run.
    EXPECT_NEAR(app->smokeSystem.particles[0]->particlePos.y, 300, 3);
    if (c.particles == 2) {
      EXPECT_NEAR(app->smokeSystem.particles[1]->particlePos.y, 600, 3);
    }
  }
}

}  // namespace
