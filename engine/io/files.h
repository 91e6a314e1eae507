// Files and folders: whole-file reads and writes, existence, deletion, folder creation,
// an atomic replace for saves, and a small worker thread. Failures come back as a Status or
// Result with the message ("cannot write /x/y: Permission denied"); nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/log/status.h"

namespace engine {

namespace Files {
inline constexpr size_t kAnySize = SIZE_MAX;
// A file larger than `maxBytes` is refused before any of it is read ("cannot read /x/y: it is
// 1073741824 bytes, more than the 4194304 bytes it may be").
Result<std::string> ReadText(const std::string& path, size_t maxBytes = kAnySize);
Result<std::vector<uint8_t>> ReadBytes(const std::string& path, size_t maxBytes = kAnySize);
// Creates the file or replaces its contents; the folder must exist.
Status WriteText(const std::string& path, std::string_view text);
Status WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes a temporary file in the same folder, flushes it to disk, then renames it over the
// target: readers see the old file or the new one, never a half-written one.
Status ReplaceAtomically(const std::string& path, std::string_view contents);
// Removes the temporary files that replaces in `folder` left behind when their process was
// killed before its rename (".NAME.tmp-PID-N" of a process that is gone); a live process's,
// and every other file, stay. Returns how many went.
size_t RemoveStaleTemporaries(const std::string& folder);

// Renames a file (a damaged one set aside, say); the target is replaced.
Status Rename(const std::string& from, const std::string& to);
// Where a damaged file is kept: "<path>.corrupt", or "<path>.corrupt.N" when earlier copies
// are already kept there. No upper bound: every copy kept aside stays.
std::string AsideName(const std::string& path);

bool Exists(const std::string& path);  // a regular file (or a link to one)
// A regular file's size in bytes, told without reading it; nothing when there is no such file.
std::optional<uint64_t> Size(const std::string& path);
// Deletes a file; a missing file counts as deleted. Folders are never deleted here.
Status Delete(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and any missing parents; an existing folder is success.
Status CreateDirectories(const std::string& path);
// The platform's path joining rule: an absolute `name` replaces `folder`.
std::string JoinPath(std::string_view folder, std::string_view name);
}  // namespace Files

// A whole file's bytes, read only, for readers that look at a small part of a large file (a
// font's glyphs): mapped into memory where the platform maps files, so only the parts read are
// loaded; read whole in the browser (whose mapping would copy it anyway), for an empty file or
// where mapping fails.
class ReadOnlyFile {
 public:
  // Fails with the reason ("cannot read /x/y: No such file or directory") when the file cannot be read.
  static Result<std::shared_ptr<const ReadOnlyFile>> Open(const std::string& path);
  // Bytes already in memory, held the same way.
  static std::shared_ptr<const ReadOnlyFile> FromBytes(std::vector<uint8_t> bytes);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  ReadOnlyFile() = default;
  std::vector<uint8_t> bytes_;
  void* mapping_ = nullptr;  // what munmap takes back, when mapped
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// A worker thread with start and join. An exception thrown by the work is caught and logged
// as a warning; the destructor joins, so a forgotten Join never ends the process.
class WorkerThread {
 public:
  WorkerThread() = default;
  explicit WorkerThread(std::function<void()> work) { Start(std::move(work)); }
  ~WorkerThread() { Join(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the work on a new thread; a thread still running is joined first.
  void Start(std::function<void()> work);
  void Join();
  bool running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

}  // namespace engine
