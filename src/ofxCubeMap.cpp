/*
 * Builds one OpenGL cube-map texture from six picture files. Each face that loads is reduced to
 * three channels by makeRgb, then uploaded to its cube face with one-byte row alignment and linear
 * filtering. textureObject and textureCreated persist across calls, so a later load deletes the
 * previous texture first.
 */
#include "ofxCubeMap.h"

#include <vector>

namespace {

// The upload hands pixels over as GL_RGB: grey faces are spread to three channels and
// faces with alpha lose it.
void makeRgb(ofImage& face) {
  // A 3-channel or unallocated picture is left unchanged. Otherwise each pixel keeps its first
  // three channels, or repeats channel 0 three times when it has fewer than three: grey 90 becomes
  // 90, 90, 90, and RGBA 10, 20, 30, 255 becomes 10, 20, 30.
  ofPixels& pixels = face.getPixelsRef();
  int channels = pixels.getNumChannels();
  if (channels == 3 || !pixels.isAllocated()) return;
  int count = pixels.getWidth() * pixels.getHeight();
  const unsigned char* in = pixels.getPixels();
  std::vector<unsigned char> rgb(3 * size_t(count));
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) rgb[3 * size_t(i) + c] = in[size_t(i) * channels + (channels >= 3 ? c : 0)];
  }
  ofPixels converted;
  converted.setFromPixels(rgb.data(), pixels.getWidth(), pixels.getHeight(), OF_IMAGE_COLOR);
  face.setFromPixels(converted);
}

}  // namespace

ofxCubeMap::ofxCubeMap() : textureObject(0), textureCreated(false) {}

void ofxCubeMap::loadImages(std::string pos_x, std::string pos_y, std::string pos_z, std::string neg_x,
                            std::string neg_y, std::string neg_z) {
  // Upload order: +X, -X, +Y, -Y, +Z, -Z.
  const std::string* paths[6] = {&pos_x, &neg_x, &pos_y, &neg_y, &pos_z, &neg_z};
  const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
  const int posY = 2, negY = 3;

  // Every face is read before the old texture goes.
  ofImage faces[6];
  // A face counts as loaded only when its file exists and loadImage succeeds; unloaded faces get
  // no upload below, except -Y.
  bool loaded[6] = {};
  for (int i = 0; i < 6; ++i) {
    ofFile file(*paths[i], ofFile::ReadOnly, false);
    if (!file.exists()) continue;
    loaded[i] = faces[i].loadImage(*paths[i]);
    if (loaded[i]) makeRgb(faces[i]);
  }

  if (textureCreated) glDeleteTextures(1, &textureObject);
  textureCreated = true;
  glGenTextures(1, &textureObject);
  glBindTexture(GL_TEXTURE_CUBE_MAP, textureObject);

  // Face rows are tightly packed whatever their width.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // size is the first non-zero face width; a later face of another width is logged but still
  // uploaded.
  int size = -1;
  for (int i = 0; i < 6; ++i) {
    // A -Y face that failed to load reuses the +Y picture (index 2), and the warnings name the +Y
    // path.
    ofImage* face = nullptr;
    if (loaded[i]) {
      face = &faces[i];
    } else if (i == negY) {
      face = &faces[posY];
    } else {
      continue;
    }
    int w = int(face->getWidth()), h = int(face->getHeight());
    if (w != h) {
      // GL refuses non-square cube faces; the face stays without an image.
      ofLogWarning("ofxCubeMap") << *paths[loaded[i] ? i : posY] << " is " << w << " x " << h
                                 << ", not square; the sky shows black";
      continue;
    }
    if (w > 0 && size >= 0 && w != size) {
      ofLogWarning("ofxCubeMap") << *paths[loaded[i] ? i : posY] << " is " << w << " pixels wide, the other faces "
                                 << size << "; the sky shows black";
    }
    if (w > 0 && size < 0) size = w;
    glTexImage2D(targets[i], 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, face->getPixels());
  }
  // Restores the alignment read above, so later uploads keep their own setting.
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  // glTexImage2D has copied the pixels into GL, so the CPU copies are released.
  for (ofImage& face : faces) face.clear();
}
