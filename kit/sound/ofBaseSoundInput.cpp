/*
 * Default sound-input callbacks: the full audioIn drops the device and count and forwards to the
 * short form, which calls audioReceived, empty unless overridden.
 */
#include "ofBaseSoundInput.h"

ofBaseSoundInput::~ofBaseSoundInput() = default;

void ofBaseSoundInput::audioIn(float* input, int bufferSize, int nChannels, int, unsigned long long) {
  audioIn(input, bufferSize, nChannels);
}

void ofBaseSoundInput::audioIn(float* input, int bufferSize, int nChannels) {
  audioReceived(input, bufferSize, nChannels);
}

void ofBaseSoundInput::audioReceived(float*, int, int) {}
