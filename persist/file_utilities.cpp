/*
 * Saves, loads, deletes and names files, as plain bytes or as password-protected text. File
 * operations first turn their path into a full one through FullPath, which rejects an empty path,
 * and then call the engine's file layer. The password and record variants sit on top of LoadFile
 * and SaveFile, so they share the same path rules and warnings, and EncryptionHelper is involved
 * only when the password is not empty. Failures come back as an empty optional, not as an
 * exception raised here. Name cleaning is separate and touches no disk.
 */
#include "persist/file_utilities.h"

#include <cstdio>
#include <filesystem>

#include "engine/io/crypto.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "util/string.h"

namespace quorl {
namespace {

std::optional<std::string> FullPath(std::string_view filePath, bool isAbsolutePath) {
  if (filePath.empty()) return std::nullopt;
  return isAbsolutePath ? std::string(filePath) : FileUtilities::GetWritablePath(filePath);
}

// The view borrows the vector's memory, so the bytes must outlive it; both callers copy it into a
// string at once.
std::string_view AsText(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

// Built once, on the first call, by copying the shared rows into strings this table owns. The
// shared table must have at least 15 rows, since the loop indexes it by this array's size.
const std::array<std::string, 15>& FileUtilities::VietnameseSigns() {
  static const std::array<std::string, 15> table = [] {
    std::array<std::string, 15> copy;
    const auto& shared = Tavi::String::VietnameseSigns();
    for (size_t i = 0; i < copy.size(); ++i) copy[i] = std::string(shared[i]);
    return copy;
  }();
  return table;
}

std::string FileUtilities::GetWritablePath(std::string_view relativeFilePath) {
  return engine::Folders::UserDataFolder() + "/" + std::string(relativeFilePath);
}

// A missing file is an ordinary answer and stays silent; only a file that exists but cannot be
// read leaves a warning.
std::optional<Bytes> FileUtilities::LoadFile(std::string_view filePath, bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  if (!path || !engine::Files::Exists(*path)) return std::nullopt;
  auto read = engine::Files::ReadBytes(*path);
  if (!read) {
    engine::Log::Warning(read.message());
    return std::nullopt;
  }
  return *std::move(read);
}

bool FileUtilities::IsFileExist(std::string_view filePath, bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  return path && engine::Files::Exists(*path);
}

std::optional<std::string> FileUtilities::SaveFile(std::span<const std::uint8_t> bytes, std::string_view filePath,
                                                   bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  if (!path) return std::nullopt;
  // For "a/b.dat" the folder is "a". A bare absolute-mode name such as "b.dat" has no parent, and
  // the empty result skips the folder step.
  const std::string folder = std::filesystem::path(*path).parent_path().string();
  if (!folder.empty() && !engine::Files::DirectoryExists(folder)) {
    engine::Status made = engine::Files::CreateDirectories(folder);
    if (!made) {
      engine::Log::Warning(made.message());
      return std::nullopt;
    }
  }
  engine::Status written = engine::Files::ReplaceAtomically(
      *path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written) {
    engine::Log::Warning(written.message());
    return std::nullopt;
  }
  return path;
}

void FileUtilities::DeleteFile(std::string_view filePath, bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  if (!path || !engine::Files::Exists(*path)) return;
  engine::Status deleted = engine::Files::Delete(*path);
  if (!deleted) engine::Log::Warning(deleted.message());
}

std::optional<std::string> FileUtilities::LoadFileWithPassword(std::string_view filePath, std::string_view password,
                                                               bool isAbsolutePath) {
  std::optional<Bytes> bytes = LoadFile(filePath, isAbsolutePath);
  if (!bytes) return std::nullopt;
  std::string text(AsText(*bytes));
  // Without a password the text is returned as stored, so a protected file read this way yields
  // its Base64 text, not its content.
  if (password.empty()) return text;
  std::string error;
  std::optional<std::string> plain = EncryptionHelper::Open(text, password, &error);
  if (!plain) engine::Log::Warning("cannot decrypt " + std::string(filePath) + ": " + error);
  return plain;
}

std::optional<std::string> FileUtilities::SaveFileWithPassword(std::string_view content, std::string_view filePath,
                                                               std::string_view password, bool isAbsolutePath) {
  if (password.empty()) return SaveFile(engine::Crypto::AsBytes(content), filePath, isAbsolutePath);
  // Sealing comes before any disk access, so when it fails the file already at that path is left
  // as it was.
  std::optional<std::string> sealed = EncryptionHelper::Seal(content, password);
  if (!sealed) return std::nullopt;
  return SaveFile(engine::Crypto::AsBytes(*sealed), filePath, isAbsolutePath);
}

// Works as LoadFileWithPassword does, but also logs an Info line whenever LoadFile gives nothing,
// which covers an empty path and a failed read as well as a missing file.
std::optional<std::string> FileUtilities::ReadRecordText(std::string_view fileName, std::string_view password,
                                                         bool isAbsolutePath) {
  std::optional<Bytes> bytes = LoadFile(fileName, isAbsolutePath);
  if (!bytes) {
    engine::Log::Info(std::string(fileName) + " not exist, returning null");
    return std::nullopt;
  }
  std::string text(AsText(*bytes));
  if (password.empty()) return text;
  std::string error;
  std::optional<std::string> plain = EncryptionHelper::Open(text, password, &error);
  if (!plain) engine::Log::Warning("Can't decrypt file " + std::string(fileName));
  return plain;
}

std::string_view FileUtilities::InvalidFileNameChars() {
#ifdef _WIN32
  static const std::string chars = [] {
    std::string s = "\"<>|:*?\\/";
    // Adds the control codes 0 to 31. The first is NUL, so the set must travel with its length;
    // read as a C string it would stop there.
    for (char c = 0; c < 32; ++c) s += c;
    return s;
  }();
  return chars;
#else
  static constexpr char kChars[] = {'\0', '/'};
  // The length is given explicitly because the first character is NUL, and a length found by
  // searching for the terminator would be 0.
  return {kChars, sizeof kChars};
#endif
}

std::string FileUtilities::SanitizeFileName(std::string_view fileName) {
  return SanitizeFileName(fileName, InvalidFileNameChars());
}

std::string FileUtilities::SanitizeFileName(std::string_view fileName, std::string_view invalidChars) {
  // One pass: a run of forbidden characters becomes "_", and so does a tail of dots with
  // the forbidden characters just before it. (A regular expression here recursed once
  // per character and rescanned every run of dots.)
  bool forbidden[256] = {};
  // The cast keeps the index within 0 to 255: where char is signed, the bytes of accented UTF-8
  // letters would be negative.
  for (char c : invalidChars) forbidden[static_cast<unsigned char>(c)] = true;
  auto isForbidden = [&](char c) { return forbidden[static_cast<unsigned char>(c)]; };
  const size_t n = fileName.size();
  size_t dotsFrom = n;  // where the trailing dots start
  while (dotsFrom > 0 && fileName[dotsFrom - 1] == '.') --dotsFrom;
  // The last allowed character before the trailing dots: the tail from any later
  // position is forbidden characters and then dots only.
  size_t lastAllowed = std::string_view::npos;
  for (size_t i = dotsFrom; i-- > 0;)
    if (!isForbidden(fileName[i])) {
      lastAllowed = i;
      break;
    }
  // True when only forbidden characters and dots remain from i and the name ends in a dot. For
  // "a/b/.." dotsFrom is 4 and lastAllowed is 2, so the slash at 1 is no tail but the one at 3 is,
  // and the result is "a_b_".
  auto tailFrom = [&](size_t i) {
    return dotsFrom < n && (i >= dotsFrom || lastAllowed == std::string_view::npos || i > lastAllowed);
  };
  std::string replaced;
  replaced.reserve(n);
  for (size_t i = 0; i < n;) {
    // The tail test must come before the run test, or "b/.." would give one "_" for the slash and
    // another for the dots. A dot inside a name, as in "v1.2", fails the test and is copied.
    if ((isForbidden(fileName[i]) || fileName[i] == '.') && tailFrom(i)) {
      replaced += '_';
      break;
    }
    if (isForbidden(fileName[i])) {
      while (i < n && isForbidden(fileName[i])) ++i;
      replaced += '_';
      continue;
    }
    replaced += fileName[i++];
  }
  return StripVietnameseAccent(replaced);
}

std::string FileUtilities::StripVietnameseAccent(std::string_view str) {
  return Tavi::String::StripVietnameseAccent(str);
}

}  // namespace quorl
