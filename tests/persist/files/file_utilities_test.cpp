/*
 * Pins down how bytes, text and records travel to files and back, with and without a password, and
 * how file names are cleaned. Fixed vectors first tie the cipher to results computed elsewhere;
 * the file tests then go through FileUtilities and look at the stored form with engine::Files and
 * engine::Crypto. A failed read has to differ from empty content, so checks compare with
 * std::nullopt and often look at the log too. A LogCapture is created ahead of the calls it
 * watches, so its lines belong to them. The name tests at the end touch no file.
 */
#include "persist/file_utilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "engine/io/crypto.h"
#include "engine/io/files.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/persist/persist_env.h"

namespace quorl {

// An initialiser such as {12, "Hà"} fills the fields in the order they are declared. The initial 0
// and empty name are what remains when a text leaves a field out.
struct SaveSlot {
  QUORL_RECORD(SaveSlot)
 public:
  int level = 0;
  std::string name;
};
// These names, in this order, are the keys of the JSON, as in {"level":12,"name":"Hà"}.
QUORL_DESCRIBE(SaveSlot) {
  t.Field("level", &SaveSlot::level);
  t.Field("name", &SaveSlot::name);
}

namespace {

// Gives two lowercase digits per byte, high half first: 0xAF becomes af. The lowercase matters,
// because the salt of a stored file goes into Decrypt as exactly this text.
std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) out += {kDigits[b >> 4], kDigits[b & 0xF]};
  return out;
}

Bytes FromHex(std::string_view hex) {
  Bytes out;
  // Takes two digits per step, so with an odd length the last digit is left out. std::stoi throws
  // on a pair it cannot read as a number.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Computed once outside this code base:
//   key = python3 hashlib.pbkdf2_hmac("sha1", password.utf8, salt.utf16le, 1000, 32)
//         (the same as `openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt pass:P
//          -kdfopt hexsalt:S -kdfopt iter:1000 PBKDF2`)
//   cipher = plain.utf16le | openssl enc -aes-256-cbc -K key -iv key[0:16]
struct Vector {
  const char* plain;
  const char* password;
  const char* salt;
  const char* cipherHex;
};
// The rows cover plain text, accents with a character that needs two UTF-16 units, an empty text
// and a longer one. Padding fills up to whole 16-byte blocks: the 13 characters of the first row
// are 26 bytes and give 32, and the empty text still gives one block.
const Vector kVectors[] = {
    {"Hello, Quorl!", "correct horse", "saltsalt", "bbffefe8fc5b0f5265a03e755176e9264fc12e6f279dfc1f56668caf9773e93f"},
    {"Đà Nẵng ✓ 𝄞", "mật khẩu", "muối-16-bytes!!", "4dab3f7fd94848c5b46a2813dab41568a90d10d601ac812e2147434347349f03"},
    {"", "p", "12345678", "77a7163ef2a95a32469862c9bb3f8273"},
    {"{\"isVibrate\":true}", "pw", "0123456789abcdef0123456789abcdef",
     "d7a2c121a9a85aeae1e5d7de088d8baa29fb8a2388b606710d1c88ae126e90436bdf47c62a098033d00c2df2784fba01"},
};

TEST(EncryptionHelper, MatchesAnIndependentDerivationAndCipher) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.plain);
    std::optional<Bytes> cipher = EncryptionHelper::Encrypt(v.plain, v.password, v.salt);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(Hex(*cipher), v.cipherHex);
    // Decrypt gets the bytes from the table, not those Encrypt just made, so a mistake shared by
    // both cannot cancel out.
    EXPECT_EQ(EncryptionHelper::Decrypt(FromHex(v.cipherHex), v.password, v.salt), v.plain);
  }
}

