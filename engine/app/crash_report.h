// Crash reports: when the game dies of a fatal signal (a bad memory access, an abort, an
// illegal instruction, a bad division) it writes a short report to crash-<time>.txt in the
// per-user data folder: the version, the signal and a backtrace, the game's own frames named
// by addr2line when binutils is installed (the libraries' from their dynamic symbols). Nothing
// is sent anywhere, and nothing else is written: the preference store and the record files
// stay as the last commit left them. The next start says where the report is, once.
//
// A signal handler may only call what is safe in one: every path, text and buffer it needs is
// made by Install, so the handler itself allocates nothing and takes no lock.
#pragma once

#include <string>

namespace engine::CrashReport {

// In the per-user data folder: the path of the report the next start is to tell of.
inline constexpr const char* kUntoldFile = "crash-untold";

// Installs the handlers; reports go to `folder`. Sanitizer builds keep the sanitizers' own, the
// browser build has none.
void Install(const std::string& folder, const std::string& version);

// The report the run before left in `folder` and has not been told of yet, or empty; told once.
std::string TakeUntold(const std::string& folder);

// --debug --crash-test: a bad memory access, to see a report made.
[[noreturn]] void CrashForTest();

}  // namespace engine::CrashReport
