// A program's command line: --name flags and --name VALUE options in any order,
// --help (or -h). The game and the tools read theirs through it, so every program
// words a bad command line the same way:
//
//   engine::CommandLine cl("level_author", kUsage);
//   cl.Whole("--level", &level, "a level number");
//   cl.Flag("--verbose", &verbose);
//   int code = cl.Parse(argc, argv, &message);  // kRun, 0 after --help, 2 when bad
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/log/status.h"

namespace engine {

class CommandLine {
 public:
  static constexpr int kRun = -1;

  // `program` starts every complaint; `usage` is what --help prints and what follows
  // every complaint.
  CommandLine(std::string program, std::string usage);

  // Makes --version print `program version` and exit 0.
  void Version(const std::string& version);
  void Flag(const std::string& name, bool* out);
  void Text(const std::string& name, std::string* out);
  // A path that is not empty: an empty one would quietly mean the default.
  void Path(const std::string& name, std::string* out);
  // A folder that exists already (checked before anything could create it).
  void Folder(const std::string& name, std::string* out);
  // A whole number in [min, max]; `what` names it in the complaint ("--frames needs
  // a whole number of frames, not 'ten'").
  void Whole(const std::string& name, int64_t* out, const std::string& what, int64_t min = 0, int64_t max = INT64_MAX);
  void Whole(const std::string& name, int* out, const std::string& what, int min = 0, int max = INT32_MAX);
  // A finite number in [min, max].
  void Number(const std::string& name, double* out, const std::string& what, double min, double max);
  // Any other value (repeated options, pairs): `read` takes the value, or fails saying
  // what is wrong with it ("--move wants ROPE:SOCKET, not 3").
  void Custom(const std::string& name, std::function<Status(const std::string& value)> read);

  // kRun when the program should run; 0 for --help with the usage (--version with the
  // version line) in *message; 2 for
  // a bad command line with the complaint and the usage in *message.
  int Parse(int argc, const char* const* argv, std::string* message) const;
  const std::string& usage() const { return usage_; }

 private:
  struct Option {
    std::string name;
    bool takesValue = true;
    std::function<Status(const std::string& value)> read;
  };
  void Add(Option option);

  std::string program_;
  std::string usage_;
  std::string version_;
  std::vector<Option> options_;
};

}  // namespace engine
