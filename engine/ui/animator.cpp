/*
 * Plays keyframed clips by turning one clock position into property values and event calls. A tick
 * either enters a clip or advances the current one; both set the pose first and then fire events,
 * so handlers find the pose already in place. These steps share current_ and time_, and time_
 * counts clip lengths, not seconds: 0.5 is half-way. Handlers run in the middle of a tick and may
 * destroy the animator or change its state, so the order of assignments and the copies taken
 * matter.
 */
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/assert.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"

namespace engine {

QUORL_DESCRIBE(AnimationKey) {
  t.Field("time", &AnimationKey::time);
  t.Field("value", &AnimationKey::value);
}

QUORL_DESCRIBE(AnimationTrack) {
  t.Field("path", &AnimationTrack::path);
  t.Field("property", &AnimationTrack::property);
  t.Field("keys", &AnimationTrack::keys);
}

QUORL_DESCRIBE(AnimationEvent) {
  t.Field("time", &AnimationEvent::time);
  t.Field("method", &AnimationEvent::method);
  t.Field("argument", &AnimationEvent::argument);
  t.Field("target", &AnimationEvent::target);
}

QUORL_DESCRIBE(AnimationClip) {
  t.Field("name", &AnimationClip::name);
  t.Field("length", &AnimationClip::length);
  t.Field("loop", &AnimationClip::loop);
  t.Field("tracks", &AnimationClip::tracks);
  t.Field("events", &AnimationClip::events);
  t.Field("next", &AnimationClip::next);
}

QUORL_DESCRIBE(AnimatorTransition) {
  t.Field("from", &AnimatorTransition::from);
  t.Field("to", &AnimatorTransition::to);
  t.Field("trigger", &AnimatorTransition::trigger);
  t.Field("parameter", &AnimatorTransition::parameter);
  t.Field("equals", &AnimatorTransition::equals);
}

QUORL_DESCRIBE(AnimatorInteger) {
  t.Field("name", &AnimatorInteger::name);
  t.Field("value", &AnimatorInteger::value);
}

// Playback state (current clip, time, set triggers) is not listed here; integers holds only the
// start values, not the current ones.
QUORL_DESCRIBE(Animator) {
  t.Field("speed", &Animator::speed);
  t.Field("defaultClip", &Animator::defaultClip);
  t.Field("clips", &Animator::clips);
  t.Field("transitions", &Animator::transitions);
  t.Field("integers", &Animator::integers);
  t.Method("SetTrigger", &Animator::SetTrigger);
}

namespace {

// Expects keys in time order and holds the end values outside their range. With keys 0:0, 0.5:1
// and 1:0, time 0.25 is half-way between the first two and gives 0.5, or 0 when stepping.
float Evaluate(const std::vector<AnimationKey>& keys, float time, bool step) {
  if (keys.empty()) return 0;
  if (time <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const AnimationKey& a = keys[i - 1];
    const AnimationKey& b = keys[i];
    // Strictly less, so a time exactly on a key moves on to the pair after it. Where two keys past
    // the first share a time, the second one's value counts from that time on, which makes a jump.
    if (time < b.time) {
      if (step || b.time <= a.time) return a.value;
      return Lerp(a.value, b.value, (time - a.time) / (b.time - a.time));
    }
  }
  return keys.back().value;
}

// With zero length there is no cycle to repeat, so such a clip is treated as one that ends, even
// with loop set.
bool Loops(const AnimationClip& clip) { return clip.loop && clip.length > 0; }

}  // namespace

void Animator::Awake() {
  // emplace keeps an existing entry: a value given by SetInteger before Awake survives, and of two
  // start values with one name the first counts.
  for (const AnimatorInteger& i : integers) ints_.emplace(i.name, i.value);
}

void Animator::LateUpdate() { Tick(Time::deltaTime()); }

bool Animator::Known(const std::string& parameter) const {
  for (const AnimatorInteger& i : integers)
    if (i.name == parameter) return true;
  for (const AnimatorTransition& t : transitions)
    if (t.trigger == parameter || t.parameter == parameter) return true;
  return false;
}

void Animator::WarnOnce(const std::string& key, const std::string& message) {
  // insert reports whether the key is new. The prefixes keep parameters (p:), clips (c:) and
  // tracks (t:) apart, so a missing clip is reported once whether Play, a rule or next asked for
  // it.
  if (warned_.insert(key).second) Log::Warning("Animator '" + gameObject()->name + "': " + message);
}

void Animator::SetTrigger(const std::string& name) {
  if (!Known(name)) WarnOnce("p:" + name, "no rule uses the trigger '" + name + "'");
  // Stored even when no rule knows it, and kept until a rule uses it or ResetTrigger removes it.
  // Being a set, two calls before that count as one.
  triggers_.insert(name);
}

void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

void Animator::SetInteger(const std::string& name, int value) {
  if (!Known(name)) WarnOnce("p:" + name, "no rule uses the parameter '" + name + "'");
  ints_[name] = value;
}

int Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  // The 0 also counts in rules: one with equals 0 matches while its parameter has never been set.
  return it == ints_.end() ? 0 : it->second;
}

