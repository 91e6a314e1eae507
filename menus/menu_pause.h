// The pause menu, opened from the play bar during a level: Resume, Settings, Theme, the
// level map and skipping the level for coins. The board keeps its state underneath and
// takes no taps while the menu (or one opened from it) is up.
#pragma once

#include "engine/ui/graphic.h"
#include "menus/menu_abs.h"

namespace quorl {

class MenuPause : public MenuAbs<MenuPause> {
  QUORL_COMPONENT(MenuPause, MenuAbs<MenuPause>)
 public:
  static constexpr int kSkipPrice = 200;

  void Open() override;
  void Resume();
  void OpenSettings();
  void OpenTheme();
  void OpenLevelMap();
  // Pays kSkipPrice and goes on to the next level; the skipped level counts as passed with
  // no stars. Too few coins: refused, the message says so, nothing changes.
  void SkipLevel();

  engine::Text* messageText() const { return _messageText.get(); }

 private:
  void Say(const std::string& text);
  engine::Ref<engine::Text> _messageText;
};

}  // namespace quorl
