#pragma once
// Records the addresses that global operator delete frees while tracking is on.
namespace deleteTracker {
void start();
void stop();
// How often p was freed since start.
int timesFreed(const void* p);
}  // namespace deleteTracker
