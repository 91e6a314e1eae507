#include "engine/input/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/time/time.h"

namespace engine {
namespace {

// A verb of the engine's own that acts on Input and cannot fail.
ScriptVerb Acting(ScriptArgs args, std::function<void(const ScriptCommand&)> act) {
  ScriptVerb v;
  v.args = args;
  v.taps = false;
  v.act = [act = std::move(act)](const ScriptCommand& c, std::string*) {
    act(c);
    return true;
  };
  return v;
}

// The engine's own verbs; the UI sets tap-ui's aim when it starts.
std::map<std::string, ScriptVerb> EngineVerbs() {
  std::map<std::string, ScriptVerb> verbs;
  ScriptVerb tap;
  tap.args = ScriptArgs::Point;
  tap.aim = [](const ScriptCommand& c, Vec2* point, std::string*) {
    *point = c.position;
    return true;
  };
  verbs["tap"] = tap;
  ScriptVerb tapUi;
  tapUi.args = ScriptArgs::Name;
  tapUi.aimedBy = "UI";
  verbs["tap-ui"] = tapUi;
  verbs["key-down"] = Acting(ScriptArgs::Key, [](const ScriptCommand& c) { Input::SetKey(c.key, true); });
  verbs["key-up"] = Acting(ScriptArgs::Key, [](const ScriptCommand& c) { Input::SetKey(c.key, false); });
  verbs["type"] = Acting(ScriptArgs::Text, [](const ScriptCommand& c) { Input::TypeText(c.text); });
  verbs["resize"] = Acting(ScriptArgs::Size, [](const ScriptCommand& c) {
    Screen::SetSize(static_cast<int>(c.position.x), static_cast<int>(c.position.y));
  });
  return verbs;
}

std::map<std::string, ScriptVerb>& Verbs() {
  static std::map<std::string, ScriptVerb> verbs = EngineVerbs();
  return verbs;
}

const ScriptVerb* FindVerb(const std::string& name) {
  auto it = Verbs().find(name);
  return it == Verbs().end() ? nullptr : &it->second;
}

std::string LinePrefix(const ScriptCommand& c) { return "script line " + std::to_string(c.line) + ": "; }

// Why the command's verb cannot run now, or empty.
std::string Unavailable(const ScriptCommand& c, const ScriptVerb& verb) {
  if (!verb.unavailable) return {};
  const std::string why = verb.unavailable();
  return why.empty() ? why : LinePrefix(c) + c.verb + " is not available: " + why;
}

// A whole number from least to most, or false.
bool ReadWhole(std::istringstream& ls, long long least, long long most, int* out) {
  std::string s;
  char* e = nullptr;
  errno = 0;
  if (!(ls >> s)) return false;
  // long long: a 32-bit long (the browser build) would wrap 4294967296 to a small number.
  const long long n = std::strtoll(s.c_str(), &e, 10);
  if (*e != '\0' || errno == ERANGE || n < least || n > most) return false;
  *out = static_cast<int>(n);
  return true;
}

// What the verb reads after its name, into *c; false with the complaint in *why.
bool ReadArgs(const std::string& verb, ScriptArgs args, std::istringstream& ls, ScriptCommand* c, std::string* why) {
  switch (args) {
    case ScriptArgs::Point: {
      std::string xs, ys;
      if (!(ls >> xs >> ys)) {
        *why = verb + " needs X Y";
        return false;
      }
      char* e1 = nullptr;
      char* e2 = nullptr;
      c->position = {std::strtof(xs.c_str(), &e1), std::strtof(ys.c_str(), &e2)};
      if (*e1 != '\0' || *e2 != '\0' || !std::isfinite(c->position.x) || !std::isfinite(c->position.y)) {
        *why = verb + " needs numbers X Y";
        return false;
      }
      return true;
    }
    case ScriptArgs::Index:
      if (!ReadWhole(ls, 0, kMaxScriptNumber, &c->index)) {
        *why = verb + " needs an index";
        return false;
      }
      return true;
    case ScriptArgs::Whole:
      if (!ReadWhole(ls, -kMaxScriptNumber, kMaxScriptNumber, &c->index)) {
        *why = verb + " needs a whole number from " + std::to_string(-kMaxScriptNumber) + " to " +
               std::to_string(kMaxScriptNumber);
        return false;
      }
      return true;
    case ScriptArgs::Name:
      if (!(ls >> c->text)) {
        *why = verb + " needs an object name";
        return false;
      }
      return true;
    case ScriptArgs::Key: {
      std::string k;
      if (!(ls >> k) || !Input::ParseKey(k, &c->key)) {
        *why = verb + " needs a key name (W, S, ...)";
        return false;
      }
      return true;
    }
    case ScriptArgs::Size: {
      std::string ws, hs;
      char* e1 = nullptr;
      char* e2 = nullptr;
      const long w = (ls >> ws) ? std::strtol(ws.c_str(), &e1, 10) : 0;
      const long h = (ls >> hs) ? std::strtol(hs.c_str(), &e2, 10) : 0;
      if (ws.empty() || hs.empty() || *e1 != '\0' || *e2 != '\0' || w < 1 || h < 1 || w > 16384 || h > 16384) {
        *why = verb + " needs a width and a height in pixels";
        return false;
      }
      c->position = {static_cast<float>(w), static_cast<float>(h)};
      return true;
    }
    case ScriptArgs::Text: {
      std::string rest;
      std::getline(ls, rest);
      size_t first = rest.find_first_not_of(' ');
      c->text = first == std::string::npos ? std::string() : rest.substr(first);
      return true;
    }
  }
  return false;
}

}  // namespace

void RegisterScriptVerb(const std::string& name, ScriptVerb verb) {
  if (!verb.aim && !verb.act && verb.aimedBy.empty()) Verbs().erase(name);
  else Verbs()[name] = std::move(verb);
}

void SetScriptAim(const std::string& name, ScriptAim aim) {
  auto it = Verbs().find(name);
  if (it != Verbs().end()) it->second.aim = std::move(aim);
}

bool ScriptCanRun(const std::vector<ScriptCommand>& commands, std::string* error) {
  for (const ScriptCommand& c : commands) {
    const ScriptVerb* verb = FindVerb(c.verb);
    if (!verb) continue;
    if (verb->taps && !verb->aim) {
      if (error)
        *error = LinePrefix(c) + c.verb + " is not available in this build (no " +
                 (verb->aimedBy.empty() ? std::string("target") : verb->aimedBy) + " yet)";
      return false;
    }
    if (std::string why = Unavailable(c, *verb); !why.empty()) {
      if (error) *error = std::move(why);
      return false;
    }
  }
  return true;
}

bool ResolveScriptTarget(const ScriptCommand& command, Vec2* screenPoint, std::string* error) {
  const ScriptVerb* verb = FindVerb(command.verb);
  if (!verb || !verb->taps) {
    *error = command.verb + " does not tap";
    return false;
  }
  if (!verb->aim) {
    *error = command.verb + " is not available: this build has no " +
             (verb->aimedBy.empty() ? std::string("target") : verb->aimedBy) + " to aim with";
    return false;
  }
  return verb->aim(command, screenPoint, error);
}

bool ReadScriptFile(const std::string& path, std::string* text, std::string* error) {
  namespace fs = std::filesystem;
  const std::string tooLarge =
      "the script file " + path + " is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    *error = "cannot read the script file " + path + ": no such file";
    return false;
  }
  // A folder would read as an empty script, a device like /dev/zero as an endless one.
  if (!fs::is_regular_file(status)) {
    *error = "the script " + path + " is not a regular file";
    return false;
  }
  const auto size = fs::file_size(path, ec);
  if (ec || size > kMaxScriptBytes) {
    *error = tooLarge;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the script file " + path;
    return false;
  }
  // Read at most one byte past the limit, in case the file grew since it was measured.
  text->assign(kMaxScriptBytes + 1, '\0');
  in.read(text->data(), static_cast<std::streamsize>(text->size()));
  if (in.bad()) {
    *error = "cannot read the script file " + path;
    return false;
  }
  text->resize(static_cast<size_t>(in.gcount()));
  if (text->size() > kMaxScriptBytes) {
    *error = tooLarge;
    return false;
  }
  return true;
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
    std::string timeText;
    if (!(ls >> timeText)) return fail("missing time");
    char* end = nullptr;
    c.time = std::strtod(timeText.c_str(), &end);
    if (*end != '\0' || !std::isfinite(c.time) || c.time < 0) return fail("bad time '" + timeText + "'");
    if (c.time > kMaxScriptSeconds)
      return fail("bad time '" + timeText + "' (at most " + std::to_string(static_cast<long>(kMaxScriptSeconds)) +
                  " s)");
    if (!(ls >> c.verb)) return fail("missing command");
    const ScriptVerb* verb = FindVerb(c.verb);
    if (!verb) return fail("unknown command '" + c.verb + "'");
    std::string why;
    if (!ReadArgs(c.verb, verb->args, ls, &c, &why)) return fail(why);
    if (verb->args != ScriptArgs::Text) {
      std::string extra;
      if (ls >> extra) return fail("unexpected '" + extra + "'");
    }
    if (!commands->empty() && c.time < commands->back().time) return fail("times must not go backwards");
    commands->push_back(std::move(c));
  }
  return true;
}

