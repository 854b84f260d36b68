#pragma once
// Drives the kit's GTK dialogs from outside with xdotool (tests/support/save_dialog.py),
// while the test's main thread sits in the modal call, as the program's would.
#include <functional>
#include <string>
#include <thread>

std::string quoted(const std::string& text);
// Runs one step of the driver; false when it failed or timed out.
bool drive(const std::string& args, std::string* output = nullptr);
// " --pid <this process>", for the driver's window searches.
std::string pidArg();
// Presses Enter in the chooser, first typing name when one is given.
std::string choose(const std::string& window, const char* name = nullptr);

// Any thread but the main one, while the main thread sits in a modal call: the headline
// and the text below it of every message dialog shown, each as "headline\ntext", read by
// the main thread inside its modal loop. "" when none is shown.
std::string shownMessages();

// What to do with a dialog once it is shown; returns "" or what went wrong.
using Steps = std::function<std::string(const std::string& dialog)>;

// Answers the dialog titled title from a thread of its own while the caller makes the
// modal call. When a step fails, every open dialog is cancelled from inside the modal loop,
// so that the call returns and the test reports the failure instead of hanging.
class DialogAnswer {
public:
  DialogAnswer(const std::string& title, Steps steps);
  ~DialogAnswer();
  // After the modal call: "" or what went wrong.
  std::string finish();

private:
  std::thread driver;
  std::string failure;
  bool finished = false;
};
