// Saving the long picture: the recording and the canvas side by side, 2880 x 1080.
#include <cctype>
#include <string>
#include <vector>

#include "testApp.h"

namespace {
// Bytes of a line of the message at most, its escapes counted as shown: a path may be 4095
// bytes, and the message must fit the screen.
constexpr size_t kShownBytes = 1000;

// The UTF-8 characters of text, each with the bytes that continue it.
std::vector<std::string> charactersOf(const std::string& text) {
  std::vector<std::string> characters;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80 || characters.empty()) characters.emplace_back();
    characters.back() += c;
  }
  return characters;
}

// Outside text as one line of the message: control characters escaped as in the log, and a
// long text shown by its start and its end around an ellipsis, cut between characters so that
// no escape is split.
std::string shownLine(const std::string& text) {
  const std::string escaped = ofEscapedText(text);
  if (escaped.size() <= kShownBytes) return escaped;
  const std::vector<std::string> characters = charactersOf(text);
  std::string head, tail;
  for (size_t i = 0; i < characters.size(); ++i) {
    const std::string shown = ofEscapedText(characters[i]);
    if (head.size() + shown.size() > kShownBytes / 2) break;
    head += shown;
  }
  for (size_t i = characters.size(); i-- > 0;) {
    const std::string shown = ofEscapedText(characters[i]);
    if (tail.size() + shown.size() > kShownBytes / 2) break;
    tail.insert(0, shown);
  }
  return head + "\u2026" + tail;
}

// What the user is told when a save wrote nothing: the headline, then where and why, each on
// a line of its own.
std::string notSavedMessage(const std::string& path, std::string reason) {
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return "Your Long Slit was not saved\n" + shownLine(path) + "\n" + shownLine(reason);
}
}  // namespace

void testApp::saveImage() {
  ofFileDialogResult result = ofSystemSaveDialog("quorbit.png", "Save your Long Slit!");
  if (!result.bSuccess) return;
  ofPixels pixels;
  composeLongPicture(pixels);
  std::string failure = writeLongPicture(pixels, result.getPath());
  // Besides the kit's log line, the user learns that nothing was written; the run goes on.
  if (!failure.empty()) ofSystemAlertDialog(notSavedMessage(result.getPath(), failure));
}

std::string testApp::writeLongPicture(ofPixels& pixels, const std::string& path) {
  ofImage image;
  image.setFromPixels(pixels);
  std::string failure;
  image.saveImage(path, 0, &failure);
  image.clear();
  pixels.clear();
  return failure;
}

void testApp::composeLongPicture(ofPixels& pixels) {
  ofFbo composite;
  ofFbo::Settings settings = rgbaBuffer(static_cast<int>(sceneWidth * 0.5f + sceneWidth), static_cast<int>(sceneHeight), 0);
  composite.allocate(settings);
  pixels.allocate(settings.width, settings.height, OF_IMAGE_COLOR_ALPHA);

  // The canvas again, without the outlines of hovered plates.
  canvasFbo.begin(true);
  ofClear(0, 0, 0, 0);
  for (ImageSet& entry : plates) {
    glPushMatrix();
    drawPlate(entry);
    glPopMatrix();
  }
  canvasFbo.end();

  // The recording on the left, the canvas beside it: its slit column next to the newest one.
  composite.begin(true);
  ofClear(0, 0, 0, 0);
  slitFbo.getTextureReference().drawSubsection(0, 0, sceneWidth, sceneHeight, static_cast<float>(slitHead + 1), 0);
  canvasFbo.draw(sceneWidth, 0, sceneWidth * 0.5f, sceneHeight);
  composite.end();

  composite.readToPixels(pixels, 0);
}