// An empty text is also a valid result, as the third vector shows, so the one warning is what
// tells a failure apart here.
TEST(EncryptionHelper, WrongPasswordOrDamagedDataGivesTheEmptyTextAfterAWarning) {
  const Bytes good = FromHex(kVectors[0].cipherHex);
  Bytes flipped = good;
  // In CBC mode a change in the last block scrambles that whole block on decryption, padding
  // included. The cut below leaves 32 - 3 = 29 bytes, which is no multiple of 16.
  flipped.back() ^= 0x5A;
  const Bytes cut(good.begin(), good.end() - 3);
  struct Case {
    const char* label;
    Bytes data;
    const char* password;
  };
  const Case cases[] = {
      {"wrong password", good, "wrong horse"},
      {"damaged last block", flipped, kVectors[0].password},
      {"not whole blocks", cut, kVectors[0].password},
      {"no data", {}, kVectors[0].password},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine::LogCapture log;
    EXPECT_EQ(EncryptionHelper::Decrypt(c.data, c.password, kVectors[0].salt), "");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    EXPECT_FALSE(log.lines()[0].text.empty());
  }
}

class FileUtilitiesTest : public test::PersistTest {};

TEST_F(FileUtilitiesTest, RelativePathsLiveInTheDataFolderAndMissingFoldersAreMade) {
  EXPECT_EQ(FileUtilities::GetWritablePath("a/b.bin"), dataFolder() + "/a/b.bin");
  // A zero and values above 127 would reveal a save that treats the bytes as text.
  const Bytes bytes = {0, 1, 2, 250, 255};
  std::optional<std::string> written = FileUtilities::SaveFile(bytes, "deep/er/slot.bin");
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, dataFolder() + "/deep/er/slot.bin");
  EXPECT_TRUE(FileUtilities::IsFileExist("deep/er/slot.bin"));
  EXPECT_TRUE(FileUtilities::IsFileExist(*written, /*isAbsolutePath=*/true));
  EXPECT_EQ(FileUtilities::LoadFile("deep/er/slot.bin"), bytes);
  EXPECT_EQ(FileUtilities::LoadFile(*written, true), bytes);

  // One byte goes over five: a save that wrote into the old file without shortening it would leave
  // four stale bytes.
  EXPECT_TRUE(FileUtilities::SaveFile(Bytes{9}, *written, true)) << "an existing file is replaced";
  EXPECT_EQ(FileUtilities::LoadFile(*written, true), Bytes{9});

  FileUtilities::DeleteFile("deep/er/slot.bin");
  EXPECT_FALSE(FileUtilities::IsFileExist("deep/er/slot.bin"));
  EXPECT_EQ(FileUtilities::LoadFile("deep/er/slot.bin"), std::nullopt);
  FileUtilities::DeleteFile("deep/er/slot.bin");  // deleting a missing file is harmless
}

TEST_F(FileUtilitiesTest, AnEmptyPathGivesNothing) {
  engine::LogCapture log;
  EXPECT_EQ(FileUtilities::LoadFile(""), std::nullopt);
  EXPECT_EQ(FileUtilities::SaveFile(Bytes{1}, ""), std::nullopt);
  EXPECT_FALSE(FileUtilities::IsFileExist(""));
  FileUtilities::DeleteFile("");
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("", "pw"), std::nullopt);
  EXPECT_EQ(FileUtilities::SaveFileWithPassword("x", "", "pw"), std::nullopt);
  // An empty path is refused in silence, whereas a wrong password or damaged data logs a warning.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileUtilitiesTest, PlainTextFilesWithoutAPassword) {
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword("Chào bạn", "notes.txt"));
  EXPECT_EQ(engine::Files::ReadText(dataFolder() + "/notes.txt").value(), "Chào bạn");
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("notes.txt"), "Chào bạn");
}

