#include "persist/file_utilities.h"

#include <cstdio>
#include <filesystem>
#include <regex>

#include "engine/core/utf8.h"
#include "engine/io/crypto.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "util/string.h"

namespace quorl {
namespace {

constexpr int kIterations = 1000;
constexpr std::string_view kFormatTag = "QPF1";
constexpr size_t kSaltSize = 16;
constexpr size_t kCheckSize = 20;  // HMAC-SHA1

// ---- UTF-8 <-> UTF-16LE (bytes that are not UTF-8, and lone surrogates, become U+FFFD) ----

void PutUnit(Bytes& out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

Bytes Utf16Le(std::string_view utf8) {
  Bytes out;
  out.reserve(utf8.size() * 2);
  for (size_t i = 0; i < utf8.size();) {
    size_t length = 1;
    std::uint32_t cp = engine::DecodeUtf8At(utf8, i, &length);
    i += length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(out, 0xD800 + (cp >> 10));
      PutUnit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      PutUnit(out, cp);
    }
  }
  return out;
}

std::optional<std::string> FromUtf16Le(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t k) { return static_cast<std::uint32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
  for (size_t k = 0; k < units; ++k) {
    std::uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      engine::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
      ++k;
    } else {
      engine::AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
  }
  return out;
}

// ---- key derivation and the check value ----

struct Derived {
  Bytes key;       // 32 bytes
  Bytes iv;        // the first 16 bytes of the key
  Bytes checkKey;  // derived bytes 32..63
};

std::optional<Derived> Derive(std::string_view password, std::string_view salt, std::string* error) {
  const Bytes saltBytes = Utf16Le(salt);
  engine::BytesResult derived = engine::Crypto::Pbkdf2Sha1(engine::Crypto::AsBytes(password), saltBytes, kIterations, 64);
  if (!derived) {
    *error = derived.error;
    return std::nullopt;
  }
  Derived d;
  d.key.assign(derived.bytes.begin(), derived.bytes.begin() + 32);
  d.iv.assign(derived.bytes.begin(), derived.bytes.begin() + 16);
  d.checkKey.assign(derived.bytes.begin() + 32, derived.bytes.end());
  return d;
}

// HMAC-SHA1 through one PBKDF2 round: U1 = HMAC(key, data || 00 00 00 01).
std::optional<Bytes> Check(const Bytes& checkKey, std::span<const std::uint8_t> data) {
  engine::BytesResult mac = engine::Crypto::Pbkdf2Sha1(checkKey, data, 1, kCheckSize);
  if (!mac) return std::nullopt;
  return std::move(mac.bytes);
}

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  std::uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return diff == 0;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

std::optional<std::string> FullPath(std::string_view filePath, bool isAbsolutePath) {
  if (filePath.empty()) return std::nullopt;
  return isAbsolutePath ? std::string(filePath) : FileUtilities::GetWritablePath(filePath);
}

std::string_view AsText(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Each character as \xHH, so that no character of the set can end or change the class.
std::string EscapeForCharClass(std::string_view chars) {
  std::string out;
  char buffer[5];
  for (char c : chars) {
    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += buffer;
  }
  return out;
}

}  // namespace

// ---- EncryptionHelper ----

std::optional<std::string> EncryptionHelper::TryDecrypt(std::span<const std::uint8_t> dataToDecrypt,
                                                        std::string_view password, std::string_view salt,
                                                        std::string* error) {
  std::optional<Derived> d = Derive(password, salt, error);
  if (!d) return std::nullopt;
  engine::BytesResult plain = engine::Crypto::AesDecrypt(dataToDecrypt, d->key, d->iv);
  if (!plain) {
    *error = plain.error;
    return std::nullopt;
  }
  std::optional<std::string> text = FromUtf16Le(plain.bytes);
  if (!text) *error = "the decrypted data is not UTF-16 text";
  return text;
}

std::optional<Bytes> EncryptionHelper::Encrypt(std::string_view dataToEncrypt, std::string_view password,
                                               std::string_view salt) {
  std::string error;
  std::optional<Derived> d = Derive(password, salt, &error);
  if (d) {
    engine::BytesResult cipher = engine::Crypto::AesEncrypt(Utf16Le(dataToEncrypt), d->key, d->iv);
    if (cipher) return std::move(cipher.bytes);
    error = cipher.error;
  }
  engine::Log::Warning(error);
  return std::nullopt;
}

std::string EncryptionHelper::Decrypt(std::span<const std::uint8_t> dataToDecrypt, std::string_view password,
                                      std::string_view salt) {
  std::string error;
  std::optional<std::string> text = TryDecrypt(dataToDecrypt, password, salt, &error);
  if (text) return std::move(*text);
  engine::Log::Warning(error);
  return {};
}

std::optional<std::string> EncryptionHelper::Seal(std::string_view content, std::string_view password) {
  engine::BytesResult salt = engine::Crypto::RandomBytes(kSaltSize);
  if (!salt) {
    engine::Log::Warning(salt.error);
    return std::nullopt;
  }
  const std::string saltText = Hex(salt.bytes);
  std::optional<Bytes> cipher = Encrypt(content, password, saltText);
  if (!cipher) return std::nullopt;
  std::string error;
  std::optional<Derived> d = Derive(password, saltText, &error);
  Bytes checked(kFormatTag.begin(), kFormatTag.end());
  checked.insert(checked.end(), salt.bytes.begin(), salt.bytes.end());
  checked.insert(checked.end(), cipher->begin(), cipher->end());
  std::optional<Bytes> check = d ? Check(d->checkKey, checked) : std::nullopt;
  if (!check) {
    engine::Log::Warning("cannot protect the content: " + (error.empty() ? std::string("no check value") : error));
    return std::nullopt;
  }
  Bytes stored(kFormatTag.begin(), kFormatTag.end());
  stored.insert(stored.end(), salt.bytes.begin(), salt.bytes.end());
  stored.insert(stored.end(), check->begin(), check->end());
  stored.insert(stored.end(), cipher->begin(), cipher->end());
  return engine::Crypto::Base64Encode(stored);
}

std::optional<std::string> EncryptionHelper::Open(std::string_view sealedText, std::string_view password,
                                                  std::string* error) {
  engine::BytesResult stored = engine::Crypto::Base64Decode(sealedText);
  const size_t header = kFormatTag.size() + kSaltSize + kCheckSize;
  if (!stored || stored.bytes.size() < header + engine::Crypto::kAesBlockSize ||
      AsText(stored.bytes).substr(0, kFormatTag.size()) != kFormatTag) {
    *error = "not a protected file";
    return std::nullopt;
  }
  std::span<const std::uint8_t> all(stored.bytes);
  std::span<const std::uint8_t> salt = all.subspan(kFormatTag.size(), kSaltSize);
  std::span<const std::uint8_t> check = all.subspan(kFormatTag.size() + kSaltSize, kCheckSize);
  std::span<const std::uint8_t> cipher = all.subspan(header);
  const std::string saltText = Hex(salt);
  std::optional<Derived> d = Derive(password, saltText, error);
  if (!d) return std::nullopt;
  Bytes checked(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kFormatTag.size() + kSaltSize));
  checked.insert(checked.end(), cipher.begin(), cipher.end());
  std::optional<Bytes> expected = Check(d->checkKey, checked);
  if (!expected || !SameBytes(*expected, check)) {
    *error = "wrong password or damaged data";
    return std::nullopt;
  }
  return TryDecrypt(cipher, password, saltText, error);
}

// ---- FileUtilities ----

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

std::optional<Bytes> FileUtilities::LoadFile(std::string_view filePath, bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  if (!path || !engine::Files::Exists(*path)) return std::nullopt;
  engine::BytesResult read = engine::Files::ReadBytes(*path);
  if (!read) {
    engine::Log::Warning(read.error);
    return std::nullopt;
  }
  return std::move(read.bytes);
}

bool FileUtilities::IsFileExist(std::string_view filePath, bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  return path && engine::Files::Exists(*path);
}

std::optional<std::string> FileUtilities::SaveFile(std::span<const std::uint8_t> bytes, std::string_view filePath,
                                                   bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  if (!path) return std::nullopt;
  const std::string folder = std::filesystem::path(*path).parent_path().string();
  if (!folder.empty() && !engine::Files::DirectoryExists(folder)) {
    engine::FileResult made = engine::Files::CreateDirectories(folder);
    if (!made) {
      engine::Log::Warning(made.error);
      return std::nullopt;
    }
  }
  engine::FileResult written = engine::Files::ReplaceAtomically(
      *path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written) {
    engine::Log::Warning(written.error);
    return std::nullopt;
  }
  return path;
}

void FileUtilities::DeleteFile(std::string_view filePath, bool isAbsolutePath) {
  std::optional<std::string> path = FullPath(filePath, isAbsolutePath);
  if (!path || !engine::Files::Exists(*path)) return;
  engine::FileResult deleted = engine::Files::Delete(*path);
  if (!deleted) engine::Log::Warning(deleted.error);
}

std::optional<std::string> FileUtilities::LoadFileWithPassword(std::string_view filePath, std::string_view password,
                                                               bool isAbsolutePath) {
  std::optional<Bytes> bytes = LoadFile(filePath, isAbsolutePath);
  if (!bytes) return std::nullopt;
  std::string text(AsText(*bytes));
  if (password.empty()) return text;
  std::string error;
  std::optional<std::string> plain = EncryptionHelper::Open(text, password, &error);
  if (!plain) engine::Log::Warning("cannot decrypt " + std::string(filePath) + ": " + error);
  return plain;
}

std::optional<std::string> FileUtilities::SaveFileWithPassword(std::string_view content, std::string_view filePath,
                                                               std::string_view password, bool isAbsolutePath) {
  if (password.empty()) return SaveFile(engine::Crypto::AsBytes(content), filePath, isAbsolutePath);
  std::optional<std::string> sealed = EncryptionHelper::Seal(content, password);
  if (!sealed) return std::nullopt;
  return SaveFile(engine::Crypto::AsBytes(*sealed), filePath, isAbsolutePath);
}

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
    for (char c = 0; c < 32; ++c) s += c;
    return s;
  }();
  return chars;
#else
  static constexpr char kChars[] = {'\0', '/'};
  return {kChars, sizeof kChars};
#endif
}

std::string FileUtilities::SanitizeFileName(std::string_view fileName) {
  return SanitizeFileName(fileName, InvalidFileNameChars());
}

std::string FileUtilities::SanitizeFileName(std::string_view fileName, std::string_view invalidChars) {
  std::string replaced(fileName);
  if (!invalidChars.empty()) {
    const std::string set = EscapeForCharClass(invalidChars);
    const std::regex pattern("([" + set + "]*\\.+$)|([" + set + "]+)");
    replaced = std::regex_replace(replaced, pattern, "_");
  } else {
    replaced = std::regex_replace(replaced, std::regex("\\.+$"), "_");
  }
  return StripVietnameseAccent(replaced);
}

std::string FileUtilities::StripVietnameseAccent(std::string_view str) {
  return Tavi::String::StripVietnameseAccent(str);
}

}  // namespace quorl
