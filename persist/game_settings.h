// The game-wide settings asset "GameSettings" and the debug switch that forwards it.
// A missing or unreadable asset reads as its construction defaults (the load warns),
// so callers never find nothing.
#pragma once

#include <string>

#include "persist/singleton.h"

namespace quorl {

class GameSettings : public AssetSingleton<GameSettings> {
  QUORL_RECORD(GameSettings)
 public:
  // Read from the shared asset.
  static std::string gameID();
  // The vibration default of a new vibration record, before the player has chosen.
  static bool isVibrate();
  static bool isDebug();

  // Authored fields, in the asset's order.
 private:
  static const GameSettings& Shared();
  std::string _gameID;
  bool _isVibrate = false;
  bool _isDebug = false;
};

class TaviDebug {
 public:
  static bool isDebug() { return GameSettings::isDebug(); }
};

}  // namespace quorl
