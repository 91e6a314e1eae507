/*
 * Builds the level grid and starts the level picked from it. The first opening copies the tiles
 * from the template, and each opening then rewrites their stars and locks from the stored goals. A
 * tapped tile's button passes its level to SelectLevel, which tests the lock again before it
 * closes the menus and loads.
 */
#include "menus/menu_level_map.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/instantiate.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/ui/canvas.h"
#include "game/quorl_game.h"
#include "menus/menu_pause.h"
#include "menus/menu_well_done.h"
#include "persist/level_goals.h"

namespace quorl {

QUORL_DESCRIBE(MenuLevelMap) {
  t.Field("_tileTemplate", &MenuLevelMap::_tileTemplate);
  t.Field("_grid", &MenuLevelMap::_grid);
  t.Field("_totalText", &MenuLevelMap::_totalText);
  t.Method("Open", &MenuLevelMap::Open);
  t.Method("Close", &MenuLevelMap::Close);
  t.Method("SelectLevel", &MenuLevelMap::SelectLevel);
}

void MenuLevelMap::Open() {
  MenuAbs::Open();
  MakeTiles();
  ShowTiles();
  engine::Log::Info("@LOG LevelMap");
}

void MenuLevelMap::MakeTiles() {
  // Tiles already made are kept; with no template or grid nothing is made, and the next opening
  // tries again.
  if (!_tiles.empty() || !_tileTemplate || !_grid) return;
  for (int level = 0; level < LevelGoals::kLevelCount; ++level) {
    engine::GameObject* tile = engine::Instantiate(_tileTemplate.get(), _grid.get());
    if (!tile) return;
    tile->name = "LevelTile" + std::to_string(level);
    if (auto* rect = tile->GetComponent<engine::RectTransform>()) {
      const int column = level % kColumns;
      const int row = level / kColumns;
      // Columns are centred on the grid's origin and rows run downwards: level 8 is column 3, row
      // 1, so it sits at (190, -190).
      rect->anchoredPosition = {(static_cast<float>(column) - (kColumns - 1) / 2.0f) * kTileStep,
                                -static_cast<float>(row) * kTileStep};
    }
    // The binding carries the zero-based level, while the number on the tile is one-based.
    if (auto* button = tile->GetComponent<engine::Button>())
      for (engine::MethodBinding& binding : button->onClick) binding.argument = level;
    if (engine::Transform* number = tile->transform()->Find("Number"))
      if (auto* text = number->gameObject()->GetComponent<engine::Text>()) text->text = std::to_string(level + 1);
    tile->SetActive(true);
    // Tiles are added in level order, so the index in this list is the level, which ShowTiles
    // relies on.
    _tiles.emplace_back(tile);
  }
}

void MenuLevelMap::ShowTiles() {
  for (int level = 0; level < static_cast<int>(_tiles.size()); ++level) {
    engine::GameObject* tile = _tiles[level].get();
    if (!tile) continue;
    const bool open = LevelGoals::IsOpen(level);
    if (auto* button = tile->GetComponent<engine::Button>()) button->interactable = open;
    if (engine::Transform* stars = tile->transform()->Find("Stars"))
      if (auto* text = stars->gameObject()->GetComponent<engine::Text>())
        text->text = open ? MenuWellDone::StarsText(LevelGoals::StarsOf(level)) : "locked";
  }
  if (_totalText)
    _totalText->text =
        "\u2605 " + std::to_string(LevelGoals::StarTotal()) + " of " + std::to_string(3 * LevelGoals::kLevelCount);
}

void MenuLevelMap::SelectLevel(int level) {
  // Refused before anything closes, so the map stays up. Furthest counts from zero: at 4, the
  // message asks for level 5.
  if (!LevelGoals::IsOpen(level)) {
    engine::Log::Warning("Level " + std::to_string(level + 1) + " is locked: finish level " +
                         std::to_string(LevelGoals::Furthest() + 1) + " first");
    return;
  }
  Close();
  // The map may have been opened from the pause menu, which would go on holding the screen if left
  // open.
  if (MenuPause* pause = MenuPause::instance()) pause->Close();
  if (QuorlGame* game = QuorlGame::instance()) game->LoadLevelAt(level);
}

}  // namespace quorl
