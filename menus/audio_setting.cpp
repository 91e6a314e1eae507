/*
 * Keeps the sound setting in one shared record, which setIsAudio saves on each call, even when the
 * value is unchanged.
 */
#include "menus/audio_setting.h"

#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(AudioSettingData) { t.Field("isAudio", &AudioSettingData::isAudio); }

bool AudioMaster::isAudio() { return Serializable<AudioSettingData>::instance().isAudio; }

void AudioMaster::setIsAudio(bool value) {
  Serializable<AudioSettingData>::instance().isAudio = value;
  Serializable<AudioSettingData>::Save();
}

}  // namespace quorl
