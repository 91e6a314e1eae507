// The game's two folders. The per-user data folder holds the preference store and record
// files: $XDG_DATA_HOME/quorl, else ~/.local/share/quorl, or what --data-dir gave. The
// application data folder is the asset root: what --assets gave; else, for an installed game,
// share/quorl beside the bin/ folder its binary is in (whatever the prefix); else the
// checkout's assets/. Each is created when missing the first time it is asked for.
#pragma once

#include <string>

namespace engine {

namespace Folders {
std::string UserDataFolder();
std::string AssetRoot();

// A file the build makes rather than the checkout holds (the font, the icon's PNGs), by its
// path under the asset root: found in the asset root (an installed game's, or --assets), else
// in the build's own assets folder; empty when neither has it.
std::string BuiltAsset(const std::string& relativePath);

// The command line's overrides; an empty text goes back to the default. Relative paths are
// taken from the current folder at the time of the call.
void SetUserDataFolder(const std::string& folder);
void SetAssetRoot(const std::string& folder);

// The default per-user data folder for these environment values (either may be null).
std::string DefaultUserDataFolder(const char* xdgDataHome, const char* home);
// The default asset root for a binary at `executable`: the installed assets relative to it when
// that folder exists, else the checkout's assets/.
std::string DefaultAssetRoot(const std::string& executable);
}  // namespace Folders

}  // namespace engine
