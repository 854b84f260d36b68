#pragma once
// Live camera capture over GStreamer: the source, then videoconvert and videoscale into an
// appsink that takes RGB frames of the asked size. Frames arrive on GStreamer's streaming
// thread; update() on the main thread uploads the newest one into the grabber's texture.
//
// The source is "v4l2src" (the default camera) unless the environment variable
// LUMIVANE_CAMERA_SOURCE names another GStreamer source description, for example
//   LUMIVANE_CAMERA_SOURCE="videotestsrc pattern=ball"
//   LUMIVANE_CAMERA_SOURCE="v4l2src device=/dev/video2"
#include <memory>

#include "ofTexture.h"

class ofVideoGrabber {
public:
  ofVideoGrabber();
  ~ofVideoGrabber();
  ofVideoGrabber(const ofVideoGrabber&) = delete;
  ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

  // Opens the camera at width × height and waits until it runs. True when it does; false,
  // with one log line and nothing left running, when it fails or does not start in time.
  // With useTexture the grabber keeps a rectangle texture of that size for its frames.
  bool initGrabber(int width, int height, bool useTexture = true);
  // Uploads the newest frame delivered since the last call; otherwise does nothing.
  // A camera that fails while running is stopped with one log line; its last frame stays.
  void update();
  // Stops the camera and drops the texture.
  void close();

  ofTexture& getTextureReference();
  // The frame size once opened, else 0.
  float getWidth() const;
  float getHeight() const;

private:
  struct Capture;
  void stop();

  std::unique_ptr<Capture> capture;
  ofTexture texture;
  int width = 0;
  int height = 0;
};
