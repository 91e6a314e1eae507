// What the board asks of the game's folders above it: the level loader, the menus it
// opens and the player's switches it follows. app/, which wires the game into the
// engine, fills these in at start-up, so game/ never includes levels/ or menus/.
// An empty link does nothing (no loader, no menu, no vibration, sound on).
#pragma once

#include <functional>

namespace quorl {

class LevelModel;  // levels/level_data.h

// The level loader as the puzzle controller sees it (LevelsManager is the one).
class LevelLoader {
 public:
  // Replaces the board with level `level`; below 0 when no level could be built.
  virtual int LoadLevel(int level) = 0;
  // The settings of the level loaded last; null before the first load.
  virtual const LevelModel* curLevelModel() const = 0;

 protected:
  ~LevelLoader() = default;
};

struct BoardLinks {
  std::function<LevelLoader*()> levelLoader;  // the scene's LevelsManager, or null
  std::function<void()> openMainMenu;         // MenuMain.Open
  std::function<void()> openWellDone;         // MenuWellDone.Open
  std::function<void()> vibrate;              // one short vibration, as the player's switch allows
  std::function<bool()> isAudio;              // the player's sound switch
  std::function<bool()> menusOwnScreen;       // a menu or panel is open or sliding: no tap reaches the board

  static BoardLinks& Get() {
    static BoardLinks links;
    return links;
  }
};

}  // namespace quorl
