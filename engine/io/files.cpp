/*
 * Carries out file work through POSIX calls and hands failures back as a Status or Result, with an
 * errno value passed up from the low-level helpers and turned into text near the top. Reads go
 * from ReadWhole through ReadFile to ReadAll, which hold to one size limit. Plain writes overwrite
 * in place, while ReplaceAtomically prepares a temporary file beside the target and renames it
 * over; the process id in that file's name lets a later sweep tell abandoned ones from those in
 * use. Successful changes are passed on to FilesPlatform::Changed, and FaultPoints marks the steps
 * of replaces, renames and sweeps. ReadOnlyFile and WorkerThread build on the same platform layer.
 */
#include "engine/io/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/io/fault_points.h"
#include "engine/io/files_platform.h"
#include "engine/log/log.h"

namespace engine {
namespace {

// A change the platform may have to carry further (the browser's files live in memory).
Status Persisted(Status result) {
  // Only a change that took place is passed on; a failure goes back to the caller unaltered.
  if (result) FilesPlatform::Changed();
  return result;
}

namespace fs = std::filesystem;

// The errno value comes in as an argument, so a caller can close or unlink first and still report
// the error that came before.
std::string Failure(std::string_view what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}

// Errors of our own beside the errno values: a file larger than its reader allows.
constexpr int kTooLarge = -1;

// Reads everything from an open descriptor into `out`, at most `maxBytes`; returns 0, an
// errno value or kTooLarge.
template <typename Buffer>
int ReadAll(int fd, Buffer& out, size_t maxBytes) {
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // `out` starts empty and never grows past maxBytes, so the subtraction cannot wrap. With a
    // limit of 100 and 90 bytes held, a read of 10 is taken and one of 11 is refused.
    if (static_cast<size_t>(n) > maxBytes - out.size()) return kTooLarge;
    out.insert(out.end(), chunk, chunk + n);
  }
}

// A write may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. An interrupted call wrote nothing and is repeated; size 0 succeeds without a call.
int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Reads a whole file; *size is its size when that alone tells it is too large (else 0).
template <typename Buffer>
int ReadFile(const std::string& path, Buffer& out, size_t maxBytes, uint64_t* size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    // Opening a folder for reading succeeds on POSIX, so it has to be told apart here.
    err = EISDIR;
  } else if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > maxBytes) {
    // Told by its size alone: a huge file is never read into memory.
    *size = static_cast<uint64_t>(st.st_size);
    err = kTooLarge;
  } else {
    // A reported size of 0 does not prove the file empty (files under /proc report it too), so
    // ReadAll runs in either case and the size only saves reallocations.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    err = ReadAll(fd, out, maxBytes);  // a file that grows while read is cut off at the limit too
  }
  ::close(fd);
  return err;
}

template <typename Buffer>
Result<Buffer> ReadWhole(const std::string& path, size_t maxBytes) {
  Buffer contents;
  uint64_t size = 0;
  const int err = ReadFile(path, contents, maxBytes, &size);
  if (err == 0) return contents;
  if (err != kTooLarge) return Status::Fail(Failure("cannot read", path, err));
  const std::string limit = "the " + std::to_string(maxBytes) + " bytes it may be";
  return Status::Fail("cannot read " + path + ": it is " +
                      (size > 0 ? std::to_string(size) + " bytes, more than " : "more than ") + limit);
}

Status WriteFile(const std::string& path, const void* data, size_t size) {
  // O_TRUNC drops the old contents before the first new byte lands, so a failure later on leaves a
  // short file. ReplaceAtomically is the one that keeps the old contents.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::Fail(Failure("cannot write", path, errno));
  int err = WriteAll(fd, data, size);
  // Some file systems report a failed write only at close, so its result counts too, unless an
  // earlier error is already held.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return Status::Fail(Failure("cannot write", path, err));
  return {};
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id of a replace's temporary file ".NAME.tmp-PID-N" (NAME of the file
// replaced, when given), or 0 for any other name.
long TemporaryWriter(std::string_view file, std::string_view name) {
  const size_t tag = file.rfind(".tmp-");
  if (file.size() < 2 || file[0] != '.' || tag == std::string_view::npos || tag < 2) return 0;
  if (!name.empty() && file.substr(1, tag - 1) != name) return 0;
  const std::string_view numbers = file.substr(tag + 5);
  const size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !AllDigits(numbers.substr(0, dash)) || !AllDigits(numbers.substr(dash + 1)))
    return 0;
  const std::string pid(numbers.substr(0, dash));
  // Nine digits at most keep the value within a 32-bit pid_t; a longer number counts as no writer.
  return pid.size() <= 9 ? std::strtol(pid.c_str(), nullptr, 10) : 0;
}

