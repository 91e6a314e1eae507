// The level generator: solves, makes and verifies levels on the real board, headless.
//
//   levelgen solve  --level N [--assets DIR] [--from R:S,R:S...] [--json] [--jobs J]
//   levelgen make   --level N --ropes R --moves M [--seed S] [--assets DIR] [--jobs J]
//   levelgen verify [--assets DIR] [--full] [--jobs J]
//
// A board between moves is the state of its ropes: which are gone, the socket of each other one
// and its particles, read from the rope solver. A state is restored on a freshly loaded game scene
// (the same scene, solver and tangle checkers as play) by seating the plugs and writing the
// particles back, so every move is played by the real physics from where its path left the board.
// A move lifts a plug, seats it in an empty socket half a second later and lets the ropes settle
// until the checkers have decided: no rope is being reeled in and nothing has moved for half a
// second. Boards with the same ropes in the same sockets count as one state (the first one the
// breadth-first search reaches). Each level has one graph of states: every state is expanded once,
// on all the worker processes, and its moves are kept, so the dead-end check (every state within
// 2 moves, 3 with at most three ropes, still reaches a solution) is decided backwards from the
// solved states over that graph, expanding outwards only where a state is not yet proven.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "check/rod_checker.h"
#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/scene_manager.h"
#include "engine/input/script.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/render/rope_tube_renderer.h"
#include "engine/rope/rope_components.h"
#include "engine/time/time.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/quorl_game.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "levels/levels_manager.h"
#include "persist/kel_game_utilities.h"

namespace {

using namespace quorl;
namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kLiftFrames = 30;         // tap-plug to tap-socket: 0.5 s
constexpr int kMinSettleFrames = 90;    // after the seat, at least 1.5 s
constexpr int kQuietFrames = 30;        // nothing moving for 0.5 s: the checkers have decided
constexpr int kMaxSettleFrames = 360;   // a board that never calms down is taken as it is after 6 s
constexpr float kQuietSpeed = 0.3f;     // world units a second: what is left is a slow sway
constexpr double kFirstMoveTime = 1.5;  // play starts at 0.5 s; the first move a second later

// ---------------------------------------------------------------------------------------------
// Board states

struct RopeSnap {
  bool gone = false;
  int socket = -1;
  bool confirmed = false;  // the checker's confirmation flag
  engine::RopeParticleState particles;
};

struct BoardState {
  std::vector<RopeSnap> ropes;
  double time = 0;  // game time since the start of the level's run at which the state is reached

