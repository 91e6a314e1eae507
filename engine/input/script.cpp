/*
 * Turns text into timed commands and plays them into Input as game time passes. One table of
 * verbs, shared by the whole program, says what a verb reads and how it acts. ParseScript consults
 * it for each line and Feed looks the verb up again by name when the command is due, so verbs must
 * be registered before parsing and still be known while playing. Call Feed once a frame: a tap
 * presses in one call and releases in the next.
 */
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
  // taps is true by default; left so, Feed would ask this verb for an aim and fail instead of
  // calling act.
  v.taps = false;
  v.act = [act = std::move(act)](const ScriptCommand& c) {
    act(c);
    return Status();
  };
  return v;
}

// The engine's own verbs; the UI sets tap-ui's aim when it starts.
std::map<std::string, ScriptVerb> EngineVerbs() {
  std::map<std::string, ScriptVerb> verbs;
  ScriptVerb tap;
  tap.args = ScriptArgs::Point;
  tap.aim = [](const ScriptCommand& c) { return Result<Vec2>(c.position); };
  verbs["tap"] = tap;
  ScriptVerb tapUi;
  tapUi.args = ScriptArgs::Name;
  // There is no aim yet, so until SetScriptAim gives one, ScriptCanRun and ResolveScriptTarget
  // refuse the verb and name the UI as what is missing.
  tapUi.aimedBy = "UI";
  verbs["tap-ui"] = tapUi;
  verbs["key-down"] = Acting(ScriptArgs::Key, [](const ScriptCommand& c) { Input::SetKey(c.key, true); });
  verbs["key-up"] = Acting(ScriptArgs::Key, [](const ScriptCommand& c) { Input::SetKey(c.key, false); });
  verbs["type"] = Acting(ScriptArgs::Text, [](const ScriptCommand& c) { Input::TypeText(c.text); });
  // ReadArgs lets through whole sizes up to 16384, which a float holds exactly, so the casts give
  // back the numbers written in the script.
  verbs["resize"] = Acting(ScriptArgs::Size, [](const ScriptCommand& c) {
    Screen::SetSize(static_cast<int>(c.position.x), static_cast<int>(c.position.y));
  });
  return verbs;
}

// Built on the first call, so registering a verb does not depend on the order in which static
// objects are initialised.
std::map<std::string, ScriptVerb>& Verbs() {
  static std::map<std::string, ScriptVerb> verbs = EngineVerbs();
  return verbs;
}

const ScriptVerb* FindVerb(const std::string& name) {
  auto it = Verbs().find(name);
  return it == Verbs().end() ? nullptr : &it->second;
}

std::string LinePrefix(const ScriptCommand& c) { return "script line " + std::to_string(c.line) + ": "; }

// Whether the command's verb can run now.
Status Available(const ScriptCommand& c, const ScriptVerb& verb) {
  if (!verb.unavailable) return {};
  const Status available = verb.unavailable();
  if (available) return {};
  return Status::Fail(LinePrefix(c) + c.verb + " is not available: " + available.message());
}

// A whole number from least to most, or false.
bool ReadWhole(std::istringstream& ls, long long least, long long most, int* out) {
  std::string s;
  char* e = nullptr;
  // strtoll sets errno on overflow but does not reset it on success, so an older ERANGE would
  // refuse a good number.
  errno = 0;
  if (!(ls >> s)) return false;
  // long long: a 32-bit long (the browser build) would wrap 4294967296 to a small number.
  const long long n = std::strtoll(s.c_str(), &e, 10);
  // e stops at the first character not read, so 12x is refused, as is a number past either bound;
  // *out is then left as it was.
  if (*e != '\0' || errno == ERANGE || n < least || n > most) return false;
  *out = static_cast<int>(n);
  return true;
}

