#pragma once
// Anything that draws through a texture of its own (images, frame buffers).
class ofTexture;

class ofBaseHasTexture {
public:
  virtual ~ofBaseHasTexture() = default;
  virtual ofTexture& getTextureReference() = 0;
};
