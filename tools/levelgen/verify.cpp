#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/io/files.h"
#include "engine/io/prefs.h"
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
  const fs::path dir = ScratchDir() + "-" + std::to_string(level);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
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
  fs::remove_all(dir, ec);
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
  while (engine::Files::Exists(LevelPath(o, n))) ++n;
  return n;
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

}  // namespace quorl::levelgen
