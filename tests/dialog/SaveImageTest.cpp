// Saving the long picture through the real dialog, answered through GTK's own calls.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <array>
#include <atomic>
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

  // Saves through the dialog, typing path as the file name; asked whether to replace the
  // file there, says yes when replaces. A message that nothing was saved fails.
  void saveAs(const std::string& path, bool replaces = false) {
    auto returned = std::make_shared<std::atomic<bool>>(false);
    DialogAnswer answer(kTitle, [&, returned](DialogSteps& d, GtkWidget* chooser) -> std::string {
      std::string failure = d.choose(chooser, path.c_str());
      if (!failure.empty()) return failure;
      if (replaces) {
        GtkWidget* question = d.waitFor(questionOver(chooser));
        if (question == nullptr) return "no question before replacing; shown:\n" + d.shown();
        if (!d.press(question, GTK_RESPONSE_ACCEPT)) return "could not answer the question";
      }
      const bool told =
          d.waitUntil([returned] { return *returned || shownWindows().find(kNotSaved) != std::string::npos; });
      if (!told) return "the save did not return; shown:\n" + d.shown();
      GtkWidget* notSaved = *returned ? nullptr : d.waitFor(titled(kNotSaved));
      return notSaved == nullptr ? "" : "the picture was not saved: " + d.message(notSaved);
    });
    app->saveImage();
    *returned = true;
    ASSERT_EQ(answer.finish(), "");
  }

  // The file at path holds the long picture whole, every pixel as the composition reads it.
  void expectWhole(const std::string& path) {
    RawPicture saved = readRaw(path);
    ASSERT_EQ(saved.format, FIF_PNG) << path;
    ASSERT_EQ(saved.width, 2880);
    ASSERT_EQ(saved.height, 1080);
    ofPixels composed;
    app->composeLongPicture(composed);
    int differ = 0;
    for (int y = 0; y < 1080; ++y) {
      for (int x = 0; x < 2880; ++x) differ += saved.at(x, y) != pixelAt(composed, x, y);
    }
    EXPECT_EQ(differ, 0) << "pixels that differ from the composition";
  }

  // What the message shown after a refused save says, and where it stands on the screen.
  struct ShownMessage {
    std::string text;
    GdkRectangle place{};
  };
  ShownMessage refusedMessage(const std::string& path) {
    ShownMessage shown;
    DialogAnswer answer(kTitle, [&](DialogSteps& d, GtkWidget* chooser) -> std::string {
      std::string failure = d.choose(chooser, path.c_str());
      if (!failure.empty()) return failure;
      GtkWidget* message = d.waitFor(titled(kNotSaved));
      if (message == nullptr) return "no message that the picture was not saved; shown:\n" + d.shown();
      shown.text = d.message(message);
      shown.place = d.placeOnScreen(message);
      if (!d.press(message, GTK_RESPONSE_OK)) return "could not close the message";
      return d.waitGone(message) ? "" : "the message stayed on the screen; shown:\n" + d.shown();
    });
    testing::internal::CaptureStderr();
    app->saveImage();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.finish(), "") << log;
    return shown;
  }
};

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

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

// The picture is written to a hidden file beside its place first, whose name must fit in the
// 255 bytes a name may have however long the picture's own name is.
TEST_F(SaveImage, ANameNearTheLongestSavesWholeAndLeavesNothingBesideIt) {
  std::string snow;
  for (int k = 0; k < 82; ++k) snow += "\xe9\x9b\xaa";
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"250 bytes", std::string(246, 'n') + ".png"},
      {"255 bytes, the longest", std::string(251, 'n') + ".png"},
      {"250 bytes, of three-byte characters", snow + ".png"},
  };
  app->plates.push_back(plate("red.png", kRed, 200, 100, 0, 500));
  app->update();
  int folderNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("names-" + std::to_string(folderNumber++));
    fs::create_directory(folder);
    const std::string path = folder + "/" + c.name;
    saveAs(path);
    expectWhole(path);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.name}) << "nothing left beside it";
  }
}

