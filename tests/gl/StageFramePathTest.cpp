// The frame's cheaper paths against the ones they replace: the recording moved exactly
// outside its newest columns, the canvas kept while nothing changed, fire and smoke drawn
// one call per texture. Each is compared with the former way, kept here as the reference.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlContext.h"
#include "ImageFixtures.h"
#include "testApp.h"

namespace {

using Rgba = std::array<int, 4>;

// Where two pictures first differ, or an empty text.
std::string firstDifference(const ofPixels& a, const ofPixels& e) {
  if (a.getWidth() != e.getWidth() || a.getHeight() != e.getHeight()) return "the sizes differ";
  const size_t size = size_t(a.getWidth()) * a.getHeight() * 4;
  const unsigned char* pa = a.getPixels();
  const unsigned char* pe = e.getPixels();
  if (std::memcmp(pa, pe, size) == 0) return "";
  for (size_t i = 0; i < size; ++i) {
    if (pa[i] == pe[i]) continue;
    size_t pixel = i / 4;
    int x = static_cast<int>(pixel % a.getWidth()), y = static_cast<int>(pixel / a.getWidth());
    Rgba got = pixelAt(a, x, y), want = pixelAt(e, x, y);
    return "first at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got[0]) + "," +
           std::to_string(got[1]) + "," + std::to_string(got[2]) + "," + std::to_string(got[3]) + " instead of " +
           std::to_string(want[0]) + "," + std::to_string(want[1]) + "," + std::to_string(want[2]) + "," +
           std::to_string(want[3]);
  }
  return "";
}

ofPixels pixelsOf(ofFbo& fbo) {
  ofPixels pixels;
  fbo.readToPixels(pixels);
  return pixels;
}

std::string firstDifference(ofFbo& actual, ofFbo& expected) { return firstDifference(pixelsOf(actual), pixelsOf(expected)); }

// The recording as the stage keeps it, in picture order.
ofPixels recordingOf(testApp& app) {
  ofPixels pixels;
  app.readRecording(pixels);
  return pixels;
}

// The twin, held once per ring column, in picture order: picture column x at ring column
// head + 1 + x.
ofPixels unrolledTwin(testApp& app) {
  ofPixels ring = pixelsOf(app.slitBackFbo);
  ofPixels unrolled;
  unrolled.allocate(1920, 1080, OF_IMAGE_COLOR_ALPHA);
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      int r = (app.slitHead + 1 + x) % 1920;
      std::memcpy(unrolled.getPixels() + (size_t(y) * 1920 + x) * 4, ring.getPixels() + (size_t(y) * 1920 + r) * 4, 4);
    }
  }
  return unrolled;
}

void clearFbo(ofFbo& fbo) {
  fbo.begin(true);
  ofClear(0, 0, 0, 0);
  fbo.end();
}

// The GL state the stage's off-screen passes run in.
void offScreenState() {
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
}

// The canvas and the recording as the stage made them before: every plate rendered every
// frame, the slit column taken from that render, the whole recording blended twice a frame,
// and the outline pass drawn over the canvas afterwards.
struct ReferenceFrame {
  ofFbo canvas, slit, back;

  ReferenceFrame() {
    canvas.allocate(rgbaBuffer(960, 1080, 8));
    slit.allocate(rgbaBuffer(1920, 1080, 0));
    back.allocate(rgbaBuffer(1920, 1080, 0));
    for (ofFbo* fbo : {&canvas, &slit, &back}) clearFbo(*fbo);
  }

  void run(testApp& app) {
    offScreenState();
    canvas.begin(true);
    ofClear(0, 0, 0, 0);
    for (ImageSet& entry : app.plates) app.drawPlate(entry);
    canvas.end();
    glColor4f(1, 1, 1, 1);

    slit.begin(true);
    ofClear(0, 0, 0, 0);
    back.draw(-1, 0, 1920, 1080);
    canvas.draw(1919, 0, 960, 1080);
    slit.end();
    back.begin(true);
    ofClear(0, 0, 0, 0);
    slit.draw(0, 0, 1920, 1080);
    back.end();

    bool hovered = false;
    for (ImageSet& entry : app.plates) hovered = hovered || entry.hovered;
    if (!hovered) return;
    canvas.begin(true);
    for (ImageSet& entry : app.plates) {
      app.drawPlate(entry);
      if (entry.hovered) entry.plate.draw(1);
    }
    canvas.end();
  }

