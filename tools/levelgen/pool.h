// The workers: one process per core, each with its own real board, expanding the states sent
// down its pipe (wire.h): the live board's moves played many at a time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tools/levelgen/state.h"

namespace quorl::levelgen {

// Some moves to play one after another from the state of a node.
struct Task {
  int node;
  std::vector<Move> moves;
};

class Pool {
 public:
  // `jobs` workers on level `level`; the moves are those of the board loaded in this process.
  Pool(int level, int jobs);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  int size() const { return static_cast<int>(workers_.size()); }

  std::vector<Move> MovesOf(const BoardState& state) const;
  // Plays every task from states[task.node]; the states reached, in task order. False with
  // *error on a failure.
  bool Run(const std::vector<Task>& tasks, const std::vector<const BoardState*>& states,
           std::vector<BoardState>* results, std::string* error);

 private:
  struct Worker {
    pid_t pid = -1;
    int toWorker = -1, fromWorker = -1;
    bool busy = false;
  };
  std::vector<Worker> workers_;
  int sockets_ = 0;
};

}  // namespace quorl::levelgen
