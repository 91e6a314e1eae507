// Stand-in for the theme menu until it arrives: it holds the theme's rope materials,
// which every rope's checker copies onto the rope.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/render_assets.h"
#include "persist/singleton.h"

namespace quorl {

class MenuTheme : public TaviSingleton<MenuTheme> {
  QUORL_COMPONENT(MenuTheme, TaviSingleton<MenuTheme>)
 public:
  std::vector<std::shared_ptr<engine::Material>> _materialRope;
};

}  // namespace quorl
