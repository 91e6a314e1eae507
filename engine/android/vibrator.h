// The device's vibrator behind the bridge's vibrator calls. A desktop has none
// (desktop/vibrator_desktop.cpp); in the browser it is navigator.vibrate where the browser
// has it, silently nothing elsewhere (desktop browsers, iOS: web/vibrator_web.cpp).
#pragma once

#include <cstdint>
#include <vector>

namespace engine::Vibrator {

bool Available();
// Vibrates for this long (0 stops); false where the device cannot vibrate.
bool Vibrate(int64_t milliseconds);
// An Android pattern (wait, buzz, wait, buzz, ... in ms), played once: the browser repeats none.
bool Pattern(const std::vector<int64_t>& pattern);

}  // namespace engine::Vibrator
