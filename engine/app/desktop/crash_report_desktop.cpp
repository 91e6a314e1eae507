// The desktop's crash reports: handlers for the fatal signals that write the report with
// write(2) alone, from paths and buffers made by Install. The sanitizers' builds keep their own
// reports, which say more.
#include "engine/app/crash_report.h"

#if !defined(__SANITIZE_ADDRESS__)
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#endif

namespace engine::CrashReport {

#if !defined(__SANITIZE_ADDRESS__)
namespace fs = std::filesystem;

namespace {

constexpr int kMaxFrames = 64;
constexpr size_t kPathSize = 4096;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler reads, made before any crash.
struct Prepared {
  char folder[kPathSize] = {};  // ends in '/'
  char untold[kPathSize] = {};
  char version[64] = {};
  char executable[kPathSize] = {};
  char addr2line[kPathSize] = {};  // empty without binutils
  uintptr_t programBase = 0;       // where the executable is loaded (PIE)
  uintptr_t programStart = 0, programEnd = 0;
  char offsets[kMaxFrames][24] = {};  // addr2line's arguments, written in the handler
  char* argv[kMaxFrames + 8] = {};
  void* frames[kMaxFrames] = {};
};
Prepared g_prepared;
volatile sig_atomic_t g_crashing = 0;
alignas(16) char g_altStack[64 * 1024];  // a stack overflow leaves no room on the thread's own

// Decimal digits at `at`, at least `width` of them; returns the end. Safe in a handler.
char* PutNumber(char* at, uint64_t value, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 20);
  while (n < width && n < 20) digits[n++] = '0';
  while (n > 0) *at++ = digits[--n];
  *at = '\0';
  return at;
}

// Async-signal-safe text output: write(2) and hand-made number formatting only.
struct Writer {
  int fd;
  void Text(const char* text) const {
    size_t left = std::strlen(text);
    while (left > 0) {
      const ssize_t n = ::write(fd, text, left);
      if (n <= 0) return;
      text += n;
      left -= static_cast<size_t>(n);
    }
  }
  void Number(uint64_t value, int width = 1) const {
    char out[24];
    PutNumber(out, value, width);
    Text(out);
  }
};

void FormatHex(uintptr_t value, char* out) {
  static const char kDigits[] = "0123456789abcdef";
  char digits[20];
  int n = 0;
  do {
    digits[n++] = kDigits[value & 15];
    value >>= 4;
  } while (value > 0 && n < 16);
  *out++ = '0';
  *out++ = 'x';
  while (n > 0) *out++ = digits[--n];
  *out = '\0';
}

struct CivilTime {
  int64_t year;
  unsigned month, day, hour, minute, second;
};
// UTC from seconds since 1970 (gmtime_r is not safe in a handler); days to a date after
// Howard Hinnant's civil_from_days.
CivilTime ToCivil(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2),
          month,
          day,
          static_cast<unsigned>(rest / 3600),
          static_cast<unsigned>(rest % 3600 / 60),
          static_cast<unsigned>(rest % 60)};
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (a bad memory access)";
    case SIGBUS: return "SIGBUS (a bad memory access)";
    case SIGFPE: return "SIGFPE (an arithmetic fault)";
    case SIGILL: return "SIGILL (an illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "a fatal signal";
  }
}

