/*
 * Runs the crypto calls through OpenSSL and turns its return codes into Results. Calls that can
 * fail check their arguments first, then size an output buffer, call the library and, where the
 * final length is known only afterwards, trim the buffer. Failures go through Fail, which reads
 * OpenSSL's error queue, so it must run before another OpenSSL call changes that queue.
 */
#include "engine/io/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "engine/io/crypto_args.h"

namespace engine::Crypto {
namespace {

// The oldest queued error goes into the message and the rest are dropped, so a later failure does
// not report them.
Status Fail(std::string message) {
  unsigned long code = ERR_get_error();
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    message += " (";
    message += buf;
    message += ")";
  }
  ERR_clear_error();
  return Status::Fail(std::move(message));
}

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Serves both directions. The checks must come first: the library gets key and iv as bare pointers
// and reads 32 and 16 bytes from them.
Result<Bytes> RunCipher(ByteSpan input, ByteSpan key, ByteSpan iv, bool encrypt) {
  const char* what = encrypt ? "AES encrypt" : "AES decrypt";
  if (Status refused = CheckCipherArgs(input, key, iv, encrypt); !refused) return Fail(refused.message());
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return Fail(std::string(what) + ": no cipher context");
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return Fail(std::string(what) + ": cannot set up the cipher");
  Bytes out(input.size() + kAesBlockSize);
  int written = 0, last = 0;
  // For 20 plain bytes the update writes 16 and the final call adds a padded block of 16, so 32 of
  // the buffer's 36 bytes are kept. When decrypting, the final call checks and removes the
  // padding, and its failure discards the output.
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
    return Fail(std::string(what) + ": cipher failed");
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) return Fail(CipherFailed(encrypt));
  out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
  return out;
}

}  // namespace

Result<Bytes> AesEncrypt(ByteSpan plain, ByteSpan key, ByteSpan iv) { return RunCipher(plain, key, iv, true); }

Result<Bytes> AesDecrypt(ByteSpan cipher, ByteSpan key, ByteSpan iv) { return RunCipher(cipher, key, iv, false); }

Result<Bytes> Pbkdf2Sha1(ByteSpan password, ByteSpan salt, int iterations, std::size_t length) {
  if (Status refused = CheckPbkdf2Args(password, salt, iterations, length); !refused) return Fail(refused.message());
  static const std::uint8_t kEmpty = 0;  // OpenSSL wants a pointer even for empty inputs
  Bytes out(length);
  if (PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password.empty() ? &kEmpty : password.data()),
                             static_cast<int>(password.size()), salt.empty() ? &kEmpty : salt.data(),
                             static_cast<int>(salt.size()), iterations, static_cast<int>(length), out.data()) != 1)
    return Fail("PBKDF2: derivation failed");
  return out;
}

Result<Bytes> HmacSha1(ByteSpan key, ByteSpan data) {
  if (Status refused = CheckHmacArgs(key, data); !refused) return Fail(refused.message());
  static const std::uint8_t kEmpty = 0;  // OpenSSL wants a pointer even for empty inputs
  Bytes out(kSha1Size);
  unsigned int length = 0;
  if (!HMAC(EVP_sha1(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
            data.empty() ? &kEmpty : data.data(), data.size(), out.data(), &length) ||
      length != kSha1Size)
    return Fail("HMAC: computation failed");
  return out;
}

std::string Base64Encode(ByteSpan data) {
  std::string out;
  // EVP_EncodeBlock takes an int length: encode in whole 3-byte groups of bounded size.
  constexpr std::size_t kChunk = std::size_t{3} * 1024 * 1024;
  // A chunk divisible by three needs no padding, so = can appear only at the end of the joined
  // text.
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    std::size_t n = std::min(kChunk, data.size() - at);
    // Room for 4 characters per group of 3 bytes, rounded up, and a closing zero byte: 5 bytes
    // need 9, of which len counts 8.
    std::string part(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(part.data()), data.data() + at, static_cast<int>(n));
    out.append(part.data(), static_cast<std::size_t>(len));
  }
  return out;
}

Result<Bytes> Base64Decode(std::string_view text) {
  auto checked = CleanBase64(text);
  if (!checked) return Fail(checked.message());
  const std::string& clean = checked->clean;
  // Four characters give three bytes: 8 with one = decode to 6, and the resize below leaves 5. The
  // extra byte keeps the buffer from being empty.
  Bytes out(clean.size() / 4 * 3 + 1);
  int len =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (len < 0) return Fail("Base64: the text does not decode");
  // EVP_DecodeBlock counts the padding as zero bytes; drop them.
  out.resize(static_cast<std::size_t>(len) - checked->padding);
  return out;
}

Result<Bytes> RandomBytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) return Fail("RandomBytes: too many bytes");
  Bytes out(count);
  // A count of zero gives an empty result without asking the generator.
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
    return Fail("RandomBytes: the secure generator failed");
  return out;
}

}  // namespace engine::Crypto