  // The long picture as the save composed it: the canvas without outlines, beside the
  // recording drawn whole.
  ofPixels longPicture(testApp& app) {
    canvas.begin(true);
    ofClear(0, 0, 0, 0);
    for (ImageSet& entry : app.plates) app.drawPlate(entry);
    canvas.end();
    ofFbo composite;
    composite.allocate(rgbaBuffer(2880, 1080, 0));
    composite.begin(true);
    ofClear(0, 0, 0, 0);
    slit.draw(0, 0, 1920, 1080);
    canvas.draw(1920, 0, 960, 1080);
    composite.end();
    return pixelsOf(composite);
  }
};

class StageFramePath : public GlTest {
protected:
  TempDir dir;
  testApp* app = nullptr;

  void SetUp() override {
    GlTest::SetUp();
    ofSetDataPathRoot("../Resources/data/");
    app = new testApp();
    app->setup();
  }

  void TearDown() override {
    delete app;
    GlTest::TearDown();
  }

  std::string picture(const std::string& name, int w, int h, std::function<Rgba(int, int)> colour) {
    std::string path = dir.file(name);
    writeRaw(makeBitmap(w, h, 32, colour), FIF_PNG, path);
    return path;
  }

  ImageSet plate(const std::string& path, float x, float y, float angle) {
    ImageSet entry;
    entry.plate.setup(path, ofVec2f(x, y), angle, 672, 20);
    EXPECT_TRUE(entry.plate.meshReady);
    return entry;
  }

  // Opaque colour ramps, and a picture whose border fades out and whose middle is half
  // transparent.
  std::string opaquePicture() {
    return picture("opaque.png", 300, 200, [](int x, int y) { return Rgba{x * 255 / 299, y * 255 / 199, (x ^ y) & 255, 255}; });
  }
  std::string softPicture() {
    return picture("soft.png", 240, 160, [](int x, int y) {
      int edge = std::min(std::min(x, 239 - x), std::min(y, 159 - y));
      int alpha = edge < 24 ? edge * 255 / 24 : (std::abs(x - 120) < 40 && std::abs(y - 80) < 30 ? 128 : 255);
      return Rgba{200, (x * 3) & 255, 255 - y, alpha};
    });
  }
};

// The claims the recording and the canvas rest on, on this renderer: blending any pixel onto
// transparent black keeps it when it is opaque, and after eleven such copies leaves every
// pixel opaque or transparent black, so that further copies change nothing; and an opaque
// pixel blended over any other gives itself.
TEST_F(StageFramePath, ElevenBlendedCopiesSettleEveryColourAndAlpha) {
  // Every alpha (row) with every channel value (column), the channels in three orders.
  std::vector<unsigned char> every(256 * 256 * 4);
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      unsigned char* p = &every[size_t(a * 256 + c) * 4];
      p[0] = static_cast<unsigned char>(c);
      p[1] = static_cast<unsigned char>(255 - c);
      p[2] = static_cast<unsigned char>((c * 7) & 255);
      p[3] = static_cast<unsigned char>(a);
    }
  }
  ofFbo from, to;
  from.allocate(rgbaBuffer(256, 256, 0));
  to.allocate(rgbaBuffer(256, 256, 0));
  from.getTextureReference().loadData(every.data(), 256, 256, GL_RGBA);
  offScreenState();
  ofFbo* source = &from;
  ofFbo* target = &to;
  for (int copy = 1; copy <= 13; ++copy) {
    target->begin(true);
    ofClear(0, 0, 0, 0);
    source->draw(0, 0, 256, 256);
    target->end();
    std::swap(source, target);
  }
  // source holds 13 copies, target 12; the 11th settled.
  EXPECT_EQ(firstDifference(*source, *target), "");

  ofPixels settled;
  source->readToPixels(settled);
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      Rgba got = pixelAt(settled, c, a);
      const unsigned char* was = &every[size_t(a * 256 + c) * 4];
      Rgba want = a == 255 ? Rgba{was[0], was[1], was[2], 255} : Rgba{0, 0, 0, 0};
      ASSERT_EQ(got, want) << "channel value " << c << ", alpha " << a;
    }
  }

  // An opaque pixel blended over anything gives itself: what it covers leaves no trace.
  std::vector<unsigned char> opaque(every);
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  ofFbo over, alone;
  over.allocate(rgbaBuffer(256, 256, 0));
  alone.allocate(rgbaBuffer(256, 256, 0));
  over.getTextureReference().loadData(opaque.data(), 256, 256, GL_RGBA);
  for (ofFbo* fbo : {target, &alone}) {
    fbo->begin(true);
    if (fbo == &alone) ofClear(0, 0, 0, 0);
    over.draw(0, 0, 256, 256);
    fbo->end();
  }
  EXPECT_EQ(firstDifference(*target, alone), "") << "opaque over every colour and alpha";
}

