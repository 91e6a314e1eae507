// The game's two folders. The per-user data folder holds the preference store and record
// files: $XDG_DATA_HOME/quorl, else ~/.local/share/quorl, or what --data-dir gave. The
// application data folder is the asset root: the checkout's assets/ or what --assets gave.
// Each is created when missing the first time it is asked for.
#pragma once

#include <string>

namespace engine {

namespace Folders {
std::string UserDataFolder();
std::string AssetRoot();

// The command line's overrides; an empty text goes back to the default. Relative paths are
// taken from the current folder at the time of the call.
void SetUserDataFolder(const std::string& folder);
void SetAssetRoot(const std::string& folder);

// The default per-user data folder for these environment values (either may be null).
std::string DefaultUserDataFolder(const char* xdgDataHome, const char* home);
}  // namespace Folders

}  // namespace engine
