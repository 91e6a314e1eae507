/*
 * Answers Java-style calls from a table of names instead of a Java machine, and logs and records
 * each one. Call also passes vibrate and cancel on to the device's vibrator. A name without an
 * entry in the table yields a new object handle, so chained calls have something to work on. The
 * table, the record and the handle counter are shared by all threads under one mutex.
 */
#include "engine/android/bridge.h"

#include <map>
#include <mutex>

#include "engine/android/vibrator.h"
#include "engine/log/log.h"

namespace engine {
namespace {

// Not recursive: the helpers below rely on the caller's lock, and code called under it, such as
// the log or the vibrator, must not call back into the bridge on the same thread.
std::mutex g_mutex;
std::vector<BridgeCall> g_calls;
// The transparent comparison lets a string_view be looked up without building a string.
std::map<std::string, JavaValue, std::less<>> g_answers;
int g_nextId = 1;

constexpr int64_t kDefaultVibrationMs = 200;  // about the phone's default short buzz

std::map<std::string, JavaValue, std::less<>> DefaultAnswers() {
  return {
      {"vibrate", std::monostate{}},
      {"cancel", std::monostate{}},
      {"hasVibrator", Vibrator::Available()},
      {"VIBRATOR_SERVICE", std::string("vibrator")},
  };
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // Control characters become two hex digits, so a newline reads \x0a and the log entry stays
      // on one line. The unsigned cast keeps UTF-8 bytes from 0x80 up out of this branch where
      // char is signed.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[(c >> 4) & 0xf];
      out += hex[c & 0xf];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Caller holds g_mutex.
JavaValue Answer(std::string_view name) {
  // An empty table means it was not filled yet.
  if (g_answers.empty()) g_answers = DefaultAnswers();
  auto it = g_answers.find(name);
  if (it != g_answers.end()) return it->second;
  // The handle is not remembered, so asking the same name twice gives two different ids.
  return JavaObject{g_nextId++};
}

// Caller holds g_mutex.
void Record(BridgeCall call) {
  // Logged first, because the next line moves the call away.
  Log::Info(call.line);
  g_calls.push_back(std::move(call));
}

}  // namespace

std::string Android::Describe(const JavaValue& value) {
  struct {
    std::string operator()(std::monostate) const { return "void"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    // The suffix tells a long from an int in the log: 200L against 200.
    std::string operator()(int64_t l) const { return std::to_string(l) + "L"; }
    std::string operator()(const std::string& s) const { return Quote(s); }
    std::string operator()(const std::vector<int64_t>& list) const {
      std::string out = "[";
      for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + std::to_string(list[i]) + "L";
      return out + "]";
    }
    std::string operator()(JavaObject o) const {
      if (!o) return "null";
      std::string out(1, '#');
      out += std::to_string(o.id);
      return out;
    }
  } visitor;
  return std::visit(visitor, value);
}

JavaObject Android::FindClass(std::string_view className) {
  std::lock_guard lock(g_mutex);
  JavaObject handle{g_nextId++};
  Record({BridgeOp::FindClass,
          {},
          std::string(className),
          {},
          handle,
          "Android: class " + std::string(className) + " -> " + Describe(handle)});
  return handle;
}

JavaValue Android::GetStatic(JavaObject javaClass, std::string_view field) {
  std::lock_guard lock(g_mutex);
  // Fields and methods share one table and the target plays no part, so an answer set for a name
  // holds for whatever object it is asked of.
  JavaValue result = Answer(field);
  Record({BridgeOp::GetStatic,
          javaClass,
          std::string(field),
          {},
          result,
          "Android: " + Describe(javaClass) + "." + std::string(field) + " -> " + Describe(result)});
  return result;
}

JavaValue Android::Call(JavaObject target, std::string_view method, std::vector<JavaValue> args) {
  std::lock_guard lock(g_mutex);
  JavaValue result = Answer(method);
  std::string line = "Android: " + Describe(target) + "." + std::string(method) + "(";
  for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + Describe(args[i]);
  line += ")";
  if (!std::holds_alternative<std::monostate>(result)) line += " -> " + Describe(result);
  // The vibrator's calls reach the device's vibrator.
  if (method == "cancel") Vibrator::Vibrate(0);
  if (method == "vibrate" && !args.empty()) {
    if (const int64_t* ms = std::get_if<int64_t>(&args[0])) Vibrator::Vibrate(*ms);
    else if (const auto* pattern = std::get_if<std::vector<int64_t>>(&args[0])) Vibrator::Pattern(*pattern);
  }
  // The arguments are moved only here, after the log line and the vibrator have read them.
  Record({BridgeOp::Call, target, std::string(method), std::move(args), result, std::move(line)});
  return result;
}

JavaObject Android::AsObject(const JavaValue& value) {
  // A value of another type gives an empty handle instead of an exception; AsBool and AsString
  // fall back to false and an empty string likewise.
  const JavaObject* o = std::get_if<JavaObject>(&value);
  return o ? *o : JavaObject{};
}

bool Android::AsBool(const JavaValue& value) {
  const bool* b = std::get_if<bool>(&value);
  return b && *b;
}

std::string Android::AsString(const JavaValue& value) {
  const std::string* s = std::get_if<std::string>(&value);
  return s ? *s : std::string();
}

void Android::SetAnswer(std::string_view fieldOrMethod, JavaValue value) {
  std::lock_guard lock(g_mutex);
  // The defaults go in first. Otherwise the new entry would make the table non-empty and Answer
  // would never load them.
  if (g_answers.empty()) g_answers = DefaultAnswers();
  g_answers.insert_or_assign(std::string(fieldOrMethod), std::move(value));
}

std::vector<BridgeCall> Android::RecordedCalls() {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

void Android::ClearRecordedCalls() {
  std::lock_guard lock(g_mutex);
  g_calls.clear();
}

void Android::ResetBridge() {
  std::lock_guard lock(g_mutex);
  g_calls.clear();
  g_answers = DefaultAnswers();
  // Ids start over, so a handle kept from before the reset can equal a new one.
  g_nextId = 1;
}

void Handheld::Vibrate() {
  std::lock_guard lock(g_mutex);
  Record({BridgeOp::Vibrate, {}, "Vibrate", {}, std::monostate{}, "Android: Handheld.Vibrate()"});
  Vibrator::Vibrate(kDefaultVibrationMs);
}

}  // namespace engine
