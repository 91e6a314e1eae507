// For tests that open a window: whether there is a display, and where a frame they
// write can be looked at afterwards (build/test-output/).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorl::test {

inline bool HaveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

inline std::string OutputPath(const std::string& name) {
#ifdef QUORL_BIN_DIR
  std::filesystem::path dir = std::filesystem::path(QUORL_BIN_DIR).parent_path() / "test-output";
#else
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorl-test-output";
#endif
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace quorl::test
