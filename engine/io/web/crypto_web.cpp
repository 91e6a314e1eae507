// Crypto in the browser through the @noble modules that the page loads before the game
// starts (web/crypto.mjs sets them on globalThis.quorlCrypto): AES-256-CBC, PBKDF2-HMAC-SHA1
// and HMAC-SHA1, the same algorithms with the
// same parameters as the desktop's OpenSSL, byte for byte, so protected files move freely
// between the two. Base64 is the browser's own; random bytes come from getentropy, which
// is crypto.getRandomValues.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "engine/io/crypto.h"

namespace engine::Crypto {
namespace {

// Each writes its result into `out` (room for `capacity` bytes) and returns its length,
// or -1 when the library refused the input (bad padding, ...), -2 when it is missing.
EM_JS(int, CipherJs, (int encrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* data, int size,
                      uint8_t* out, int capacity), {
  var lib = globalThis['quorlCrypto'];
  if (!lib) return -2;
  try {
    // slice copies the bytes out of the WebAssembly heap, so the library works on arrays of its
    // own. The fixed lengths rely on RunCipher having checked the key and IV sizes.
    var cipher = lib['cbc'](HEAPU8.slice(key, key + 32), HEAPU8.slice(iv, iv + 16));
    var input = HEAPU8.slice(data, data + size);
    var result = encrypt ? cipher['encrypt'](input) : cipher['decrypt'](input);
    // Checked before the copy, since a longer result would overwrite whatever follows `out` in the
    // heap.
    if (result.length > capacity) return -1;
    HEAPU8.set(result, out);
    return result.length;
  } catch (e) {
    // An exception must not cross into the C++ code, so everything the library throws becomes -1
    // and RunCipher picks the message.
    return -1;
  }
});

EM_JS(int, Pbkdf2Js, (const uint8_t* password, int passwordSize, const uint8_t* salt, int saltSize, int iterations,
                      uint8_t* out, int length), {
  var lib = globalThis['quorlCrypto'];
  if (!lib) return -2;
  try {
    var result = lib['pbkdf2'](lib['sha1'], HEAPU8.slice(password, password + passwordSize),
                               HEAPU8.slice(salt, salt + saltSize), {'c': iterations, 'dkLen': length});
    // No capacity check here: dkLen asks for exactly `length` bytes, which is the size of the
    // caller's buffer.
    HEAPU8.set(result, out);
    return result.length;
  } catch (e) {
    return -1;
  }
});

EM_JS(int, HmacJs, (const uint8_t* key, int keySize, const uint8_t* data, int dataSize, uint8_t* out), {
  var lib = globalThis['quorlCrypto'];
  if (!lib) return -2;
  try {
    var result = lib['hmac'](lib['sha1'], HEAPU8.slice(key, key + keySize), HEAPU8.slice(data, data + dataSize));
    // `out` must have room for a whole SHA-1 digest, 20 bytes; HmacSha1 allocates it.
    HEAPU8.set(result, out);
    return result.length;
  } catch (e) {
    return -1;
  }
});

// Base64 text of the bytes into out (room for 4 * ceil(size / 3) characters).
EM_JS(void, Base64EncodeJs, (const uint8_t* data, int size, char* out), {
  var text = "";
  for (var at = 0; at < size; at += 0x8000) {
    // apply passes each byte as a separate argument, and engines limit how many a call may have,
    // hence blocks of 32768. For 70000 bytes the blocks are 32768, 32768 and 4464 long.
    var end = Math.min(size, at + 0x8000);
    // Gives one character per byte, with codes 0 to 255, the range that btoa accepts.
    text += String.fromCharCode.apply(null, HEAPU8.subarray(data + at, data + end));
  }
  var encoded = btoa(text);
  for (var i = 0; i < encoded.length; i++) HEAPU8[out + i] = encoded.charCodeAt(i);
});

// The bytes of already checked Base64 text; returns their count, or -1.
EM_JS(int, Base64DecodeJs, (const char* text, int size, uint8_t* out, int capacity), {
  try {
    var decoded = atob(String.fromCharCode.apply(null, HEAPU8.subarray(text, text + size)));
    if (decoded.length > capacity) return -1;
    // atob returns one character per byte, so each code fits a heap cell unchanged.
    for (var i = 0; i < decoded.length; i++) HEAPU8[out + i] = decoded.charCodeAt(i);
    return decoded.length;
  } catch (e) {
    return -1;
  }
});

BytesResult Fail(std::string message) { return {false, {}, std::move(message)}; }

constexpr const char* kMissing = " (the page did not load its crypto modules)";

// Both directions share this path. The sizes are checked first, because the JavaScript side reads
// fixed lengths from the key and IV pointers and takes the sizes as int.
BytesResult RunCipher(ByteSpan input, ByteSpan key, ByteSpan iv, bool encrypt) {
  const char* what = encrypt ? "AES encrypt" : "AES decrypt";
  if (key.size() != kAesKeySize)
    return Fail(std::string(what) + ": the key must be 32 bytes, not " + std::to_string(key.size()));
  if (iv.size() != kAesBlockSize)
    return Fail(std::string(what) + ": the IV must be 16 bytes, not " + std::to_string(iv.size()));
  // Leaves room for one block of padding, so that the output size computed below still fits an
  // int.
  if (input.size() > static_cast<std::size_t>(INT_MAX) - kAesBlockSize)
    return Fail(std::string(what) + ": input too large");
  // Encryption takes input of any length, even none, because padding fills the last block. Cipher
  // text therefore has at least one block and only whole ones.
  if (!encrypt && (input.empty() || input.size() % kAesBlockSize != 0))
    return Fail("AES decrypt: the cipher text is not a whole number of blocks");
  // Padding adds 1 to 16 bytes, so one extra block is enough: 16 bytes of plain text become 32.
  // Decryption only shrinks the data and fits as well.
  BytesResult out{true, std::vector<std::uint8_t>(input.size() + kAesBlockSize), {}};
  const int n = CipherJs(encrypt ? 1 : 0, key.data(), iv.data(), input.data(), static_cast<int>(input.size()),
                         out.bytes.data(), static_cast<int>(out.bytes.size()));
  // Tested before the general n < 0, which would otherwise report missing modules as a cipher
  // failure or bad padding.
  if (n == -2) return Fail(std::string(what) + ": no cipher" + kMissing);
  if (n < 0)
    return Fail(encrypt ? "AES encrypt: cipher failed" : "AES decrypt: bad padding (wrong key or damaged data)");
  // Cuts the buffer to what was written: 20 bytes of plain text get a 36-byte buffer, of which 32
  // are used.
  out.bytes.resize(static_cast<std::size_t>(n));
  return out;
}

// '=' is left out on purpose: Base64Decode counts the trailing padding itself and does not pass it
// here.
bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

BytesResult AesEncrypt(ByteSpan plain, ByteSpan key, ByteSpan iv) { return RunCipher(plain, key, iv, true); }

BytesResult AesDecrypt(ByteSpan cipher, ByteSpan key, ByteSpan iv) { return RunCipher(cipher, key, iv, false); }

BytesResult Pbkdf2Sha1(ByteSpan password, ByteSpan salt, int iterations, std::size_t length) {
  if (iterations < 1) return Fail("PBKDF2: iterations must be at least 1");
  if (length < 1 || length > static_cast<std::size_t>(INT_MAX))
    return Fail("PBKDF2: output length must be at least 1");
  if (password.size() > static_cast<std::size_t>(INT_MAX) || salt.size() > static_cast<std::size_t>(INT_MAX))
    return Fail("PBKDF2: input too large");
  BytesResult out{true, std::vector<std::uint8_t>(length), {}};
  const int n = Pbkdf2Js(password.data(), static_cast<int>(password.size()), salt.data(),
                         static_cast<int>(salt.size()), iterations, out.bytes.data(), static_cast<int>(length));
  if (n == -2) return Fail(std::string("PBKDF2: no hash") + kMissing);
  // A shorter result would leave zero bytes at the end of the key, so only the exact length counts
  // as success.
  if (n != static_cast<int>(length)) return Fail("PBKDF2: derivation failed");
  return out;
}

BytesResult HmacSha1(ByteSpan key, ByteSpan data) {
  if (key.size() > static_cast<std::size_t>(INT_MAX) || data.size() > static_cast<std::size_t>(INT_MAX))
    return Fail("HMAC: input too large");
  BytesResult out{true, std::vector<std::uint8_t>(kSha1Size), {}};
  const int n = HmacJs(key.data(), static_cast<int>(key.size()), data.data(), static_cast<int>(data.size()),
                       out.bytes.data());
  if (n == -2) return Fail(std::string("HMAC: no hash") + kMissing);
  // The digest has a fixed length, so any other count, including -1, is a failure.
  if (n != static_cast<int>(kSha1Size)) return Fail("HMAC: computation failed");
  return out;
}

std::string Base64Encode(ByteSpan data) {
  // Adding 2 before dividing rounds up to whole groups of three: 1 to 3 bytes give 4 characters, 4
  // bytes give 8.
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  if (!data.empty()) Base64EncodeJs(data.data(), static_cast<int>(data.size()), out.data());
  return out;
}

BytesResult Base64Decode(std::string_view text) {
  // Whitespace is dropped first so that text wrapped over several lines decodes; the length check
  // and the padding count then see only the real characters.
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') clean += c;
  if (clean.size() % 4 != 0) return Fail("Base64: the text length is not a multiple of 4");
  // At most two '=' count as padding. In "A===" the one at position 1 is left over and is rejected
  // below as an unexpected character.
  std::size_t padding = 0;
  while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  // The reported position counts in the text without whitespace: for "ab c!" it is 3, not 4.
  for (std::size_t i = 0; i < clean.size() - padding; ++i)
    if (!IsBase64Char(clean[i])) return Fail("Base64: unexpected character at position " + std::to_string(i));
  if (clean.size() > static_cast<std::size_t>(INT_MAX)) return Fail("Base64: text too large");
  // Four characters hold at most three bytes. "QQ==" reserves 3 and decodes to 1, so the buffer is
  // cut down after the call.
  BytesResult out{true, std::vector<std::uint8_t>(clean.size() / 4 * 3), {}};
  // Empty or all-whitespace text is a success with no bytes and needs no call into JavaScript.
  if (clean.empty()) return out;
  const int n = Base64DecodeJs(clean.data(), static_cast<int>(clean.size()), out.bytes.data(),
                               static_cast<int>(out.bytes.size()));
  if (n < 0) return Fail("Base64: the text does not decode");
  out.bytes.resize(static_cast<std::size_t>(n));
  return out;
}

BytesResult RandomBytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) return Fail("RandomBytes: too many bytes");
  BytesResult out{true, std::vector<std::uint8_t>(count), {}};
  for (std::size_t at = 0; at < count; at += 256) {  // getentropy gives at most 256 a call
    // 600 bytes are filled in steps of 256, 256 and 88. If one step fails, the bytes already drawn
    // are discarded with the result.
    if (::getentropy(out.bytes.data() + at, std::min<std::size_t>(256, count - at)) != 0)
      return Fail("RandomBytes: the secure generator failed");
  }
  return out;
}

}  // namespace engine::Crypto
