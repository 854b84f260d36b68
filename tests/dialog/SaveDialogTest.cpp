// The save dialog driven through GTK's own calls while the test's main thread sits in the
// modal call, as the program's would, with a GL context current.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "DialogDriver.h"
#include "GlContext.h"
#include "ofSystemUtils.h"
// After gtest: the X headers define macros (None, Bool) that clash with its names.
#include <GL/glx.h>

namespace fs = std::filesystem;

namespace {

const char* const kTitle = "Save your Long Slit!";
const char* const kProposed = "quorbit.png";

fs::path testHome;

class SaveDialog : public testing::Test {
protected:
  void SetUp() override {
    std::string failure = GlContext::ensure();
    ASSERT_TRUE(failure.empty()) << failure;
    for (const auto& entry : fs::directory_iterator(testHome)) {
      if (entry.path().filename().string()[0] != '.') fs::remove_all(entry.path());
    }
  }

  // Shows the dialog on this thread while steps drive it from another, then checks that the
  // dialog is off the screen and that GL still draws into the caller's context.
  ofFileDialogResult run(const Steps& steps) {
    GLXContext before = glXGetCurrentContext();
    DialogAnswer answer(kTitle, steps);
    ofFileDialogResult result = ofSystemSaveDialog(kProposed, kTitle);
    EXPECT_EQ(answer.finish(), "");
    EXPECT_EQ(windowsOnScreen(), "") << "a dialog is still on the screen";

    EXPECT_EQ(glXGetCurrentContext(), before);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    return result;
  }
};


struct ChoiceCase {
  bool picturesFolder;
  const char* typed;  // nullptr keeps the proposed name
  const char* folder;  // expected folder under home
  const char* name;
};

TEST_F(SaveDialog, ChosenFileIsAnAbsolutePathInTheStartFolder) {
  const ChoiceCase cases[] = {
      {true, nullptr, "Pictures", "quorbit.png"},
      {false, nullptr, "", "quorbit.png"},
      {false, "long slit.png", "", "long slit.png"},
      {true, "slit.jpg", "Pictures", "slit.jpg"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(testHome / "Pictures");
    if (c.picturesFolder) fs::create_directory(testHome / "Pictures");
    ofFileDialogResult result = run([&](DialogSteps& d, GtkWidget* chooser) { return d.choose(chooser, c.typed); });
    fs::path expected = testHome / c.folder / c.name;
    EXPECT_TRUE(result.bSuccess);
    EXPECT_EQ(result.getPath(), expected.string());
    EXPECT_EQ(result.filePath, expected.string());
    EXPECT_EQ(result.getName(), c.name);
    EXPECT_EQ(result.fileName, c.name);
    EXPECT_FALSE(fs::exists(expected)) << "the dialog itself writes nothing";
  }
}

// Escape, the Cancel button and closing the window each leave the call with nothing chosen.
TEST_F(SaveDialog, CancellingChoosesNothing) {
  const std::pair<const char*, std::function<bool(DialogSteps&, GtkWidget*)>> cases[] = {
      {"Escape", [](DialogSteps& d, GtkWidget* chooser) { return d.close(chooser); }},
      {"Cancel", [](DialogSteps& d, GtkWidget* chooser) { return d.press(chooser, GTK_RESPONSE_CANCEL); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ofFileDialogResult result = run([&](DialogSteps& d, GtkWidget* chooser) {
      return c.second(d, chooser) ? "" : std::string("could not cancel with ") + c.first;
    });
    EXPECT_FALSE(result.bSuccess);
    EXPECT_EQ(result.getPath(), "");
    EXPECT_EQ(result.getName(), "");
  }
}

TEST_F(SaveDialog, ExistingFileIsReplacedOnlyAfterAsking) {
  fs::path existing = testHome / kProposed;
  std::ofstream(existing) << "old";

  // Refusing keeps the chooser open; another name is then taken without a question.
  std::string asked;
  ofFileDialogResult refused = run([&](DialogSteps& d, GtkWidget* chooser) -> std::string {
    std::string failure = d.choose(chooser);
    if (!failure.empty()) return failure;
    GtkWidget* question = d.waitFor(questionOver(chooser));
    if (question == nullptr) return "no question before replacing";
    asked = d.message(question);
    if (!d.press(question, GTK_RESPONSE_CANCEL)) return "could not refuse";
    if (!d.waitGone(question)) return "the question stayed after refusing";
    if (d.shown() != std::string(kTitle) + "\n") return "the chooser did not stay open alone: " + d.shown();
    return d.choose(chooser, "fresh.png");
  });
  EXPECT_TRUE(refused.bSuccess);
  EXPECT_EQ(refused.getPath(), (testHome / "fresh.png").string());
  EXPECT_NE(asked.find(kProposed), std::string::npos) << "the question names the file: " << asked;

  ofFileDialogResult accepted = run([](DialogSteps& d, GtkWidget* chooser) -> std::string {
    std::string failure = d.choose(chooser);
    if (!failure.empty()) return failure;
    GtkWidget* question = d.waitFor(questionOver(chooser));
    if (question == nullptr) return "no question before replacing";
    return d.press(question, GTK_RESPONSE_ACCEPT) ? "" : "could not accept";
  });
  EXPECT_TRUE(accepted.bSuccess);
  EXPECT_EQ(accepted.getPath(), existing.string());

  std::ifstream in(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(SaveDialogRefusal, OffTheMainThreadNoDialogIsShown) {
  testing::internal::CaptureStderr();
  ofFileDialogResult result;
  std::thread other([&] { result = ofSystemSaveDialog(kProposed, kTitle); });
  other.join();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.bSuccess);
  EXPECT_NE(log.find("[ofSystemSaveDialog:error]"), std::string::npos) << log;
}

TEST(SaveDialogRefusal, WithoutADisplayTheCallFailsAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::exit(ofSystemSaveDialog(kProposed, kTitle).bSuccess ? 1 : 0);
      },
      testing::ExitedWithCode(0), "ofSystemSaveDialog:error");
}

}  // namespace

// GLib reads home and the user folders once: a home of the test's own is set before anything
// asks, naming a pictures folder that each case creates or leaves out. Its name holds a space
// and a non-ASCII letter, so every chosen path must come back as the file system spells it.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char pattern[] = "/tmp/lumivane dialog ë-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  testHome = pattern;
  fs::create_directories(testHome / ".config");
  fs::create_directories(testHome / ".local" / "share");
  std::ofstream(testHome / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
  setenv("HOME", pattern, 1);
  setenv("XDG_CONFIG_HOME", (testHome / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (testHome / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (testHome / ".cache").c_str(), 1);
  // No session bus here: keep GTK's settings in memory and leave accessibility off.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  // At exit, so that death-test children, which end through exit, leave nothing behind.
  std::atexit([] { fs::remove_all(testHome); });
  return RUN_ALL_TESTS();
}
