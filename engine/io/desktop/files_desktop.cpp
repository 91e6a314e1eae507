/*
 * Maps regular files read-only into memory with POSIX calls, for the caller to unmap, and starts
 * work on new threads.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/io/files_platform.h"

namespace engine {

void FilesPlatform::Changed() {}

bool FilesPlatform::Map(const std::string& path, void** mapping, size_t* size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  void* mapped = MAP_FAILED;
  // mmap refuses a length of zero, so an empty file makes Map return false, as a folder does.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    mapped = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  // The mapping outlives the closed descriptor.
  if (mapped == MAP_FAILED) return false;
  *mapping = mapped;
  *size = static_cast<size_t>(st.st_size);
  return true;
}

void FilesPlatform::Unmap(void* mapping, size_t size) { ::munmap(mapping, size); }

void FilesPlatform::Run(std::thread* thread, std::function<void()> work) { *thread = std::thread(std::move(work)); }

}  // namespace engine
