// Vibration: the player's on/off setting (a record file), the vibration call that
// respects it, and the phone's vibrator service reached through the bridge to the
// phone's Java objects.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/android/bridge.h"
#include "engine/reflect/reflect.h"
#include "persist/record_files.h"

namespace quorl {

namespace VibrationSettingsDatabase {

// Stored as "(VibrationSettingData).tavi" in the per-user data folder.
struct VibrationSettingData : Serializable<VibrationSettingData> {
  QUORL_RECORD(VibrationSettingData)
 public:
  VibrationSettingData();  // takes the game's default before the player has chosen
  bool isVibrate = false;
};

}  // namespace VibrationSettingsDatabase

class VibrationMaster {
 public:
  // The stored setting; the first read opens the record file.
  static bool isVibrate();
  // Stores the setting in the record file at once.
  static void setIsVibrate(bool value);
  // Vibrates for the given time only while the setting is on.
  static void Vibrate(int64_t milliseconds);
  // The device's default short vibration, only while the setting is on.
  static void Vibrate();
};

// The vibrator service of the phone. The Java objects are looked up once, before the
// first call.
class Vibration {
 public:
  static void Vibrate(int64_t milliseconds);
  static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
  static void Cancel();
  static bool HasVibrator();
  // The engine's default short vibration of the handheld device.
  static void Vibrate();

 private:
  static void SetUp();
  static inline bool _isSetUp = false;
  static inline engine::JavaObject playerClass{};
  static inline engine::JavaObject currentActivity{};
  static inline engine::JavaObject vibrator{};
  static inline engine::JavaObject context{};
};

}  // namespace quorl
