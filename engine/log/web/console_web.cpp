/*
 * Always answers no, so Log::Write leaves colour tags unrendered here.
 */
#include "engine/log/console.h"

namespace engine {

bool ConsoleIsTerminal() { return false; }

}  // namespace engine
