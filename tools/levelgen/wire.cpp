/*
 * Turns boards and move lists into bytes and back, and carries byte strings whole through a pipe.
 * Nothing in the bytes names a field, so each Put function and its Get counterpart must keep the
 * same order and widths. The Put functions append, so several values can share one message.
 */
#include "tools/levelgen/wire.h"

#include <unistd.h>

namespace quorl::levelgen {

void PutState(std::string& out, const BoardState& b) {
  Put(out, b.time);
  Put<uint32_t>(out, static_cast<uint32_t>(b.board.ropes.size()));
  for (const RopeSnapshot& r : b.board.ropes) {
    Put<uint8_t>(out, r.gone);
    Put<int32_t>(out, r.socket);
    Put<uint8_t>(out, r.confirmed);
    PutVector(out, r.particles.positions);
    PutVector(out, r.particles.velocities);
    PutVector(out, r.particles.angularVelocities);
    PutVector(out, r.particles.orientations);
  }
}

BoardState GetState(Reader& in) {
  BoardState b;
  b.time = in.Get<double>();
  uint32_t n = in.Get<uint32_t>();
  // At most 64 ropes are read, whatever the count says. A rope whose data runs out is still added,
  // so the caller has to look at in.ok.
  for (uint32_t i = 0; in.ok && i < n && i < 64; ++i) {
    RopeSnapshot r;
    r.gone = in.Get<uint8_t>();
    r.socket = in.Get<int32_t>();
    r.confirmed = in.Get<uint8_t>();
    r.particles.positions = in.GetVector<engine::Vec4>();
    r.particles.velocities = in.GetVector<engine::Vec4>();
    r.particles.angularVelocities = in.GetVector<engine::Vec4>();
    r.particles.orientations = in.GetVector<engine::Quat>();
    b.board.ropes.push_back(std::move(r));
  }
  return b;
}

void PutMoves(std::string& out, const std::vector<Move>& moves) {
  Put<uint32_t>(out, static_cast<uint32_t>(moves.size()));
  for (const Move& m : moves) {
    Put<int32_t>(out, m.rope);
    Put<int32_t>(out, m.socket);
  }
}

std::vector<Move> GetMoves(Reader& in) {
  std::vector<Move> moves;
  for (uint32_t k = 0, n = in.Get<uint32_t>(); in.ok && k < n && k < 256; ++k) {
    Move m;
    m.rope = in.Get<int32_t>();
    m.socket = in.Get<int32_t>();
    moves.push_back(m);
  }
  return moves;
}

bool WriteAll(int fd, const std::string& data) {
  // The length goes first as 8 bytes: 5 bytes of data travel as 13.
  uint64_t n = data.size();
  std::string framed(reinterpret_cast<const char*>(&n), sizeof n);
  framed += data;
  size_t at = 0;
  while (at < framed.size()) {
    // write may take only part of the bytes; the loop goes on from there.
    ssize_t w = write(fd, framed.data() + at, framed.size() - at);
    if (w <= 0) return false;
    at += static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, std::string* data) {
  uint64_t n = 0;
  size_t got = 0;
  while (got < sizeof n) {
    ssize_t r = read(fd, reinterpret_cast<char*>(&n) + got, sizeof n - got);
    // 0 means the writer closed its end before the length was complete, a failure like a read
    // error.
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  // Tested before the resize, so a garbled length cannot ask for more than 1 GiB.
  if (n > (1u << 30)) return false;
  data->resize(n);
  got = 0;
  while (got < n) {
    ssize_t r = read(fd, data->data() + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace quorl::levelgen
