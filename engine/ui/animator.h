// A minimal animator: clips of keyframed properties on the objects under it, chosen
// by triggers and int parameters, with events at normalised times that call an
// operation by name. Clips and rules are scene data:
//
//   {"type": "Animator", "fields": {
//     "clips": [{"name": "Idle"},
//               {"name": "Fade", "length": 1, "next": "Idle",
//                "tracks": [{"path": "Fader", "property": "color.a",
//                            "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0}]}],
//                "events": [{"time": 0.5, "method": "Switcher.OnMid", "target": "Settings/Switch"}]}],
//     "transitions": [{"to": "Fade", "trigger": "SwitchToggle"},
//                     {"from": "Idle", "to": "Happy", "parameter": "state", "equals": 1}]}}
//
// Properties: "active" (steps at 0.5), "color.r" .. "color.a" (the object's Image or
// Text), "anchoredPosition.x" / ".y" and "sizeDelta.x" / ".y" (its RectTransform).
// Each frame (LateUpdate, game time): the first matching transition switches clips
// and shows the new clip's first frame; otherwise the clip advances by
// frameTime * speed, fires the events it passed once, and shows its pose. A clip that
// does not loop holds its last frame, or goes on to `next`. The state (clip, time,
// parameters, set triggers) is kept while the object is inactive.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct AnimationKey {
  QUORL_RECORD(AnimationKey)
 public:
  float time = 0;  // seconds into the clip
  float value = 0;
};

struct AnimationTrack {
  QUORL_RECORD(AnimationTrack)
 public:
  std::string path;                // an object under the animator ("Knob/On"); empty: its own object
  std::string property;            // see above
  std::vector<AnimationKey> keys;  // in time order; linear between keys
};

struct AnimationEvent {
  QUORL_RECORD(AnimationEvent)
 public:
  float time = 0;      // normalised: 0 start, 1 end of the clip
  std::string method;  // "Type.Operation"
  int argument = 0;
  Ref<GameObject> target;  // empty: the animator's own object
};

struct AnimationClip {
  QUORL_RECORD(AnimationClip)
 public:
  std::string name;
  float length = 1;  // seconds at speed 1
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;
  std::string next;  // a clip that does not loop goes on to this one at its end
};

struct AnimatorTransition {
  QUORL_RECORD(AnimatorTransition)
 public:
  std::string from;  // the current clip; empty or "*": any
  std::string to;
  std::string trigger;    // when set: needs this trigger, and uses it up
  std::string parameter;  // when set: needs this int parameter to equal `equals`
  int equals = 0;
};

struct AnimatorInteger {
  QUORL_RECORD(AnimatorInteger)
 public:
  std::string name;
  int value = 0;
};

class Animator final : public Component {
  QUORL_COMPONENT(Animator, Component)
 public:
  float speed = 1;          // playback speed; below 0 counts as 0
  std::string defaultClip;  // empty: the first clip
  std::vector<AnimationClip> clips;
  std::vector<AnimatorTransition> transitions;  // the first that matches wins
  std::vector<AnimatorInteger> integers;        // int parameters and their start values

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;  // 0 for a parameter never set
  // Switches to a clip at once (its first frame shows at the next tick).
  void Play(const std::string& clip, float normalizedTime = 0);

  const std::string& currentClip() const;  // empty before the first tick
  float normalizedTime() const;            // 0..1 (loops count cycles: 2.5 is half-way through the third)
  // Advances by `seconds` of game time (the frame's LateUpdate passes frameTime).
  void Tick(float seconds);

  void Awake() override;
  void LateUpdate() override;

 private:
  int FindClip(const std::string& name) const;
  void Enter(int clip, float normalizedTime);
  bool TakeTransition();
  void Advance(float seconds);
  void FireEvents(double fromNormalized, double toNormalized, bool includeFrom);
  void ApplyPose();
  bool Known(const std::string& parameter) const;
  void WarnOnce(const std::string& key, const std::string& message);

  int current_ = -1;
  double time_ = 0;            // seconds into the current clip
  bool pendingEntry_ = false;  // Play() asked for a clip; show it at the next tick
  std::map<std::string, int> ints_;
  std::set<std::string> triggers_;
  std::set<std::string> warned_;
};

}  // namespace engine
