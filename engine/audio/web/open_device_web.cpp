// The browser's sound device: emscripten's OpenAL over a Web Audio context, which a phone
// keeps suspended until a gesture it trusts. Its own resume waits for keydown, mousedown or
// touchstart, once each; Safari trusts only touchend, pointerup or click, and the canvas's
// touch handlers cancel the mouse events after a touch. So every one of those gestures
// resumes any context that is not running, for as long as the page lives (a phone also
// suspends the context when a call or the lock screen takes the sound away).
#include <emscripten.h>

#include "engine/audio/open_device.h"

namespace engine::audio_device {
namespace {

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
EM_JS(void, ResumeOnGestures, (), {
  if (Module['quorlAudioUnlock']) return;
  var resume = function() {
    for (var id in AL.contexts) {
      var audio = AL.contexts[id] && AL.contexts[id].audioCtx;
      if (audio && audio.state !== 'running' && audio.state !== 'closed') audio.resume().catch(function() {});
    }
  };
  Module['quorlAudioUnlock'] = resume;
  ['touchstart', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'click', 'keydown'].forEach(function(name) {
    window.addEventListener(name, resume, true);
  });
});
// clang-format on

}  // namespace

ALCdevice* OpenDefaultDevice() {
  ResumeOnGestures();
  return alcOpenDevice(nullptr);
}

}  // namespace engine::audio_device
