// The GL state that each of the stage's drawing steps leaves behind, step by step through a
// frame with everything in it: plates across the slit, one of them hovered, a camera plate,
// smoke and fire, the glass slab, the sky, the overlay with a hovered button and its dissolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "HeldClock.h"
#include "StageScene.h"

namespace {

struct State {
  bool blend, depthTest;
  int matrices;  // modelview matrices pushed since the frame began
};

// What every step leaves: no client array, no culling, no texture target on units 0 and 1,
// unit 0 active, no program, depth writes on, lighting and the alpha test off, white.
void expectCleanState(const std::string& step) {
  SCOPED_TRACE("after " + step);
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY}) EXPECT_FALSE(glIsEnabled(array)) << array;
  for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
    glClientActiveTexture(unit);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "texture coordinates of unit " << unit - GL_TEXTURE0;
    glActiveTexture(unit);
    for (GLenum target : {GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_CUBE_MAP})
      EXPECT_FALSE(glIsEnabled(target)) << "texture target " << target << " on unit " << unit - GL_TEXTURE0;
  }
  glClientActiveTexture(GL_TEXTURE0);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  GLint value = -1;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
  EXPECT_EQ(value, GL_TEXTURE0);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &value);
  EXPECT_EQ(value, GL_TEXTURE0);
  glGetIntegerv(GL_CURRENT_PROGRAM, &value);
  EXPECT_EQ(value, 0);
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &value);
  EXPECT_EQ(value, 0);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_TRUE(mask);
  GLfloat colour[4] = {0, 0, 0, 0};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(colour[k], 1.0f) << "colour channel " << k;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

void expectState(const std::string& step, const State& expected, GLint baseDepth) {
  SCOPED_TRACE("after " + step);
  EXPECT_EQ(glIsEnabled(GL_BLEND), expected.blend);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), expected.depthTest);
  GLint src = 0, dst = 0, srcAlpha = 0, dstAlpha = 0, depth = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(srcAlpha, GL_SRC_ALPHA);
  EXPECT_EQ(dstAlpha, GL_ONE_MINUS_SRC_ALPHA);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth - baseDepth, expected.matrices);
}

class StageSteps : public StageScene {
protected:
  HeldClock clock{5};
  DataFolder data;

  void SetUp() override {
    StageScene::SetUp();
    data.skyboxOfOneColour("grey", {90, 90, 90, 255});
    start(data.root(), "videotestsrc pattern=green");
    ASSERT_TRUE(app->hasCamera);
    app->plates.push_back(plateAt(0, 500));
    ImageSet hovered = plateAt(30, 700);
    hovered.hovered = true;
    app->plates.push_back(hovered);
    app->addCameraPlate();
    ASSERT_EQ(app->plates.size(), 3u);
    // Frames on the held clock until the camera plate has landed and the camera's first frame
    // has come; the camera runs on its own, so it has a deadline that only a failure reaches
    // (a frame of the sanitizer build on a machine loaded six times over takes a second).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while ((app->plates[2].movingIn || app->cameraGrabber.getTextureReference().getWidth() == 0) &&
           std::chrono::steady_clock::now() < deadline) {
      clock.advance(1.0f / 60);
      app->update();
      drawFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(app->plates[2].movingIn);
    // The camera plate first, the hovered plate last: its outline is the last thing drawn.
    std::rotate(app->plates.begin(), app->plates.begin() + 2, app->plates.end());
    ASSERT_TRUE(app->plates[2].hovered);
    ASSERT_FALSE(app->plates[0].plate.hasOwnTexture);
  }
};

TEST_F(StageSteps, EachStepLeavesTheStateTheNextOneStartsFrom) {
  // Update's off-screen passes draw with blending on and the depth test off.
  const std::map<std::string, State> updateStates = {
      {"canvas render", {true, false, 0}},
      {"slit column recorded", {true, false, 0}},
      {"hover outlines", {true, false, 0}},
  };
  // The scene draws in its fit and turn, depth tested; the slab leaves its translation pushed
  // and blending off; the overlay draws flat on top.
  const std::map<std::string, State> drawStates = {
      {"scene fit and turn", {true, true, 2}}, {"sky box", {true, true, 2}},
      {"canvas quad and ribbon", {true, true, 2}}, {"glass slab", {false, true, 3}},
      {"fire and smoke", {true, true, 3}}, {"scene closed", {true, false, 0}},
      {"overlay", {true, false, 0}},
  };
  struct Case {
    const char* what;
    int viewState;
    int infoButtonState;
  };
  // Interactive with the info button hovered; the info view fading out; the info view shown.
  const Case cases[] = {{"interactive", 1, 1}, {"fading out", 3, 1}, {"info view", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->viewState = c.viewState;
    app->viewStateEnd = ofGetElapsedTimef() + 60;
    app->infoButtonState = c.infoButtonState;
    app->sceneAngle = 20;
    // A whole frame first: each step starts from what the one before it left.
    app->update();
    drawFrame();
    size_t updateChecked = 0, drawChecked = 0;
    GLint base = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &base);
    for (const testApp::FrameStep& step : testApp::updateSteps) {
      (app.get()->*step.run)();
      expectCleanState(step.name);
      auto expected = updateStates.find(step.name);
      if (expected == updateStates.end()) continue;
      expectState(step.name, expected->second, base);
      ++updateChecked;
    }
    ASSERT_GT(app->slitHits[500], 0) << "a plate crosses the slit";

    beginFrame();
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &base);
    for (const testApp::FrameStep& step : testApp::drawSteps) {
      (app.get()->*step.run)();
      expectCleanState(step.name);
      auto expected = drawStates.find(step.name);
      if (expected == drawStates.end()) continue;
      expectState(step.name, expected->second, base);
      ++drawChecked;
    }
    endFrame();
    EXPECT_EQ(updateChecked, updateStates.size()) << "every step named above is among the update's";
    EXPECT_EQ(drawChecked, drawStates.size()) << "every step named above is among the draw's";
    EXPECT_EQ(app->viewState, c.viewState);
  }
}

}  // namespace
