// Saving the long picture through the real dialog, answered through GTK's own calls.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "DialogDriver.h"
#include "GlContext.h"
#include "ImageFixtures.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

using Rgba = std::array<int, 4>;
const Rgba kRed = {255, 0, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kClear = {0, 0, 0, 0};
const char* const kTitle = "Save your Long Slit!";
const char* const kNotSaved = "Your Long Slit was not saved";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mount namespace of the process's own, entered before any thread starts, so that every
// thread sees the file systems the tests mount (GTK's file chooser looks at files from
// threads of its own) and nothing outside the process does. Empty once entered, else why not.
const std::string privateMounts = [] {
  if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts not private: ") + std::strerror(errno);
  return std::string();
}();

// A tmpfs of its own at folder with the options given. "" once mounted, else why not.
std::string mountTmpfs(const std::string& folder, const char* options) {
  if (!privateMounts.empty()) return privateMounts;
  fs::create_directory(folder);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) return std::string("no tmpfs: ") + std::strerror(errno);
  return "";
}

class SaveImage : public testing::Test {
protected:
  TempDir dir;
  testApp* app = nullptr;

  void SetUp() override {
    std::string failure = GlContext::ensure();
    ASSERT_TRUE(failure.empty()) << failure;
    ofSetDataPathRoot("../Resources/data/");
    app = new testApp();
    app->setup();
  }
  void TearDown() override {
    app->exit();
    delete app;
  }

  ImageSet plate(const std::string& name, Rgba colour, int w, int h, float x, float y) {
    std::string path = dir.file(name);
    writeRaw(makeBitmap(w, h, colour[3] == 255 ? 24 : 32, [colour](int, int) { return colour; }), FIF_PNG, path);
    ImageSet entry;
    entry.plate.setup(path, ofVec2f(x, y), 0, 672, 20);
    return entry;
  }

  // A place that refuses the write: place makes it and returns the path to save to, or ""
  // with why not in why; reason is what the user is told; an old file may be there to keep.
  struct Refusal {
    const char* name;
    std::function<std::string(std::string& why)> place;
    const char* reason;
    bool keepsOldFile;
  };

  // A tmpfs under the test's folder holding an old file as long.png, then spoilt: spoil
  // returns "" or why it could not.
  std::function<std::string(std::string&)> mounted(const char* folder, const char* options,
                                                   std::function<std::string(const std::string&)> spoil) {
    return [=](std::string& why) {
      std::string at = dir.file(folder);
      why = mountTmpfs(at, options);
      if (!why.empty()) return std::string();
      writeRaw(makeBitmap(4, 4, 24, [](int, int) { return kBlue; }), FIF_PNG, at + "/long.png");
      why = spoil(at);
      return why.empty() ? at + "/long.png" : std::string();
    };
  }

  // Saves into each place through the dialog: the user is told where and why, and the file
  // that was there stays as it was.
  void expectRefused(const std::vector<Refusal>& cases) {
    app->plates.push_back(plate("red.png", kRed, 200, 100, 0, 500));
    app->update();
    for (const Refusal& c : cases) {
      SCOPED_TRACE(c.name);
      std::string why;
      const std::string path = c.place(why);
      if (!why.empty()) {
        ADD_FAILURE() << "the place could not be made: " << why;
        continue;
      }
      const std::string old = c.keepsOldFile ? slurp(path) : "";
      std::string shown;
      DialogAnswer answer(kTitle, [&](DialogSteps& d, GtkWidget* chooser) -> std::string {
        std::string failure = d.choose(chooser, path.c_str());
        if (!failure.empty()) return failure;
        // A question before replacing the old file, or the message straight away.
        const WindowMatch question = questionOver(chooser), notSaved = titled(kNotSaved);
        GtkWidget* next = d.waitFor([=](GtkWindow* w) { return question(w) || notSaved(w); });
        if (next == nullptr) return "neither a question nor a message was shown; shown:\n" + d.shown();
        const bool asked = d.matches(next, question);
        if (asked != c.keepsOldFile) return asked ? "asked before replacing nothing" : "no question before replacing";
        if (asked) {
          if (!d.press(next, GTK_RESPONSE_ACCEPT)) return "could not answer the question";
          next = d.waitFor(notSaved);
          if (next == nullptr) return "no message that the picture was not saved; shown:\n" + d.shown();
        }
        shown = d.message(next);
        if (!d.press(next, GTK_RESPONSE_OK)) return "could not close the message";
        return d.waitGone(next) ? "" : "the message stayed on the screen; shown:\n" + d.shown();
      });
      testing::internal::CaptureStderr();
      app->saveImage();
      std::string log = testing::internal::GetCapturedStderr();
      ASSERT_EQ(answer.finish(), "") << log;
      EXPECT_EQ(shown, std::string(kNotSaved) + "\n" + path + "\n" + c.reason);
      EXPECT_NE(log.find("[ofImage:error] Couldn't save image to " + path + ": "), std::string::npos) << log;
      if (c.keepsOldFile) {
        EXPECT_EQ(slurp(path), old);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
          names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_TRUE(names == std::vector<std::string>{"long.png"} || names == (std::vector<std::string>{"filler", "long.png"}))
            << "nothing left behind";
      } else {
        EXPECT_FALSE(fs::exists(path));
      }
    }
  }

