/*
 * Lists the moves a board allows and converts moves to and from the "ROPE:SOCKET,..." text used by
 * scripts and by --from. PlayMoves ties these together: it parses the text, checks each move
 * against the current board and leaves the playing to a callback.
 */
#include "tools/levelgen/state.h"

#include <cstdlib>
#include <sstream>

#include "game/board_state.h"

namespace quorl::levelgen {

// Time is left out, so the same board reached at two moments counts as one state.
std::string BoardState::key() const { return BoardKey(board); }

// Ropes that are gone neither move nor hold a socket. With ropes in sockets 0 and 1 of four, the
// moves are 0:2, 0:3, 1:2 and 1:3; a rope's own socket is taken too, so staying put is no move.
std::vector<Move> MovesOf(const BoardState& b, int sockets) {
  std::vector<bool> taken(sockets, false);
  for (const RopeSnapshot& r : b.board.ropes)
    if (!r.gone && r.socket >= 0 && r.socket < sockets) taken[r.socket] = true;
  std::vector<Move> moves;
  for (int i = 0; i < static_cast<int>(b.board.ropes.size()); ++i) {
    if (b.board.ropes[i].gone) continue;
    for (int s = 0; s < sockets; ++s)
      if (!taken[s]) moves.push_back({i, s});
  }
  return moves;
}

bool IsMoveOf(const BoardState& state, int sockets, const Move& m) {
  bool legal = false;
  for (const Move& l : MovesOf(state, sockets)) legal = legal || (l.rope == m.rope && l.socket == m.socket);
  return legal;
}

std::string MovesText(const std::vector<Move>& moves) {
  std::string text;
  for (const Move& m : moves) {
    if (!text.empty()) text.push_back(',');
    text += std::to_string(m.rope);
    text.push_back(':');
    text += std::to_string(m.socket);
  }
  return text;
}

// Leaves *out alone on failure. "12x" fails because strtol stops at the x, before the end of the
// text.
bool ParseInt(const std::string& text, long lo, long hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // Every character read: a NUL inside the text ends strtol's number, not the text.
  if (text.empty() || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// Appends to *moves, and moves read before a bad item stay there. Empty text is a valid list of
// none.
bool ParseMoves(const std::string& text, std::vector<Move>* moves) {
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    size_t colon = item.find(':');
    Move m;
    if (colon == std::string::npos || !ParseInt(item.substr(0, colon), 0, 63, &m.rope) ||
        !ParseInt(item.substr(colon + 1), 0, 63, &m.socket))
      return false;
    moves->push_back(m);
  }
  return true;
}

bool PlayMoves(const std::string& text, int sockets, const PlayOne& play, BoardState* state, std::string* error) {
  std::vector<Move> moves;
  if (!ParseMoves(text, &moves)) {
    *error = "--from wants ROPE:SOCKET,...";
    return false;
  }
  // The whole text has been parsed by now, so a malformed tail plays nothing. `play` must update
  // *state, as the next move is checked against it.
  for (const Move& m : moves) {
    if (!IsMoveOf(*state, sockets, m)) {
      *error = "move " + std::to_string(m.rope) + ":" + std::to_string(m.socket) + " is not possible there";
      return false;
    }
    if (!play(m, state, error)) return false;
  }
  return true;
}

}  // namespace quorl::levelgen
