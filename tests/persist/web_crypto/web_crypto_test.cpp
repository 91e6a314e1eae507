// The browser build's crypto (@noble, run under node through the web build's
// crypto_probe.js) and the desktop's (OpenSSL) agree byte for byte: a protected file
// written on one side opens on the other, both ways, from committed fixtures and from
// files written now; and each primitive gives the same bytes, or the same refusal, for a
// table of inputs.
// Needs the web build (make web); without it the browser's half skips, except in CI
// (QUORL_REQUIRE_WEB=1), where a missing web build fails.
// QUORL_UPDATE_FIXTURES=1 writes the two fixtures anew, each from its own side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/crypto.h"
#include "persist/file_utilities.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(QUORL_TEST_DIR) + "/persist/web_crypto/fixtures/";
// Both fixtures hold this text, sealed with this password: non-ASCII on purpose (the
// content is encrypted as UTF-16, the password taken as UTF-8).
const std::string kText = "Quorl progress \xC2\xB7 level 7 \xC2\xB7 Vi\xE1\xBB\x87t \xF0\x9F\xAA\xA2\ncoins=100\n";
const std::string kPassword = "correct horse \xE2\x98\x83";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using quorl::test::RunResult;
using quorl::test::ShellQuoted;

class WebCrypto : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = std::string(QUORL_WEB_DIR) + "/crypto_probe.js";
    if (!fs::exists(probe_) || std::string(QUORL_NODE).empty()) {
      const char* required = std::getenv("QUORL_REQUIRE_WEB");
      if (required && std::string(required) == "1") FAIL() << "no web build at " << probe_ << ": run make web";
      GTEST_SKIP() << "no web build at " << probe_ << " (make web builds it)";
    }
    ASSERT_FALSE(dir_.empty());
  }

  // The probe's answers are its output lines: node's own messages stay out of them.
  RunResult Probe(const std::vector<std::string>& args) {
    // Node's own fetch cannot read a local .wasm; without it the probe reads the file.
    std::string command = ShellQuoted(QUORL_NODE) + " --no-experimental-fetch " + ShellQuoted(probe_);
    for (const std::string& a : args) command.append(" ").append(ShellQuoted(a));
    return quorl::test::RunCommand(command, quorl::test::ErrorStream::kDropped);
  }

  // The browser's reading of a protected file; nothing when it refuses the file.
  std::optional<std::string> BrowserOpens(const std::string& path, const std::string& password) {
    const std::string out = (dir_ / "opened.txt").string();
    std::error_code ec;
    fs::remove(out, ec);
    if (Probe({"open", path, password, out}).code != 0) return std::nullopt;
    return ReadFile(out);
  }

  std::string probe_;
  engine::test::TempFolder folder_;
  fs::path dir_ = folder_.path();
};

TEST_F(WebCrypto, FixturesWrittenAnewOnRequest) {
  const char* update = std::getenv("QUORL_UPDATE_FIXTURES");
  if (!update || std::string(update) != "1") GTEST_SKIP() << "QUORL_UPDATE_FIXTURES=1 writes them";
  ASSERT_TRUE(quorl::FileUtilities::SaveFileWithPassword(kText, kFixtures + "sealed_on_desktop.qpf", kPassword, true));
  ASSERT_EQ(Probe({"seal", kFixtures + "sealed_in_browser.qpf", kPassword, kText}).code, 0);
}

TEST(WebCryptoFixtures, TheDesktopOpensAFileSealedInTheBrowser) {
  std::optional<std::string> text =
      quorl::FileUtilities::LoadFileWithPassword(kFixtures + "sealed_in_browser.qpf", kPassword, true);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, kText);
  EXPECT_FALSE(quorl::FileUtilities::LoadFileWithPassword(kFixtures + "sealed_in_browser.qpf", "wrong", true));
}

TEST_F(WebCrypto, TheBrowserOpensAFileSealedOnTheDesktop) {
  EXPECT_EQ(BrowserOpens(kFixtures + "sealed_on_desktop.qpf", kPassword), kText);
  EXPECT_EQ(BrowserOpens(kFixtures + "sealed_on_desktop.qpf", "wrong"), std::nullopt);
}

TEST_F(WebCrypto, TheBrowserOpensTheDesktopsKeptProtectedFilesAsTheDesktopDoes) {
  // The fixtures of tests/persist/files, each with its password.
  const std::vector<std::pair<std::string, std::string>> files = {{"record.qpf", "correct horse"},
                                                                  {"unicode.qpf", "m\xE1\xBA\xADt kh\xE1\xBA\xA9u"},
                                                                  {"empty.qpf", "p"},
                                                                  {"long.qpf", "pw"}};
  for (const auto& [name, password] : files) {
    const std::string path = std::string(QUORL_TEST_DIR) + "/persist/files/fixtures/" + name;
    std::optional<std::string> desktop = quorl::FileUtilities::LoadFileWithPassword(path, password, true);
    ASSERT_TRUE(desktop) << name;
    EXPECT_EQ(BrowserOpens(path, password), *desktop) << name;
  }
}

