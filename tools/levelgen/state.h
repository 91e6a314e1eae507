// A state of the level tool's search: the board between moves (which ropes are gone, the socket of
// each other one and its particles: game/board.h) and the game time at which a level's run
// reaches it, with the moves a player has there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/board.h"

namespace quorl::levelgen {

struct Move {
  int rope = 0;
  int socket = 0;
  bool operator==(const Move&) const = default;
};

struct BoardState {
  BoardSnapshot board;
  double time = 0;  // game time since the start of the level's run at which the state is reached

  bool solved() const { return board.solved(); }
  int ropesLeft() const { return board.ropesLeft(); }
  // Boards whose ropes sit in the same sockets and cross the same way count as one state
  // (game/board_state.h).
  std::string key() const;
};

// Every rope still on the board to every empty socket, rope by rope.
std::vector<Move> MovesOf(const BoardState& state, int sockets);
bool IsMoveOf(const BoardState& state, int sockets, const Move& move);

// "R:S,R:S..." and back; false when the text is not such a list.
std::string MovesText(const std::vector<Move>& moves);
bool ParseMoves(const std::string& text, std::vector<Move>* moves);
bool ParseInt(const std::string& text, long lo, long hi, int* out);

// Plays one move from the board as it stands, *state becoming the board after it.
using PlayOne = std::function<bool(const Move& move, BoardState* state, std::string* error)>;
// Plays the moves of `text` ("R:S,...", as solve's --from) one after another from *state, each
// checked against the board it is played on; false with *error at a text that is not such a
// list, at the first move not possible there, or when `play` fails.
bool PlayMoves(const std::string& text, int sockets, const PlayOne& play, BoardState* state, std::string* error);

}  // namespace quorl::levelgen
