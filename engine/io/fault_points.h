// Kill points for crash tests: the store and the file layer mark each step of a save
// (each write, each commit, each rename). A test child asks to be killed at the N-th step
// reached and then looks at what the files hold. Nothing happens unless a limit is set.
//
//   FaultPoints::KillAt(3);   // in a forked child, or QUORL_KILL_AT=3 in the environment
//   ... save ...              // SIGKILL at the third step reached
#pragma once

namespace engine::FaultPoints {

// Marks a step of a save; kills the process (SIGKILL, no clean-up) when it is the chosen one.
void Reached();
// Kills at the n-th step reached from now (0: never).
void KillAt(long n);
// Steps reached since the last KillAt (or since start).
long Count();

}  // namespace engine::FaultPoints
