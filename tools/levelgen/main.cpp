// The level generator: solves, makes and verifies levels on the real board, headless.
//
//   levelgen solve  --level N [--assets DIR] [--from R:S,R:S...] [--json] [--script FILE]
//   levelgen make   --level N --ropes R --moves M [--seed S] [--assets DIR] [--jobs J]
//   levelgen verify [--assets DIR] [--full [--record]] [--jobs J]
//   levelgen hint   --level N --from R:S,R:S... [--assets DIR]
//   levelgen states [--levels N,N...] [--sequences S] [--moves M] [--seed S] [--jobs J]
//
// A board between moves is the state of its ropes (state.h), keyed by its sockets and how its ropes
// cross (game/board_state.h); a state is restored on a freshly loaded game scene and every move is
// played by the real physics (live_board.h), on one worker process per core (pool.h) where many
// are played at once. The searches run on the braid model of game/board_state.h and their answers
// are played on the real board (proof.h); solutions are kept as the game's scripts (script.h);
// the commands are solve.cpp, make.cpp, verify.cpp and states.cpp.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/game_setup.h"
#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "tools/levelgen/commands.h"
#include "tools/levelgen/pair.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace quorl;
  using namespace quorl::levelgen;
  Options o;
  std::string error;
  std::string message;
  if (int code = Parse(argc, argv, &o, &message); code != engine::CommandLine::kRun) {
    std::fputs(message.c_str(), code == 0 ? stdout : stderr);
    return code;
  }
  if (o.assets.empty()) o.assets = QUORL_SOURCE_ASSETS;
  std::error_code ec;
  const fs::path assets = fs::absolute(o.assets, ec);
  if (!ec) o.assets = assets.string();
  if (o.quorl.empty()) o.quorl = std::string(QUORL_BIN_DIR) + "/quorl";
  // What a stopped make left half done is finished before anything reads the levels.
  std::vector<std::string> finished;
  if (!FinishPairs(o, &finished, &error)) {
    std::fprintf(stderr, "levelgen: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& line : finished) std::fprintf(stderr, "levelgen: %s\n", line.c_str());
  const std::string scratch = ScratchDir();
  if (fs::create_directories(scratch, ec); ec) {
    std::fprintf(stderr, "levelgen: cannot make %s: %s\n", scratch.c_str(), ec.message().c_str());
    return 1;
  }
  engine::AppOptions app;
  app.headless = true;
  app.assets = o.assets;
  app.dataDir = scratch;
  engine::InitServices(app);
  // A store in memory: the tool never touches a player's progress.
  engine::Prefs::Install(engine::PrefStore::OpenInMemory());
  if (engine::Status setup = SetupGame(app); !setup) {
    std::fprintf(stderr, "%s\n", setup.message().c_str());
    return 1;
  }
  engine::Log::SetConsoleEnabled(false);
  int code = 0;
  if (o.command == "solve") code = Solve(o);
  else if (o.command == "hint") code = Hint(o);
  else if (o.command == "states") code = States(o);
  else if (o.command == "make") code = Make(o);
  else code = Verify(o);
  std::fflush(nullptr);
  engine::ResetEngine();
  fs::remove_all(scratch, ec);
  return code;
}
