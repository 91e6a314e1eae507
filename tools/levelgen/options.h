// The level tool's command line and the places it reads and writes.
#pragma once

#include <string>

namespace quorl::levelgen {

struct Options {
  std::string command;
  int level = -1;
  int ropes = 0;
  int moves = 0;
  unsigned seed = 1;
  int jobs = 0;
  bool json = false;
  bool full = false;
  bool record = false;  // verify --full: writes each level's proven figures and shortest solution into its script
  std::string assets;
  std::string solutions;  // where the solution scripts live
  std::string from;       // solve, hint: moves played before the search starts
  std::string script;     // solve: writes the prefix and the solution as the game's script here
  std::string scramble;   // make: the author's plug moves instead of random ones
  int scrambleMoves = 0;  // make: how many random plug moves build the tangle (default: --moves + 2)
  std::string quorl;      // verify: the game binary
  std::string levels;     // states: the levels played (default 0,5,13,20,27,28)
  int sequences = 0;      // states: random sequences per level
};

// engine::CommandLine::kRun, or the exit code with what to print in *message. The command comes first.
int Parse(int argc, char** argv, Options* o, std::string* message);

int Jobs(const Options& o);  // --jobs, else one per core
// This run's own folder under the system's temporary one (its data folder, a make's staged
// assets); made at start, removed at exit.
std::string ScratchDir();
std::string LevelsDir(const Options& o);
std::string LevelPath(const Options& o, int level);
std::string SolutionsDir(const Options& o);
std::string ScriptPath(const Options& o, int level);

}  // namespace quorl::levelgen
