/*
 * Reads and writes the player's coins, level and rope material in the preference store, and sells
 * hints. The setters go through Store, which writes first and then raises the matching event, so a
 * handler that reads the value back asks the store after the write. Purchases go through SpendCoin
 * and so announce the new coin count too.
 */
#include "persist/kel_game_utilities.h"

#include <string>

#include "engine/io/prefs.h"

namespace quorl {
namespace {

void DoNothing(int) {}

IntEvent WithEmptyHandler() {
  IntEvent event;
  event += IntHandler(&DoNothing);
  return event;
}

void Store(const char* key, int value, IntEvent& changed) {
  // A failed write is already logged by the store; the event still reports the request.
  engine::Prefs::SetInt(key, value);
  changed.Invoke(value);
}

}  // namespace

IntEvent KelGameUtilities::OnChangeCoin = WithEmptyHandler();
IntEvent KelGameUtilities::OnChangeCurrentLevel = WithEmptyHandler();
IntEvent KelGameUtilities::OnChangeMaterialRope = WithEmptyHandler();

int KelGameUtilities::CoinGame() { return engine::Prefs::GetInt(kCoinKey, 0); }
int KelGameUtilities::LevelCurrent() {
  const int stored = engine::Prefs::GetInt(kLevelCurrentKey, 0);
  // The link is tested before the call because calling an empty std::function throws. With 10
  // levels, a stored 12 reads as 9.
  const int count = levelCount() ? levelCount()() : 0;
  if (count > 0 && stored >= count) return count - 1;
  return stored < 0 ? 0 : stored;
}

std::function<int()>& KelGameUtilities::levelCount() {
  static std::function<int()> link;
  return link;
}
int KelGameUtilities::MaterialRopeCurrent() { return engine::Prefs::GetInt(kMaterialRopeKey, 0); }
bool KelGameUtilities::HasMaterialRopeCurrent() { return engine::Prefs::HasKey(kMaterialRopeKey); }

void KelGameUtilities::SetCoinGame(int value) { Store(kCoinKey, value, OnChangeCoin); }
void KelGameUtilities::SetLevelCurrent(int value) { Store(kLevelCurrentKey, value, OnChangeCurrentLevel); }
void KelGameUtilities::SetMaterialRopeCurrent(int value) { Store(kMaterialRopeKey, value, OnChangeMaterialRope); }

bool KelGameUtilities::SpendCoin(int amount, std::string* refusal) {
  const int coins = CoinGame();
  // A negative amount is refused because subtracting it would add coins. An amount of 0 passes,
  // and still writes and announces the unchanged count.
  if (amount < 0 || coins < amount) {
    if (refusal)
      *refusal = amount < 0
                     ? "Not a price: " + std::to_string(amount)
                     : "Not enough coins: " + std::to_string(amount) + " needed, " + std::to_string(coins) + " in hand";
    return false;
  }
  SetCoinGame(coins - amount);
  return true;
}

int KelGameUtilities::HintPrice() { return engine::Prefs::GetInt(kHintsTakenKey, 0) < kFreeHints ? 0 : kHintPrice; }

bool KelGameUtilities::PayForHint(std::string* refusal) {
  const int taken = engine::Prefs::GetInt(kHintsTakenKey, 0);
  // Coins are touched only once the free hints are used up. With 2 taken, the count becomes 3 and
  // the next hint costs 50; from then on the count stays put.
  if (taken >= kFreeHints && !SpendCoin(kHintPrice, refusal)) return false;
  if (taken < kFreeHints) engine::Prefs::SetInt(kHintsTakenKey, taken + 1);
  return true;
}

}  // namespace quorl
