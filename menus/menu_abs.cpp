#include "menus/menu_abs.h"

#include "engine/core/game_object.h"

namespace quorl {

void ShowContent(const engine::Ref<engine::GameObject>& content, bool shown) {
  if (engine::GameObject* object = content.get()) object->SetActive(shown);
}

void ShowBg(const engine::Ref<engine::Image>& bg, bool shown) {
  if (engine::Image* image = bg.get()) image->gameObject()->SetActive(shown);
}

}  // namespace quorl
