#pragma once
// The running window and app, reached through free functions.
#include <string>

#include "ofAppGlutWindow.h"
#include "ofBaseApp.h"

void ofSetupOpenGL(ofAppGlutWindow* window, int w, int h, int screenMode);
// Takes the app for the whole run and deletes it at process exit. Does not return.
void ofRunApp(ofBaseApp* app);

int ofGetWidth();
int ofGetHeight();
int ofGetScreenWidth();
int ofGetScreenHeight();
ofOrientation ofGetOrientation();
void ofSetWindowShape(int w, int h);
void ofSetWindowPosition(int x, int y);
void ofSetWindowTitle(const std::string& title);
void ofSetFrameRate(int fps);
void ofBackground(int r, int g, int b, int a = 255);
// Once the user has asked the run to end (Escape, even one not yet delivered, the window
// closed, SIGTERM, SIGINT or SIGHUP), no dialog opens and open modal dialogs give way.
bool ofQuitAsked();
// Runs after the app's exit: shuts the sound and image libraries down.
void ofExitHook();
// Ends the process once the app and the kit have shut down: output flushed, but no static
// destructors and no atexit handlers, since threads that are never joined (the update
// check's) may still use the log, the main thread's call queue and the libraries' own
// static objects until the very end.
[[noreturn]] void ofEndProcess(int status);
