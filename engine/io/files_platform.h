// What the files do differently where they run. On the desktop (desktop/files_desktop.cpp)
// a write lands on disk as it is made, files are mapped into memory and work runs on a
// thread of its own. In the browser (web/files_web.cpp) the per-user files live in memory
// until written back to IndexedDB, nothing is mapped, and the page has one thread (threads
// need cross-origin isolation), so work runs at once: its callers join at once anyway.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace engine::FilesPlatform {

// After a file was written or deleted.
void Changed();
// Maps the whole file read-only; false where it cannot be (the caller reads it instead).
bool Map(const std::string& path, void** mapping, size_t* size);
void Unmap(void* mapping, size_t size);
// Runs `work` on `thread` (or at once, where there are no threads).
void Run(std::thread* thread, std::function<void()> work);

}  // namespace engine::FilesPlatform
