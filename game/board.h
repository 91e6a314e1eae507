// The board's position has one owner: which socket holds which rope, and the board as a
// snapshot. A rope and its socket record each other (Rope.curPlugPlace, PlugPlace.curRodPlugger);
// Seat and Release keep both sides, so no caller sets one side by hand. Capture and Apply
// turn the live board into a snapshot and back, exactly: a snapshot applied and captured again
// is the same, bit for bit (level files, undo and the level tool's search stand on that).
#pragma once

#include <string>
#include <vector>

#include "engine/rope/solver.h"
#include "game/plug_host.h"

namespace quorl {

class PlugPlace;

// One rope of a board: gone (freed, off the board), or seated with its particles.
struct RopeSnapshot {
  bool gone = false;
  int socket = -1;         // index in PlugPlacesManager.plugPlaces
  bool confirmed = false;  // its checker's confirmation (RodChecker.isFree)
  engine::RopeParticleState particles;
};

// The ropes of the board in roster order.
struct BoardSnapshot {
  std::vector<RopeSnapshot> ropes;

  bool solved() const;  // every rope gone (and there was one)
  int ropesLeft() const;
};

class Board {
 public:
  // Seats a rope (or rod) in `socket` on both sides of the link. The socket it leaves, while it
  // still records this body's plug, holds no plug any more (it stays shown or hidden as it was).
  template <class State>
  static void Seat(PlugHost<State>& body, PlugPlace& socket);
  // The socket holds no plug and is shown again; the rope that left keeps naming it.
  static void Release(PlugPlace& socket);

  // The scene's board: each rope of the roster, gone or in its socket with its particles.
  static BoardSnapshot Capture();
  // Puts a captured board on the scene's board, which must have the same ropes: every socket
  // released, each rope seated at once where the snapshot has it (or taken off the board as a
  // free sequence leaves it) and its particles written back. False, with *error, when the
  // snapshot does not fit the board.
  static bool Apply(const BoardSnapshot& board, std::string* error);
};

}  // namespace quorl
