// The argument checks of engine/io/crypto, one set for both back ends (OpenSSL on the
// desktop, the page's modules in the browser): a bad call is refused with the same
// message in each, and what passes reaches the library in sizes it takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/io/crypto.h"

namespace engine::Crypto {

// Each succeeds when the call may go ahead, otherwise fails saying why not
// ("AES encrypt: the key must be 32 bytes, not 4").
Status CheckCipherArgs(ByteSpan input, ByteSpan key, ByteSpan iv, bool encrypt);
Status CheckPbkdf2Args(ByteSpan password, ByteSpan salt, int iterations, std::size_t length);
Status CheckHmacArgs(ByteSpan key, ByteSpan data);

// When the library itself refuses a cipher call that passed the checks.
std::string CipherFailed(bool encrypt);

// Base64 text with its white space dropped and its characters checked: the clean text
// and its count of "=" at the end, or why it is not Base64.
struct Base64Text {
  std::string clean;
  std::size_t padding = 0;
};
Result<Base64Text> CleanBase64(std::string_view text);

}  // namespace engine::Crypto
