// The level tool's wire format between its processes: little-endian binary, each message framed
// by its length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/levelgen/state.h"

namespace quorl::levelgen {

inline void PutRaw(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
template <class T>
void Put(std::string& out, const T& v) {
  PutRaw(out, &v, sizeof v);
}
template <class T>
void PutVector(std::string& out, const std::vector<T>& v) {
  Put<uint32_t>(out, static_cast<uint32_t>(v.size()));
  if (!v.empty()) PutRaw(out, v.data(), v.size() * sizeof(T));
}

// Reads what Put wrote; a read past the end leaves ok false and yields zeros.
struct Reader {
  const std::string& s;
  size_t at = 0;
  bool ok = true;
  template <class T>
  T Get() {
    T v{};
    if (at + sizeof v > s.size()) {
      ok = false;
      return v;
    }
    std::memcpy(&v, s.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  template <class T>
  std::vector<T> GetVector() {
    uint32_t n = Get<uint32_t>();
    std::vector<T> v;
    if (!ok || at + size_t(n) * sizeof(T) > s.size()) {
      ok = false;
      return v;
    }
    v.resize(n);
    if (n) std::memcpy(v.data(), s.data() + at, n * sizeof(T));
    at += n * sizeof(T);
    return v;
  }
};

void PutState(std::string& out, const BoardState& b);
BoardState GetState(Reader& in);
void PutMoves(std::string& out, const std::vector<Move>& moves);
std::vector<Move> GetMoves(Reader& in);

// One framed message through a pipe; false when the other end has gone.
bool WriteAll(int fd, const std::string& data);
bool ReadAll(int fd, std::string* data);

}  // namespace quorl::levelgen
