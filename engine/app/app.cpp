#include "engine/app/app.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/app/profiler.h"
#include "engine/core/float_mode.h"
#include "engine/core/scene.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/tasks/task.h"
#include "engine/tasks/timer.h"
#include "engine/render/render_system.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#ifdef __EMSCRIPTEN__
#include "engine/app/web/page.h"
#endif

namespace engine {
namespace {
WindowFactory g_windowFactory;
std::map<ScriptCommand::Kind, ScriptResolver>& Resolvers() {
  static std::map<ScriptCommand::Kind, ScriptResolver> r;
  return r;
}
double g_fixedAccumulator = 0;
constexpr int kMaxFixedStepsPerFrame = 4;
// Headless runs without --frames stop this long after the script's last command,
// or after this long when there is no script.
constexpr double kHeadlessTailSeconds = 2.0;
constexpr double kHeadlessDefaultSeconds = 10.0;
}  // namespace

std::string Usage() {
  return "usage: quorl [options]\n"
         "  --headless         no window, null renderer, fixed 1/60 s clock\n"
         "  --frames N         run N frames, then exit 0\n"
         "  --script FILE      scripted input (at T tap X Y | tap-plug I | tap-socket K |\n"
         "                     tap-ui NAME | key-down K | key-up K | type TEXT | resize W H)\n"
         "  --data-dir DIR     per-user data folder (preference store, record files)\n"
         "  --assets DIR       asset root (scene data, Resources folders)\n"
         "  --screenshot FILE  write the last frame as PNG (needs a window or xvfb-run)\n"
         "  --window WxH       the window's size in screen pixels (default 540x960)\n"
         "  --verbose          the info log on the console (by default only warnings and errors)\n"
         "  --debug            debugging aids: rope length keys, FPS label, profiler overlay\n"
         "  --help             this text\n"
         "Headless without --frames runs until 2 s after the script's last command (10 s without one).\n"
         "Exit codes: 0 done, 1 runtime failure, 2 bad command line.\n";
}

int ParseCommandLine(int argc, const char* const* argv, AppOptions* options, std::string* message) {
  *options = AppOptions{};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *message = "quorl: " + arg + " needs a value\n" + Usage();
        return false;
      }
      *out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      *message = Usage();
      return 0;
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--frames") {
      std::string v;
      if (!value(&v)) return 2;
      char* end = nullptr;
      long long n = std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 0) {
        *message = "quorl: --frames needs a whole number of frames, not '" + v + "'\n" + Usage();
        return 2;
      }
      options->frames = n;
    } else if (arg == "--script") {
      if (!value(&options->script)) return 2;
    } else if (arg == "--data-dir") {
      if (!value(&options->dataDir)) return 2;
    } else if (arg == "--assets") {
      if (!value(&options->assets)) return 2;
    } else if (arg == "--screenshot") {
      if (!value(&options->screenshot)) return 2;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (arg == "--debug") {
      options->debug = true;
    } else if (arg == "--window") {
      std::string v;
      if (!value(&v)) return 2;
      int w = 0, h = 0;
      char x = 0, extra = 0;
      if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 1 ||
          h < 1 || w > 16384 || h > 16384) {
        *message = "quorl: --window needs WIDTHxHEIGHT in pixels, like 540x960, not '" + v + "'\n" + Usage();
        return 2;
      }
      options->windowWidth = w;
      options->windowHeight = h;
    } else {
      *message = "quorl: unknown option '" + arg + "'\n" + Usage();
      return 2;
    }
  }
  return -1;
}

const char* ScriptKindName(ScriptCommand::Kind kind) {
  switch (kind) {
    case ScriptCommand::Kind::Tap: return "tap";
    case ScriptCommand::Kind::TapPlug: return "tap-plug";
    case ScriptCommand::Kind::TapSocket: return "tap-socket";
    case ScriptCommand::Kind::TapUi: return "tap-ui";
    case ScriptCommand::Kind::KeyDown: return "key-down";
    case ScriptCommand::Kind::KeyUp: return "key-up";
    case ScriptCommand::Kind::Type: return "type";
    case ScriptCommand::Kind::Resize: return "resize";
  }
  return "?";
}

bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error) {
  commands->clear();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& m) {
    if (error) *error = "script line " + std::to_string(lineNo) + ": " + m;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = raw;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line = line.substr(0, hash);
    // Text typed by "type" runs to the end of the line: spaces before a comment and
    // the carriage return of Windows line ends are not part of it.
    line.erase(line.find_last_not_of(" \t\r") + 1);
    std::istringstream ls(line);
    std::string at;
    if (!(ls >> at)) continue;  // blank or comment
    if (at != "at") return fail("expected 'at TIME COMMAND', found '" + at + "'");
    ScriptCommand c;
    c.line = lineNo;
    std::string timeText, verb;
    if (!(ls >> timeText)) return fail("missing time");
    char* end = nullptr;
    c.time = std::strtod(timeText.c_str(), &end);
    if (*end != '\0' || !std::isfinite(c.time) || c.time < 0) return fail("bad time '" + timeText + "'");
    if (!(ls >> verb)) return fail("missing command");
    auto readInt = [&](int* v) {
      std::string s;
      if (!(ls >> s)) return false;
      char* e = nullptr;
      long n = std::strtol(s.c_str(), &e, 10);
      if (*e != '\0') return false;
      *v = static_cast<int>(n);
      return true;
    };
    std::string rest;
    if (verb == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      std::string xs, ys;
      if (!(ls >> xs >> ys)) return fail("tap needs X Y");
      char* e1 = nullptr;
      char* e2 = nullptr;
      c.position = {std::strtof(xs.c_str(), &e1), std::strtof(ys.c_str(), &e2)};
      if (*e1 != '\0' || *e2 != '\0' || !std::isfinite(c.position.x) || !std::isfinite(c.position.y))
        return fail("tap needs numbers X Y");
    } else if (verb == "tap-plug" || verb == "tap-socket") {
      c.kind = verb == "tap-plug" ? ScriptCommand::Kind::TapPlug : ScriptCommand::Kind::TapSocket;
      if (!readInt(&c.index) || c.index < 0) return fail(verb + " needs an index");
    } else if (verb == "tap-ui") {
      c.kind = ScriptCommand::Kind::TapUi;
      if (!(ls >> c.text)) return fail("tap-ui needs an object name");
    } else if (verb == "resize") {
      c.kind = ScriptCommand::Kind::Resize;
      int w = 0, h = 0;
      if (!readInt(&w) || !readInt(&h) || w < 1 || h < 1 || w > 16384 || h > 16384)
        return fail("resize needs a width and a height in pixels");
      c.position = {static_cast<float>(w), static_cast<float>(h)};
    } else if (verb == "key-down" || verb == "key-up") {
      c.kind = verb == "key-down" ? ScriptCommand::Kind::KeyDown : ScriptCommand::Kind::KeyUp;
      std::string k;
      if (!(ls >> k) || !Input::ParseKey(k, &c.key)) return fail(verb + " needs a key name (W, S, ...)");
    } else if (verb == "type") {
      c.kind = ScriptCommand::Kind::Type;
      std::getline(ls, rest);
      size_t first = rest.find_first_not_of(' ');
      c.text = first == std::string::npos ? std::string() : rest.substr(first);
    } else {
      return fail("unknown command '" + verb + "'");
    }
    if (c.kind != ScriptCommand::Kind::Type) {
      std::string extra;
      if (ls >> extra) return fail("unexpected '" + extra + "'");
    }
    if (!commands->empty() && c.time < commands->back().time) return fail("times must not go backwards");
    commands->push_back(std::move(c));
  }
  return true;
}

void SetScriptResolver(ScriptCommand::Kind kind, ScriptResolver resolver) { Resolvers()[kind] = std::move(resolver); }

bool ResolveScriptTarget(const ScriptCommand& command, Vec2* screenPoint, std::string* error) {
  if (command.kind == ScriptCommand::Kind::Tap) {
    *screenPoint = command.position;
    return true;
  }
  auto it = Resolvers().find(command.kind);
  if (it == Resolvers().end() || !it->second) {
    *error = std::string(ScriptKindName(command.kind)) + " is not available: this build has no " +
             (command.kind == ScriptCommand::Kind::TapUi ? "UI" : "board camera") + " to aim with";
    return false;
  }
  return it->second(command, screenPoint, error);
}

