#pragma once
// Looks at the yes/no question on the screen and answers it through GTK's own calls, while
// the test's thread stands in for the program's main loop.
#include <gtk/gtk.h>

#include <chrono>
#include <vector>

// Runs the queued calls and GTK's events between "frames", as the program's loop does.
struct MainLoop {
  int turns = 0;

  // Turns until done() holds; false at a deadline that only a failure reaches.
  template <class Done> bool runUntil(Done done) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (Clock::now() > end) return false;
      turn();
      ++turns;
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
// Once the dialog has its size on the screen: its window is as large as its layout.
bool settled(GtkWidget* dialog);
// The widget's box in screen pixels.
GdkRectangle screenBox(GtkWidget* widget);
