// Crypto against the published vectors: RFC 6070 (PBKDF2-HMAC-SHA1), RFC 2202 (HMAC-SHA1),
// NIST SP 800-38A F.2.5/F.2.6 (CBC-AES256) and RFC 4648 section 10 (Base64).
#include "engine/io/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {
// Checks the crypto functions against fixed vectors, then against their own inverses and against
// input they must refuse. Vectors are written as hex text and turned into bytes, and the AES tests
// share one key, start vector, plain text and cipher text. Each call gives a result that is either
// a value or a message, so the tests assert success before they read a value and expect a plain
// failure, not a crash, for bad arguments.
std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  // Takes two digits at a time. The bound leaves out a single digit at the end instead of reading
  // past the text.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// AES-256 needs exactly 32 key bytes and a start vector of one 16-byte block. The plain text and
// the cipher text are 64 bytes each, four blocks, and the cipher text has no padding block.
const auto kNistKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const auto kNistIv = Hex("000102030405060708090a0b0c0d0e0f");
const auto kNistPlain =
    Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const auto kNistCipher =
    Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
}  // namespace

// The lengths matter as much as the inputs: 25 bytes need a second 20-byte SHA-1 block that is
// then cut, and 16 bytes cut the first. The last row gives its string sizes explicitly, because a
// plain literal would end at the zero byte inside it.
TEST(Pbkdf2Sha1, Rfc6070Vectors) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::size_t length;
    const char* derived;
  } cases[] = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.derived);
    auto r = Crypto::Pbkdf2Sha1(Crypto::AsBytes(c.password), Crypto::AsBytes(c.salt), c.iterations, c.length);
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(r.value(), Hex(c.derived));
  }
}

// The 16 777 216-iteration vector of RFC 6070 (about five seconds).
TEST(Pbkdf2Sha1, Rfc6070ManyIterations) {
  auto r = Crypto::Pbkdf2Sha1(Crypto::AsBytes("password"), Crypto::AsBytes("salt"), 16777216, 20);
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r.value(), Hex("eefe3d61cd4da4e4e9945b3d6ba2158c2634e984"));
}

TEST(Pbkdf2Sha1, LongOutputsAndRefusedArguments) {
  // Output longer than one SHA-1 block: the first 20 bytes are the one-block result.
  auto longer = Crypto::Pbkdf2Sha1(Crypto::AsBytes("password"), Crypto::AsBytes("salt"), 2, 48);
  // 48 bytes take three SHA-1 blocks, the last one cut to 8 bytes.
  ASSERT_TRUE(longer);
  ASSERT_EQ(longer.value().size(), 48u);
  EXPECT_EQ(std::vector<uint8_t>(longer.value().begin(), longer.value().begin() + 20),
            Hex("ea600e44311f192490414fa62d3027f05da0c066"));
  // An empty password and salt are valid input. Zero iterations and zero length are not, and the
  // first of these must say which argument was wrong.
  EXPECT_TRUE(Crypto::Pbkdf2Sha1({}, {}, 1, 32));
  auto zeroIterations = Crypto::Pbkdf2Sha1(Crypto::AsBytes("p"), Crypto::AsBytes("s"), 0, 20);
  EXPECT_FALSE(zeroIterations);
  EXPECT_NE(zeroIterations.message().find("iterations"), std::string::npos);
  EXPECT_FALSE(Crypto::Pbkdf2Sha1(Crypto::AsBytes("p"), Crypto::AsBytes("s"), 1, 0));
}

// F.2.5: the four NIST blocks encrypt to the NIST cipher text; PKCS#7 adds one full block.
TEST(HmacSha1, Rfc2202Vectors) {
  // The 80-byte key is longer than SHA-1's 64-byte block, so HMAC has to hash it first; the
  // shorter keys are padded with zeros instead.
  struct Case {
    std::vector<uint8_t> key;
    std::string data;
    const char* digest;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Bytes("Jefe"), "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::vector<uint8_t>(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {{}, "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},  // empty key and data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    auto mac = Crypto::HmacSha1(c.key, Crypto::AsBytes(c.data));
    ASSERT_TRUE(mac) << mac.message();
    EXPECT_EQ(*mac, Hex(c.digest));
  }
}

TEST(HmacSha1, IsTheSingleBlockOfOnePbkdf2Round) {
  // What the protected files' check relies on: PBKDF2 with one round and one block is
  // HMAC(password, salt | 00 00 00 01).
  const auto key = Bytes("check key");
  const auto salt = Bytes("QPF1 salt and cipher");
  auto block = salt;
  // PBKDF2 appends the block number to the salt as four bytes, highest first, and counts from 1.
  // Adding it by hand gives HMAC the same message.
  block.insert(block.end(), {0, 0, 0, 1});
  // One SHA-1 size of output means one block with nothing cut off, so the two results can be
  // compared whole.
  auto pbkdf2 = Crypto::Pbkdf2Sha1(key, salt, 1, Crypto::kSha1Size);
  auto hmac = Crypto::HmacSha1(key, block);
  ASSERT_TRUE(pbkdf2 && hmac);
  EXPECT_EQ(*hmac, *pbkdf2);
}

