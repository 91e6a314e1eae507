/*
 * Offers rope materials and hands the chosen index to KelGameUtilities. A click does not touch the
 * marks itself: they follow the OnChangeMaterialRope event, which the menu listens to from
 * OnEnable to OnDisable.
 */
#include "menus/menu_theme.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(MenuTheme) {
  t.Field("_curtainGO", &MenuTheme::_curtainGO);
  t.Field("_materialRope", &MenuTheme::_materialRope);
  t.Field("_selectedMarks", &MenuTheme::_selectedMarks);
  t.Method("Open", &MenuTheme::Open);
  t.Method("Close", &MenuTheme::Close);
  t.Method("HandleSelectMaterial_Click", &MenuTheme::HandleSelectMaterial_Click);
  t.Method("HandleBtnClose_Click", &MenuTheme::HandleBtnClose_Click);
}

void MenuTheme::Open() {
  if (_curtainGO) _curtainGO->SetActive(true);
  if (components) components->SetActive(true);
}

void MenuTheme::HandleSelectMaterial_Click(int index) {
  // The bounds are tested before the entry is read, and an empty entry is refused like a bad
  // index. With three filled materials, 0 to 2 pass, while -1 and 3 only log.
  if (index < 0 || index >= static_cast<int>(_materialRope.size()) || !_materialRope[index]) {
    engine::Log::Warning("MenuTheme: no rope material " + std::to_string(index) + " (the theme has " +
                         std::to_string(_materialRope.size()) + "); the ropes keep theirs");
    return;
  }
  KelGameUtilities::SetMaterialRopeCurrent(index);
}

void MenuTheme::HandleBtnClose_Click() {
  if (_curtainGO) _curtainGO->SetActive(false);
  if (components) components->SetActive(false);
}

void MenuTheme::OnEnable() {
  KelGameUtilities::OnChangeMaterialRope += IntHandler(this, &MenuTheme::OnChangeMaterialRope);
  // Changes made while the menu was disabled were not heard, so the current index is applied by
  // hand.
  OnChangeMaterialRope(KelGameUtilities::MaterialRopeCurrent());
}

void MenuTheme::OnDisable() {
  KelGameUtilities::OnChangeMaterialRope -= IntHandler(this, &MenuTheme::OnChangeMaterialRope);
}

// Turns on the mark at index and turns the others off; an index outside the list leaves none on.
void MenuTheme::OnChangeMaterialRope(int index) {
  for (size_t i = 0; i < _selectedMarks.size(); ++i)
    if (engine::GameObject* mark = _selectedMarks[i].get()) mark->SetActive(static_cast<int>(i) == index);
}

}  // namespace quorl