int Animator::FindClip(const std::string& name) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::Play(const std::string& clip, float normalizedTime) {
  const int index = FindClip(clip);
  if (index < 0) {
    WarnOnce("c:" + clip, "no clip named '" + clip + "'");
    return;
  }
  // Only records the request; pose and events wait for the next tick, so a second Play before then
  // replaces the first. Setting current_ here also keeps the first tick from choosing the default
  // clip.
  current_ = index;
  time_ = std::max(0.0f, normalizedTime);
  pendingEntry_ = true;
}

const std::string& Animator::currentClip() const {
  static const std::string none;
  return current_ >= 0 && current_ < static_cast<int>(clips.size()) ? clips[static_cast<size_t>(current_)].name : none;
}

float Animator::normalizedTime() const { return static_cast<float>(time_); }

void Animator::Tick(float seconds) {
  if (clips.empty()) return;
  if (current_ >= static_cast<int>(clips.size())) current_ = -1;  // the clip list was edited
  if (current_ < 0) {
    int first = defaultClip.empty() ? 0 : FindClip(defaultClip);
    if (first < 0) {
      WarnOnce("c:" + defaultClip, "no clip named '" + defaultClip + "'; starting with the first");
      first = 0;
    }
    // A trigger or parameter set before the first frame already counts in it.
    Ref<Animator> self(this);
    // Enters the starting clip even if a rule leaves it at once, so its events at time 0 fire
    // first. One of them may destroy the animator, hence the check before TakeTransition.
    Enter(first, 0);
    if (self) TakeTransition();
    return;
  }
  // A clip asked for by Play gets a whole tick to itself: rules are not tested and time does not
  // advance, so its entry pose is seen.
  if (pendingEntry_) {
    Enter(current_, static_cast<float>(time_));
    return;
  }
  if (TakeTransition()) return;
  Advance(seconds * std::max(speed, 0.0f));
}

void Animator::Enter(int clip, float normalizedTime) {
  // State is settled before ApplyPose and FireEvents, which both read current_. Clearing
  // pendingEntry_ first lets a Play made by an event handler stand for the next tick.
  QUORL_ASSERT(clip >= 0 && clip < static_cast<int>(clips.size()), "an animator enters one of its own clips");
  current_ = clip;
  time_ = normalizedTime;
  pendingEntry_ = false;
  ApplyPose();
  // An empty span with its start included fires just the events at the entry time: entering at 0.5
  // fires one at 0.5 but not one at 0.2.
  FireEvents(time_, time_, true);
}

bool Animator::TakeTransition() {
  const std::string& now = clips[static_cast<size_t>(current_)].name;
  for (const AnimatorTransition& t : transitions) {
    // The conditions add up: a rule with both a trigger and a parameter needs both, and one with
    // neither always holds.
    if (!t.from.empty() && t.from != "*" && t.from != now) continue;
    if (!t.trigger.empty() && !triggers_.count(t.trigger)) continue;
    if (!t.parameter.empty() && GetInteger(t.parameter) != t.equals) continue;
    // A rule held by a parameter alone does not restart the clip it already shows.
    if (t.trigger.empty() && t.to == now) continue;
    const int to = FindClip(t.to);
    if (to < 0) {
      WarnOnce("c:" + t.to, "a rule leads to the unknown clip '" + t.to + "'");
      // The trigger is not used up here, so a later rule with the same trigger can still match.
      continue;
    }
    // Erased before Enter, so that a handler run by the entry can set the same trigger again and
    // have it kept.
    if (!t.trigger.empty()) triggers_.erase(t.trigger);
    Enter(to, 0);
    return true;
  }
  return false;
}

void Animator::Advance(float seconds) {
  Ref<Animator> self(this);
  const AnimationClip& clip = clips[static_cast<size_t>(current_)];
  const double from = time_;
  double to = from;
  // For a clip of 2 s, a step of 0.5 s adds 0.25. Without looping the sum stops at 1; with looping
  // it keeps growing and its whole part counts the cycles.
  if (clip.length > 0) to += seconds / clip.length;
  else if (seconds > 0) to = 1;  // an empty clip ends at its first step
  if (!Loops(clip)) to = std::min(to, 1.0);
  time_ = to;
  // Copied because a handler run by FireEvents may edit the clips and leave the reference behind.
  const std::string next = clip.next;
  ApplyPose();
  FireEvents(from, to, false);
  if (!self) return;
  // Only the tick that crosses 1 hands over, so a clip resting at its end does not do so again.
  // The next clip starts at 0; time left over from the step is dropped.
  if (!Loops(clips[static_cast<size_t>(current_)]) && from < 1.0 && to >= 1.0 && !next.empty()) {
    const int n = FindClip(next);
    if (n < 0) WarnOnce("c:" + next, "no clip named '" + next + "' to follow");
    else Enter(n, 0);
  }
}

