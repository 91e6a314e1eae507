// The per-user data folder in the browser (the web build only): it lives on IndexedDB,
// read in before the first frame and written back after every change of a file in it.
#pragma once

#include <string>

namespace engine::web {

// Mounts the folder on IndexedDB and starts reading it in.
void MountUserData(const std::string& folder);
bool UserDataReady();
// Writes the folder back to IndexedDB (writes that come while one is under way are
// gathered into one more). Nothing before the read-in has finished. The page's
// Module.quorlUserData tells whether a write-back is still pending, and counts them. After
// the first one the browser is asked (once) to keep the saved data (navigator.storage.persist).
void FlushUserData();

}  // namespace engine::web