// Saving onto a link writes the file it names, made when it is not there yet; the link stays.
// A relative link is read from the link's folder, not from the program's.
TEST_F(SaveImage, OntoALinkTheFileItNamesIsWrittenEvenOneNotThereYet) {
  struct Case {
    const char* link;
    std::vector<std::string> chain;  // what the link holds, then what each link it names holds
    const char* file;                // the file at the chain's end, in pictures/
    bool there;                      // the file is there before the save
  };
  const std::string pictures = dir.file("pictures");
  const Case cases[] = {
      {"absolute.png", {pictures + "/absolute.png"}, "absolute.png", false},
      {"relative.png", {"../pictures/relative.png"}, "relative.png", false},
      {"chain.png", {"second.png", "../pictures/chain.png"}, "chain.png", false},
      {"old.png", {"../pictures/old.png"}, "old.png", true},
  };
  const std::string links = dir.file("links");
  fs::create_directory(links);
  fs::create_directory(pictures);
  app->plates.push_back(plate("red.png", kRed, 200, 100, 0, 500));
  app->update();
  std::vector<std::string> linkNames, pictureNames;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::path at = fs::path(links) / c.link;
    for (const std::string& next : c.chain) {
      fs::create_symlink(next, at);
      linkNames.push_back(at.filename().string());
      at = fs::path(links) / next;
    }
    const std::string file = pictures + "/" + c.file;
    if (c.there) writeRaw(makeBitmap(4, 4, 24, [](int, int) { return kBlue; }), FIF_PNG, file);
    // The chooser asks before it replaces what a name names, a link too.
    saveAs(links + "/" + c.link, true);
    expectWhole(file);
    at = fs::path(links) / c.link;
    for (const std::string& next : c.chain) {
      std::error_code notALink;
      EXPECT_EQ(fs::read_symlink(at, notALink), next) << at << " is a link to it no more";
      at = fs::path(links) / next;
    }
    pictureNames.push_back(c.file);
  }
  std::sort(linkNames.begin(), linkNames.end());
  std::sort(pictureNames.begin(), pictureNames.end());
  EXPECT_EQ(namesIn(links), linkNames) << "nothing left beside the links";
  EXPECT_EQ(namesIn(pictures), pictureNames) << "nothing left beside the files";
}

// However long the path and whatever it holds, the message fits a 1920 x 1080 screen and keeps
// its three lines: the headline, the path on one line, the reason. Control characters in the
// path show as escapes; a very long path shows its start and its end.
TEST_F(SaveImage, TheMessageOfAnyPathFitsTheScreenInThreeLines) {
  auto deep = [this](int levels, const std::string& name) {
    std::string folder = dir.path;
    for (int k = 0; k < levels; ++k) folder += "/" + name;
    return folder;
  };
  std::string snow;
  for (int k = 0; k < 84; ++k) snow += "\xe9\x9b\xaa";
  struct Case {
    const char* what;
    std::string folder;
    std::string shownFolder;  // as the message shows it; "" when its middle is left out
  };
  const Case cases[] = {
      {"a path of 800 bytes", deep(3, std::string(250, 'a')), deep(3, std::string(250, 'a'))},
      {"a path of nearly the longest, 3900 bytes", deep(19, std::string(200, 'b')), ""},
      {"a path of nearly the longest, 4080 bytes of three-byte characters", deep(16, snow), ""},
      {"a line break and a tab", dir.file("two\nlines\tapart"), dir.path + "/two\\nlines\\tapart"},
  };
  app->plates.push_back(plate("red.png", kRed, 200, 100, 0, 500));
  app->update();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.folder);
    // No format goes by this name: the program refuses it before it writes.
    const std::string path = c.folder + "/long.xyz";
    ShownMessage shown = refusedMessage(path);
    const std::vector<std::string> lines = linesOf(shown.text);
    ASSERT_EQ(lines.size(), 3u) << shown.text;
    EXPECT_EQ(lines[0], kNotSaved);
    EXPECT_EQ(lines[2], "No image format known by that name");
    if (!c.shownFolder.empty()) {
      EXPECT_EQ(lines[1], c.shownFolder + "/long.xyz");
    } else {
      EXPECT_LT(lines[1].size(), path.size());
      ASSERT_GE(lines[1].size(), 300u);
      EXPECT_EQ(lines[1].substr(0, 300), path.substr(0, 300)) << "the path's start";
      EXPECT_EQ(lines[1].substr(lines[1].size() - 300), path.substr(path.size() - 300)) << "the path's end";
    }
    const GdkRectangle& at = shown.place;
    EXPECT_GT(at.width, 0) << "the message's place on the screen";
    EXPECT_GE(at.x, 0);
    EXPECT_GE(at.y, 0);
    EXPECT_LE(at.x + at.width, 1920) << at.width << " wide";
    EXPECT_LE(at.y + at.height, 1080) << at.height << " high";
  }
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
