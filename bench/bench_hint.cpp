// The hint's search (NextHint) on boards the player can reach: from each level's start, as the
// game builds it, walks of 8 to 30 random moves on the braid model (fixed seed), and the hint
// asked from where each walk ends. Prints per level the median and the worst time and states, the
// worst board's moves, and how many boards got no hint within the search's bounds; last,
// hint_worst_ms=X over every level. A hint past the tap's kHintFirstSeconds is one the game
// searches on for over the next frames. `--levels A-B` (default 0-28), `--walks N` (default 40).
// `--assets DIR`: the asset root (default the source tree's; the browser build's copy, run under
// node, is given the host's folder). `--follow`: walks of 4 to 12 moves instead, and from each end the hints followed
// on the model until every rope is free, their count set against the shortest solution found without the hint's bounds
// ("followed in the shortest distance: N of N"). `--from R:S,...` (with `--levels N`): that one board
// instead, searched without the hint's bounds, its states, time and lower bound at the start printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/headless_game.h"
#include "engine/core/float_mode.h"
#include "engine/core/lifecycle.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "game/board.h"
#include "game/board_state.h"
#include "game/plug_places_manager.h"

namespace {

using quorl::BoardMove;
using quorl::BraidState;

struct Walk {
  std::string moves;  // rope:socket, as levelgen's --from reads them
  BraidState end;
};

Walk RandomWalk(const BraidState& start, int sockets, int length, std::mt19937* rng) {
  Walk w{"", start};
  for (int k = 0; k < length; ++k) {
    const std::vector<BoardMove> moves = quorl::MovesOf(w.end, sockets);
    if (moves.empty()) break;
    const BoardMove m = moves[(*rng)() % moves.size()];  // the same walks from every standard library
    BraidState next = quorl::Play(w.end, m);
    if (next.solved()) continue;  // a walk that would free the last rope tries another move
    w.end = std::move(next);
    if (!w.moves.empty()) w.moves += ',';
    w.moves += std::to_string(m.rope);
    w.moves += ':';
    w.moves += std::to_string(m.socket);
  }
  return w;
}

// Follows the hints from the walk's end on the model; true when they free every rope in as many
// moves as the shortest solution found without the hint's bounds. Each hint's time goes to *ms.
bool Follow(const Walk& walk, int sockets, std::vector<double>* ms) {
  std::vector<BoardMove> shortest;
  if (!quorl::ShortestSolution(walk.end, sockets, 40, 5000000, &shortest)) {
    std::printf("  after %s: no solution within 40 moves\n", walk.moves.c_str());
    return false;
  }
  BraidState at = walk.end;
  size_t hints = 0;
  for (; hints <= shortest.size(); ++hints) {
    BoardMove move;
    quorl::SolveFigures f;
    const quorl::HintOutcome outcome = quorl::NextHint(at, sockets, &move, &f);
    ms->push_back(1000.0 * f.seconds);
    if (outcome == quorl::HintOutcome::Solved) break;
    if (outcome == quorl::HintOutcome::None) {
      std::printf("  after %s: no hint %zu moves from the end (shortest %zu)\n", walk.moves.c_str(), hints,
                  shortest.size());
      return false;
    }
    at = quorl::Play(at, move);
  }
  if (hints != shortest.size() || !at.solved())
    std::printf("  after %s: %zu hints, shortest %zu\n", walk.moves.c_str(), hints, shortest.size());
  return hints == shortest.size() && at.solved();
}

// The board after `moves` from `start`, searched without the hint's bounds.
bool OneBoard(const BraidState& start, int sockets, const std::string& moves) {
  BraidState at = start;
  for (size_t i = 0; i < moves.size();) {
    int rope = -1, socket = -1, used = 0;
    if (std::sscanf(moves.c_str() + i, "%d:%d%n", &rope, &socket, &used) != 2) {
      std::fprintf(stderr, "bench_hint: cannot read the moves at \"%s\"\n", moves.c_str() + i);
      return false;
    }
    const std::vector<BoardMove> legal = quorl::MovesOf(at, sockets);
    if (std::find(legal.begin(), legal.end(), BoardMove{rope, socket}) == legal.end()) {
      std::fprintf(stderr, "bench_hint: %d:%d is not a move there\n", rope, socket);
      return false;
    }
    at = quorl::Play(at, {rope, socket});
    i += static_cast<size_t>(used);
    if (i < moves.size() && moves[i] == ',') ++i;
  }
  std::vector<BoardMove> way;
  quorl::SolveFigures f;
  const bool found = quorl::ShortestSolution(at, sockets, 40, 20000000, &way, &f);
  std::printf("lower bound at the start %d; %s %zu moves; %ld states in %.1f ms\n", f.startBound,
              found ? "shortest" : "no solution within", found ? way.size() : size_t{40}, f.states, 1000.0 * f.seconds);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 0, last = 28, walks = 40;
  bool follow = false;
  std::string from, assets = QUORL_SOURCE_ASSETS;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--follow")) follow = true;
    else if (i + 1 < argc && !std::strcmp(argv[i], "--assets")) assets = argv[++i];
    else if (i + 1 < argc && !std::strcmp(argv[i], "--from")) from = argv[++i];
    else if (i + 1 < argc && !std::strcmp(argv[i], "--levels")) {
      const int read = std::sscanf(argv[++i], "%d-%d", &first, &last);
      if (read < 1) return 2;
      if (read == 1) last = first;
    } else if (i + 1 < argc && !std::strcmp(argv[i], "--walks")) walks = std::atoi(argv[++i]);
    else return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  engine::FlushSubnormalsToZero();
  engine::AppOptions options;
  options.headless = true;
  options.assets = assets;
  const std::string scratch = (std::filesystem::temp_directory_path() / "quorl-bench-hint").string();
  std::filesystem::create_directories(scratch);
  options.dataDir = scratch;
  engine::InitServices(options);
  engine::Prefs::Install(engine::PrefStore::OpenInMemory());
  engine::Log::SetConsoleEnabled(false);
  if (engine::Status setup = quorl::SetupGame(options); !setup) {
    std::fprintf(stderr, "bench_hint: %s\n", setup.message().c_str());
    return 1;
  }
  engine::Time::UseFixedClock(true);
  double worstMs = 0;
  std::string worstWhere;
  for (int level = first; level <= last; ++level) {
    std::string error;
    if (!quorl::headless::RestartOnLevel(level, &error)) {
      std::fprintf(stderr, "bench_hint: level %d: %s\n", level, error.c_str());
      return 1;
    }
    quorl::headless::RunFrames(120);  // play has begun, the ropes settle
    const int sockets = static_cast<int>(quorl::PlugPlacesManager::instance()->plugPlaces.size());
    const BraidState start = quorl::StateOf(quorl::Board::Capture());
    if (!from.empty()) {
      engine::ResetEngine();
      return OneBoard(start, sockets, from) ? 0 : 1;
    }
    std::mt19937 rng(1234u + static_cast<unsigned>(level));
    std::vector<double> ms;
    std::vector<long> states;
    int none = 0, followed = 0, late = 0;
    double levelWorst = -1;
    std::string levelWorstMoves;
    for (int w = 0; w < walks; ++w) {
      const Walk walk = RandomWalk(start, sockets, follow ? 4 + w % 9 : 8 + w % 23, &rng);
      BoardMove move;
      quorl::SolveFigures f;
      if (quorl::NextHint(walk.end, sockets, &move, &f) == quorl::HintOutcome::None) ++none;
      late += f.seconds > quorl::kHintFirstSeconds;
      ms.push_back(1000.0 * f.seconds);
      states.push_back(f.states);
      if (follow) followed += Follow(walk, sockets, &ms);
      if (1000.0 * f.seconds > levelWorst) {
        levelWorst = 1000.0 * f.seconds;
        levelWorstMoves = walk.moves;
      }
    }
    std::vector<double> sortedMs = ms;
    std::sort(sortedMs.begin(), sortedMs.end());
    std::sort(states.begin(), states.end());
    std::printf(
        "level %2d: median %.2f ms (%ld states), worst %.2f ms (%ld states) after %s; no hint %d of %d, past the "
        "tap's %.0f ms %d\n",
        level, sortedMs[sortedMs.size() / 2], states[states.size() / 2], sortedMs.back(), states.back(),
        levelWorstMoves.c_str(), none, walks, 1000 * quorl::kHintFirstSeconds, late);
    if (follow) std::printf("level %2d: followed in the shortest distance: %d of %d\n", level, followed, walks);
    if (levelWorst > worstMs) {
      worstMs = levelWorst;
      worstWhere = "level " + std::to_string(level) + " after " + levelWorstMoves;
    }
  }
  std::printf("worst board: %s\nhint_worst_ms=%.2f\n", worstWhere.c_str(), worstMs);
  engine::ResetEngine();
  return 0;
}
