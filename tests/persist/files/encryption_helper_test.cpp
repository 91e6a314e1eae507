// Protected files written before the check went through the library's HMAC still open,
// and the same content, password and salt still give the very same file.
#include "persist/encryption_helper.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/io/crypto.h"
#include "engine/io/files.h"
#include "persist/file_utilities.h"

namespace quorl {
namespace {

std::string LongText() {
  std::string text;
  for (int i = 0; i < 12; ++i)
    text += "{\"level\":" + std::to_string(i) + ",\"coins\":125,\"theme\":\"rope-" + std::to_string(i) + "\"}";
  return text;
}

// fixtures/*.qpf: written by the file helper as it was, each with its own random salt.
struct Fixture {
  const char* file;
  std::string content;
  const char* password;
};
const Fixture kFixtures[] = {
    {"record.qpf", R"({"level":3,"name":"Quorl"})", "correct horse"},
    {"unicode.qpf", "Đà Nẵng ✓ 𝄞", "mật khẩu"},
    {"empty.qpf", "", "p"},
    {"long.qpf", LongText(), "pw"},
};

std::string FixturePath(const char* file) { return std::string(QUORL_TEST_DIR) + "/persist/files/fixtures/" + file; }

std::string ReadFixture(const char* file) {
  auto text = engine::Files::ReadText(FixturePath(file));
  EXPECT_TRUE(text) << text.message();
  return *text;
}

TEST(ProtectedFileFixtures, OpenWithTheirPasswords) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    std::string error;
    EXPECT_EQ(EncryptionHelper::Open(ReadFixture(f.file), f.password, &error), f.content) << error;
    EXPECT_EQ(FileUtilities::LoadFileWithPassword(FixturePath(f.file), f.password, /*isAbsolutePath=*/true), f.content);
    EXPECT_EQ(EncryptionHelper::Open(ReadFixture(f.file), "not the password", &error), std::nullopt);
  }
}

TEST(ProtectedFileFixtures, TheSameSaltWritesTheSameFile) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const std::string stored = ReadFixture(f.file);
    auto bytes = engine::Crypto::Base64Decode(stored);
    ASSERT_TRUE(bytes) << bytes.message();
    ASSERT_GE(bytes->size(), 20u);
    const std::span<const std::uint8_t> salt(bytes->data() + 4, 16);  // after "QPF1"
    EXPECT_EQ(EncryptionHelper::Seal(f.content, f.password, salt), stored);
  }
}

TEST(ProtectedFileFixtures, ASaltOfAnotherSizeIsRefused) {
  const std::uint8_t shortSalt[8] = {};
  EXPECT_EQ(EncryptionHelper::Seal("x", "pw", shortSalt), std::nullopt);
}

}  // namespace
}  // namespace quorl
