// What both builds share: the report the last run left, and the crash on purpose. The handler
// that writes reports is the desktop's (desktop/crash_report_desktop.cpp); the browser has no
// signals to catch (web/crash_report_web.cpp).
#include "engine/app/crash_report.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace engine::CrashReport {

namespace fs = std::filesystem;

std::string TakeUntold(const std::string& folder) {
  const fs::path untold = fs::path(folder) / kUntoldFile;
  std::ifstream in(untold);
  if (!in) return "";
  std::string report;
  std::getline(in, report);
  in.close();
  std::error_code ec;
  fs::remove(untold, ec);
  return fs::is_regular_file(report, ec) ? report : "";
}

[[gnu::noinline]] void CrashForTest() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  std::abort();  // should the write ever land
}

}  // namespace engine::CrashReport
