// The kit's message dialog shown for real, read and closed through GTK's own calls while the
// test's main thread sits in the modal call, with a GL context current as the program's
// would be.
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
    bool escape;  // closed with Escape, else with its OK button
  };
  const Case cases[] = {
      {"Not saved\n/tmp/a <b>%s</b>.png\nPermission denied", "Not saved",
       "Not saved\n/tmp/a <b>%s</b>.png\nPermission denied", false},
      {"Only a headline", "Only a headline", "Only a headline\n", true},
      {"Not saved\n/tmp/\xff.png", "Not saved", "Not saved\n/tmp/\xef\xbf\xbd.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    GLXContext before = glXGetCurrentContext();
    std::string shown;
    DialogAnswer answer(c.title, [&](DialogSteps& d, GtkWidget* dialog) -> std::string {
      shown = d.message(dialog);
      if (!(c.escape ? d.close(dialog) : d.press(dialog, GTK_RESPONSE_OK))) return "could not close the message";
      return d.waitGone(dialog) ? "" : "the message stayed on the screen";
    });
    ofSystemAlertDialog(c.message);
    EXPECT_EQ(answer.finish(), "");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(windowsOnScreen(), "") << "a dialog is still on the screen";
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