TEST_F(FileUtilitiesTest, AProtectedFileReadsBackWithItsPasswordOnly) {
  const std::string content = "{\"coins\":1200,\"name\":\"Đức\"} ✓";
  std::optional<std::string> path = FileUtilities::SaveFileWithPassword(content, "saves/slot.dat", "s3cret");
  ASSERT_TRUE(path);
  const std::string stored = engine::Files::ReadText(*path).value();
  EXPECT_EQ(stored.find("coins"), std::string::npos) << "the content is not in the clear";
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("saves/slot.dat", "s3cret"), content);

  engine::LogCapture log;
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("saves/slot.dat", "s3cret!"), std::nullopt);
  EXPECT_TRUE(log.Contains("cannot decrypt saves/slot.dat: wrong password or damaged data"));
  EXPECT_EQ(engine::Files::ReadText(*path).value(), stored) << "a failed read changes nothing";
}

TEST_F(FileUtilitiesTest, TheStoredFormIsBase64OfTagSaltCheckAndCipher) {
  std::optional<std::string> path = FileUtilities::SaveFileWithPassword("level 7", "slot.dat", "pw");
  ASSERT_TRUE(path);
  const std::string stored = engine::Files::ReadText(*path).value();
  auto raw = engine::Crypto::Base64Decode(stored);
  ASSERT_TRUE(raw);
  // The cipher part is 16 because "level 7" has 7 characters, 14 bytes in UTF-16, padded to one
  // block. The salt therefore starts at byte 4, the check at 20 and the cipher at 40.
  ASSERT_EQ(raw->size(), 4u + 16u + 20u + 16u);
  EXPECT_EQ(std::string(raw->begin(), raw->begin() + 4), "QPF1");
  // The cipher part is what Encrypt makes with the file's salt as lowercase hex text.
  const Bytes salt(raw->begin() + 4, raw->begin() + 20);
  const Bytes cipher(raw->begin() + 40, raw->end());
  EXPECT_EQ(EncryptionHelper::Decrypt(cipher, "pw", Hex(salt)), "level 7");

  // Every file has its own salt, so the same content never gives the same bytes twice.
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword("level 7", "other.dat", "pw"));
  EXPECT_NE(engine::Files::ReadText(dataFolder() + "/other.dat").value(), stored);
}

TEST_F(FileUtilitiesTest, DamagedProtectedFilesGiveNothingAndAWarning) {
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword("precious", "slot.dat", "pw"));
  const std::string path = dataFolder() + "/slot.dat";
  const std::string stored = engine::Files::ReadText(path).value();
  Bytes raw = engine::Crypto::Base64Decode(stored).value();
  auto flip = [&](size_t at) {
    Bytes b = raw;
    b[at] ^= 0x01;
    return engine::Crypto::Base64Encode(b);
  };
  struct Case {
    const char* label;
    std::string text;
  };
  // The flips hit one part each: byte 0 the tag, 5 the salt, 25 the check and the last byte the
  // cipher. The half file keeps 48 of 96 characters, which is 36 bytes, and so ends inside the
  // check. The word precious is valid Base64 but decodes to just 6 bytes, so unlike the percent
  // signs it gets past the decoding.
  const Case cases[] = {
      {"cipher byte", flip(raw.size() - 1)},
      {"salt byte", flip(5)},
      {"check byte", flip(25)},
      {"tag", flip(0)},
      {"cut short", stored.substr(0, stored.size() / 2)},
      {"plain text", "precious"},
      {"not Base64", "%%%%"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(engine::Files::WriteText(path, c.text));
    engine::LogCapture log;
    EXPECT_EQ(FileUtilities::LoadFileWithPassword("slot.dat", "pw"), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    // rfind with position 0 tests for a prefix; the reason that follows may differ from case to
    // case.
    EXPECT_EQ(log.lines()[0].text.rfind("cannot decrypt slot.dat: ", 0), 0u) << log.lines()[0].text;
  }
}

TEST_F(FileUtilitiesTest, AnEmptyContentStaysDistinctFromAFailedRead) {
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword("", "empty.dat", "pw"));
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("empty.dat", "pw"), std::string());
}

