/*
 * Steps Animator components frame by frame and checks which clip plays, how far it has got and
 * what its tracks and events did to other objects. Two scenes come from JSON, a fader switched by
 * a trigger and a figure switched by an integer; other tests build their clips in code. A trigger
 * or integer changes the clip at the next step, so the tests set it, step, then look. SwitchProbe
 * sits at the receiving end of the animation events and records what reached it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "engine/reflect/scene_data.h"
#include "tests/engine/ui/ui_test_util.h"
#include "tests/support/status.h"

using namespace engine;

namespace {

using AnimatorTest = uitest::UiTest;

// Receives the animation events: mids tells how often OnMid was called, which exposes an event
// that is missed or fired twice, and lastArgument shows that the event's argument arrived.
class SwitchProbe final : public Component {
  QUORL_COMPONENT(SwitchProbe, Component)
 public:
  int mids = 0;
  // Starts at a value no event here passes, so a Mark call can be told from none.
  int lastArgument = -1;
  void OnMid() { ++mids; }
  void Mark(int value) { lastArgument = value; }
};

// Clip events name their method as text, such as "SwitchProbe.OnMid", so the names registered here
// and the strings in the clips have to change together.
QUORL_DESCRIBE(SwitchProbe) {
  t.Method("OnMid", &SwitchProbe::OnMid);
  t.Method("Mark", &SwitchProbe::Mark);
}

// The settings switch: a fader image whose animator fades it in and out on the
// trigger "SwitchToggle" and calls the switch's OnMid half-way.
const char* kSwitchScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Switch", "components": [{"type": "RectTransform"}, {"type": "SwitchProbe"}], "children": [
      {"name": "Fader", "components": [
        {"type": "RectTransform"},
        {"type": "Image", "fields": {"color": [1, 1, 1, 0]}},
        {"type": "Animator", "fields": {
          "clips": [
            {"name": "Idle"},
            {"name": "Fade", "length": 1, "next": "Idle",
             "tracks": [{"property": "color.a",
                         "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0}]}],
             "events": [{"time": 0.5, "method": "SwitchProbe.OnMid", "target": "Canvas/Switch"}]}],
          "transitions": [{"to": "Fade", "trigger": "SwitchToggle"}]}}]}]}]}]})";

class SwitchFade : public uitest::UiTestWithParam<float> {};

TEST_P(SwitchFade, TriggerPlaysTheFadeAndItsMidEventFiresOnceAtHalfTime) {
  const float speed = GetParam();
  uitest::Fresh(540, 960);
  std::string error;
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(kSwitchScene, "switch.scene.json")));
  auto* animator = GameObject::Find("Fader")->GetComponent<Animator>();
  auto* image = GameObject::Find("Fader")->GetComponent<Image>();
  auto* probe = GameObject::Find("Switch")->GetComponent<SwitchProbe>();
  // The first step starts a clip. This scene names no default clip, and Idle, the first in the
  // list, is the one that plays.
  uitest::Step();
  EXPECT_EQ(animator->currentClip(), "Idle");

  animator->speed = speed;
  animator->SetTrigger("SwitchToggle");
  uitest::Step();  // the switch: the fade's first frame
  EXPECT_EQ(animator->currentClip(), "Fade");
  EXPECT_FALSE(animator->IsTriggerSet("SwitchToggle"));
  // The step that switches leaves the new clip at time 0, where the first key gives alpha 0. Steps
  // after it therefore count from the clip's start.
  EXPECT_FLOAT_EQ(image->color.a, 0);

  // Half of a one-second clip at this speed, in 1/60 s frames.
  const int framesToMid = static_cast<int>(std::ceil(30.0 / speed));
  // Stops one step short of half-way. At speed 4, 30 / 4 = 7.5 rounds up to 8: seven steps reach 7
  // * 4 / 60 = 0.467 s, and the eighth reaches 0.533 s and passes the event at 0.5.
  for (int k = 1; k < framesToMid; ++k) {
    uitest::Step();
    ASSERT_EQ(probe->mids, 0) << "frame " << k;
  }
  uitest::Step();
  EXPECT_EQ(probe->mids, 1);
  // The step may overshoot the peak, so alpha is already falling. The worst case is speed 4: at
  // 0.533 s alpha is 1 - 0.033 / 0.5 = 0.93.
  EXPECT_GT(image->color.a, 0.8f);

  // Long enough to finish the fade and go back to Idle at each speed, with frames to spare in
  // which a second event would show.
  uitest::Steps(2 * framesToMid + 10);
  EXPECT_EQ(probe->mids, 1);
  EXPECT_EQ(animator->currentClip(), "Idle");
  EXPECT_FLOAT_EQ(image->color.a, 0);  // the fade's last frame stays
}

// Speeds whose half-way point falls between frames.
INSTANTIATE_TEST_SUITE_P(Speeds, SwitchFade, ::testing::Values(0.9f, 1.6f, 4.0f));

TEST_F(AnimatorTest, ATriggerDuringTheFadeStartsItAgain) {
  uitest::Fresh(540, 960);
  std::string error;
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(kSwitchScene, "switch.scene.json")));
  auto* animator = GameObject::Find("Fader")->GetComponent<Animator>();
  auto* probe = GameObject::Find("Switch")->GetComponent<SwitchProbe>();
  animator->speed = 4;                   // a quarter-second turn
  animator->SetTrigger("SwitchToggle");  // set before the first frame
  // With the trigger already set, the very first step ends up in Fade rather than Idle.
  uitest::Step();
  EXPECT_EQ(animator->currentClip(), "Fade");
  // Four steps at speed 4 reach 4 * 4 / 60 = 0.267 s, short of the event at 0.5 s.
  uitest::Steps(4);  // not yet half-way
  animator->SetTrigger("SwitchToggle");
  uitest::Step();
  // A trigger restarts its clip even when that clip is the one playing, unlike an integer rule
  // that keeps holding.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0);
  uitest::Steps(30);
  // The first run was cut off before its event, so the single call comes from the second run.
  EXPECT_EQ(probe->mids, 1);
}

// A character figure whose int parameter "state" picks its look.
const char* kFigureScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Figure", "components": [{"type": "RectTransform"}, {"type": "Animator", "fields": {
        "defaultClip": "Calm",
        "integers": [{"name": "state", "value": 0}],
        "clips": [
          {"name": "Calm", "tracks": [
            {"path": "Face/Calm", "property": "active", "keys": [{"time": 0, "value": 1}]},
            {"path": "Face/Cheer", "property": "active", "keys": [{"time": 0, "value": 0}]}]},
          {"name": "Cheer", "length": 0.5, "loop": true, "tracks": [
            {"path": "Face/Calm", "property": "active", "keys": [{"time": 0, "value": 0}]},
            {"path": "Face/Cheer", "property": "active", "keys": [{"time": 0, "value": 1}]},
            {"path": "Face", "property": "anchoredPosition.y",
             "keys": [{"time": 0, "value": 0}, {"time": 0.25, "value": 30}, {"time": 0.5, "value": 0}]}]}],
        "transitions": [{"to": "Calm", "parameter": "state", "equals": 0},
                        {"to": "Cheer", "parameter": "state", "equals": 1}]}}],
     "children": [{"name": "Face", "components": [{"type": "RectTransform"}], "children": [
        {"name": "Calm", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Cheer", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]}]})";

TEST_F(AnimatorTest, IntParameterStateChangesTheFigure) {
  uitest::Fresh(540, 960);
  std::string error;
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(kFigureScene, "figure.scene.json")));
  auto* animator = GameObject::Find("Figure")->GetComponent<Animator>();
  GameObject* face = GameObject::Find("Face");
  Transform* calm = face->transform()->Find("Calm");
  Transform* cheer = face->transform()->Find("Cheer");
  // The default clip and the rule for state 0 both lead to Calm. Its tracks write the active
  // flags, where key value 1 shows a face and 0 hides it.
  uitest::Step();
  EXPECT_EQ(animator->currentClip(), "Calm");
  EXPECT_TRUE(calm->gameObject()->activeSelf());
  EXPECT_FALSE(cheer->gameObject()->activeSelf());

  animator->SetInteger("state", 1);
  EXPECT_EQ(animator->GetInteger("state"), 1);
  uitest::Step();
  EXPECT_EQ(animator->currentClip(), "Cheer");
  EXPECT_FALSE(calm->gameObject()->activeSelf());
  EXPECT_TRUE(cheer->gameObject()->activeSelf());

  // The rule keeps holding but does not restart the clip: the figure bobs on.
  float highest = 0;
  // Thirty frames are 0.5 s, one full cycle of Cheer. The bob peaks at 30 after 0.25 s, about
  // frame 15, and a frame to either side is still at 28, so the limit of 25 leaves room for
  // rounding.
  for (int i = 0; i < 30; ++i) {
    uitest::Step();
    highest = std::max(highest, face->GetComponent<RectTransform>()->anchoredPosition.y);
  }
  EXPECT_GT(highest, 25);
  // Had the rule restarted Cheer in each frame, this would have stayed at 0.
  EXPECT_GT(animator->normalizedTime(), 0.9f);

  animator->SetInteger("state", 0);
  uitest::Step();
  EXPECT_EQ(animator->currentClip(), "Calm");
  EXPECT_TRUE(calm->gameObject()->activeSelf());
  EXPECT_FALSE(cheer->gameObject()->activeSelf());

  // A state no rule knows leaves the figure as it is.
  animator->SetInteger("state", 7);
  uitest::Step();
  EXPECT_EQ(animator->currentClip(), "Calm");
}

TEST_F(AnimatorTest, LoopingClipFiresItsEventOncePerCycle) {
  uitest::Fresh();
  GameObject* go = CreateGameObject("Blinker");
  auto* probe = go->AddComponent<SwitchProbe>();
  auto* animator = go->AddComponent<Animator>();
  AnimationClip clip;
  clip.name = "Blink";
  clip.length = 0.5f;
  clip.loop = true;
  AnimationEvent e;
  e.time = 0.25f;
  e.method = "SwitchProbe.Mark";
  e.argument = 9;
  // The vector stores a copy, so e can be changed and pushed again. Both events sit at 0.25 s and
  // name no target; they reach the probe on the animator's own object.
  clip.events.push_back(e);
  e.method = "SwitchProbe.OnMid";
  clip.events.push_back(e);
  animator->clips.push_back(clip);
  uitest::Steps(121);  // the first frame starts the clip, then 2 s: four cycles
  // The event times passed in 2 s are 0.25, 0.75, 1.25 and 1.75.
  EXPECT_EQ(probe->mids, 4);
  EXPECT_EQ(probe->lastArgument, 9);

  // Game time: a paused game does not animate.
  Time::setTimeScale(0);
  // At normal time scale these 60 frames would add two more cycles.
  uitest::Steps(60);
  EXPECT_EQ(probe->mids, 4);
  Time::setTimeScale(1);
}

TEST_F(AnimatorTest, InactiveAnimatorKeepsItsStateAndParameters) {
  uitest::Fresh(540, 960);
  std::string error;
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(kSwitchScene, "switch.scene.json")));
  GameObject* fader = GameObject::Find("Fader");
  auto* animator = fader->GetComponent<Animator>();
  animator->SetTrigger("SwitchToggle");
  uitest::Steps(10);
  // One step switches to Fade and nine advance it, so t is about 9 / 60 = 0.15.
  const float t = animator->normalizedTime();
  fader->SetActive(false);
  uitest::Steps(10);
  EXPECT_FLOAT_EQ(animator->normalizedTime(), t);
  fader->SetActive(true);
  uitest::Step();
  // Going on from t is what matters: a clip restarted on activation would be near 0 here and fail.
  EXPECT_GT(animator->normalizedTime(), t);
}

TEST_F(AnimatorTest, MistakesInTheRulesWarnOnceAndChangeNothing) {
  uitest::Fresh();
  GameObject* go = CreateGameObject("Figure");
  auto* animator = go->AddComponent<Animator>();
  AnimationClip idle;
  idle.name = "Idle";
  AnimationTrack track;
  track.path = "Missing";
  track.property = "active";
  idle.tracks.push_back(track);
  animator->clips.push_back(idle);
  AnimatorTransition rule;
  rule.to = "Nowhere";
  rule.trigger = "Go";
  animator->transitions.push_back(rule);

  // The capture has to exist before the first mistake, because SetInteger with an unknown name is
  // one of the three warnings counted.
  LogCapture log;
  animator->SetInteger("sate", 1);  // a typo
  animator->SetTrigger("Go");
  // The missing track path is met again as the clip plays on, so several frames are needed to show
  // that its warning is not repeated.
  uitest::Steps(5);
  EXPECT_EQ(animator->currentClip(), "Idle");
  int warnings = 0;
  // The comparison adds 1 for a warning and 0 for another level.
  for (const LogLine& l : log.lines()) warnings += l.level == LogLevel::Warning;
  EXPECT_EQ(warnings, 3) << ::testing::PrintToString(log.Texts());
  EXPECT_TRUE(log.ContainsSubstring("'sate'"));
  EXPECT_TRUE(log.ContainsSubstring("'Missing'"));
  EXPECT_TRUE(log.ContainsSubstring("'Nowhere'"));
}

}  // namespace
