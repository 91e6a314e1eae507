// The soak: plays the real game headless at random for a while, over several seeds, and
// fails on a crash, a hang, a failed frame or a stretch of more than 5 s (game time) with
// neither a menu open nor a playable board. Built like the game, so the sanitizer build
// (`make soak`) stops at the first report.
//
//   build-debug/bin/soak --minutes 2 --seeds 3 --assets assets
//
// Each seed plays on its own data folder and its own copy of the assets (the level editor
// may write there). Events: taps anywhere, taps on the UI's buttons and on plugs and
// sockets, restarts (the game's own reset, and now and then a whole new start on the same
// data, as a relaunch would be) and resizes.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_game.h"
#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/input/script.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "game/quorl_game.h"
#include "menus/menu_interfaces.h"

namespace {

namespace fs = std::filesystem;
constexpr double kMaxStuckSeconds = 5.0;

// The UI the player can reach; the level editor is left out (it has neither a menu nor a
// playable board by design).
const char* const kButtons[] = {"PlayButton",     "RewardButton",        "X3RewardButton",  "RestartButton",
                                "SettingsButton", "SettingsCloseButton", "VibrationSwitch", "AudioSwitch",
                                "ThemeButton",    "ThemeCloseButton",    "ChallengeButton"};

std::atomic<long> g_frames{0};  // watched for a hang

struct Totals {
  long frames = 0, events = 0, missed = 0, levels = 0, restarts = 0, relaunches = 0, resizes = 0;
};

bool AnyMenuOpen(engine::Transform* t) {
  if (!t->gameObject()->activeInHierarchy()) return false;
  for (const auto& c : t->gameObject()->components())
    if (auto* menu = dynamic_cast<const quorl::IMenu*>(c.get()); menu && menu->isOpened()) return true;
  for (int i = 0; i < t->childCount(); ++i)
    if (AnyMenuOpen(t->GetChild(i))) return true;
  return false;
}

bool MenuOrBoard() {
  if (quorl::QuorlGame* game = quorl::QuorlGame::instance(); game && game->isPlayable()) return true;
  for (engine::GameObject* root : engine::RootObjects())
    if (AnyMenuOpen(root->transform())) return true;
  return false;
}

engine::Status StartGame(const engine::AppOptions& options) {
  engine::ResetEngine();
  engine::InitServices(options);
  engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  std::string error;
  if (!quorl::headless::LoadGame(options, &error)) return engine::Status::Fail(error);
  return {};
}

engine::ScriptCommand RandomEvent(std::mt19937& random, Totals& totals) {
  engine::ScriptCommand c;
  c.time = engine::Time::time();
  const int kind = std::uniform_int_distribution<int>(0, 99)(random);
  if (kind < 30) {
    c.verb = "tap";
    c.position = {std::uniform_real_distribution<float>(0, 1)(random) * static_cast<float>(engine::Screen::width()),
                  std::uniform_real_distribution<float>(0, 1)(random) * static_cast<float>(engine::Screen::height())};
  } else if (kind < 55) {
    c.verb = "tap-ui";
    c.text = kButtons[std::uniform_int_distribution<size_t>(0, std::size(kButtons) - 1)(random)];
  } else if (kind < 75) {
    c.verb = "tap-plug";
    c.index = std::uniform_int_distribution<int>(0, 5)(random);
  } else if (kind < 95) {
    c.verb = "tap-socket";
    c.index = std::uniform_int_distribution<int>(0, 5)(random);
  } else {
    c.verb = "resize";
    c.position = {static_cast<float>(std::uniform_int_distribution<int>(240, 1600)(random)),
                  static_cast<float>(std::uniform_int_distribution<int>(240, 1600)(random))};
    ++totals.resizes;
  }
  return c;
}

// Plays one seed for `seconds` of wall time; false (with a message) on a failure.
// The level's known solution (assets/LevelSolutions/LevelN.script) shifted to start now,
// or nothing: played now and then, so the soak also wins levels and takes rewards.
std::vector<engine::ScriptCommand> Solution(const std::string& folder, int level) {
  std::vector<engine::ScriptCommand> shifted;
  if (folder.empty()) return shifted;
  const auto text = engine::Files::ReadText(folder + "/Level" + std::to_string(level) + ".script");
  if (!text) return shifted;
  const auto commands = engine::ParseScript(*text);
  if (!commands || commands->empty()) return shifted;
  const double offset = engine::Time::time() + 0.3 - commands->front().time;
  for (engine::ScriptCommand c : *commands) {
    if (c.verb == "key-up") continue;
    c.time += offset;
    shifted.push_back(c);
  }
  // The well-done menu comes a second after the last rope is free: take the reward.
  engine::ScriptCommand reward;
  reward.verb = "tap-ui";
  reward.text = "RewardButton";
  reward.time = shifted.empty() ? engine::Time::time() : shifted.back().time + 5.0;
  shifted.push_back(reward);
  return shifted;
}

bool PlaySeed(unsigned seed, double seconds, const std::string& assets, const std::string& solutions, Totals& totals) {
  const fs::path root =
      fs::temp_directory_path() / ("quorl-soak-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
  fs::remove_all(root);
  fs::create_directories(root / "data");
  fs::copy(assets, root / "assets", fs::copy_options::recursive);
  engine::AppOptions options;
  options.headless = true;
  options.dataDir = (root / "data").string();
  options.assets = (root / "assets").string();
  engine::Time::UseFixedClock(true);
  if (engine::Status started = StartGame(options); !started) {
    std::fprintf(stderr, "soak: seed %u: the game does not start: %s\n", seed, started.message().c_str());
    return false;
  }
  std::mt19937 random(seed);
  const auto start = std::chrono::steady_clock::now();
  double stuckSince = engine::Time::time();
  double nextEvent = 1.0;
  bool ok = true;
  std::unique_ptr<engine::ScriptPlayer> solving;
  while (ok && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    engine::ScriptPlayer* script = nullptr;
    engine::ScriptPlayer player({});
    if (solving && solving->finished()) solving.reset();
    if (solving) {
      script = solving.get();
    } else if (engine::Time::time() >= nextEvent) {
      const int roll = std::uniform_int_distribution<int>(0, 999)(random);
      if (roll < 10) {
        engine::Scenes::LoadScene(0);  // the game's own reset
        ++totals.restarts;
      } else if (roll < 13) {
        engine::Prefs::Install(nullptr);  // a relaunch: the store closes, everything starts again
        if (engine::Status started = StartGame(options); !started) {
          std::fprintf(stderr, "soak: seed %u: the relaunch failed: %s\n", seed, started.message().c_str());
          ok = false;
          break;
        }
        ++totals.relaunches;
        stuckSince = engine::Time::time();
      } else if (roll < 250 && quorl::QuorlGame::instance() && quorl::QuorlGame::instance()->isPlayable()) {
        std::vector<engine::ScriptCommand> solution = Solution(solutions, engine::Prefs::GetInt("QL_CURRENTLEVEL"));
        if (!solution.empty()) solving = std::make_unique<engine::ScriptPlayer>(std::move(solution));
      } else {
        player = engine::ScriptPlayer({RandomEvent(random, totals)});
        script = &player;
      }
      ++totals.events;
      nextEvent = engine::Time::time() + std::uniform_real_distribution<double>(0.05, 1.2)(random);
    }
    const int levelBefore = quorl::QuorlGame::instance() ? engine::Prefs::GetInt("QL_CURRENTLEVEL") : 0;
    std::string missed;
    quorl::headless::RunFrames(1, script, &missed);
    if (!missed.empty()) {
      ++totals.missed;  // a target not on screen now: a tap that found nothing
      solving.reset();
    }
    if (engine::Prefs::GetInt("QL_CURRENTLEVEL") != levelBefore) ++totals.levels;
    ++totals.frames;
    ++g_frames;
    if (MenuOrBoard()) {
      stuckSince = engine::Time::time();
    } else if (engine::Time::time() - stuckSince > kMaxStuckSeconds) {
      std::fprintf(stderr, "soak: seed %u: %.1f s of game time with neither a menu nor a playable board (at %.1f s)\n",
                   seed, engine::Time::time() - stuckSince, engine::Time::time());
      ok = false;
    }
  }
  engine::ResetEngine();
  engine::Prefs::Install(nullptr);
  fs::remove_all(root);
  return ok;
}

const char* kUsage = "usage: soak [--minutes N] [--seeds K] [--first-seed S] [--assets DIR] [--solutions DIR]\n";

}  // namespace

int main(int argc, char** argv) {
  double minutes = 1;
  int seeds = 3;
  unsigned firstSeed = 1;
  std::string assets = "assets";
  std::string solutions;
  int firstSeedNumber = 1;
  engine::CommandLine cl("soak", kUsage);
  cl.Number("--minutes", &minutes, "a number of minutes", 1e-3, 1e6);
  cl.Whole("--seeds", &seeds, "a number of seeds", 1);
  cl.Whole("--first-seed", &firstSeedNumber, "a seed number");
  cl.Text("--assets", &assets);
  cl.Text("--solutions", &solutions);
  std::string message;
  if (int code = cl.Parse(argc, argv, &message); code != engine::CommandLine::kRun) {
    std::fputs(message.c_str(), code == 0 ? stdout : stderr);
    return code;
  }
  firstSeed = static_cast<unsigned>(firstSeedNumber);
  if (!fs::exists(fs::path(assets) / "Scenes/Game.scene.json")) {
    std::fprintf(stderr, "soak: no game scene under %s\n", assets.c_str());
    return 2;
  }
  // A hang is a failure too: a frame loop that stops advancing for a minute ends the run.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    long seen = -1;
    while (!done) {
      for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const long now = g_frames.load();
      if (!done && now == seen) {
        std::fprintf(stderr, "soak: no frame for 60 s: the game hangs\n");
        std::_Exit(3);
      }
      seen = now;
    }
  });
  Totals totals;
  bool ok = true;
  const double perSeed = minutes * 60.0 / seeds;
  for (int s = 0; s < seeds && ok; ++s) {
    Totals seedTotals;
    ok = PlaySeed(firstSeed + static_cast<unsigned>(s), perSeed, assets, solutions, seedTotals);
    std::printf(
        "soak: seed %u: %.1f min, %ld frames, %ld events (%ld found nothing), %ld levels completed, "
        "%ld restarts, %ld relaunches, %ld resizes%s\n",
        firstSeed + s, perSeed / 60.0, seedTotals.frames, seedTotals.events, seedTotals.missed, seedTotals.levels,
        seedTotals.restarts, seedTotals.relaunches, seedTotals.resizes, ok ? "" : ": FAILED");
    std::fflush(stdout);
    totals.frames += seedTotals.frames;
    totals.events += seedTotals.events;
    totals.levels += seedTotals.levels;
  }
  done = true;
  watchdog.join();
  std::printf("soak: %s: %d seeds, %.1f min, %ld frames, %ld events, %ld levels completed\n", ok ? "passed" : "FAILED",
              seeds, minutes, totals.frames, totals.events, totals.levels);
  return ok ? 0 : 1;
}
