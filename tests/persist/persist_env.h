// A private world for persistence tests: the per-user data folder and the asset root are
// fresh temporary folders, the preference store lives in memory, and the scene is empty.
// Nothing touches the real home folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "tests/support/engine_test.h"
#include "tests/support/temp_folder.h"

namespace quorl::test {

class PersistTest : public engine::test::CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    engine::Folders::SetUserDataFolder(data_.path());
    std::filesystem::create_directories(resources());
    engine::Resources::Init(assets_.path());
  }
  void TearDown() override {
    CleanEngineTest::TearDown();
    engine::Resources::Init("");
  }

  // Writes <Type>.json at the top of the asset root's Resources folder and re-indexes.
  void WriteSettingsAsset(const std::string& type, const std::string& json) {
    ASSERT_TRUE(engine::Files::WriteText(resources() + "/" + type + ".json", json));
    engine::Resources::Init(assets_.path());
  }
  void RemoveSettingsAsset(const std::string& type) {
    ASSERT_TRUE(engine::Files::Delete(resources() + "/" + type + ".json"));
    engine::Resources::Init(assets_.path());
  }

  std::string resources() const { return assets_.path() + "/Game/Resources"; }
  const std::string& dataFolder() const { return data_.path(); }

 private:
  engine::test::TempFolder data_;
  engine::test::TempFolder assets_;
};

}  // namespace quorl::test
