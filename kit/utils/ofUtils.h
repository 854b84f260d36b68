#pragma once
// Data folder, elapsed time and small text helpers.
#include <string>

// Makes the executable's folder the working folder and looks assets up under root.
void ofSetDataPathRoot(const std::string& root);
// A relative path is taken under the data root; an absolute path is kept as it is.
std::string ofToDataPath(const std::string& path);

// Seconds since the clock was last restarted (ofRunApp restarts it).
float ofGetElapsedTimef();
// Holds the clock at the given time until the next call, so a test can step it; restarting the
// clock lets it run again.
void ofSetElapsedTimef(float seconds);
void ofResetElapsedTimeCounter();

std::string ofToLower(const std::string& text);
// Folder that holds the running executable, with a trailing slash.
std::string ofExecutableFolder();
