/*
 * Default sound-output callbacks: the full audioOut drops the device and count and forwards to the
 * short form, which calls audioRequested, empty unless overridden.
 */
#include "ofBaseSoundOutput.h"

ofBaseSoundOutput::~ofBaseSoundOutput() = default;

void ofBaseSoundOutput::audioOut(float* output, int bufferSize, int nChannels, int, unsigned long long) {
  audioOut(output, bufferSize, nChannels);
}

void ofBaseSoundOutput::audioOut(float* output, int bufferSize, int nChannels) {
  audioRequested(output, bufferSize, nChannels);
}

void ofBaseSoundOutput::audioRequested(float*, int, int) {}
