// A sliding panel: moves its rect transform's anchored position to the opened,
// closed or sub position over a given time, one slide at a time. A new request
// stops the running slide, so the panel always leaves from where it is and the new
// slide lasts its full time. A locked panel ignores requests.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tasks/task.h"
#include "engine/ui/canvas.h"
#include "menus/menu_interfaces.h"
#include "menus/menu_state.h"

namespace quorl {

class MenuComponent : public engine::Component, public IDynamicMenu {
  QUORL_COMPONENT(MenuComponent, engine::Component)
 public:
  // Puts the panel at its closed position at once; the state and a running slide stay.
  void SetAsClosed() override;
  void Open(float inTime) override;
  void Close(float inTime) override;
  void Sub(float inTime) override;

  bool isLocked() const { return _isLocked; }
  void setIsLocked(bool locked) { _isLocked = locked; }
  // The last accepted request, also when no slide could start.
  MenuState curMenuState() const { return _curMenuState; }
  // A slide is under way.
  bool isSliding() const { return menuCorou.IsRunning(); }

  engine::Vec2 openedPos() const { return _openedPos; }
  engine::Vec2 closedPos() const { return _closedPos; }
  engine::Vec2 subPos() const { return _subPos; }
  engine::RectTransform* rectTransform() const { return _rectTransform.get(); }

  void Awake() override;

 private:
  void Request(MenuState state, engine::Vec2 target, float inTime);
  engine::Task LerpToIE(engine::Vec2 tarAnchoredPos, float inTime, std::function<void()> onLerpStart,
                        std::function<void()> onLerpDone);

  engine::Ref<engine::RectTransform> _rectTransform;
  engine::Vec2 _openedPos{};
  engine::Vec2 _closedPos{};
  engine::Vec2 _subPos{};
  bool _isLocked = false;
  engine::TaskHandle menuCorou;
  MenuState _curMenuState = MenuState::none;
};

}  // namespace quorl
