#pragma once
// A question in a window of its own that does not hold the main loop: shown, then answered
// later through a callback while frames go on.
#include <functional>
#include <string>
#include <vector>

// Return codes handed to the callback: the first button gives 1000, the second 1001, and so on.
constexpr int OF_ALERT_FIRST_BUTTON = 1000;
// Closed without a button, or the alert could not be shown at all.
constexpr int OF_ALERT_CLOSED = 0;

// Main thread. Shows the alert with headline and body as plain text (no markup, nothing
// formatted; invalid UTF-8 shows as replacement characters) and the buttons left to right,
// and returns at once. onEnd runs once on the main thread, inside ofGtkPumpEvents, when the
// alert ends; when GTK cannot start, or the run is ending, it runs before this call returns,
// with OF_ALERT_CLOSED.
void ofBeginAlertSheet(const std::string& headline, const std::string& body, const std::vector<std::string>& buttons,
                       std::function<void(int returnCode)> onEnd);