// 600 frames of plates pushed across the slit, resting, hovered and pushed off the canvas,
// the recording's head passing the ring's end halfway: the recording in picture order, its
// twin and the canvas stay byte for byte what the former path made, and so does the long
// picture saved around the ring's end.
TEST_F(StageFramePath, RecordingAndCanvasAreTheSameAsEveryPlateRenderedAndTwoFullCopiesGave) {
  // Opaque plates lie over parts of others, hiding them; the partly transparent one on top
  // hides nothing.
  std::string opaque = opaquePicture();
  app->plates = {plate(opaque, 0, 300, 0.3f), plate(opaque, 200, 880, 0), plate(opaque, 90, 360, 0.1f),
                 plate(opaque, 100, 660, -0.5f), plate(softPicture(), 30, 620, -0.2f)};
  std::vector<ofVec2f> grabs;
  for (ImageSet& entry : app->plates) {
    entry.grabbed = true;
    ofVec2f grab = entry.plate.platePos + ofVec2f(15, 10);
    entry.plate.drag(grab.x, grab.y, true);
    grabs.push_back(grab);
  }
  auto push = [&](int frame, size_t i, ofVec2f offset) {
    float t = frame * 0.05f + static_cast<float>(i);
    ofVec2f to = grabs[i] + offset + ofVec2f(120 * std::sin(t), 40 * std::sin(0.6f * t));
    app->plates[i].plate.drag(to.x, to.y, true);
  };
  // The buffers are all transparent, so any head holds the same picture.
  app->slitHead = 1920 - 300;

  ReferenceFrame reference;
  int partial = 0, saved = 0;
  for (int frame = 0; frame < 600; ++frame) {
    const bool moving = frame < 200 || (frame >= 300 && frame < 450);
    // The plate at index 1 goes off the canvas to the left; released, it is removed.
    const bool leaving = app->plates.size() == 5;
    if (moving) {
      for (size_t i = 0; i < app->plates.size(); ++i) {
        if (!app->plates[i].grabbed) continue;
        bool off = leaving && i == 1;
        push(frame, i, off ? ofVec2f(frame < 300 ? -150.0f : -2.0f * (frame - 150), 0) : ofVec2f(0, 0));
      }
    }
    if (frame == 400 && app->plates.size() == 5) {
      app->plates[1].plate.drag(0, 0, false);
      app->plates[1].grabbed = false;
    }
    app->plates.back().hovered = frame >= 250 && frame < 400;
    app->plates[0].hovered = frame >= 500 && frame < 550;

    // The reference draws the plates the stage drew: before the removal step.
    for (const testApp::FrameStep& step : testApp::updateSteps) {
      testApp& stage = *app;
      (stage.*step.run)();
      if (step.run == &testApp::drawHoverOutlines) reference.run(*app);
    }
    if (leaving && app->plates.size() == 4) grabs.erase(grabs.begin() + 1);

    ofPixels recording = recordingOf(*app);
    ASSERT_EQ(firstDifference(recording, pixelsOf(reference.slit)), "") << "recording, frame " << frame;
    ASSERT_EQ(firstDifference(app->canvasFbo, reference.canvas), "") << "canvas, frame " << frame;
    if (frame % 50 == 0) {
      for (int y = 0; y < 1080; ++y) {
        int a = pixelAt(recording, 1919, y)[3];
        if (a > 0 && a < 255) ++partial;
      }
    }
    // The head at the ring's end and either side of it, and once more after the last frame.
    if (app->slitHead == 1918 || app->slitHead == 1919 || app->slitHead == 0 || frame == 599) {
      ofPixels picture;
      app->composeLongPicture(picture);
      ASSERT_EQ(firstDifference(picture, reference.longPicture(*app)), "") << "long picture, head " << app->slitHead;
      ++saved;
    }
  }
  EXPECT_EQ(app->slitHead, 300) << "the head passed the ring's end once";
  EXPECT_EQ(saved, 4);
  EXPECT_EQ(app->plates.size(), 4u) << "a plate left the canvas and was removed";
  EXPECT_EQ(firstDifference(unrolledTwin(*app), pixelsOf(reference.back)), "") << "the recording's twin";
  EXPECT_GT(partial, 0) << "partly transparent pixels entered the recording";
}

