#include <emscripten.h>

#include "engine/android/vibrator.h"

namespace engine::Vibrator {
namespace {

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
EM_JS(int, HasVibrateJs, (), { return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0; });

EM_JS(int, VibrateJs, (double milliseconds), {
  try { return navigator.vibrate(milliseconds) ? 1 : 0; } catch (e) { return 0; }
});

// The browser's pattern starts with a buzz, Android's with a wait: a buzz of 0 first.
EM_JS(int, VibratePatternJs, (const double* steps, int count), {
  var pattern = [0];
  for (var i = 0; i < count; i++) pattern.push(HEAPF64[(steps >> 3) + i]);
  try { return navigator.vibrate(pattern) ? 1 : 0; } catch (e) { return 0; }
});
// clang-format on

}  // namespace

bool Pattern(const std::vector<int64_t>& pattern) {
  if (!Available() || pattern.empty()) return false;
  std::vector<double> steps;
  for (int64_t ms : pattern) steps.push_back(static_cast<double>(ms < 0 ? 0 : ms));
  return VibratePatternJs(steps.data(), static_cast<int>(steps.size())) != 0;
}

bool Available() { return HasVibrateJs() != 0; }

bool Vibrate(int64_t milliseconds) {
  if (!Available()) return false;  // desktop browsers and iOS: silently nothing
  return VibrateJs(static_cast<double>(milliseconds < 0 ? 0 : milliseconds)) != 0;
}

}  // namespace engine::Vibrator
