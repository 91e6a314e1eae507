// The base of every full-screen menu: one scene-wide instance per menu class, a
// container of content that the base Open and Close show and hide, and the colour
// fade that dims or uncovers the board behind a menu.
//
//   class MenuMain : public MenuAbs<MenuMain> {
//     QUORL_COMPONENT(MenuMain, MenuAbs<MenuMain>)
//    public:
//     void Open() override;  // own steps, no base call
//   };
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/tasks/task.h"
#include "engine/ui/graphic.h"
#include "menus/menu_interfaces.h"
#include "persist/game_manager.h"
#include "persist/singleton.h"

namespace quorl {

// Shows or hides a menu's content object, when it has one.
void ShowContent(const engine::Ref<engine::GameObject>& content, bool shown);

template <class T>
class MenuAbs : public TaviSingleton<T>, public IMenu {
  QUORL_COMPONENT_NAMED(MenuAbs, "MenuAbs", TaviSingleton<T>)
 public:
  static void Describe(engine::TypeBuilder<MenuAbs>& t) {
    t.Field("components", &MenuAbs::components);
    t.Field("_isOpened", &MenuAbs::_isOpened);
  }

  bool isOpened() const final { return _isOpened; }

  void Open() override {
    _isOpened = true;
    ShowContent(components, true);
  }
  void Close() override {
    _isOpened = false;
    ShowContent(components, false);
  }

 protected:
  MenuAbs() = default;

  // Fades image from startColor to tarColor over inTime seconds as a frame task of
  // this menu; the fade already running in `corou` stops first, so a new fade picks
  // up from whatever colour the caller read.
  void ColorLerp(engine::TaskHandle& corou, engine::Ref<engine::Image> image, engine::Color startColor,
                 engine::Color tarColor, float inTime, std::function<void()> onStart = {},
                 std::function<void()> onDone = {}) {
    this->StopTask(corou);
    corou = this->StartTask(ColorLerpIE(image, startColor, tarColor, inTime, std::move(onStart), std::move(onDone)));
  }

  engine::Ref<engine::GameObject> components;
  bool _isOpened = false;

 private:
  static engine::Task ColorLerpIE(engine::Ref<engine::Image> image, engine::Color startColor, engine::Color tarColor,
                                  float inTime, std::function<void()> onStart, std::function<void()> onDone) {
    if (image) image->color = startColor;
    if (onStart) onStart();
    engine::MotionProgress progress(inTime);
    while (!progress.done()) {
      if (image) image->color = engine::Lerp(startColor, tarColor, progress.value());
      progress.advance();
      co_await GameManager::waitForEndOfFrame();
    }
    if (image) image->color = tarColor;
    if (onDone) onDone();
  }
};

}  // namespace quorl