// What the verb reads after its name, into *c; false with the complaint in *why.
Status ReadArgs(const std::string& verb, ScriptArgs args, std::istringstream& ls, ScriptCommand* c) {
  switch (args) {
    case ScriptArgs::Point: {
      std::string xs, ys;
      if (!(ls >> xs >> ys)) return Status::Fail(verb + " needs X Y");
      char* e1 = nullptr;
      char* e2 = nullptr;
      c->position = {std::strtof(xs.c_str(), &e1), std::strtof(ys.c_str(), &e2)};
      if (*e1 != '\0' || *e2 != '\0' || !std::isfinite(c->position.x) || !std::isfinite(c->position.y))
        return Status::Fail(verb + " needs numbers X Y");
      return {};
    }
    case ScriptArgs::Index:
      if (!ReadWhole(ls, 0, kMaxScriptNumber, &c->index)) return Status::Fail(verb + " needs an index");
      return {};
    case ScriptArgs::Whole:
      if (!ReadWhole(ls, -kMaxScriptNumber, kMaxScriptNumber, &c->index))
        return Status::Fail(verb + " needs a whole number from " + std::to_string(-kMaxScriptNumber) + " to " +
                            std::to_string(kMaxScriptNumber));
      return {};
    case ScriptArgs::Name:
      if (!(ls >> c->text)) return Status::Fail(verb + " needs an object name");
      return {};
    case ScriptArgs::Key: {
      std::string k;
      if (!(ls >> k) || !Input::ParseKey(k, &c->key)) return Status::Fail(verb + " needs a key name (W, S, ...)");
      return {};
    }
    case ScriptArgs::Size: {
      std::string ws, hs;
      char* e1 = nullptr;
      char* e2 = nullptr;
      const long w = (ls >> ws) ? std::strtol(ws.c_str(), &e1, 10) : 0;
      const long h = (ls >> hs) ? std::strtol(hs.c_str(), &e2, 10) : 0;
      // The empty tests come first because a word that was not read leaves its end pointer null,
      // and || stops before dereferencing it. A missing height, as in resize 800, ends at
      // hs.empty().
      if (ws.empty() || hs.empty() || *e1 != '\0' || *e2 != '\0' || w < 1 || h < 1 || w > 16384 || h > 16384)
        return Status::Fail(verb + " needs a width and a height in pixels");
      c->position = {static_cast<float>(w), static_cast<float>(h)};
      return {};
    }
    case ScriptArgs::Text: {
      std::string rest;
      std::getline(ls, rest);
      size_t first = rest.find_first_not_of(' ');
      c->text = first == std::string::npos ? std::string() : rest.substr(first);
      return {};
    }
  }
  QUORL_ASSERT(false, "a verb reads one of the ScriptArgs kinds");
  return Status::Fail(verb + " reads arguments of no known kind");
}

}  // namespace

void RegisterScriptVerb(const std::string& name, ScriptVerb verb) {
  if (!verb.aim && !verb.act && verb.aimedBy.empty()) Verbs().erase(name);
  else Verbs()[name] = std::move(verb);
}

void SetScriptAim(const std::string& name, ScriptAim aim) {
  auto it = Verbs().find(name);
  // An unknown name is ignored, so an aim set before its verb is registered is lost.
  if (it != Verbs().end()) it->second.aim = std::move(aim);
}

Status ScriptCanRun(const std::vector<ScriptCommand>& commands) {
  for (const ScriptCommand& c : commands) {
    const ScriptVerb* verb = FindVerb(c.verb);
    // Unknown verbs pass here; Feed fails on them when they come due.
    if (!verb) continue;
    if (verb->taps && !verb->aim)
      return Status::Fail(LinePrefix(c) + c.verb + " is not available in this build (no " +
                          (verb->aimedBy.empty() ? std::string("target") : verb->aimedBy) + " yet)");
    if (Status available = Available(c, *verb); !available) return available;
  }
  return {};
}

// The messages carry no line number, which Feed puts in front, and the verb's unavailable is not
// asked here.
Result<Vec2> ResolveScriptTarget(const ScriptCommand& command) {
  const ScriptVerb* verb = FindVerb(command.verb);
  if (!verb || !verb->taps) return Status::Fail(command.verb + " does not tap");
  if (!verb->aim)
    return Status::Fail(command.verb + " is not available: this build has no " +
                        (verb->aimedBy.empty() ? std::string("target") : verb->aimedBy) + " to aim with");
  return verb->aim(command);
}