  // Saves through the dialog, typing path as the file name.
  void saveAs(const std::string& path) {
    DialogAnswer answer(kTitle, [&](DialogSteps& d, GtkWidget* chooser) { return d.choose(chooser, path.c_str()); });
    app->saveImage();
    ASSERT_EQ(answer.finish(), "");
  }
};

TEST_F(SaveImage, RecordingOnTheLeftCanvasOnTheRightRowBesideRowWithoutOutlines) {
  app->plates.push_back(plate("red.png", kRed, 200, 100, 0, 500));
  ImageSet blue = plate("blue.png", kBlue, 100, 100, 480, 800);
  blue.hovered = true;
  app->plates.push_back(blue);
  app->plates.push_back(plate("glass.png", {255, 0, 0, 100}, 100, 100, 700, 200));
  for (int k = 0; k < 3; ++k) app->update();

  std::string path = dir.file("long.png");
  saveAs(path);
  RawPicture saved = readRaw(path);
  ASSERT_EQ(saved.format, FIF_PNG);
  EXPECT_EQ(saved.width, 2880);
  EXPECT_EQ(saved.height, 1080);
  EXPECT_EQ(saved.bpp, 32u);
  EXPECT_EQ(saved.at(1919, 500), kRed) << "the newest recorded column";
  EXPECT_EQ(saved.at(1917, 500), kRed);
  EXPECT_EQ(saved.at(1916, 500), kClear) << "before the plate was there";
  EXPECT_EQ(saved.at(1919, 300), kClear) << "rows the plate never covered";
  EXPECT_EQ(saved.at(1920, 500), kRed) << "the canvas's slit column beside it";
  EXPECT_EQ(saved.at(1920 + 90, 460), kRed);
  EXPECT_EQ(saved.at(1920 + 480, 800), kBlue);
  EXPECT_EQ(saved.at(1920 + 700, 100), kClear);
  int green = 0;
  for (int y = 740; y < 860; ++y) {
    for (int x = 1920 + 420; x < 1920 + 540; ++x) {
      Rgba p = saved.at(x, y);
      if (p[1] > 200 && p[0] < 100 && p[2] < 100) ++green;
    }
  }
  EXPECT_EQ(green, 0) << "the hovered plate is saved without its outline";

  // The file holds every pixel as the composition reads it back, edges of plates included.
  ofPixels composed;
  app->composeLongPicture(composed);
  int differ = 0, partly = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 2880; ++x) {
      Rgba p = pixelAt(composed, x, y);
      differ += saved.at(x, y) != p;
      partly += p[3] > 0 && p[3] < 255;
    }
  }
  EXPECT_EQ(differ, 0) << "pixels that differ from the composition";
  EXPECT_GT(partly, 0) << "partly transparent pixels are in the picture";
}

TEST_F(SaveImage, NothingRecordedAndNoPlatesGiveAFullyTransparentPicture) {
  app->update();
  std::string path = dir.file("empty.png");
  saveAs(path);
  RawPicture saved = readRaw(path);
  ASSERT_EQ(saved.width, 2880);
  for (int y = 0; y < 1080; y += 53) {
    for (int x = 0; x < 2880; x += 37) ASSERT_EQ(saved.at(x, y)[3], 0) << x << "," << y;
  }
}

