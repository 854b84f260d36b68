#pragma once
// System dialogs.
#include <string>

#include "ofFileDialogResult.h"

// Main thread. A modal save dialog titled messageName that proposes defaultName in the
// user's pictures folder (home when there is none) and asks before replacing a file.
// Returns when the user has chosen or cancelled, with the dialog gone from the screen.
ofFileDialogResult ofSystemSaveDialog(std::string defaultName, std::string messageName);

// Main thread. A modal message with an OK button: the first line of errorMessage is its
// headline and the window's title, the lines after it stand below as plain text (no markup;
// invalid UTF-8 shows as replacement characters). Returns when the user has closed it, with
// the dialog gone from the screen; without GTK it only logs the message.
void ofSystemAlertDialog(std::string errorMessage);