Result<std::string> ReadScriptFile(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string tooLarge =
      "the script file " + path + " is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Status::Fail("cannot read the script file " + path + ": no such file");
  // A folder would read as an empty script, a device like /dev/zero as an endless one.
  if (!fs::is_regular_file(status)) return Status::Fail("the script " + path + " is not a regular file");
  const auto size = fs::file_size(path, ec);
  if (ec || size > kMaxScriptBytes) return Status::Fail(tooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Fail("cannot read the script file " + path);
  // Read at most one byte past the limit, in case the file grew since it was measured.
  std::string text;
  text.assign(kMaxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reading a file shorter than the buffer sets eofbit and failbit, so only badbit means an error
  // here. gcount then cuts the buffer to what was read: a 10-byte file leaves 10 bytes.
  if (in.bad()) return Status::Fail("cannot read the script file " + path);
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) return Status::Fail(tooLarge);
  return text;
}

Result<std::vector<ScriptCommand>> ParseScript(const std::string& text) {
  std::vector<ScriptCommand> commands;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& m) { return Status::Fail("script line " + std::to_string(lineNo) + ": " + m); };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = raw;
    size_t hash = line.find('#');
    // A # cuts the line wherever it stands, so typed text cannot contain one. On a blank line
    // find_last_not_of gives npos, and npos + 1 is 0, so the erase below empties the line.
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
    if (Status read = ReadArgs(c.verb, verb->args, ls, &c); !read) return fail(read.message());
    // Text has already taken the rest of the line. For the other kinds a leftover word is an
    // error, as in tap 10 20 30.
    if (verb->args != ScriptArgs::Text) {
      std::string extra;
      if (ls >> extra) return fail("unexpected '" + extra + "'");
    }
    // Equal times are allowed and keep their order in the text. Feed stops at the first command
    // not yet due, so an earlier time further down would be played late.
    if (!commands.empty() && c.time < commands.back().time) return fail("times must not go backwards");
    commands.push_back(std::move(c));
  }
  return commands;
}

void ScriptPlayer::SetAct(const std::string& verb, ScriptAct act) { acts_[verb] = std::move(act); }

Status ScriptPlayer::Feed() {
  // The release comes before the loop, so a tap due now can press in the same call. Two taps at
  // 1.0 give a press, then a release and a press, then a release, over three frames.
  if (releasePending_) {
    Input::PointerRelease(releaseAt_);
    releasePending_ = false;
  }
  double now = Time::time();
  // The slack lets a command at 0.5 run when the clock stands at 0.4999995. The break below stops
  // the loop rather than skipping the tap, so the commands after it wait too and the order holds.
  while (next_ < commands_.size() && now + 1e-6 >= commands_[next_].time) {
    const ScriptCommand& c = commands_[next_];
    const ScriptVerb* verb = FindVerb(c.verb);
    if (!verb) return Status::Fail(LinePrefix(c) + "unknown command '" + c.verb + "'");
    // One press per frame: a second tap due in the same frame waits for the next.
    if (releasePending_ && verb->taps) break;
    if (Status available = Available(c, *verb); !available) return available;
    // Moved on before acting, so a command whose act or aim fails is not run again by another
    // Feed; one that is unavailable stays next.
    ++next_;
    if (!verb->taps) {
      auto own = acts_.find(c.verb);
      // An empty function given to SetAct counts as none, and the verb's own act runs.
      const ScriptAct& act = own != acts_.end() && own->second ? own->second : verb->act;
      if (!act) continue;
      if (Status done = act(c); !done) return Status::Fail(LinePrefix(c) + done.message());
      continue;
    }
    Result<Vec2> p = ResolveScriptTarget(c);
    if (!p) return Status::Fail(LinePrefix(c) + p.message());
    Input::PointerPress(*p);
    releasePending_ = true;
    releaseAt_ = *p;
  }
  return {};
}

}  // namespace engine
