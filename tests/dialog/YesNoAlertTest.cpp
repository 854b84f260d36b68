/*
 * Tests ofxYesNoAlert on a display. It is called from a worker thread through std::async while the
 * test turns the main loop and finds the dialog with the probe helpers. The test checks the
 * dialog's texts and buttons, then answers by clicking or closing. A call from the main thread
 * must refuse at once and show nothing.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <string>

#include "YesNoDialogProbe.h"
#include "ofGtk.h"
#include "ofMainThread.h"
#include "ofxYesNoAlert.h"

namespace {
class YesNoAlert : public testing::Test {
protected:
  void SetUp() override {
    if (!ofGtkInit()) GTEST_SKIP() << "no display";
  }

  // Polls without blocking, so the test can keep turning the main loop while the answer is
  // pending.
  template <class T> bool ready(const std::future<T>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  MainLoop loop;
};
}  // namespace

TEST_F(YesNoAlert, ShowsPlainTextWithNoThenYesAndAClickAnswers) {
  const std::string title = "Title %s %n <i>";
  const std::string message = "There is a new version (%s%n<b>x</b>&amp;) of Lumivane.\n\nSecond line?";
  for (bool clickYes : {true, false}) {
    // Asked off the main thread, since on the main thread the alert refuses, as the last test
    // shows.
    auto answer = std::async(std::launch::async, [&] { return ofxYesNoAlert(title, message); });
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(loop.runUntil([&] { return (dialog = shownDialog()) != nullptr; }));

    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog)), title);
    const auto labels = labelsOf(dialog);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(gtk_label_get_text(labels[0]), title);
    EXPECT_EQ(gtk_label_get_text(labels[1]), message);
    // Markup is off for both labels, so the %s, %n and tags in title and message show literally.
    EXPECT_FALSE(gtk_label_get_use_markup(labels[0]));
    EXPECT_FALSE(gtk_label_get_use_markup(labels[1]));

    GtkWidget* no = button(dialog, 1000);
    GtkWidget* yes = button(dialog, 1001);
    ASSERT_TRUE(no && yes);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(no)), "NO");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(yes)), "YES");
    GtkAllocation noBox, yesBox;
    gtk_widget_get_allocation(no, &noBox);
    gtk_widget_get_allocation(yes, &yesBox);
    EXPECT_LT(noBox.x, yesBox.x) << "NO stands first";

    // No turn of the loop waits on the question: it goes on turning while the question is up.
    const int turnsBefore = loop.turns;
    ASSERT_TRUE(loop.runUntil([&] { return loop.turns - turnsBefore >= 10; }));
    EXPECT_FALSE(ready(answer)) << "the asking thread waits";
    EXPECT_EQ(shownDialog(), dialog);
    gtk_button_clicked(GTK_BUTTON(clickYes ? yes : no));
    ASSERT_TRUE(loop.runUntil([&] { return ready(answer); }));
    EXPECT_EQ(answer.get(), clickYes);
    ASSERT_TRUE(loop.runUntil([] { return shownDialog() == nullptr; })) << "the dialog goes away";
  }
}

TEST_F(YesNoAlert, ClosingTheWindowAnswersNo) {
  // An empty title and a message holding a byte that is not valid UTF-8.
  auto answer = std::async(std::launch::async, [] { return ofxYesNoAlert("", "bad \xff text"); });
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(loop.runUntil([&] { return (dialog = shownDialog()) != nullptr; }));
  const auto labels = labelsOf(dialog);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_STREQ(gtk_label_get_text(labels[0]), "");
  EXPECT_STREQ(gtk_label_get_text(labels[1]), "bad \xef\xbf\xbd text") << "invalid UTF-8 shows a replacement character";
  // Sends the response that closing the window produces, rather than a button's.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  ASSERT_TRUE(loop.runUntil([&] { return ready(answer); }));
  EXPECT_FALSE(answer.get());
}

TEST_F(YesNoAlert, OnTheMainThreadItRefusesAtOnce) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ofxYesNoAlert("t", "m"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ofxYesNoAlert:fatal error] called on the main thread, which would wait forever; answered NO\n");
  // Runs any queued main-thread calls and pending GTK events, so a dialog queued by the refused
  // call would already have appeared before the check.
  ofRunMainThreadCalls();
  ofGtkPumpEvents();
  EXPECT_EQ(shownDialog(), nullptr);
}
