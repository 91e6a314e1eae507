// A small file library for saved data: whole-file reads and writes relative to the per-user
// data folder (or absolute), safe file names, JSON records in files, and optional password
// protection of file contents (persist/encryption_helper.h).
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
#include "persist/encryption_helper.h"

namespace quorl {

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
                                                         std::string_view password = {}, bool isAbsolutePath = false);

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
    if (engine::Status read = engine::FromJson(std::string(text), value); !read) {
      engine::Log::Warning("cannot read a " + std::string(T::StaticType().name) + " from the text: " + read.message());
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
