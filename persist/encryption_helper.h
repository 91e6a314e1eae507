// Password protection of file contents.
//
// Protected files. The key and IV come from PBKDF2-HMAC-SHA1 (1000 rounds) over the
// password's UTF-8 bytes and the salt text's UTF-16LE bytes: key = the first 32 derived bytes,
// IV = the first 16 (so anyone with the password and salt derives the same bytes); the
// content is encrypted as UTF-16LE with AES-256-CBC and PKCS#7 padding. Each file gets its own
// random 16-byte salt (its salt text is the salt's lowercase hex), so no two files share a key,
// and a check value so that a wrong password or a damaged file is always recognised. A file is
// stored, in both directions, as the Base64 text of
//     "QPF1" | salt (16 bytes) | check (20 bytes) | cipher bytes
// where check = HMAC-SHA1 over ("QPF1" | salt | cipher | 00 00 00 01) keyed with derived
// bytes 32..63. (The four bytes at the end are there because the check was first computed
// as one PBKDF2 round, whose single block is exactly that HMAC; stored files keep them.)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

using Bytes = std::vector<std::uint8_t>;

class EncryptionHelper {
 public:
  // The cipher bytes (ending with the padded block), or nothing on failure (logged).
  static std::optional<Bytes> Encrypt(std::string_view dataToEncrypt, std::string_view password,
                                      std::string_view salt = {});
  // The plain text, or the empty text on failure (a wrong password or damaged data; logged).
  static std::string Decrypt(std::span<const std::uint8_t> dataToDecrypt, std::string_view password,
                             std::string_view salt = {});
  // As Decrypt, but a failure is nothing (so an empty text stays distinct) and is not logged.
  static std::optional<std::string> TryDecrypt(std::span<const std::uint8_t> dataToDecrypt, std::string_view password,
                                               std::string_view salt, std::string* error);

  // The protected-file form above; Open gives nothing for a wrong password or damaged text.
  static std::optional<std::string> Seal(std::string_view content, std::string_view password);
  // Seal with a given 16-byte salt: the same inputs always give the same text.
  static std::optional<std::string> Seal(std::string_view content, std::string_view password,
                                         std::span<const std::uint8_t> salt);
  static std::optional<std::string> Open(std::string_view sealedText, std::string_view password, std::string* error);
};

}  // namespace quorl
