#pragma once
// A yes/no question asked from a background thread.
#include <string>

// Shows title as the headline and message as the body, as plain text, with the buttons "NO"
// and "YES", on the main thread, and blocks the calling thread until the user answers: true
// for YES, false for NO or a closed window.
// Never call it on the main thread: the question is shown by the main loop, which would wait
// for this call forever. Called there, it logs a fatal error and returns false at once.
bool ofxYesNoAlert(std::string title, std::string message);
