#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/headless_game.h"
#include "check/rod_checker.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "game/board_state.h"
#include "game/plug_places_manager.h"
#include "game/quorl_game.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "levels/levels_manager.h"
#include "tools/levelgen/commands.h"
#include "tools/levelgen/live_board.h"
#include "tools/levelgen/pair.h"
#include "tools/levelgen/proof.h"
#include "tools/levelgen/script.h"

namespace quorl::levelgen {
namespace {

namespace fs = std::filesystem;
using headless::RunFrames;

// Builds a tangle the way an author does in the editor: seat the ropes one per socket, move plugs
// with the tangle tests off, let the ropes settle, save through SaveCurMeshState.
bool Author(const Options& o, const std::vector<Move>& moves, std::string* error) {
  if (!LoadGame(0, error)) return false;
  QuorlGame* game = QuorlGame::instance();
  RopeManager* roster = RopeManager::instance();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  if (o.ropes > static_cast<int>(roster->ropePref.size()) || o.ropes > SocketCount()) {
    *error = "the board has " + std::to_string(roster->ropePref.size()) + " rope templates and " +
             std::to_string(SocketCount()) + " sockets";
    return false;
  }
  RunFrames(35);
  game->EditorMode();
  while (roster->ropes().size() > 1) {
    roster->RemoveRope();
    RunFrames(1);
  }
  while (static_cast<int>(roster->ropes().size()) < o.ropes) roster->AddRope();
  game->ResetOriginRopes();
  for (const auto& r : roster->ropes()) {
    r->ResetRopeLength();
    if (r->rodChecker) r->rodChecker->isCheckFree(false);
  }
  RunFrames(180);
  for (const Move& m : moves) {
    Rope* rope = roster->ropes()[m.rope].get();
    game->OnRodPluggerClicked(rope->rodPlugger.get());
    RunFrames(21);
    game->OnPlugSlotClicked(sockets->plugPlaces[m.socket].get());
    RunFrames(90);
  }
  RunFrames(180);
  if (!LevelsManager::instance()->SaveCurMeshState(o.level)) {
    *error = "the level could not be saved";
    return false;
  }
  return true;
}

// Random plug moves for the tangle: each to an empty socket, never straight back.
std::vector<Move> Scramble(int ropes, int sockets, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> socketOf(ropes);
  for (int i = 0; i < ropes; ++i) socketOf[i] = i;
  std::vector<Move> moves;
  int last = -1;
  while (static_cast<int>(moves.size()) < count) {
    int rope = static_cast<int>(rng() % ropes);
    if (rope == last && ropes > 1) continue;
    std::vector<int> empty;
    for (int s = 0; s < sockets; ++s)
      if (std::find(socketOf.begin(), socketOf.end(), s) == socketOf.end()) empty.push_back(s);
    if (empty.empty()) break;
    int s = empty[rng() % empty.size()];
    socketOf[rope] = s;
    moves.push_back({rope, s});
    last = rope;
  }
  return moves;
}

bool SameStartAsAnother(const Options& o) {
  // Two levels start alike when their ropes sit in the same sockets: the shape follows from the
  // moves, and a different set of sockets is what a player sees first.
  auto sockets = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    Level l;
    std::vector<int> out;
    if (!engine::FromJson(ss.str(), l)) return out;
    for (const LevelRod& r : l._levelRod) out.push_back(r._pluggerIndex);
    return out;
  };
  const std::vector<int> mine = sockets(LevelPath(o, o.level));
  for (int other = 0; other < 64; ++other) {
    if (other == o.level) continue;
    const std::string path = LevelPath(o, other);
    if (!engine::Files::Exists(path)) continue;
    if (sockets(path) == mine) return true;
  }
  return false;
}

// A folder the results can be written to, made when missing: a make that could not keep what it
// proves says so before the proof.
bool Writable(const std::string& folder, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && ::access(folder.c_str(), W_OK) != 0) ec.assign(errno, std::generic_category());
  if (ec) *error = "cannot write to " + folder + ": " + ec.message();
  return !ec;
}

