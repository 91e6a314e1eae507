// The OpenGL back end's own types, shared by its files: renderer_gl.cpp (context,
// frame targets, the frame), renderer_gl_programs.cpp (shaders), renderer_gl_upload.cpp
// (meshes and textures), renderer_gl_state.cpp (the state cache) and renderer_gl_draw.cpp
// (state and draw calls). Nothing
// outside them includes this; the rest of the engine sees renderer_gl.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/render/draw_batches.h"
#include "engine/render/frame_damage.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/gl/renderer_gl.h"

namespace engine::gl {

enum Attribute { kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kUv2 = 4, kAttributeCount = 5 };
// What a shader reads for an attribute the mesh does not have.
inline constexpr float kAttributeDefaults[kAttributeCount][4] = {
    {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}};

// GPU objects whose CPU owners are gone, deleted at the start of the next frame
// while the context is current.
struct Garbage {
  std::vector<GLuint> buffers, vertexArrays, textures, programs;
};

struct GlResource : GpuResource {
  uint64_t owner = 0;
  std::weak_ptr<Garbage> garbage;
};

struct GlMesh final : GlResource {
  GLuint vao = 0, vbo = 0, ebo = 0;
  uint64_t version = ~uint64_t{0};
  size_t vboBytes = 0, eboBytes = 0;
  bool has[kAttributeCount] = {};
  GLsizei indexCount = 0, vertexCount = 0;
  // A big mesh's bounds by runs of kChunkTriangles of its triangles, as of chunksVersion.
  static constexpr uint32_t kChunkTriangles = 256;
  uint64_t chunksVersion = ~uint64_t{0};
  std::vector<Bounds> chunks;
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
  bool paramsSet = false;
  FilterMode filter = FilterMode::Bilinear;
  WrapMode wrap = WrapMode::Repeat;
  ~GlTexture() override {
    if (auto g = garbage.lock()) g->textures.push_back(id);
  }
};

// The value a uniform last got in its program (uniforms keep their values per program), so an
// unchanged one is not set again.
struct UniformValue {
  float v[16] = {};
  int count = -1;  // none yet
  // True (and remembered) when `values` differ from the last, bit for bit.
  bool Changed(const float* values, int n) {
    if (count == n && std::memcmp(v, values, sizeof(float) * static_cast<size_t>(n)) == 0) return false;
    std::memcpy(v, values, sizeof(float) * static_cast<size_t>(n));
    count = n;
    return true;
  }
};

// What the context holds as far as this renderer set it: a call that would set a state to the
// value it already has is left out. Everything is unknown (set on first use) after Forget.
class GlStateCache {
 public:
  explicit GlStateCache(const Api* gl) : gl_(gl) {}
  void Forget() { k_ = Known{}; }

  void UseProgram(GLuint program);
  void BindVertexArray(GLuint vao);
  void BindArrayBuffer(GLuint buffer);
  void BindFramebuffer(GLenum target, GLuint fbo);  // GL_FRAMEBUFFER binds both
  void ActiveTexture(int unit);
  void BindTexture2D(GLuint texture);    // on the active unit
  void Set(GLenum capability, bool on);  // GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST
  void BlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
  void CullFace(GLenum face);
  void DepthFunc(GLenum func);
  void DepthMask(bool write);
  void ColorMask(bool write);  // all four channels
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
  void Scissor(GLint x, GLint y, GLsizei w, GLsizei h);
  void ClearColor(float r, float g, float b, float a);
  void ClearStencil(GLint value);
  void StencilEqual(GLint value);                     // the test passes where the stencil holds the value
  void VertexAttrib4f(GLuint index, const float* v);  // the value of an attribute a mesh lacks
  void PixelStoreUnpack(GLint alignment);
  // Deleted objects: a binding of one reverts to none in GL.
  void Deleted(std::span<const GLuint> textures, std::span<const GLuint> vertexArrays, std::span<const GLuint> buffers);

 private:
  static constexpr int kUnits = 16;
  static constexpr GLuint kUnknown = ~GLuint{0};
  struct Known {
    GLuint program = kUnknown, vao = kUnknown, arrayBuffer = kUnknown, drawFbo = kUnknown, readFbo = kUnknown;
    int unit = -1;
    GLuint textures[kUnits] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                               kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
    int blend = -1, cull = -1, depthTest = -1, scissorTest = -1, stencilTest = -1, depthMask = -1, colorMask = -1;
    GLint clearStencil = -1, stencilEqual = -1;
    GLenum blendFunc[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    GLenum cullFace = kUnknown, depthFunc = kUnknown;
    GLint viewport[4] = {-1, -1, -1, -1}, scissor[4] = {-1, -1, -1, -1};
    UniformValue clearColor, attributes[kAttributeCount];
    GLint unpackAlignment = -1;
  };
  const Api* gl_;
  Known k_;
};

struct MaterialUniform {
  std::string name;
  std::string textureOfST;  // "_MainTex" for "_MainTex_ST"
  GLenum type = 0;
  GLint location = -1;
  int unit = 0;
  bool blackDefault = false;
  UniformValue last;
};

struct GlProgram final : GlResource {
  GLuint id = 0;
  GLuint stages[2] = {};  // compiled and linked, not asked about yet (see StartProgram)
  bool ok = false;
  GLint model = -1, view = -1, proj = -1, normalMatrix = -1, lightDir = -1, lightColor = -1, ambient = -1;
  UniformValue modelValue, viewValue, projValue, normalValue, lightDirValue, lightColorValue, ambientValue;
  std::vector<MaterialUniform> material;
  ~GlProgram() override {
    if (auto g = garbage.lock()) g->programs.push_back(id);
  }
};

// A shader's hold on its program: shaders with the same sources (UI, Unlit and Particles)
// share one, compiled once, with one set of uniform values as GL keeps them.
struct GlShaderProgram final : GlResource {
  std::shared_ptr<GlProgram> program;
};

class GlRenderer final : public Renderer {
 public:
  GlRenderer(const Api& api, const GlRendererOptions& options);
  ~GlRenderer() override;

