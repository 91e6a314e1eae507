#include "engine/android/vibrator.h"

namespace engine {

bool Vibrator::Available() { return false; }  // a desktop has none

bool Vibrator::Vibrate(int64_t) { return false; }

bool Vibrator::Pattern(const std::vector<int64_t>&) { return false; }

}  // namespace engine
