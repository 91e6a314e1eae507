// What a level asks of the player and what they made of it. Par is the level's proven
// minimal move count, as its solution script in the asset root records it
// (LevelSolutions/Level<n>.script, "# minimal-moves N"); the stars a count earns; the best
// count per level ("QL_BEST_<n>", 0 = not solved yet); the furthest level reached
// ("QL_FURTHEST"; all levels once it reaches kLevelCount). All in the preference store,
// main thread only.
#pragma once

#include <string>
#include <string_view>

namespace quorl::LevelGoals {

inline constexpr int kLevelCount = 29;
inline constexpr const char* kFurthestKey = "QL_FURTHEST";
inline constexpr int kParSlack = 2;  // two stars within par + 2

// "QL_BEST_<n>".
std::string BestKey(int level);
// The minimal move count a solution script's header records, or -1 when it has none.
int RecordedMinimalMoves(std::string_view scriptText);
// The level's par, or -1 when no proven count is recorded. Every reader of par asks here.
int Par(int level);
// 3 at par (or below), 2 within par + 2, else 1; 0 for a level not solved (moves <= 0).
// Without a known par a solve earns 1.
int Stars(int moves, int par);

int Best(int level);  // 0 = not solved yet
int StarsOf(int level);
int StarTotal();
// The furthest level reached: levels up to it are open. kLevelCount once all are solved.
int Furthest();
bool AllSolved();
bool IsOpen(int level);
// Whether finishing `level` now passes it for the first time (a reward is owed).
bool FirstPass(int level);

// A solve of `level` in `moves` (hints counted): keeps the lower count (the stars only rise)
// and moves the furthest level on past it. Call inside the batch that stores the next level.
void RecordSolve(int level, int moves);
// A skipped level counts as passed, with no stars.
void RecordSkip(int level);

}  // namespace quorl::LevelGoals
