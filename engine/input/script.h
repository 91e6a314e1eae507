// Scripted input: a text of timed commands played into Input, one line each:
//
//   at TIME VERB ARGS...   # a comment
//
// The engine knows tap X Y, tap-ui NAME (aimed by the UI), key-down K, key-up K,
// type TEXT and resize W H; a game adds its own verbs by name (RegisterScriptVerb)
// before the script is read, each of which may be unavailable in a run (a debugging
// aid while debugging is off).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/log/status.h"

namespace engine {

struct ScriptCommand {
  double time = 0;
  std::string verb;  // "tap", "tap-ui", "key-down", or a verb the game registered
  Vec2 position{};   // ScriptArgs::Point; ScriptArgs::Size: width and height
  int index = 0;     // ScriptArgs::Index, ScriptArgs::Whole
  std::string text;  // ScriptArgs::Name, ScriptArgs::Text
  Key key = Key::W;  // ScriptArgs::Key
  int line = 0;
};

// What a verb reads after its name.
enum class ScriptArgs {
  Point,  // X Y, finite numbers
  Index,  // a whole number, 0 or more
  Whole,  // a whole number, negative too
  Name,   // one word
  Key,    // a key name (W, S, Space...)
  Text,   // the rest of the line
  Size,   // W H, whole numbers of pixels from 1 to 16384
};

// Where a tap lands: the screen point of the command's target, or why there is none.
using ScriptAim = std::function<Result<Vec2>(const ScriptCommand& command)>;
// What a verb that does not tap does; fails saying why when it cannot (the run stops).
using ScriptAct = std::function<Status(const ScriptCommand& command)>;

struct ScriptVerb {
  ScriptArgs args = ScriptArgs::Name;
  // A tapping verb presses where aim says and releases in the next frame (one press
  // a frame); other verbs act on Input themselves.
  bool taps = true;
  ScriptAim aim;
  ScriptAct act;
  // For a tapping verb whose aim is not set yet: what would aim it ("UI").
  std::string aimedBy;
  // Fails saying why the verb cannot run in this run; asked before a script plays and
  // again as each command of the verb is due. Unset: always available.
  std::function<Status()> unavailable;
};

// Adds or replaces a verb; an empty verb (no aim, no act, no aimedBy) removes it.
void RegisterScriptVerb(const std::string& name, ScriptVerb verb);
// Sets the aim of a tapping verb already known (the UI aims tap-ui).
void SetScriptAim(const std::string& name, ScriptAim aim);
// Fails when a command of the script cannot run in this build or run (a tap nothing
// aims yet, a verb that says it is unavailable), naming its line.
Status ScriptCanRun(const std::vector<ScriptCommand>& commands);

// The screen point a tapping command aims at now (its verb's aim), or why not; the
// browser's test hooks ask it where a target is seen.
Result<Vec2> ResolveScriptTarget(const ScriptCommand& command);

// Times beyond this are refused: a run waits for its last command, so a script timed
// in centuries would never end.
constexpr double kMaxScriptSeconds = 1e6;
// Indices and whole numbers beyond this are refused, never wrapped.
constexpr long long kMaxScriptNumber = 1000000;
// Scripts are short hand-written texts; anything larger is not one.
constexpr size_t kMaxScriptBytes = 1 << 20;

// Reads a script file: a regular file of at most kMaxScriptBytes. Fails with a message
// naming the file otherwise (a folder, a device, a missing or unreadable file).
Result<std::string> ReadScriptFile(const std::string& path);

Result<std::vector<ScriptCommand>> ParseScript(const std::string& text);

// Plays a script into Input: each command runs at the first frame whose game time
// has reached its time; a tap presses in that frame and releases in the next.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
  // Feeds the events due at the current game time; fails saying why the run must stop.
  Status Feed();
  bool finished() const { return next_ >= commands_.size() && !releasePending_; }
  double lastTime() const { return commands_.empty() ? 0.0 : commands_.back().time; }
  // What a verb that does not tap does in this player's run instead of its own act
  // (the run's window takes resize; without one, Screen takes the new size at once).
  void SetAct(const std::string& verb, ScriptAct act);

 private:
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  bool releasePending_ = false;
  Vec2 releaseAt_{};
  std::map<std::string, ScriptAct> acts_;
};

}  // namespace engine
