// The clean engine (tests/support/engine_test.h) with a shared event record and the
// probe that writes the lifecycle hooks into it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/reflect/describe.h"
#include "tests/support/engine_test.h"

namespace engine::test {

// Hooks and tasks of the test components append what happened here, in order.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}
inline void Record(const std::string& event) { Events().push_back(event); }

// Records every hook as "<tag>.<Hook>" (the tag defaults to the object's name); the
// per-frame ones only when asked, with the frame count ("A.Update@3") and whatever
// `note` adds (what the hook saw, such as this frame's press).
class HookProbe : public Component {
 public:
  static const TypeInfo& StaticType() { return DescribeType<HookProbe>("HookProbe", &Component::StaticType()); }
  const TypeInfo& type() const override { return StaticType(); }
  static void Describe(TypeBuilder<HookProbe>& t) { t.Field("tag", &HookProbe::tag); }

  std::string tag;
  bool logFrames = false;
  std::function<std::string()> note;

  std::string Label() const { return tag.empty() ? gameObject()->name : tag; }
  void Awake() override { Record(Label() + ".Awake"); }
  void OnEnable() override { Record(Label() + ".OnEnable"); }
  void Start() override { Record(Label() + ".Start"); }
  void FixedUpdate() override { RecordFrame("FixedUpdate"); }
  void Update() override { RecordFrame("Update"); }
  void LateUpdate() override { RecordFrame("LateUpdate"); }
  void OnDisable() override { Record(Label() + ".OnDisable"); }
  void OnDestroy() override { Record(Label() + ".OnDestroy"); }

 private:
  void RecordFrame(const char* hook) {
    if (logFrames) Record(Label() + "." + hook + "@" + std::to_string(Time::frameCount()) + (note ? note() : ""));
  }
};
// Scene-data tests name it.
inline const bool kHookProbeRegistered = Types::Register(HookProbe::StaticType());

class EngineTest : public CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    Events().clear();
  }
  void TearDown() override {
    CleanEngineTest::TearDown();
    Events().clear();
  }
};

}  // namespace engine::test
