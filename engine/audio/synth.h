// Effect synthesis: a tone that glides from one pitch to another under a short
// attack-decay envelope, with optional overtone and noise. Enough for clicks, chimes and
// whooshes without shipping sound files.
#pragma once

#include <vector>

namespace engine {

constexpr int kSynthRate = 22050;

struct Tone {
  float startHz = 440;
  float endHz = 440;  // the pitch glides linearly to this
  float seconds = 0.15f;
  float attack = 0.005f;  // seconds to full level
  float gain = 0.6f;      // peak level, 0..1
  float overtone = 0.0f;  // level of the octave above, relative to the tone
  float noise = 0.0f;     // level of white noise mixed in, relative to the tone
  float delay = 0.0f;     // seconds of silence before the tone (for note sequences)
};

// The samples of one tone at kSynthRate; the decay is exponential to the end.
std::vector<float> SynthTone(const Tone& tone);
// Several tones mixed into one clip (each at its own delay), clamped to [-1, 1].
std::vector<float> SynthMix(const std::vector<Tone>& tones);

}  // namespace engine
