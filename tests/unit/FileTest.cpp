/*
 * Checks that ofFile::exists resolves relative names under the data root, takes absolute paths as
 * given, and prints nothing for a missing file. The fixture makes a fresh folder under /tmp with
 * mkdtemp and sets it as the data root. Afterwards it restores the earlier root and working folder
 * and deletes the folder with rm -rf.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ofFile.h"
#include "ofUtils.h"

namespace {

// Points the data root at a fresh folder and puts the root and working folder back after.
class OfFile : public testing::Test {
protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    savedCwd = cwd;
    // The root is saved as ofToDataPath gives it for an empty name, then handed back to
    // ofSetDataPathRoot in TearDown.
    savedRoot = ofToDataPath("");
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable array, not a
    // string literal.
    char pattern[] = "/tmp/lumivane-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    ofSetDataPathRoot(root);
  }
  void TearDown() override {
    ofSetDataPathRoot(savedRoot);
    EXPECT_EQ(chdir(savedCwd.c_str()), 0);
    std::string command = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::string savedCwd, savedRoot, root;
};

}  // namespace

TEST_F(OfFile, ExistsLooksUnderTheDataRoot) {
  std::ofstream(root + "/right.jpg") << "x";
  ASSERT_EQ(system(("mkdir -p '" + root + "/sky'").c_str()), 0);
  std::ofstream(root + "/sky/top.jpg") << "x";

  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {"right.jpg", true},       {"sky/top.jpg", true},           {"sky/down.jpg", false},
      {"left.jpg", false},       {root + "/right.jpg", true},     {"/nonexistent/right.jpg", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // An absolute path inside the root is found as given, while an absolute path elsewhere and an
    // empty path both report absent.
    EXPECT_EQ(ofFile(c.path, ofFile::ReadOnly, false).exists(), c.exists) << "'" << c.path << "'";
  }
}

TEST_F(OfFile, MissingFileBringsNoMessage) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Both streams are captured so that a message on either would fail the test.
  EXPECT_FALSE(ofFile("down.jpg", ofFile::ReadOnly, false).exists());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
