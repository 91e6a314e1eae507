/*
 * Forks worker processes that play moves on their own boards, and spreads a batch of tasks over
 * them through pipes. A request is a move list followed by a start state; a reply is one success
 * byte followed by the state reached or the error text. Run keeps at most one task on a worker at
 * a time and files each result under its task's index, so replies may come back in any order.
 */
#include "tools/levelgen/pool.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/io/fault_points.h"
#include "tools/levelgen/live_board.h"
#include "tools/levelgen/wire.h"

namespace quorl::levelgen {
namespace {

[[noreturn]] void WorkerLoop(int level, int in, int out) {
  std::string request;
  while (ReadAll(in, &request)) {
    Reader r{request};
    std::vector<Move> moves = GetMoves(r);
    BoardState from = GetState(r);
    std::string reply, error;
    BoardState to;
    bool ok = r.ok && Expand(level, from, moves, &to, &error);
    Put<uint8_t>(reply, ok);
    if (ok) PutState(reply, to);
    else reply += error;
    if (!WriteAll(out, reply)) break;
  }
  _exit(0);
}

}  // namespace

Pool::Pool(int level, int jobs) : sockets_(SocketCount()) {
  for (int i = 0; i < jobs; ++i) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) break;
    // Empties the stdio buffers first: the child would otherwise inherit pending output and could
    // print it a second time.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      engine::FaultPoints::KillAt(0);  // a kill test stops the command's own file steps, never a worker
      close(down[1]);
      close(up[0]);
      // Without this the child would hold write ends of earlier workers' pipes, and those workers
      // would see no end of file when the destructor closes its own copies.
      for (const Worker& w : workers_) close(w.toWorker), close(w.fromWorker);
      WorkerLoop(level, down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    Worker w;
    w.pid = pid;
    w.toWorker = down[1];
    w.fromWorker = up[0];
    workers_.push_back(w);
  }
}

Pool::~Pool() {
  // Closing comes before waiting, because an idle worker sits in a read that ends only once its
  // request pipe is closed.
  for (Worker& w : workers_) {
    close(w.toWorker);
    close(w.fromWorker);
  }
  for (Worker& w : workers_) waitpid(w.pid, nullptr, 0);
}

std::vector<Move> Pool::MovesOf(const BoardState& state) const { return levelgen::MovesOf(state, sockets_); }

bool Pool::Run(const std::vector<Task>& tasks, const std::vector<const BoardState*>& states,
               std::vector<BoardState>* results, std::string* error) {
  results->assign(tasks.size(), {});
  size_t next = 0, done = 0;
  std::vector<size_t> running(workers_.size(), 0);
  while (done < tasks.size()) {
    for (size_t w = 0; w < workers_.size() && next < tasks.size(); ++w) {
      if (workers_[w].busy) continue;
      std::string request;
      PutMoves(request, tasks[next].moves);
      PutState(request, *states[tasks[next].node]);
      if (!WriteAll(workers_[w].toWorker, request)) {
        *error = "a worker stopped";
        return false;
      }
      workers_[w].busy = true;
      // Remembers which task the worker holds. With two workers and three tasks, 0 and 1 go out
      // first and whoever answers first gets 2.
      running[w] = next++;
    }
    std::vector<pollfd> fds;
    // One entry per worker, idle ones included, so fds[w] and workers_[w] stay in step.
    for (const Worker& w : workers_) fds.push_back({w.fromWorker, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t w = 0; w < workers_.size(); ++w) {
      // A hang-up counts as well, so a worker that died reaches the failing read below.
      if (!workers_[w].busy || !(fds[w].revents & (POLLIN | POLLHUP))) continue;
      std::string reply;
      if (!ReadAll(workers_[w].fromWorker, &reply) || reply.empty()) {
        *error = "a worker stopped";
        return false;
      }
      workers_[w].busy = false;
      ++done;
      Reader r{reply};
      if (!r.Get<uint8_t>()) {
        *error = reply.substr(1);
        return false;
      }
      (*results)[running[w]] = GetState(r);
    }
  }
  return true;
}

}  // namespace quorl::levelgen
