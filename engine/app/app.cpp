/*
 * Takes the program from its arguments to a running main loop. ParseCommandLine fills the options
 * that the services and the run are set up from, and RunApp prepares the script and the window
 * before it hands everything to RunMainLoop. The window back end comes in through a file-wide
 * factory, which must be set before RunApp unless the run is headless. Failures end as exit codes,
 * with the reason in *message while parsing and in the log after that.
 */
#include "engine/app/app.h"

#include <cstdio>
#include <vector>

#include "engine/app/command_line.h"
#include "engine/app/main_loop.h"
#include "engine/app/version.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/input/script.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/log/profiler.h"
#include "engine/render/render_system.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {
// Empty until SetWindowFactory is called; RunApp tests it before use, since calling an empty
// std::function throws.
WindowFactory g_windowFactory;

Status ReadWindowSize(const std::string& v, AppOptions* options) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  // The fourth conversion is there to catch trailing text: "540x960" fills w, x and h and gives 3,
  // while "540x960p" also fills extra and gives 4. "540" gives 1, so a missing height fails too.
  if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1 ||
      w > 16384 || h > 16384)
    return Status::Fail("--window needs WIDTHxHEIGHT in pixels, like 540x960, not '" + v + "'");
  // Written only after every check has passed, so a refused value leaves the size as it was.
  options->windowWidth = w;
  options->windowHeight = h;
  return {};
}
}  // namespace

std::string Usage() {
  return "usage: quorl [options]\n"
         "  --headless         no window, null renderer, fixed 1/60 s clock\n"
         "  --frames N         run N frames, then exit 0\n"
         "  --script FILE      scripted input (at T tap X Y | tap-plug I | tap-socket K |\n"
         "                     tap-ui NAME | key-down K | key-up K | type TEXT | resize W H;\n"
         "                     with --debug also spread-coins N)\n"
         "  --data-dir DIR     per-user data folder (preference store, record files)\n"
         "  --assets DIR       asset root (scene data, Resources folders)\n"
         "  --screenshot FILE  write the last frame as PNG (needs a window or xvfb-run)\n"
         "  --window WxH       the window's size in screen pixels (default: as it was left, first 540x960)\n"
         "  --verbose          the info log on the console (by default only warnings and errors)\n"
         "  --debug            debugging aids: rope length keys, FPS label, profiler overlay\n"
         "  --crash-test       with --debug: crash at once, to see a crash report made\n"
         "  --version          the game's version\n"
         "  --help             this text\n"
         "Headless without --frames runs until 2 s after the script's last command (10 s without one).\n"
         "Exit codes: 0 done, 1 runtime failure or bad script content, 2 bad command line.\n";
}

int ParseCommandLine(int argc, const char* const* argv, AppOptions* options, std::string* message) {
  *options = AppOptions{};
  // Each registration below keeps a pointer into *options, and Parse writes through it; the
  // defaults set above stay for options that are not given.
  CommandLine cl("quorl", Usage());
  cl.Version(Version());
  cl.Flag("--headless", &options->headless);
  cl.Whole("--frames", &options->frames, "a whole number of frames");
  cl.Path("--script", &options->script);
  cl.Path("--data-dir", &options->dataDir);
  cl.Folder("--assets", &options->assets);
  cl.Path("--screenshot", &options->screenshot);
  cl.Flag("--verbose", &options->verbose);
  cl.Flag("--debug", &options->debug);
  cl.Flag("--crash-test", &options->crashTest);
  cl.Custom("--window", [options](const std::string& v) { return ReadWindowSize(v, options); });
  const int code = cl.Parse(argc, argv, message);
  // Checked after the whole line is read, because --debug may come after --crash-test.
  if (code == CommandLine::kRun && options->crashTest && !options->debug) {
    *message = "quorl: --crash-test needs --debug\n" + Usage();
    return 2;
  }
  return code;
}

