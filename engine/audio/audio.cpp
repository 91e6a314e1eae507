// The clip registry and the play count; the device work is in openal.cpp, the one file
// that calls OpenAL (the web build links emscripten's).
#include "engine/audio/audio.h"

#include <algorithm>
#include <functional>

#include "engine/audio/openal.h"

namespace engine {
namespace {
// A clip starts with either make or samples set. A lazy clip gets its samples at its first upload
// and from then on is like a given one.
struct Clip {
  std::function<std::vector<float>()> make;  // the samples, until a device wants them
  std::vector<float> samples;
  int sampleRate = 0;
  int buffer = -1;  // the device's copy, -1 until uploaded
};
// A SoundId is an index into this vector. Clips are only appended, so ids hold until Reset empties
// it; after that the numbering starts again at 0.
std::vector<Clip>& Clips() {
  static std::vector<Clip> clips;
  return clips;
}
int g_playCount = 0;

int Upload(Clip& clip) {
  // make runs once and is then cleared, which is also how clipMade knows that the samples exist.
  // The samples stay in memory so that a device opened again can get them without a new synthesis.
  if (clip.make) {
    clip.samples = clip.make();
    clip.make = nullptr;
  }
  return audio_device::Upload(clip.samples, clip.sampleRate);
}
}  // namespace

bool Audio::OpenDevice() {
  if (!audio_device::Open()) return false;
  for (Clip& clip : Clips())
    if (clip.buffer < 0) clip.buffer = Upload(clip);
  return true;
}

void Audio::CloseDevice() {
  audio_device::Close();
  // The buffer numbers mean nothing to the next device; -1 makes OpenDevice upload each clip
  // again.
  for (Clip& clip : Clips()) clip.buffer = -1;
}

bool Audio::deviceReady() { return audio_device::isOpen(); }

SoundId Audio::LoadSound(std::vector<float> samples, int sampleRate) {
  Clip clip;
  clip.samples = std::move(samples);
  clip.sampleRate = std::max(sampleRate, 1);
  if (audio_device::isOpen()) clip.buffer = Upload(clip);
  Clips().push_back(std::move(clip));
  return SoundId{static_cast<int>(Clips().size()) - 1};
}

SoundId Audio::LoadSound(std::function<std::vector<float>()> make, int sampleRate) {
  Clip clip;
  clip.make = std::move(make);
  clip.sampleRate = std::max(sampleRate, 1);
  if (audio_device::isOpen()) clip.buffer = Upload(clip);
  Clips().push_back(std::move(clip));
  return SoundId{static_cast<int>(Clips().size()) - 1};
}

bool Audio::clipMade(SoundId sound) {
  return sound.valid() && sound.index < static_cast<int>(Clips().size()) &&
         !Clips()[static_cast<size_t>(sound.index)].make;
}

void Audio::PlaySound(SoundId sound, float gain) {
  if (!sound.valid() || sound.index >= static_cast<int>(Clips().size())) return;
  // Counted before the buffer check, so runs without a device count their plays too; an invalid id
  // is not counted.
  ++g_playCount;
  const Clip& clip = Clips()[static_cast<size_t>(sound.index)];
  if (clip.buffer >= 0) audio_device::Play(clip.buffer, std::clamp(gain, 0.0f, 1.0f));
}

int Audio::playCount() { return g_playCount; }

void Audio::Reset() {
  // The device's copies must be released while the clips still hold their numbers.
  for (const Clip& clip : Clips())
    if (clip.buffer >= 0) audio_device::Release(clip.buffer);
  Clips().clear();
  g_playCount = 0;
}

}  // namespace engine
