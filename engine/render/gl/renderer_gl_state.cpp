// The state cache: each setter calls GL only when the value differs from the one it knows.
#include <algorithm>

#include "engine/render/gl/renderer_gl_backend.h"

namespace engine::gl {

// The cached value is stored before the call and nothing is read back from GL, so the cache holds
// only while every change of this state goes through here. A program bound directly on gl_ would
// leave k_ out of date, and a later request for the old one would be dropped.
void GlStateCache::UseProgram(GLuint program) {
  if (k_.program == program) return;
  k_.program = program;
  gl_->UseProgram(program);
}

// In GL the element buffer binding belongs to the vertex array, so it changes along with this
// call. Index buffers therefore have no entry among these setters, and MeshFor binds them
// directly.
void GlStateCache::BindVertexArray(GLuint vao) {
  if (k_.vao == vao) return;
  k_.vao = vao;
  gl_->BindVertexArray(vao);
}

void GlStateCache::BindArrayBuffer(GLuint buffer) {
  if (k_.arrayBuffer == buffer) return;
  k_.arrayBuffer = buffer;
  gl_->BindBuffer(GL_ARRAY_BUFFER, buffer);
}

void GlStateCache::BindFramebuffer(GLenum target, GLuint fbo) {
  // GL_FRAMEBUFFER counts as both draw and read. With draw at 3 and read at 5, binding 3 to
  // GL_FRAMEBUFFER matches on the draw side only, so the call goes out and both are recorded as 3.
  const bool draw = target != GL_READ_FRAMEBUFFER, read = target != GL_DRAW_FRAMEBUFFER;
  if ((!draw || k_.drawFbo == fbo) && (!read || k_.readFbo == fbo)) return;
  if (draw) k_.drawFbo = fbo;
  if (read) k_.readFbo = fbo;
  gl_->BindFramebuffer(target, fbo);
}

void GlStateCache::ActiveTexture(int unit) {
  if (k_.unit == unit) return;
  k_.unit = unit;
  gl_->ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

// The binding belongs to the active unit, so ActiveTexture has to select the unit first.
void GlStateCache::BindTexture2D(GLuint texture) {
  // With the unit negative or at kUnits and above there is no slot to compare or fill. The bind
  // then goes to GL each time, and the array is not indexed out of bounds.
  const bool known = k_.unit >= 0 && k_.unit < kUnits;
  if (known && k_.textures[k_.unit] == texture) return;
  if (known) k_.textures[k_.unit] = texture;
  gl_->BindTexture(GL_TEXTURE_2D, texture);
}

void GlStateCache::Set(GLenum capability, bool on) {
  // A capability outside these five gets a null slot and is sent to GL on each call. The slots are
  // compared as ints, so one holding neither 0 nor 1 matches no request and lets the next call
  // through.
  int* known = capability == GL_BLEND          ? &k_.blend
               : capability == GL_CULL_FACE    ? &k_.cull
               : capability == GL_DEPTH_TEST   ? &k_.depthTest
               : capability == GL_SCISSOR_TEST ? &k_.scissorTest
               : capability == GL_STENCIL_TEST ? &k_.stencilTest
                                               : nullptr;
  if (known && *known == static_cast<int>(on)) return;
  if (known) *known = on;
  if (on) gl_->Enable(capability);
  else gl_->Disable(capability);
}

void GlStateCache::BlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
  const GLenum want[4] = {srcRgb, dstRgb, srcAlpha, dstAlpha};
  if (std::equal(want, want + 4, k_.blendFunc)) return;
  std::copy(want, want + 4, k_.blendFunc);
  gl_->BlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

void GlStateCache::CullFace(GLenum face) {
  if (k_.cullFace == face) return;
  k_.cullFace = face;
  gl_->CullFace(face);
}

void GlStateCache::DepthFunc(GLenum func) {
  if (k_.depthFunc == func) return;
  k_.depthFunc = func;
  gl_->DepthFunc(func);
}

void GlStateCache::DepthMask(bool write) {
  if (k_.depthMask == static_cast<int>(write)) return;
  k_.depthMask = write;
  gl_->DepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlStateCache::ColorMask(bool write) {
  if (k_.colorMask == static_cast<int>(write)) return;
  k_.colorMask = write;
  const GLboolean w = write ? GL_TRUE : GL_FALSE;
  gl_->ColorMask(w, w, w, w);
}

void GlStateCache::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  const GLint want[4] = {x, y, w, h};
  if (std::equal(want, want + 4, k_.viewport)) return;
  std::copy(want, want + 4, k_.viewport);
  gl_->Viewport(x, y, w, h);
}

void GlStateCache::Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  const GLint want[4] = {x, y, w, h};
  if (std::equal(want, want + 4, k_.scissor)) return;
  std::copy(want, want + 4, k_.scissor);
  gl_->Scissor(x, y, w, h);
}

void GlStateCache::ClearColor(float r, float g, float b, float a) {
  const float want[4] = {r, g, b, a};
  // Nothing here writes the colour back, unlike the integer setters, so the cache relies on
  // Changed for both the comparison and the record.
  if (k_.clearColor.Changed(want, 4)) gl_->ClearColor(r, g, b, a);
}

void GlStateCache::ClearStencil(GLint value) {
  if (k_.clearStencil == value) return;
  k_.clearStencil = value;
  gl_->ClearStencil(value);
}

// The comparison and the mask are fixed, so the reference value alone identifies the state. The
// mask 0xFF limits the test to the low eight bits.
void GlStateCache::StencilEqual(GLint value) {
  if (k_.stencilEqual == value) return;
  k_.stencilEqual = value;
  gl_->StencilFunc(GL_EQUAL, value, 0xFF);
}

void GlStateCache::VertexAttrib4f(GLuint index, const float* v) {
  // The range test comes first so that an index past the tracked attributes skips the array lookup
  // and goes straight to GL. v must point at four floats.
  if (index >= kAttributeCount || k_.attributes[index].Changed(v, 4))
    gl_->VertexAttrib4f(index, v[0], v[1], v[2], v[3]);
}

void GlStateCache::PixelStoreUnpack(GLint alignment) {
  if (k_.unpackAlignment == alignment) return;
  k_.unpackAlignment = alignment;
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void GlStateCache::Deleted(std::span<const GLuint> textures, std::span<const GLuint> vertexArrays,
                           std::span<const GLuint> buffers) {
  // GL puts bindings of a deleted object back to 0 and may hand its name out again. If texture 7
  // were deleted and a new one also got 7, a slot still holding 7 would swallow the new texture's
  // first bind. One texture can sit on several units, so each slot is checked.
  for (GLuint t : textures)
    for (GLuint& bound : k_.textures)
      if (bound == t) bound = 0;
  for (GLuint v : vertexArrays)
    if (k_.vao == v) k_.vao = 0;
  for (GLuint b : buffers)
    if (k_.arrayBuffer == b) k_.arrayBuffer = 0;
}

}  // namespace engine::gl
