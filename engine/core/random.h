// Game random numbers (not for secrets: see engine/io/crypto.h). One stream for the main
// thread, seeded from the operating system at start; Seed(n) makes it repeat exactly, on
// every platform, for tests and replays.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {
namespace Random {

void Seed(std::uint64_t seed);
// Uniform integer in [min, max); min itself when max <= min.
int Range(int min, int max);
// Uniform float in [0, 1], both ends included.
float Value();
// Uniform point in the unit disc (edge included).
Vec2 InsideUnitCircle();

}  // namespace Random
}  // namespace engine