// The game's own frames through addr2line, in a child process writing into the report.
void NameProgramFrames(const Writer& out, int frames) {
  Prepared& p = g_prepared;
  if (!p.addr2line[0]) {
    out.Text("(install binutils for addr2line to name the game's own frames)\n");
    return;
  }
  int argc = 0;
  static char kFlags[] = "-Cfpa", kExe[] = "-e";
  p.argv[argc++] = p.addr2line;
  p.argv[argc++] = kFlags;
  p.argv[argc++] = kExe;
  p.argv[argc++] = p.executable;
  int named = 0;
  for (int i = 0; i < frames; ++i) {
    auto at = reinterpret_cast<uintptr_t>(p.frames[i]);
    if (at < p.programStart || at >= p.programEnd) continue;
    // A return address points past its call: one byte back names the calling line.
    FormatHex(at - p.programBase - (i > 0 ? 1 : 0), p.offsets[named]);
    p.argv[argc++] = p.offsets[named++];
  }
  p.argv[argc] = nullptr;
  if (named == 0) return;
  out.Text("The game's frames (addr2line):\n");
  ::alarm(20);  // an addr2line that never ends must not hold the dying game up for ever
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out.fd, STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    char* noEnvironment[] = {nullptr};
    ::execve(p.addr2line, p.argv, noEnvironment);
    ::_exit(127);
  }
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  if (g_crashing) {  // a fault while reporting (or in a second thread): the default action follows
    ::signal(sig, SIG_DFL);
    return;
  }
  g_crashing = 1;
  Prepared& p = g_prepared;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const CivilTime t = ToCivil(now.tv_sec);

  char path[kPathSize];
  std::memcpy(path, p.folder, kPathSize);
  const size_t end = std::strlen(path);
  if (end + 32 < kPathSize) {  // crash-YYYYMMDD-HHMMSS.txt
    char* at = path + end;
    std::memcpy(at, "crash-", 6);
    at = PutNumber(at + 6, static_cast<uint64_t>(t.year), 4);
    at = PutNumber(PutNumber(at, t.month, 2), t.day, 2);
    *at++ = '-';
    at = PutNumber(PutNumber(PutNumber(at, t.hour, 2), t.minute, 2), t.second, 2);
    std::memcpy(at, ".txt", 5);
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const Writer out{fd};
    out.Text("Quorl ");
    out.Text(p.version);
    out.Text(" stopped on ");
    out.Text(SignalName(sig));
    if (sig == SIGSEGV || sig == SIGBUS) {
      char address[24];
      FormatHex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), address);
      out.Text(" at address ");
      out.Text(address);
    }
    out.Text("\nTime: ");
    out.Number(static_cast<uint64_t>(t.year), 4), out.Text("-"), out.Number(t.month, 2), out.Text("-");
    out.Number(t.day, 2), out.Text(" "), out.Number(t.hour, 2), out.Text(":"), out.Number(t.minute, 2);
    out.Text(":"), out.Number(t.second, 2), out.Text(" UTC\nThis report stays on this computer; nothing was sent.\n");
    const int frames = ::backtrace(p.frames, kMaxFrames);
    out.Text("Backtrace (innermost first):\n");
    ::backtrace_symbols_fd(p.frames, frames, fd);
    NameProgramFrames(out, frames);
    ::close(fd);
    const int untold = ::open(p.untold, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (untold >= 0) {
      Writer{untold}.Text(path);
      ::close(untold);
    }
  }
  // The default action (a core dump where the system keeps them) once the handler returns:
  // a fault runs its instruction again, a raised signal is still pending.
  ::signal(sig, SIG_DFL);
  if (sig == SIGABRT) ::raise(sig);
}

int FindProgram(dl_phdr_info* info, size_t, void*) {
  // The first object is the executable itself.
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    lo = std::min<uintptr_t>(lo, info->dlpi_addr + ph.p_vaddr);
    hi = std::max<uintptr_t>(hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  g_prepared.programBase = info->dlpi_addr;
  g_prepared.programStart = lo;
  g_prepared.programEnd = hi;
  return 1;
}

std::string FindAddr2line() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path && *path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/addr2line";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

void Copy(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

void Install(const std::string& folder, const std::string& version) {
  Prepared& p = g_prepared;
  Copy(p.folder, kPathSize, folder + "/");
  Copy(p.untold, kPathSize, folder + "/" + kUntoldFile);
  Copy(p.version, sizeof p.version, version);
  std::error_code ec;
  Copy(p.executable, kPathSize, fs::read_symlink("/proc/self/exe", ec).string());
  Copy(p.addr2line, kPathSize, p.executable[0] ? FindAddr2line() : std::string());
  ::dl_iterate_phdr(FindProgram, nullptr);
  // The first backtrace loads the unwinder: done now, never inside the handler.
  ::backtrace(p.frames, kMaxFrames);

  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
}
#else
void Install(const std::string&, const std::string&) {}
#endif

}  // namespace engine::CrashReport
