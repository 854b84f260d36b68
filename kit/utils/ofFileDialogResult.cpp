/*
 * Getters returning copies of the public name and path fields.
 */
#include "ofFileDialogResult.h"

std::string ofFileDialogResult::getName() const { return fileName; }

std::string ofFileDialogResult::getPath() const { return filePath; }