  bool solved() const {
    for (const RopeSnap& r : ropes)
      if (!r.gone) return false;
    return !ropes.empty();
  }
  int ropesLeft() const {
    int n = 0;
    for (const RopeSnap& r : ropes) n += r.gone ? 0 : 1;
    return n;
  }
  std::string key() const {
    std::string k;
    for (const RopeSnap& r : ropes) k += r.gone ? 'x' : static_cast<char>('0' + r.socket);
    return k;
  }
};

struct Move {
  int rope = 0;
  int socket = 0;
};

// Little-endian binary, for the worker pipes.
void PutRaw(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
template <class T>
void Put(std::string& out, const T& v) {
  PutRaw(out, &v, sizeof v);
}
template <class T>
void PutVector(std::string& out, const std::vector<T>& v) {
  Put<uint32_t>(out, static_cast<uint32_t>(v.size()));
  if (!v.empty()) PutRaw(out, v.data(), v.size() * sizeof(T));
}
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

void PutState(std::string& out, const BoardState& b) {
  Put(out, b.time);
  Put<uint32_t>(out, static_cast<uint32_t>(b.ropes.size()));
  for (const RopeSnap& r : b.ropes) {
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
  for (uint32_t i = 0; in.ok && i < n && i < 64; ++i) {
    RopeSnap r;
    r.gone = in.Get<uint8_t>();
    r.socket = in.Get<int32_t>();
    r.confirmed = in.Get<uint8_t>();
    r.particles.positions = in.GetVector<engine::Vec4>();
    r.particles.velocities = in.GetVector<engine::Vec4>();
    r.particles.angularVelocities = in.GetVector<engine::Vec4>();
    r.particles.orientations = in.GetVector<engine::Quat>();
    b.ropes.push_back(std::move(r));
  }
  return b;
}

// ---------------------------------------------------------------------------------------------
// The real board

std::vector<Rope*> Ropes() {
  std::vector<Rope*> out;
  if (RopeManager* roster = RopeManager::instance())
    for (const auto& r : roster->ropes()) out.push_back(r.get());
  return out;
}

int SocketCount() {
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  return sockets ? static_cast<int>(sockets->plugPlaces.size()) : 0;
}

void RunFrames(int frames, engine::ScriptPlayer* script = nullptr, std::string* error = nullptr) {
  for (int i = 0; i < frames; ++i) {
    engine::FrameIo io;
    io.script = script;
    engine::RunOneFrame(kFrame, &io);
    if (error && !io.error.empty() && error->empty()) *error = io.error;
  }
}

void StopDrawingRopes();

// Scene 0 afresh with level `level` stored as the current one: the game loads it at start.
bool LoadGame(int level, std::string* error) {
  engine::ResetEngine();
  engine::Time::UseFixedClock(true);
  KelGameUtilities::SetLevelCurrent(level);
  if (!engine::SceneManager::LoadSceneNow(0, error)) return false;
  if (!QuorlGame::instance() || !RopeManager::instance() || !PlugPlacesManager::instance() ||
      !LevelsManager::instance()) {
    *error = "the game scene lacks its managers";
    return false;
  }
  RunFrames(1);  // the first frame starts the scene: the level loads
  StopDrawingRopes();
  return true;
}

// Nobody looks at a searched board: its ropes' tubes are not built (they only draw; the
// checkers read the particles).
void StopDrawingRopes() {
  for (Rope* r : Ropes())
    if (r)
      if (auto* tube = r->GetComponent<engine::RopeTubeRenderer>()) tube->setEnabled(false);
}

BoardState Capture() {
  BoardState b;
  b.time = engine::Time::time();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  for (Rope* r : Ropes()) {
    RopeSnap s;
    s.gone = !r || r->isFree || !r->gameObject()->activeInHierarchy();
    if (!s.gone) {
      s.socket = sockets->IndexOfPlugPlace(r->curPlugPlace.get());
      s.confirmed = r->rodChecker && r->rodChecker->isFree;
      if (engine::RopeSolverComponent* solver = r->simRope ? r->simRope->solver() : nullptr)
        solver->solver().ReadParticles(r->simRope->actorId(), s.particles);
    }
    b.ropes.push_back(std::move(s));
  }
  return b;
}

// Puts a captured state on the board of a freshly loaded level (same ropes, play started).
bool Apply(const BoardState& b, std::string* error) {
  std::vector<Rope*> ropes = Ropes();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  if (ropes.size() != b.ropes.size()) {
    *error = "the board has " + std::to_string(ropes.size()) + " ropes, the state " + std::to_string(b.ropes.size());
    return false;
  }
  for (Rope* r : ropes)
    if (PlugPlace* old = r->curPlugPlace.get()) {
      old->curRodPlugger = nullptr;
      old->SetUnPlugged();
    }
  for (size_t i = 0; i < ropes.size(); ++i) {
    Rope* r = ropes[i];
    const RopeSnap& s = b.ropes[i];
    if (s.gone) {
      // As the end of its free sequence leaves it: socket released and shown, rope inactive.
      r->isFree = true;
      if (r->rodChecker) r->rodChecker->isCheckFree(false);
      r->gameObject()->SetActive(false);
      continue;
    }
    if (s.socket < 0 || s.socket >= SocketCount()) {
      *error = "rope " + std::to_string(i) + " names socket " + std::to_string(s.socket);
      return false;
    }
    PlugPlace* socket = sockets->plugPlaces[s.socket].get();
    r->curPlugPlace = socket;
    socket->curRodPlugger = r->rodPlugger;
    r->SetPluggedAbs();
    if (r->rodChecker) r->rodChecker->isFree = s.confirmed;
    engine::RopeSolverComponent* solver = r->simRope ? r->simRope->solver() : nullptr;
    if (!solver || !solver->solver().WriteParticles(r->simRope->actorId(), s.particles)) {
      *error = "rope " + std::to_string(i) + "'s particles do not fit the board";
      return false;
    }
  }
  return true;
}

float FastestParticle() {
  float fastest = 0;
  for (Rope* r : Ropes()) {
    if (!r || r->isFree || !r->gameObject()->activeInHierarchy() || !r->simRope) continue;
    engine::RopeSolverComponent* solver = r->simRope->solver();
    if (!solver) continue;
    auto v = solver->solver().velocities();
    for (int slot : r->simRope->solverIndices()) fastest = std::max(fastest, v[slot].xyz().Length());
  }
  return fastest;
}

bool AnyRopeFreeing() {
  for (Rope* r : Ropes())
    if (r && r->isFree && r->gameObject()->activeInHierarchy()) return true;
  return false;
}

// The script's two taps of a move; `at` is the state's time, the taps fall in the next frames.
struct MoveTimes {
  double plug, socket;
};
MoveTimes TimesOf(double at) { return {at + 0.5 * kFrame, at + 0.5 * kFrame + kLiftFrames * kFrame}; }

// Plays one move from the board as it stands; the state once the checkers have decided.
bool PlayMove(const Move& m, BoardState* out, std::string* error) {
  const double start = engine::Time::time();
  const MoveTimes t = TimesOf(start);
  std::vector<engine::ScriptCommand> commands(2);
  commands[0].verb = "tap-plug";
  commands[0].index = m.rope;
  commands[0].time = t.plug;
  commands[1].verb = "tap-socket";
  commands[1].index = m.socket;
  commands[1].time = t.socket;
  engine::ScriptPlayer player(commands);
  RunFrames(kLiftFrames + 1, &player, error);
  int settled = 0, quiet = 0;
  while (settled < kMaxSettleFrames) {
    RunFrames(6, &player, error);
    settled += 6;
    if (settled < kMinSettleFrames - kQuietFrames) continue;
    quiet = (!AnyRopeFreeing() && FastestParticle() < kQuietSpeed) ? quiet + 6 : 0;
    if (settled >= kMinSettleFrames && quiet >= kQuietFrames) break;
  }
  if (!error->empty()) return false;
  BoardState b = Capture();
  b.time = out->time + (engine::Time::time() - start);  // on the timeline of the level's run
  *out = std::move(b);
  return true;
}

std::vector<Move> MovesOf(const BoardState& b, int sockets) {
  std::vector<bool> taken(sockets, false);
  for (const RopeSnap& r : b.ropes)
    if (!r.gone && r.socket >= 0 && r.socket < sockets) taken[r.socket] = true;
  std::vector<Move> moves;
  for (int i = 0; i < static_cast<int>(b.ropes.size()); ++i) {
    if (b.ropes[i].gone) continue;
    for (int s = 0; s < sockets; ++s)
      if (!taken[s]) moves.push_back({i, s});
  }
  return moves;
}

// The level's own start, played from the beginning as the game does: the first state.
bool StartState(int level, BoardState* out, std::string* error) {
  if (!LoadGame(level, error)) return false;
  RunFrames(static_cast<int>(std::lround(kFirstMoveTime / kFrame)) - 1);
  if (!QuorlGame::instance()->isPlayable()) {
    *error = "play has not started by " + std::to_string(kFirstMoveTime) + " s";
    return false;
  }
  *out = Capture();
  out->time = engine::Time::time();
  return true;
}

// Restores `from` on a fresh board of `level` and plays `moves` there, one after another, until
// the board is solved; a move that the board no longer allows (its rope gone, its socket taken)
// ends the sequence early.
bool Expand(int level, const BoardState& from, const std::vector<Move>& moves, BoardState* out, std::string* error) {
  if (!LoadGame(level, error)) return false;
  RunFrames(35);  // past the main menu's start of play
  if (!Apply(from, error)) return false;
  *out = from;
  for (const Move& m : moves) {
    if (out->solved()) break;
    bool legal = false;
    for (const Move& l : MovesOf(*out, SocketCount())) legal = legal || (l.rope == m.rope && l.socket == m.socket);
    if (!legal) break;
    BoardState next;
    next.time = out->time;
    if (!PlayMove(m, &next, error)) return false;
    *out = std::move(next);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Workers: one process per core, each with its own board, expanding states sent down a pipe.

struct Task {
  int node;
  std::vector<Move> moves;
};
struct Worker {
  pid_t pid = -1;
  int toWorker = -1, fromWorker = -1;
  bool busy = false;
  Task task{};
};

bool WriteAll(int fd, const std::string& data) {
  uint64_t n = data.size();
  std::string framed(reinterpret_cast<const char*>(&n), sizeof n);
  framed += data;
  size_t at = 0;
  while (at < framed.size()) {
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
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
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

void WorkerLoop(int level, int in, int out) {
  std::string request;
  while (ReadAll(in, &request)) {
    Reader r{request};
    std::vector<Move> moves;
    for (uint32_t k = 0, n = r.Get<uint32_t>(); r.ok && k < n && k < 256; ++k) {
      Move m;
      m.rope = r.Get<int32_t>();
      m.socket = r.Get<int32_t>();
      moves.push_back(m);
    }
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

class Pool {
 public:
  Pool(int level, int jobs) {
    for (int i = 0; i < jobs; ++i) {
      int down[2], up[2];
      if (pipe(down) != 0 || pipe(up) != 0) break;
      std::fflush(nullptr);
      pid_t pid = fork();
      if (pid == 0) {
        close(down[1]);
        close(up[0]);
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
  ~Pool() {
    for (Worker& w : workers_) {
      close(w.toWorker);
      close(w.fromWorker);
    }
    for (Worker& w : workers_) waitpid(w.pid, nullptr, 0);
  }
  int size() const { return static_cast<int>(workers_.size()); }

  // Expands every (node, move) task; results in task order. False with *error on a failure.
  bool Run(const std::vector<Task>& tasks, const std::vector<const BoardState*>& states,
           std::vector<BoardState>* results, std::string* error) {
    results->assign(tasks.size(), {});
    size_t next = 0, done = 0;
    std::vector<size_t> running(workers_.size(), 0);
    while (done < tasks.size()) {
      for (size_t w = 0; w < workers_.size() && next < tasks.size(); ++w) {
        if (workers_[w].busy) continue;
        std::string request;
        Put<uint32_t>(request, static_cast<uint32_t>(tasks[next].moves.size()));
        for (const Move& m : tasks[next].moves) {
          Put<int32_t>(request, m.rope);
          Put<int32_t>(request, m.socket);
        }
        PutState(request, *states[tasks[next].node]);
        if (!WriteAll(workers_[w].toWorker, request)) {
          *error = "a worker stopped";
          return false;
        }
        workers_[w].busy = true;
        running[w] = next++;
      }
      std::vector<pollfd> fds;
      for (const Worker& w : workers_) fds.push_back({w.fromWorker, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      for (size_t w = 0; w < workers_.size(); ++w) {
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

 private:
  std::vector<Worker> workers_;
};

// ---------------------------------------------------------------------------------------------
// Breadth-first search over the states of one level

struct Edge {
  Move move;
  int to = -1;
};

struct Node {
  BoardState state;
  int parent = -1;
  Move move;
  int depth = 0;            // moves from the start along the parent chain
  std::vector<Edge> edges;  // every move of an expanded node, to the state it reached
  bool expanded = false;
};

struct SearchLimits {
  int maxDepth = 8;           // stop expanding past this many moves
  int stopAfterSolution = 0;  // keep expanding this many moves past the first solution's depth
  int rejectBelow = 0;        // give up at once on a solution shorter than this (make wants longer)
  int minDepth = 0;           // expand at least this deep even past a solution
};

// The level's graph of states. Every state is expanded at most once and its moves are kept, so
// the shortest solution, the count of nearby states, the dead-end check and the anchor-order
// check all read one graph: a question about a state already known plays no physics.
struct Search {
  std::vector<Node> nodes;
  std::map<std::string, int> byKey;
  int solutionDepth = -1;
  int solutionNode = -1;
  long movesPlayed = 0;
  double seconds = 0;

  std::vector<Move> Path(int node) const {
    std::vector<Move> path;
    for (int n = node; n > 0; n = nodes[n].parent) path.push_back(nodes[n].move);
    std::reverse(path.begin(), path.end());
    return path;
  }
  int StatesWithin(int depth, bool includeSolved) const {
    int n = 0;
    for (const Node& node : nodes) n += node.depth <= depth && (includeSolved || !node.state.solved()) ? 1 : 0;
    return n;
  }
  // Nodes from which a solved one can be reached through the explored moves: backwards from the
  // solved states over the recorded edges.
  std::vector<bool> Solvable() const {
    std::vector<std::vector<int>> into(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
      for (const Edge& e : nodes[i].edges) into[e.to].push_back(static_cast<int>(i));
    std::vector<bool> ok(nodes.size(), false);
    std::vector<int> todo;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].state.solved()) ok[i] = true, todo.push_back(static_cast<int>(i));
    while (!todo.empty()) {
      const int n = todo.back();
      todo.pop_back();
      for (int from : into[n])
        if (!ok[from]) ok[from] = true, todo.push_back(from);
    }
    return ok;
  }
  // Unexpanded, unsolved nodes reachable from `roots` over known edges, the nearest ones only
  // (all of them at the smallest distance, so a batch keeps every worker busy).
  std::vector<int> NearestOpen(const std::vector<int>& roots) const {
    std::vector<int> dist(nodes.size(), -1), layer, open;
    for (int r : roots)
      if (dist[r] < 0) dist[r] = 0, layer.push_back(r);
    while (!layer.empty() && open.empty()) {
      std::vector<int> next;
      for (int n : layer) {
        if (!nodes[n].expanded && !nodes[n].state.solved()) {
          open.push_back(n);
          continue;
        }
        for (const Edge& e : nodes[n].edges)
          if (dist[e.to] < 0) dist[e.to] = dist[n] + 1, next.push_back(e.to);
      }
      if (open.empty()) layer = std::move(next);
    }
    return open;
  }
};

// Plays every move of the given nodes on the workers and records where each one leads; new
// states join the graph one move deeper than the node they came from.
bool ExpandNodes(const std::vector<int>& ids, Pool& pool, Search* s, std::string* error) {
  const int sockets = SocketCount();
  std::vector<Task> tasks;
  for (int n : ids) {
    if (s->nodes[n].expanded || s->nodes[n].state.solved()) continue;
    for (const Move& m : MovesOf(s->nodes[n].state, sockets)) tasks.push_back({n, {m}});
  }
  std::vector<const BoardState*> states(s->nodes.size(), nullptr);
  for (const Task& t : tasks) states[t.node] = &s->nodes[t.node].state;
  std::vector<BoardState> results;
  auto t0 = std::chrono::steady_clock::now();
  const bool ran = pool.Run(tasks, states, &results, error);
  s->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!ran) return false;
  s->movesPlayed += static_cast<long>(tasks.size());
  for (size_t i = 0; i < tasks.size(); ++i) {
    const std::string key = results[i].key();
    auto it = s->byKey.find(key);
    int id;
    if (it == s->byKey.end()) {
      id = static_cast<int>(s->nodes.size());
      const int depth = s->nodes[tasks[i].node].depth + 1;
      s->nodes.push_back({std::move(results[i]), tasks[i].node, tasks[i].moves.front(), depth, {}, false});
      s->byKey[key] = id;
    } else {
      id = it->second;
    }
    s->nodes[tasks[i].node].edges.push_back({tasks[i].moves.front(), id});
  }
  for (int n : ids) s->nodes[n].expanded = true;
  return true;
}

// Breadth-first from the start, a layer at a time, so depths are distances from the start.
bool RunSearch(const BoardState& start, const SearchLimits& limits, Pool& pool, Search* s, std::string* error) {
  s->nodes.push_back({start, -1, {}, 0, {}, false});
  s->byKey[start.key()] = 0;
  if (start.solved()) {
    s->solutionDepth = 0;
    s->solutionNode = 0;
  }
  std::vector<int> layer{0};
  for (int depth = 1; depth <= limits.maxDepth && !layer.empty(); ++depth) {
    if (s->solutionDepth >= 0 && depth > s->solutionDepth + limits.stopAfterSolution && depth > limits.minDepth) break;
    if (s->solutionDepth >= 0 && s->solutionDepth < limits.rejectBelow) break;
    const size_t before = s->nodes.size();
    if (!ExpandNodes(layer, pool, s, error)) return false;
    std::vector<int> next;
    for (size_t id = before; id < s->nodes.size(); ++id) {
      next.push_back(static_cast<int>(id));
      if (s->nodes[id].state.solved() && s->solutionDepth < 0) {
        s->solutionDepth = depth;
        s->solutionNode = static_cast<int>(id);
      }
    }
    layer = std::move(next);
  }
  return true;
}

// Dead-end freedom: every state within `depth` moves of the start reaches a solved one. The
// states still unproven are expanded outwards, nearest first, until each is proven or nothing
// reachable from them is left to expand: those are the dead ends.
bool FindDeadEnds(int depth, Pool& pool, Search* s, std::vector<int>* dead, std::string* error) {
  for (;;) {
    const std::vector<bool> ok = s->Solvable();
    std::vector<int> open;
    for (size_t i = 0; i < s->nodes.size(); ++i)
      if (s->nodes[i].depth <= depth && !ok[i]) open.push_back(static_cast<int>(i));
    const std::vector<int> next = s->NearestOpen(open);
    if (open.empty() || next.empty()) {
      *dead = std::move(open);
      return true;
    }
    if (!ExpandNodes(next, pool, s, error)) return false;
  }
}

// Whether seating plugs in their own sockets (rope i in socket i), in any order, frees every rope
// from the start: the whole sequence is played, not only where it meets the shortest solution.
bool SolvedByAnchorOrder(Pool& pool, Search* s, std::string* error) {
  for (;;) {
    std::vector<int> layer{0}, open;
    std::set<int> seen{0};
    while (!layer.empty()) {
      std::vector<int> next;
      for (int n : layer) {
        if (s->nodes[n].state.solved()) return true;
        if (!s->nodes[n].expanded) {
          open.push_back(n);
          continue;
        }
        for (const Edge& e : s->nodes[n].edges)
          if (e.move.rope == e.move.socket && seen.insert(e.to).second) next.push_back(e.to);
      }
      layer = std::move(next);
    }
    if (open.empty()) return false;
    if (!ExpandNodes(open, pool, s, error)) return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Solutions as scripts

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

struct Record {
  int minimalMoves = -1;
  int ropes = 0;
  int statesWithin3 = -1;
  int deadEndDepth = -1;
};

std::string ScriptText(int level, const Search& s, int ropes, int deadEndDepth) {
  std::ostringstream out;
  char line[128];
  out << "# Level " << level << ": " << ropes << " ropes, solved by levelgen.\n";
  out << "# minimal-moves " << s.solutionDepth << "\n";
  out << "# states-within-3 " << s.StatesWithin(3, false) << "\n";
  out << "# dead-end-free-within " << deadEndDepth << "\n";
  out << "# moves " << MovesText(s.Path(s.solutionNode)) << "\n";
  const std::vector<Move> path = s.Path(s.solutionNode);
  int n = s.solutionNode;
  std::vector<int> chain;
  for (; n > 0; n = s.nodes[n].parent) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());
  double end = s.nodes[0].state.time;
  for (size_t k = 0; k < chain.size(); ++k) {
    const Node& node = s.nodes[chain[k]];
    MoveTimes t = TimesOf(s.nodes[node.parent].state.time);
    std::snprintf(line, sizeof line, "at %.4f tap-plug %d\nat %.4f tap-socket %d\n", t.plug, node.move.rope, t.socket,
                  node.move.socket);
    out << line;
    end = node.state.time;
  }
  std::snprintf(line, sizeof line, "# Keeps the run going through the well-done wait.\nat %.4f key-up W\n", end + 2.5);
  out << line;
  return out.str();
}

Record ReadRecord(const std::string& path) {
  Record r;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# minimal-moves ", 0) == 0) r.minimalMoves = std::atoi(line.c_str() + 16);
    if (line.rfind("# states-within-3 ", 0) == 0) r.statesWithin3 = std::atoi(line.c_str() + 18);
    if (line.rfind("# dead-end-free-within ", 0) == 0) r.deadEndDepth = std::atoi(line.c_str() + 23);
    if (line.rfind("# Level ", 0) == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) r.ropes = std::atoi(line.c_str() + colon + 1);
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Options

struct Options {
  std::string command;
  int level = -1;
  int ropes = 0;
  int moves = 0;
  unsigned seed = 1;
  int jobs = 0;
  bool json = false;
  bool full = false;
  std::string assets;
  std::string solutions;  // where the solution scripts live
  std::string from;       // solve: moves played before the search starts
  std::string scramble;   // make: the author's plug moves instead of random ones
  int scrambleMoves = 0;  // make: how many random plug moves build the tangle (default: --moves + 2)
  std::string quorl;      // verify: the game binary
  int deadEndDepth = -1;  // make: how many moves from the start the dead-end check reaches (default by ropes)
};

const char* kUsage =
    "usage: levelgen solve  --level N [--assets DIR] [--from R:S,...] [--json] [--jobs J]\n"
    "       levelgen make   --level N --ropes R --moves M [--seed S] [--assets DIR] [--jobs J]\n"
    "                       [--dead-end-depth D] [--scramble R:S,... | --scramble-moves K]\n"
    "       levelgen verify [--assets DIR] [--level N] [--full] [--jobs J] [--quorl BIN]\n"
    "  --solutions DIR  where the solution scripts are (default: beside the level texts)\n";

bool ParseInt(const std::string& text, long lo, long hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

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

// kRun, or the exit code with what to print in *message. The command comes first.
int Parse(int argc, char** argv, Options* o, std::string* message) {
  const std::string usage = kUsage;
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    *message = usage;
    return 0;
  }
  if (argc < 2) {
    *message = "levelgen: no command\n" + usage;
    return 2;
  }
  o->command = argv[1];
  if (o->command != "solve" && o->command != "make" && o->command != "verify") {
    *message = "levelgen: unknown command " + o->command + "\n" + usage;
    return 2;
  }
  engine::CommandLine cl("levelgen " + o->command, usage);
  cl.Whole("--level", &o->level, "a level number", 0, 1000000);
  cl.Whole("--ropes", &o->ropes, "a number of ropes", 0, 1000000);
  cl.Whole("--moves", &o->moves, "a number of moves", 0, 1000000);
  cl.Whole("--jobs", &o->jobs, "a number of jobs", 0, 1000000);
  int seed = static_cast<int>(o->seed);
  cl.Whole("--seed", &seed, "a seed", 0, 1000000);
  cl.Whole("--dead-end-depth", &o->deadEndDepth, "a depth", 0, 1000000);
  cl.Whole("--scramble-moves", &o->scrambleMoves, "a number of moves", 0, 1000000);
  cl.Text("--assets", &o->assets);
  cl.Text("--solutions", &o->solutions);
  cl.Text("--from", &o->from);
  cl.Text("--scramble", &o->scramble);
  cl.Text("--quorl", &o->quorl);
  cl.Flag("--json", &o->json);
  cl.Flag("--full", &o->full);
  // The options follow the command: the command stands where a program's name would.
  const int code = cl.Parse(argc - 1, argv + 1, message);
  o->seed = static_cast<unsigned>(seed);
  if (code != engine::CommandLine::kRun) return code;
  std::string missing;
  if ((o->command == "solve" || o->command == "make") && o->level < 0) missing = "--level is needed";
  else if (o->command == "make" && (o->ropes < 1 || o->moves < 1)) missing = "make needs --ropes and --moves";
  if (!missing.empty()) {
    *message = "levelgen: " + missing + "\n" + usage;
    return 2;
  }
  return engine::CommandLine::kRun;
}

int Jobs(const Options& o) {
  if (o.jobs > 0) return o.jobs;
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string LevelsDir(const Options& o) { return o.assets + "/Game/Resources/Levels"; }
// Beside the level texts but outside the resource folders: the game never reads them.
std::string SolutionsDir(const Options& o) { return o.solutions.empty() ? o.assets + "/LevelSolutions" : o.solutions; }
std::string ScriptPath(const Options& o, int level) {
  return SolutionsDir(o) + "/Level" + std::to_string(level) + ".script";
}

// ---------------------------------------------------------------------------------------------
// solve

// The level's start, and the board after `--from` moves when given.
bool Start(const Options& o, BoardState* start, std::string* error) {
  if (!StartState(o.level, start, error)) return false;
  std::vector<Move> prefix;
  if (!ParseMoves(o.from, &prefix)) {
    *error = "--from wants ROPE:SOCKET,...";
    return false;
  }
  for (const Move& m : prefix) {
    bool legal = false;
    for (const Move& l : MovesOf(*start, SocketCount())) legal = legal || (l.rope == m.rope && l.socket == m.socket);
    if (!legal) {
      *error = "move " + std::to_string(m.rope) + ":" + std::to_string(m.socket) + " is not possible there";
      return false;
    }
    BoardState next;
    next.time = start->time;
    if (!PlayMove(m, &next, error)) return false;
    *start = std::move(next);
  }
  return true;
}

// How far from the start the dead-end check reaches: the whole neighbourhood a player can wander
// into early, deeper where there are fewer ropes (and so fewer states to prove).
int DeadEndDepth(int ropes) { return ropes <= 3 ? 3 : 2; }

// What a proof is asked for.
struct ProofAsk {
  int maxDepth = 12;         // the shortest solution is looked for this deep
  int rejectBelow = 0;       // stop at once on a shorter solution
  int deadEndDepth = -1;     // dead-end freedom this many moves out; -1: not checked
  bool anchorOrder = false;  // whether anchor order alone solves it
};

// The whole proof of a level: the shortest solution, and no dead end near the start.
struct Proof {
  Search search;
  std::vector<int> deadEnds;
  int ropes = 0;
  int deadEndDepth = 0;
  bool freeAtStart = false;
  bool solvedByAnchorOrder = false;
};

bool Prove(const Options& o, const BoardState& start, const ProofAsk& ask, Proof* p, std::string* error) {
  p->ropes = static_cast<int>(start.ropes.size());
  p->deadEndDepth = ask.deadEndDepth;
  p->freeAtStart = start.ropesLeft() < p->ropes;
  Pool pool(o.level, Jobs(o));
  SearchLimits limits;
  // The states within 3 moves are counted for the difficulty, and the dead-end check starts from
  // every state within its depth: the breadth-first part goes at least that far.
  limits.minDepth = std::max(3, ask.deadEndDepth);
  limits.maxDepth = std::max(ask.maxDepth, limits.minDepth);
  limits.stopAfterSolution = 0;
  limits.rejectBelow = ask.rejectBelow;
  if (!RunSearch(start, limits, pool, &p->search, error)) return false;
  const bool tooShort = p->search.solutionDepth >= 0 && p->search.solutionDepth < ask.rejectBelow;
  if (ask.deadEndDepth >= 0 && p->search.solutionDepth >= 0 && !tooShort &&
      !FindDeadEnds(ask.deadEndDepth, pool, &p->search, &p->deadEnds, error))
    return false;
  if (ask.anchorOrder && !tooShort) {
    p->solvedByAnchorOrder = SolvedByAnchorOrder(pool, &p->search, error);
    if (!error->empty()) return false;
  }
  return true;
}

int Solve(const Options& o) {
  std::string error;
  BoardState start;
  if (!Start(o, &start, &error)) {
    std::fprintf(stderr, "level %d: %s\n", o.level, error.c_str());
    return 1;
  }
  Proof p;
  if (!Prove(o, start, ProofAsk{}, &p, &error)) {
    std::fprintf(stderr, "level %d: %s\n", o.level, error.c_str());
    return 1;
  }
  const Search& s = p.search;
  const double perSecond = s.seconds > 0 ? s.movesPlayed / s.seconds : 0;
  if (o.json) {
    std::printf("{\"level\":%d,\"ropes\":%d,\"solved\":%s,\"minimalMoves\":%d,\"moves\":[", o.level, p.ropes,
                s.solutionDepth >= 0 ? "true" : "false", s.solutionDepth);
    std::vector<Move> path = s.solutionDepth >= 0 ? s.Path(s.solutionNode) : std::vector<Move>{};
    for (size_t i = 0; i < path.size(); ++i)
      std::printf("%s{\"rope\":%d,\"socket\":%d}", i ? "," : "", path[i].rope, path[i].socket);
    std::printf("],\"statesExplored\":%zu,\"movesPlayed\":%ld,\"seconds\":%.2f,\"movesPerSecond\":%.1f}\n",
                s.nodes.size(), s.movesPlayed, s.seconds, perSecond);
  } else if (s.solutionDepth < 0) {
    std::printf("level %d: no solution within 12 moves (%zu states explored)\n", o.level, s.nodes.size());
  } else {
    std::printf("level %d: %d ropes, shortest solution %d moves: %s\n", o.level, p.ropes, s.solutionDepth,
                MovesText(s.Path(s.solutionNode)).c_str());
    std::printf("states explored %zu, moves played %ld in %.1f s (%.1f moves/s on %d workers)\n", s.nodes.size(),
                s.movesPlayed, s.seconds, perSecond, Jobs(o));
  }
  return s.solutionDepth >= 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// make

// Builds a tangle the way an author does in the editor: seat the ropes one per socket, move plugs
// with the tangle tests off, let the ropes settle, save through SaveCurMeshState.
bool Author(const Options& o, const std::vector<Move>& moves, std::string* error) {
  if (!LoadGame(0, error)) return false;
  QuorlGame* game = QuorlGame::instance();
  RopeManager* roster = RopeManager::instance();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  if (o.ropes > static_cast<int>(roster->ropePref.size()) || o.ropes > SocketCount()) {
    *error = "the board has " + std::to_string(roster->ropePref.size()) + " rope templates and " +
             std::to_string(SocketCount()) + " sockets";
    return false;
  }
  RunFrames(35);
  game->EditorMode();
  while (roster->ropes().size() > 1) {
    roster->RemoveRope();
    RunFrames(1);
  }
  while (static_cast<int>(roster->ropes().size()) < o.ropes) roster->AddRope();
  game->ResetOriginRopes();
  for (Rope* r : Ropes()) {
    r->ResetRopeLength();
    if (r->rodChecker) r->rodChecker->isCheckFree(false);
  }
  RunFrames(180);
  for (const Move& m : moves) {
    Rope* rope = Ropes()[m.rope];
    game->OnRodPluggerClicked(rope->rodPlugger.get());
    RunFrames(21);
    game->OnPlugSlotClicked(sockets->plugPlaces[m.socket].get());
    RunFrames(90);
  }
  RunFrames(180);
  if (!LevelsManager::instance()->SaveCurMeshState(o.level)) {
    *error = "the level could not be saved";
    return false;
  }
  return true;
}

// Random plug moves for the tangle: each to an empty socket, never straight back.
std::vector<Move> Scramble(int ropes, int sockets, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> socketOf(ropes);
  for (int i = 0; i < ropes; ++i) socketOf[i] = i;
  std::vector<Move> moves;
  int last = -1;
  while (static_cast<int>(moves.size()) < count) {
    int rope = static_cast<int>(rng() % ropes);
    if (rope == last && ropes > 1) continue;
    std::vector<int> empty;
    for (int s = 0; s < sockets; ++s)
      if (std::find(socketOf.begin(), socketOf.end(), s) == socketOf.end()) empty.push_back(s);
    if (empty.empty()) break;
    int s = empty[rng() % empty.size()];
    socketOf[rope] = s;
    moves.push_back({rope, s});
    last = rope;
  }
  return moves;
}

bool SameStartAsAnother(const Options& o) {
  // Two levels start alike when their ropes sit in the same sockets: the shape follows from the
  // moves, and a different set of sockets is what a player sees first.
  auto sockets = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    Level l;
    std::string err;
    std::vector<int> out;
    if (!engine::FromJson(ss.str(), l, &err)) return out;
    for (const LevelRod& r : l._levelRod) out.push_back(r._pluggerIndex);
    return out;
  };
  const std::vector<int> mine = sockets(LevelsDir(o) + "/Level" + std::to_string(o.level) + ".json");
  for (int other = 0; other < 64; ++other) {
    if (other == o.level) continue;
    const std::string path = LevelsDir(o) + "/Level" + std::to_string(other) + ".json";
    if (!fs::exists(path)) continue;
    if (sockets(path) == mine) return true;
  }
  return false;
}

int Make(const Options& o) {
  std::string error;
  std::vector<Move> moves;
  if (o.scramble.empty()) {
    moves = Scramble(o.ropes, 6, o.scrambleMoves > 0 ? o.scrambleMoves : o.moves + 2, o.seed);
  } else if (!ParseMoves(o.scramble, &moves)) {
    std::fprintf(stderr, "--scramble wants ROPE:SOCKET,...\n");
    return 2;
  }
  std::vector<int> socketOf(o.ropes);
  for (int i = 0; i < o.ropes; ++i) socketOf[i] = i;
  for (const Move& m : moves) {
    if (m.rope >= o.ropes || m.socket >= 6 || std::find(socketOf.begin(), socketOf.end(), m.socket) != socketOf.end()) {
      std::fprintf(stderr, "scramble move %d:%d is not possible\n", m.rope, m.socket);
      return 2;
    }
    socketOf[m.rope] = m.socket;
  }
  const std::string levelPath = LevelsDir(o) + "/Level" + std::to_string(o.level) + ".json";
  const std::string backup = levelPath + ".before-make";
  const bool hadLevel = fs::exists(levelPath);
  if (hadLevel) fs::copy_file(levelPath, backup, fs::copy_options::overwrite_existing);
  auto refuse = [&](const std::string& why) {
    if (hadLevel) fs::rename(backup, levelPath);
    else fs::remove(levelPath);
    engine::Resources::Init(engine::Folders::AssetRoot());
    std::printf("level %d (seed %u, scramble %s) rejected: %s\n", o.level, o.seed, MovesText(moves).c_str(),
                why.c_str());
    return 3;
  };
  if (!Author(o, moves, &error)) return refuse(error);
  engine::Resources::Init(engine::Folders::AssetRoot());  // the resource store sees the new text
  if (SameStartAsAnother(o)) return refuse("another level starts with the ropes in the same sockets");
  BoardState start;
  if (!StartState(o.level, &start, &error)) return refuse(error);
  if (start.ropesLeft() < o.ropes) return refuse("a rope is free at the start");
  Proof p;
  ProofAsk ask;
  ask.maxDepth = std::max(o.moves + 4, 6);
  ask.rejectBelow = o.moves;
  ask.deadEndDepth = o.deadEndDepth >= 0 ? o.deadEndDepth : DeadEndDepth(o.ropes);
  ask.anchorOrder = o.level > 3;
  if (!Prove(o, start, ask, &p, &error)) return refuse(error);
  const Search& s = p.search;
  if (s.solutionDepth < 0) return refuse("no solution found");
  if (s.solutionDepth < o.moves)
    return refuse("the shortest solution has " + std::to_string(s.solutionDepth) + " moves");
  if (p.solvedByAnchorOrder) return refuse("it is solved by putting the plugs in anchor order");
  if (!p.deadEnds.empty())
    return refuse("dead end after " + MovesText(s.Path(p.deadEnds.front())) + " (" + std::to_string(p.deadEnds.size()) +
                  " such states)");
  fs::remove(backup);
  fs::create_directories(SolutionsDir(o));
  // Replaced whole or not at all: a stopped run leaves the previous script.
  engine::FileResult written =
      engine::Files::ReplaceAtomically(ScriptPath(o, o.level), ScriptText(o.level, s, p.ropes, p.deadEndDepth));
  if (!written) return refuse("the solution could not be written: " + written.error);
  std::printf("level %d made (seed %u): %d ropes, shortest %d moves %s, %d states within 3 moves, %zu explored\n",
              o.level, o.seed, p.ropes, s.solutionDepth, MovesText(s.Path(s.solutionNode)).c_str(),
              s.StatesWithin(3, false), s.nodes.size());
  return 0;
}

// ---------------------------------------------------------------------------------------------
// verify

struct Replay {
  bool ok = false;
  std::string why;
};

// The stored solution through the real binary's script runner.
Replay ReplayLevel(const Options& o, int level, int ropes) {
  Replay r;
  const fs::path dir =
      fs::temp_directory_path() / ("quorl-levelgen-" + std::to_string(getpid()) + "-" + std::to_string(level));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::unique_ptr<engine::PrefStore> store = engine::PrefStore::OpenFile((dir / "prefs.sqlite3").string());
    if (!store || store->inMemory() || !store->SetInt("QL_CURRENTLEVEL", level)) {
      r.why = "cannot store the level number in " + dir.string();
      return r;
    }
  }
  const std::string cmd = "'" + o.quorl + "' --headless --verbose --data-dir '" + dir.string() + "' --assets '" +
                          o.assets + "' --script '" + ScriptPath(o, level) + "' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) {
    r.why = "cannot run " + o.quorl;
    return r;
  }
  std::vector<std::string> lines;
  char buf[4096];
  std::string partial;
  while (fgets(buf, sizeof buf, pipe)) {
    partial += buf;
    if (!partial.empty() && partial.back() == '\n') {
      partial.pop_back();
      if (partial.rfind("levelSaveJson:", 0) != 0) lines.push_back(partial);
      partial.clear();
    }
  }
  const int status = pclose(pipe);
  fs::remove_all(dir);
  int firstTap = -1, freed = 0, firstFree = -1;
  bool refused = false, loaded = false;
  const std::string loadLine = "@LOG LevelsManager-LoadSaveLevel: " + std::to_string(level + 1) + "/";
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("OnRodPluggerClicked", 0) == 0 && firstTap < 0) firstTap = i;
    if (l.rfind("@LOG IsFree: ", 0) == 0) {
      ++freed;
      if (firstFree < 0) firstFree = i;
    }
    if (l.find("refused") != std::string::npos) refused = true;
    if (l.rfind(loadLine, 0) == 0) loaded = true;
  }
  if (status != 0) r.why = "the game exited with status " + std::to_string(status);
  else if (refused || !loaded) r.why = "the level did not load";
  else if (firstFree >= 0 && (firstTap < 0 || firstFree < firstTap)) r.why = "a rope is free at the start";
  else if (freed != ropes) r.why = std::to_string(freed) + " of " + std::to_string(ropes) + " ropes freed";
  else r.ok = true;
  return r;
}

int LevelCount(const Options& o) {
  int n = 0;
  while (fs::exists(LevelsDir(o) + "/Level" + std::to_string(n) + ".json")) ++n;
  return n;
}

int Verify(const Options& o) {
  const int levels = LevelCount(o);
  const int jobs = Jobs(o);
  std::vector<std::string> lines(levels);
  std::vector<bool> passed(levels, false);
  // --level N checks that level alone.
  auto checked = [&](int level) { return o.level < 0 || level == o.level; };
  int next = 0;
  auto advance = [&] {
    while (next < levels && !checked(next)) ++next;
  };
  advance();
  auto t0 = std::chrono::steady_clock::now();
  // Quick: every replay in its own process, `jobs` at a time.
  {
    std::vector<pid_t> running;
    std::vector<int> fds;
    std::vector<int> ids;
    auto collect = [&](size_t k) {
      std::string reply;
      ReadAll(fds[k], &reply);
      close(fds[k]);
      waitpid(running[k], nullptr, 0);
      const int level = ids[k];
      passed[level] = !reply.empty() && reply[0] == '1';
      lines[level] = reply.size() > 1 ? reply.substr(1) : "no answer";
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
      fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(k));
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(k));
    };
    while (next < levels || !running.empty()) {
      while (next < levels && static_cast<int>(running.size()) < jobs) {
        int p[2];
        if (pipe(p) != 0) break;
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
          close(p[0]);
          const Record rec = ReadRecord(ScriptPath(o, next));
          std::string out;
          if (rec.ropes <= 0 || rec.minimalMoves < 0) {
            out = "0no recorded solution at " + ScriptPath(o, next);
          } else {
            Replay r = ReplayLevel(o, next, rec.ropes);
            out = std::string(r.ok ? "1" : "0") + "ropes " + std::to_string(rec.ropes) + ", minimal moves " +
                  std::to_string(rec.minimalMoves) + ", states within 3 moves " + std::to_string(rec.statesWithin3) +
                  (r.ok ? ", solution replays" : ", solution fails: " + r.why);
          }
          WriteAll(p[1], out);
          _exit(0);
        }
        close(p[1]);
        running.push_back(pid);
        fds.push_back(p[0]);
        ids.push_back(next++);
        advance();
      }
      std::vector<pollfd> pf;
      pf.reserve(fds.size());
      for (int fd : fds) pf.push_back({fd, POLLIN, 0});
      if (poll(pf.data(), pf.size(), -1) < 0) continue;
      for (size_t k = 0; k < pf.size(); ++k)
        if (pf[k].revents & (POLLIN | POLLHUP)) {
          collect(k);
          break;
        }
    }
  }
  // Full: the recorded minimal count and dead-end freedom, proven again by the search, at the
  // depth the level's number of ropes asks for whatever its script records.
  if (o.full) {
    for (int level = 0; level < levels; ++level) {
      if (!passed[level] || !checked(level)) continue;
      const Record rec = ReadRecord(ScriptPath(o, level));
      Options lo = o;
      lo.level = level;
      std::string error;
      BoardState start;
      Proof p;
      ProofAsk ask;
      ask.maxDepth = std::max(rec.minimalMoves, 3);
      ask.deadEndDepth = DeadEndDepth(rec.ropes);
      ask.anchorOrder = level > 3;
      std::string verdict;
      const auto t = std::chrono::steady_clock::now();
      if (!StartState(level, &start, &error) || !Prove(lo, start, ask, &p, &error)) {
        verdict = "search failed: " + error;
      } else if (p.search.solutionDepth != rec.minimalMoves) {
        verdict = "shortest solution is " + std::to_string(p.search.solutionDepth) + " moves, recorded " +
                  std::to_string(rec.minimalMoves);
      } else if (!p.deadEnds.empty()) {
        verdict = "dead end after " + MovesText(p.search.Path(p.deadEnds.front()));
      } else if (p.search.StatesWithin(3, false) != rec.statesWithin3) {
        verdict = "states within 3 moves " + std::to_string(p.search.StatesWithin(3, false)) + ", recorded " +
                  std::to_string(rec.statesWithin3);
      } else if (rec.deadEndDepth < ask.deadEndDepth) {
        verdict = "dead-end free within " + std::to_string(ask.deadEndDepth) + " moves, but the script records " +
                  std::to_string(rec.deadEndDepth);
      } else if (p.solvedByAnchorOrder) {
        verdict = "solved by putting the plugs in anchor order";
      }
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
      char figures[160];
      std::snprintf(figures, sizeof figures, " (%zu states, %ld moves in %.0f s, %.1f moves/s)", p.search.nodes.size(),
                    p.search.movesPlayed, took, p.search.seconds > 0 ? p.search.movesPlayed / p.search.seconds : 0.0);
      if (!verdict.empty()) {
        passed[level] = false;
        lines[level] += "; " + verdict + figures;
      } else {
        lines[level] += ", minimal count and dead-end freedom within " + std::to_string(ask.deadEndDepth) +
                        " moves proven" + figures;
      }
      std::fprintf(stderr, "level %d: %s\n", level, lines[level].c_str());
    }
  }
  int ok = 0, count = 0;
  for (int level = 0; level < levels; ++level) {
    if (!checked(level)) continue;
    ++count;
    ok += passed[level] ? 1 : 0;
    std::printf("level %d: %s: %s\n", level, passed[level] ? "ok" : "FAILED", lines[level].c_str());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%d passed, %d failed (%.1f s%s)\n", ok, count - ok, seconds, o.full ? ", full" : "");
  return ok == count && count > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  std::string message;
  if (int code = Parse(argc, argv, &o, &message); code != engine::CommandLine::kRun) {
    std::fputs(message.c_str(), code == 0 ? stdout : stderr);
    return code;
  }
  if (o.assets.empty()) o.assets = QUORL_SOURCE_ASSETS;
  o.assets = fs::absolute(o.assets).string();
  if (o.quorl.empty()) o.quorl = std::string(QUORL_BIN_DIR) + "/quorl";
  engine::AppOptions app;
  app.headless = true;
  app.assets = o.assets;
  const std::string scratch = (fs::temp_directory_path() / ("quorl-levelgen-" + std::to_string(getpid()))).string();
  fs::create_directories(scratch);
  app.dataDir = scratch;
  engine::InitServices(app);
  // A store in memory: the tool never touches a player's progress.
  engine::Prefs::Install(engine::PrefStore::OpenInMemory());
  if (!SetupGame(app, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  engine::Log::SetConsoleEnabled(false);
  int code = 0;
  if (o.command == "solve") code = Solve(o);
  else if (o.command == "make") code = Make(o);
  else code = Verify(o);
  std::fflush(nullptr);
  engine::ResetEngine();
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return code;
}
