/*
 * Keeps the fewest moves per level and the furthest level reached in the preference store, and
 * rates solves with stars. Stars are not stored: they are worked out from the best count and the
 * par read from the level's solution script. RecordSolve and RecordSkip both advance progress
 * through PassLevel, which never lowers it.
 */
#include "persist/level_goals.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "persist/kel_game_utilities.h"

namespace quorl::LevelGoals {
namespace {

constexpr std::string_view kMinimalMovesLine = "# minimal-moves ";

void PassLevel(int level) {
  if (level + 1 > Furthest()) engine::Prefs::SetInt(kFurthestKey, std::min(level + 1, kLevelCount));
}

}  // namespace

std::string BestKey(int level) { return "QL_BEST_" + std::to_string(level); }

int RecordedMinimalMoves(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.starts_with(kMinimalMovesLine)) {
      line.remove_prefix(kMinimalMovesLine.size());
      int moves = -1;
      auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), moves);
      // The first matching line decides, even when its number is bad. Text after the digits is
      // ignored, so "12 x" gives 12, while zero, a negative or an overflowing number gives -1.
      return ec == std::errc() && moves > 0 ? moves : -1;
    }
    at = end + 1;
  }
  return -1;
}

int Par(int level) {
  // The scripts do not change while the game runs; each is read once.
  static std::map<int, int> known;
  if (auto it = known.find(level); it != known.end()) return it->second;
  const std::string path =
      engine::Files::JoinPath(engine::Folders::AssetRoot(), "LevelSolutions/Level" + std::to_string(level) + ".script");
  engine::Result<std::string> text = engine::Files::ReadText(path);
  const int par = text ? RecordedMinimalMoves(*text) : -1;
  // A script that is missing or has no count is remembered as -1 too, so it is not looked for
  // again.
  known[level] = par;
  return par;
}

int Stars(int moves, int par) {
  if (moves <= 0) return 0;
  // Without a known par, a solve still earns one star.
  if (par <= 0) return 1;
  if (moves <= par) return 3;
  return moves <= par + kParSlack ? 2 : 1;
}

int Best(int level) { return std::max(0, engine::Prefs::GetInt(BestKey(level), 0)); }
int StarsOf(int level) { return Stars(Best(level), Par(level)); }

int StarTotal() {
  int total = 0;
  for (int level = 0; level < kLevelCount; ++level) total += StarsOf(level);
  return total;
}

int Furthest() {
  // A profile from before the map knows only the level it is on.
  const int stored = std::max(engine::Prefs::GetInt(kFurthestKey, 0), KelGameUtilities::LevelCurrent());
  return std::clamp(stored, 0, kLevelCount);
}

bool AllSolved() { return Furthest() >= kLevelCount; }
bool IsOpen(int level) { return level >= 0 && level < kLevelCount && level <= Furthest(); }
// Ask this before RecordSolve or RecordSkip: passing level 4 raises the furthest level to 5, and
// the answer for 4 is then false.
bool FirstPass(int level) { return level >= Furthest(); }

void RecordSolve(int level, int moves) {
  const int best = Best(level);
  // A best of 0 means no solve is recorded, so the first positive count is taken whatever its
  // size.
  if (moves > 0 && (best == 0 || moves < best)) engine::Prefs::SetInt(BestKey(level), moves);
  PassLevel(level);
}

void RecordSkip(int level) { PassLevel(level); }

}  // namespace quorl::LevelGoals
