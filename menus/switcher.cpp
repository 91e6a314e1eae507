/*
 * Slides a knob frame by frame in a task while a fade animation runs beside it and calls OnMid to
 * swap the looks. TurnSwitch starts both. They meet in _curState, which the task sets to the new
 * state before the knob moves and OnMid reads, and in inTime, which sets both the slide's length
 * and the animation's speed.
 */
#include "menus/switcher.h"

#include "engine/core/game_object.h"
#include "engine/reflect/describe.h"
#include "persist/game_manager.h"

namespace quorl {

QUORL_DESCRIBE(Switcher) {
  t.Field("_onGobj", &Switcher::_onGobj);
  t.Field("_offGobj", &Switcher::_offGobj);
  t.Field("_fader", &Switcher::_fader);
  t.Field("_faderAnim", &Switcher::_faderAnim);
  t.Field("_swicherRT", &Switcher::_swicherRT);
  t.Field("_swicherOnPos", &Switcher::_swicherOnPos);
  t.Field("_swicherOffPos", &Switcher::_swicherOffPos);
  t.Method("OnMid", &Switcher::OnMid);
}

void Switcher::TurnSwitch(bool switchState, float inTime, std::function<void()> onDone) {
  if (_isBusy) return;
  StopTask(_switchCorou);
  _switchCorou = StartTask(SwitchIE(switchState, inTime, std::move(onDone)));
  if (engine::Animator* anim = _faderAnim.get()) {
    // For 0.25 seconds the speed is 4, so a clip one second long ends with the slide. inTime must
    // be above 0.
    anim->speed = 1.0f / inTime;
    anim->SetTrigger(kToggleTrigger);
  }
}

void Switcher::OnMid() {
  if (_onGobj) _onGobj->SetActive(_curState);
  if (_offGobj) _offGobj->SetActive(!_curState);
}

engine::Task Switcher::SwitchIE(bool switchState, float inTime, std::function<void()> onDone) {
  _curState = switchState;
  // The look of the state being left, until the fade's middle swaps it.
  if (_onGobj) _onGobj->SetActive(!switchState);
  if (_offGobj) _offGobj->SetActive(switchState);
  // Starts from wherever the knob is, so a turn that cuts off another one does not jump.
  const engine::Vec2 cur = _swicherRT ? _swicherRT->anchoredPosition : engine::Vec2{};
  const engine::Vec2 target = switchState ? _swicherOnPos : _swicherOffPos;
  engine::MotionProgress progress(inTime);
  while (!progress.done()) {
    if (engine::RectTransform* knob = _swicherRT.get())
      knob->anchoredPosition = cur + (target - cur) * progress.value();
    progress.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  // The loop writes the position before it advances, so the final step is made here, and onDone
  // runs with the knob exactly on its target.
  if (engine::RectTransform* knob = _swicherRT.get()) knob->anchoredPosition = target;
  if (onDone) onDone();
}

}  // namespace quorl
