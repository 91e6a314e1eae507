// The browser's: no signals to catch (a failing page shows it in the browser's console), so no
// report is written and none is ever told of.
#include "engine/app/crash_report.h"

namespace engine::CrashReport {

void Install(const std::string&, const std::string&) {}

}  // namespace engine::CrashReport
