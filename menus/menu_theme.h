// The theme menu: a panel of rope materials over a curtain that covers the board.
// Choosing a material stores it as the player's rope material, which every rope
// follows at once and every later level and restarted game shows too. The menu is
// shown and hidden by the active flags of the curtain and the content alone.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/render_assets.h"
#include "menus/menu_abs.h"

namespace quorl {

class MenuTheme : public MenuAbs<MenuTheme> {
  QUORL_COMPONENT(MenuTheme, MenuAbs<MenuTheme>)
 public:
  // Shows the curtain and the content; isOpened is left as it is.
  void Open() override;
  // Stores material `index` for the ropes; an index outside _materialRope is ignored
  // with a warning.
  void HandleSelectMaterial_Click(int index);
  // Hides the curtain and the content; isOpened is left as it is.
  void HandleBtnClose_Click();

  engine::GameObject* curtain() const { return _curtainGO.get(); }

  std::vector<std::shared_ptr<engine::Material>> _materialRope;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Marks the chosen material's button.
  void OnChangeMaterialRope(int index);

  engine::Ref<engine::GameObject> _curtainGO;
  std::vector<engine::Ref<engine::GameObject>> _selectedMarks;  // one per material, in order
};

}  // namespace quorl
