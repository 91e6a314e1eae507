// The audio device behind engine/audio: OpenAL, and only here. Buffers are named by
// small ints so that no OpenAL type leaks into the engine's headers.
#pragma once

#include <vector>

namespace engine::audio_device {
bool Open();  // false, with one warning per process, when there is no device
void Close();
bool isOpen();
int Upload(const std::vector<float>& samples, int sampleRate);  // -1 on failure
void Release(int buffer);
void Play(int buffer, float gain);
}  // namespace engine::audio_device
