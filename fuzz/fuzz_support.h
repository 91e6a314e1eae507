// What every harness shares: a quiet log, a private data folder, and a check that stops
// the run like a crash when a property of the game's own output does not hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"

namespace quorl::fuzz {

inline std::string TempFolder() {
  char pattern[] = "/tmp/quorl-fuzz-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (!made) std::abort();
  return made;
}

// The per-user data folder and an in-memory store: nothing touches the player's own files.
inline void QuietWorld() {
  engine::Log::SetConsoleEnabled(false);
  static const std::string data = TempFolder();
  engine::Folders::SetUserDataFolder(data);
  engine::Prefs::Install(engine::PrefStore::OpenInMemory());
}

inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace quorl::fuzz
