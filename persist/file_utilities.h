// A small file library for saved data: whole-file reads and writes relative to the per-user
// data folder (or absolute), safe file names, JSON records in files, and optional password
// protection of file contents.
//
// Protected files. The key and IV come from PBKDF2-HMAC-SHA1 (1000 rounds) over the
// password's UTF-8 bytes and the salt text's UTF-16LE bytes: key = the first 32 derived bytes,
// IV = the first 16 (so anyone with the password and salt derives the same bytes); the
// content is encrypted as UTF-16LE with AES-256-CBC and PKCS#7 padding. Each file gets its own
// random 16-byte salt (its salt text is the salt's lowercase hex), so no two files share a key,
// and a check value so that a wrong password or a damaged file is always recognised. A file is
// stored, in both directions, as the Base64 text of
//     "QPF1" | salt (16 bytes) | check (20 bytes) | cipher bytes
// where check = HMAC-SHA1 over ("QPF1" | salt | cipher) keyed with derived bytes 32..63.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"
#include "engine/reflect/reflect.h"

namespace quorl {

using Bytes = std::vector<std::uint8_t>;

class EncryptionHelper {
 public:
  // The cipher bytes (ending with the padded block), or nothing on failure (logged).
  static std::optional<Bytes> Encrypt(std::string_view dataToEncrypt, std::string_view password,
                                      std::string_view salt = {});
  // The plain text, or the empty text on failure (a wrong password or damaged data; logged).
  static std::string Decrypt(std::span<const std::uint8_t> dataToDecrypt, std::string_view password,
                             std::string_view salt = {});
  // As Decrypt, but a failure is nothing (so an empty text stays distinct) and is not logged.
  static std::optional<std::string> TryDecrypt(std::span<const std::uint8_t> dataToDecrypt,
                                               std::string_view password, std::string_view salt,
                                               std::string* error);

  // The protected-file form above; Open gives nothing for a wrong password or damaged text.
  static std::optional<std::string> Seal(std::string_view content, std::string_view password);
  static std::optional<std::string> Open(std::string_view sealedText, std::string_view password,
                                         std::string* error);
};

class FileUtilities {
 public:
  // The accent table: row 0 the plain letters, rows 1..14 their accented forms.
  static const std::array<std::string, 15>& VietnameseSigns();

  // The per-user data folder, '/', then relativeFilePath.
  static std::string GetWritablePath(std::string_view relativeFilePath);

  // Every path is absolute, or relative to the per-user data folder when isAbsolutePath is
  // false. An empty path gives nothing (false for IsFileExist).
  static std::optional<Bytes> LoadFile(std::string_view filePath, bool isAbsolutePath = false);
  static bool IsFileExist(std::string_view filePath, bool isAbsolutePath = false);
  // Creates missing folders and replaces the file atomically; the full path written, or
  // nothing (with a warning) when the write failed, the old file then unchanged.
  static std::optional<std::string> SaveFile(std::span<const std::uint8_t> bytes, std::string_view filePath,
                                             bool isAbsolutePath = false);
  static void DeleteFile(std::string_view filePath, bool isAbsolutePath = false);

  // With an empty password the file is plain UTF-8 text; otherwise the protected form.
  static std::optional<std::string> LoadFileWithPassword(std::string_view filePath, std::string_view password = {},
                                                         bool isAbsolutePath = false);
  static std::optional<std::string> SaveFileWithPassword(std::string_view content, std::string_view filePath,
                                                         std::string_view password = {},
                                                         bool isAbsolutePath = false);

  // Each run of characters not allowed in file names becomes one "_", and so do trailing
  // dots (with forbidden characters before them); then the accents are stripped.
  static std::string SanitizeFileName(std::string_view fileName);
  // The same with another set of forbidden characters (any bytes; escaped for the pattern).
  static std::string SanitizeFileName(std::string_view fileName, std::string_view invalidChars);
  // The platform's forbidden characters: NUL and '/' here.
  static std::string_view InvalidFileNameChars();
  static std::string StripVietnameseAccent(std::string_view str);

  // Nothing happens for a null record.
  template <class T>
  static void SerializeObjectToFile(const T* data, std::string_view fileName, std::string_view password = {},
                                    bool isAbsoluteFilePath = false) {
    if (!data) return;
    SaveFileWithPassword(engine::ToJson(*data), fileName, password, isAbsoluteFilePath);
  }
  template <class T>
  static void SerializeObjectToFile(const T& data, std::string_view fileName, std::string_view password = {},
                                    bool isAbsoluteFilePath = false) {
    SerializeObjectToFile(&data, fileName, password, isAbsoluteFilePath);
  }

  // The record, or nothing (with a warning) for an empty text or one that does not parse.
  template <class T>
  static std::optional<T> DeserializeObjectFromText(std::string_view text) {
    if (text.empty()) {
      engine::Log::Warning("Trying to de-serialize object from empty text T_T, wtf man?");
      return std::nullopt;
    }
    T value;
    std::string error;
    if (!engine::FromJson(std::string(text), value, &error)) {
      engine::Log::Warning("cannot read a " + std::string(T::StaticType().name) + " from the text: " + error);
      return std::nullopt;
    }
    return value;
  }

  template <class T>
  static std::optional<T> DeserializeObjectFromFile(std::string_view fileName, std::string_view password = {},
                                                    bool isAbsolutePath = false) {
    std::optional<std::string> text = ReadRecordText(fileName, password, isAbsolutePath);
    if (!text) return std::nullopt;
    return DeserializeObjectFromText<T>(*text);
  }

 private:
  // The file's text for a record (decrypted when password is set), or nothing with the
  // record loader's messages.
  static std::optional<std::string> ReadRecordText(std::string_view fileName, std::string_view password,
                                                   bool isAbsolutePath);
};

}  // namespace quorl
