// Solutions as scripts: the shortest solution of a level as the game's script of taps, with a
// header that records what its proof found.
#pragma once

#include <string>
#include <vector>

#include "tools/levelgen/search.h"

namespace quorl::levelgen {

struct Record {
  int minimalMoves = -1;
  int ropes = 0;
  int statesWithin3 = -1;
  int deadEndDepth = -1;
  std::vector<Move> moves;  // the recorded solution
};

std::string ScriptText(int level, const Search& s, int ropes, int deadEndDepth);
Record ReadRecord(const std::string& path);

}  // namespace quorl::levelgen
