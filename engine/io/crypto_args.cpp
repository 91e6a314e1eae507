/*
 * Checks the arguments of the crypto calls before a library sees them and answers a bad size with
 * a message. What passes the size limits can be cast to int. CleanBase64 goes further and hands
 * back the text without white space and with its padding counted, for the decoder to use.
 */
#include "engine/io/crypto_args.h"

#include <climits>

namespace engine::Crypto {
namespace {
// Both libraries take lengths as int.
constexpr std::size_t kIntMax = static_cast<std::size_t>(INT_MAX);

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

Status CheckCipherArgs(ByteSpan input, ByteSpan key, ByteSpan iv, bool encrypt) {
  const std::string what = encrypt ? "AES encrypt" : "AES decrypt";
  if (key.size() != kAesKeySize)
    return Status::Fail(what + ": the key must be 32 bytes, not " + std::to_string(key.size()));
  if (iv.size() != kAesBlockSize)
    return Status::Fail(what + ": the IV must be 16 bytes, not " + std::to_string(iv.size()));
  // The output has room for one padding block more than the input.
  if (input.size() > kIntMax - kAesBlockSize) return Status::Fail(what + ": input too large");
  // Plain text need not be whole blocks and may be empty, since padding fills the last block.
  // Cipher text of 20 bytes is refused, while 32 passes.
  if (!encrypt && (input.empty() || input.size() % kAesBlockSize != 0))
    return Status::Fail("AES decrypt: the cipher text is not a whole number of blocks");
  return {};
}

std::string CipherFailed(bool encrypt) {
  return encrypt ? "AES encrypt: cipher failed" : "AES decrypt: bad padding (wrong key or damaged data)";
}

Status CheckPbkdf2Args(ByteSpan password, ByteSpan salt, int iterations, std::size_t length) {
  if (iterations < 1) return Status::Fail("PBKDF2: iterations must be at least 1");
  if (length < 1 || length > kIntMax) return Status::Fail("PBKDF2: output length must be at least 1");
  if (password.size() > kIntMax || salt.size() > kIntMax) return Status::Fail("PBKDF2: input too large");
  return {};
}

Status CheckHmacArgs(ByteSpan key, ByteSpan data) {
  if (key.size() > kIntMax || data.size() > kIntMax) return Status::Fail("HMAC: input too large");
  return {};
}

Result<Base64Text> CleanBase64(std::string_view text) {
  Base64Text out;
  out.clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') out.clean += c;
  const std::string& clean = out.clean;
  // The cap of two leaves a third = to the character check below: a=== counts two and is refused
  // at position 1, which is a position in the cleaned text. Empty text passes with no padding.
  if (clean.size() % 4 != 0) return Status::Fail("Base64: the text length is not a multiple of 4");
  while (out.padding < 2 && out.padding < clean.size() && clean[clean.size() - 1 - out.padding] == '=') ++out.padding;
  for (std::size_t i = 0; i < clean.size() - out.padding; ++i)
    if (!IsBase64Char(clean[i])) return Status::Fail("Base64: unexpected character at position " + std::to_string(i));
  if (clean.size() > kIntMax) return Status::Fail("Base64: text too large");
  return out;
}

}  // namespace engine::Crypto