TEST(Aes256Cbc, NistEncryptVector) {
  auto r = Crypto::AesEncrypt(kNistPlain, kNistKey, kNistIv);
  ASSERT_TRUE(r) << r.message();
  // The input already fills its last block, so the padding takes a block of its own: 64 bytes
  // become 80.
  ASSERT_EQ(r.value().size(), kNistPlain.size() + Crypto::kAesBlockSize);
  // Only the first 64 bytes can be compared, as the vector has no padding block. In CBC a later
  // block does not change the ones before it.
  EXPECT_EQ(std::vector<uint8_t>(r.value().begin(), r.value().begin() + 64), kNistCipher);
}

// F.2.6: the NIST cipher text (with its padding block) decrypts to the NIST plain text.
TEST(Aes256Cbc, NistDecryptVector) {
  auto encrypted = Crypto::AesEncrypt(kNistPlain, kNistKey, kNistIv);
  ASSERT_TRUE(encrypted);
  std::vector<uint8_t> cipher = kNistCipher;
  // Decryption expects padding, which the vector lacks, so the last block is borrowed from our own
  // encryption. It fits because a CBC block depends on the cipher block before it, and that one is
  // the same in both.
  cipher.insert(cipher.end(), encrypted.value().end() - 16, encrypted.value().end());
  auto r = Crypto::AesDecrypt(cipher, kNistKey, kNistIv);
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r.value(), kNistPlain);
}

TEST(Aes256Cbc, RoundTripsEveryLengthAroundABlock) {
  // 0 to 33 covers the empty input and both sides of one and two full blocks.
  for (std::size_t n = 0; n <= 33; ++n) {
    std::vector<uint8_t> plain(n);
    // The bytes all differ, from 1 up to 225 for the longest input, so swapped or repeated bytes
    // would show.
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    auto c = Crypto::AesEncrypt(plain, kNistKey, kNistIv);
    ASSERT_TRUE(c);
    // Padding adds between 1 and 16 bytes: 15 bytes give 16, while 16 give 32.
    EXPECT_EQ(c.value().size(), (n / 16 + 1) * 16) << n;
    auto p = Crypto::AesDecrypt(c.value(), kNistKey, kNistIv);
    ASSERT_TRUE(p) << p.message();
    EXPECT_EQ(p.value(), plain);
  }
}

TEST(Aes256Cbc, FailuresAreResultsWithAMessage) {
  auto c = Crypto::AesEncrypt(Crypto::AsBytes("secret settings"), kNistKey, kNistIv);
  ASSERT_TRUE(c);
  auto wrongKey = kNistKey;
  // One changed key bit scrambles the decrypted block, and the padding check is what notices. The
  // inputs are fixed, so the outcome is the same on each run.
  wrongKey[0] ^= 1;
  auto r = Crypto::AesDecrypt(c.value(), wrongKey, kNistIv);
  EXPECT_FALSE(r);
  EXPECT_NE(r.message().find("padding"), std::string::npos) << r.message();

  auto truncated = c.value();
  // 15 bytes are not a whole number of blocks. Empty cipher text is refused as well, since even an
  // empty plain text encrypts to one block.
  truncated.pop_back();
  EXPECT_FALSE(Crypto::AesDecrypt(truncated, kNistKey, kNistIv));
  EXPECT_FALSE(Crypto::AesDecrypt({}, kNistKey, kNistIv));
  auto shortKey = Crypto::AesEncrypt(kNistPlain, Hex("00112233"), kNistIv);
  EXPECT_FALSE(shortKey);
  EXPECT_NE(shortKey.message().find("32 bytes"), std::string::npos);
  EXPECT_FALSE(Crypto::AesDecrypt(c.value(), kNistKey, Hex("0011")));
}

TEST(Base64, Rfc4648Vectors) {
  // Lengths from 0 to 6 go through each padding form twice: none, one sign and two. Every row is
  // checked in both directions.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Crypto::Base64Encode(Crypto::AsBytes(plain)), encoded);
    auto d = Crypto::Base64Decode(encoded);
    ASSERT_TRUE(d) << encoded << ": " << d.message();
    EXPECT_EQ(d.value(), Bytes(plain));
  }
}

TEST(Base64, AllByteValuesRoundTripAndWhiteSpaceIsSkipped) {
  std::vector<uint8_t> all(256);
  // The counter is an int because a byte would wrap at 255 and the loop would never end.
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  auto back = Crypto::Base64Decode(Crypto::Base64Encode(all));
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value(), all);
  // White space stands in front, between the groups and at the end, including a Windows line end.
  auto spaced = Crypto::Base64Decode(" Zm9v\r\nYmFy\n");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced.value(), Bytes("foobar"));
}

TEST(Base64, BadTextIsAnErrorResult) {
  // Each text breaks a rule: a group of three characters, a character outside the alphabet,
  // padding that is misplaced or stands alone, and a byte above 127, which is negative where char
  // is signed.
  for (const char* bad : {"Zm9", "Zm9v!A==", "Z===", "Zg=a", "=Zg=", "====", "Zm9v\x80YmFy"}) {
    auto r = Crypto::Base64Decode(bad);
    EXPECT_FALSE(r) << bad;
    EXPECT_FALSE(r.message().empty());
  }
}

TEST(RandomBytes, GivesFreshBytes) {
  auto a = Crypto::RandomBytes(32), b = Crypto::RandomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a.value().size(), 32u);
  // Two equal draws of 32 random bytes are too unlikely to matter, so a match means the generator
  // repeats itself.
  EXPECT_NE(a.value(), b.value());
  auto none = Crypto::RandomBytes(0);
  // Asking for no bytes is a success with an empty value, not an error.
  EXPECT_TRUE(none);
  EXPECT_TRUE(none.value().empty());
}
