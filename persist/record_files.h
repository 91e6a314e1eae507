// Record files: small player records kept as JSON in the per-user data folder, one file
// per record type, named "(" + simple type name + ")" + extension ("(VibrationSettingData).tavi").
//
//   struct VibrationSettingData : quorl::Serializable<VibrationSettingData> {
//     QUORL_RECORD(VibrationSettingData)
//     bool isVibrate = true;
//   };
//   VibrationSettingData::instance().isVibrate = false;
//   VibrationSettingData::Save();
//
// Open and Save do their file work on a worker thread that the caller waits for. A save
// replaces the file atomically, so a failed write keeps the previous record; a file that
// does not parse is kept aside as "<file>.corrupt" and the defaults are used.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/reflect/reflect.h"
#include "persist/singleton.h"

namespace quorl {

// The naming rules for record files (settings asset "Preferences"). A missing asset reads
// as the construction defaults. Record files are always plain text: the encryption fields
// are kept for the asset's format only.
class Preferences : public AssetSingleton<Preferences> {
  QUORL_RECORD(Preferences)
 public:
  static std::string savefileDirectory();
  static std::string savefileExtensions();
  static bool isEncrypted();
  static std::string encryptedPassword();

  template <class T>
  static std::string GetSaveFilePath() {
    return SaveFilePath(asset_detail::SimpleName(T::StaticType().name));
  }
  // The record file of the type with this simple name.
  static std::string SaveFilePath(const std::string& typeName);

 private:
  static const Preferences& Shared();
  // The per-user data folder; the directory does not change it.
  static std::string GetPath(const std::string& directory);

  std::string _savefileDirectory = "/Game/Saves";
  std::string _savefileExtensions = ".tavi";
  bool _isEncrypted = false;
  std::string _encryptedPassword;
};

// The game's empty marker for its record types.
class ISerializable {
 public:
  virtual ~ISerializable() = default;
};

// Serializable<> is the abstract marker base of every record type; Serializable<T> is the
// base of record type T with its one shared record.
template <class T = void>
class Serializable;

template <>
class Serializable<void> : public ISerializable {
 protected:
  Serializable() = default;
};

namespace record_detail {
// Reads text into the caller's record; false with *error set when it does not parse.
using ParseRecord = std::function<bool(const std::string& text, std::string* error)>;
// Open's file work, on a worker thread the caller waits for: a missing file gets the
// defaults; a file that does not parse is set aside and gets the defaults; then logs.
void OpenFile(const std::string& path, const std::string& defaultsJson, const ParseRecord& parse);
bool SaveFile(const std::string& path, const std::string& json);
// A record that cannot be written as JSON: warns, keeps the previous file, false.
bool RefuseSave(const std::string& path, const std::string& why);
}  // namespace record_detail

class FileManager {
 public:
  // T's record from its file; the file is created with T's defaults when missing.
  template <class T>
  static T Open() {
    T record;
    const std::string path = Preferences::GetSaveFilePath<T>();
    record_detail::OpenFile(path, engine::ToJson(record), [&record](const std::string& text, std::string* error) {
      T parsed;  // a text that fails half-way must not leave a half-read record
      if (engine::Status read = engine::FromJson(text, parsed); !read) {
        *error = read.message();
        return false;
      }
      record = std::move(parsed);
      return true;
    });
    return record;
  }

  // Replaces T's record file with the JSON of file. False (with a warning) when the write
  // failed; the previous file is then unchanged.
  template <class T>
  static bool Save(const T& file) {
    auto json = engine::ToJsonStrict(file);
    if (!json) return record_detail::RefuseSave(Preferences::GetSaveFilePath<T>(), json.message());
    return record_detail::SaveFile(Preferences::GetSaveFilePath<T>(), *json);
  }
};

template <class T>
class Serializable : public Serializable<> {
 public:
  // The shared record, opened from its file on first use.
  static T& instance() {
    if (!_instance) _instance = std::make_unique<T>(FileManager::Open<T>());
    return *_instance;
  }
  // Writes the shared record to its file.
  static bool Save() { return FileManager::Save<T>(instance()); }
  // Forgets the shared record so that the next access opens the file again (tests, tools).
  static void ResetInstance() { _instance.reset(); }

 private:
  static inline std::unique_ptr<T> _instance;
};

}  // namespace quorl