bool ScriptPlayer::Feed(std::string* error) {
  if (releasePending_) {
    Input::PointerRelease(releaseAt_);
    releasePending_ = false;
  }
  double now = Time::time();
  while (next_ < commands_.size() && now + 1e-6 >= commands_[next_].time) {
    const ScriptCommand& c = commands_[next_];
    // One press per frame: a second tap due in the same frame waits for the next.
    if (releasePending_ && (c.kind == ScriptCommand::Kind::Tap || c.kind == ScriptCommand::Kind::TapPlug ||
                            c.kind == ScriptCommand::Kind::TapSocket || c.kind == ScriptCommand::Kind::TapUi))
      break;
    ++next_;
    switch (c.kind) {
      case ScriptCommand::Kind::KeyDown: Input::SetKey(c.key, true); break;
      case ScriptCommand::Kind::KeyUp: Input::SetKey(c.key, false); break;
      case ScriptCommand::Kind::Type: Input::TypeText(c.text); break;
      case ScriptCommand::Kind::Resize: {
        const int w = static_cast<int>(c.position.x), h = static_cast<int>(c.position.y);
        if (resizer_) resizer_(w, h);
        else Screen::SetSize(w, h);
        break;
      }
      default: {
        Vec2 p;
        std::string err;
        if (!ResolveScriptTarget(c, &p, &err)) {
          if (error) *error = "script line " + std::to_string(c.line) + ": " + err;
          return false;
        }
        Input::PointerPress(p);
        releasePending_ = true;
        releaseAt_ = p;
        break;
      }
    }
  }
  return true;
}

void WindowBackend::Resize(int width, int height) { Screen::SetSize(width, height); }

void SetWindowFactory(WindowFactory factory) { g_windowFactory = std::move(factory); }

void RunOneFrame(double unscaledDelta, FrameIo* io) {
  const ScopedFlushSubnormals flush;  // settled ropes would otherwise crawl through subnormals
  FrameIo none;
  if (!io) io = &none;
  Time::BeginFrame(unscaledDelta);
  // 1. input
  Input::BeginFrame();
  if (io->window && !io->window->PollEvents()) io->windowClosed = true;
  if (io->script && !io->script->Feed(&io->error) && io->error.empty()) io->error = "script failed";
  Frame::RunPhase(FramePhase::Input);
  // 2. fixed steps
  Frame::RunPendingStarts();
  g_fixedAccumulator += Time::deltaTime();
  const double fixed = Time::fixedDeltaTime();
  int steps = 0;
  while (g_fixedAccumulator + 1e-7 >= fixed && steps < kMaxFixedStepsPerFrame) {
    g_fixedAccumulator -= fixed;
    Frame::RunFixedStep();
    ++steps;
  }
  if (steps == kMaxFixedStepsPerFrame && g_fixedAccumulator > fixed) g_fixedAccumulator = 0;  // do not spiral
  Time::SetFixedStepFraction(static_cast<float>(Clamp01(static_cast<float>(g_fixedAccumulator / fixed))));
  // 3. Update
  Frame::RunPendingStarts();
  Frame::RunUpdate();
  // 4. tasks on time, conditions, next frame; delayed calls
  Tasks::ResumeTimedAndConditions();
  Timer::Update();
  // 5.-7.
  Frame::RunLateUpdate();
  Frame::RunPhase(FramePhase::AfterLateUpdate);
  Frame::RunPhase(FramePhase::Render);
  if (io->window && !io->screenshot.empty()) {
    std::string err;
    if (!io->window->Screenshot(io->screenshot, &err)) io->error = "screenshot failed: " + err;
  }
  if (io->window) io->window->Present();
  // 8.-9.
  Tasks::ResumeEndOfFrame();
  Frame::RunEndOfFrameDestroys();
  Prefs::Flush();
  Profiler::EndFrame();
}

void ResetEngine() {
  ClearWorld();
  Tasks::Clear();
  Timer::Clear();
  Input::Reset();
  Time::Reset();
  g_fixedAccumulator = 0;
}

