// The level authoring tool: builds a level on the live board, headless, the way an
// author does in the editor, and writes its scripted solution.
//
//   level_author --level 2 --ropes 3 --move 0:3 --move 2:4 [--assets DIR] [--settle 3]
//                [--solution FILE]
//
// It seats the ropes one per socket, moves plugs through the controller's own tap
// operations in editor mode (rope R to socket S, in the order given), lets the ropes
// settle and saves the board through SaveCurMeshState. Then it loads the saved level
// afresh, checks that no rope is free at the start, and plays the moves back in
// reverse through the script targets (tap-plug, tap-socket) until every rope is free,
// skipping moves of ropes that came free on the way; the taps it used are the solution.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "check/rod_checker.h"
#include "engine/app/app.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/quorl_game.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "levels/levels_manager.h"
#include "persist/kel_game_utilities.h"

namespace {

using namespace quorl;

constexpr double kFrame = 1.0 / 60.0;

struct Move {
  int rope = 0;
  int socket = 0;
};

struct Options {
  int level = -1;
  int ropes = 0;
  std::vector<Move> moves;
  std::string assets;
  std::string solution;
  double settle = 3.0;      // seconds before the first move and after the last
  double moveSettle = 1.5;  // seconds after each move
  bool verbose = false;     // the game's log on the console
  std::string dump;         // where to write the board as it is when the solution ends
};

const char* kUsage =
    "usage: level_author --level N --ropes K --move R:S [--move R:S ...] [--assets DIR]\n"
    "                    [--settle SECONDS] [--solution FILE] [--verbose]\n";

bool ParseInt(const std::string& text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

bool Parse(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = a + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--level" || a == "--ropes") {
      if (!value(&v)) return false;
      int n = 0;
      if (!ParseInt(v, &n) || n < 0) {
        *error = a + ": not a number: " + v;
        return false;
      }
      (a == "--level" ? o->level : o->ropes) = n;
    } else if (a == "--move") {
      if (!value(&v)) return false;
      size_t colon = v.find(':');
      Move m;
      if (colon == std::string::npos || !ParseInt(v.substr(0, colon), &m.rope) ||
          !ParseInt(v.substr(colon + 1), &m.socket)) {
        *error = "--move wants ROPE:SOCKET, not " + v;
        return false;
      }
      o->moves.push_back(m);
    } else if (a == "--assets") {
      if (!value(&o->assets)) return false;
    } else if (a == "--solution") {
      if (!value(&o->solution)) return false;
    } else if (a == "--dump") {
      if (!value(&o->dump)) return false;
    } else if (a == "--verbose") {
      o->verbose = true;
    } else if (a == "--settle") {
      if (!value(&v)) return false;
      o->settle = std::atof(v.c_str());
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  if (o->level < 0 || o->ropes < 1) {
    *error = "--level and --ropes are needed";
    return false;
  }
  return true;
}

void RunSeconds(double seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  for (int i = 0; i < frames; ++i) engine::RunOneFrame(kFrame);
}

void RunUntil(double time) {
  while (engine::Time::time() + 1e-6 < time) engine::RunOneFrame(kFrame);
}

bool LoadGameScene(std::string* error) {
  engine::ResetEngine();
  engine::Time::UseFixedClock(true);
  if (!engine::SceneManager::LoadSceneNow(0, error)) return false;
  if (!QuorlGame::instance() || !RopeManager::instance() || !PlugPlacesManager::instance() ||
      !LevelsManager::instance()) {
    *error = "the game scene lacks its managers";
    return false;
  }
  return true;
}

std::vector<Rope*> Ropes() {
  std::vector<Rope*> out;
  for (const auto& r : RopeManager::instance()->ropes()) out.push_back(r.get());
  return out;
}

// Builds the board and saves it; the socket each moved rope came from, per move.
bool Author(const Options& o, std::vector<int>* fromSockets, std::string* error) {
  if (!LoadGameScene(error)) return false;
  QuorlGame* game = QuorlGame::instance();
  RopeManager* roster = RopeManager::instance();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  if (o.ropes > static_cast<int>(roster->ropePref.size()) || o.ropes > static_cast<int>(sockets->plugPlaces.size())) {
    *error = "the board has " + std::to_string(roster->ropePref.size()) + " rope templates and " +
             std::to_string(sockets->plugPlaces.size()) + " sockets";
    return false;
  }
  // Past the main menu's start of play, then the editor's mode with every test off.
  RunSeconds(0.6);
  game->EditorMode();
  while (roster->ropes().size() > 1) {
    roster->RemoveRope();
    engine::RunOneFrame(kFrame);
  }
  while (static_cast<int>(roster->ropes().size()) < o.ropes) roster->AddRope();
  game->ResetOriginRopes();
  for (Rope* r : Ropes()) {
    r->ResetRopeLength();
    if (r->rodChecker) r->rodChecker->isCheckFree(false);
  }
  RunSeconds(o.settle);
  for (const Move& m : o.moves) {
    if (m.rope < 0 || m.rope >= o.ropes || m.socket < 0 || m.socket >= static_cast<int>(sockets->plugPlaces.size())) {
      *error = "move " + std::to_string(m.rope) + ":" + std::to_string(m.socket) + " is outside the board";
      return false;
    }
    Rope* rope = Ropes()[m.rope];
    PlugPlace* target = sockets->plugPlaces[m.socket].get();
    if (target->curRodPlugger) {
      *error = "socket " + std::to_string(m.socket) + " is taken when rope " + std::to_string(m.rope) + " moves";
      return false;
    }
    fromSockets->push_back(sockets->IndexOfPlugPlace(rope->curPlugPlace.get()));
    game->OnRodPluggerClicked(rope->rodPlugger.get());
    RunSeconds(0.35);
    game->OnPlugSlotClicked(target);
    RunSeconds(o.moveSettle);
  }
  RunSeconds(o.settle);
  if (!LevelsManager::instance()->SaveCurMeshState(o.level)) {
    *error = "the level could not be saved";
    return false;
  }
  return true;
}

// The board's particles as a level text, for looking at a board that did not come free.
void DumpBoard(const std::string& path) {
  Level board;
  for (Rope* r : Ropes()) {
    ActorState state;
    if (r && r->simRope) state = LevelsManager::SaveActorState(*r->simRope);
    board._levelRod.emplace_back(std::move(state), 0,
                                 PlugPlacesManager::instance()->IndexOfPlugPlace(r ? r->curPlugPlace.get() : nullptr));
  }
  board._numberOfRope = static_cast<int>(board._levelRod.size());
  // Replaced whole: a kill leaves the old file or the new one.
  if (engine::FileResult written = engine::Files::ReplaceAtomically(path, engine::ToJson(board)); !written)
    std::fprintf(stderr, "%s\n", written.error.c_str());
}

struct Tap {
  double time;
  std::string line;
};

// Replays the undoing moves through the script targets; the taps that freed the board.
bool Solve(const Options& o, const std::vector<int>& fromSockets, std::vector<Tap>* taps, double* endTime,
           std::string* error) {
  KelGameUtilities::SetLevelCurrent(o.level);
  engine::Resources::Init(engine::Folders::AssetRoot());  // the resource store sees the new text
  if (!LoadGameScene(error)) return false;
  QuorlGame* game = QuorlGame::instance();
  engine::RunOneFrame(kFrame);  // the first frame starts the scene: the level loads
  const int ropes = static_cast<int>(Ropes().size());
  if (ropes != o.ropes) {
    *error = "the saved level loads with " + std::to_string(ropes) + " ropes";
    return false;
  }
  double t = 1.5;
  RunUntil(t);
  if (game->totalFree() > 0) {
    *error = std::to_string(game->totalFree()) + " rope(s) are free at the start: the level is not tangled";
    return false;
  }
  for (size_t j = o.moves.size(); j-- > 0 && game->totalFree() < ropes;) {
    const Move& m = o.moves[j];
    Rope* rope = Ropes()[m.rope];
    if (!rope || rope->isFree || !rope->gameObject()->activeInHierarchy()) continue;
    std::vector<engine::ScriptCommand> commands(2);
    commands[0].kind = engine::ScriptCommand::Kind::TapPlug;
    commands[0].index = m.rope;
    commands[0].time = t;
    commands[1].kind = engine::ScriptCommand::Kind::TapSocket;
    commands[1].index = fromSockets[j];
    commands[1].time = t + 0.5;
    engine::ScriptPlayer player(commands);
    while (!player.finished() || engine::Time::time() + 1e-6 < t + 2.5) {
      engine::FrameIo io;
      io.script = &player;
      engine::RunOneFrame(kFrame, &io);
      if (!io.error.empty()) {
        *error = io.error;
        return false;
      }
    }
    char line[96];
    std::snprintf(line, sizeof line, "at %.2f tap-plug %d", t, m.rope);
    taps->push_back({t, line});
    std::snprintf(line, sizeof line, "at %.2f tap-socket %d", t + 0.5, fromSockets[j]);
    taps->push_back({t + 0.5, line});
    t += 2.5;
  }
  // Let the last ropes be found free after the last move.
  const double deadline = engine::Time::time() + 4.0;
  while (game->totalFree() < ropes && engine::Time::time() < deadline) engine::RunOneFrame(kFrame);
  if (!o.dump.empty()) DumpBoard(o.dump);
  if (game->totalFree() < ropes) {
    *error = "the reversed moves free " + std::to_string(game->totalFree()) + " of " + std::to_string(ropes) + " ropes";
    return false;
  }
  *endTime = engine::Time::time() + 2.5;  // the last free sequence and the well-done wait
  RunSeconds(2.5);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!Parse(argc, argv, &o, &error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), kUsage);
    return 2;
  }
  engine::AppOptions app;
  app.headless = true;
  app.assets = o.assets.empty() ? std::string(QUORL_SOURCE_ASSETS) : o.assets;
  const std::string scratch = (std::filesystem::temp_directory_path() / "quorl-level-author").string();
  std::filesystem::create_directories(scratch);
  app.dataDir = scratch;
  engine::InitServices(app);
  // A store in memory: the tool never touches a player's progress.
  engine::Prefs::Install(engine::PrefStore::OpenInMemory());
  if (!SetupGame(app, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  engine::Log::SetConsoleEnabled(o.verbose);
  std::vector<int> fromSockets;
  if (!Author(o, &fromSockets, &error)) {
    std::fprintf(stderr, "level %d not made: %s\n", o.level, error.c_str());
    return 1;
  }
  std::vector<Tap> taps;
  double endTime = 0;
  if (!Solve(o, fromSockets, &taps, &endTime, &error)) {
    std::fprintf(stderr, "level %d saved, but: %s\n", o.level, error.c_str());
    return 1;
  }
  std::ostringstream script;
  script << "# Level " << o.level << ": " << o.ropes << " ropes; made by level_author with";
  for (const Move& m : o.moves) script << " --move " << m.rope << ":" << m.socket;
  script << "\n# Play starts 0.5 s in; each step lifts a plug and seats it again.\n";
  for (const Tap& t : taps) script << t.line << "\n";
  char tail[64];
  std::snprintf(tail, sizeof tail, "at %.2f key-up W\n", endTime);
  script << "# Keeps the run going through the last free sequence and the well-done wait.\n" << tail;
  if (o.solution.empty()) {
    std::fputs(script.str().c_str(), stdout);
  } else {
    if (engine::FileResult written = engine::Files::ReplaceAtomically(o.solution, script.str()); !written) {
      std::fprintf(stderr, "%s\n", written.error.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "level %d: %d ropes, %zu taps in the solution\n", o.level, o.ropes, taps.size());
  engine::ResetEngine();
  return 0;
}
