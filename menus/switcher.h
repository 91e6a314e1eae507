// An on/off switch: the knob slides between its on and off positions while a fade
// animation (trigger "SwitchToggle") covers the change of look. Until the fade's
// middle (OnMid, an event of the animation) the switch shows the look of the state it
// leaves; from then on the look of the new state.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tasks/task.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace quorl {

class Switcher : public engine::Component {
  QUORL_COMPONENT(Switcher, engine::Component)
 public:
  static constexpr const char* kToggleTrigger = "SwitchToggle";

  // Turns to switchState in inTime seconds; onDone runs when the knob arrives. A turn
  // already running stops first, and its onDone never runs.
  void TurnSwitch(bool switchState, float inTime, std::function<void()> onDone = {});
  void OnMid();
  // Starts false whatever the looks show.
  bool curState() const { return _curState; }
  bool isBusy() const { return _isBusy; }

 private:
  engine::Task SwitchIE(bool switchState, float inTime, std::function<void()> onDone);

  engine::Ref<engine::GameObject> _onGobj;
  engine::Ref<engine::GameObject> _offGobj;
  engine::Ref<engine::Image> _fader;  // driven by the fade animation only
  engine::Ref<engine::Animator> _faderAnim;
  engine::Ref<engine::RectTransform> _swicherRT;
  engine::Vec2 _swicherOnPos{};
  engine::Vec2 _swicherOffPos{};
  bool _curState = false;
  bool _isBusy = false;
  engine::TaskHandle _switchCorou;
};

}  // namespace quorl
