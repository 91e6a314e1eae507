/*
 * Turns the arguments into an Options and derives from it the places the commands read and write.
 * Parse checks the command itself, leaves the bounds to engine::CommandLine and then looks for
 * options a command cannot do without. The path functions only join text and need o.assets filled
 * in first, which main does after Parse when --assets was left out. Since they take the Options on
 * each call, a make's staged copy with another asset root gets level paths of its own.
 */
#include "tools/levelgen/options.h"

#include <unistd.h>

#include <filesystem>

#include "engine/app/command_line.h"

namespace quorl::levelgen {
namespace {

const char* kUsage =
    "usage: levelgen solve  --level N [--assets DIR] [--from R:S,...] [--json] [--script FILE]\n"
    "       levelgen make   --level N --ropes R --moves M [--seed S] [--assets DIR] [--jobs J]\n"
    "                       [--scramble R:S,... | --scramble-moves K]\n"
    "       levelgen verify [--assets DIR] [--level N] [--full [--record]] [--jobs J] [--quorl BIN]\n"
    "       levelgen hint   --level N --from R:S,... [--assets DIR]\n"
    "       levelgen states [--levels N,...] [--sequences S] [--moves M] [--seed S] [--jobs J]\n"
    "  --solutions DIR  where the solution scripts are (default: beside the level texts)\n"
    "  bounds: --ropes 1-5, --moves 1-12, --scramble-moves 1-64, --seed 0-1000000,\n"
    "          --sequences 1-100000, --jobs 1-256 (default: one per core)\n";

}  // namespace

int Parse(int argc, char** argv, Options* o, std::string* message) {
  const std::string usage = kUsage;
  // Help has to be caught before the command check, which would refuse --help as an unknown
  // command.
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    *message = usage;
    return 0;
  }
  if (argc < 2) {
    *message = "levelgen: no command\n" + usage;
    return 2;
  }
  o->command = argv[1];
  if (o->command != "solve" && o->command != "make" && o->command != "verify" && o->command != "hint" &&
      o->command != "states") {
    *message = "levelgen: unknown command " + o->command + "\n" + usage;
    return 2;
  }
  engine::CommandLine cl("levelgen " + o->command, usage);
  // Bounds that keep every run finite and its figures meaningful: a tangle is authored one
  // physical move at a time (about two seconds each), the search looks four moves past --moves,
  // and each job is a process with a board of its own.
  cl.Whole("--level", &o->level, "a level number", 0, 1000000);
  cl.Whole("--ropes", &o->ropes, "a number of ropes from 1 to 5", 1, 5);
  cl.Whole("--moves", &o->moves, "a number of moves from 1 to 12", 1, 12);
  cl.Whole("--jobs", &o->jobs, "a number of jobs from 1 to 256", 1, 256);
  // The seed is unsigned in Options while the parser fills an int, so it passes through this
  // local; the default of 1 goes in first and comes back when --seed is absent.
  int seed = static_cast<int>(o->seed);
  cl.Whole("--seed", &seed, "a seed from 0 to 1000000", 0, 1000000);
  cl.Whole("--scramble-moves", &o->scrambleMoves, "a number of moves from 1 to 64", 1, 64);
  cl.Whole("--sequences", &o->sequences, "a number of sequences from 1 to 100000", 1, 100000);
  cl.Text("--levels", &o->levels);
  cl.Text("--assets", &o->assets);
  cl.Text("--solutions", &o->solutions);
  cl.Text("--from", &o->from);
  cl.Text("--script", &o->script);
  cl.Text("--scramble", &o->scramble);
  cl.Text("--quorl", &o->quorl);
  cl.Flag("--json", &o->json);
  cl.Flag("--full", &o->full);
  cl.Flag("--record", &o->record);
  // The options follow the command: the command stands where a program's name would.
  const int code = cl.Parse(argc - 1, argv + 1, message);
  o->seed = static_cast<unsigned>(seed);
  if (code != engine::CommandLine::kRun) return code;
  std::string missing;
  // The defaults lie below the bounds above, so they mark an option that was not given: --level
  // accepts 0 and up but starts at -1, --ropes and --moves accept 1 and up but start at 0.
  if ((o->command == "solve" || o->command == "make" || o->command == "hint") && o->level < 0)
    missing = "--level is needed";
  else if (o->command == "make" && (o->ropes < 1 || o->moves < 1)) missing = "make needs --ropes and --moves";
  if (!missing.empty()) {
    *message = "levelgen: " + missing + "\n" + usage;
    return 2;
  }
  return engine::CommandLine::kRun;
}

// The process id keeps runs side by side apart: process 4711 gets quorl-levelgen-4711. A forked
// worker calling this would get another name than its parent.
std::string ScratchDir() {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return (temp / ("quorl-levelgen-" + std::to_string(getpid()))).string();
}

int Jobs(const Options& o) {
  if (o.jobs > 0) return o.jobs;
  // sysconf gives -1 when it cannot tell, which becomes one job.
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string LevelsDir(const Options& o) { return o.assets + "/Game/Resources/Levels"; }
// Beside the level texts but outside the resource folders: the game never reads them.
std::string SolutionsDir(const Options& o) { return o.solutions.empty() ? o.assets + "/LevelSolutions" : o.solutions; }
// With assets at /a, level 7 is /a/Game/Resources/Levels/Level7.json; its script is
// /a/LevelSolutions/Level7.script unless --solutions names another folder.
std::string LevelPath(const Options& o, int level) { return LevelsDir(o) + "/Level" + std::to_string(level) + ".json"; }
std::string ScriptPath(const Options& o, int level) {
  return SolutionsDir(o) + "/Level" + std::to_string(level) + ".script";
}

}  // namespace quorl::levelgen