void ScriptPlayer::SetAct(const std::string& verb, ScriptAct act) { acts_[verb] = std::move(act); }

bool ScriptPlayer::Feed(std::string* error) {
  if (releasePending_) {
    Input::PointerRelease(releaseAt_);
    releasePending_ = false;
  }
  double now = Time::time();
  while (next_ < commands_.size() && now + 1e-6 >= commands_[next_].time) {
    const ScriptCommand& c = commands_[next_];
    const ScriptVerb* verb = FindVerb(c.verb);
    if (!verb) {
      if (error) *error = LinePrefix(c) + "unknown command '" + c.verb + "'";
      return false;
    }
    // One press per frame: a second tap due in the same frame waits for the next.
    if (releasePending_ && verb->taps) break;
    if (std::string why = Unavailable(c, *verb); !why.empty()) {
      if (error) *error = std::move(why);
      return false;
    }
    ++next_;
    if (!verb->taps) {
      auto own = acts_.find(c.verb);
      const ScriptAct& act = own != acts_.end() && own->second ? own->second : verb->act;
      std::string err;
      if (act && !act(c, &err)) {
        if (error) *error = LinePrefix(c) + err;
        return false;
      }
      continue;
    }
    Vec2 p{};
    std::string err;
    if (!ResolveScriptTarget(c, &p, &err)) {
      if (error) *error = LinePrefix(c) + err;
      return false;
    }
    Input::PointerPress(p);
    releasePending_ = true;
    releaseAt_ = p;
  }
  return true;
}

}  // namespace engine
