/*
 * Tests ofVideoGrabber with its source chosen through the LUMIVANE_CAMERA_SOURCE environment
 * variable. CameraSource sets that variable for one test and puts the old value back when it is
 * destroyed. Frames are checked by reading the grabber's texture straight from GL with readBack.
 * updateUntil calls update until a condition on that readback holds or 30 s pass. The tests cover
 * the frame's orientation, frames that keep replacing each other, updates with no new frame, a
 * source failing mid-run, refusal when there is no camera, and closing and reopening.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GlContext.h"
#include "ofVideoGrabber.h"

namespace {
using Clock = std::chrono::steady_clock;
using Rgb = std::array<int, 3>;

// The camera source for one test, through the grabber's own setting.
class CameraSource {
public:
  // Saves the current value for the destructor. A null description unsets the variable, so the
  // grabber falls back to its default camera.
  explicit CameraSource(const char* description) {
    const char* old = std::getenv("LUMIVANE_CAMERA_SOURCE");
    hadOld = old != nullptr;
    if (old) oldValue = old;
    if (description)
      setenv("LUMIVANE_CAMERA_SOURCE", description, 1);
    else
      unsetenv("LUMIVANE_CAMERA_SOURCE");
  }
  ~CameraSource() {
    // Restores the exact earlier state: if the variable was unset before, it is unset again rather
    // than set to an empty string.
    if (hadOld)
      setenv("LUMIVANE_CAMERA_SOURCE", oldValue.c_str(), 1);
    else
      unsetenv("LUMIVANE_CAMERA_SOURCE");
  }

private:
  // Tells apart "unset" and "set to an empty string", which oldValue alone cannot.
  bool hadOld = false;
  std::string oldValue;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  Rgb at(int x, int y) const {
    // Pixels are packed three bytes each, row 0 first, with no bounds check. Callers keep x below
    // width and y below height.
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  bool anyLit() const {
    for (unsigned char c : rgb)
      if (c > 16) return true;
    return false;
  }
};

// The texture as GL holds it, row 0 first.
Picture readBack(ofTexture& texture) {
  Picture picture;
  // The size comes from GL's level 0, not from the grabber, so a test sees what the texture really
  // holds.
  GLenum target = texture.getTextureTarget();
  glBindTexture(target, texture.getTextureId());
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &picture.width);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &picture.height);
  picture.rgb.resize(size_t(picture.width) * picture.height * 3);
  // Alignment 1 makes GL write rows back to back, as at() assumes, for any width. The setting
  // stays at 1 afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
  glBindTexture(target, 0);
  return picture;
}

// Calls update every 10 ms until the texture satisfies `done`, for at most 30 s: a busy
// machine starts the camera's pipeline late.
bool updateUntil(ofVideoGrabber& grabber, const std::function<bool(const Picture&)>& done) {
  auto end = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < end) {
    grabber.update();
    if (done(readBack(grabber.getTextureReference()))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void expectNear(const Rgb& actual, const Rgb& expected, const char* where) {
  // Each channel may differ by up to 12 levels and is reported on its own.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 12) << where << " channel " << c;
}

int threadCount() {
  int count = 0;
  // Each entry in /proc/self/task is one thread of this process; the dot entries are skipped.
  DIR* dir = opendir("/proc/self/task");
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count;
}

int lineCount(const std::string& text) {
  int lines = 0;
  // Counts newline characters, so "a\nb\n" gives 2.
  for (char c : text) lines += c == '\n';
  return lines;
}
}  // namespace

using VideoGrabberTest = GlTest;

TEST_F(VideoGrabberTest, TestSourceFrameArrivesInTheTextureTheRightWayRound) {
  CameraSource source("videotestsrc pattern=smpte");
  ofVideoGrabber grabber;
  ASSERT_TRUE(grabber.initGrabber(640, 480, true));
  EXPECT_EQ(grabber.getWidth(), 640.0f);
  EXPECT_EQ(grabber.getHeight(), 480.0f);
  ofTexture& texture = grabber.getTextureReference();
  EXPECT_EQ(texture.getTextureTarget(), GLenum(GL_TEXTURE_RECTANGLE_ARB));

  ASSERT_TRUE(updateUntil(grabber, [](const Picture& p) { return p.anyLit(); }));
  Picture frame = readBack(texture);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  // Full colour bars: white at the top left, blue at the top right, dark at the bottom left.
  expectNear(frame.at(10, 10), {255, 255, 255}, "top left");
  expectNear(frame.at(630, 10), {0, 0, 255}, "top right");
  // Only the red channel is checked, below 100, for the dark bar.
  EXPECT_LT(frame.at(10, 470)[0], 100) << "bottom left";
}

TEST_F(VideoGrabberTest, NewFramesKeepReplacingTheTexture) {
  CameraSource source("videotestsrc pattern=ball");
  ofVideoGrabber grabber;
  ASSERT_TRUE(grabber.initGrabber(640, 480, true));
  ASSERT_TRUE(updateUntil(grabber, [](const Picture& p) { return p.anyLit(); }));
  // The first lit frame's bytes are kept; the wait then ends when any byte of the texture differs.
  std::vector<unsigned char> first = readBack(grabber.getTextureReference()).rgb;
  EXPECT_TRUE(updateUntil(grabber, [&](const Picture& p) { return p.rgb != first; }))
      << "the moving ball never moved in the texture";
}

TEST_F(VideoGrabberTest, UpdateWithoutANewFrameLeavesTheTextureAlone) {
  // num-buffers=1 makes the source send exactly one frame.
  CameraSource source("videotestsrc pattern=red num-buffers=1");
  ofVideoGrabber grabber;
  ASSERT_TRUE(grabber.initGrabber(640, 480, true));
  ofTexture& texture = grabber.getTextureReference();
  ASSERT_TRUE(updateUntil(grabber, [](const Picture& p) { return p.anyLit(); }));
  expectNear(readBack(texture).at(320, 240), {255, 0, 0}, "the one frame");

  std::vector<unsigned char> green(640 * 480 * 3);
  for (size_t i = 1; i < green.size(); i += 3) green[i] = 255;
  // The texture is overwritten with green, filling every byte at index 1 mod 3. If an update
  // uploaded a frame again, the centre would turn back to red.
  texture.loadData(green.data(), 640, 480, GL_RGB);
  // The source sent its one frame, and the texture has it: no update finds another.
  for (int i = 0; i < 10; ++i) grabber.update();
  expectNear(readBack(texture).at(320, 240), {0, 255, 0}, "after updates without a frame");
}

TEST_F(VideoGrabberTest, CameraFailingWhileRunningKeepsItsLastFrameAndLogsOnce) {
  // The identity element makes the source fail after it has passed a few buffers. The grabber must
  // keep the last red frame and log one error line.
  CameraSource source("videotestsrc pattern=red ! identity error-after=3");
  ofVideoGrabber grabber;
  ASSERT_TRUE(grabber.initGrabber(640, 480, true));
  // What each update logs, until the failure has reached the grabber and some updates after.
  std::string err;
  // Captures standard error around each update and appends it, so err holds everything the grabber
  // logged.
  auto updateLogging = [&] {
    testing::internal::CaptureStderr();
    grabber.update();
    err += testing::internal::GetCapturedStderr();
  };
  bool lit = false;
  const auto end = Clock::now() + std::chrono::seconds(30);
  // Runs until the first line is logged or 30 s pass. lit records whether a frame reached the
  // texture before that.
  while (err.empty() && Clock::now() < end) {
    updateLogging();
    lit = lit || readBack(grabber.getTextureReference()).anyLit();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Ten more updates check that the failure is not logged again.
  for (int i = 0; i < 10; ++i) updateLogging();
  ASSERT_TRUE(lit);
  EXPECT_EQ(lineCount(err), 1) << err;
  // rfind with position 0 returns 0 only when err starts with the prefix.
  EXPECT_EQ(err.rfind("[ofVideoGrabber:error] the camera stopped: ", 0), 0u) << err;
  expectNear(readBack(grabber.getTextureReference()).at(320, 240), {255, 0, 0}, "last frame");
  EXPECT_EQ(grabber.getWidth(), 640.0f);
}

// Each source must be refused inside initGrabber, not by the start time-out. The refusal is one
// warning line on standard output naming the cause, and leaves width 0, no texture and no added
// threads.
TEST_F(VideoGrabberTest, NoCameraFailsAtOnceWithOneLineAndNothingRunning) {
  struct Case {
    const char* source;  // null: the default camera
    const char* says;
  };
  const Case cases[] = {
      {"v4l2src device=/dev/lumivane-no-camera", "Cannot identify device"},
      {nullptr, "v4l2src"},
      {"lumivanenosuchsource", "no element"},
      {"videotestsrc !", "syntax error"},
      {"videotestsrc no-such-property=1", "no property"},
      {"audiotestsrc", "gives no video"},
  };
  for (const Case& c : cases) {
    // The default-camera case is skipped when /dev/video0 exists, because a real camera would
    // open.
    if (!c.source && access("/dev/video0", F_OK) == 0) continue;  // a real camera is there
    CameraSource source(c.source);
    ofVideoGrabber grabber;
    // Counted before initGrabber; afterwards the count may be no higher, so a refused source
    // leaves no threads running.
    int threadsBefore = threadCount();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool opened = grabber.initGrabber(640, 480, true);
    // An update after a refusal must log nothing more, since the line count below covers it too.
    grabber.update();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    std::string label = c.source ? c.source : "(default)";

    EXPECT_FALSE(opened) << label;
    // Refused for what it is, not after the start time-out.
    EXPECT_EQ(out.find("did not start within"), std::string::npos) << label << ": " << out;
    EXPECT_EQ(lineCount(out + err), 1) << label << ": " << out << err;
    EXPECT_EQ(out.rfind("[ofVideoGrabber:warning] no camera: ", 0), 0u) << label << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << label << ": " << out;
    EXPECT_EQ(grabber.getWidth(), 0.0f) << label;
    EXPECT_FALSE(grabber.getTextureReference().isAllocated()) << label;
    EXPECT_LE(threadCount(), threadsBefore) << label;
  }
}

TEST_F(VideoGrabberTest, CloseStopsTheCameraAndDropsTheTexture) {
  CameraSource source("videotestsrc pattern=ball");
  ofVideoGrabber grabber;
  ASSERT_TRUE(grabber.initGrabber(640, 480, true));
  // Closing releases the texture and resets the width; an update after close must be harmless, and
  // the grabber must open again and deliver frames.
  grabber.close();
  EXPECT_FALSE(grabber.getTextureReference().isAllocated());
  EXPECT_EQ(grabber.getWidth(), 0.0f);
  grabber.update();
  ASSERT_TRUE(grabber.initGrabber(640, 480, true));
  EXPECT_TRUE(updateUntil(grabber, [](const Picture& p) { return p.anyLit(); }));
}
