#include "tools/levelgen/script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/levelgen/live_board.h"

namespace quorl::levelgen {

std::string ScriptText(int level, const Search& s, int ropes, int deadEndDepth) {
  std::ostringstream out;
  char line[128];
  out << "# Level " << level << ": " << ropes << " ropes, solved by levelgen.\n";
  out << "# minimal-moves " << s.solutionDepth << "\n";
  out << "# states-within-3 " << s.StatesWithin(3, false) << "\n";
  out << "# dead-end-free-within " << deadEndDepth << "\n";
  out << "# moves " << MovesText(s.Path(s.solutionNode)) << "\n";
  int n = s.solutionNode;
  std::vector<int> chain;
  for (; n > 0; n = s.nodes[n].parent) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());
  double end = s.nodes[0].state.time;
  for (size_t k = 0; k < chain.size(); ++k) {
    const Node& node = s.nodes[chain[k]];
    MoveTimes t = TimesOf(s.nodes[node.parent].state.time);
    std::snprintf(line, sizeof line, "at %.4f tap-plug %d\nat %.4f tap-socket %d\n", t.plug, node.move.rope, t.socket,
                  node.move.socket);
    out << line;
    end = node.state.time;
  }
  std::snprintf(line, sizeof line, "# Keeps the run going through the well-done wait.\nat %.4f key-up W\n", end + 2.5);
  out << line;
  return out.str();
}

Record ReadRecord(const std::string& path) {
  Record r;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# minimal-moves ", 0) == 0) r.minimalMoves = std::atoi(line.c_str() + 16);
    if (line.rfind("# states-within-3 ", 0) == 0) r.statesWithin3 = std::atoi(line.c_str() + 18);
    if (line.rfind("# dead-end-free-within ", 0) == 0) r.deadEndDepth = std::atoi(line.c_str() + 23);
    if (line.rfind("# moves ", 0) == 0 && !ParseMoves(line.substr(8), &r.moves)) r.moves.clear();
    if (line.rfind("# Level ", 0) == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) r.ropes = std::atoi(line.c_str() + colon + 1);
    }
  }
  return r;
}

}  // namespace quorl::levelgen
