/*
 * Passes every change on to web::FlushUserData, refuses all mapping, and finishes the work before
 * Run returns, leaving `thread` untouched.
 */
#include "engine/io/files_platform.h"
#include "engine/io/web/storage.h"

namespace engine {

void FilesPlatform::Changed() { web::FlushUserData(); }

bool FilesPlatform::Map(const std::string&, void**, size_t*) { return false; }

void FilesPlatform::Unmap(void*, size_t) {}

void FilesPlatform::Run(std::thread*, std::function<void()> work) { work(); }

}  // namespace engine
