// OpenAL is opened when the game first asks for a sound device, not when the program
// starts: a headless run or a test never maps the sound libraries (OpenAL and the sound
// systems under it), whose loading was a good part of a headless start. Each function the
// game calls goes to the library's own, found on first use; without the library a call
// does nothing and answers as a failure does (no device, an error), so the game plays
// without sound, as it does on a machine without a sound device.
#include <AL/al.h>
#include <AL/alc.h>

#include "engine/os/shared_library.h"

namespace {

const engine::SharedLibrary& Library() {
  static const engine::SharedLibrary library("libopenal.so.1");
  return library;
}

}  // namespace

#define QUORL_FORWARD(name, failed, ...) QUORL_FORWARD_TO(Library(), name, failed, __VA_ARGS__)

extern "C" {

ALCdevice* alcOpenDevice(const ALCchar* devicename) { QUORL_FORWARD(alcOpenDevice, nullptr, devicename); }
ALCboolean alcCloseDevice(ALCdevice* device) { QUORL_FORWARD(alcCloseDevice, ALC_FALSE, device); }
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attrlist) {
  QUORL_FORWARD(alcCreateContext, nullptr, device, attrlist);
}
ALCboolean alcMakeContextCurrent(ALCcontext* context) { QUORL_FORWARD(alcMakeContextCurrent, ALC_FALSE, context); }
void alcDestroyContext(ALCcontext* context) { QUORL_FORWARD(alcDestroyContext, void(), context); }

ALenum alGetError(void) { QUORL_FORWARD(alGetError, AL_INVALID_OPERATION); }
void alGenSources(ALsizei n, ALuint* sources) { QUORL_FORWARD(alGenSources, void(), n, sources); }
void alDeleteSources(ALsizei n, const ALuint* sources) { QUORL_FORWARD(alDeleteSources, void(), n, sources); }
void alGenBuffers(ALsizei n, ALuint* buffers) { QUORL_FORWARD(alGenBuffers, void(), n, buffers); }
void alDeleteBuffers(ALsizei n, const ALuint* buffers) { QUORL_FORWARD(alDeleteBuffers, void(), n, buffers); }
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq) {
  QUORL_FORWARD(alBufferData, void(), buffer, format, data, size, freq);
}
void alSourcef(ALuint source, ALenum param, ALfloat value) { QUORL_FORWARD(alSourcef, void(), source, param, value); }
void alSourcei(ALuint source, ALenum param, ALint value) { QUORL_FORWARD(alSourcei, void(), source, param, value); }
void alGetSourcei(ALuint source, ALenum param, ALint* value) {
  QUORL_FORWARD(alGetSourcei, void(), source, param, value);
}
void alSourcePlay(ALuint source) { QUORL_FORWARD(alSourcePlay, void(), source); }
void alSourceStop(ALuint source) { QUORL_FORWARD(alSourceStop, void(), source); }

}  // extern "C"
