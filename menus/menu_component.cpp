/*
 * Slides a panel between its stored positions. Open, Close and Sub all go through Request, which
 * records the state, stops the running task and starts LerpToIE from wherever the panel is now.
 * That task moves the rect once a frame.
 */
#include "menus/menu_component.h"

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "persist/game_manager.h"

namespace quorl {

QUORL_DESCRIBE(MenuComponent) {
  t.Field("_rectTransform", &MenuComponent::_rectTransform);
  t.Field("_openedPos", &MenuComponent::_openedPos);
  t.Field("_closedPos", &MenuComponent::_closedPos);
  t.Field("_subPos", &MenuComponent::_subPos);
}

void MenuComponent::Awake() {
  if (!_rectTransform)
    engine::Log::Warning("MenuComponent on '" + gameObject()->name + "': no _rectTransform set, the panel cannot move");
}

// A slide under way overwrites this position on its next frame.
void MenuComponent::SetAsClosed() {
  if (engine::RectTransform* rect = _rectTransform.get()) rect->anchoredPosition = _closedPos;
}

void MenuComponent::Open(float inTime) { Request(MenuState::open, _openedPos, inTime); }
void MenuComponent::Close(float inTime) { Request(MenuState::close, _closedPos, inTime); }
void MenuComponent::Sub(float inTime) { Request(MenuState::sub, _subPos, inTime); }

void MenuComponent::Request(MenuState state, engine::Vec2 target, float inTime) {
  // Dropped before the state changes, so a slide already running goes on undisturbed.
  if (_isLocked) return;
  _curMenuState = state;
  // Without this, two tasks would write the same position by turns.
  StopTask(menuCorou);
  // An inactive panel keeps the request as its state but does not move.
  if (gameObject()->activeInHierarchy()) menuCorou = StartTask(LerpToIE(target, inTime, {}, {}));
}

engine::Task MenuComponent::LerpToIE(engine::Vec2 tarAnchoredPos, float inTime, std::function<void()> onLerpStart,
                                     std::function<void()> onLerpDone) {
  if (onLerpStart) onLerpStart();
  engine::RectTransform* rect = _rectTransform.get();
  const engine::Vec2 cur = rect ? rect->anchoredPosition : engine::Vec2{};
  engine::MotionProgress progress(inTime);
  while (!progress.done()) {
    // The rect is fetched again after each wait, as it may have gone meanwhile. From x 0 to 100, a
    // progress of 0.25 gives 25.
    if ((rect = _rectTransform.get())) rect->anchoredPosition = cur + (tarAnchoredPos - cur) * progress.value();
    progress.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  // The loop ends without writing the final value, so the exact target is set here.
  if ((rect = _rectTransform.get())) rect->anchoredPosition = tarAnchoredPos;
  if (onLerpDone) onLerpDone();
}

}  // namespace quorl
