#pragma once
// Texture-name calls of this test program, passed on to GL. While logging is on, each
// glGenTextures and glDeleteTextures also writes one line to standard error, so that a
// captured stream shows them in order among the kit's log lines:
// "[gl] glGenTextures <name>" and "[gl] glDeleteTextures <name>".
void logTextureCalls(bool on);