TEST_F(FileUtilitiesTest, RecordsRoundTripThroughFilesWithAndWithoutAPassword) {
  const SaveSlot slot{12, "Hà"};
  // The empty password stands for no protection. The second round writes over the first file, so
  // slot.json is the protected one when it is read after the loop.
  for (const char* password : {"", "pw"}) {
    SCOPED_TRACE(password);
    FileUtilities::SerializeObjectToFile(slot, "slot.json", password);
    std::optional<SaveSlot> back = FileUtilities::DeserializeObjectFromFile<SaveSlot>("slot.json", password);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->level, 12);
    EXPECT_EQ(back->name, "Hà");
  }
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("slot.json", "pw"), R"({"level":12,"name":"Hà"})");

  FileUtilities::SerializeObjectToFile<SaveSlot>(nullptr, "none.json");
  EXPECT_FALSE(FileUtilities::IsFileExist("none.json")) << "nothing happens for a missing record";
}

TEST_F(FileUtilitiesTest, RecordLoadingReportsMissingUndecryptableAndEmptyInput) {
  FileUtilities::SerializeObjectToFile(SaveSlot{3, "x"}, "locked.json", "pw");
  struct Case {
    const char* label;
    std::function<std::optional<SaveSlot>()> load;
    engine::LogLevel level;
    const char* line;
  };
  const Case cases[] = {
      {"missing file", [] { return FileUtilities::DeserializeObjectFromFile<SaveSlot>("gone.json"); },
       engine::LogLevel::Info, "gone.json not exist, returning null"},
      {"wrong password", [] { return FileUtilities::DeserializeObjectFromFile<SaveSlot>("locked.json", "pass"); },
       engine::LogLevel::Warning, "Can't decrypt file locked.json"},
      {"empty text", [] { return FileUtilities::DeserializeObjectFromText<SaveSlot>(""); }, engine::LogLevel::Warning,
       "Trying to de-serialize object from empty text T_T, wtf man?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine::LogCapture log;
    EXPECT_EQ(c.load(), std::nullopt);
    // One line per failure: a wrong password gives the record loader's own message and not also
    // the "cannot decrypt" line that LoadFileWithPassword logs.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, c.level);
    EXPECT_EQ(log.lines()[0].text, c.line);
  }

  engine::LogCapture log;
  EXPECT_EQ(FileUtilities::DeserializeObjectFromText<SaveSlot>("{\"level\":"), std::nullopt);
  EXPECT_TRUE(log.ContainsSubstring("cannot read a SaveSlot from the text: not valid JSON"));
  std::optional<SaveSlot> partial = FileUtilities::DeserializeObjectFromText<SaveSlot>(R"({"name":"n","extra":1})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->level, 0);
  EXPECT_EQ(partial->name, "n");
}

TEST(FileNames, SanitizeReplacesRunsOfForbiddenCharactersAndTrailingDots) {
  using namespace std::string_literals;
  struct Case {
    std::string in, out;
  };
  // A run becomes a single underscore, and dots are replaced just at the end: a.b. becomes a.b_.
  // Forbidden characters right before the last dots join their run, so name/.. gives name_ with
  // one underscore. Accents are stripped as well. The s suffix keeps the zero byte inside the
  // literal.
  const Case cases[] = {
      {"level1.json", "level1.json"}, {"a/b", "a_b"}, {"a//b", "a_b"},  {"a/\0/b"s, "a_b"},     {"name...", "name_"},
      {"name/..", "name_"},           {"...", "_"},   {"a.b.", "a.b_"}, {"Đà/Nẵng", "Da_Nang"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUtilities::SanitizeFileName(c.in), c.out) << c.in;
  EXPECT_EQ(FileUtilities::InvalidFileNameChars(), "\0/"s);
}

// Long names neither overflow the stack nor take quadratic time, and every short name
// over the interesting characters comes out as the pattern ([set]*\.+$)|([set]+) -> "_"
// says, the forbidden set holding a dot or not.
TEST(FileNames, SanitizeHandlesLongRunsAndMatchesThePatternOnEveryShortName) {
  EXPECT_EQ(FileUtilities::SanitizeFileName(std::string(50000, '/')), "_");
  EXPECT_EQ(FileUtilities::SanitizeFileName(std::string(50000, '.')), "_");
  const std::string dotsInside = "x" + std::string(50000, '.') + "y";
  EXPECT_EQ(FileUtilities::SanitizeFileName(dotsInside), dotsInside);
  EXPECT_EQ(FileUtilities::SanitizeFileName("a" + std::string(50000, '/') + "b"), "a_b");

  using namespace std::string_literals;
  for (const std::string& set : {"\0/"s, "/."s, ""s}) {
    // The pattern needs the zero byte written as \x00. An empty set would give an empty character
    // class, so that case matches the trailing dots alone.
    const std::string escaped = set == "\0/"s ? "\\x00/" : set == "/."s ? "/." : "";
    const std::regex pattern =
        escaped.empty() ? std::regex("\\.+$") : std::regex("([" + escaped + "]*\\.+$)|([" + escaped + "]+)");
    const char alphabet[] = {'a', '.', '/', '\0'};
    for (int length = 0; length <= 6; ++length) {
      // There are 4 to the power of length names: 4096 for length 6, and 5461 over all lengths for
      // one set.
      int count = 1;
      for (int i = 0; i < length; ++i) count *= 4;
      for (int code = 0; code < count; ++code) {
        std::string name;
        // The base 4 digits of code pick the characters, lowest digit first: code 6 at length 2
        // gives 6 % 4 = 2, a slash, and then 1, a dot.
        for (int i = 0, c = code; i < length; ++i, c /= 4) name += alphabet[c % 4];
        const std::string expected = std::regex_replace(name, pattern, "_");
        ASSERT_EQ(FileUtilities::SanitizeFileName(name, set), expected)
            << ::testing::PrintToString(name) << " with forbidden " << ::testing::PrintToString(set);
      }
    }
  }
}

TEST(FileNames, PatternCharactersInTheForbiddenSetAreTakenLiterally) {
  // Characters that mean something in a pattern, inside or outside a character class.
  const std::string set = "]\\^-[*.|?$";
  EXPECT_EQ(FileUtilities::SanitizeFileName("a]b\\c^d-e[f*g|h?i$j", set), "a_b_c_d_e_f_g_h_i_j");
  EXPECT_EQ(FileUtilities::SanitizeFileName("keep.these", "]"), "keep.these");
  // Pasted unescaped at the start of a class, ^ would turn the class round and match the
  // characters that are allowed.
  EXPECT_EQ(FileUtilities::SanitizeFileName("ab-cd", "^"), "ab-cd") << "no negated class, no range";
  EXPECT_EQ(FileUtilities::SanitizeFileName("x]]y", "]"), "x_y");
}

TEST(FileNames, StripAccentsKeepsCaseAsTheTableGivesIt) {
  EXPECT_EQ(FileUtilities::StripVietnameseAccent("Đ"), "D");
  EXPECT_EQ(FileUtilities::StripVietnameseAccent("ữ"), "u");
  EXPECT_EQ(FileUtilities::StripVietnameseAccent("Tiếng Việt Ở ĐÂY, ok!"), "Tieng Viet O DAY, ok!");
  const auto& table = FileUtilities::VietnameseSigns();
  // Row 0 lists the 14 plain letters and row r holds accented forms of letter r - 1, which makes 1
  // + 14 = 15 rows: row 1 belongs to a, row 2 to A.
  ASSERT_EQ(table.size(), 15u);
  EXPECT_EQ(table[0], "aAeEoOuUiIdDyY");
  // Every accented letter of a row becomes that row's plain letter.
  for (size_t row = 1; row < table.size(); ++row)
    EXPECT_EQ(FileUtilities::StripVietnameseAccent(table[row]).find_first_not_of(table[0][row - 1]), std::string::npos)
        << table[row];
}

}  // namespace
}  // namespace quorl
