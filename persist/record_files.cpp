#include "persist/record_files.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "util/string.h"

namespace quorl {

QUORL_DESCRIBE(Preferences) {
  t.Field("_savefileDirectory", &Preferences::_savefileDirectory);
  t.Field("_savefileExtensions", &Preferences::_savefileExtensions);
  t.Field("_isEncrypted", &Preferences::_isEncrypted);
  t.Field("_encryptedPassword", &Preferences::_encryptedPassword);
}

const Preferences& Preferences::Shared() {
  static const Preferences defaults;
  const Preferences* loaded = instance();
  return loaded ? *loaded : defaults;
}

std::string Preferences::savefileDirectory() { return Shared()._savefileDirectory; }
std::string Preferences::savefileExtensions() { return Shared()._savefileExtensions; }
bool Preferences::isEncrypted() { return Shared()._isEncrypted; }
std::string Preferences::encryptedPassword() { return Shared()._encryptedPassword; }

std::string Preferences::GetPath(const std::string&) { return engine::Folders::UserDataFolder(); }

std::string Preferences::SaveFilePath(const std::string& typeName) {
  const Preferences& rules = Shared();  // one read of the asset per path
  return engine::Files::JoinPath(GetPath(rules._savefileDirectory), "(" + typeName + ")" + rules._savefileExtensions);
}

namespace record_detail {
namespace {

// The worker thread only gathers lines; the main thread writes them to the log.
struct Report {
  std::vector<std::string> warnings;
};

// Records are a few dozen bytes; a file far larger is damaged, and reading it whole would
// hold the game up and take its size in memory.
constexpr size_t kMaxRecordBytes = 1u << 20;

void WriteDefaults(const std::string& path, const std::string& defaultsJson, Report& report) {
  engine::Status written = engine::Files::ReplaceAtomically(path, defaultsJson);
  if (!written) report.warnings.push_back("could not write the default record: " + written.message());
}

void OpenOnWorker(const std::string& path, const std::string& defaultsJson, const ParseRecord& parse, Report& report) {
  if (!engine::Files::Exists(path)) {
    WriteDefaults(path, defaultsJson, report);
    return;
  }
  std::string damage;
  // Too large is damage, told by the size alone: such a file is never read.
  if (const std::optional<uint64_t> size = engine::Files::Size(path); size && *size > kMaxRecordBytes) {
    damage =
        "is " + std::to_string(*size) + " bytes, more than a record can be (" + std::to_string(kMaxRecordBytes) + ")";
  } else {
    auto read = engine::Files::ReadText(path, kMaxRecordBytes);
    if (!read) {
      // Left untouched: the file may be fine once it can be read again.
      report.warnings.push_back("could not read the record file, using the defaults: " + read.message());
      return;
    }
    std::string parseError;
    if (parse(*read, &parseError)) return;
    damage = "does not parse (" + parseError + ")";
  }
  const std::string aside = engine::Files::AsideName(path);
  if (!engine::Files::Rename(path, aside)) {
    report.warnings.push_back("record file " + path + " " + damage +
                              " and could not be kept aside; left in place, using the defaults");
    return;
  }
  report.warnings.push_back("record file " + path + " " + damage + "; kept it as " + aside + " and using the defaults");
  WriteDefaults(path, defaultsJson, report);
}

std::string PathLine(const char* label, engine::Color color, const std::string& path) {
  return Tavi::String::Color(label, color) + ": " + path;
}

}  // namespace

void OpenFile(const std::string& path, const std::string& defaultsJson, const ParseRecord& parse) {
  Report report;
  {
    // The lambda refers to report and the parameters, so the join must happen before report is
    // read or goes out of scope.
    engine::WorkerThread worker([&] { OpenOnWorker(path, defaultsJson, parse, report); });
    worker.Join();
  }
  for (const std::string& warning : report.warnings) engine::Log::Warning(warning);
  // Logged on every outcome, so this line alone does not show that the file was read.
  engine::Log::Info(PathLine("Opened Path: ", engine::Color(0, 1, 1, 1), path));
}

bool SaveFile(const std::string& path, const std::string& json) {
  engine::Status written;
  {
    // Never deletes first: the old record stays until the new one is complete on disk.
    engine::WorkerThread worker([&] { written = engine::Files::ReplaceAtomically(path, json); });
    worker.Join();
  }
  if (!written) {
    engine::Log::Warning("could not save the record file, the previous one is kept: " + written.message());
    return false;
  }
  engine::Log::Info(PathLine("Saved Path: ", engine::Color(0, 1, 0, 1), path));
  return true;
}

// Touches no file; returning false lets FileManager::Save pass the result straight on.
bool RefuseSave(const std::string& path, const std::string& why) {
  engine::Log::Warning("could not save the record file " + path + ", the previous one is kept: " + why);
  return false;
}

}  // namespace record_detail
}  // namespace quorl
