/*
 * Reads a command line through a table of options, each holding a name, whether a value follows,
 * and a function that checks the text and stores it. The typed methods build these entries around
 * the caller's pointer; Parse then walks the arguments once and runs the function of each option
 * it finds. Options must be registered before Parse, and the variables they point to must still be
 * alive then. An option that is not given writes nothing, so its variable keeps its earlier value.
 */
#include "engine/app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {

CommandLine::CommandLine(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {}

void CommandLine::Add(Option option) { options_.push_back(std::move(option)); }

void CommandLine::Version(const std::string& version) { version_ = version; }

void CommandLine::Flag(const std::string& name, bool* out) {
  Add({name, false, [out](const std::string&) -> Status {
         *out = true;
         return {};
       }});
}

void CommandLine::Text(const std::string& name, std::string* out) {
  Add({name, true, [out](const std::string& value) -> Status {
         *out = value;
         return {};
       }});
}

void CommandLine::Path(const std::string& name, std::string* out) {
  // Capturing by value copies name into the function, which runs in Parse, long after the caller's
  // string may be gone.
  Add({name, true, [=](const std::string& value) -> Status {
         if (value.empty()) return Status::Fail(name + " needs a path, not ''");
         *out = value;
         return {};
       }});
}

void CommandLine::Folder(const std::string& name, std::string* out) {
  Add({name, true, [=](const std::string& value) -> Status {
         // With ec, a failed lookup gives false instead of throwing, and ends in the same
         // complaint.
         std::error_code ec;
         if (value.empty() || !std::filesystem::is_directory(value, ec))
           return Status::Fail(name + " needs a folder that exists, not '" + value + "'");
         *out = value;
         return {};
       }});
}

namespace {
bool ReadWhole(const std::string& value, int64_t min, int64_t max, int64_t* out) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(value.c_str(), &end, 10);
  // strtoll stops at the first character it cannot use, so "12x" leaves end on the x and fails.
  // The empty string needs its own test: end would sit on the terminator and the result would pass
  // as 0.
  if (value.empty() || *end != '\0' || errno == ERANGE || n < min || n > max) return false;
  *out = n;
  return true;
}
}  // namespace

void CommandLine::Whole(const std::string& name, int64_t* out, const std::string& what, int64_t min, int64_t max) {
  Add({name, true, [=](const std::string& value) -> Status {
         if (ReadWhole(value, min, max, out)) return {};
         return Status::Fail(name + " needs " + what + ", not '" + value + "'");
       }});
}

void CommandLine::Whole(const std::string& name, int* out, const std::string& what, int min, int max) {
  Add({name, true, [=](const std::string& value) -> Status {
         int64_t n = 0;
         if (ReadWhole(value, min, max, &n)) {
           *out = static_cast<int>(n);
           return {};
         }
         return Status::Fail(name + " needs " + what + ", not '" + value + "'");
       }});
}

void CommandLine::Number(const std::string& name, double* out, const std::string& what, double min, double max) {
  Add({name, true, [=](const std::string& value) -> Status {
         char* end = nullptr;
         double v = std::strtod(value.c_str(), &end);
         // strtod also accepts "inf" and "nan". The finite test is what stops nan, since it
         // compares false with both limits.
         if (value.empty() || *end != '\0' || !std::isfinite(v) || v < min || v > max)
           return Status::Fail(name + " needs " + what + ", not '" + value + "'");
         *out = v;
         return {};
       }});
}

void CommandLine::Custom(const std::string& name, std::function<Status(const std::string& value)> read) {
  Add({name, true, std::move(read)});
}

int CommandLine::Parse(int argc, const char* const* argv, std::string* message) const {
  auto bad = [&](const std::string& why) {
    *message = program_ + ": " + why + "\n" + usage_;
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      *message = usage_;
      return 0;
    }
    if (arg == "--version" && !version_.empty()) {
      *message = program_ + " " + version_ + "\n";
      return 0;
    }
    const Option* option = nullptr;
    // The search does not stop at a match, so of two options with one name the later registration
    // wins.
    for (const Option& o : options_)
      if (o.name == arg) option = &o;
    if (!option) return bad("unknown option '" + arg + "'");
    std::string value;
    if (option->takesValue) {
      if (i + 1 >= argc) return bad(arg + " needs a value");
      // The next argument is taken whatever it looks like: in "--script --debug", "--debug" is the
      // script's path.
      value = argv[++i];
    }
    // Values are stored as they are read, so those before a bad argument stay written even though
    // 2 is returned.
    if (Status read = option->read(value); !read) return bad(read.message());
  }
  return kRun;
}

}  // namespace engine
