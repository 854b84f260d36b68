#pragma once
// System dialogs.
#include <string>

#include "ofFileDialogResult.h"

// Main thread. A modal save dialog titled messageName that proposes defaultName in the
// user's pictures folder (home when there is none) and asks before replacing a file.
// Returns when the user has chosen or cancelled, with the dialog gone from the screen.
ofFileDialogResult ofSystemSaveDialog(std::string defaultName, std::string messageName);
