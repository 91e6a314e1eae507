/*
 * Sends each line to stderr, subject to the console switch and level, and then to one replaceable
 * sink. Info, Warning and Error all go through Write, which turns colour tags into escape codes on
 * a terminal but hands the sink the text as given. LogCapture borrows the sink and the console
 * switch for its lifetime, so nested captures have to end in reverse order.
 */
#include "engine/log/log.h"

#include <cstdio>
#include <cstdlib>

#include "engine/log/console.h"

namespace engine {
namespace {
Log::Sink g_sink;
bool g_console = true;
LogLevel g_consoleLevel = LogLevel::Info;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string Log::RenderForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    // compare clamps its length to the text left, so a tag cut off at the end simply fails to
    // match.
    if (text.compare(i, 8, "<color=#") == 0) {
      size_t close = text.find('>', i);
      std::string_view hex = close == std::string_view::npos ? std::string_view{} : text.substr(i + 8, close - i - 8);
      // Only the first six digits are used: <color=#FF8000CC> gives 255;128;0 and the alpha is
      // dropped, though its two digits are not checked.
      if ((hex.size() == 6 || hex.size() == 8)) {
        int rgb[3];
        bool ok = true;
        for (size_t k = 0; k < 3; ++k) {
          int hi = HexDigit(hex[k * 2]), lo = HexDigit(hex[k * 2 + 1]);
          ok = ok && hi >= 0 && lo >= 0;
          rgb[k] = hi * 16 + lo;
        }
        if (ok) {
          out +=
              "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]) + "m";
          i = close + 1;
          continue;
        }
      }
    }
    if (text.compare(i, 8, "</color>") == 0) {
      // This resets every attribute, so closing an inner tag also ends the outer tag's colour.
      out += "\x1b[0m";
      i += 8;
      continue;
    }
    // Malformed tags end up here too and are copied out unchanged, one character at a time.
    out += text[i++];
  }
  return out;
}

void Log::Write(LogLevel level, std::string_view text) {
  if (g_console && level >= g_consoleLevel) {
    const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    std::string shown = ConsoleIsTerminal() ? RenderForTerminal(text) : std::string(text);
    std::fprintf(stderr, "%s%s\n", prefix, shown.c_str());
  }
  if (g_sink) g_sink(LogLine{level, std::string(text)});
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

Log::Sink Log::SetSink(Sink sink) {
  Sink prev = std::move(g_sink);
  g_sink = std::move(sink);
  return prev;
}

void Log::SetConsoleEnabled(bool enabled) { g_console = enabled; }
void Log::SetConsoleLevel(LogLevel least) { g_consoleLevel = least; }
LogLevel Log::consoleLevel() { return g_consoleLevel; }

// Remembers whether this capture turned the console off, so an inner capture or an already silent
// console is not switched on at the end.
LogCapture::LogCapture(bool silenceConsole) : silenced_(silenceConsole && g_console) {
  // The sink holds this object's address, so the capture must stay in place until the destructor
  // swaps the sink back.
  previous_ = Log::SetSink([this](const LogLine& l) { lines_.push_back(l); });
  if (silenced_) g_console = false;
}

LogCapture::~LogCapture() {
  Log::SetSink(std::move(previous_));
  if (silenced_) g_console = true;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (const auto& l : lines_) n += l.text == text ? 1 : 0;
  return n;
}

bool LogCapture::ContainsSubstring(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (const auto& l : lines_) out.push_back(l.text);
  return out;
}

}  // namespace engine
