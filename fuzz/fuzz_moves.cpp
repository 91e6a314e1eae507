// The level tool's move lists (solve's --from): the first byte gives a toy board's number of
// ropes, the rest is the list. Any text is refused with a message, or is a list of moves each
// possible on the board it is played on, that writes back to a list reading the same.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/levelgen/state.h"

namespace {

using quorl::fuzz::Require;
using namespace quorl::levelgen;

constexpr int kSockets = 6;  // the game board's

bool SameMoves(const std::vector<Move>& a, const std::vector<Move>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].rope != b[i].rope || a[i].socket != b[i].socket) return false;
  return true;
}

// A board without physics: the plug moves where it is sent, and a rope seated in the last
// socket comes free.
bool PlayOnToyBoard(const Move& m, BoardState* state, std::string*) {
  quorl::RopeSnapshot& rope = state->board.ropes[m.rope];
  rope.socket = m.socket;
  rope.gone = m.socket == kSockets - 1;
  state->time += 1;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int ropes = 1 + data[0] % (kSockets - 1);
  const std::string text = quorl::fuzz::Text(data + 1, size - 1);
  BoardState board;
  for (int i = 0; i < ropes; ++i) board.board.ropes.push_back({false, i, false, {}});

  std::vector<Move> moves;
  const bool isList = ParseMoves(text, &moves);
  if (isList) {
    for (const Move& m : moves)
      Require(m.rope >= 0 && m.rope <= 63 && m.socket >= 0 && m.socket <= 63, "moves in range");
    std::vector<Move> again;
    Require(ParseMoves(MovesText(moves), &again) && SameMoves(moves, again), "a list writes back to the same list");
  }

  std::vector<Move> played;
  auto play = [&](const Move& m, BoardState* state, std::string* error) {
    Require(IsMoveOf(*state, kSockets, m), "only a possible move is played");
    played.push_back(m);
    return PlayOnToyBoard(m, state, error);
  };
  std::string error;
  const bool ok = PlayMoves(text, kSockets, play, &board, &error);
  Require(!ok || isList, "a text that is not a list is never played");
  if (ok) Require(SameMoves(played, moves), "every move of an accepted list is played, in order");
  else Require(!error.empty(), "a refused list says why");
  std::vector<bool> taken(kSockets, false);
  for (const quorl::RopeSnapshot& r : board.board.ropes) {
    if (r.gone) continue;
    Require(r.socket >= 0 && r.socket < kSockets && !taken[r.socket], "one rope a socket");
    taken[r.socket] = true;
  }
  return 0;
}
