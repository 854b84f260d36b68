/*
 * Checks ofDirectory listing against real folders built in a TempDir, which the fixture makes the
 * data root so that names such as "skybox" resolve inside it. The tests require that listing skips
 * names starting with a dot and orders files and folders together by name. Each path must be the
 * opened name joined to the entry with one slash, any index out of range must give an empty
 * string, and each listDir call must scan again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "ofDirectory.h"
#include "ofUtils.h"

namespace {
namespace fs = std::filesystem;

class Directory : public testing::Test {
protected:
  TempDir scratch;

  void SetUp() override { ofSetDataPathRoot(scratch.path + "/"); }
  void TearDown() override { ofSetDataPathRoot("../Resources/data/"); }

  // Writes a one-character file; the content only serves to make the file exist.
  void file(const std::string& name) { std::ofstream(scratch.file(name)) << "x"; }
};

TEST_F(Directory, ListsFilesAndFoldersByNameWithoutHiddenEntries) {
  fs::create_directories(scratch.file("skybox/night"));
  fs::create_directories(scratch.file("skybox/day"));
  fs::create_directories(scratch.file("skybox/.cache"));
  fs::create_directories(scratch.file("skybox/dusk"));
  file("skybox/.DS_Store");
  file("skybox/notes.txt");

  ofDirectory dir;
  dir.open("skybox");
  // The hidden folder .cache and the hidden file .DS_Store are left out, leaving three folders and
  // one file.
  EXPECT_EQ(dir.listDir(), 4);
  ASSERT_EQ(dir.numFiles(), 4);
  EXPECT_EQ(dir.getPath(0), "skybox/day");
  EXPECT_EQ(dir.getPath(1), "skybox/dusk");
  EXPECT_EQ(dir.getPath(2), "skybox/night");
  EXPECT_EQ(dir.getPath(3), "skybox/notes.txt");
  // Both an index past the end and a negative index give an empty path rather than failing.
  EXPECT_EQ(dir.getPath(4), "");
  EXPECT_EQ(dir.getPath(-1), "");
}

TEST_F(Directory, AFolderOpenedWithATrailingSlashGetsNoDoubleSlash) {
  fs::create_directories(scratch.file("skybox/day"));
  ofDirectory dir;
  dir.open("skybox/");
  dir.listDir();
  EXPECT_EQ(dir.getPath(0), "skybox/day");
}

TEST_F(Directory, MissingEmptyOrNotAFolderListsNothing) {
  fs::create_directories(scratch.file("empty"));
  fs::create_directories(scratch.file("hidden-only/.git"));
  file("plain");
  // A missing path, an empty folder, a folder holding only a hidden folder, and a plain file all
  // list as empty.
  for (const char* path : {"missing", "empty", "hidden-only", "plain"}) {
    ofDirectory dir;
    dir.open(path);
    EXPECT_EQ(dir.listDir(), 0) << path;
    EXPECT_EQ(dir.numFiles(), 0) << path;
    EXPECT_EQ(dir.getPath(0), "") << path;
  }
}

TEST_F(Directory, ListingAgainSeesTheFolderAsItIsNow) {
  fs::create_directories(scratch.file("skybox/a"));
  ofDirectory dir;
  dir.open("skybox");
  EXPECT_EQ(dir.listDir(), 1);
  fs::create_directories(scratch.file("skybox/b"));
  // The folder made after the first listing must appear in the second, sorted after "a".
  EXPECT_EQ(dir.listDir(), 2);
  EXPECT_EQ(dir.getPath(1), "skybox/b");
}

}  // namespace