// After a frame drawn at rest, each change shows on the next frame's canvas exactly as a
// full render draws it.
TEST_F(StageFramePath, EveryChangeSinceTheLastFrameShowsOnTheCanvas) {
  std::string opaque = opaquePicture();
  std::string soft = softPicture();
  std::string other = picture("other.png", 300, 200, [](int, int) { return Rgba{20, 220, 90, 255}; });
  struct Case {
    const char* what;
    bool hovered;  // the first plate is hovered before the change
    std::function<void(testApp&)> change;
    bool shows = true;  // the canvas looks different afterwards
  };
  const Case cases[] = {
      {"a vertex moved by a pixel", false, [](testApp& a) { a.plates[0].plate.drawVerts[40] += 1; }},
      {"the two plates swapped", false, [](testApp& a) { std::swap(a.plates[0], a.plates[1]); }},
      {"another picture in the same place", false,
       [&](testApp& a) { a.plates[0] = plate(other, a.plates[0].plate.platePos.x, a.plates[0].plate.platePos.y, 0.1f); }},
      {"a plate gone", false, [](testApp& a) { a.plates.erase(a.plates.begin()); }},
      {"a plate hovered", false, [](testApp& a) { a.plates[1].hovered = true; }},
      {"the hover ended", true, [](testApp& a) { a.plates[0].hovered = false; }},
      {"the hover moved to the other plate", true,
       [](testApp& a) {
         a.plates[0].hovered = false;
         a.plates[1].hovered = true;
       }},
      {"the canvas drawn again by the save, without outlines", true,
       [](testApp& a) {
         ofPixels picture;
         a.composeLongPicture(picture);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->plates = {plate(opaque, 400, 500, 0.1f), plate(soft, 500, 560, -0.3f)};
    app->plates[0].hovered = c.hovered;
    ReferenceFrame reference;
    app->update();
    app->update();
    reference.run(*app);
    ofPixels before;
    app->canvasFbo.readToPixels(before);
    ASSERT_EQ(firstDifference(app->canvasFbo, reference.canvas), "");

    c.change(*app);
    app->update();
    reference.run(*app);
    EXPECT_EQ(firstDifference(app->canvasFbo, reference.canvas), "");
    ofPixels after;
    app->canvasFbo.readToPixels(after);
    EXPECT_EQ(std::memcmp(before.getPixels(), after.getPixels(), size_t(960) * 1080 * 4) != 0, c.shows)
        << "the change is one the canvas shows";
  }
}

// A vertex flung far off the canvas, past where a float still fits an int, hides nothing
// it does not cover: the canvas is what drawing every triangle gives. The opaque plate on
// top covers what lies under it, and the soft one below must still show beside it.
TEST_F(StageFramePath, VerticesFarOffTheCanvasHideNothingTheyDoNotCover) {
  std::string opaque = opaquePicture();
  std::string soft = softPicture();
  for (float far : {1e20f, -1e20f, 3e10f, -3e10f}) {
    SCOPED_TRACE(far);
    app->plates = {plate(soft, 420, 520, -0.3f), plate(opaque, 400, 500, 0.1f)};
    for (ImageSet& entry : app->plates) entry.plate.drawVerts[0] = far;
    ReferenceFrame reference;
    app->renderCanvas();
    reference.run(*app);
    EXPECT_EQ(firstDifference(app->canvasFbo, reference.canvas), "");
  }
}

// Fire and smoke as each sprite drew itself: a particle's own run, and for the fire a
// turned texture quad per crossed row.
void referenceFireAndSmoke(testApp& app, vxPerticleSystem& smoke) {
  glDisable(GL_DEPTH_TEST);
  glPushMatrix();
  glTranslatef(app.slitWidth, 0, 0);
  glRotatef(-app.sceneAngle, 0, 1, 0);
  glTranslatef(0, -app.slabY, 0);
  glScalef(app.rowScale, app.rowScale, app.rowScale);
  emitSmoke(smoke, app.slitHits);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (size_t i = 0; i < smoke.particles.size();) {
    smoke.particles[i]->run();
    if (smoke.particles[i]->isDead()) {
      delete smoke.particles[i];
      smoke.particles.erase(smoke.particles.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
  for (int row = 0; row < 1080; ++row) {
    if (app.slitHits[row] == 0) continue;
    int g = fireSize(app.slitHits[row]);
    if (g > 5) {
      glPushMatrix();
      glTranslatef(0, static_cast<float>(row), 0);
      glRotatef(static_cast<float>(rand() % 360), 0, 0, 1);
      app.fireTexture.draw(static_cast<float>(-g), static_cast<float>(-g), 2.0f * g, 2.0f * g);
      glPopMatrix();
    }
  }
  glPopMatrix();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
}

// Leaves nextGaussian with no value waiting for its next call.
void emptyGaussianCache() {
  srand(1);
  const int first = rand();
  srand(1);
  nextGaussian();
  // A value was waiting when nextGaussian drew nothing; else it drew a pair and keeps one.
  if (rand() != first) nextGaussian();
}

// What one path of fire and smoke did in each frame.
struct SpriteFrames {
  std::vector<int> nextRandom;
  std::vector<std::vector<std::pair<ofVec3f, float>>> particles;
  std::vector<ofPixels> shown;  // every 20th frame
};

// Over 200 frames of fire and smoke on rows crossed once, twice and three times, the batched
// draw takes the same random numbers, keeps the same particles and lights the same pixels
// as one draw per sprite. The batch places the sprites' corners itself instead of through
// GL's matrices, and the rounding differs: a lit pixel in a hundred may be one level off.
TEST_F(StageFramePath, FireAndSmokeDrawTheSameSpritesAsOneDrawEach) {
  for (int row = 300; row < 700; ++row) app->slitHits[row] = static_cast<unsigned char>(1 + (row / 50) % 3);
  vxPerticleSystem smoke;
  smoke.setup("asset/part/smoke.png", app->smokeSystem.particleSize);
  ofFbo target;
  target.allocate(rgbaBuffer(800, 1250, 0));
  // The slit at x = 400, row i at y = 100 + i.
  auto run = [&](vxPerticleSystem& system, const std::function<void()>& sprites) {
    SpriteFrames frames;
    emptyGaussianCache();
    for (int frame = 0; frame < 200; ++frame) {
      srand(1000u + static_cast<unsigned>(frame));
      target.begin(true);
      ofClear(0, 0, 0, 255);
      glPushMatrix();
      glTranslatef(400 - app->slitWidth, 100 + app->slabY, 0);
      sprites();
      glPopMatrix();
      target.end();
      frames.nextRandom.push_back(rand());
      frames.particles.emplace_back();
      for (const vxPerticle* p : system.particles) frames.particles.back().emplace_back(p->particlePos, p->life);
      if (frame % 20 == 19) {
        frames.shown.emplace_back();
        target.readToPixels(frames.shown.back());
      }
    }
    return frames;
  };
  SpriteFrames batched = run(app->smokeSystem, [&] { app->drawFireAndSmoke(); });
  SpriteFrames single = run(smoke, [&] { referenceFireAndSmoke(*app, smoke); });

  for (int frame = 0; frame < 200; ++frame) {
    ASSERT_EQ(batched.nextRandom[frame], single.nextRandom[frame]) << "frame " << frame << ": the same random numbers";
    ASSERT_EQ(batched.particles[frame], single.particles[frame]) << "frame " << frame << ": the same particles";
  }
  EXPECT_GT(batched.particles.back().size(), 10u);
  long differing = 0, lit = 0;
  int largest = 0;
  for (size_t n = 0; n < single.shown.size(); ++n) {
    for (int y = 0; y < 1250; ++y) {
      for (int x = 0; x < 800; ++x) {
        Rgba p = pixelAt(batched.shown[n], x, y), q = pixelAt(single.shown[n], x, y);
        if (q[0] + q[1] + q[2] > 0) ++lit;
        int diff = 0;
        for (int k = 0; k < 3; ++k) diff = std::max(diff, std::abs(p[k] - q[k]));
        if (diff > 0) ++differing;
        largest = std::max(largest, diff);
      }
    }
  }
  EXPECT_GT(lit, 100000) << "fire and smoke lit the frames";
  EXPECT_LE(differing, lit / 100) << "at most one lit pixel in a hundred differs";
  EXPECT_LE(largest, 1) << "by one level at most";
  std::printf("fire and smoke: %ld of %ld lit pixels differ, by at most %d\n", differing, lit, largest);
}

}  // namespace
