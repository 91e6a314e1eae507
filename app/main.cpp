// The quorl executable: parses the command line, wires the game, runs the loop.
#include <cstdio>

#include "app/game_setup.h"
#include "engine/app/app.h"
#include "engine/app/crash_report.h"
#include "engine/app/version.h"
#include "engine/app/window_glfw.h"
#include "engine/audio/audio.h"
#include "engine/io/folders.h"
#include "engine/log/log.h"

int main(int argc, char** argv) {
  engine::AppOptions options;
  std::string message;
  int code = engine::ParseCommandLine(argc, argv, &options, &message);
  if (code >= 0) {
    std::fputs(message.c_str(), code == 0 ? stdout : stderr);
    return code;
  }
  engine::InitServices(options);
  const std::string dataFolder = engine::Folders::UserDataFolder();
  const std::string lastCrash = engine::CrashReport::TakeUntold(dataFolder);
  if (!lastCrash.empty())
    engine::Log::Warning("Quorl stopped unexpectedly last time; its crash report is " + lastCrash +
                         " (it stays on this computer)");
  engine::CrashReport::Install(dataFolder, engine::Version());
  engine::WindowOptions window;
  // An asked-for size is this run's alone; otherwise the window opens as the player left it.
  window.rememberPlacement = options.windowWidth == 0;
  if (options.windowWidth > 0) {
    window.width = options.windowWidth;
    window.height = options.windowHeight;
  }
  engine::SetWindowFactory(engine::GlfwWindowFactory(window));
  if (engine::Status setup = quorl::SetupGame(options); !setup) {
    engine::Log::Error(setup.message());
    return 1;
  }
  if (options.crashTest) engine::CrashReport::CrashForTest();
  // Headless runs play nothing and need no audio device.
  if (!options.headless) engine::Audio::OpenDevice();
  const int exitCode = engine::RunApp(options);
  engine::Audio::CloseDevice();
  return exitCode;
}
