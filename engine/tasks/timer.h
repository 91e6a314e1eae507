// The delayed-call timer: runs a call after some seconds of real time (the
// time scale does not stop it), or of game time when asked.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

struct TimerHandle {
  uint64_t id = 0;
};

namespace Timer {
TimerHandle DelayedCall(float seconds, std::function<void()> call, bool ignoreTimeScale = true);
void Cancel(TimerHandle handle);
int pendingCount();
void Update();  // the frame loop runs due calls, in the order they fall due
void Clear();
}  // namespace Timer

}  // namespace engine
