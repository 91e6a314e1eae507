// The vibrator in the browser (the web build only): navigator.vibrate where the browser
// has it, silently nothing elsewhere (desktop browsers, iOS).
#pragma once

#include <cstdint>
#include <vector>

namespace engine::web {

bool CanVibrate();
// Vibrates for this long (0 stops); false where the browser cannot vibrate.
bool Vibrate(int64_t milliseconds);
// An Android pattern (wait, buzz, wait, buzz, ... in ms), played once: the browser repeats none.
bool VibratePattern(const std::vector<int64_t>& pattern);

}  // namespace engine::web
