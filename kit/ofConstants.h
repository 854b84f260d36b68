#pragma once
// GL headers and the kit's shared enumerations. The program calls GL directly, so GLEW
// comes first, before any other GL header.
#include <GL/glew.h>

enum ofImageType {
  OF_IMAGE_GRAYSCALE = 0,
  OF_IMAGE_COLOR = 1,
  OF_IMAGE_COLOR_ALPHA = 2,
  OF_IMAGE_UNDEFINED = 3
};

enum ofOrientation {
  OF_ORIENTATION_DEFAULT = 1,
  OF_ORIENTATION_180 = 2,
  OF_ORIENTATION_90_LEFT = 3,
  OF_ORIENTATION_90_RIGHT = 4
};

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1, OF_GAME_MODE = 2 };

#ifndef PI
#define PI 3.14159265358979323846
#endif
#ifndef TWO_PI
#define TWO_PI 6.28318530717958647693
#endif
