#include <emscripten.h>

#include <string>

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

// An entry of the saved files that is no file (a text, a number, null where IndexedDB should
// hold a file's record) was kept aside as a file of its own before the read-in.
extern "C" EMSCRIPTEN_KEEPALIVE void quorl_user_data_damaged(const char* path, const char* aside, const char* what) {
  engine::Log::Warning(std::string("saved file ") + path + " in the browser's storage is damaged (" + what +
                       " where a file belongs); kept it as " + aside + " and using the defaults");
}

extern "C" EMSCRIPTEN_KEEPALIVE void quorl_user_data_flush_failed() {
  engine::Log::Warning("saved files could not be written to the browser's storage; they last until the page closes");
}

namespace engine::web {
namespace {

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
// IDBFS passes over an entry that is not a file's record, and the next write-back replaces
// it: the player's file would be lost without a word. So before the read-in each such entry
// is kept aside as a file "<path>.corrupt" (".corrupt.N" beside earlier ones) holding its
// text, in one transaction with its removal: a closed tab keeps the one or the other.
EM_JS(void, MountJs, (const char* folder), {
  var path = UTF8ToString(folder);
  try {
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    Module['_quorl_user_data_ready'](0);
    return;
  }
  var readIn = function() {
    FS.syncfs(true, function(error) { Module['_quorl_user_data_ready'](error ? 0 : 1); });
  };
  var isEntry = function(v) {
    if (v === null || typeof v !== 'object' || !(v['timestamp'] instanceof Date) || typeof v['mode'] !== 'number') return false;
    if (FS.isDir(v['mode'])) return true;
    return FS.isFile(v['mode']) && (ArrayBuffer.isView(v['contents']) || Array.isArray(v['contents']));
  };
  var kind = function(v) {
    if (v === null) return 'null';
    if (typeof v === 'string') return 'a text';
    if (typeof v === 'number') return 'a number';
    return 'a value that is not a file';
  };
  IDBFS.getDB(path, function(error, db) {
    if (error) return readIn();
    var tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    } catch (e) {
      return readIn();
    }
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    var keys = {}, damaged = [], finished = false;
    var finish = function(saved) {
      if (finished) return;
      finished = true;
      if (saved) damaged.forEach(function(d) {
        Module['ccall']('quorl_user_data_damaged', null, ['string', 'string', 'string'], [d.key, d.aside, kind(d.value)]);
      });
      readIn();
    };
    store.openCursor().onsuccess = function(event) {
      var cursor = event.target.result;
      if (cursor) {
        keys[String(cursor.key)] = true;
        if (!isEntry(cursor.value)) damaged.push({ key: String(cursor.key), value: cursor.value });
        cursor.continue();
        return;
      }
      damaged.forEach(function(d) {
        var aside = d.key + '.corrupt';
        for (var n = 1; keys[aside]; n++) aside = d.key + '.corrupt.' + n;
        keys[aside] = true;
        d.aside = aside;
        var text = typeof d.value === 'string' ? d.value : String(JSON.stringify(d.value));
        store.put({ 'timestamp': new Date(), 'mode': 33206, 'contents': new TextEncoder().encode(text) }, aside);
        store.delete(d.key);
      });
    };
    tx.oncomplete = function() { finish(true); };
    tx.onabort = function() { finish(false); };
  });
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
        // Saved progress exists now: ask once that the browser keep it rather than evict it.
        if (!state['persistAsked'] && navigator.storage && navigator.storage.persist) {
          state['persistAsked'] = true;
          navigator.storage.persist().then(function(kept) { state['persisted'] = kept; }, function() {});
        }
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
