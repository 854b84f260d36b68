/*
 * Replaces global operator new and delete with malloc and free. While tracking is on, the first
 * 4096 non-null pointers passed to delete are stored in a fixed table. start empties the table,
 * stop freezes it, and timesFreed counts a pointer's entries.
 */
#include "DeleteTracker.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// A fixed table: operator delete must not allocate while it records.
const int capacity = 4096;
const void* freed[capacity];
int freedCount = 0;
std::atomic<bool> tracking{false};

void record(void* p) {
  if (tracking && p != nullptr && freedCount < capacity) freed[freedCount++] = p;
}
}  // namespace

namespace deleteTracker {
void start() {
  freedCount = 0;
  tracking = true;
}
void stop() { tracking = false; }
int timesFreed(const void* p) {
  int n = 0;
  for (int i = 0; i < freedCount; ++i) n += freed[i] == p;
  return n;
}
}  // namespace deleteTracker

void* operator new(std::size_t size) {
  // A zero-byte request still gets a distinct non-null pointer by asking malloc for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  record(p);
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  record(p);
  std::free(p);
}
