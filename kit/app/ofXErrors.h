#pragma once
// X errors on the window's display connection answer requests that the server refused,
// mostly ones aimed at another client's window that has gone (a drag source closed before
// its drop was acknowledged, a dialog's parent gone). Xlib's default handler ends the
// process on any of them; ours logs each in one line and the program goes on. Errors on
// other connections (GTK's) go to the handler that was in place before ours.

// Main thread, once the window exists: GLFW puts Xlib's default handler back after the
// calls it guards itself, which creating the window and its context are.
void ofHandleXErrors();
// Main thread, after another library has put its own handler in place (GTK when it
// starts): ours in front of it again. Does nothing before ofHandleXErrors.
void ofHandleXErrorsAgain();
