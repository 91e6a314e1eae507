/*
 * Counts steps across all threads in one atomic and kills the process when the count equals the
 * limit, which comes from the environment or KillAt.
 */
#include "engine/io/fault_points.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace engine::FaultPoints {
namespace {

long FromEnvironment() {
  const char* text = std::getenv("QUORL_KILL_AT");
  return text ? std::strtol(text, nullptr, 10) : 0;
}

std::atomic<long> g_limit{FromEnvironment()};
std::atomic<long> g_count{0};

}  // namespace

void Reached() {
  const long n = ++g_count;
  const long limit = g_limit.load(std::memory_order_relaxed);
  // A limit of zero or less never kills.
  if (limit > 0 && n == limit) ::kill(::getpid(), SIGKILL);
}

void KillAt(long n) {
  g_count = 0;
  g_limit = n;
}

long Count() { return g_count; }

}  // namespace engine::FaultPoints
