// Crypto through OpenSSL's libcrypto: AES-256-CBC with PKCS#7 padding, PBKDF2-HMAC-SHA1,
// HMAC-SHA1, Base64 and secure random bytes. Failures (wrong key size, bad padding, bad Base64 text)
// come back as a Result with the message; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/status.h"

namespace engine {
namespace Crypto {

constexpr std::size_t kAesKeySize = 32;    // AES-256
constexpr std::size_t kAesBlockSize = 16;  // also the IV size

using ByteSpan = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;
inline ByteSpan AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The cipher text always ends with a padded block (an empty input gives one block).
Result<Bytes> AesEncrypt(ByteSpan plain, ByteSpan key, ByteSpan iv);
// A wrong key, a damaged text or a length that is not whole blocks fails.
Result<Bytes> AesDecrypt(ByteSpan cipher, ByteSpan key, ByteSpan iv);

// PBKDF2 with HMAC-SHA1: any salt, iterations >= 1, any output length >= 1.
Result<Bytes> Pbkdf2Sha1(ByteSpan password, ByteSpan salt, int iterations, std::size_t length);

constexpr std::size_t kSha1Size = 20;

// HMAC with SHA-1: kSha1Size bytes for any key and data.
Result<Bytes> HmacSha1(ByteSpan key, ByteSpan data);

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(ByteSpan data);
// Accepts the standard alphabet with padding; ASCII white space is skipped.
Result<Bytes> Base64Decode(std::string_view text);

// Bytes from the operating system's secure generator.
Result<Bytes> RandomBytes(std::size_t count);

}  // namespace Crypto
}  // namespace engine
