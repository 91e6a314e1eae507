// The level map: a tile for each of the 29 levels with the stars earned on it. Levels up to
// the furthest reached are open and a tap replays one (it loads as between levels, the
// main menu's Play starts it); later ones are locked. The tiles are copies of one template
// made the first time the map opens, named "LevelTile<n>".
#pragma once

#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "menus/menu_abs.h"

namespace quorl {

class MenuLevelMap : public MenuAbs<MenuLevelMap> {
  QUORL_COMPONENT(MenuLevelMap, MenuAbs<MenuLevelMap>)
 public:
  static constexpr int kColumns = 5;
  static constexpr float kTileStep = 190;  // canvas units between tile centres

  void Open() override;
  // Loads an open level for replay and closes the menus over the board; a locked level is
  // refused with a warning.
  void SelectLevel(int level);

  engine::Text* totalText() const { return _totalText.get(); }

 private:
  void MakeTiles();
  void ShowTiles();

  engine::Ref<engine::GameObject> _tileTemplate;  // inactive: a Button with "Number" and "Stars" texts
  engine::Ref<engine::Transform> _grid;           // where the tiles go
  engine::Ref<engine::Text> _totalText;           // the star total
  std::vector<engine::Ref<engine::GameObject>> _tiles;
};

}  // namespace quorl
