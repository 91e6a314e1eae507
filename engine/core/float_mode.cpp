/*
 * Sets flush bits in the calling thread's SSE control register; without SSE the mode reads as 0
 * and writes do nothing, so SubnormalsFlushed answers false.
 */
#include "engine/core/float_mode.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORL_HAS_MXCSR 1
#endif

namespace engine {
namespace {
#if QUORL_HAS_MXCSR
constexpr uint32_t kFlushBits = 0x8040;  // FTZ (bit 15) and DAZ (bit 6)
uint32_t ReadMode() { return _mm_getcsr(); }
void WriteMode(uint32_t mode) { _mm_setcsr(mode); }
#else
constexpr uint32_t kFlushBits = 0;
uint32_t ReadMode() { return 0; }
void WriteMode(uint32_t) {}
#endif
}  // namespace

void FlushSubnormalsToZero() { WriteMode(ReadMode() | kFlushBits); }
bool SubnormalsFlushed() { return kFlushBits != 0 && (ReadMode() & kFlushBits) == kFlushBits; }

ScopedFlushSubnormals::ScopedFlushSubnormals() : saved_(ReadMode()) {
  if ((saved_ & kFlushBits) != kFlushBits) WriteMode(saved_ | kFlushBits);
}
ScopedFlushSubnormals::~ScopedFlushSubnormals() {
  // Restores only if the constructor changed the mode: a saved 0x1F80 became 0x9FC0 and returns to
  // 0x1F80, while a nested scope writes nothing.
  if ((saved_ & kFlushBits) != kFlushBits) WriteMode(saved_);
}

}  // namespace engine
