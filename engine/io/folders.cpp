/*
 * Settles which folder holds per-user data and which holds assets, and tries to create it before
 * handing it out. An override wins over the default, which comes from the environment or from
 * where the binary lies. Getters and setters share the overrides under one mutex, so a setter
 * counts from the next getter call on, while paths already handed out stay as they were.
 */
#include "engine/io/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "engine/io/files.h"
#include "engine/log/log.h"

#ifndef QUORL_SOURCE_ASSETS
#define QUORL_SOURCE_ASSETS "assets"
#endif
#ifndef QUORL_INSTALLED_ASSETS
#define QUORL_INSTALLED_ASSETS "../share/quorl"
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

std::mutex g_mutex;
std::string g_userOverride;
std::string g_assetOverride;
std::set<std::string> g_warned;  // one warning per folder that cannot be made

// Falls back to the text as given when the absolute path cannot be worked out; otherwise "a/../b"
// under /w gives /w/b.
std::string Absolute(const std::string& folder) {
  std::error_code ec;
  fs::path abs = fs::absolute(folder, ec);
  return ec ? folder : abs.lexically_normal().string();
}

// Caller holds g_mutex.
std::string Ensure(const std::string& folder, const char* what) {
  // A failure still returns the path, so callers must expect a folder that is not there.
  // insert().second is true only for a folder's first failure, which keeps later calls quiet.
  if (!Files::DirectoryExists(folder)) {
    Status made = Files::CreateDirectories(folder);
    if (!made && g_warned.insert(folder).second) Log::Warning(std::string(what) + ": " + made.message());
  }
  return folder;
}

// An unset or empty HOME falls to the password database. The pointer belongs to the C library, so
// copy the text before another lookup.
const char* HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw ? pw->pw_dir : nullptr;
}

// The running binary's own path (empty where the platform does not say, as in the browser).
std::string Executable() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace

std::string Folders::DefaultUserDataFolder(const char* xdgDataHome, const char* home) {
  // XDG says a relative value is to be ignored.
  if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute())
    return (fs::path(xdgDataHome) / "quorl").lexically_normal().string();
  if (home && *home) return (fs::path(home) / ".local" / "share" / "quorl").lexically_normal().string();
  return Absolute("quorl-data");
}

std::string Folders::DefaultAssetRoot(const std::string& executable) {
  if (!executable.empty()) {
    // With the default suffix, /usr/bin/game gives /usr/bin/../share/quorl, normalised to
    // /usr/share/quorl.
    const fs::path installed = (fs::path(executable).parent_path() / QUORL_INSTALLED_ASSETS).lexically_normal();
    std::error_code ec;
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return Absolute(QUORL_SOURCE_ASSETS);
}

std::string Folders::UserDataFolder() {
  std::lock_guard lock(g_mutex);
  std::string folder =
      g_userOverride.empty() ? DefaultUserDataFolder(std::getenv("XDG_DATA_HOME"), HomeFolder()) : g_userOverride;
  return Ensure(folder, "per-user data folder");
}

std::string Folders::AssetRoot() {
  std::lock_guard lock(g_mutex);
  // Worked out on the first call only, so a later change of the current folder cannot move the
  // default.
  static const std::string defaultRoot = DefaultAssetRoot(Executable());
  return Ensure(g_assetOverride.empty() ? defaultRoot : g_assetOverride, "asset root");
}

std::string Folders::BuiltAsset(const std::string& relativePath) {
  // AssetRoot locks g_mutex, which is not recursive, so it must not be held here.
  std::vector<fs::path> candidates = {fs::path(AssetRoot()) / relativePath};
#ifdef QUORL_BUILD_ASSETS
  candidates.push_back(fs::path(QUORL_BUILD_ASSETS) / relativePath);
#endif
  std::error_code ec;
  for (const fs::path& path : candidates)
    if (fs::is_regular_file(path, ec)) return path.string();
  return "";
}

void Folders::SetUserDataFolder(const std::string& folder) {
  std::lock_guard lock(g_mutex);
  g_userOverride = folder.empty() ? std::string() : Absolute(folder);
}

void Folders::SetAssetRoot(const std::string& folder) {
  std::lock_guard lock(g_mutex);
  g_assetOverride = folder.empty() ? std::string() : Absolute(folder);
}

}  // namespace engine
