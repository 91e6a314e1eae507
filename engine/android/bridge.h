// The bridge to the phone's Java objects: a class by name, a static field, a method call
// with arguments and a result, and the default short vibration. On the desktop it is a
// stand-in: each call is written as one log line ("Android: ...") and recorded for tests,
// and object results are fresh stand-in handles so call chains go on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// A handle of a Java class or object; id 0 is null.
struct JavaObject {
  int id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const JavaObject&) const = default;
};

// An argument or a result. std::monostate is void (or Java null).
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, std::string, std::vector<int64_t>, JavaObject>;

enum class BridgeOp { FindClass, GetStatic, Call, Vibrate };

struct BridgeCall {
  BridgeOp op;
  JavaObject target;  // the class or object; null for FindClass and Vibrate
  std::string name;   // class, field or method name
  std::vector<JavaValue> args;
  JavaValue result;
  std::string line;  // the log line written for it
};

namespace Android {
// The engine's player class on the phone; its static "currentActivity" is the running activity.
inline constexpr const char* kPlayerClass = "com.quorl.engine.QuorlPlayer";

JavaObject FindClass(std::string_view className);
JavaValue GetStatic(JavaObject javaClass, std::string_view field);
JavaValue Call(JavaObject target, std::string_view method, std::vector<JavaValue> args = {});

// Results read as the wanted kind; anything else gives null, false or "".
JavaObject AsObject(const JavaValue& value);
bool AsBool(const JavaValue& value);
std::string AsString(const JavaValue& value);

// Desktop stand-in. Unless an answer is set, fields and calls return a new stand-in object,
// "vibrate" and "cancel" return void, "hasVibrator" false and "VIBRATOR_SERVICE" "vibrator".
void SetAnswer(std::string_view fieldOrMethod, JavaValue value);
std::vector<BridgeCall> RecordedCalls();
void ClearRecordedCalls();
void ResetBridge();                            // answers, calls and handle numbers back to the start
std::string Describe(const JavaValue& value);  // as in the log lines: 100L, "vibrator", #3
}  // namespace Android

namespace Handheld {
// The engine's default short vibration of the device.
void Vibrate();
}  // namespace Handheld

}  // namespace engine
