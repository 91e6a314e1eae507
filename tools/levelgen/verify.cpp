/*
 * Checks the stored levels in up to two passes and prints a verdict for each level checked. The
 * quick pass forks a child per level, which replays the recorded solution in the real game and
 * sends back one framed string, its first character the verdict. The full pass takes the levels
 * that passed, searches their boards, and compares the figures with the recorded ones or records
 * them anew. Both passes write to the same per-level arrays, so the second can turn a pass into a
 * failure but never the reverse.
 */
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "game/board_state.h"
#include "tools/levelgen/commands.h"
#include "tools/levelgen/live_board.h"
#include "tools/levelgen/proof.h"
#include "tools/levelgen/script.h"
#include "tools/levelgen/wire.h"

namespace quorl::levelgen {
namespace {

namespace fs = std::filesystem;

struct Replay {
  bool ok = false;
  std::string why;
};

// The stored solution through the real binary's script runner.
Replay ReplayLevel(const Options& o, int level, int ropes) {
  Replay r;
  // The level number in the name keeps replays that run at the same time out of each other's data.
  const fs::path dir = ScratchDir() + "-" + std::to_string(level);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  {
    // The block closes the store before the game opens the same file. An in-memory store is
    // refused because the game, a separate process, could not read it.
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
  // pclose gives a wait status, not the plain exit code: exit code 1 shows up as 256 in the
  // message below.
  const int status = pclose(pipe);
  fs::remove_all(dir, ec);
  int firstTap = -1, freed = 0, firstFree = -1;
  bool refused = false, loaded = false;
  // The log counts from 1 and the stored number from 0, so level 4 must log "5/". The slash keeps
  // "1" from matching "10".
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
  // The first test that fails gives the reason. A rope freed before the first plug click fails the
  // level even when the count of freed ropes is right.
  if (status != 0) r.why = "the game exited with status " + std::to_string(status);
  else if (refused || !loaded) r.why = "the level did not load";
  else if (firstFree >= 0 && (firstTap < 0 || firstFree < firstTap)) r.why = "a rope is free at the start";
  else if (freed != ropes) r.why = std::to_string(freed) + " of " + std::to_string(ropes) + " ropes freed";
  else r.ok = true;
  return r;
}

// Counting stops at the first gap: with files for levels 0, 1 and 3 the count is 2, and level 3 is
// not checked.
int LevelCount(const Options& o) {
  int n = 0;
  while (engine::Files::Exists(LevelPath(o, n))) ++n;
  return n;
}

// The level's full proof: "proven ..." with its figures, or what does not hold.
std::string FullProof(const Options& o, int level, int jobs) {
  const Record rec = ReadRecord(ScriptPath(o, level));
  std::string error;
  std::vector<BoardState> line(1);
  if (!StartState(level, &line[0], &error)) return "search failed: " + error;
  Proof p;
  const bool all = Prove(StateOf(line[0].board), SocketCount(), 3, jobs, &p);
  if (!p.solved) return "no solution within the search's reach";
  if (!all) return "a board within 3 moves has no solution within the search's reach";
  if (!PlayLine(p.solution, &line, &error)) return "search failed: " + error;
  if (!line.back().solved()) return "the shortest solution " + MovesText(p.solution) + " does not free every rope";
  // The worst board, reached on the real board, and the hints followed from there.
  std::vector<BoardState> worst(1);
  // The worst board gets a line of its own from a fresh start, since `line` already ends solved
  // and is needed whole for the script written below.
  std::vector<Move> hints;
  if (!StartState(level, &worst[0], &error) || !PlayLine(p.worstBoard, &worst, &error) ||
      !FollowHints(2 * kSearchMoves, &worst, &hints, &error))
    return "search failed: " + error;
  if (!worst.back().solved())
    return "from the worst board (" + MovesText(p.worstBoard) + ") the hints " + MovesText(hints) +
           " do not free every rope";
  // Levels 0 to 3 are exempt. From level 4 on, a level that anchor order solves is returned
  // without the "proven" prefix and so counts as failed.
  const bool anchored = level > 3 && SolvedByAnchorOrder(StateOf(line[0].board), SocketCount());
  char figures[256];
  std::snprintf(figures, sizeof figures,
                "shortest solution %zu moves, worst distance within 3 moves %d (after %s; the hints free it in %zu), "
                "%d states within 3; %ld states explored",
                p.solution.size(), p.worst, MovesText(p.worstBoard).c_str(), hints.size(), p.statesWithin,
                p.statesExplored);
  if (o.record) {
    engine::Status written = engine::Files::ReplaceAtomically(
        ScriptPath(o, level), ScriptOfLine(ProofHeader(level, rec.ropes, p), p.solution, line));
    if (!written) return "the solution could not be written: " + written.message();
    // The quick pass replayed the script that stood here before, so the new one has to go through
    // the game as well.
    const Replay r = ReplayLevel(o, level, rec.ropes);
    if (!r.ok) return "the recorded solution fails: " + r.why;
  } else {
    // Without --record the search must find the figures the script holds: a shortest solution of 6
    // moves against a recorded 7 fails the level, though the recorded one replays.
    const Record now = ReadRecord(ScriptPath(o, level));
    if (static_cast<int>(p.solution.size()) != now.minimalMoves)
      return std::string(figures) + "; recorded minimal moves " + std::to_string(now.minimalMoves);
    if (p.worst != now.worstWithin3)
      return std::string(figures) + "; recorded worst distance " + std::to_string(now.worstWithin3);
    if (p.statesWithin != now.statesWithin3)
      return std::string(figures) + "; recorded states within 3 " + std::to_string(now.statesWithin3);
  }
  if (anchored) return std::string(figures) + "; solved by putting the plugs in anchor order";
  // Verify tells a pass from a failure by this leading word alone, so no failure text may begin
  // with it.
  return std::string("proven: ") + figures;
}

}  // namespace

int Verify(const Options& o) {
  const int levels = LevelCount(o);
  const int jobs = Jobs(o);
  std::vector<std::string> lines(levels);
  std::vector<bool> passed(levels, false);
  // --level N checks that level alone.
  auto checked = [&](int level) { return o.level < 0 || level == o.level; };
  int next = 0;
  // Keeps `next` on a level to be checked, or at `levels` when none is left. Without the first
  // call below, --level 5 would also replay level 0.
  auto advance = [&] {
    while (next < levels && !checked(next)) ++next;
  };
  advance();
  auto t0 = std::chrono::steady_clock::now();
  // Quick: every replay in its own process, `jobs` at a time.
  {
    // Index k is the same child in all three vectors, so they must grow and shrink together.
    std::vector<pid_t> running;
    std::vector<int> fds;
    std::vector<int> ids;
    auto collect = [&](size_t k) {
      std::string reply;
      // Read before waitpid, as a child blocked on a full pipe would never exit. A child that dies
      // without replying leaves the reply empty, which fails the level with "no answer".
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
        // While the parent held this write end, a dead child would never show as end of file, and
        // later children would inherit it too.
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
      // POLLHUP also catches a child that died without writing. Only one is collected per round,
      // because collect erases entries and the indices of pf then no longer match.
      for (size_t k = 0; k < pf.size(); ++k)
        if (pf[k].revents & (POLLIN | POLLHUP)) {
          collect(k);
          break;
        }
    }
  }
  // Full: the shortest solution and the worst distance within 3 moves over the true states, on
  // the braid model, each checked on the real board (the shortest solution from the start, and
  // one from the worst board found); --record writes them into the level's script.
  if (o.full) {
    for (int level = 0; level < levels; ++level) {
      // A level that failed its replay keeps that reason and is not searched.
      if (!passed[level] || !checked(level)) continue;
      const auto t = std::chrono::steady_clock::now();
      std::string verdict = FullProof(o, level, jobs);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
      char figures[64];
      std::snprintf(figures, sizeof figures, " (%.1f s)", took);
      const bool proven = verdict.rfind("proven", 0) == 0;
      passed[level] = proven;
      lines[level] += (proven ? ", " : "; ") + verdict + figures;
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
  // A run that checked nothing fails too, such as --level 40 when there are 30 levels.
  return ok == count && count > 0 ? 0 : 1;
}

}  // namespace quorl::levelgen
