// Solutions as scripts: the shortest solution of a level as the game's script of taps, with a
// header that records what its proof found (proof.h).
#pragma once

#include <string>
#include <vector>

#include "tools/levelgen/state.h"

namespace quorl::levelgen {

struct Record {
  int minimalMoves = -1;
  int ropes = 0;
  int statesWithin3 = -1;
  int worstWithin3 = -1;    // the worst distance to a solution from a board within 3 moves
  std::vector<Move> moves;  // the recorded solution
};

// A script of `moves` played from line[0], where line[k] is the board before moves[k] (its time
// places the taps), with `header` lines (without their "# ") first.
std::string ScriptOfLine(const std::vector<std::string>& header, const std::vector<Move>& moves,
                         const std::vector<BoardState>& line);
Record ReadRecord(const std::string& path);

}  // namespace quorl::levelgen
