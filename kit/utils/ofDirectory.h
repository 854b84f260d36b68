#pragma once
// The entries of a folder under the data root.
#include <string>
#include <vector>

class ofDirectory {
public:
  // Names the folder (relative to the data root); nothing is read yet.
  void open(const std::string& path);
  // Reads the folder's entries, files and folders alike, leaving out hidden ones (names
  // starting with a dot), sorted by name. A missing folder, or a path that is no folder,
  // lists nothing. Returns the number of entries.
  int listDir();
  int numFiles() const;
  // Entry i as the folder path as opened, a slash and the entry's name; empty when i is
  // not an entry.
  std::string getPath(int i) const;

private:
  std::string path;
  std::vector<std::string> names;
};
