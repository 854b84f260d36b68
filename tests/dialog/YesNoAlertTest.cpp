#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "ofGtk.h"
#include "ofMainThread.h"
#include "ofxYesNoAlert.h"

using Clock = std::chrono::steady_clock;

namespace {
// Stands in for the program's main loop: runs the queued calls and GTK's events between "frames".
struct MainLoop {
  int turns = 0;
  Clock::duration longestGap{};

  template <class Done> bool runUntil(Done done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    while (!done()) {
      if (Clock::now() > end) return false;
      ofRunMainThreadCalls();
      ofGtkPumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++turns;
      longestGap = std::max(longestGap, Clock::now() - last);
      last = Clock::now();
    }
    return true;
  }
};

GtkWidget* shownDialog() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

std::vector<GtkLabel*> labelsOf(GtkWidget* dialog) {
  std::vector<GtkLabel*> labels;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* c = children; c; c = c->next)
    if (GTK_IS_LABEL(c->data)) labels.push_back(GTK_LABEL(c->data));
  g_list_free(children);
  return labels;
}

GtkWidget* button(GtkWidget* dialog, int response) {
  return gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
}

// A real pointer click on the button's centre, sent from outside the process by xdotool.
std::future<int> clickOn(GtkWidget* dialog, GtkWidget* target) {
  gint ox = 0, oy = 0, bx = 0, by = 0;
  gdk_window_get_origin(gtk_widget_get_window(dialog), &ox, &oy);
  gtk_widget_translate_coordinates(target, dialog, gtk_widget_get_allocated_width(target) / 2,
                                   gtk_widget_get_allocated_height(target) / 2, &bx, &by);
  const std::string command =
      "xdotool mousemove --sync " + std::to_string(ox + bx) + " " + std::to_string(oy + by) + " click 1";
  return std::async(std::launch::async, [command] { return std::system(command.c_str()); });
}

class YesNoAlert : public testing::Test {
protected:
  void SetUp() override {
    if (!ofGtkInit()) GTEST_SKIP() << "no display";
  }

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
    auto answer = std::async(std::launch::async, [&] { return ofxYesNoAlert(title, message); });
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(loop.runUntil([&] { return (dialog = shownDialog()) != nullptr; }, 10));

    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog)), title);
    const auto labels = labelsOf(dialog);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(gtk_label_get_text(labels[0]), title);
    EXPECT_EQ(gtk_label_get_text(labels[1]), message);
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

    EXPECT_FALSE(ready(answer)) << "the asking thread waits";
    const int turnsBefore = loop.turns;
    loop.longestGap = {};
    auto click = clickOn(dialog, clickYes ? yes : no);
    ASSERT_TRUE(loop.runUntil([&] { return ready(answer) && ready(click); }, 10));
    EXPECT_EQ(click.get(), 0);
    EXPECT_EQ(answer.get(), clickYes);
    EXPECT_GT(loop.turns - turnsBefore, 5) << "the loop went on while the question was up";
    EXPECT_LT(loop.longestGap, std::chrono::milliseconds(200));
    ASSERT_TRUE(loop.runUntil([] { return shownDialog() == nullptr; }, 5)) << "the dialog goes away";
  }
}

TEST_F(YesNoAlert, ClosingTheWindowAnswersNo) {
  auto answer = std::async(std::launch::async, [] { return ofxYesNoAlert("", "bad \xff text"); });
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(loop.runUntil([&] { return (dialog = shownDialog()) != nullptr; }, 10));
  const auto labels = labelsOf(dialog);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_STREQ(gtk_label_get_text(labels[0]), "");
  EXPECT_STREQ(gtk_label_get_text(labels[1]), "bad \xef\xbf\xbd text") << "invalid UTF-8 shows a replacement character";
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  ASSERT_TRUE(loop.runUntil([&] { return ready(answer); }, 5));
  EXPECT_FALSE(answer.get());
}

TEST_F(YesNoAlert, OnTheMainThreadItRefusesAtOnce) {
  testing::internal::CaptureStderr();
  const auto start = Clock::now();
  EXPECT_FALSE(ofxYesNoAlert("t", "m"));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ofxYesNoAlert:fatal error] called on the main thread, which would wait forever; answered NO\n");
  ofRunMainThreadCalls();
  ofGtkPumpEvents();
  EXPECT_EQ(shownDialog(), nullptr);
}
