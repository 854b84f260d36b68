#pragma once
// Small drawing helpers over the current GL context.
#include "ofConstants.h"
#include "ofPixels.h"

// GL_RGB for three channels, GL_RGBA for four, GL_LUMINANCE for any other count.
int ofGetGlInternalFormat(const ofPixels& pixels);

// Clears the current target's colour (0 to 255 a channel) and depth; the clear colour
// the window uses is left as it was.
void ofClear(float r, float g, float b, float a = 0);

// A filled rectangle in the current colour, at z = 0.
void ofRect(float x, float y, float w, float h);

// Projection and modelview for drawing in pixels of a width × height target: a vertical
// field of view of fov degrees, the eye at (w/2, h/2, (h/2)/tan(fov/2)) looking at the
// centre. The plane z = 0 maps one unit to one pixel; with vFlip the origin is the
// top-left corner and y runs down, without it y runs up from GL's row 0. A near or far
// distance of 0 means a tenth, or ten times, the eye's distance. The window never turns,
// so the orientation is taken as the default one. Leaves GL_MODELVIEW current.
void ofSetupScreenPerspective(float width, float height, ofOrientation orientation = OF_ORIENTATION_DEFAULT,
                              bool vFlip = true, float fov = 60, float nearDist = 0, float farDist = 0);
