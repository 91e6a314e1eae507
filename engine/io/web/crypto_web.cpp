// Crypto in the browser through the @noble modules that the page loads once the first frame
// is up (web/pre.js; web/crypto.mjs sets them on globalThis.quorlCrypto): AES-256-CBC, PBKDF2-HMAC-SHA1
// and HMAC-SHA1, the same algorithms with the
// same parameters as the desktop's OpenSSL, byte for byte, so protected files move freely
// between the two. Base64 is the browser's own; random bytes come from getentropy, which
// is crypto.getRandomValues.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "engine/io/crypto.h"
#include "engine/io/crypto_args.h"

namespace engine::Crypto {
namespace {

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
// Each writes its result into `out` (room for `capacity` bytes) and returns its length,
// or -1 when the library refused the input (bad padding, ...), -2 when it is missing.
// A call before the modules are in starts their loading (if the first frame has not yet).
EM_JS(void, LoadCryptoJs, (), {
  if (Module['quorlLoadCrypto']) Module['quorlLoadCrypto']().catch(function() {});
});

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
// clang-format on

Status Fail(std::string message) { return Status::Fail(std::move(message)); }

// The modules are loading still, or did not load: either way this call cannot wait.
std::string Missing() {
  LoadCryptoJs();
  return " (the crypto modules are not loaded yet, or could not be: try again in a moment)";
}

Result<Bytes> RunCipher(ByteSpan input, ByteSpan key, ByteSpan iv, bool encrypt) {
  const char* what = encrypt ? "AES encrypt" : "AES decrypt";
  if (Status refused = CheckCipherArgs(input, key, iv, encrypt); !refused) return Fail(refused.message());
  Bytes out(input.size() + kAesBlockSize);
  const int n = CipherJs(encrypt ? 1 : 0, key.data(), iv.data(), input.data(), static_cast<int>(input.size()),
                         out.data(), static_cast<int>(out.size()));
  if (n == -2) return Fail(std::string(what) + ": no cipher" + Missing());
  if (n < 0) return Fail(CipherFailed(encrypt));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

Result<Bytes> AesEncrypt(ByteSpan plain, ByteSpan key, ByteSpan iv) { return RunCipher(plain, key, iv, true); }

Result<Bytes> AesDecrypt(ByteSpan cipher, ByteSpan key, ByteSpan iv) { return RunCipher(cipher, key, iv, false); }

Result<Bytes> Pbkdf2Sha1(ByteSpan password, ByteSpan salt, int iterations, std::size_t length) {
  if (Status refused = CheckPbkdf2Args(password, salt, iterations, length); !refused) return Fail(refused.message());
  Bytes out(length);
  const int n = Pbkdf2Js(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                         iterations, out.data(), static_cast<int>(length));
  if (n == -2) return Fail(std::string("PBKDF2: no hash") + Missing());
  if (n != static_cast<int>(length)) return Fail("PBKDF2: derivation failed");
  return out;
}

Result<Bytes> HmacSha1(ByteSpan key, ByteSpan data) {
  if (Status refused = CheckHmacArgs(key, data); !refused) return Fail(refused.message());
  Bytes out(kSha1Size);
  const int n =
      HmacJs(key.data(), static_cast<int>(key.size()), data.data(), static_cast<int>(data.size()), out.data());
  if (n == -2) return Fail(std::string("HMAC: no hash") + Missing());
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

Result<Bytes> Base64Decode(std::string_view text) {
  auto checked = CleanBase64(text);
  if (!checked) return Fail(checked.message());
  const std::string& clean = checked->clean;
  Bytes out(clean.size() / 4 * 3);
  if (clean.empty()) return out;
  const int n = Base64DecodeJs(clean.data(), static_cast<int>(clean.size()), out.data(), static_cast<int>(out.size()));
  if (n < 0) return Fail("Base64: the text does not decode");
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Result<Bytes> RandomBytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) return Fail("RandomBytes: too many bytes");
  Bytes out(count);
  for (std::size_t at = 0; at < count; at += 256) {  // getentropy gives at most 256 a call
    if (::getentropy(out.data() + at, std::min<std::size_t>(256, count - at)) != 0)
      return Fail("RandomBytes: the secure generator failed");
  }
  return out;
}

}  // namespace engine::Crypto
