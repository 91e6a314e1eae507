// A demonstration of the vibrator: one button gives the device's default short
// vibration; the others only write what was typed into their fields to the log.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/button.h"

namespace quorl {

class VibrationExample : public engine::Component {
  QUORL_COMPONENT(VibrationExample, engine::Component)
 public:
  void TapVibrate();
  void TapVibrateTime();     // logs the typed duration
  void TapVibratePattern();  // logs the typed pattern and repeat
  void TapCancel();

 private:
  engine::Ref<engine::InputField> inputTime;
  engine::Ref<engine::InputField> inputPattern;
  engine::Ref<engine::InputField> inputRepeat;
};

}  // namespace quorl
