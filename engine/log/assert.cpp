#include "engine/log/assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

// Straight to stderr, past the log's sink: the program is in a state nothing should run in.
void InvariantBroken(const char* condition, const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: engine invariant broken: %s (%s)\n", file, line, what, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine
