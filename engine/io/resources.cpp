/*
 * Turns the files under an asset root into a lookup from resource name to file, and reads a file's
 * text only when asked. Init walks the tree, sorts what it found and builds a fresh index on the
 * side, then puts it in place of the shared one under the mutex. Lookups take the same mutex, and
 * the loaders copy the path out and release it before touching the disk. Until Init has run the
 * index is empty, so every load fails with a message.
 */
#include "engine/io/resources.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "engine/io/files.h"
#include "engine/log/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Index {
  std::string root;
  size_t folders = 0;
  // std::less<> lets find() take a string_view without building a std::string first.
  std::map<std::string, std::string, std::less<>> texts;     // name -> relative file path
  std::map<std::string, std::string, std::less<>> settings;  // type name -> relative file path
};

std::mutex g_mutex;
Index g_index;

bool Hidden(const fs::path& p) {
  std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

// emplace leaves an existing entry alone, so the order of calls decides who wins. The extension is
// not part of a name: Foo.json and Foo.txt in one folder clash, and Foo.json, sorted first, is
// kept.
void Add(std::map<std::string, std::string, std::less<>>& names, const std::string& name, const std::string& file) {
  auto [it, added] = names.emplace(name, file);
  if (!added && it->second != file)
    Log::Warning("resource \"" + name + "\" is in both " + it->second + " and " + file + "; using " + it->second);
}

std::string Absolute(const std::string& root, const std::string& relative) {
  return (fs::path(root) / relative).string();
}

Result<std::string> Read(const std::string& root, const std::string& relative, size_t maxBytes = Files::kAnySize) {
  return Files::ReadText(Absolute(root, relative), maxBytes);
}

}  // namespace

size_t Resources::Init(const std::string& assetRoot) {
  Index index;
  index.root = assetRoot;
  std::vector<std::string> files;
  std::set<std::string> folders;
  std::error_code ec;
  fs::recursive_directory_iterator it, end;
  if (!assetRoot.empty()) {  // an empty root only clears the store
    it = fs::recursive_directory_iterator(assetRoot, fs::directory_options::skip_permission_denied, ec);
    if (ec) Log::Warning("resource store: cannot read the asset root " + assetRoot + ": " + ec.message());
  }
  // Remembers whether the walk could start, so that a root that fails to open gets the warning
  // above and not a second one after the loop.
  bool walking = !ec;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code entryError;  // a dangling link is skipped, not the end of the walk
    if (Hidden(entry.path())) {
      // Skipping the entry alone would still descend into a hidden folder and index what lies
      // inside.
      if (entry.is_directory(entryError)) it.disable_recursion_pending();
      continue;
    }
    if (entry.is_regular_file(entryError)) files.push_back(entry.path().lexically_relative(assetRoot).generic_string());
  }
  if (walking && ec) Log::Warning("resource store: stopped reading " + assetRoot + ": " + ec.message());

  // Sorted, so the first file of a duplicated name is the same on every machine.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    // Game/Resources/Levels/Level0.json splits into 4 parts with Resources at i = 1, which gives
    // the name "Levels/Level0"; 1 + 2 is not 4, so it is no settings asset.
    // Game/Resources/GameSettings.json has 3 parts, so it is also listed under settings as
    // "GameSettings". In A/Resources/B/Resources/C.json the file gets two names, "B/Resources/C"
    // and "C".
    std::vector<std::string> parts;
    for (const fs::path& part : fs::path(file)) parts.push_back(part.string());
    // Every Resources folder on the way is a source (nested ones included).
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      if (parts[i] != "Resources") continue;
      std::string folder;
      for (size_t k = 0; k <= i; ++k) folder += (k ? "/" : "") + parts[k];
      folders.insert(folder);
      std::string name;
      for (size_t k = i + 1; k + 1 < parts.size(); ++k) name += parts[k] + "/";
      const fs::path leaf(parts.back());
      name += leaf.stem().string();
      Add(index.texts, name, file);
      if (i + 2 == parts.size() && leaf.extension() == ".json") Add(index.settings, leaf.stem().string(), file);
    }
  }
  // Counts only Resources folders with an indexed file somewhere below them; empty ones never get
  // into the set.
  index.folders = folders.size();
  size_t count = index.texts.size();
  // Locked only for the swap: lookups during the walk still see the whole old index, never a
  // half-built one.
  std::lock_guard lock(g_mutex);
  g_index = std::move(index);
  return count;
}

bool Resources::Exists(std::string_view name) {
  std::lock_guard lock(g_mutex);
  return g_index.texts.find(name) != g_index.texts.end();
}

Result<std::string> Resources::LoadText(std::string_view name, size_t maxBytes) {
  std::string root, file;
  {
    // Root and file are copied together, so a later Init cannot mix two indexes, and a slow read
    // does not hold up other lookups.
    std::lock_guard lock(g_mutex);
    auto it = g_index.texts.find(name);
    if (it == g_index.texts.end())
      return Status::Fail("resource \"" + std::string(name) + "\" not found in the " + std::to_string(g_index.folders) +
                          " Resources folders under " + (g_index.root.empty() ? "(no asset root)" : g_index.root));
    root = g_index.root;
    file = it->second;
  }
  return Read(root, file, maxBytes);
}

Result<std::string> Resources::LoadSettingsText(std::string_view typeName) {
  std::string root, file;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_index.settings.find(typeName);
    if (it == g_index.settings.end())
      return Status::Fail("settings asset \"" + std::string(typeName) + "\" not found: no " + std::string(typeName) +
                          ".json at the top of a Resources folder under " +
                          (g_index.root.empty() ? "(no asset root)" : g_index.root));
    root = g_index.root;
    file = it->second;
  }
  return Read(root, file);
}

std::string Resources::FilePath(std::string_view name) {
  std::lock_guard lock(g_mutex);
  auto it = g_index.texts.find(name);
  return it == g_index.texts.end() ? std::string() : Absolute(g_index.root, it->second);
}

std::vector<std::string> Resources::Names() {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> names;
  // The map iterates in key order, which is what makes the list sorted.
  for (const auto& [name, file] : g_index.texts) names.push_back(name);
  return names;
}

}  // namespace engine
