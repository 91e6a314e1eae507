/*
 * Opens the default audio device with stderr sent to /dev/null for the length of the call.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/audio/open_device.h"

namespace engine::audio_device {

ALCdevice* OpenDefaultDevice() {
  // Text buffered earlier must go out before the switch.
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  ALCdevice* device = alcOpenDevice(nullptr);
  std::fflush(stderr);
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  if (null >= 0) close(null);
  return device;
}

}  // namespace engine::audio_device