  Status Init();

  const char* name() const override { return "opengl"; }
  bool usesGpu() const override { return true; }

  void BeginFrame(int width, int height) override;
  void DrawView(const RenderView& view, std::span<const DrawItem> items) override;
  void EndFrame() override;
  Status ReadFrame(Texture* out) override;
  bool IsShaderSupported(const Shader& shader) override;

 private:
  template <typename T>
  T* Resource(GpuResource* current) {
    auto* r = dynamic_cast<T*>(current);
    return r && r->owner == id_ ? r : nullptr;
  }
  template <typename T>
  std::unique_ptr<T> NewResource() {
    auto r = std::make_unique<T>();
    r->owner = id_;
    r->garbage = garbage_;
    return r;
  }
  void CollectGarbage();

  // Frame targets (renderer_gl.cpp).
  GLuint MakeRenderbuffer(int samples, GLenum format, int w, int h);
  bool MakeFramebuffer(GLuint* fbo, GLuint color, GLuint depth);
  void DeleteTargets();
  bool EnsureTargets(int w, int h);

  // Programs (renderer_gl_programs.cpp).
  GLuint CompileStage(GLenum stage, const std::string& source);
  std::string StageError(GLuint stage, const char* what);
  GlProgram* StartProgram(const Shader& shader);
  void FinishProgram(const Shader& shader, GlProgram* p);
  void StartBuiltinPrograms();
  void FinishStartedPrograms();
  GlProgram* ProgramFor(const Shader& shader);
  void IntrospectUniforms(const Shader& shader, GlProgram* p);

  // Meshes and textures (renderer_gl_upload.cpp).
  template <typename T>
  void PutSection(const std::vector<T>& data, size_t* offset, int attribute, int components, GlMesh* m);
  GlMesh* MeshFor(const Mesh& mesh);
  GlTexture* TextureFor(Texture& texture);

  // Drawing (renderer_gl_draw.cpp). A view's draws are kept until EndFrame, which knows what
  // changed since the last frame and draws only that, over the frame it kept.
  struct KeptView {
    RenderView view;
    PixelBox viewport;
    size_t first = 0, count = 0;  // its draws in draws_
  };
  struct KeptPart {  // of a merged mesh, or a run of a big mesh's triangles
    PixelBox box;
    uint32_t firstIndex, indexCount;
  };
  struct KeptDraw {
    BatchedDraw draw;
    GlProgram* program;
    PixelBox box;                     // the pixels it can touch
    size_t firstPart = 0, parts = 0;  // in parts_; none for a mesh drawn whole
  };
  void ApplyState(const ShaderState& s);
  void BindMaterial(GlProgram& p, const Material& material);
  void KeepParts(const BatchedDraw& draw, const RenderView& view, const PixelBox& viewport, KeptDraw* kept);
  bool Touches(const KeptDraw& draw, const PixelBox& clip) const;
  void RedrawBox(const PixelBox& box);
  void Redraw(const KeptView& view, const PixelBox& damage);
  void Draw(const KeptDraw& draw, const RenderView& view, const PixelBox& clip);

  Api gl_;
  GlStateCache state_{&gl_};
  DrawBatcher batcher_;
  FrameDamage damage_;
  std::vector<KeptView> views_;
  std::vector<KeptDraw> draws_;
  std::vector<KeptPart> parts_;
  DirectionalLight drawnLight_;  // the light of the last frame drawn
  GLint boxMark_ = 255;          // the stencil value of the box drawn last; past 255 all is cleared
  GlRendererOptions options_;
  uint64_t id_;
  std::shared_ptr<Garbage> garbage_;
  int samples_ = 0;
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0, fbo_ = 0, color_ = 0, depth_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  bool drawing_ = false, hasFrame_ = false, warnedTargets_ = false, checkedTargets_ = false;
  bool inFrame_ = false;  // between BeginFrame and EndFrame, drawn to or not
  int frameWidth_ = 0, frameHeight_ = 0;
  std::shared_ptr<Texture> white_, black_;
  std::map<std::string, std::shared_ptr<GlProgram>, std::less<>> programs_;    // by their sources
  std::vector<std::pair<std::shared_ptr<const Shader>, GlProgram*>> started_;  // not asked about yet
  std::unordered_set<GLenum> warnedErrors_;
  uint64_t frameCount_ = 0;
};

}  // namespace engine::gl
