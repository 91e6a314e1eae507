/*
 * Renders Tone descriptions into mono float samples. SynthTone makes one clip, with the tone's
 * delay as leading zeros, so SynthMix can add clips index by index from a common start and the
 * notes still fall at their own times.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

std::vector<float> SynthTone(const Tone& tone) {
  const int lead = std::max(0, static_cast<int>(tone.delay * kSynthRate));
  const int count = std::max(1, static_cast<int>(tone.seconds * kSynthRate));
  std::vector<float> out(static_cast<size_t>(lead + count), 0.0f);
  float phase = 0;
  uint32_t seed = 0x9e3779b9u;  // fixed: the same effect sounds the same every run
  // An attack of zero still ramps over one sample: the first is silent, the second has the ramp at
  // full.
  const float attack = std::max(tone.attack, 1.0f / kSynthRate);
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kSynthRate;
    const float along = static_cast<float>(i) / static_cast<float>(count);
    const float hz = tone.startHz + (tone.endHz - tone.startHz) * along;
    // Phase is summed step by step, so a gliding pitch bends the wave without jumps.
    phase += kTwoPi * hz / kSynthRate;
    if (phase > kTwoPi) phase -= kTwoPi;
    const float envelope = (t < attack ? t / attack : 1.0f) * std::exp(-5.0f * along);
    seed = seed * 1664525u + 1013904223u;
    const float white = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    float v = std::sin(phase) + tone.overtone * std::sin(2.0f * phase) + tone.noise * white;
    // Divides by the largest possible sum: overtone 0.5 and noise 0.5 can reach 2, and are halved.
    v /= 1.0f + tone.overtone + tone.noise;
    out[static_cast<size_t>(lead) + static_cast<size_t>(i)] = v * envelope * tone.gain;
  }
  return out;
}

std::vector<float> SynthMix(const std::vector<Tone>& tones) {
  std::vector<float> out;
  for (const Tone& tone : tones) {
    const std::vector<float> one = SynthTone(tone);
    if (one.size() > out.size()) out.resize(one.size(), 0.0f);
    for (size_t i = 0; i < one.size(); ++i) out[i] += one[i];
  }
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
  return out;
}

}  // namespace engine
