#include "tools/levelgen/live_board.h"

#include <algorithm>
#include <cmath>

#include "app/headless_game.h"
#include "engine/core/game_object.h"
#include "engine/render/rope_tube_renderer.h"
#include "engine/rope/rope_components.h"
#include "engine/time/time.h"
#include "game/board_state.h"
#include "game/plug_places_manager.h"
#include "game/quorl_game.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "levels/levels_manager.h"

namespace quorl::levelgen {
namespace {

using headless::kFrame;
using headless::RunFrames;
constexpr int kMinSettleFrames = 90;    // after the seat, at least 1.5 s
constexpr int kQuietFrames = 30;        // nothing moving for 0.5 s: the checkers have decided
constexpr int kMaxSettleFrames = 360;   // a board that never calms down is taken as it is after 6 s
constexpr float kQuietSpeed = 0.3f;     // world units a second: what is left is a slow sway
constexpr double kFirstMoveTime = 1.5;  // play starts at 0.5 s; the first move a second later

std::vector<Rope*> Ropes() {
  std::vector<Rope*> out;
  if (RopeManager* roster = RopeManager::instance())
    for (const auto& r : roster->ropes()) out.push_back(r.get());
  return out;
}

// Nobody looks at a searched board: its ropes' tubes are not built (they only draw; the
// checkers read the particles).
void StopDrawingRopes() {
  for (Rope* r : Ropes())
    if (r)
      if (auto* tube = r->GetComponent<engine::RopeTubeRenderer>()) tube->setEnabled(false);
}

float FastestParticle() {
  float fastest = 0;
  engine::RopeParticleState particles;
  for (Rope* r : Ropes()) {
    if (!r || r->isFree || !r->gameObject()->activeInHierarchy() || !r->simRope) continue;
    if (!r->simRope->ReadParticles(particles)) continue;
    for (const engine::Vec4& v : particles.velocities) fastest = std::max(fastest, v.xyz().Length());
  }
  return fastest;
}

bool AnyRopeFreeing() {
  for (Rope* r : Ropes())
    if (r && r->isFree && r->gameObject()->activeInHierarchy()) return true;
  return false;
}

BoardState Capture() { return {Board::Capture(), engine::Time::time()}; }

}  // namespace

int SocketCount() {
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  return sockets ? static_cast<int>(sockets->plugPlaces.size()) : 0;
}

bool LoadGame(int level, std::string* error) {
  engine::Time::UseFixedClock(true);
  if (!headless::RestartOnLevel(level, error)) return false;
  if (!QuorlGame::instance() || !RopeManager::instance() || !PlugPlacesManager::instance() ||
      !LevelsManager::instance()) {
    *error = "the game scene lacks its managers";
    return false;
  }
  RunFrames(1);  // the first frame starts the scene: the level loads
  StopDrawingRopes();
  return true;
}

MoveTimes TimesOf(double at) { return {at + 0.5 * kFrame, at + 0.5 * kFrame + kLiftFrames * kFrame}; }

bool PlayMove(const Move& m, BoardState* out, std::string* error) {
  const double start = engine::Time::time();
  const MoveTimes t = TimesOf(start);
  std::vector<engine::ScriptCommand> commands(2);
  commands[0].verb = "tap-plug";
  commands[0].index = m.rope;
  commands[0].time = t.plug;
  commands[1].verb = "tap-socket";
  commands[1].index = m.socket;
  commands[1].time = t.socket;
  engine::ScriptPlayer player(commands);
  RunFrames(kLiftFrames + 1, &player, error);
  int settled = 0, quiet = 0;
  while (settled < kMaxSettleFrames) {
    RunFrames(6, &player, error);
    settled += 6;
    if (settled < kMinSettleFrames - kQuietFrames) continue;
    quiet = (!AnyRopeFreeing() && FastestParticle() < kQuietSpeed) ? quiet + 6 : 0;
    if (settled >= kMinSettleFrames && quiet >= kQuietFrames) break;
  }
  if (!error->empty()) return false;
  BoardState b = Capture();
  b.time = out->time + (engine::Time::time() - start);  // on the timeline of the level's run
  *out = std::move(b);
  return true;
}

bool LevelInRange(int level, std::string* error) {
  const int count = LevelsManager::maxLevel();
  if (level < count) return true;
  *error = "the game has levels 0 to " + std::to_string(count - 1) + " (_maxLevel " + std::to_string(count) +
           " in its scene): it would never load level " + std::to_string(level);
  return false;
}

bool StartState(int level, BoardState* out, std::string* error) {
  if (!LoadGame(level, error) || !LevelInRange(level, error)) return false;
  // The game loads a lower level in place of one it refuses: that board is not this level's.
  Level text;
  if (std::string why = LevelsManager::instance()->CheckLevel(level, &text); !why.empty()) {
    *error = "the level text cannot be loaded: " + why;
    return false;
  }
  RunFrames(static_cast<int>(std::lround(kFirstMoveTime / kFrame)) - 1);
  if (!QuorlGame::instance()->isPlayable()) {
    *error = "play has not started by " + std::to_string(kFirstMoveTime) + " s";
    return false;
  }
  *out = Capture();
  return true;
}

bool Expand(int level, const BoardState& from, const std::vector<Move>& moves, BoardState* out, std::string* error) {
  if (!LoadGame(level, error)) return false;
  RunFrames(35);  // past the main menu's start of play
  if (!Board::Apply(from.board, error)) return false;
  *out = from;
  for (const Move& m : moves) {
    if (out->solved()) break;
    if (!IsMoveOf(*out, SocketCount(), m)) break;
    BoardState next;
    next.time = out->time;
    if (!PlayMove(m, &next, error)) return false;
    *out = std::move(next);
  }
  return true;
}

bool PlayLine(const std::vector<Move>& moves, std::vector<BoardState>* line, std::string* error) {
  for (const Move& m : moves) {
    if (line->back().solved() || !IsMoveOf(line->back(), SocketCount(), m)) return true;
    BoardState next;
    next.time = line->back().time;
    if (!PlayMove(m, &next, error)) return false;
    line->push_back(std::move(next));
  }
  return true;
}

bool FollowHints(int maxMoves, std::vector<BoardState>* line, std::vector<Move>* played, std::string* error) {
  for (int k = 0; k < maxMoves && !line->back().solved(); ++k) {
    BoardMove hint;
    if (NextHint(StateOf(line->back().board), SocketCount(), &hint) != HintOutcome::Move) return true;
    const Move m{hint.rope, hint.socket};
    BoardState next;
    next.time = line->back().time;
    if (!PlayMove(m, &next, error)) return false;
    line->push_back(std::move(next));
    played->push_back(m);
  }
  return true;
}

}  // namespace quorl::levelgen
