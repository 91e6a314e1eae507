/*
 * Turns text into a password-protected Base64 string and back. Seal draws a salt, encrypts the
 * content and adds a check value; Open splits the parts, recomputes that value and decrypts only
 * if it matches. Encrypt, Decrypt and TryDecrypt handle the bare cipher without tag or check
 * value. They all rely on Derive giving the same keys for the same password and salt, so its
 * settings and the text encodings must stay as they are for stored data to open.
 */
#include "persist/encryption_helper.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/utf8.h"
#include "engine/io/crypto.h"
#include "engine/log/log.h"

namespace quorl {
namespace {

constexpr int kIterations = 1000;
constexpr std::string_view kFormatTag = "QPF1";
constexpr size_t kSaltSize = 16;
constexpr size_t kCheckSize = engine::Crypto::kSha1Size;  // HMAC-SHA1

// The texts are encrypted as UTF-16LE; the salt text is derived from as UTF-16LE too.
Bytes Utf16Le(std::string_view utf8) {
  const std::u16string units = engine::EncodeUtf16(utf8);
  Bytes out;
  out.reserve(units.size() * 2);
  // Low byte first: the letter A becomes 41 00 in hex. A character that needs a surrogate pair
  // takes four bytes.
  for (char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

std::optional<std::string> FromUtf16Le(std::span<const std::uint8_t> bytes) {
  // Each unit takes two bytes, so an odd count cannot be UTF-16.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t k = 0; k < units.size(); ++k) units[k] = static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  return engine::DecodeUtf16(units);
}

// The parts one after the other, in one buffer.
Bytes Join(std::initializer_list<std::span<const std::uint8_t>> parts) {
  size_t size = 0;
  for (std::span<const std::uint8_t> part : parts) size += part.size();
  Bytes out(size);
  auto at = out.begin();
  // std::copy returns the place after the last byte written, which is where the next part starts.
  for (std::span<const std::uint8_t> part : parts) at = std::copy(part.begin(), part.end(), at);
  return out;
}

const std::span<const std::uint8_t> kTagBytes = engine::Crypto::AsBytes(kFormatTag);

// ---- key derivation and the check value ----

struct Derived {
  Bytes key;       // 32 bytes
  Bytes iv;        // the first 16 bytes of the key
  Bytes checkKey;  // derived bytes 32..63
};

// Stretches password and salt to 64 bytes and cuts them into the three parts. The password goes in
// as its own bytes, the salt text as UTF-16LE. error must not be null; it is set only on failure.
std::optional<Derived> Derive(std::string_view password, std::string_view salt, std::string* error) {
  const Bytes saltBytes = Utf16Le(salt);
  auto derived = engine::Crypto::Pbkdf2Sha1(engine::Crypto::AsBytes(password), saltBytes, kIterations, 64);
  if (!derived) {
    *error = derived.message();
    return std::nullopt;
  }
  Derived d;
  d.key.assign(derived->begin(), derived->begin() + 32);
  // Bytes 0 to 15 serve as both IV and start of the key, so a new salt changes the two together.
  d.iv.assign(derived->begin(), derived->begin() + 16);
  d.checkKey.assign(derived->begin() + 32, derived->end());
  return d;
}

// HMAC-SHA1 over the data and the block number 1 (see the header: the stored format).
std::optional<Bytes> Check(const Bytes& checkKey, std::span<const std::uint8_t> data) {
  // Big-endian, as PBKDF2 numbers its blocks: the result equals the first block of PBKDF2 with
  // HMAC-SHA1, run for one iteration with data as the salt.
  static constexpr std::uint8_t kBlockOne[] = {0, 0, 0, 1};
  auto mac = engine::Crypto::HmacSha1(checkKey, Join({data, kBlockOne}));
  if (!mac) return std::nullopt;
  return *std::move(mac);
}

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered over the whole length, so the time taken does not depend on where the
  // first one lies.
  std::uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return diff == 0;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // The case of the digits matters: this text goes into the key derivation, so upper case would
  // give other keys. A salt of 16 bytes gives 32 digits.
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// The view points into bytes and is valid only while they live unchanged.
std::string_view AsText(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

// Fills error, which must not be null, at whichever step fails: derivation, decryption or reading
// the result as text. It looks at no check value; Open compares that before calling here.
std::optional<std::string> EncryptionHelper::TryDecrypt(std::span<const std::uint8_t> dataToDecrypt,
                                                        std::string_view password, std::string_view salt,
                                                        std::string* error) {
  std::optional<Derived> d = Derive(password, salt, error);
  if (!d) return std::nullopt;
  auto plain = engine::Crypto::AesDecrypt(dataToDecrypt, d->key, d->iv);
  if (!plain) {
    *error = plain.message();
    return std::nullopt;
  }
  std::optional<std::string> text = FromUtf16Le(*plain);
  if (!text) *error = "the decrypted data is not UTF-16 text";
  return text;
}

std::optional<Bytes> EncryptionHelper::Encrypt(std::string_view dataToEncrypt, std::string_view password,
                                               std::string_view salt) {
  std::string error;
  std::optional<Derived> d = Derive(password, salt, &error);
  if (d) {
    auto cipher = engine::Crypto::AesEncrypt(Utf16Le(dataToEncrypt), d->key, d->iv);
    if (cipher) return *std::move(cipher);
    error = cipher.message();
  }
  engine::Log::Warning(error);
  return std::nullopt;
}

// Failure and empty content both come back as an empty string, and only the log tells them apart.
// TryDecrypt keeps the two cases separate.
std::string EncryptionHelper::Decrypt(std::span<const std::uint8_t> dataToDecrypt, std::string_view password,
                                      std::string_view salt) {
  std::string error;
  std::optional<std::string> text = TryDecrypt(dataToDecrypt, password, salt, &error);
  if (text) return std::move(*text);
  engine::Log::Warning(error);
  return {};
}

std::optional<std::string> EncryptionHelper::Seal(std::string_view content, std::string_view password) {
  auto salt = engine::Crypto::RandomBytes(kSaltSize);
  if (!salt) {
    engine::Log::Warning(salt.message());
    return std::nullopt;
  }
  return Seal(content, password, *salt);
}

std::optional<std::string> EncryptionHelper::Seal(std::string_view content, std::string_view password,
                                                  std::span<const std::uint8_t> salt) {
  // Open cuts the salt out by this fixed length, so another size would shift the check value and
  // the cipher.
  if (salt.size() != kSaltSize) {
    engine::Log::Warning("cannot protect the content: the salt must be " + std::to_string(kSaltSize) + " bytes");
    return std::nullopt;
  }
  const std::string saltText = Hex(salt);
  std::optional<Bytes> cipher = Encrypt(content, password, saltText);
  if (!cipher) return std::nullopt;
  std::string error;
  // Encrypt does not hand out its keys, so they are derived a second time to get checkKey.
  std::optional<Derived> d = Derive(password, saltText, &error);
  std::optional<Bytes> check = d ? Check(d->checkKey, Join({kTagBytes, salt, *cipher})) : std::nullopt;
  if (!check) {
    // error is set only if Derive failed; after a failed HMAC it is empty and the fixed text is
    // logged.
    engine::Log::Warning("cannot protect the content: " + (error.empty() ? std::string("no check value") : error));
    return std::nullopt;
  }
  // Laid out as tag 4, salt 16, check value 20, then the cipher. The check value covers everything
  // but itself. With one cipher block that makes 56 bytes, or 76 Base64 characters.
  return engine::Crypto::Base64Encode(Join({kTagBytes, salt, *check, *cipher}));
}

std::optional<std::string> EncryptionHelper::Open(std::string_view sealedText, std::string_view password,
                                                  std::string* error) {
  auto stored = engine::Crypto::Base64Decode(sealedText);
  const size_t header = kFormatTag.size() + kSaltSize + kCheckSize;
  // header is 4 + 16 + 20 = 40, so fewer than 56 bytes are refused. The size must be tested before
  // the subspan calls below, which require their ranges to lie inside the data.
  if (!stored || stored->size() < header + engine::Crypto::kAesBlockSize ||
      AsText(*stored).substr(0, kFormatTag.size()) != kFormatTag) {
    *error = "not a protected file";
    return std::nullopt;
  }
  std::span<const std::uint8_t> all(*stored);
  std::span<const std::uint8_t> salt = all.subspan(kFormatTag.size(), kSaltSize);
  std::span<const std::uint8_t> check = all.subspan(kFormatTag.size() + kSaltSize, kCheckSize);
  std::span<const std::uint8_t> cipher = all.subspan(header);
  const std::string saltText = Hex(salt);
  std::optional<Derived> d = Derive(password, saltText, error);
  if (!d) return std::nullopt;
  std::optional<Bytes> expected = Check(d->checkKey, Join({kTagBytes, salt, cipher}));
  // A wrong password yields another checkKey and so stops here, before any decryption; it cannot
  // be told apart from damaged bytes.
  if (!expected || !SameBytes(*expected, check)) {
    *error = "wrong password or damaged data";
    return std::nullopt;
  }
  return TryDecrypt(cipher, password, saltText, error);
}

}  // namespace quorl
