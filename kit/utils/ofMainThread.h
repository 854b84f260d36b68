#pragma once
// Calls handed to the main thread: the loop runs them between frames, in the order given.
#include <functional>

// Any thread. The call runs on the main thread at the next turn of the loop.
void ofCallOnMainThread(std::function<void()> call);
// Main thread only: runs every call queued so far.
void ofRunMainThreadCalls();
// Marks the calling thread as the main thread (the runner does it at start).
void ofSetMainThread();
bool ofIsMainThread();
