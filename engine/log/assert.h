// Engine invariants: QUORL_ASSERT(condition, what) states something that cannot be false
// unless the engine itself is wrong (an impossible state, never outside input: bad input
// gets its message and the game goes on). In a debug build a false condition prints
// "file:line: engine invariant broken: what (condition)" and aborts; a release build
// compiles the check away without evaluating the condition.
#pragma once

namespace engine {
[[noreturn]] void InvariantBroken(const char* condition, const char* what, const char* file, int line);
}  // namespace engine

#ifdef NDEBUG
#define QUORL_ASSERT(condition, what) static_cast<void>(sizeof(static_cast<bool>(condition)))
#else
#define QUORL_ASSERT(condition, what)                  \
  (static_cast<bool>(condition) ? static_cast<void>(0) \
                                : ::engine::InvariantBroken(#condition, what, __FILE__, __LINE__))
#endif
