// Profiling markers: scoped begin and end around a piece of a frame. The samples of
// each marker are summed per frame; the last finished frame can be read, logged or
// shown on screen (engine/ui/profiler_overlay.h, off by default).
//
//   static engine::ProfilerMarker s_marker("DrawParticles");
//   { auto scope = s_marker.Auto(); ... }
#pragma once

#include <span>
#include <string>
#include <vector>

namespace engine {

class ProfilerMarker {
 public:
  explicit ProfilerMarker(std::string name);
  void Begin();
  void End();  // ends the innermost Begin of this marker; an End without Begin is ignored

  class Scope {
   public:
    explicit Scope(ProfilerMarker& m) : marker_(&m) { m.Begin(); }
    ~Scope() { marker_->End(); }  // also when an error leaves the scope
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ProfilerMarker* marker_;
  };
  Scope Auto() { return Scope(*this); }

  const std::string& name() const { return name_; }
  int index() const { return index_; }

 private:
  std::string name_;
  int index_;
};

struct ProfilerSample {
  std::string name;
  double milliseconds = 0;
  int calls = 0;
};

namespace Profiler {
// The last finished frame's samples, one per marker that ran in it, in marker order.
std::span<const ProfilerSample> LastFrame();
// Closes the frame's samples (the main loop calls it once per frame).
void EndFrame();
}  // namespace Profiler

}  // namespace engine
