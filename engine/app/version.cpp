#include "engine/app/version.h"

#include "quorl_version.h"  // made by CMake: only this file rebuilds when the number changes

namespace engine {
const char* Version() { return QUORL_VERSION; }
}  // namespace engine
