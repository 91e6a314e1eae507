#include "engine/audio/open_device.h"

namespace engine::audio_device {

ALCdevice* OpenDefaultDevice() { return alcOpenDevice(nullptr); }

}  // namespace engine::audio_device
