#pragma once
// GTK for the dialogs: started once, on first use, on the main thread; the loop pumps its
// events between frames so that dialogs stay responsive while frames go on.
#include <string>

// Main thread. Starts GTK on the first call; false when it cannot (no display).
bool ofGtkInit();
// Main thread. Handles pending GTK events; does nothing until GTK has started.
void ofGtkPumpEvents();
// text as GTK shows it: invalid UTF-8 replaced.
std::string ofGtkValidText(const std::string& text);
