// xoshiro256** seeded through splitmix64, with our own mapping to ranges, so a seed gives
// the same numbers with any standard library (the std distributions differ between them).
#include "engine/core/random.h"

#include <random>

namespace engine::Random {
namespace {

struct State {
  std::uint64_t s[4];
};

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

State Seeded(std::uint64_t seed) {
  State st;
  for (auto& word : st.s) word = SplitMix(seed);
  return st;
}

State& Stream() {
  static State state = [] {
    std::random_device device;
    std::uint64_t seed = (std::uint64_t(device()) << 32) ^ device();
    return Seeded(seed);
  }();
  return state;
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t Next() {
  auto& s = Stream().s;
  std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
  std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

// Uniform in [-1, 1] from 24 random bits, endpoints included.
float Signed() { return Value() * 2.0f - 1.0f; }

}  // namespace

void Seed(std::uint64_t seed) { Stream() = Seeded(seed); }

int Range(int min, int max) {
  if (max <= min) return min;
  std::uint64_t span = std::uint64_t(std::int64_t(max) - std::int64_t(min));
  // Rejection of the short top slice keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do r = Next();
  while (r >= limit);
  return static_cast<int>(std::int64_t(min) + std::int64_t(r % span));
}

float Value() {
  constexpr std::uint64_t kSteps = (1u << 24) - 1;  // every step exact in a float
  return static_cast<float>(Next() >> 40) / static_cast<float>(kSteps);
}

Vec2 InsideUnitCircle() {
  for (;;) {
    Vec2 p{Signed(), Signed()};
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

}  // namespace engine::Random