void SetWindowFactory(WindowFactory factory) { g_windowFactory = std::move(factory); }

void InitServices(const AppOptions& options) {
  // Set before the services start, so that what they log already follows --verbose.
  Log::SetConsoleLevel(options.verbose ? LogLevel::Info : LogLevel::Warning);
  // Both folders are set first: the steps below read them back through UserDataFolder and
  // AssetRoot.
  Folders::SetUserDataFolder(options.dataDir);
  Folders::SetAssetRoot(options.assets);
  // Saves killed before their rename leave temporary files that nothing else would clear.
  Files::RemoveStaleTemporaries(Folders::UserDataFolder());
  Prefs::Open(Folders::UserDataFolder());
  Resources::Init(Folders::AssetRoot());
  Log::Info("Assets from " + Folders::AssetRoot() + ", the player's data in " + Folders::UserDataFolder());
  // What closes each frame: the preference store retries the writes a lock kept back, the
  // profiler closes the frame's samples (once, however many times the services start).
  static const bool kEndOfFrameWork = [] {
    AddSystem(FramePhase::EndOfFrame, Prefs::Flush);
    AddSystem(FramePhase::EndOfFrame, Profiler::EndFrame);
    return true;
  }();
  (void)kEndOfFrameWork;
  // The scene is drawn (to the null renderer until a window installs the GL one) and
  // the UI takes input and scripted taps in every run, headless included.
  RenderSystem::Install();
  UI::Init();
}

int RunApp(const AppOptions& options) {
  // Refused before any script is read or window opened; the null renderer has no picture to write.
  if (options.headless && !options.screenshot.empty()) {
    Log::Error("--screenshot needs a window: run without --headless, under xvfb-run on a machine without a display");
    return 2;
  }
  std::vector<ScriptCommand> commands;
  if (!options.script.empty()) {
    // A script that cannot be read is a bad command line (2); one that reads but
    // does not parse is bad script content (1).
    auto text = ReadScriptFile(options.script);
    if (!text) {
      Log::Error(text.message());
      return 2;
    }
    auto parsed = ParseScript(*text);
    if (!parsed) {
      Log::Error(options.script + ": " + parsed.message());
      return 1;
    }
    commands = *std::move(parsed);
    // Parsing alone is not enough: a script that parses but cannot run also ends with 1, before a
    // window opens.
    if (Status runs = ScriptCanRun(commands); !runs) {
      Log::Error(options.script + ": " + runs.message());
      return 1;
    }
  }
  ScriptPlayer player(std::move(commands));
  // A width of 0 means --window was not given, and the screen keeps its size. With a window, the
  // options reach the main loop instead.
  if (options.headless && options.windowWidth > 0) Screen::SetSize(options.windowWidth, options.windowHeight);

  std::unique_ptr<WindowBackend> window;
  // Called in both cases, so a windowed run switches the fixed clock off explicitly.
  Time::UseFixedClock(options.headless);
  if (!options.headless) {
    if (!g_windowFactory) {
      Log::Error("this build has no window back end; run with --headless");
      return 1;
    }
    auto opened = g_windowFactory();
    if (!opened) {
      Log::Error("cannot open a window: " + opened.message() + "\nrun headless instead: quorl --headless --frames 600");
      return 1;
    }
    window = *std::move(opened);
  }
  // The action keeps a plain pointer to the window. It stays good when the unique_ptr is moved
  // below, as the move changes the owner and not the object, but it must not be used once the
  // window is gone.
  if (window)
    player.SetAct("resize", [w = window.get()](const ScriptCommand& c) {
      // A resize command carries its width and height in position: x is the width, y the height.
      w->Resize(static_cast<int>(c.position.x), static_cast<int>(c.position.y));
      return Status();
    });
  // The player is moved only now, so the resize action set above goes with it.
  return RunMainLoop(options, std::move(window), std::make_unique<ScriptPlayer>(std::move(player)));
}

}  // namespace engine