// The asset root copied into the run's scratch folder, the game's resources read from there.
bool Stage(const Options& o, Options* staged, std::string* error) {
  staged->assets = ScratchDir() + "/assets";
  std::error_code ec;
  fs::remove_all(staged->assets, ec);
  fs::copy(o.assets, staged->assets, fs::copy_options::recursive, ec);
  if (ec) {
    *error = "cannot copy " + o.assets + " to " + staged->assets + ": " + ec.message();
    return false;
  }
  engine::Folders::SetAssetRoot(staged->assets);
  engine::Resources::Init(staged->assets);
  return true;
}

}  // namespace

int Make(const Options& o) {
  std::string error;
  std::vector<Move> moves;
  if (o.scramble.empty()) {
    moves = Scramble(o.ropes, 6, o.scrambleMoves > 0 ? o.scrambleMoves : o.moves + 2, o.seed);
  } else if (!ParseMoves(o.scramble, &moves)) {
    std::fprintf(stderr, "--scramble wants ROPE:SOCKET,...\n");
    return 2;
  }
  std::vector<int> socketOf(o.ropes);
  for (int i = 0; i < o.ropes; ++i) socketOf[i] = i;
  for (const Move& m : moves) {
    if (m.rope >= o.ropes || m.socket >= 6 || std::find(socketOf.begin(), socketOf.end(), m.socket) != socketOf.end()) {
      std::fprintf(stderr, "scramble move %d:%d is not possible\n", m.rope, m.socket);
      return 2;
    }
    socketOf[m.rope] = m.socket;
  }
  // Authored and proven on a copy: the shipped level and solution change only together, and only
  // once the proof has passed.
  Options staged = o;
  if (!Writable(LevelsDir(o), &error) || !Writable(SolutionsDir(o), &error) || !Stage(o, &staged, &error) ||
      !LoadGame(0, &error) || !LevelInRange(o.level, &error)) {
    std::fprintf(stderr, "level %d: %s\n", o.level, error.c_str());
    return 1;
  }
  auto refuse = [&](const std::string& why) {
    std::printf("level %d (seed %u, scramble %s) rejected: %s\n", o.level, o.seed, MovesText(moves).c_str(),
                why.c_str());
    return 3;
  };
  if (!Author(staged, moves, &error)) return refuse(error);
  engine::Resources::Init(engine::Folders::AssetRoot());  // the resource store sees the new text
  if (SameStartAsAnother(staged)) return refuse("another level starts with the ropes in the same sockets");
  BoardState start;
  if (!StartState(o.level, &start, &error)) return refuse(error);
  if (start.ropesLeft() < o.ropes) return refuse("a rope is free at the start");
  Proof p;
  Prove(StateOf(start.board), SocketCount(), 3, Jobs(o), &p);
  if (!p.solved) return refuse("no solution found");
  if (static_cast<int>(p.solution.size()) < o.moves)
    return refuse("the shortest solution has " + std::to_string(p.solution.size()) + " moves");
  if (o.level > 3 && SolvedByAnchorOrder(StateOf(start.board), SocketCount()))
    return refuse("it is solved by putting the plugs in anchor order");
  if (p.worst < 0) return refuse("a board within 3 moves has no solution within the search's reach");
  std::vector<BoardState> line{start};
  if (!PlayLine(p.solution, &line, &error)) return refuse(error);
  if (!line.back().solved()) return refuse("its shortest solution does not free every rope on the real board");
  MadePair pair;
  pair.level = o.level;
  pair.solution = ScriptOfLine(ProofHeader(o.level, o.ropes, p), p.solution, line);
  engine::Result<std::string> made = engine::Files::ReadText(LevelPath(staged, o.level));
  if (made) pair.levelText = *made;
  if (!made || !ReplacePair(o, pair, &error)) {
    std::fprintf(stderr, "level %d: proven, but not written: %s\n", o.level,
                 made ? error.c_str() : made.message().c_str());
    return 1;
  }
  std::printf(
      "level %d made (seed %u): %d ropes, shortest %zu moves %s, worst within 3 moves %d, %d states within 3 "
      "moves, %ld explored\n",
      o.level, o.seed, o.ropes, p.solution.size(), MovesText(p.solution).c_str(), p.worst, p.statesWithin,
      p.statesExplored);
  return 0;
}

}  // namespace quorl::levelgen
