// The browser build's crypto and protected files, run under node (the web build's
// crypto_probe.js, with the same @noble modules the page loads), for the test that the
// browser and the desktop agree byte for byte (tests/persist/web_crypto).
//
//   node crypto_probe.js open FILE PASSWORD OUT     writes the protected file's text to OUT
//   node crypto_probe.js seal FILE PASSWORD TEXT    writes TEXT protected to FILE
//   node crypto_probe.js primitives FILE            one result per line of FILE:
//     pbkdf2 PASSWORD SALT ITERATIONS LENGTH | hmac KEY DATA | aes-encrypt KEY IV DATA | aes-decrypt KEY IV DATA
//     | base64-encode DATA | base64-decode TEXT      (arguments in hex, TEXT as it is)
//   each result is the hex of the bytes (or the Base64 text), or "error: " and why.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/crypto.h"
#include "persist/file_utilities.h"

namespace {

using engine::Crypto::ByteSpan;

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  if (hex == "-") return out;  // empty
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out.empty() ? "-" : out;
}

std::string Result(const engine::Result<engine::Crypto::Bytes>& r) { return r ? ToHex(*r) : "error: " + r.message(); }

std::string Run(const std::string& line) {
  std::istringstream in(line);
  std::string op;
  in >> op;
  std::string a, b, c, d;
  if (op == "pbkdf2") {
    in >> a >> b >> c >> d;
    return Result(engine::Crypto::Pbkdf2Sha1(FromHex(a), FromHex(b), std::atoi(c.c_str()),
                                             static_cast<std::size_t>(std::atoll(d.c_str()))));
  }
  if (op == "hmac") {
    in >> a >> b;
    return Result(engine::Crypto::HmacSha1(FromHex(a), FromHex(b)));
  }
  if (op == "aes-encrypt" || op == "aes-decrypt") {
    in >> a >> b >> c;
    const auto key = FromHex(a), iv = FromHex(b), data = FromHex(c);
    return Result(op == "aes-encrypt" ? engine::Crypto::AesEncrypt(data, key, iv)
                                      : engine::Crypto::AesDecrypt(data, key, iv));
  }
  if (op == "base64-encode") {
    in >> a;
    const std::string text = engine::Crypto::Base64Encode(FromHex(a));
    return text.empty() ? "-" : text;
  }
  if (op == "base64-decode") {
    std::getline(in, a);
    if (!a.empty() && a[0] == ' ') a.erase(0, 1);
    return Result(engine::Crypto::Base64Decode(a));
  }
  return "error";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // (A file, not stdout: the browser runtime's stdout goes out line by line.)
  if (command == "open" && argc == 5) {
    std::optional<std::string> text = quorl::FileUtilities::LoadFileWithPassword(argv[2], argv[3], true);
    if (!text) return 1;
    std::ofstream out(argv[4], std::ios::binary);
    out << *text;
    return out.good() ? 0 : 1;
  }
  if (command == "seal" && argc == 5)
    return quorl::FileUtilities::SaveFileWithPassword(argv[4], argv[2], argv[3], true) ? 0 : 1;
  if (command == "primitives" && argc == 3) {
    std::ifstream in(argv[2]);
    if (!in) return 1;
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) std::printf("%s\n", Run(line).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: crypto_probe open FILE PASSWORD OUT | seal FILE PASSWORD TEXT | primitives FILE\n");
  return 2;
}
