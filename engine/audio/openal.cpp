/*
 * Plays short mono effects through a fixed set of OpenAL sources on one device and context, all
 * held in file-level state. Open has to succeed first: without a device Upload returns -1, and
 * Release and Play do nothing. Upload turns float samples into an OpenAL buffer and returns its
 * name as an int, Play attaches that buffer to a source, and Release takes it off the sources
 * before deleting it.
 */
#include "engine/audio/openal.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "engine/audio/open_device.h"
#include "engine/log/log.h"

namespace engine::audio_device {
namespace {
constexpr int kVoices = 8;  // effects that may sound at once; the oldest gives way
ALCdevice* g_device = nullptr;
ALCcontext* g_context = nullptr;
std::array<ALuint, kVoices> g_sources{};
int g_nextVoice = 0;
bool g_warned = false;

void WarnOnce(const char* why) {
  if (g_warned) return;
  g_warned = true;
  Log::Warning(std::string("no audio device (") + why + "): the game plays without sound");
}
}  // namespace

bool Open() {
  if (g_device) return true;
  g_device = OpenDefaultDevice();
  if (!g_device) {
    WarnOnce("none could be opened");
    return false;
  }
  g_context = alcCreateContext(g_device, nullptr);
  if (!g_context || !alcMakeContextCurrent(g_context)) {
    // A context that was made but could not be made current still has to go before its device.
    // Both pointers return to null, so a later Open tries again from the start.
    if (g_context) alcDestroyContext(g_context);
    alcCloseDevice(g_device);
    g_context = nullptr;
    g_device = nullptr;
    WarnOnce("its context could not be made");
    return false;
  }
  alGenSources(kVoices, g_sources.data());
  if (alGetError() != AL_NO_ERROR) {
    Close();
    WarnOnce("it gave no voices");
    return false;
  }
  return true;
}

void Close() {
  if (!g_device) return;
  alDeleteSources(kVoices, g_sources.data());
  g_sources.fill(0);
  // The context is let go before it is destroyed, and the device is closed last because OpenAL
  // refuses to close one that still has a context.
  alcMakeContextCurrent(nullptr);
  if (g_context) alcDestroyContext(g_context);
  alcCloseDevice(g_device);
  g_context = nullptr;
  g_device = nullptr;
}

bool isOpen() { return g_device != nullptr; }

int Upload(const std::vector<float>& samples, int sampleRate) {
  if (!g_device || samples.empty()) return -1;
  std::vector<int16_t> pcm(samples.size());
  // Clamping comes before the cast, as a value outside the int16_t range has no defined conversion
  // from float. 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 is cut to 16383.
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return -1;
  }
  return static_cast<int>(buffer);
}

void Release(int buffer) {
  if (!g_device || buffer < 0) return;
  // A voice still holding the buffer keeps it from being deleted: let go first.
  for (ALuint source : g_sources) {
    ALint held = 0;
    alGetSourcei(source, AL_BUFFER, &held);
    if (held == buffer) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
  }
  ALuint b = static_cast<ALuint>(buffer);
  alDeleteBuffers(1, &b);
}

void Play(int buffer, float gain) {
  if (!g_device || buffer < 0) return;
  // A free voice if there is one, else the next in turn.
  int voice = -1;
  for (int k = 0; k < kVoices && voice < 0; ++k) {
    // With g_nextVoice at 6 the search visits 6, 7, 0 and so on up to 5.
    const int candidate = (g_nextVoice + k) % kVoices;
    ALint state = 0;
    alGetSourcei(g_sources[candidate], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) voice = candidate;
  }
  if (voice < 0) voice = g_nextVoice;
  g_nextVoice = (voice + 1) % kVoices;
  const ALuint source = g_sources[voice];
  // OpenAL rejects a new buffer on a source that is playing, so a voice taken over is stopped
  // first.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, buffer);
  alSourcef(source, AL_GAIN, gain);
  alSourcePlay(source);
}

}  // namespace engine::audio_device
