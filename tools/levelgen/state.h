// A state of the level tool's search: the board between moves (which ropes are gone, the socket of
// each other one and its particles: game/board.h) and the game time at which a level's run
// reaches it, with the moves a player has there.
#pragma once

#include <string>
#include <vector>

#include "game/board.h"

namespace quorl::levelgen {

struct Move {
  int rope = 0;
  int socket = 0;
};

struct BoardState {
  BoardSnapshot board;
  double time = 0;  // game time since the start of the level's run at which the state is reached

  bool solved() const { return board.solved(); }
  int ropesLeft() const { return board.ropesLeft(); }
  // Boards with the same ropes in the same sockets count as one state.
  std::string key() const;
};

// Every rope still on the board to every empty socket, rope by rope.
std::vector<Move> MovesOf(const BoardState& state, int sockets);
bool IsMoveOf(const BoardState& state, int sockets, const Move& move);

// "R:S,R:S..." and back; false when the text is not such a list.
std::string MovesText(const std::vector<Move>& moves);
bool ParseMoves(const std::string& text, std::vector<Move>* moves);
bool ParseInt(const std::string& text, long lo, long hi, int* out);

}  // namespace quorl::levelgen
