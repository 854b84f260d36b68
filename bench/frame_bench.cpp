// Frame cost of the stage in a real 1248 × 702 window: update and draw with 0, 10 and 50
// plates, half of them across the slit, each frame ending with glFinish; then 10 plates
// with one hovered, for the cost of the outline pass.
//
// The window is the kit's own (ofSetupOpenGL), so ofGetWidth and ofGetHeight answer as in
// the program; the benchmark then turns the kit's loop itself, one frame per iteration.
//
// Step shares: the stage's update has no timing inside it. After the timed frames the
// benchmark replays the same number of frames with update's steps called one by one from
// here (the stage's members are public), with glFinish after each so that the software
// renderer's work lands in the step that queued it. The replay must follow testApp::update;
// replay_median_ms beside median_ms shows when it no longer does.
// Frame cost of the stage in a real 1248 × 702 window: update and draw with 0, 10 and 50
// plates, half of them across the slit, each frame ending with glFinish; then 10 plates
// with one hovered, for the cost of the outline pass.
//
// The window is the kit's own (ofSetupOpenGL), so ofGetWidth and ofGetHeight answer as in
// the program; the benchmark then turns the kit's loop itself, one frame per iteration.
// The sky box, the glass slab, and fire and smoke on the crossed slit rows are all in place.
//
// Step shares: neither update nor draw has timing inside it. After the timed frames the
// benchmark replays the same number of frames with the steps of update and draw called one
// by one from here (the stage's members are public), with glFinish after each so that the
// software renderer's work lands in the step that queued it. The replay must follow
// testApp::update and testApp::draw; replay_median_ms beside median_ms shows when it no
// longer does.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

#include "BenchStage.h"

