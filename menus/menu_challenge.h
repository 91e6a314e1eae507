// The challenge menu: a menu with no content yet. Its main-menu button is shown
// disabled until there is something behind it.
#pragma once

#include "menus/menu_abs.h"

namespace quorl {

class MenuChallenge : public MenuAbs<MenuChallenge> {
  QUORL_COMPONENT(MenuChallenge, MenuAbs<MenuChallenge>)
};

}  // namespace quorl
