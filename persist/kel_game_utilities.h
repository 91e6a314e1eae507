// The player's progress: coins, the current level (0-based) and the chosen rope material,
// kept in the preference store (nothing cached) and announced on every write, also when the
// value did not change. All members are class-wide; main thread only.
#pragma once

#include <functional>
#include <string>

#include "persist/int_event.h"

namespace quorl {

class KelGameUtilities {
 public:
  static constexpr const char* kCoinKey = "QL_COIN";
  static constexpr const char* kLevelCurrentKey = "QL_CURRENTLEVEL";
  static constexpr const char* kMaterialRopeKey = "QL_MaterialRopeCurrent";

  // Each reads the stored value (0 when none is stored).
  static int CoinGame();
  // A stored level outside 0 to levelCount() - 1 (damaged, or from a game with more
  // levels) reads as the nearest level inside, so the level after it is the one after the
  // level played; the stored value itself is left as it is until the next write.
  static int LevelCurrent();
  static int MaterialRopeCurrent();
  // Whether a rope material was ever stored (a fresh install has none).
  static bool HasMaterialRopeCurrent();
  // Each stores the value, then raises its change event with it before returning.
  static void SetCoinGame(int value);
  static void SetLevelCurrent(int value);
  static void SetMaterialRopeCurrent(int value);
  // Every purchase with coins: takes `amount` from the stored coins when they hold that
  // many and returns true. Otherwise nothing changes, *refusal says why, and false: the
  // count never goes below 0.
  static bool SpendCoin(int amount, std::string* refusal);

  // A hint costs kHintPrice coins; a new player's first kFreeHints are free (counted under
  // kHintsTakenKey).
  static constexpr const char* kHintsTakenKey = "QL_HINTS_TAKEN";
  static constexpr int kHintPrice = 50;
  static constexpr int kFreeHints = 3;
  // What the next hint costs: 0 while free ones are left.
  static int HintPrice();
  // Pays for one hint (a free one, or the price through SpendCoin); false with *refusal when
  // the coins are short, and nothing changes.
  static bool PayForHint(std::string* refusal);

  // How many levels there are (the level manager's maxLevel; app/ links it); without a
  // link, or with no levels, only numbers below 0 are clamped.
  static std::function<int()>& levelCount();

  // Each starts with one handler that does nothing, so raising never finds it empty.
  static IntEvent OnChangeCoin;
  static IntEvent OnChangeCurrentLevel;
  static IntEvent OnChangeMaterialRope;
};

}  // namespace quorl