// Temporary files of earlier replaces (of `name`, or of any file) whose process is gone,
// killed before its rename: nothing will ever finish them.
size_t RemoveDeadWritersTemporaries(const std::string& folder, std::string_view name) {
  size_t removed = 0;
  std::error_code ec;
  // A folder that cannot be opened sets `ec` and gives 0; an error while stepping ends the sweep
  // with what was removed so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = TemporaryWriter(it->path().filename().string(), name);
    // Signal 0 only asks whether the process exists. Just ESRCH means it is gone: EPERM means it
    // lives under another user, so its file stays. A pid of 0 must be skipped, as kill would take
    // it for the caller's own process group.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || ::unlink(it->path().c_str()) != 0) continue;
    ++removed;
    FaultPoints::Reached();
  }
  return removed;
}

std::string ParentFolder(const std::string& path) {
  // A bare "save.dat" has no parent, and "." lets callers open the folder or append "/" without
  // landing at the root.
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

Result<std::string> Files::ReadText(const std::string& path, size_t maxBytes) {
  return ReadWhole<std::string>(path, maxBytes);
}

Result<std::vector<uint8_t>> Files::ReadBytes(const std::string& path, size_t maxBytes) {
  return ReadWhole<std::vector<uint8_t>>(path, maxBytes);
}

Status Files::WriteText(const std::string& path, std::string_view text) {
  return Persisted(WriteFile(path, text.data(), text.size()));
}

Status Files::WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return Persisted(WriteFile(path, bytes.data(), bytes.size()));
}

Status Files::ReplaceAtomically(const std::string& path, std::string_view contents) {
  // Shared by all threads, so two replaces of one file at once get different temporary names; the
  // process id separates processes.
  static std::atomic<unsigned> counter{0};
  const std::string folder = ParentFolder(path);
  const std::string name = fs::path(path).filename().string();
  // A path ending in a slash has no file name.
  if (name.empty()) return Status::Fail("cannot replace " + path + ": not a file name");

  RemoveDeadWritersTemporaries(folder, name);
  // Dot-prefixed so the resource index and directory listings pass over it.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = folder + "/." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name already taken, and only then is the next number tried, up to 16 times.
    // Any other error would repeat, so it ends the loop with errno intact for the message.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Status::Fail(Failure("cannot write a temporary file for", path, errno));

  // A replaced file keeps its permissions.
  struct stat st {};
  // The mode given to open is narrowed by the umask, so the old file's bits are set explicitly;
  // the mask leaves out the file type.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);

  FaultPoints::Reached();
  // 5 bytes are written as 2 and then 3; empty contents write nothing in either half.
  const size_t half = contents.size() / 2;  // a kill may also fall in the middle of the write
  int err = WriteAll(fd, contents.data(), half);
  FaultPoints::Reached();
  if (err == 0) err = WriteAll(fd, contents.data() + half, contents.size() - half);
  // The data must reach the disk before the rename, or a power loss could leave the new name on
  // incomplete contents. Each step runs only while `err` is 0, except close, which must run
  // regardless.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  FaultPoints::Reached();
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  FaultPoints::Reached();
  if (err != 0) {
    ::unlink(temp.c_str());
    return Status::Fail(Failure("cannot replace", path, err));
  }
  // Makes the rename itself durable; a folder that cannot be opened only loses that guarantee.
  int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd >= 0) {
    ::fsync(dirfd);
    ::close(dirfd);
  }
  return Persisted({});
}

