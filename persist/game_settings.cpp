/*
 * Binds the settings asset's JSON keys to fields and answers the static getters from the loaded
 * asset, or from construction defaults when there is none.
 */
#include "persist/game_settings.h"

#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(GameSettings) {
  t.Field("_gameID", &GameSettings::_gameID);
  t.Field("_isVibrate", &GameSettings::_isVibrate);
  t.Field("_isDebug", &GameSettings::_isDebug);
}

const GameSettings& GameSettings::Shared() {
  static const GameSettings defaults;
  // After a failed load, each call tries again.
  const GameSettings* loaded = GameSettings::instance();
  return loaded ? *loaded : defaults;
}

std::string GameSettings::gameID() { return Shared()._gameID; }
bool GameSettings::isVibrate() { return Shared()._isVibrate; }
bool GameSettings::isDebug() { return Shared()._isDebug; }

}  // namespace quorl
