/*
 * Draws frames with OpenGL into renderbuffers it owns, then copies the finished picture to the
 * default framebuffer. CreateGlRenderer fills the function table and checks the context version;
 * after that a frame is BeginFrame, DrawView for each view, then EndFrame. Programs, meshes and
 * textures are built on first use and stored on the shader, mesh or texture they serve, tagged
 * with the id of the renderer that made them. When such a resource is destroyed, its GL names go
 * to a shared Garbage list, which BeginFrame and the renderer's destructor empty.
 */
#include "engine/render/renderer_gl.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/gl_api.h"

namespace engine {

// Stops at the first function the loader cannot supply and leaves the later entries untouched, so
// the table is usable only when this returns true. The missing pointer may be null.
bool gl::Load(Api* api, LoadFunction load, std::string* missing) {
  if (!load) {
    if (missing) *missing = "(no loader)";
    return false;
  }
// The list macro expands this once per function: for Clear it looks up "glClear" and stores the
// result in api->Clear.
#define QUORL_GL_LOAD(type, name)                                      \
  api->name = reinterpret_cast<type>(load("gl" #name));                \
  if (!api->name) {                                                    \
    if (missing) *missing = "gl" #name;                                \
    return false;                                                      \
  }
  QUORL_GL_FUNCTIONS(QUORL_GL_LOAD)
#undef QUORL_GL_LOAD
  return true;
}

namespace {

std::atomic<int> g_tablesLoaded{0};
// Ids start at 1, so a resource still holding the default owner 0 matches no renderer. Unlike an
// address, an id is not taken over by a renderer created after another was destroyed.
std::atomic<uint64_t> g_nextRendererId{1};

// These numbers are the attribute indices given to GL. Nothing here calls glBindAttribLocation, so
// vertex shaders have to declare the same locations themselves.
enum Attribute { kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kUv2 = 4, kAttributeCount = 5 };
// What a shader reads for an attribute the mesh does not have.
constexpr float kAttributeDefaults[kAttributeCount][4] = {
    {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}};

// GPU objects whose CPU owners are gone, deleted at the start of the next frame
// while the context is current.
struct Garbage {
  // The lists have no lock, so whatever owns GL resources must be destroyed on the thread that
  // renders.
  std::vector<GLuint> buffers, vertexArrays, textures, programs;
};

struct GlResource : GpuResource {
  // Tells which renderer made the GL names; Resource refuses a resource whose owner is another
  // renderer.
  uint64_t owner = 0;
  // Weak because meshes, textures and shaders can outlive the renderer: once it is gone, lock()
  // fails and the destructors below have nothing to do.
  std::weak_ptr<Garbage> garbage;
};

struct GlMesh final : GlResource {
  GLuint vao = 0, vbo = 0, ebo = 0;
  // Starts at the largest value so that the first comparison with the mesh's version differs and
  // triggers the upload.
  uint64_t version = ~uint64_t{0};
  // Allocated sizes, not used sizes: the buffers of a dynamic mesh can have spare room at the end.
  size_t vboBytes = 0, eboBytes = 0;
  // Which attributes the last upload contained; Draw supplies a constant for the others.
  bool has[kAttributeCount] = {};
  GLsizei indexCount = 0, vertexCount = 0;
  ~GlMesh() override {
    if (auto g = garbage.lock()) {
      g->buffers.insert(g->buffers.end(), {vbo, ebo});
      g->vertexArrays.push_back(vao);
    }
  }
};

struct GlTexture final : GlResource {
  GLuint id = 0;
  uint64_t version = ~uint64_t{0};
  // False until the sampling parameters have been sent once, since the initial filter and wrap
  // values could match the texture's while GL still has its own defaults.
  bool paramsSet = false;
  FilterMode filter = FilterMode::Bilinear;
  WrapMode wrap = WrapMode::Repeat;
  ~GlTexture() override {
    if (auto g = garbage.lock()) g->textures.push_back(id);
  }
};

// An active uniform that Draw does not set itself; BindMaterial fills it from the material by
// name.
struct MaterialUniform {
  std::string name;
  std::string textureOfST;  // "_MainTex" for "_MainTex_ST"
  GLenum type = 0;
  GLint location = -1;
  int unit = 0;
  // Chooses black_ instead of white_ when the material has no texture for this sampler.
  bool blackDefault = false;
};

struct GlProgram final : GlResource {
  GLuint id = 0;
  // A failure is remembered too: the shader keeps this object with ok false, so it is not compiled
  // and warned about again at every draw.
  bool ok = false;
  // Stays -1 when the linked program has no such uniform. The glUniform calls silently ignore
  // location -1, so most of these are set without a check.
  GLint model = -1, view = -1, proj = -1, normalMatrix = -1, lightDir = -1, lightColor = -1, ambient = -1;
  std::vector<MaterialUniform> material;
  ~GlProgram() override {
    if (auto g = garbage.lock()) g->programs.push_back(id);
  }
};

// Reads the first number pair in the text: "OpenGL ES 3.2" gives 3 and 2. Returns false for null
// or when no "digits.digits" follows the first digit.
bool ParseVersion(const char* text, int* major, int* minor) {
  if (!text) return false;
  const char* p = text;
  while (*p && !(*p >= '0' && *p <= '9')) ++p;  // skips "OpenGL ES "
  return std::sscanf(p, "%d.%d", major, minor) == 2;
}

class GlRenderer final : public Renderer {
 public:
  GlRenderer(const gl::Api& api, const GlRendererOptions& options)
      : gl_(api), options_(options), id_(g_nextRendererId.fetch_add(1)), garbage_(std::make_shared<Garbage>()) {}

  // The context must still be current here. The two textures are released before CollectGarbage
  // because their destructors put GL names on the list it empties.
  ~GlRenderer() override {
    DeleteTargets();
    white_.reset();
    black_.reset();
    CollectGarbage();
  }

  bool Init(std::string* error) {
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
    const char* device = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    const bool es = options_.dialect == GlslDialect::Es300;
    // Version 3.2 becomes 32, which passes for ES (30) but is refused for desktop GL (33).
    if (!ParseVersion(version, &major, &minor) || major * 10 + minor < (es ? 30 : 33)) {
      if (error)
        *error = std::string("OpenGL ") + (es ? "ES 3.0" : "3.3") + " or newer is needed, the context offers " +
                 (version ? version : "nothing");
      return false;
    }
    Log::Info(std::string("Renderer: OpenGL ") + version + " on " + (device ? device : "an unknown device"));
    GLint maxSamples = 0;
    gl_.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A negative request becomes 0, and a request of 8 where the context allows 4 becomes 4.
    samples_ = std::clamp(options_.msaaSamples, 0, static_cast<int>(maxSamples));
    white_ = Texture::Solid(Color::White());
    white_->name = "white";
    black_ = Texture::Solid(Color::Black());
    black_->name = "black";
    // Empties the error queue, so errors raised before this point are not reported as errors of
    // the first frame.
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    return true;
  }

  const char* name() const override { return "opengl"; }
  bool usesGpu() const override { return true; }

  void BeginFrame(int width, int height) override {
    CollectGarbage();
    stats_ = FrameStats{};
    width_ = width;
    height_ = height;
    // Without a positive size or usable targets, drawing_ is false: DrawView then only gathers
    // statistics and EndFrame presents nothing.
    drawing_ = width > 0 && height > 0 && EnsureTargets(width, height);
    // samples_ is read after EnsureTargets, which may have dropped it to 0. The bind is needed
    // even after a rebuild, because fbo_ is the last one bound there.
    if (drawing_) gl_.BindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? msFbo_ : fbo_);
  }

  void DrawView(const RenderView& view, std::span<const DrawItem> items) override {
    ++stats_.views;
    // Runs before the drawing_ test so that the statistics are filled even in a frame that cannot
    // be drawn.
    const std::span<const DrawItem* const> draws = SelectDraws(view, items, &stats_);
    if (!drawing_) return;
    // The viewport is in fractions of the frame; adding 0.5 before the cast rounds to the nearest
    // pixel, so 0.3 of 641 is 192.3 and becomes 192.
    const GLint x = static_cast<GLint>(view.viewport.x * static_cast<float>(width_) + 0.5f);
    const GLint y = static_cast<GLint>(view.viewport.y * static_cast<float>(height_) + 0.5f);
    const GLsizei w = static_cast<GLsizei>(view.viewport.width * static_cast<float>(width_) + 0.5f);
    const GLsizei h = static_cast<GLsizei>(view.viewport.height * static_cast<float>(height_) + 0.5f);
    if (w <= 0 || h <= 0) return;
    gl_.Viewport(x, y, w, h);
    // glClear ignores the viewport, so the scissor keeps it inside this view and leaves other
    // views alone. It does obey the write masks, and the previous draw may have left depth writes
    // off, which would make the depth clear do nothing.
    if (view.clearColor || view.clearDepth) {
      gl_.Enable(GL_SCISSOR_TEST);
      gl_.Scissor(x, y, w, h);
      gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      gl_.DepthMask(GL_TRUE);
      gl_.ClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
      gl_.Clear((view.clearColor ? GL_COLOR_BUFFER_BIT : 0u) | (view.clearDepth ? GL_DEPTH_BUFFER_BIT : 0u));
      gl_.Disable(GL_SCISSOR_TEST);
    }
    for (const DrawItem* item : draws) Draw(*item, view);
    // Leaves no mesh's vertex array bound, so a later element buffer bind cannot change the last
    // one drawn.
    gl_.BindVertexArray(0);
  }

  void EndFrame() override {
    if (drawing_) {
      // Resolves the samples into fbo_ first. ReadFrame reads that single-sampled copy, and both
      // rectangles have equal size because a multisampled blit cannot scale.
      if (samples_ > 0) {
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        gl_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      }
      gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
      gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      gl_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
      hasFrame_ = true;
      // Kept apart from width_ and height_, which the next BeginFrame overwrites even when it
      // draws nothing; ReadFrame needs the size of the picture that fbo_ holds.
      frameWidth_ = width_;
      frameHeight_ = height_;
    }
    // With an interval of 3, frames 0, 3 and 6 are checked. The max keeps an interval of 0 from
    // dividing by zero.
    const bool check = frameCount_++ % static_cast<uint64_t>(std::max(1, options_.errorCheckInterval)) == 0;
    // GL can hold several errors, so the loop runs until none is left. Each code is logged once in
    // the renderer's lifetime, not in every frame.
    for (GLenum e = check ? gl_.GetError() : GL_NO_ERROR; e != GL_NO_ERROR; e = gl_.GetError())
      if (warnedErrors_.insert(e).second) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", e);
        Log::Warning(std::string("OpenGL error ") + code + " during a frame");
      }
    lastStats_ = stats_;
  }

  bool ReadFrame(Texture* out, std::string* error) override {
    if (!hasFrame_) {
      if (error) *error = "no frame has been drawn yet";
      return false;
    }
    out->Reinitialize(frameWidth_, frameHeight_, TextureFormat::RGBA32);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows arrive bottom row first, as GL stores them. Reinitialize has to come before this, since
    // the call writes width * height * 4 bytes into the texture's data.
    gl_.ReadPixels(0, 0, frameWidth_, frameHeight_, GL_RGBA, GL_UNSIGNED_BYTE, out->EditData().data());
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // What the screen shows is opaque, whatever alpha the blending left behind.
    auto& px = out->EditData();
    // Alpha is the fourth byte of each pixel: indices 3, 7, 11 and so on.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    out->Apply();
    return true;
  }

  // The first call for a shader compiles and links it, so this needs the current context and can
  // change the program in use.
  bool IsShaderSupported(const Shader& shader) override {
    const GlProgram* program = ProgramFor(shader);
    return program && program->ok;
  }

 private:
  // Returns the stored resource if it has the right type and belongs to this renderer. Null covers
  // nothing stored, another type and another renderer's object; the callers then build a new one.
  template <typename T>
  T* Resource(GpuResource* current) {
    auto* r = dynamic_cast<T*>(current);
    return r && r->owner == id_ ? r : nullptr;
  }
  // GL resources must be made through here: without owner they would never be found again, and
  // without garbage their GL names would not be deleted.
  template <typename T>
  std::unique_ptr<T> NewResource() {
    auto r = std::make_unique<T>();
    r->owner = id_;
    r->garbage = garbage_;
    return r;
  }

  // Needs the current context. Names of 0, left by a program that never got as far as being
  // created, are ignored by GL.
  void CollectGarbage() {
    Garbage& g = *garbage_;
    if (!g.buffers.empty()) gl_.DeleteBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
    if (!g.vertexArrays.empty())
      gl_.DeleteVertexArrays(static_cast<GLsizei>(g.vertexArrays.size()), g.vertexArrays.data());
    if (!g.textures.empty()) gl_.DeleteTextures(static_cast<GLsizei>(g.textures.size()), g.textures.data());
    for (GLuint p : g.programs) gl_.DeleteProgram(p);
    g = Garbage{};
  }

  // --- frame targets ---------------------------------------------------------------

  GLuint MakeRenderbuffer(int samples, GLenum format, int w, int h) {
    GLuint rb = 0;
    gl_.GenRenderbuffers(1, &rb);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, rb);
    // A sample count of 0 gives ordinary single-sampled storage, so one call serves both kinds of
    // target.
    gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    return rb;
  }

  // Leaves the new framebuffer bound. On failure *fbo still holds a name, which the caller frees
  // through DeleteTargets.
  bool MakeFramebuffer(GLuint* fbo, GLuint color, GLuint depth) {
    gl_.GenFramebuffers(1, fbo);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // Depth is 0 for the resolve target, which receives colour by a blit and is never drawn into.
    if (depth) gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // Can be called with some or all targets missing, because GL ignores the name 0 when deleting.
  // Zeroing the size makes the next EnsureTargets build again.
  void DeleteTargets() {
    GLuint fbos[] = {msFbo_, fbo_};
    GLuint rbs[] = {msColor_, msDepth_, color_, depth_};
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.DeleteFramebuffers(2, fbos);
    gl_.DeleteRenderbuffers(4, rbs);
    msFbo_ = fbo_ = msColor_ = msDepth_ = color_ = depth_ = 0;
    targetWidth_ = targetHeight_ = 0;
  }

  bool EnsureTargets(int w, int h) {
    if (w == targetWidth_ && h == targetHeight_ && fbo_) return true;
    DeleteTargets();
    // The old picture went with the old targets, so ReadFrame has to refuse until a frame is
    // finished at the new size.
    hasFrame_ = false;
    if (samples_ > 0) {
      msColor_ = MakeRenderbuffer(samples_, GL_RGBA8, w, h);
      msDepth_ = MakeRenderbuffer(samples_, GL_DEPTH24_STENCIL8, w, h);
      if (!MakeFramebuffer(&msFbo_, msColor_, msDepth_)) {
        Log::Warning("Multisampled frame not available; drawing without multisampling");
        DeleteTargets();
        // Stays 0 for the rest of the renderer's life, so later resizes do not try multisampling
        // again. The code below then builds a single-sampled target in the same call.
        samples_ = 0;
      }
    }
    color_ = MakeRenderbuffer(0, GL_RGBA8, w, h);
    // With multisampling, the depth buffer belongs to msFbo_. This test must follow the fallback
    // above, or the single-sampled frame would have no depth.
    if (samples_ == 0) depth_ = MakeRenderbuffer(0, GL_DEPTH24_STENCIL8, w, h);
    if (!MakeFramebuffer(&fbo_, color_, depth_)) {
      if (!warnedTargets_) Log::Warning("Cannot make the offscreen frame; nothing is drawn");
      // Each BeginFrame with a usable size tries again after a failure; the flag limits the
      // warning to the first one.
      warnedTargets_ = true;
      DeleteTargets();
      return false;
    }
    targetWidth_ = w;
    targetHeight_ = h;
    return true;
  }

  // --- programs -----------------------------------------------------------------------

  GLuint CompileStage(GLenum stage, const std::string& source, std::string* log) {
    const std::string header = GlslHeader(options_.dialect);
    // GLSL wants the version line before anything else, so the header goes first and shader
    // sources must not carry their own. Null lengths tell GL that both strings end in a zero byte.
    const char* parts[2] = {header.c_str(), source.c_str()};
    GLuint s = gl_.CreateShader(stage);
    gl_.ShaderSource(s, 2, parts, nullptr);
    gl_.CompileShader(s);
    GLint ok = 0;
    gl_.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char text[2048] = {};
      gl_.GetShaderInfoLog(s, sizeof text, nullptr, text);
      *log = std::string(stage == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") + text;
      gl_.DeleteShader(s);
      return 0;
    }
    return s;
  }

  // Returns the shader's program for this renderer, building it on the first request. A failed
  // build also returns an object, so callers must test ok before drawing.
  GlProgram* ProgramFor(const Shader& shader) {
    if (auto* p = Resource<GlProgram>(shader.gpu())) return p;
    auto program = NewResource<GlProgram>();
    GlProgram* p = program.get();
    // The shader takes ownership before compilation starts, so the raw pointer p is used from here
    // on and failed builds are stored as well.
    shader.SetGpu(std::move(program));
    std::string log;
    GLuint vs = CompileStage(GL_VERTEX_SHADER, shader.vertexSource(), &log);
    // The fragment stage is skipped when the vertex stage failed, so the log keeps the vertex
    // error.
    GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, shader.fragmentSource(), &log) : 0;
    if (vs && fs) {
      p->id = gl_.CreateProgram();
      gl_.AttachShader(p->id, vs);
      gl_.AttachShader(p->id, fs);
      gl_.LinkProgram(p->id);
      GLint linked = 0;
      gl_.GetProgramiv(p->id, GL_LINK_STATUS, &linked);
      if (!linked) {
        char text[2048] = {};
        gl_.GetProgramInfoLog(p->id, sizeof text, nullptr, text);
        log = std::string("link: ") + text;
      }
      p->ok = linked != 0;
    }
    // A linked program no longer needs its shader objects: GL only marks attached ones and frees
    // them with the program. After a failure this releases whichever stage did compile.
    if (vs) gl_.DeleteShader(vs);
    if (fs) gl_.DeleteShader(fs);
    if (!p->ok) {
      Log::Warning("Shader '" + shader.name() + "' does not compile here: " + log);
      return p;
    }
    IntrospectUniforms(shader, p);
    return p;
  }

  // Sorts the active uniforms into the fixed ones that Draw sets and the list for the material.
  // Uniforms the GLSL compiler removed as unused are not reported, so they cost nothing per draw.
  void IntrospectUniforms(const Shader& shader, GlProgram* p) {
    // glUniform1i below writes to the program in use, so this one has to be current.
    gl_.UseProgram(p->id);
    GLint count = 0;
    gl_.GetProgramiv(p->id, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
      char nameBuffer[128] = {};
      GLsizei length = 0;
      GLint size = 0;
      GLenum type = 0;
      gl_.GetActiveUniform(p->id, static_cast<GLuint>(i), sizeof nameBuffer, &length, &size, &type, nameBuffer);
      const std::string uniformName(nameBuffer, static_cast<size_t>(length));
      const GLint location = gl_.GetUniformLocation(p->id, nameBuffer);
      if (uniformName == "u_Model") p->model = location;
      else if (uniformName == "u_View") p->view = location;
      else if (uniformName == "u_Proj") p->proj = location;
      else if (uniformName == "u_NormalMatrix") p->normalMatrix = location;
      else if (uniformName == "u_LightDir") p->lightDir = location;
      else if (uniformName == "u_LightColor") p->lightColor = location;
      else if (uniformName == "u_Ambient") p->ambient = location;
      else {
        MaterialUniform u;
        u.name = uniformName;
        u.type = type;
        u.location = location;
        if (type == GL_FLOAT_VEC4 && uniformName.size() > 3 && uniformName.ends_with("_ST"))
          u.textureOfST = uniformName.substr(0, uniformName.size() - 3);
        if (type == GL_SAMPLER_2D) {
          u.unit = unit++;
          // Sampler units are stored in the program, so setting them once is enough. Two samplers
          // get units 0 and 1, and BindMaterial binds their textures to the same units.
          gl_.Uniform1i(location, u.unit);
          const ShaderProperty* prop = shader.FindProperty(uniformName);
          u.blackDefault = prop && prop->blackTexture;
        }
        p->material.push_back(std::move(u));
      }
    }
  }

  // --- meshes and textures -------------------------------------------------------------

  template <typename T>
  void PutSection(const std::vector<T>& data, size_t* offset, int attribute, int components, GlMesh* m) {
    m->has[attribute] = !data.empty();
    if (data.empty()) {
      // The vertex array may still have this attribute enabled from an earlier upload, which would
      // make draws read stale offsets.
      gl_.DisableVertexAttribArray(static_cast<GLuint>(attribute));
      return;
    }
    const size_t bytes = data.size() * sizeof(T);
    gl_.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(*offset), static_cast<GLsizeiptr>(bytes), data.data());
    gl_.EnableVertexAttribArray(static_cast<GLuint>(attribute));
    // Repeated at every upload because the offsets move whenever the vertex count or the set of
    // attributes changes.
    gl_.VertexAttribPointer(static_cast<GLuint>(attribute), components, GL_FLOAT, GL_FALSE, 0,
                            reinterpret_cast<const void*>(*offset));
    *offset += bytes;
  }