void InitServices(const AppOptions& options) {
  Log::SetConsoleLevel(options.verbose ? LogLevel::Info : LogLevel::Warning);
  Folders::SetUserDataFolder(options.dataDir);
  Folders::SetAssetRoot(options.assets);
  Prefs::Open(Folders::UserDataFolder());
  Resources::Init(Folders::AssetRoot());
  // The scene is drawn (to the null renderer until a window installs the GL one) and
  // the UI takes input and scripted taps in every run, headless included.
  RenderSystem::Install();
  UI::Init();
}

int RunApp(const AppOptions& options) {
  if (options.headless && !options.screenshot.empty()) {
    Log::Error("--screenshot needs a window: run without --headless, under xvfb-run on a machine without a display");
    return 2;
  }
  std::vector<ScriptCommand> commands;
  if (!options.script.empty()) {
    std::ifstream in(options.script);
    if (!in) {
      Log::Error("cannot read the script file " + options.script);
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    if (!ParseScript(ss.str(), &commands, &err)) {
      Log::Error(options.script + ": " + err);
      return 2;
    }
    for (const ScriptCommand& c : commands) {
      if (c.kind == ScriptCommand::Kind::Tap || c.kind == ScriptCommand::Kind::KeyDown ||
          c.kind == ScriptCommand::Kind::KeyUp || c.kind == ScriptCommand::Kind::Type ||
          c.kind == ScriptCommand::Kind::Resize)
        continue;
      if (!Resolvers().count(c.kind)) {
        Log::Error(options.script + ": script line " + std::to_string(c.line) + ": " + ScriptKindName(c.kind) +
                   " is not available in this build (no " +
                   (c.kind == ScriptCommand::Kind::TapUi ? "UI" : "board camera") + " yet)");
        return 1;
      }
    }
  }
  ScriptPlayer player(std::move(commands));
  if (options.headless && options.windowWidth > 0) Screen::SetSize(options.windowWidth, options.windowHeight);

  std::unique_ptr<WindowBackend> window;
  Time::UseFixedClock(options.headless);
  if (!options.headless) {
    if (!g_windowFactory) {
      Log::Error("this build has no window back end; run with --headless");
      return 1;
    }
    std::string err;
    window = g_windowFactory(&err);
    if (!window) {
      Log::Error("cannot open a window: " + err + "\nrun headless instead: quorl --headless --frames 600");
      return 1;
    }
  }
  if (window) player.SetResizer([w = window.get()](int width, int height) { w->Resize(width, height); });
#ifdef __EMSCRIPTEN__
  // The browser owns the loop; the scene loads once the saved files are read in.
  return web::RunBrowserLoop(std::move(window), std::make_unique<ScriptPlayer>(std::move(player)));
#endif
  if (SceneManager::sceneCountInBuildSettings() == 0 || !SceneManager::LoadSceneNow(0)) {
    Log::Error("the game scene could not be loaded");
    return 1;
  }

  const double headlessLimit =
      options.script.empty() ? kHeadlessDefaultSeconds : player.lastTime() + kHeadlessTailSeconds;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int64_t frame = 0;
  int exitCode = 0;
  while (options.frames != 0) {  // --frames 0 loads the scene and runs no frame
    double dt = 1.0 / 60.0;
    if (!options.headless) {
      auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
      if (dt > 0.1) dt = 0.1;  // after a stall, do not jump the game ahead
      if (dt <= 0) dt = 1e-4;
    }
    FrameIo io;
    io.window = window.get();
    io.script = &player;
    const bool lastFrame = options.frames >= 0 && frame + 1 >= options.frames;
    if (lastFrame) io.screenshot = options.screenshot;
    RunOneFrame(dt, &io);
    if (!io.error.empty()) {
      Log::Error(io.error);
      exitCode = 1;
      break;
    }
    if (io.windowClosed) break;
    ++frame;
    if (options.frames >= 0 && frame >= options.frames) break;
    if (options.frames < 0 && options.headless && Time::time() >= headlessLimit) break;
    if (window && Time::targetFrameRate() > 0) {
      auto target = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / Time::targetFrameRate()));
      std::this_thread::sleep_until(target);
    }
  }
  ResetEngine();
  return exitCode;
}

}  // namespace engine
