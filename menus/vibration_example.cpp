/*
 * Gives the demonstration's buttons their operations: the plain tap vibrates the phone, and the
 * other three only write log lines, quoting typed text unparsed where there is a field for it.
 */
#include "menus/vibration_example.h"

#include <string>

#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "menus/vibration.h"

namespace quorl {

QUORL_DESCRIBE(VibrationExample) {
  t.Field("inputTime", &VibrationExample::inputTime);
  t.Field("inputPattern", &VibrationExample::inputPattern);
  t.Field("inputRepeat", &VibrationExample::inputRepeat);
  t.Method("TapVibrate", &VibrationExample::TapVibrate);
  t.Method("TapVibrateTime", &VibrationExample::TapVibrateTime);
  t.Method("TapVibratePattern", &VibrationExample::TapVibratePattern);
  t.Method("TapCancel", &VibrationExample::TapCancel);
}

namespace {
// A field not assigned in the scene gives the empty text, so the log line is still written.
std::string TextOf(const engine::Ref<engine::InputField>& field) { return field ? field->text() : std::string(); }
}  // namespace

// Calls Vibration directly, so the player's on/off setting, which VibrationMaster checks, has no
// effect here.
void VibrationExample::TapVibrate() { Vibration::Vibrate(); }

void VibrationExample::TapVibrateTime() { engine::Log::Info("VibrationExample time: " + TextOf(inputTime)); }

void VibrationExample::TapVibratePattern() {
  engine::Log::Info("VibrationExample pattern: " + TextOf(inputPattern) + " repeat: " + TextOf(inputRepeat));
}

void VibrationExample::TapCancel() { engine::Log::Info("VibrationExample cancel"); }

}  // namespace quorl
