#pragma once
// The test program's own rand: while a script is set it returns the script's values in
// order; otherwise, and once the script is used up, the C library's generator answers.
#include <cstddef>
#include <vector>

void scriptRand(const std::vector<int>& values);
void endRandScript();
// How many values of the current script rand has returned.
size_t scriptedRandCalls();
