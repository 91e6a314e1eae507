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

// Debugging aids are on when the settings asset says so or the command line asks
// (--debug); never in a normal player's run.
class TaviDebug {
 public:
  static bool isDebug() { return GameSettings::isDebug() || _commandLineDebug; }
  static void SetCommandLineDebug(bool on) { _commandLineDebug = on; }

 private:
  static inline bool _commandLineDebug = false;
};

}  // namespace quorl