// Not even root makes files in sysfs, and no format goes by an unknown name; the program
// saves again once given a good place.
TEST_F(SaveImage, APlaceThatTakesNoFileTellsTheUserAndTheProgramSavesOnceGivenAGoodOne) {
  expectRefused({
      {"sysfs", [](std::string&) { return std::string("/sys/lumivane-long.png"); }, "Permission denied", false},
      {"a name no format goes by", [this](std::string&) { return dir.file("long.xyz"); },
       "No image format known by that name", false},
  });
  app->update();
  std::string good = dir.file("good.png");
  saveAs(good);
  RawPicture saved = readRaw(good);
  EXPECT_EQ(saved.width, 2880);
  EXPECT_EQ(saved.at(1920, 500), kRed);
}

TEST_F(SaveImage, AReadOnlyOrFullFileSystemTellsTheUserAndKeepsTheFileThatWasThere) {
  expectRefused({
      {"a read-only file system",
       mounted("ro", "size=1m",
               [](const std::string& at) {
                 bool done = mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
                 return done ? std::string() : std::string("no read-only remount: ") + std::strerror(errno);
               }),
       "Read-only file system", true},
      {"a full disk",
       mounted("full", "size=256k",
               [](const std::string& at) {
                 std::ofstream filler(at + "/filler", std::ios::binary);
                 std::string block(4096, 'x');
                 while (filler.write(block.data(), block.size())) {
                 }
                 return std::string();
               }),
       "No space left on device", true},
  });
  for (const char* folder : {"ro", "full"}) umount2(dir.file(folder).c_str(), MNT_DETACH);
}

TEST_F(SaveImage, CancellingWritesNothingAndLeavesTheCanvasAsUpdateMadeIt) {
  ImageSet blue = plate("blue.png", kBlue, 100, 100, 480, 540);
  blue.hovered = true;
  app->plates.push_back(blue);
  app->update();
  ofPixels before;
  app->canvasFbo.readToPixels(before);

  DialogAnswer answer(kTitle, [](DialogSteps& d, GtkWidget* chooser) {
    return d.close(chooser) ? "" : "could not close the chooser";
  });
  app->saveImage();
  ASSERT_EQ(answer.finish(), "");

  ofPixels after;
  app->canvasFbo.readToPixels(after);
  EXPECT_EQ(std::vector<unsigned char>(before.getPixels(), before.getPixels() + 960 * 1080 * 4),
            std::vector<unsigned char>(after.getPixels(), after.getPixels() + 960 * 1080 * 4));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) files += entry.path().extension() != ".png";
  EXPECT_EQ(files, 0);
  EXPECT_FALSE(fs::exists(fs::path(getenv("HOME")) / "quorbit.png"));
}

// The S key saves first and then closes the info view shown at start, as the V key does
// after its camera plate: whether the dialog was answered or cancelled.
TEST_F(SaveImage, TheSKeyClosesTheInfoViewOnceTheDialogHasReturned) {
  struct Case {
    int key;
    bool save;
  };
  const Case cases[] = {{'S', false}, {'s', true}, {'V', false}, {'v', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<char>(c.key));
    app->viewState = 2;
    app->infoButtonState = 0;
    std::string path = dir.file(std::string("key-") + static_cast<char>(c.key) + ".png");
    const bool asks = c.key == 'S' || c.key == 's';
    std::unique_ptr<DialogAnswer> answer;
    if (asks) {
      answer = std::make_unique<DialogAnswer>(kTitle, [&](DialogSteps& d, GtkWidget* chooser) {
        if (c.save) return d.choose(chooser, path.c_str());
        return d.close(chooser) ? std::string() : std::string("could not close the chooser");
      });
    }
    const float before = ofGetElapsedTimef();
    app->keyPressed(c.key);
    const float after = ofGetElapsedTimef();
    if (answer) {
      ASSERT_EQ(answer->finish(), "");
    }
    EXPECT_EQ(fs::exists(path), c.save);
    EXPECT_EQ(app->viewState, 3) << "the info view fades out";
    EXPECT_EQ(app->infoButtonState, 1);
    // The fade starts when the key's work is done, and lasts a second.
    EXPECT_GE(app->viewStateEnd, before + 1);
    EXPECT_LE(app->viewStateEnd, after + 1);
  }
}

}  // namespace
