#pragma once
// Drives the kit's GTK dialogs from inside the test process through GTK's own calls, as
// GTK's own tests drive its widgets. The test's main thread sits in the modal call, as the
// program's would; the steps run on a thread of their own, and every look at a window and
// every action on one runs on the main thread, in the modal call's own loop. No step goes
// through the keyboard, the pointer, focus or drawing, so none can race with them.
#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Matches a shown window of the process; called on the main thread.
using WindowMatch = std::function<bool(GtkWindow*)>;
WindowMatch titled(const std::string& title);
// A message dialog standing over the given one, as the chooser's question before it
// replaces a file.
WindowMatch questionOver(GtkWidget* dialog);

// On the main thread: the titles of the process's shown windows, a line each, with "(none)"
// for an untitled one. "" when none is shown.
std::string shownWindows();
// On the main thread, after a modal call: the windows the X server shows, as shownWindows()
// lists them. Each dialog test has a display of its own, so any is one the kit left behind.
std::string windowsOnScreen();

// The steps' calls, made from the steps' thread. Each runs its look or action on the main
// thread and gives up after a deadline that only a failure reaches.
class DialogSteps {
public:
  // The first shown window that matches; null when none has shown by the deadline.
  GtkWidget* waitFor(const WindowMatch& match);
  // Until the window is off the screen; false when it is still there at the deadline.
  bool waitGone(GtkWidget* window);
  // Puts name in the chooser's name field over the proposed one, as typing it would (a
  // path takes the chooser to its folder), once the chooser knows the folder a bare name
  // is saved in; false when the field does not hold name then.
  bool setName(GtkWidget* chooser, const std::string& name);
  // Clicks the dialog's button for response; false when it has none that can be clicked.
  // The click is made after the call returns, as it may start a modal call of its own.
  bool press(GtkWidget* dialog, int response);
  // What Escape does: the dialog is closed as its window would be.
  bool close(GtkWidget* dialog);
  // A message dialog's headline and the text below it, as "headline\ntext".
  std::string message(GtkWidget* dialog);
  // The window's place on the screen as the X server has it, once GTK has laid it out at
  // that size; all zero when it is not shown or never settles by the deadline.
  GdkRectangle placeOnScreen(GtkWidget* window);
  // shownWindows(), read on the main thread.
  std::string shown();
  // Whether the window is shown and matches.
  bool matches(GtkWidget* window, const WindowMatch& match);
  // Confirms the chooser with its Save button, after setting name when one is given; "" or
  // what went wrong.
  std::string choose(GtkWidget* chooser, const char* name = nullptr);

  // Runs look on the main thread until it gives true; false at the deadline.
  bool waitUntil(const std::function<bool()>& look);
  // Runs work on the main thread and waits for it; false when the main thread did not run it
  // by the deadline. work must not start a modal call, and must own what it captures.
  bool onMain(const std::function<void()>& work);
};

// What to do with a dialog once it is shown; returns "" or what went wrong.
using Steps = std::function<std::string(DialogSteps& steps, GtkWidget* dialog)>;

// Answers the window titled title from a thread of its own while the caller makes the modal
// call. When a step fails, every open dialog is cancelled from inside the modal loops until
// the call returns, so that the test reports the failure instead of hanging.
class DialogAnswer {
public:
  DialogAnswer(const std::string& title, Steps steps);
  ~DialogAnswer();
  // After the modal call, turning the main loop until the steps are done: "" or what went
  // wrong.
  std::string finish();

private:
  std::thread driver;
  std::atomic<bool> stepsDone{false};
  std::string failure;
  bool finished = false;
};
