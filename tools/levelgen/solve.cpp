#include <cstdio>

#include "game/board_state.h"
#include "tools/levelgen/commands.h"
#include "tools/levelgen/live_board.h"
#include "tools/levelgen/script.h"

namespace quorl::levelgen {
namespace {

// Plays `m` on the live board from `at` (which it must allow), adding the state reached.
bool Play(const Move& m, std::vector<BoardState>* line, std::string* error) {
  if (!IsMoveOf(line->back(), SocketCount(), m)) {
    *error = "move " + MovesText({m}) + " is not possible there";
    return false;
  }
  BoardState next;
  next.time = line->back().time;
  if (!PlayMove(m, &next, error)) return false;
  line->push_back(std::move(next));
  return true;
}

// The shortest solution over the true states (game/board_state.h), searched on the braid model
// from the board after `--from`; then it is played on the same live board, so the answer is
// checked by the physics (`played` is what was played there).
struct Solution {
  std::vector<Move> prefix, moves, played;
  std::vector<BoardState> line;  // every state from the level's start, the prefix's and the played moves'
  SolveFigures figures;
  bool found = false;
  bool replayed = false;  // the solution freed every rope on the real board
};

// The level's start and the board after `--from`, played on the live board into out->line.
bool PlayPrefix(const Options& o, Solution* out, std::string* error) {
  out->line.resize(1);
  if (!StartState(o.level, &out->line[0], error)) return false;
  // The prefix goes through the one reader of --from (the move-list fuzz harness's too).
  BoardState at = out->line[0];
  auto play = [out](const Move& m, BoardState* state, std::string* why) {
    if (!Play(m, &out->line, why)) return false;
    out->prefix.push_back(m);
    *state = out->line.back();
    return true;
  };
  return PlayMoves(o.from, SocketCount(), play, &at, error);
}

bool Find(const Options& o, Solution* out, std::string* error) {
  if (!PlayPrefix(o, out, error)) return false;
  std::vector<BoardMove> moves;
  out->found = ShortestSolution(StateOf(out->line.back().board), SocketCount(), kSearchMoves, kSearchStates, &moves,
                                &out->figures, kSearchKeyBytes);
  for (const BoardMove& m : moves) out->moves.push_back({m.rope, m.socket});
  // The solution itself is played on the live board: past the hint's bounds (a board far from
  // any solution) a hint may not come, while the search's own answer always can be checked.
  const size_t before = out->line.size();
  if (out->found && !PlayLine(out->moves, &out->line, error)) return false;
  out->played.assign(out->moves.begin(), out->moves.begin() + static_cast<long>(out->line.size() - before));
  out->replayed = out->found && out->line.back().solved();
  return true;
}

// The prefix and the solution as the game's script, on the live board's timeline.
bool WriteScript(const Options& o, const Solution& s, std::string* error) {
  std::vector<Move> all = s.prefix;
  all.insert(all.end(), s.played.begin(), s.played.end());
  const std::string text = ScriptOfLine({"Level " + std::to_string(o.level) + ": " + MovesText(s.prefix) +
                                         " then levelgen's solution " + MovesText(s.played)},
                                        all, s.line);
  std::FILE* f = std::fopen(o.script.c_str(), "w");
  if (!f || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) {
    *error = "cannot write " + o.script;
    return false;
  }
  return true;
}

}  // namespace

int Solve(const Options& o) {
  std::string error;
  Solution s;
  if (!Find(o, &s, &error) || (!o.script.empty() && !WriteScript(o, s, &error))) {
    std::fprintf(stderr, "level %d: %s\n", o.level, error.c_str());
    return 1;
  }
  if (o.json) {
    std::printf("{\"level\":%d,\"solved\":%s,\"minimalMoves\":%d,\"moves\":[", o.level, s.found ? "true" : "false",
                s.found ? static_cast<int>(s.moves.size()) : -1);
    for (size_t i = 0; i < s.moves.size(); ++i)
      std::printf("%s{\"rope\":%d,\"socket\":%d}", i ? "," : "", s.moves[i].rope, s.moves[i].socket);
    std::printf("],\"statesExplored\":%ld,\"seconds\":%.3f,\"replayed\":%s,\"played\":\"%s\"}\n", s.figures.states,
                s.figures.seconds, s.replayed ? "true" : "false", MovesText(s.played).c_str());
  } else if (!s.found) {
    std::printf("level %d: no solution within %d moves (%ld states explored)\n", o.level, kSearchMoves,
                s.figures.states);
  } else {
    std::printf("level %d: shortest solution %zu moves: %s\n", o.level, s.moves.size(), MovesText(s.moves).c_str());
    std::printf("states explored %ld in %.6f s (%.0f states/s)\n", s.figures.states, s.figures.seconds,
                s.figures.seconds > 0 ? static_cast<double>(s.figures.states) / s.figures.seconds : 0.0);
    if (s.replayed) std::printf("on the real board it frees every rope\n");
    else std::printf("on the real board it did NOT free every rope: %s\n", MovesText(s.played).c_str());
  }
  return s.found && s.replayed ? 0 : 1;
}

// The game's own hint (NextHint) from the board after `--from`, so both give the same move.
int Hint(const Options& o) {
  std::string error;
  Solution s;
  if (!PlayPrefix(o, &s, &error)) {
    std::fprintf(stderr, "level %d: %s\n", o.level, error.c_str());
    return 1;
  }
  BoardMove move;
  switch (NextHint(StateOf(s.line.back().board), SocketCount(), &move)) {
    case HintOutcome::None: std::printf("no hint within %d moves and %ld states\n", kHintMoves, kHintStates); return 1;
    case HintOutcome::Solved: std::printf("solved\n"); return 0;
    case HintOutcome::Move: std::printf("%s\n", MovesText({{move.rope, move.socket}}).c_str()); return 0;
  }
  return 1;
}

}  // namespace quorl::levelgen
