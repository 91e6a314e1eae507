// The resource store: read-only texts from every folder named Resources under the asset
// root. A file's resource name is its path inside that folder without the extension
// (assets/Game/Resources/Levels/Level0.json is "Levels/Level0"). The folders are indexed once
// at start; the same name in two folders: the first file in sorted path order wins and a
// warning names both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/status.h"

namespace engine {

namespace Resources {
// Indexes `assetRoot`, replacing any earlier index; returns the number of resources.
size_t Init(const std::string& assetRoot);
bool Exists(std::string_view name);
// The text, or why not: "resource \"Levels/Level9\" not found ...", or a read failure (a text
// larger than `maxBytes` is refused unread, its size in the message).
Result<std::string> LoadText(std::string_view name, size_t maxBytes = SIZE_MAX);
// A settings asset: the JSON file named after its type at the top of a Resources folder
// (LoadSettingsText("GameSettings") reads GameSettings.json).
Result<std::string> LoadSettingsText(std::string_view typeName);
// The file behind a resource name, or empty; for messages and tools.
std::string FilePath(std::string_view name);
std::vector<std::string> Names();  // sorted
}  // namespace Resources

}  // namespace engine