size_t Files::RemoveStaleTemporaries(const std::string& folder) {
  const size_t removed = RemoveDeadWritersTemporaries(folder, {});
  // One call covers the whole sweep, and none is made when nothing went.
  if (removed > 0) FilesPlatform::Changed();
  return removed;
}

Status Files::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return Status::Fail(Failure("cannot rename", from, errno) + " (to " + to + ")");
  // A kill here finds the file already under its new name.
  FaultPoints::Reached();
  return Persisted({});
}

std::string Files::AsideName(const std::string& path) {
  std::string aside = path + ".corrupt";
  // With "a.db.corrupt" and "a.db.corrupt.1" present the result is "a.db.corrupt.2". The name is
  // only looked up, not reserved.
  for (long n = 1; Exists(aside); ++n) aside = path + ".corrupt." + std::to_string(n);
  return aside;
}

bool Files::Exists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link whose target is gone does not exist by this test.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<uint64_t> Files::Size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

Status Files::Delete(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself: a link to a folder can be deleted, and a dangling one is
  // removed rather than taken for missing.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Status::Fail(Failure("cannot delete", path, errno));
  }
  if (S_ISDIR(st.st_mode)) return Status::Fail(Failure("cannot delete", path, EISDIR));
  // A file that vanished since the lstat also counts as deleted.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Status::Fail(Failure("cannot delete", path, errno));
  return Persisted({});
}

bool Files::DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status Files::CreateDirectories(const std::string& path) {
  if (path.empty()) return Status::Fail("cannot create a folder with an empty name");
  std::error_code ec;
  fs::create_directories(path, ec);
  // What is there afterwards decides, not `ec`. ENOTDIR stands in when no error was reported and
  // the path is still not a folder.
  if (DirectoryExists(path)) return {};
  return Status::Fail("cannot create folder " + path + ": " + (ec ? ec.message() : std::strerror(ENOTDIR)));
}

std::string Files::JoinPath(std::string_view folder, std::string_view name) {
  return (fs::path(folder) / fs::path(name)).string();
}

Result<std::shared_ptr<const ReadOnlyFile>> ReadOnlyFile::Open(const std::string& path) {
  void* mapping = nullptr;
  size_t size = 0;
  if (FilesPlatform::Map(path, &mapping, &size)) {
    std::shared_ptr<ReadOnlyFile> file(new ReadOnlyFile());
    file->mapping_ = mapping;
    file->data_ = static_cast<const uint8_t*>(mapping);
    file->size_ = size;
    // The last shared owner unmaps the file, so pointers from data() must not outlive it.
    return file;
  }
  auto read = Files::ReadBytes(path);
  if (!read) return read.status();
  return FromBytes(*std::move(read));
}

std::shared_ptr<const ReadOnlyFile> ReadOnlyFile::FromBytes(std::vector<uint8_t> bytes) {
  std::shared_ptr<ReadOnlyFile> file(new ReadOnlyFile());
  file->bytes_ = std::move(bytes);
  // Taken after the move, since `data_` must point into this object's own vector.
  file->data_ = file->bytes_.data();
  file->size_ = file->bytes_.size();
  return file;
}

ReadOnlyFile::~ReadOnlyFile() {
  // `size_` must still be the mapped length here; bytes held in the vector free themselves.
  if (mapping_) FilesPlatform::Unmap(mapping_, size_);
}

void WorkerThread::Start(std::function<void()> work) {
  // Overwriting or destroying a std::thread that is still joinable ends the process, so the
  // previous one is finished first.
  Join();
  auto run = [work = std::move(work)] {
    // An exception leaving a thread's function would call std::terminate.
    try {
      // Calling an empty std::function throws; empty work simply does nothing.
      if (work) work();
    } catch (const std::exception& e) {
      Log::Warning(std::string("worker thread failed: ") + e.what());
    } catch (...) {
      Log::Warning("worker thread failed with an unknown error");
    }
  };
  FilesPlatform::Run(&thread_, std::move(run));
}

void WorkerThread::Join() {
  // False when nothing was started or it was joined before, so repeated calls do no harm.
  if (thread_.joinable()) thread_.join();
}

}  // namespace engine
