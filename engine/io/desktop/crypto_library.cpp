// OpenSSL's crypto library is opened when the game first seals or opens a protected file,
// not when the program starts: its loading (a large library that probes the processor
// as it loads) was a good part of a headless start, which never needs it. Each function
// desktop/crypto.cpp calls goes to the library's own, found on first use. Without the library
// every call fails as OpenSSL's own failures do, and the failure's message carries the
// loader's reason (through ERR_get_error and ERR_error_string_n).
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/os/shared_library.h"

namespace {

// Without the library, each failed call queues the loader's reason as one error, which
// ERR_get_error hands out once, as OpenSSL's queue would.
std::atomic<bool> g_errorQueued{false};

const engine::SharedLibrary& Library() {
  static const engine::SharedLibrary library("libcrypto.so.3");
  return library;
}

}  // namespace

#define QUORL_FORWARD(name, failed, ...)                           \
  static auto* const real = Library().Find<decltype(name)>(#name); \
  if (!real) {                                                     \
    g_errorQueued = true;                                          \
    return failed;                                                 \
  }                                                                \
  return real(__VA_ARGS__)

extern "C" {

unsigned long ERR_get_error(void) {
  static auto* const real = Library().Find<decltype(ERR_get_error)>("ERR_get_error");
  if (real) return real();
  return g_errorQueued.exchange(false) ? 1ul : 0ul;
}
void ERR_error_string_n(unsigned long e, char* buf, size_t len) {
  static auto* const real = Library().Find<decltype(ERR_error_string_n)>("ERR_error_string_n");
  if (real) return real(e, buf, len);
  if (len > 0) std::snprintf(buf, len, "%s", Library().error().c_str());
}
void ERR_clear_error(void) {
  static auto* const real = Library().Find<decltype(ERR_clear_error)>("ERR_clear_error");
  if (real) return real();
  g_errorQueued = false;
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) { QUORL_FORWARD(EVP_CIPHER_CTX_new, nullptr); }
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c) { QUORL_FORWARD(EVP_CIPHER_CTX_free, void(), c); }
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                      const unsigned char* iv, int enc) {
  QUORL_FORWARD(EVP_CipherInit_ex, 0, ctx, cipher, impl, key, iv, enc);
}
int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  QUORL_FORWARD(EVP_CipherUpdate, 0, ctx, out, outl, in, inl);
}
int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl) {
  QUORL_FORWARD(EVP_CipherFinal_ex, 0, ctx, outm, outl);
}
const EVP_CIPHER* EVP_aes_256_cbc(void) { QUORL_FORWARD(EVP_aes_256_cbc, nullptr); }
const EVP_MD* EVP_sha1(void) { QUORL_FORWARD(EVP_sha1, nullptr); }
int PKCS5_PBKDF2_HMAC_SHA1(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter, int keylen,
                           unsigned char* out) {
  QUORL_FORWARD(PKCS5_PBKDF2_HMAC_SHA1, 0, pass, passlen, salt, saltlen, iter, keylen, out);
}
unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data, size_t data_len,
                    unsigned char* md, unsigned int* md_len) {
  QUORL_FORWARD(HMAC, nullptr, evp_md, key, key_len, data, data_len, md, md_len);
}
int RAND_bytes(unsigned char* buf, int num) { QUORL_FORWARD(RAND_bytes, 0, buf, num); }
int EVP_DecodeBlock(unsigned char* t, const unsigned char* f, int n) { QUORL_FORWARD(EVP_DecodeBlock, -1, t, f, n); }

// Encoding cannot fail by its signature; the game encodes only what a sealing step made
// with the library, which without it has failed already.
int EVP_EncodeBlock(unsigned char* t, const unsigned char* f, int n) {
  static auto* const real = Library().Find<decltype(EVP_EncodeBlock)>("EVP_EncodeBlock");
  if (real) return real(t, f, n);
  t[0] = '\0';
  return 0;
}

}  // extern "C"