namespace {
using namespace bench;

constexpr int kFrames = 600;
constexpr int kWarmUp = 30;

double peakResidentMiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// DRAW is the draw's remainder: the kit's clear, D1, D2, D4, D7 and the swap.
enum Step { U2, U6, U7, U8, U9, D3, D5, D6, DRAW, OTHER, STEPS };

// The stage's draw replayed step by step, inside the kit's clear and swap.
template <typename Timed>
void replayedDraw(testApp& app, Timed timed) {
  const float W = static_cast<float>(ofGetWidth());
  const float H = static_cast<float>(ofGetHeight());
  timed(DRAW, [&] {
    glViewport(0, 0, ofGetWidth(), ofGetHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ofSetupScreenPerspective(ofGetWidth(), ofGetHeight(), ofGetOrientation(), true, 60, 0, 0);
    ofSetupScreenPerspective(W, H, ofGetOrientation(), true, app.fov, 1, 10000);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glPushMatrix();
    glColor4f(1, 1, 1, 1);
    glTranslatef((W - app.sceneWidth * app.viewScale) * 0.5f, (H - app.sceneHeight * app.viewScale) * 0.5f, 0);
    glScalef(app.viewScale, app.viewScale, app.viewScale);
    app.sceneLight.enable();
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(0.5f * app.sceneWidth, 0.5f * app.sceneHeight, 0);
    glRotatef(app.sceneAngle, 0, 1, 0);
    glTranslatef(-0.5f * app.sceneWidth, -0.5f * app.sceneHeight, 0);
  });
  timed(D3, [&] {
    glPushMatrix();
    glTranslatef(app.sceneWidth / 2, app.sceneHeight / 2, 0);
    glScalef(100, 100, 100);
    glRotatef(180, 0, 0, 1);
    glRotatef(-2 * ofGetElapsedTimef(), 0, 1, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    if (app.skyboxDir.numFiles() > 0) app.skyBox.draw();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
  });
  timed(DRAW, [&] {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.00001f);
    glPushMatrix();
    glTranslatef(app.slitWidth + app.canvasWidth, 0, 0);
    glColor4f(1, 1, 1, 1);
    app.canvasFbo.draw(0, 0, app.canvasWidth, app.sceneHeight);
    app.drawRibbon();
    glPopMatrix();
    glDisable(GL_ALPHA_TEST);
  });
  timed(D5, [&] {
    glPushMatrix();
    glTranslatef(app.canvasWidth, app.slabY, 0);
    glPushMatrix();
    glRotatef(90, 0, 1, 0);
    glDepthMask(GL_FALSE);
    app.envMapShader.begin();
    app.envMapShader.setUniformTexture(
        "envMapTex", app.hasCamera ? app.cameraGrabber.getTextureReference() : app.cameraFallback, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    app.envMapShader.setUniform1f("alpha", 0.1f);
    app.glassSlab.draw();
    glCullFace(GL_BACK);
    app.envMapShader.setUniform1f("alpha", 0.5f);
    app.glassSlab.draw();
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    app.envMapShader.end();
    glDepthMask(GL_TRUE);
    glPopMatrix();
  });
  timed(D6, [&] {
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glTranslatef(app.slitWidth, 0, 0);
    glRotatef(-app.sceneAngle, 0, 1, 0);
    glTranslatef(0, -app.slabY, 0);
    glScalef(app.rowScale, app.rowScale, app.rowScale);
    emitSmoke(app.smokeSystem, app.slitHits);
    app.smokeSystem.run();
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
  });
  timed(DRAW, [&] {
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();
    app.sceneLight.disable();
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glfwSwapBuffers(glfwGetCurrentContext());
  });
}

// One frame with the steps of update and draw replayed one by one; adds each step's time
// to spent.
double replayedFrame(testApp& app, double spent[STEPS]) {
  const Clock::time_point frameStart = Clock::now();
  auto timed = [&spent](Step step, auto&& work) {
    Clock::time_point start = Clock::now();
    work();
    glFinish();
    spent[step] += millisSince(start);
  };
  bool anyHovered = false;
  bool hit = false;
  timed(OTHER, [&] {
    glfwPollEvents();
    ofRunMainThreadCalls();
  });
  timed(U2, [&] {
    for (ImageSet& entry : app.plates) {
      if (entry.movingIn) {
        float now = ofGetElapsedTimef();
        if (now > entry.moveEndTime) {
          entry.plate.drag(entry.moveTarget.x, entry.moveTarget.y, false);
          entry.movingIn = false;
        } else {
          now = ofGetElapsedTimef();
          float p = (entry.moveEndTime - now) / (-0.333f) + 1;
          float f = static_cast<float>(std::sin(p * PI * 0.5));
          entry.plate.drag((entry.moveTarget.x - entry.moveStart.x) * f + entry.moveStart.x,
                           (entry.moveTarget.y - entry.moveStart.y) * f + entry.moveStart.y, true);
        }
      }
      entry.plate.update();
    }
  });
  timed(OTHER, [&] {
    app.updateRibbonWave();
    if (app.hasCamera) app.cameraGrabber.update();
  });
  timed(U6, [&] {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    app.canvasFbo.begin(true);
    ofClear(0, 0, 0, 0);
    for (ImageSet& entry : app.plates) {
      app.drawPlate(entry);
      anyHovered = anyHovered || entry.hovered;
    }
    app.canvasFbo.end();
    glColor4f(1, 1, 1, 1);
  });
  timed(U7, [&] {
    app.slitFbo.begin(true);
    ofClear(0, 0, 0, 0);
    app.slitBackFbo.draw(-1, 0, app.sceneWidth, app.sceneHeight);
    app.canvasFbo.draw(app.sceneWidth - 1, 0, app.canvasWidth, app.sceneHeight);
    app.slitFbo.end();
    app.slitBackFbo.begin(true);
    ofClear(0, 0, 0, 0);
    app.slitFbo.draw(0, 0, app.sceneWidth, app.sceneHeight);
    app.slitBackFbo.end();
  });
  timed(U8, [&] {
    if (!anyHovered) return;
    app.canvasFbo.begin(true);
    for (ImageSet& entry : app.plates) {
      app.drawPlate(entry);
      if (entry.hovered) entry.plate.draw(1);
    }
    app.canvasFbo.end();
  });
  timed(U9, [&] {
    hit = app.countSlitHits();
    for (size_t i = 0; i < app.plates.size();) {
      ImageSet& entry = app.plates[i];
      if (!entry.grabbed && !entry.movingIn && !app.isInbox(entry)) {
        entry.plate.clear();
        app.plates.erase(app.plates.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  });
  timed(OTHER, [&] {
    bool playing = app.fireSound.getIsPlaying();
    if (hit) {
      if (!playing) app.fireSound.play();
    } else if (playing) {
      app.fireSound.stop();
      app.fireSound.setPosition(0);
    }
  });
  replayedDraw(app, timed);
  return millisSince(frameStart);
}

void BM_Frame(benchmark::State& state) {
  std::string failure;
  testApp* app = startStage(failure);
  if (!app) {
    state.SkipWithError(failure.c_str());
    return;
  }
  app->plates = makePlates(static_cast<int>(state.range(0)), state.range(1) != 0);

  for (int i = 0; i < kWarmUp; ++i) frame(*app);
  std::vector<double> frames;
  frames.reserve(kFrames);
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    frame(*app);
    double ms = millisSince(start);
    frames.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }

  double spent[STEPS] = {};
  std::vector<double> replayed;
  for (int i = 0; i < kFrames; ++i) replayed.push_back(replayedFrame(*app, spent));
  double total = 0;
  for (double ms : spent) total += ms;

  const double median = percentile(frames, 0.5), p95 = percentile(frames, 0.95);
  const double replayMedian = percentile(replayed, 0.5), peak = peakResidentMiB();
  state.counters["median_ms"] = median;
  state.counters["p95_ms"] = p95;
  state.counters["replay_median_ms"] = replayMedian;
  state.counters["peak_rss_MiB"] = peak;
  std::printf("%lld plates%s (%zu kept): frame median %.2f ms, p95 %.2f ms; peak resident %.1f MiB\n",
              static_cast<long long>(state.range(0)), state.range(1) ? ", one hovered" : "", app->plates.size(),
              median, p95, peak);
  const double share[STEPS] = {
      100.0 * spent[U2] / total, 100.0 * spent[U6] / total, 100.0 * spent[U7] / total,
      100.0 * spent[U8] / total, 100.0 * spent[U9] / total, 100.0 * spent[D3] / total,
      100.0 * spent[D5] / total, 100.0 * spent[D6] / total, 100.0 * spent[DRAW] / total,
      100.0 * spent[OTHER] / total};
  const double drawShare = share[D3] + share[D5] + share[D6] + share[DRAW];
  state.counters["U2_pct"] = share[U2];
  state.counters["U6_pct"] = share[U6];
  state.counters["U7_pct"] = share[U7];
  state.counters["U8_pct"] = share[U8];
  state.counters["U9_pct"] = share[U9];
  state.counters["draw_pct"] = drawShare;
  state.counters["rest_pct"] = share[OTHER];
  state.counters["D3_pct"] = share[D3];
  state.counters["D5_pct"] = share[D5];
  state.counters["D6_pct"] = share[D6];
  std::printf("  shares of the replayed frame (median %.2f ms): U2 %.1f%% U6 %.1f%% U7 %.1f%% U8 %.1f%% U9 %.1f%%"
              " draw %.1f%% rest %.1f%%\n",
              replayMedian, share[U2], share[U6], share[U7], share[U8], share[U9], drawShare, share[OTHER]);
  std::printf("  of the frame, inside the draw: D3 sky box %.1f%%, D5 slab %.1f%%, D6 fire and smoke %.1f%%"
              " (%zu smoke particles alive)\n",
              share[D3], share[D5], share[D6], app->smokeSystem.particles.size());
  std::fflush(stdout);
  stopStage(app);
}
}  // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({"plates", "hovered"})
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({10, 1})
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
