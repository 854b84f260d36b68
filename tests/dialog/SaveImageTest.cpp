// Saving the long picture through the real dialog, answered from outside.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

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
    writeRaw(makeBitmap(w, h, 24, [colour](int, int) { return colour; }), FIF_PNG, path);
    ImageSet entry;
    entry.plate.setup(path, ofVec2f(x, y), 0, 672, 20);
    return entry;
  }

  // Saves through the dialog, typing path as the file name.
  void saveAs(const std::string& path) {
    DialogAnswer answer("Save your Long Slit!", [&](const std::string& dialog) { return choose(dialog, path.c_str()); });
    app->saveImage();
    ASSERT_EQ(answer.finish(), "");
  }
};

TEST_F(SaveImage, RecordingOnTheLeftCanvasOnTheRightRowBesideRowWithoutOutlines) {
  app->plates.push_back(plate("red.png", kRed, 200, 100, 0, 500));
  ImageSet blue = plate("blue.png", kBlue, 100, 100, 480, 800);
  blue.hovered = true;
  app->plates.push_back(blue);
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

TEST_F(SaveImage, CancellingWritesNothingAndLeavesTheCanvasAsUpdateMadeIt) {
  ImageSet blue = plate("blue.png", kBlue, 100, 100, 480, 540);
  blue.hovered = true;
  app->plates.push_back(blue);
  app->update();
  ofPixels before;
  app->canvasFbo.readToPixels(before);

  DialogAnswer answer("Save your Long Slit!", [](const std::string& dialog) {
    return drive("press " + dialog + " Escape") ? "" : "could not press Escape";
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
      answer = std::make_unique<DialogAnswer>("Save your Long Slit!", [&](const std::string& dialog) {
        if (c.save) return choose(dialog, path.c_str());
        return drive("press " + dialog + " Escape") ? std::string() : std::string("could not press Escape");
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
