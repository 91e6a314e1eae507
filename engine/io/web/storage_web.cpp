#include <emscripten.h>

#include "engine/io/web/storage.h"
#include "engine/log/log.h"

namespace {
bool g_ready = false;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void quorl_user_data_ready(int ok) {
  if (!ok)
    engine::Log::Warning("saved files could not be read from the browser's storage; this run starts from defaults");
  g_ready = true;
}

extern "C" EMSCRIPTEN_KEEPALIVE void quorl_user_data_flush_failed() {
  engine::Log::Warning("saved files could not be written to the browser's storage; they last until the page closes");
}

namespace engine::web {
namespace {

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
EM_JS(void, MountJs, (const char* folder), {
  var path = UTF8ToString(folder);
  var ok = 1;
  try {
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    ok = 0;
  }
  if (!ok) { Module['_quorl_user_data_ready'](0); return; }
  FS.syncfs(true, function(error) { Module['_quorl_user_data_ready'](error ? 0 : 1); });
});

// One write-back at a time; changes made meanwhile are written by one more. The page can
// see whether a change is still on its way to IndexedDB ("pending"): a reload before that
// loses it, and on a busy disk the write-back takes a while.
EM_JS(void, FlushJs, (), {
  var state = Module['quorlUserData'] ||
      (Module['quorlUserData'] = { 'pending': false, 'again': false, 'writes': 0, 'failures': 0 });
  if (state['pending']) { state['again'] = true; return; }
  state['pending'] = true;
  var run = function() {
    state['again'] = false;
    FS.syncfs(false, function(error) {
      if (error) {
        state['failures']++;
        Module['_quorl_user_data_flush_failed']();
      } else {
        state['writes']++;
      }
      if (state['again']) run(); else state['pending'] = false;
    });
  };
  run();
});
// clang-format on

}  // namespace

void MountUserData(const std::string& folder) { MountJs(folder.c_str()); }
bool UserDataReady() { return g_ready; }
void FlushUserData() {
  if (g_ready) FlushJs();  // before the read-in, a write-back would overwrite the saved files
}

}  // namespace engine::web
