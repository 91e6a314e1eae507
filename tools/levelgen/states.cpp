// `levelgen states`: the evidence that a board's key (game/board_state.h) is its state. Random
// move sequences are played on the real board from each level's start; every move is recorded
// with the key before it and the ropes it freed. Boards met with the same key must give the same
// frees for the same next move, and the braid model's prediction of each move is checked against
// the physics. Keyed by sockets alone, the same boards disagree: the figure shows what the key adds.
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "game/board_state.h"
#include "tools/levelgen/commands.h"
#include "tools/levelgen/live_board.h"
#include "tools/levelgen/pool.h"
#include "tools/levelgen/script.h"

namespace quorl::levelgen {
namespace {

struct Seen {
  std::string before, after, modelAfter;
  std::string freed, modelFreed;
};

std::string Freed(const BoardState& before, const BoardState& after) {
  std::string f;
  for (size_t r = 0; r < after.board.ropes.size(); ++r)
    if (after.board.ropes[r].gone && !before.board.ropes[r].gone) f += std::to_string(r);
  return f;
}

struct Tally {
  long groups = 0, agree = 0;  // (board, move) pairs met more than once, and those whose frees agree
};

Tally Agreement(const std::map<std::string, std::vector<const Seen*>>& byBoardAndMove) {
  Tally t;
  for (const auto& [k, seen] : byBoardAndMove) {
    if (seen.size() < 2) continue;
    ++t.groups;
    bool same = true;
    for (const Seen* s : seen) same = same && s->freed == seen.front()->freed;
    t.agree += same ? 1 : 0;
  }
  return t;
}

std::vector<int> LevelsOf(const Options& o) {
  std::vector<int> levels;
  std::stringstream ss(o.levels.empty() ? "0,5,13,20,27,28" : o.levels);
  std::string item;
  int l = 0;
  while (std::getline(ss, item, ','))
    if (ParseInt(item, 0, 1000000, &l)) levels.push_back(l);
  return levels;
}

}  // namespace

int States(const Options& o) {
  const int sequences = o.sequences > 0 ? o.sequences : 170;
  const int length = o.moves > 0 ? o.moves : 6;
  std::mt19937 rng(o.seed);
  std::vector<Seen> all;
  std::vector<std::string> disagreements;
  long played = 0, modelRight = 0;
  for (int level : LevelsOf(o)) {
    std::string error;
    BoardState start;
    if (!StartState(level, &start, &error)) {
      std::fprintf(stderr, "level %d: %s\n", level, error.c_str());
      return 1;
    }
    Pool pool(level, Jobs(o));
    std::vector<BoardState> now(sequences, start);
    std::vector<std::vector<Move>> path(sequences);
    std::vector<int> sequenceOf;
    for (int step = 0; step < length; ++step) {
      std::vector<Task> tasks;
      std::vector<const BoardState*> from;
      sequenceOf.clear();
      for (int i = 0; i < sequences; ++i) {
        if (now[i].solved()) continue;
        const std::vector<Move> moves = pool.MovesOf(now[i]);
        const Move m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
        tasks.push_back({static_cast<int>(from.size()), {m}});
        sequenceOf.push_back(i);
        from.push_back(&now[i]);
      }
      std::vector<BoardState> after;
      if (tasks.empty()) break;
      if (!pool.Run(tasks, from, &after, &error)) {
        std::fprintf(stderr, "level %d: %s\n", level, error.c_str());
        return 1;
      }
      for (size_t k = 0; k < tasks.size(); ++k) {
        const BoardState& b = *from[tasks[k].node];
        const Move& m = tasks[k].moves.front();
        Seen s;
        s.before = std::to_string(level) + "/" + b.key();
        s.after = after[k].key();
        s.freed = Freed(b, after[k]);
        std::vector<int> freed;
        const BraidState predicted = Play(StateOf(b.board), {m.rope, m.socket}, &freed);
        s.modelAfter = predicted.Key();
        for (int r : freed) s.modelFreed += std::to_string(r);
        s.before.push_back(' ');
        s.before += MovesText({m});
        ++played;
        if (s.modelAfter == s.after) {
          ++modelRight;
        } else if (disagreements.size() < 20) {
          disagreements.push_back(s.before + " -> " + s.after + " (model " + s.modelAfter + ") after " +
                                  MovesText(path[sequenceOf[k]]));
        }
        all.push_back(std::move(s));
        path[sequenceOf[k]].push_back(m);
      }
      int k = 0;
      for (int i = 0; i < sequences; ++i)
        if (!now[i].solved()) now[i] = std::move(after[k++]);
    }
    std::fprintf(stderr, "level %d: %d sequences played\n", level, sequences);
  }
  std::map<std::string, std::vector<const Seen*>> byKey, bySockets;
  for (const Seen& s : all) {
    byKey[s.before].push_back(&s);
    const size_t bar = s.before.find('|'), space = s.before.rfind(' ');
    bySockets[s.before.substr(0, bar) + s.before.substr(space)].push_back(&s);
  }
  const Tally keyed = Agreement(byKey), socketsOnly = Agreement(bySockets);
  std::printf("%ld moves in %zu sequences of up to %d moves\n", played,
              static_cast<size_t>(sequences) * LevelsOf(o).size(), length);
  std::printf("same key, same move: the same frees in %ld of %ld\n", keyed.agree, keyed.groups);
  std::printf("same sockets only, same move: the same frees in %ld of %ld\n", socketsOnly.agree, socketsOnly.groups);
  std::printf("the braid model predicts the physics' next key in %ld of %ld moves\n", modelRight, played);
  for (const std::string& d : disagreements) std::printf("  %s\n", d.c_str());
  // The detour of level 0 ends with its plugs where the stored solution seats them, still crossed.
  std::string error;
  BoardState start, detour, solved;
  std::vector<Move> detourMoves;
  ParseMoves("1:5,1:3,0:4,0:0,1:1", &detourMoves);
  if (!StartState(0, &start, &error) || !Expand(0, start, detourMoves, &detour, &error) ||
      !Expand(0, start, ReadRecord(ScriptPath(o, 0)).moves, &solved, &error)) {
    std::fprintf(stderr, "level 0: %s\n", error.c_str());
    return 1;
  }
  std::printf("level 0 after %s: %s; after the stored solution %s: %s\n", MovesText(detourMoves).c_str(),
              detour.key().c_str(), MovesText(ReadRecord(ScriptPath(o, 0)).moves).c_str(), solved.key().c_str());
  return keyed.agree == keyed.groups && detour.key() != solved.key() ? 0 : 1;
}

}  // namespace quorl::levelgen
