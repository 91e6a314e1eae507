/*
 * Turns a played line of moves into a timed tap script, and reads the figures back out of such a
 * script's comment lines. Both sides must agree on the header wording, which for a proven level
 * comes from ProofHeader.
 */
#include "tools/levelgen/script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "persist/level_goals.h"
#include "tools/levelgen/live_board.h"

namespace quorl::levelgen {

std::string ScriptOfLine(const std::vector<std::string>& header, const std::vector<Move>& moves,
                         const std::vector<BoardState>& line) {
  std::string text;
  for (const std::string& h : header) text += "# " + h + "\n";
  char buf[128];
  // `line` holds one state more than there are moves played: four states give three pairs of taps.
  // It must not be empty, as the closing line reads its last state.
  for (size_t k = 0; k < moves.size() && k + 1 < line.size(); ++k) {
    const MoveTimes t = TimesOf(line[k].time);
    std::snprintf(buf, sizeof buf, "at %.4f tap-plug %d\nat %.4f tap-socket %d\n", t.plug, moves[k].rope, t.socket,
                  moves[k].socket);
    text += buf;
  }
  std::snprintf(buf, sizeof buf, "# Keeps the run going through the well-done wait.\nat %.4f key-up W\n",
                line.back().time + 2.5);
  return text + buf;
}

// A file that cannot be opened yields no lines, so the record keeps its defaults.
Record ReadRecord(const std::string& path) {
  Record r;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The game reads par from the same line (persist/level_goals.h).
    if (const int moves = LevelGoals::RecordedMinimalMoves(line); moves > 0) r.minimalMoves = moves;
    if (line.rfind("# states-within-3 ", 0) == 0) r.statesWithin3 = std::atoi(line.c_str() + 18);
    if (line.rfind("# worst-within-3 ", 0) == 0) r.worstWithin3 = std::atoi(line.c_str() + 17);
    // ParseMoves appends as it goes, so "1:2,x" would leave 1:2 behind without the clear.
    if (line.rfind("# moves ", 0) == 0 && !ParseMoves(line.substr(8), &r.moves)) r.moves.clear();
    if (line.rfind("# Level ", 0) == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) r.ropes = std::atoi(line.c_str() + colon + 1);
    }
  }
  return r;
}

}  // namespace quorl::levelgen
