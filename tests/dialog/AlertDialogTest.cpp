// The kit's message dialog shown for real, read and closed from outside while the test's
// main thread sits in the modal call, with a GL context current as the program's would be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "DialogDriver.h"
#include "GlContext.h"
#include "ofSystemUtils.h"
// After gtest: the X headers define macros (None, Bool) that clash with its names.
#include <GL/glx.h>

namespace {

TEST(AlertDialog, ShowsTheFirstLineAsHeadlineAndTheRestAsPlainTextUntilClosed) {
  std::string failure = GlContext::ensure();
  ASSERT_TRUE(failure.empty()) << failure;
  struct Case {
    const char* message;
    const char* title;
    const char* shown;  // headline, a line break, the text below it
    const char* key;
  };
  const Case cases[] = {
      {"Not saved\n/tmp/a <b>%s</b>.png\nPermission denied", "Not saved",
       "Not saved\n/tmp/a <b>%s</b>.png\nPermission denied", "Return"},
      {"Only a headline", "Only a headline", "Only a headline\n", "Escape"},
      {"Not saved\n/tmp/\xff.png", "Not saved", "Not saved\n/tmp/\xef\xbf\xbd.png", "Return"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    GLXContext before = glXGetCurrentContext();
    std::string shown;
    DialogAnswer answer(c.title, [&](const std::string& dialog) -> std::string {
      shown = shownMessages();
      if (!drive("press " + dialog + " " + c.key)) return "could not press " + std::string(c.key);
      return drive("wait-gone " + dialog) ? "" : "the message stayed on the screen";
    });
    ofSystemAlertDialog(c.message);
    EXPECT_EQ(answer.finish(), "");
    EXPECT_EQ(shown, c.shown);
    std::string windows;
    drive("visible" + pidArg(), &windows);
    EXPECT_EQ(windows, "") << "a dialog is still on the screen";
    EXPECT_EQ(glXGetCurrentContext(), before);
  }
}

TEST(AlertDialogRefusal, OffTheMainThreadNothingIsShownAndTheMessageIsLogged) {
  testing::internal::CaptureStderr();
  std::thread other([] { ofSystemAlertDialog("Not saved\nwhy"); });
  other.join();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[ofSystemAlertDialog:error] called off the main thread"), std::string::npos) << log;
  EXPECT_NE(log.find("Not saved"), std::string::npos) << log;
}

TEST(AlertDialogRefusal, WithoutADisplayTheMessageIsLogged) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ofSystemAlertDialog("Not saved\nwhy");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "ofSystemAlertDialog:error\\] Not saved");
}

}  // namespace