void Animator::FireEvents(double from, double to, bool includeFrom) {
  struct Due {
    double at;
    AnimationEvent event;
  };
  std::vector<Due> due;
  const AnimationClip& clip = clips[static_cast<size_t>(current_)];
  const bool loops = Loops(clip);
  for (const AnimationEvent& e : clip.events) {
    const double t = Clamp01(e.time);
    // Looping clips meet each event once per cycle; others once in all.
    const double kLow = loops ? std::floor(from - t) : 0.0, kHigh = loops ? std::ceil(to - t) : 0.0;
    // Each k is one cycle. For an event at 0.25 and a step from 0.9 to 1.3, k runs from 0 to 2 and
    // gives 0.25, 1.25 and 2.25, of which only 1.25 lies in the step.
    for (double k = kLow; k <= kHigh; k += 1.0) {
      const double at = t + k;
      // Advancing leaves out the start of the span because the previous step or the entry already
      // covered it; including it would fire an event there twice.
      if ((includeFrom ? at >= from : at > from) && at <= to) due.push_back({at, e});
    }
  }
  // Events are gathered by copy and sorted before any call, since a handler may change the clip.
  // The stable sort keeps list order for events at the same time.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  Ref<Animator> self(this);
  for (const Due& d : due) {
    if (!self) return;  // a handler destroyed the animator
    // A null id means no target was set. A target that was set but no longer exists keeps its id
    // while get() gives null, and its event is skipped.
    GameObject* target = d.event.target.id().IsNull() ? gameObject() : d.event.target.get();
    if (!target) {
      Log::Warning("Animator '" + gameObject()->name + "': the object of the event " + d.event.method + " is gone");
      continue;
    }
    MethodBinding call;
    call.target = target;
    call.method = d.event.method;
    call.argument = d.event.argument;
    UI::InvokeSafely(call);
  }
}

void Animator::ApplyPose() {
  const AnimationClip& clip = clips[static_cast<size_t>(current_)];
  // A loop at 2.25 shows the pose at 0.25 of its length; a clip that does not loop stays at 1, its
  // last frame.
  const double cycle = Loops(clip) ? time_ - std::floor(time_) : time_;
  const float seconds = static_cast<float>(cycle) * std::max(clip.length, 0.0f);
  for (size_t i = 0; i < clip.tracks.size(); ++i) {
    const AnimationTrack& track = clip.tracks[i];
    GameObject* go = gameObject();
    if (!track.path.empty()) {
      Transform* found = transform()->Find(track.path);
      go = found ? found->gameObject() : nullptr;
    }
    const std::string key = clip.name + "/" + std::to_string(i);
    if (!go) {
      WarnOnce("t:" + key, "clip '" + clip.name + "' animates '" + track.path + "', which is not under it");
      continue;
    }
    const std::string& p = track.property;
    if (p == "active") {
      const bool active = Evaluate(track.keys, seconds, true) >= 0.5f;
      if (go->activeSelf() != active) go->SetActive(active);
      continue;
    }
    const float v = Evaluate(track.keys, seconds, false);
    // Matches the prefix plus exactly one letter, which the switch reads at index 6. An unknown
    // letter leaves the switch and reaches the warning at the end of the loop.
    if (p.rfind("color.", 0) == 0 && p.size() == 7) {
      Graphic* g = go->GetComponent<Graphic>();
      if (!g) {
        WarnOnce("t:" + key,
                 "clip '" + clip.name + "' animates the colour of '" + go->name + "', which has no image or text");
        continue;
      }
      switch (p[6]) {
        case 'r': g->color.r = v; continue;
        case 'g': g->color.g = v; continue;
        case 'b': g->color.b = v; continue;
        case 'a': g->color.a = v; continue;
        default: break;
      }
    } else if (p == "anchoredPosition.x" || p == "anchoredPosition.y" || p == "sizeDelta.x" || p == "sizeDelta.y") {
      RectTransform* rt = go->GetComponent<RectTransform>();
      if (!rt) {
        WarnOnce("t:" + key, "clip '" + clip.name + "' moves '" + go->name + "', which has no RectTransform");
        continue;
      }
      // Only four names get this far, so the first letter is enough to tell the two vectors apart
      // and the last one gives the axis.
      Vec2& target = p[0] == 'a' ? rt->anchoredPosition : rt->sizeDelta;
      (p.back() == 'x' ? target.x : target.y) = v;
      continue;
    }
    WarnOnce("t:" + key, "clip '" + clip.name + "' has the unknown property '" + p + "'");
  }
}

}  // namespace engine
