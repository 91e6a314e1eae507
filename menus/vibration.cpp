/*
 * Keeps the player's vibration setting in a record and drives the Android vibrator through Java
 * calls. VibrationMaster tests the setting and then passes the call on to Vibration, whose own
 * methods do not look at it: a direct call to Vibration ignores the setting.
 */
#include "menus/vibration.h"

#include "engine/reflect/describe.h"
#include "persist/game_settings.h"

namespace quorl {

namespace VibrationSettingsDatabase {

QUORL_DESCRIBE(VibrationSettingData) { t.Field("isVibrate", &VibrationSettingData::isVibrate); }

VibrationSettingData::VibrationSettingData() : isVibrate(GameSettings::isVibrate()) {}

}  // namespace VibrationSettingsDatabase

using VibrationSettingsDatabase::VibrationSettingData;

bool VibrationMaster::isVibrate() { return Serializable<VibrationSettingData>::instance().isVibrate; }

void VibrationMaster::setIsVibrate(bool value) {
  Serializable<VibrationSettingData>::instance().isVibrate = value;
  Serializable<VibrationSettingData>::Save();
}

void VibrationMaster::Vibrate(int64_t milliseconds) {
  if (isVibrate()) Vibration::Vibrate(milliseconds);
}

void VibrationMaster::Vibrate() {
  if (isVibrate()) Vibration::Vibrate();
}

// The flag is set before the lookups, so they run once whatever they return. Their order matters:
// the activity comes from the player class, and the vibrator and the context come from the
// activity.
void Vibration::SetUp() {
  if (_isSetUp) return;
  _isSetUp = true;
  namespace Android = engine::Android;
  playerClass = Android::FindClass(engine::Android::kPlayerClass);
  currentActivity = Android::AsObject(Android::GetStatic(playerClass, "currentActivity"));
  vibrator = Android::AsObject(Android::Call(currentActivity, "getSystemService", {std::string("vibrator")}));
  context = Android::AsObject(Android::Call(currentActivity, "getApplicationContext"));
}

void Vibration::Vibrate(int64_t milliseconds) {
  SetUp();
  engine::Android::Call(vibrator, "vibrate", {milliseconds});
}

// Android reads the pattern as pauses and vibrations in turn, in milliseconds, pause first: {0,
// 100, 50, 100} vibrates twice. repeat is the index to loop from, and -1 plays the pattern once.
void Vibration::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
  SetUp();
  engine::Android::Call(vibrator, "vibrate", {pattern, static_cast<int32_t>(repeat)});
}

void Vibration::Cancel() {
  SetUp();
  engine::Android::Call(vibrator, "cancel");
}

bool Vibration::HasVibrator() {
  SetUp();
  namespace Android = engine::Android;
  // Fetches the service anew, by the name held in the Context class, and does not use the kept
  // vibrator; SetUp is needed here for context.
  engine::JavaObject contextClass = Android::FindClass("android.content.Context");
  const std::string service = Android::AsString(Android::GetStatic(contextClass, "VIBRATOR_SERVICE"));
  engine::JavaObject serviceObject = Android::AsObject(Android::Call(context, "getSystemService", {service}));
  return Android::AsBool(Android::Call(serviceObject, "hasVibrator"));
}

// Goes through the engine, so it needs none of the Java objects and skips SetUp.
void Vibration::Vibrate() { engine::Handheld::Vibrate(); }

}  // namespace quorl
