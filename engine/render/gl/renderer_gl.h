// The OpenGL back end (3.3 core on the desktop; the same code runs on OpenGL ES
// 3.0). It draws into an offscreen frame (multisampled when it can), shows it on
// EndFrame and keeps it readable for screenshots. The frame is kept from one frame to the
// next: only the box where the draws changed is drawn again (see frame_damage.h).
#pragma once

#include <memory>
#include <string>

#include "engine/render/renderer.h"

namespace engine {

enum class GlslDialect { Core330, Es300 };

using GlProc = void (*)();
using GlLoadFunction = GlProc (*)(const char* name);  // glfwGetProcAddress fits

struct GlRendererOptions {
  GlslDialect dialect = GlslDialect::Core330;
  int msaaSamples = 4;  // 0 turns multisampling off
  // Frames between error checks: in a browser each check waits for the GPU process.
  int errorCheckInterval = 1;
  // The screen shows its last image until it is drawn to again (a browser's canvas): a frame in
  // which nothing changed makes no GL call at all. Otherwise (a window's swapped back buffer
  // holds nothing) the kept frame is shown on every frame.
  bool screenKeepsImage = false;
};

// The context must be current on this thread, and stay alive until the renderer is
// destroyed. Null with a reason when a function is missing or the frame cannot be made.
Result<std::unique_ptr<Renderer>> CreateGlRenderer(GlLoadFunction load, const GlRendererOptions& options);

// The lines put in front of every shader stage for the dialect.
std::string GlslHeader(GlslDialect dialect);

// How many times a GL function table was loaded in this process (0 in headless runs).
int GlFunctionTablesLoaded();

}  // namespace engine
