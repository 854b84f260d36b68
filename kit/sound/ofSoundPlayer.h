#pragma once
// Sound playback: each player holds one sound, decoded whole into memory when it is loaded.
// All players share one audio device, opened when the first sound is loaded.
#include <string>

class ofSoundPlayer {
public:
  ofSoundPlayer();
  ~ofSoundPlayer();
  ofSoundPlayer(const ofSoundPlayer&) = delete;
  ofSoundPlayer& operator=(const ofSoundPlayer&) = delete;

  // Decodes the file under the data root (every format libsndfile reads; more than two
  // channels are mixed down to one). Sounds are always decoded whole, so stream is ignored.
  // A file that cannot be read logs an error and leaves the player silent.
  // True when the sound is ready to play.
  bool loadSound(const std::string& path, bool stream = false);
  void setLoop(bool loop);
  // Plays from the start, also when already playing.
  void play();
  void stop();
  // Moves a playing sound to a fraction of its length, 0 to 1.
  void setPosition(float pct);
  bool getIsPlaying() const;

private:
  friend void ofSoundShutdown();
  void release();

  unsigned int buffer = 0;
  unsigned int source = 0;
  int frames = 0;
  bool loop = false;
};

// Releases every player's sound and closes the audio device. Players stay usable and silent;
// a later loadSound opens the device again.
void ofSoundShutdown();
