/*
 * Null-tolerant helpers that show and hide menu objects, plus the list of live menus behind the
 * question whether one holds the screen.
 */
#include "menus/menu_abs.h"

#include "engine/core/game_object.h"

namespace quorl {

void ShowContent(const engine::Ref<engine::GameObject>& content, bool shown) {
  if (engine::GameObject* object = content.get()) object->SetActive(shown);
}

void ShowBg(const engine::Ref<engine::Image>& bg, bool shown) {
  if (engine::Image* image = bg.get()) image->gameObject()->SetActive(shown);
}

// Built on the first call, so it is ready whenever the first menu registers itself.
std::vector<const IMenu*>& LiveMenus() {
  static std::vector<const IMenu*> menus;
  return menus;
}

bool MenusOwnScreen() {
  for (const IMenu* menu : LiveMenus())
    if (menu->ownsScreen()) return true;
  return false;
}

// Both objects must be active in the hierarchy; missing content counts as not shown.
bool ContentShown(const engine::Component& owner, const engine::Ref<engine::GameObject>& content) {
  const engine::GameObject* object = content.get();
  return owner.gameObject() && owner.gameObject()->activeInHierarchy() && object && object->activeInHierarchy();
}

}  // namespace quorl
