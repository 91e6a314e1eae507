// Lets a test in the browser find where a script target is seen now ("at 0 tap-plug 0",
// "at 0 tap-ui RewardButton"), so that it can touch that place for real: the same
// resolvers as --script, answered in CSS pixels from the canvas's top-left corner.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/input/script.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/ui/canvas.h"

namespace {

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    out += c;
  }
  return out + "\"";
}

// Window pixels (origin bottom-left) to CSS pixels from the canvas's top-left corner.
struct CssScale {
  double sx = 1, sy = 1;
  int height = 0;
};
CssScale PageScale() {
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  int width = 0, height = 0;
  emscripten_get_canvas_element_size("#canvas", &width, &height);
  return {width > 0 ? cssWidth / width : 1.0, height > 0 ? cssHeight / height : 1.0, height};
}

}  // namespace

// {"x":..,"y":..} or {"error":".."}; the text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorl_locate(const char* scriptLine) {
  static std::string answer;
  auto commands = engine::ParseScript(scriptLine ? scriptLine : "");
  engine::Result<engine::Vec2> pixels = engine::Status::Fail("give one script line");
  if (commands && commands->size() == 1) pixels = engine::ResolveScriptTarget((*commands)[0]);
  if (!commands) {
    answer = "{\"error\":" + JsonText(commands.message()) + "}";
  } else if (!pixels) {
    answer = "{\"error\":" + JsonText(pixels.message()) + "}";
  } else {
    const CssScale page = PageScale();
    char buf[96];
    std::snprintf(buf, sizeof buf, "{\"x\":%.2f,\"y\":%.2f}", pixels->x * page.sx, (page.height - pixels->y) * page.sy);
    answer = buf;
  }
  return answer.c_str();
}

// Where a named UI object is drawn, in CSS pixels from the canvas's top-left corner:
// {"left":..,"top":..,"right":..,"bottom":..} or {"error":".."}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorl_ui_rect(const char* name) {
  static std::string answer;
  engine::GameObject* object = engine::GameObject::Find(name ? name : "");
  engine::RectTransform* rt = object ? object->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) {
    answer = "{\"error\":" + JsonText(std::string("no UI object named ") + (name ? name : "")) + "}";
    return answer.c_str();
  }
  const engine::Rect r = rt->screenRect();
  const CssScale page = PageScale();
  char buf[160];
  std::snprintf(buf, sizeof buf, "{\"left\":%.2f,\"top\":%.2f,\"right\":%.2f,\"bottom\":%.2f}", r.x * page.sx,
                (page.height - r.y - r.height) * page.sy, (r.x + r.width) * page.sx, (page.height - r.y) * page.sy);
  answer = buf;
  return answer.c_str();
}

// A file of the per-user data folder written and read through the engine's own file
// calls, so a test can see it survive a reload (IndexedDB read-in and write-back).
extern "C" EMSCRIPTEN_KEEPALIVE int quorl_write_user_file(const char* name, const char* text) {
  return engine::Files::WriteText(engine::Files::JoinPath(engine::Folders::UserDataFolder(), name), text).ok() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* quorl_read_user_file(const char* name) {
  static std::string text;
  auto read = engine::Files::ReadText(engine::Files::JoinPath(engine::Folders::UserDataFolder(), name));
  text = read ? *read : std::string();
  return text.c_str();
}