TEST_F(WebCrypto, FilesSealedNowOpenOnTheOtherSide) {
  const std::string onDesktop = (dir_ / "desktop.qpf").string();
  ASSERT_TRUE(quorl::FileUtilities::SaveFileWithPassword(kText, onDesktop, kPassword, true));
  EXPECT_EQ(BrowserOpens(onDesktop, kPassword), kText);

  const std::string inBrowser = (dir_ / "browser.qpf").string();
  ASSERT_EQ(Probe({"seal", inBrowser, kPassword, kText}).code, 0);
  std::optional<std::string> text = quorl::FileUtilities::LoadFileWithPassword(inBrowser, kPassword, true);
  ASSERT_TRUE(text) << ReadFile(inBrowser);
  EXPECT_EQ(*text, kText);
  // Each file has its own random salt: two seals of one text differ.
  EXPECT_NE(ReadFile(inBrowser), ReadFile(onDesktop));
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out.empty() ? "-" : out;
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  if (hex == "-") return out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Desktop(const std::string& line) {
  std::istringstream in(line);
  std::string op, a, b, c, d;
  in >> op;
  // A refusal reads as the probe writes it; OpenSSL's own detail, which the desktop adds
  // to a failure inside the library (" (error:1C800064:...)"), is not part of the message.
  auto result = [](const engine::Result<engine::Crypto::Bytes>& r) {
    if (r) return Hex(*r);
    return "error: " + r.message().substr(0, r.message().find(" (error:"));
  };
  if (op == "pbkdf2") {
    in >> a >> b >> c >> d;
    return result(engine::Crypto::Pbkdf2Sha1(FromHex(a), FromHex(b), std::atoi(c.c_str()), std::stoul(d)));
  }
  if (op == "hmac") {
    in >> a >> b;
    return result(engine::Crypto::HmacSha1(FromHex(a), FromHex(b)));
  }
  if (op == "aes-encrypt" || op == "aes-decrypt") {
    in >> a >> b >> c;
    const auto key = FromHex(a), iv = FromHex(b), data = FromHex(c);
    return result(op == "aes-encrypt" ? engine::Crypto::AesEncrypt(data, key, iv)
                                      : engine::Crypto::AesDecrypt(data, key, iv));
  }
  if (op == "base64-encode") {
    in >> a;
    const std::string text = engine::Crypto::Base64Encode(FromHex(a));
    return text.empty() ? "-" : text;
  }
  std::getline(in, a);
  if (!a.empty() && a[0] == ' ') a.erase(0, 1);
  return result(engine::Crypto::Base64Decode(a));
}

TEST_F(WebCrypto, EachPrimitiveGivesTheSameBytes) {
  const std::string key = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
  const std::string iv = "000102030405060708090a0b0c0d0e0f";
  const std::vector<std::string> cases = {
      "pbkdf2 70617373776f7264 73616c74 1 20",  // RFC 6070
      "pbkdf2 70617373776f7264 73616c74 4096 20",
      "pbkdf2 - - 3 64",                                                 // empty password and salt
      "pbkdf2 e29883 0001ff 1000 64",                                    // the protected files' derivation size
      "pbkdf2 70 73 0 20",                                               // refused: no iterations
      "pbkdf2 70 73 1 0",                                                // refused: no output
      "hmac 0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b 4869205468657265",  // RFC 2202 case 1
      "hmac - -",                                                        // empty key and data
      "hmac " + std::string(160, 'a') + " 54657374",                     // a key longer than a block is hashed first
      "aes-encrypt " + key + " " + iv + " 6bc1bee22e409f96e93d7e117393172a",  // NIST SP 800-38A
      "aes-encrypt " + key + " " + iv + " -",                                 // empty: one padding block
      "aes-encrypt " + key + " " + iv + " 000102030405060708090a0b0c0d0e0f101112",
      "aes-encrypt 0011 " + iv + " 00",                                         // refused: short key
      "aes-encrypt " + key + " 0001 00",                                        // refused: short IV
      "aes-decrypt " + key + "00 " + iv + " 00112233445566778899aabbccddeeff",  // refused: long key
      "aes-decrypt " + key + " " + iv + " -",                                   // refused: no block
      "aes-decrypt " + key + " " + iv + " f58c4c04d6e5f1ba779eabfb5f7bfbd6485a5c81519cf378fa36d42b8547edc0",
      "aes-decrypt " + key + " " + iv + " 00112233445566778899aabbccddeeff",  // bad padding
      "aes-decrypt " + key + " " + iv + " 0011",                              // not whole blocks
      "base64-encode -",
      "base64-encode 66",
      "base64-encode 666f6f62",
      "base64-encode 00ff10e0807f",
      "base64-decode Zm9vYmFy",
      "base64-decode Zm9v\tYmE=",  // white space skipped
      "base64-decode Zg==",
      "base64-decode Zm9v!mFy",  // refused
      "base64-decode Zm9vY",     // refused: length
  };
  std::ofstream table(dir_ / "cases.txt");
  for (const std::string& c : cases) table << c << "\n";
  table.close();
  RunResult browser = Probe({"primitives", (dir_ / "cases.txt").string()});
  ASSERT_EQ(browser.code, 0);
  ASSERT_GE(browser.lines.size(), cases.size()) << browser.output;
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(browser.lines[i], Desktop(cases[i])) << cases[i];
  // A sanity anchor: the first case is RFC 6070's known answer.
  EXPECT_EQ(Desktop(cases[0]), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
}

}  // namespace
