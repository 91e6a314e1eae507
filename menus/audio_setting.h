// The player's sound on/off setting, kept in a record file beside the vibration one.
// The settings menu's sound switch turns it; sound playback reads it.
#pragma once

#include "engine/reflect/reflect.h"
#include "persist/record_files.h"

namespace quorl {

// Stored as "(AudioSettingData).tavi" in the per-user data folder.
struct AudioSettingData : Serializable<AudioSettingData> {
  QUORL_RECORD(AudioSettingData)
 public:
  bool isAudio = true;
};

class AudioMaster {
 public:
  // The stored setting; the first read opens the record file.
  static bool isAudio();
  // Stores the setting in the record file at once.
  static void setIsAudio(bool value);
};

}  // namespace quorl
