// The profiler's samples on screen: the last finished frame's markers as text in
// the top-left corner, over everything else. Off by default.
#pragma once

namespace engine::ProfilerOverlay {
void SetVisible(bool visible);
bool visible();
}  // namespace engine::ProfilerOverlay
