// Level loading and saving: a level number becomes a board (fresh ropes seated in their
// sockets, the saved particle states poured into the rope simulator), and in the editor
// the board becomes a level text again.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "game/board_links.h"
#include "levels/level_data.h"
#include "persist/singleton.h"

namespace engine {
class RopeActorComponent;
}

namespace quorl {

class LevelsManager : public TaviSingleton<LevelsManager>, public LevelLoader {
  QUORL_COMPONENT(LevelsManager, TaviSingleton<LevelsManager>)
 public:
  engine::Ref<engine::GameObject> woman;
  int _maxLevel = 0;

  // The settings of the level loaded last; null before the first load.
  const LevelModel* curLevelModel() const override { return _hasLevelModel ? &_curLevelModel : nullptr; }
  static int maxLevel();

  // Builds the board of `level` (clamped below maxLevel). A level that cannot be built
  // is refused with a warning and the nearest lower valid level is loaded instead.
  // Returns the number of the level that was built, or -1 when none could be.
  int LoadLevel(int level) override;
  // Writes the current board as the level file of number `level`; false on failure.
  bool SaveCurMeshState(int level);

  static std::string saveLevelDirectory() { return "/Game/Resources/Levels/"; }
  static std::string levelExtension() { return ".json"; }

  // Why `level` (its text read into *out) cannot be built on this board, or empty.
  std::string CheckLevel(int level, Level* out);

  // Through the solver's particle API; false when the body is in no solver or the state's
  // lists do not match its particle count (nothing is written then).
  static bool LoadActorState(engine::RopeActorComponent& actor, const ActorState& actorState);
  static ActorState SaveActorState(const engine::RopeActorComponent& actor);

 private:
  // Reads and parses one level text; nothing (with *error) when it cannot.
  std::optional<Level> LoadSaveLevel(int level, std::string* error);
  void BuildBoard(const Level& level);
  void ChooseLevelModel(int level);

  LevelModel _curLevelModel;
  bool _hasLevelModel = false;
};

}  // namespace quorl
