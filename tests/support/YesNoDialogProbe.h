#pragma once
// Looks at the yes/no question on the screen and answers it from outside, while the test's
// thread stands in for the program's main loop.
#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <vector>

// Runs the queued calls and GTK's events between "frames", as the program's loop does.
struct MainLoop {
  int turns = 0;
  std::chrono::steady_clock::duration longestGap{};

  // Turns until done() holds; false when seconds have passed first.
  template <class Done> bool runUntil(Done done, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    while (!done()) {
      if (Clock::now() > end) return false;
      turn();
      ++turns;
      longestGap = std::max(longestGap, Clock::now() - last);
      last = Clock::now();
    }
    return true;
  }
  void turn();
};

// The question's dialog while it is mapped, else null.
GtkWidget* shownDialog();
// The headline's and the body's labels.
std::vector<GtkLabel*> labelsOf(GtkWidget* dialog);
GtkWidget* button(GtkWidget* dialog, int response);
// A real pointer click on the widget's centre, sent from outside the process by xdotool.
std::future<int> clickOn(GtkWidget* target);
// The widget's box in screen pixels.
GdkRectangle screenBox(GtkWidget* widget);
