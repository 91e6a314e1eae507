#include <emscripten.h>

#include "engine/app/main_loop.h"
#include "engine/app/web/page.h"
#include "engine/core/scene_manager.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/web/storage.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine::web {
namespace {

struct Loop {
  std::unique_ptr<WindowBackend> window;
  std::unique_ptr<ScriptPlayer> script;
  bool sceneLoaded = false;
  double lastMs = 0;
};
Loop* g_loop = nullptr;

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
// The page hides its loading bar on the first frame; tests read the frame figures.
EM_JS(void, ReportFrame, (double cpuMs, int first, double gameTime), {
  var stats = Module['quorlFrames'] || (Module['quorlFrames'] = { 'count': 0, 'cpuMs': 0, 'firstAt': 0, 'gameTime': 0 });
  stats['count']++;
  stats['cpuMs'] += cpuMs;
  stats['gameTime'] = gameTime;
  if (first) {
    stats['firstAt'] = performance.now();
    if (Module['onFirstFrame']) Module['onFirstFrame']();
  }
});

// A screen wake lock held while the game wants the screen on (Screen::sleepTimeout
// kNeverSleep) and the page is seen; the browser lets go of it when the page is hidden, and
// the first frame after the page is seen again asks anew. Module.quorlWakeLock says whether
// one is held. Refusals (no permission, no API) leave the phone's own setting.
EM_JS(void, KeepScreenOn, (int wanted), {
  var state = Module['quorlWakeLock'] || (Module['quorlWakeLock'] = { 'held': false, 'asking': false, 'lock': null });
  if (wanted && !state['lock'] && !state['asking'] && document.visibilityState === 'visible' &&
      navigator['wakeLock']) {
    state['asking'] = true;
    navigator['wakeLock']['request']('screen').then(function(lock) {
      state['asking'] = false;
      state['lock'] = lock;
      state['held'] = true;
      lock.addEventListener('release', function() {
        if (state['lock'] === lock) { state['lock'] = null; state['held'] = false; }
      });
    }, function() { state['asking'] = false; state['refused'] = true; });
  } else if (!wanted && state['lock']) {
    var lock = state['lock'];
    state['lock'] = null;
    state['held'] = false;
    lock['release']().catch(function() {});
  }
  state['wanted'] = !!wanted;
});

// Hiding the page (a home button, a switch of app, the lock screen) may be the last the game
// sees of it: what is still on its way to storage goes now. Module.quorlHidden counts them.
EM_JS(void, FlushWhenHidden, (), {
  var hidden = function() {
    Module['quorlHidden'] = (Module['quorlHidden'] || 0) + 1;
    Module['_quorl_page_hidden']();
  };
  document.addEventListener('visibilitychange', function() { if (document.visibilityState === 'hidden') hidden(); });
  window.addEventListener('pagehide', hidden);
});

EM_JS(void, ReportFailure, (const char* message), {
  if (Module['onGameFailed']) Module['onGameFailed'](UTF8ToString(message));
});
// clang-format on

void Fail(const std::string& message) {
  Log::Error(message);
  ReportFailure(message.c_str());
  emscripten_cancel_main_loop();
}

void Frame() {
  Loop& loop = *g_loop;
  if (!UserDataReady()) return;
  const double now = emscripten_get_now();
  const bool first = !loop.sceneLoaded;
  if (first) {
    loop.sceneLoaded = true;
    if (Scenes::sceneCountInBuildSettings() == 0 || !Scenes::LoadSceneNow(0)) {
      Fail("the game scene could not be loaded");
      return;
    }
    loop.lastMs = now - 1000.0 / 60.0;
  }
  double dt = (now - loop.lastMs) / 1000.0;
  loop.lastMs = now;
  if (dt > 0.1) dt = 0.1;  // a hidden tab stops the animation frames: do not jump ahead after it
  if (dt <= 0) dt = 1e-4;
  FrameIo io;
  io.window = loop.window.get();
  io.script = loop.script.get();
  RunOneFrame(dt, &io);
  KeepScreenOn(Screen::sleepTimeout() == Screen::kNeverSleep ? 1 : 0);
  ReportFrame(emscripten_get_now() - now, first ? 1 : 0, Time::time());
  if (!io.status) Fail(io.status.message());
}

}  // namespace
}  // namespace engine::web

extern "C" EMSCRIPTEN_KEEPALIVE void quorl_page_hidden() {
  engine::Prefs::Flush();
  engine::web::FlushUserData();
  engine::web::KeepScreenOn(0);
}

namespace engine {

int RunMainLoop(const AppOptions&, std::unique_ptr<WindowBackend> window, std::unique_ptr<ScriptPlayer> script) {
  web::g_loop = new web::Loop{std::move(window), std::move(script)};  // lives as long as the page
  web::MountUserData(Folders::UserDataFolder());
  web::FlushWhenHidden();
  emscripten_set_main_loop(web::Frame, 0, 1);  // requestAnimationFrame; never returns
  return 0;
}

}  // namespace engine
