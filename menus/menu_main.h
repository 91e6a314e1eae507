// The menu between levels: shows "Level " and the one-based stored level, slides its
// panels in and out, uncovers the board and starts play. At scene start it opens and
// plays at once, so the cover fades out and the first level starts without a tap.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/graphic.h"
#include "menus/menu_abs.h"
#include "menus/menu_component.h"

namespace quorl {

class MenuMain : public MenuAbs<MenuMain> {
  QUORL_COMPONENT(MenuMain, MenuAbs<MenuMain>)
 public:
  // The level editor's menu (MenuEditor in levels/), or null when the scene has none.
  // app/ links it, so menus/ does not include levels/.
  static std::function<IMenu*()>& editorMenu() {
    static std::function<IMenu*()> link;
    return link;
  }

  static constexpr float kFadeTime = 0.5f;
  // Shown instead of the level when no level could be loaded; play does not start then.
  static constexpr const char* kNoLevelText = "No level could be loaded";

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Open() override;
  void Close() override;
  // Open, or its panels still sliding in or out.
  bool ownsScreen() const override;
  // A close that starts the level when the background fade ends, 0.5 s later.
  void PlayGame();
  void OpenChallenge();
  void OpenSettings();
  void OpenTheme();
  void OpenEditor();
  void OpenLevelMap();
  void ResetGame();

  // Follows the stored level (zero-based) with a one-based text.
  void OnChangeCurrentLevel(int level);

  engine::Text* currentLevelText() const { return _currentLevelText.get(); }
  engine::Image* bg() const { return _bg.get(); }
  const std::vector<engine::Ref<MenuComponent>>& menuComponents() const { return _menuComponents; }

 private:
  void SlidePanels(MenuState to);

  engine::Ref<engine::Text> _currentLevelText;
  std::vector<engine::Ref<MenuComponent>> _menuComponents;
  engine::Ref<engine::Image> _bg;
  engine::TaskHandle _bgCorou;
  bool _subscribed = false;
};

}  // namespace quorl
