// One view's draws: pipeline state, the engine's and the material's uniforms, the call.
#include <cmath>

#include "engine/log/assert.h"
#include "engine/render/gl/renderer_gl_backend.h"

namespace engine::gl {

void GlRenderer::DrawView(const RenderView& view, std::span<const DrawItem> items) {
  // The GL calls below draw into the frame's target, bound only inside a frame.
  QUORL_ASSERT(inFrame_, "views are drawn only between BeginFrame and EndFrame");
  ++stats_.views;
  const std::span<const DrawItem* const> draws = SelectDraws(view, items, &stats_);
  if (!drawing_) return;
  const GLint x = static_cast<GLint>(std::lround(view.viewport.x * static_cast<float>(width_)));
  const GLint y = static_cast<GLint>(std::lround(view.viewport.y * static_cast<float>(height_)));
  const GLsizei w = static_cast<GLsizei>(std::lround(view.viewport.width * static_cast<float>(width_)));
  const GLsizei h = static_cast<GLsizei>(std::lround(view.viewport.height * static_cast<float>(height_)));
  if (w <= 0 || h <= 0) return;
  gl_.Viewport(x, y, w, h);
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
  gl_.BindVertexArray(0);
}

void GlRenderer::ApplyState(const ShaderState& s) {
  switch (s.blend) {
    case BlendMode::Opaque: gl_.Disable(GL_BLEND); break;
    case BlendMode::Alpha:
      gl_.Enable(GL_BLEND);
      gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      gl_.Enable(GL_BLEND);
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

void GlRenderer::BindMaterial(const GlProgram& p, const Material& material) {
  for (const MaterialUniform& u : p.material) {
    switch (u.type) {
      case GL_FLOAT: gl_.Uniform1f(u.location, material.GetFloat(u.name)); break;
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
        Texture& use = tex ? *tex : (u.blackDefault ? *black_ : *white_);
        gl_.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
        TextureFor(use);
        break;
      }
      default: break;
    }
  }
  gl_.ActiveTexture(GL_TEXTURE0);
}

void GlRenderer::Draw(const DrawItem& item, const RenderView& view) {
  const Material& material = *item.material;
  const Shader& shader = *material.shader();
  GlProgram* p = ProgramFor(shader);
  if (!p || !p->ok) {
    --stats_.drawCalls;
    stats_.triangles -= item.mesh->triangleCount();
    ++stats_.skipped;
    return;
  }
  GlMesh* m = MeshFor(*item.mesh);
  QUORL_ASSERT(m->indexCount % 3 == 0 && (m->indexCount > 0 || m->vertexCount % 3 == 0),
               "a mesh reaching the GPU was checked to be whole triangles");
  gl_.UseProgram(p->id);
  ApplyState(shader.state());
  gl_.UniformMatrix4fv(p->model, 1, GL_FALSE, item.matrix.m);
  gl_.UniformMatrix4fv(p->view, 1, GL_FALSE, view.view.m);
  gl_.UniformMatrix4fv(p->proj, 1, GL_FALSE, view.projection.m);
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
  for (int a = 0; a < kAttributeCount; ++a)
    if (!m->has[a]) {
      const float* d = kAttributeDefaults[a];
      gl_.VertexAttrib4f(static_cast<GLuint>(a), d[0], d[1], d[2], d[3]);
    }
  if (m->indexCount > 0) gl_.DrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
  else gl_.DrawArrays(GL_TRIANGLES, 0, m->vertexCount);
}

}  // namespace engine::gl
