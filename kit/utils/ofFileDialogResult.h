#pragma once
// What a file dialog answered: whether the user chose a file, and which.
#include <string>

class ofFileDialogResult {
public:
  // The file's name without its folder.
  std::string getName() const;
  // The absolute path of the chosen file.
  std::string getPath() const;

  std::string filePath;
  std::string fileName;
  bool bSuccess = false;
};
