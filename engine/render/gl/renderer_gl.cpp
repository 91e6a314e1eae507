// The GL back end's context and frame: the function table, the offscreen frame
// targets, a frame's begin and end, and reading the frame back.
#include "engine/render/gl/renderer_gl.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/log/assert.h"
#include "engine/log/log.h"
#include "engine/render/gl/renderer_gl_backend.h"

namespace engine {

Status gl::Load(Api* api, LoadFunction load) {
  auto missing = [](const std::string& name) { return Status::Fail("OpenGL function " + name + " is not available"); };
  if (!load) return missing("(no loader)");
#define QUORL_GL_LOAD(type, name)                       \
  api->name = reinterpret_cast<type>(load("gl" #name)); \
  if (!api->name) return missing("gl" #name);
  QUORL_GL_FUNCTIONS(QUORL_GL_LOAD)
#undef QUORL_GL_LOAD
  return {};
}

namespace gl {
namespace {

std::atomic<uint64_t> g_nextRendererId{1};

bool ParseVersion(const char* text, int* major, int* minor) {
  if (!text) return false;
  const char* p = text;
  while (*p && !(*p >= '0' && *p <= '9')) ++p;  // skips "OpenGL ES "
  return std::sscanf(p, "%d.%d", major, minor) == 2;
}

}  // namespace

GlRenderer::GlRenderer(const Api& api, const GlRendererOptions& options)
    : gl_(api), options_(options), id_(g_nextRendererId.fetch_add(1)), garbage_(std::make_shared<Garbage>()) {}

GlRenderer::~GlRenderer() {
  DeleteTargets();
  white_.reset();
  black_.reset();
  CollectGarbage();
}

Status GlRenderer::Init() {
  int major = 0, minor = 0;
  const char* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
  const char* device = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
  const bool es = options_.dialect == GlslDialect::Es300;
  if (!ParseVersion(version, &major, &minor) || major * 10 + minor < (es ? 30 : 33)) {
    return Status::Fail(std::string("OpenGL ") + (es ? "ES 3.0" : "3.3") + " or newer is needed, the context offers " +
                        (version ? version : "nothing"));
  }
  Log::Info(std::string("Renderer: OpenGL ") + version + " on " + (device ? device : "an unknown device"));
  GLint maxSamples = 0;
  gl_.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::clamp(options_.msaaSamples, 0, static_cast<int>(maxSamples));
  white_ = Texture::Solid(Color::White());
  white_->name = "white";
  black_ = Texture::Solid(Color::Black());
  black_->name = "black";
  // No drain of earlier errors here: each glGetError waits for the GPU (in a browser, its whole
  // process). The frames' own check comes after errorCheckInterval frames, off the first one.
  StartBuiltinPrograms();
  return {};
}

void GlRenderer::BeginFrame(int width, int height) {
  inFrame_ = true;  // a frame a failed drawer left open is simply begun again
  CollectGarbage();
  FinishStartedPrograms();  // before the targets and draws, so the queries wait for nothing else
  stats_ = FrameStats{};
  width_ = width;
  height_ = height;
  views_.clear();
  draws_.clear();
  parts_.clear();
  drawing_ = width > 0 && height > 0 && EnsureTargets(width, height);
  damage_.BeginFrame(width, height);
}

void GlRenderer::EndFrame() {
  QUORL_ASSERT(inFrame_, "a frame ends only after it began");
  inFrame_ = false;
  bool called = false;  // any GL call this frame
  if (drawing_) {
    if (!SameBits(light_, drawnLight_)) damage_.RedrawAll();
    drawnLight_ = light_;
    const std::span<const PixelBox> damage = damage_.EndFrame();
    const GLuint target = samples_ > 0 ? msFbo_ : fbo_;
    if (!damage.empty()) {
      state_.BindFramebuffer(GL_FRAMEBUFFER, target);
      // Each box is drawn whole, as if it were the frame: boxes that overlap are simply drawn twice.
      for (const PixelBox& box : damage) RedrawBox(box);
      state_.Set(GL_SCISSOR_TEST, false);  // a blit is scissored too
    }
    // The screen gets the whole kept frame (a canvas drawn to starts blank, a swapped back buffer
    // holds nothing), resolved straight from the multisampled frame: a browser's GPU process does
    // that in one step, where a copy of a single-sampled frame costs it some ten times as much.
    if (!damage.empty() || !options_.screenKeepsImage) {
      state_.BindFramebuffer(GL_READ_FRAMEBUFFER, target);
      state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      gl_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      state_.BindFramebuffer(GL_FRAMEBUFFER, 0);
      called = true;
    }
    hasFrame_ = true;
    frameWidth_ = width_;
    frameHeight_ = height_;
  }
  // Only after a frame that called GL: a still frame makes no call, this one neither.
  const bool check = called && ++frameCount_ % static_cast<uint64_t>(std::max(1, options_.errorCheckInterval)) == 0;
  for (GLenum e = check ? gl_.GetError() : GL_NO_ERROR; e != GL_NO_ERROR; e = gl_.GetError())
    if (warnedErrors_.insert(e).second) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%04X", e);
      Log::Warning(std::string("OpenGL error ") + code + " during a frame");
    }
  batcher_.EndFrame();
  lastStats_ = stats_;
  draws_.clear();  // drop the frame's references to meshes and materials
}

Status GlRenderer::ReadFrame(Texture* out) {
  if (!hasFrame_) return Status::Fail("no frame has been drawn yet");
  out->Reinitialize(frameWidth_, frameHeight_, TextureFormat::RGBA32);
  if (samples_ > 0) {  // the frame is resolved only when it is read
    state_.Set(GL_SCISSOR_TEST, false);
    state_.BindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    state_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    gl_.BlitFramebuffer(0, 0, frameWidth_, frameHeight_, 0, 0, frameWidth_, frameHeight_, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
  }
  state_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.ReadPixels(0, 0, frameWidth_, frameHeight_, GL_RGBA, GL_UNSIGNED_BYTE, out->EditData().data());
  state_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // What the screen shows is opaque, whatever alpha the blending left behind.
  auto& px = out->EditData();
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  out->Apply();
  return {};
}

void GlRenderer::CollectGarbage() {
  Garbage& g = *garbage_;
  state_.Deleted(g.textures, g.vertexArrays, g.buffers);
  if (!g.programs.empty()) state_.Forget();  // a deleted program's name may come back
  if (!g.buffers.empty()) gl_.DeleteBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
  if (!g.vertexArrays.empty())
    gl_.DeleteVertexArrays(static_cast<GLsizei>(g.vertexArrays.size()), g.vertexArrays.data());
  if (!g.textures.empty()) gl_.DeleteTextures(static_cast<GLsizei>(g.textures.size()), g.textures.data());
  for (GLuint p : g.programs) gl_.DeleteProgram(p);
  g = Garbage{};
}

GLuint GlRenderer::MakeRenderbuffer(int samples, GLenum format, int w, int h) {
  GLuint rb = 0;
  gl_.GenRenderbuffers(1, &rb);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, rb);
  gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
  return rb;
}

bool GlRenderer::MakeFramebuffer(GLuint* fbo, GLuint color, GLuint depth) {
  gl_.GenFramebuffers(1, fbo);
  state_.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  if (depth) gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    // The status query waits for the GPU (some 50 ms in a browser at start). RGBA8 and
    // DEPTH24_STENCIL8 at up to GL_MAX_SAMPLES are renderable wherever GL 3.3 or ES 3.0 is, so only
    // the first frame target of a renderer is asked, and only then in debug builds.
#if defined(NDEBUG)
  return true;
#else
  if (checkedTargets_) return true;
  checkedTargets_ = true;
  return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
#endif
}

void GlRenderer::DeleteTargets() {
  GLuint fbos[] = {msFbo_, fbo_};
  GLuint rbs[] = {msColor_, msDepth_, color_, depth_};
  state_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_.DeleteFramebuffers(2, fbos);
  gl_.DeleteRenderbuffers(4, rbs);
  msFbo_ = fbo_ = msColor_ = msDepth_ = color_ = depth_ = 0;
  targetWidth_ = targetHeight_ = 0;
}

bool GlRenderer::EnsureTargets(int w, int h) {
  if (w == targetWidth_ && h == targetHeight_ && fbo_) return true;
  DeleteTargets();
  hasFrame_ = false;
  if (samples_ > 0) {
    msColor_ = MakeRenderbuffer(samples_, GL_RGBA8, w, h);
    msDepth_ = MakeRenderbuffer(samples_, GL_DEPTH24_STENCIL8, w, h);
    if (!MakeFramebuffer(&msFbo_, msColor_, msDepth_)) {
      Log::Warning("Multisampled frame not available; drawing without multisampling");
      DeleteTargets();
      samples_ = 0;
    }
  }
  color_ = MakeRenderbuffer(0, GL_RGBA8, w, h);
  if (samples_ == 0) depth_ = MakeRenderbuffer(0, GL_DEPTH24_STENCIL8, w, h);
  if (!MakeFramebuffer(&fbo_, color_, depth_)) {
    if (!warnedTargets_) Log::Warning("Cannot make the offscreen frame; nothing is drawn");
    warnedTargets_ = true;
    DeleteTargets();
    return false;
  }
  targetWidth_ = w;
  targetHeight_ = h;
  damage_.RedrawAll();  // the new targets hold nothing yet
  boxMark_ = 255;       // nor a known stencil
  return true;
}

}  // namespace gl

namespace {
std::atomic<int> g_tablesLoaded{0};
}  // namespace

std::string GlslHeader(GlslDialect dialect) {
  if (dialect == GlslDialect::Es300) return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  return "#version 330 core\n";
}

int GlFunctionTablesLoaded() { return g_tablesLoaded.load(); }

Result<std::unique_ptr<Renderer>> CreateGlRenderer(GlLoadFunction load, const GlRendererOptions& options) {
  gl::Api api;
  ++g_tablesLoaded;
  if (Status loaded = gl::Load(&api, load); !loaded) return loaded;
  auto renderer = std::make_unique<gl::GlRenderer>(api, options);
  if (Status ready = renderer->Init(); !ready) return ready;
  return std::unique_ptr<Renderer>(std::move(renderer));
}

}  // namespace engine
