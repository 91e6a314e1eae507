// The engine log: information and warning lines, one line each.
// Rich-text colour tags (<color=#RRGGBBAA>...</color>) stay in the text; they are
// shown as terminal colours only when the output is a terminal. Tests capture lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// When set, lines also go to this sink (after the console). Returns the previous sink.
using Sink = std::function<void(const LogLine&)>;
Sink SetSink(Sink sink);
// Silences the console (tests, benchmarks); lines still reach the sink.
void SetConsoleEnabled(bool enabled);
// The least level the console shows (the game starts at Warning; --verbose shows Info).
// The sink gets every line whatever the level.
void SetConsoleLevel(LogLevel least);
LogLevel consoleLevel();

// Renders colour tags for a terminal (ANSI 24-bit colours) or strips nothing when plain.
std::string RenderForTerminal(std::string_view text);
}  // namespace Log

// Captures every line written while it lives; restores the previous sink after.
class LogCapture {
 public:
  explicit LogCapture(bool silenceConsole = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;  // a line equal to text
  int Count(std::string_view text) const;      // lines equal to text
  bool ContainsSubstring(std::string_view text) const;
  std::vector<std::string> Texts() const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
  Log::Sink previous_;
  bool silenced_;
};

}  // namespace engine
