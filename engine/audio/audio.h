// Sound effects: short mono clips made from samples (the game synthesises its own at
// start) and played through the platform's audio device (OpenAL: OpenAL Soft on the
// desktop, emscripten's on the web). Until a device is open (headless runs, tests) and
// on a machine without one, every call is harmless and nothing is heard.
//
//   engine::SoundId lift = engine::Audio::LoadSound(engine::SynthTone({...}), engine::kSynthRate);
//   engine::Audio::PlaySound(lift);
#pragma once

#include <functional>
#include <vector>

namespace engine {

struct SoundId {
  int index = -1;
  bool valid() const { return index >= 0; }
  bool operator==(const SoundId&) const = default;
};

namespace Audio {
// Opens the default device. False, with one warning, when there is none: the game then
// plays on in silence. Clips loaded before are uploaded now.
bool OpenDevice();
void CloseDevice();
bool deviceReady();

// A clip of mono samples in [-1, 1]. Kept until Reset.
SoundId LoadSound(std::vector<float> samples, int sampleRate);
// A clip whose samples `make` returns when a device first needs them: a run without a device
// (headless, tests) never synthesises it.
SoundId LoadSound(std::function<std::vector<float>()> make, int sampleRate);
bool clipMade(SoundId sound);  // its samples exist (made, or given)
// Starts the clip once at the given gain (0..1); overlapping plays mix.
void PlaySound(SoundId sound, float gain = 1.0f);
// Plays asked for since the last Reset, heard or not (tests).
int playCount();
// Forgets every clip (the device stays open).
void Reset();
}  // namespace Audio

}  // namespace engine
