// Script files: any text is a list of commands at finite times in order, or is refused
// with a message.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "engine/input/script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  quorl::RegisterScriptTargets();  // the game's verbs, as the game reads them
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto commands = engine::ParseScript(quorl::fuzz::Text(data, size));
  if (!commands) {
    quorl::fuzz::Require(!commands.message().empty(), "a refused script says why");
    return 0;
  }
  for (const engine::ScriptCommand& c : *commands)
    quorl::fuzz::Require(std::isfinite(c.time), "command times are finite");
  return 0;
}
