// Opening the default sound device. On the desktop (desktop/open_device_desktop.cpp) the
// sound libraries under OpenAL print their own lines while they look for one, and the game
// says once, in its own words, when there is none: their lines are kept off the console.
// The browser's (web/open_device_web.cpp) prints none, and resumes the page's audio on
// every gesture a phone trusts.
#pragma once

#include <AL/alc.h>

namespace engine::audio_device {

ALCdevice* OpenDefaultDevice();  // null when there is none

}  // namespace engine::audio_device
