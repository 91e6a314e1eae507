// Subnormal floats flushed to zero. A rope hanging still decays towards zero velocity and its
// arithmetic slides into subnormals, which cost many times a normal operation on x86; flushed,
// a settled rope steps as fast as a fresh one. The setting belongs to the thread.
#pragma once

#include <cstdint>

namespace engine {

// Sets flush-to-zero and denormals-are-zero for the calling thread (a no-op where the platform
// has no such mode, such as WebAssembly, whose floats never trap into slow paths).
void FlushSubnormalsToZero();
bool SubnormalsFlushed();

// Flushes for its lifetime and then puts the caller's mode back.
class ScopedFlushSubnormals {
 public:
  ScopedFlushSubnormals();
  ~ScopedFlushSubnormals();
  ScopedFlushSubnormals(const ScopedFlushSubnormals&) = delete;
  ScopedFlushSubnormals& operator=(const ScopedFlushSubnormals&) = delete;

 private:
  uint32_t saved_;
};

}  // namespace engine
