// The level tool on the real board: the game scene, rope solver and tangle checkers of play,
// headless. A state is restored on a freshly loaded level by Board::Apply, so every move is
// played by the real physics from where its path left the board. A move lifts a plug, seats it in
// an empty socket half a second later and lets the ropes settle until the checkers have decided:
// no rope is being reeled in and nothing has moved for half a second.
#pragma once

#include <string>
#include <vector>

#include "tools/levelgen/state.h"

namespace quorl::levelgen {

constexpr int kLiftFrames = 30;  // tap-plug to tap-socket: 0.5 s
// How far the searches over the true states look: moves, distinct states and their records'
// bytes (several searches run at once in the proofs).
constexpr int kSearchMoves = 40;
constexpr long kSearchStates = 3000000;
constexpr long kSearchKeyBytes = 512L << 20;

int SocketCount();  // the loaded board's

// Scene 0 afresh with level `level` stored as the current one: the game loads it at start.
bool LoadGame(int level, std::string* error);

// Whether the loaded game loads level `level` at all (below its _maxLevel); false with *error.
bool LevelInRange(int level, std::string* error);

// The script's two taps of a move; `at` is the state's time, the taps fall in the next frames.
struct MoveTimes {
  double plug, socket;
};
MoveTimes TimesOf(double at);

// Plays one move from the board as it stands; *out (its time the state's it left) becomes the
// state once the checkers have decided.
bool PlayMove(const Move& m, BoardState* out, std::string* error);

// The level's own start, played from the beginning as the game does: the first state. A level the
// game would refuse (out of its range, or a text it cannot build) is an error.
bool StartState(int level, BoardState* out, std::string* error);

// Restores `from` on a fresh board of `level` and plays `moves` there, one after another, until
// the board is solved; a move that the board no longer allows (its rope gone, its socket taken)
// ends the sequence early.
bool Expand(int level, const BoardState& from, const std::vector<Move>& moves, BoardState* out, std::string* error);

// Plays `moves` one after another on the live board from line->back(), adding each board reached;
// stops early where the board is solved or no longer allows the next move.
bool PlayLine(const std::vector<Move>& moves, std::vector<BoardState>* line, std::string* error);

// Plays the hint (NextHint of game/board_state.h, the game's own, from the board as it is) again and again on the live
// board from line->back(), adding each board reached and each move played, until the board is solved or `maxMoves` are
// played. False only on a failure; whether it solved is line->back().solved().
bool FollowHints(int maxMoves, std::vector<BoardState>* line, std::vector<Move>* played, std::string* error);

}  // namespace quorl::levelgen
