// The end of the road: after the last level, once every level is solved (or skipped), a
// screen says so with the star total; its button goes on to the level map. Play then goes
// on from level 0.
#pragma once

#include "engine/ui/graphic.h"
#include "menus/menu_abs.h"

namespace quorl {

class MenuAllSolved : public MenuAbs<MenuAllSolved> {
  QUORL_COMPONENT(MenuAllSolved, MenuAbs<MenuAllSolved>)
 public:
  void Open() override;
  // Closes this screen and opens the level map.
  void ShowMap();
  // After `level` is passed: the end screen when it was the last and every level is solved.
  static void AfterLevel(int level);

  engine::Text* starsText() const { return _starsText.get(); }

 private:
  engine::Ref<engine::Text> _titleText;
  engine::Ref<engine::Text> _starsText;
};

}  // namespace quorl