  GlMesh* MeshFor(const Mesh& mesh) {
    GlMesh* m = Resource<GlMesh>(mesh.gpu());
    if (!m) {
      auto fresh = NewResource<GlMesh>();
      gl_.GenVertexArrays(1, &fresh->vao);
      gl_.GenBuffers(1, &fresh->vbo);
      gl_.GenBuffers(1, &fresh->ebo);
      m = fresh.get();
      mesh.SetGpu(std::move(fresh));
    }
    // Mesh edits reach the GPU only through a changed version; an equal one means the buffers are
    // current.
    if (m->version == mesh.version()) return m;
    m->version = mesh.version();
    const size_t n = mesh.positions().size();
    const size_t bytes = n * sizeof(Vec3) + mesh.normals().size() * sizeof(Vec3) + mesh.uvs().size() * sizeof(Vec2) +
                         mesh.colors().size() * sizeof(Color) + mesh.uv2().size() * sizeof(Vec4);
    const GLenum usage = mesh.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    gl_.BindVertexArray(m->vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, m->vbo);
    // A dynamic mesh needing 1000 bytes gets 1500, so growing to 1400 later reuses the buffer. A
    // static mesh gets exact storage at each upload.
    if (bytes > m->vboBytes || !mesh.dynamic) {
      // Dynamic meshes grow with headroom so a rope that lengthens does not reallocate each frame.
      m->vboBytes = mesh.dynamic ? bytes + bytes / 2 : bytes;
      gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vboBytes), nullptr, usage);
    }
    size_t offset = 0;
    PutSection(mesh.positions(), &offset, kPosition, 3, m);
    PutSection(mesh.normals(), &offset, kNormal, 3, m);
    PutSection(mesh.uvs(), &offset, kUv, 2, m);
    PutSection(mesh.colors(), &offset, kColor, 4, m);
    PutSection(mesh.uv2(), &offset, kUv2, 4, m);
    // The element buffer binding is part of the vertex array's state, so this must happen while
    // m->vao is bound; Draw then gets the indices by binding the vertex array alone.
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ebo);
    const size_t indexBytes = mesh.indices().size() * sizeof(uint32_t);
    if (indexBytes > m->eboBytes || !mesh.dynamic) {
      m->eboBytes = mesh.dynamic ? indexBytes + indexBytes / 2 : indexBytes;
      gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->eboBytes), nullptr, usage);
    }
    if (indexBytes)
      gl_.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), mesh.indices().data());
    m->indexCount = static_cast<GLsizei>(mesh.indices().size());
    m->vertexCount = static_cast<GLsizei>(n);
    gl_.BindVertexArray(0);
    return m;
  }

  // Binds the texture to the active unit, so the caller selects the unit first. Pixels and
  // sampling parameters are sent separately: changing the filter does not upload the image again.
  GlTexture* TextureFor(Texture& texture) {
    GlTexture* t = Resource<GlTexture>(texture.gpu());
    if (!t) {
      auto fresh = NewResource<GlTexture>();
      gl_.GenTextures(1, &fresh->id);
      t = fresh.get();
      texture.SetGpu(std::move(fresh));
    }
    gl_.BindTexture(GL_TEXTURE_2D, t->id);
    const bool mips = texture.mipChain();
    if (t->version != texture.version()) {
      t->version = texture.version();
      GLenum internal = GL_RGBA8, format = GL_RGBA;
      if (texture.format() == TextureFormat::RGB24) internal = GL_RGB8, format = GL_RGB;
      if (texture.format() == TextureFormat::Alpha8) internal = GL_R8, format = GL_RED;
      const size_t expected = static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) *
                              static_cast<size_t>(texture.channels());
      // If the data is shorter than the size and format demand, GL gets null and allocates storage
      // with undefined contents instead of reading past the end.
      const void* pixels = texture.data().size() >= expected ? texture.data().data() : nullptr;
      // WebGL 2 has no texture swizzle: there (and in the ES dialect that stands in for it)
      // an alpha texture goes up as white with that alpha.
      const bool swizzle = options_.dialect != GlslDialect::Es300;
      std::vector<uint8_t> whiteWithAlpha;
      if (texture.format() == TextureFormat::Alpha8 && !swizzle) {
        internal = GL_RGBA8, format = GL_RGBA;
        if (pixels) {
          // Alpha bytes 10 and 200 become 255,255,255,10 and 255,255,255,200.
          whiteWithAlpha.resize(expected * 4, 255);
          for (size_t i = 0; i < expected; ++i) whiteWithAlpha[i * 4 + 3] = texture.data()[i];
          pixels = whiteWithAlpha.data();
        }
      }
      // By default GL expects rows padded to 4 bytes. A row of three RGB pixels is 9 bytes here,
      // not 12, and would shear the image.
      gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl_.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), texture.width(), texture.height(), 0, format,
                     GL_UNSIGNED_BYTE, pixels);
      if (texture.format() == TextureFormat::Alpha8 && swizzle) {
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
      }
      if (mips) gl_.GenerateMipmap(GL_TEXTURE_2D);
      if (pixels) texture.ReleasePixels();  // only drops pixels marked non-readable
      // The min filter depends on mips, which the check below does not compare, so an upload
      // forces the parameters to be sent again.
      t->paramsSet = false;
    }
    if (!t->paramsSet || t->filter != texture.filterMode || t->wrap != texture.wrapMode) {
      t->paramsSet = true;
      t->filter = texture.filterMode;
      t->wrap = texture.wrapMode;
      const bool linear = texture.filterMode == FilterMode::Bilinear;
      const GLint mag = linear ? GL_LINEAR : GL_NEAREST;
      // A mipmap filter on a texture without its mip levels would make it incomplete and sample as
      // black, so plain filters are used then.
      const GLint min = mips ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
      const GLint wrap = texture.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    return t;
  }

  // --- drawing ----------------------------------------------------------------------------

  void ApplyState(const ShaderState& s) {
    switch (s.blend) {
      case BlendMode::Opaque: gl_.Disable(GL_BLEND); break;
      case BlendMode::Alpha:
        gl_.Enable(GL_BLEND);
        // Alpha has its own factors so coverage accumulates: 0.5 drawn over 1 gives 0.5 + 1 * 0.5
        // = 1, where the colour factors would give 0.75.
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        gl_.Enable(GL_BLEND);
        // Adds colour scaled by source alpha and leaves the alpha already in the frame unchanged.
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
    if (s.cull == CullMode::Back) {
      gl_.Enable(GL_CULL_FACE);
      gl_.CullFace(GL_BACK);
    } else {
      gl_.Disable(GL_CULL_FACE);
    }
    if (s.depthTest) {
      gl_.Enable(GL_DEPTH_TEST);
      gl_.DepthFunc(GL_LEQUAL);
    } else {
      gl_.Disable(GL_DEPTH_TEST);
    }
    gl_.DepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  }

  // The program must already be in use, since the uniform calls act on the current one.
  void BindMaterial(const GlProgram& p, const Material& material) {
    for (const MaterialUniform& u : p.material) {
      switch (u.type) {
        case GL_FLOAT: gl_.Uniform1f(u.location, material.GetFloat(u.name)); break;
        // Materials supply integers as floats, and the cast cuts the fraction off: 2.9 becomes 2.
        case GL_INT: gl_.Uniform1i(u.location, static_cast<GLint>(material.GetFloat(u.name))); break;
        case GL_FLOAT_VEC3: {
          Color c = material.GetColor(u.name);
          gl_.Uniform3f(u.location, c.r, c.g, c.b);
          break;
        }
        case GL_FLOAT_VEC4:
          if (!u.textureOfST.empty()) {
            Vec2 scale = material.GetTextureScale(u.textureOfST), offset = material.GetTextureOffset(u.textureOfST);
            gl_.Uniform4f(u.location, scale.x, scale.y, offset.x, offset.y);
          } else {
            Color c = material.GetColor(u.name);
            gl_.Uniform4f(u.location, c.r, c.g, c.b, c.a);
          }
          break;
        case GL_SAMPLER_2D: {
          std::shared_ptr<Texture> tex = material.GetTexture(u.name);
          // The local shared pointer keeps the texture alive while the reference to it is used.
          Texture& use = tex ? *tex : (u.blackDefault ? *black_ : *white_);
          gl_.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
          TextureFor(use);
          break;
        }
        default: break;
      }
    }
    // Back to unit 0, so the next texture bind does not land on the last sampler's unit.
    gl_.ActiveTexture(GL_TEXTURE0);
  }

  void Draw(const DrawItem& item, const RenderView& view) {
    const Material& material = *item.material;
    const Shader& shader = *material.shader();
    GlProgram* p = ProgramFor(shader);
    if (!p || !p->ok) {
      // SelectDraws has already counted this item as drawn, so its call and triangles are taken
      // back and it is counted as skipped.
      --stats_.drawCalls;
      stats_.triangles -= item.mesh->triangleCount();
      ++stats_.skipped;
      return;
    }
    // Comes before the vertex array is bound below, because an upload ends with no vertex array
    // bound. In the same way UseProgram follows ProgramFor, which may have switched programs.
    GlMesh* m = MeshFor(*item.mesh);
    gl_.UseProgram(p->id);
    ApplyState(shader.state());
    gl_.UniformMatrix4fv(p->model, 1, GL_FALSE, item.matrix.m);
    gl_.UniformMatrix4fv(p->view, 1, GL_FALSE, view.view.m);
    gl_.UniformMatrix4fv(p->proj, 1, GL_FALSE, view.projection.m);
    // Tested to avoid the inverse when the shader has no use for it. The inverse transpose keeps
    // normals perpendicular under uneven scaling: a scale of 2 along x becomes 0.5 for normals.
    if (p->normalMatrix >= 0) {
      const Mat4 inv = item.matrix.Inverse();
      float n[9];  // transpose of the inverse's upper 3x3, column-major
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) n[c * 3 + r] = inv.at(c, r);
      gl_.UniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, n);
    }
    const Vec3 dir = light_.direction.Normalized();
    gl_.Uniform3f(p->lightDir, dir.x, dir.y, dir.z);
    gl_.Uniform3f(p->lightColor, light_.color.r * light_.intensity, light_.color.g * light_.intensity,
                  light_.color.b * light_.intensity);
    gl_.Uniform3f(p->ambient, light_.ambient.r, light_.ambient.g, light_.ambient.b);
    BindMaterial(*p, material);
    gl_.BindVertexArray(m->vao);
    // Constant attribute values belong to the context, not the vertex array, so they are set again
    // for each draw.
    for (int a = 0; a < kAttributeCount; ++a)
      if (!m->has[a]) {
        const float* d = kAttributeDefaults[a];
        gl_.VertexAttrib4f(static_cast<GLuint>(a), d[0], d[1], d[2], d[3]);
      }
    // Null is byte offset 0 in the element buffer recorded by the vertex array. Without indices,
    // each three consecutive vertices form a triangle.
    if (m->indexCount > 0) gl_.DrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
    else gl_.DrawArrays(GL_TRIANGLES, 0, m->vertexCount);
  }

  gl::Api gl_;
  GlRendererOptions options_;
  uint64_t id_;
  // The resources hold weak references to this, so it ends with the renderer.
  std::shared_ptr<Garbage> garbage_;
  // The sample count in use, which can be lower than the one requested in options_.
  int samples_ = 0;
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0, fbo_ = 0, color_ = 0, depth_ = 0;
  // Size of the existing targets, or 0 when there are none; compared in EnsureTargets to decide on
  // a rebuild.
  int targetWidth_ = 0, targetHeight_ = 0;
  bool drawing_ = false, hasFrame_ = false, warnedTargets_ = false;
  int frameWidth_ = 0, frameHeight_ = 0;
  std::shared_ptr<Texture> white_, black_;
  std::unordered_set<GLenum> warnedErrors_;
  uint64_t frameCount_ = 0;
};

}  // namespace

std::string GlslHeader(GlslDialect dialect) {
  // GLSL ES has no default float precision in fragment shaders, so one must be declared before the
  // shader's own code.
  if (dialect == GlslDialect::Es300) return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  return "#version 330 core\n";
}

int GlFunctionTablesLoaded() { return g_tablesLoaded.load(); }

std::unique_ptr<Renderer> CreateGlRenderer(GlLoadFunction load, const GlRendererOptions& options,
                                           std::string* error) {
  gl::Api api;
  std::string missing;
  ++g_tablesLoaded;
  if (!gl::Load(&api, load, &missing)) {
    if (error) *error = "OpenGL function " + missing + " is not available";
    return nullptr;
  }
  auto renderer = std::make_unique<GlRenderer>(api, options);
  // A failed Init destroys the renderer right here, and its destructor makes GL calls, so the
  // context must be current in that case too.
  if (!renderer->Init(error)) return nullptr;
  return renderer;
}

}  // namespace engine
