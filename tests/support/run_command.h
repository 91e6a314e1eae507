// Running a program from a test: one word of its command line quoted for the shell, and
// a run that gathers what the program printed, line by line, and how it ended.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace quorl::test {

// `text` as one word for the shell, whatever characters it holds.
inline std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int code = -1;                   // the exit status; 128 + the signal that ended it; -1 when it never ran
  std::string output;              // what it printed
  std::vector<std::string> lines;  // the same, one line each

  bool Has(const std::string& line) const { return IndexOf(line) >= 0; }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  // The index of the n-th line equal to text (0-based n), or -1.
  int IndexOf(const std::string& line, int n = 0) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line && n-- == 0) return static_cast<int>(i);
    return -1;
  }
  // The lines from index `from` on that begin with `prefix`; none when `from` is -1 (a
  // line looked up and not found).
  int CountStartingWith(const std::string& prefix, int from = 0) const {
    int n = 0;
    for (size_t i = from < 0 ? lines.size() : static_cast<size_t>(from); i < lines.size(); ++i)
      n += lines[i].rfind(prefix, 0) == 0;
    return n;
  }
  bool HasSubstring(const std::string& text) const { return output.find(text) != std::string::npos; }
  // The output for a failure message, without the long level texts the game logs.
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines)
      if (l.rfind("levelSaveJson: ", 0) != 0) out += l + "\n";
    return out;
  }
};

// What a run keeps of the program's error stream: mixed into the output as the program
// wrote it, or nothing (for a program whose answers are read line by line).
enum class ErrorStream { kKept, kDropped };

// Runs `command` through the shell with no input. The command is the test's own (each of
// its paths and texts quoted with ShellQuoted): nothing from outside reaches the shell.
inline RunResult RunCommand(const std::string& command, ErrorStream errors = ErrorStream::kKept) {
  RunResult r;
  const std::string line = command + (errors == ErrorStream::kKept ? " 2>&1" : " 2>/dev/null") + " </dev/null";
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return r;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  std::istringstream in(r.output);
  for (std::string text; std::getline(in, text);) r.lines.push_back(text);
  return r;
}

}  // namespace quorl::test
