// The base of every full-screen menu: one scene-wide instance per menu class, a
// container of content that the base Open and Close show and hide, and the colour
// fade that dims or uncovers the board behind a menu (its backdrop).
//
//   class MenuMain : public MenuAbs<MenuMain> {
//     QUORL_COMPONENT(MenuMain, MenuAbs<MenuMain>)
//    public:
//     void Open() override;  // own steps, no base call
//   };
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tasks/task.h"
#include "engine/ui/graphic.h"
#include "menus/menu_interfaces.h"
#include "persist/game_manager.h"
#include "persist/singleton.h"

namespace quorl {

// Shows or hides a menu's content object, when it has one.
void ShowContent(const engine::Ref<engine::GameObject>& content, bool shown);
// Shows or hides a menu's backdrop image's object, when the image is still there.
void ShowBg(const engine::Ref<engine::Image>& bg, bool shown);
// Every menu alive in the scene; each registers itself while it exists.
std::vector<const IMenu*>& LiveMenus();
// True while any menu or panel is open, shown or sliding: the board takes no taps then.
bool MenusOwnScreen();
// Whether a menu on `owner` (live in the scene) with this content shows it.
bool ContentShown(const engine::Component& owner, const engine::Ref<engine::GameObject>& content);

template <class T>
class MenuAbs : public TaviSingleton<T>, public IMenu {
  QUORL_COMPONENT_NAMED(MenuAbs, "MenuAbs", TaviSingleton<T>)
 public:
  static void Describe(engine::TypeBuilder<MenuAbs>& t) {
    t.Field("components", &MenuAbs::components);
    t.Field("_isOpened", &MenuAbs::_isOpened);
  }

  bool isOpened() const final { return _isOpened; }
  // Open, or its content in view (the theme's panel shows without opening).
  bool ownsScreen() const override { return _isOpened || ContentShown(*this, components); }

  void Open() override {
    _isOpened = true;
    ShowContent(components, true);
  }
  void Close() override {
    _isOpened = false;
    ShowContent(components, false);
  }

 protected:
  MenuAbs() { LiveMenus().push_back(this); }
  ~MenuAbs() override { std::erase(LiveMenus(), static_cast<const IMenu*>(this)); }

  // Fades image from startColor to tarColor over inTime seconds as a frame task of
  // this menu; the fade already running in `corou` stops first, so a new fade picks
  // up from whatever colour the caller read.
  void ColorLerp(engine::TaskHandle& corou, engine::Ref<engine::Image> image, engine::Color startColor,
                 engine::Color tarColor, float inTime, std::function<void()> onStart = {},
                 std::function<void()> onDone = {}) {
    this->StopTask(corou);
    corou = this->StartTask(ColorLerpIE(image, startColor, tarColor, inTime, std::move(onStart), std::move(onDone)));
  }

  // The backdrop fade of a dimming menu, from the colour `bg` has now (mid-fade too) to the
  // same colour at `alpha`. Opening shows `bg` as the fade starts; closing fades to alpha 0,
  // hides `bg` when it ends and then runs `atClosed`.
  void OpenBg(engine::TaskHandle& corou, const engine::Ref<engine::Image>& bg, float alpha, float inTime) {
    engine::Ref<engine::Image> shown = bg;
    ColorLerp(corou, bg, BgColor(bg), WithAlpha(BgColor(bg), alpha), inTime, [shown] { ShowBg(shown, true); });
  }
  void CloseBg(engine::TaskHandle& corou, const engine::Ref<engine::Image>& bg, float inTime,
               std::function<void()> atClosed = {}) {
    engine::Ref<engine::Image> hidden = bg;
    ColorLerp(corou, bg, BgColor(bg), WithAlpha(BgColor(bg), 0.0f), inTime, {},
              [hidden, atClosed = std::move(atClosed)] {
                ShowBg(hidden, false);
                if (atClosed) atClosed();
              });
  }

  engine::Ref<engine::GameObject> components;
  bool _isOpened = false;

 private:
  static engine::Color BgColor(const engine::Ref<engine::Image>& bg) { return bg ? bg->color : engine::Color::Clear(); }
  static engine::Color WithAlpha(engine::Color c, float alpha) {
    c.a = alpha;
    return c;
  }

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
