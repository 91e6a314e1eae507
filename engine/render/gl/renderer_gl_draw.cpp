// One view's draws: pipeline state, the engine's and the material's uniforms, the call.
#include <algorithm>

#include "engine/log/assert.h"
#include "engine/render/gl/renderer_gl_backend.h"

namespace engine::gl {

void GlRenderer::DrawView(const RenderView& view, std::span<const DrawItem> items) {
  QUORL_ASSERT(inFrame_, "views are drawn only between BeginFrame and EndFrame");
  ++stats_.views;
  const std::span<const DrawItem* const> draws = SelectDraws(view, items, &stats_);
  if (!drawing_) return;
  // Kept for EndFrame, which draws them where the frame changed. Every view and draw counts
  // towards that, those of an empty viewport too (they draw nothing, but a change of one is
  // a change of the frame's views).
  damage_.AddView(view);
  const PixelBox viewport = ViewportBox(view.viewport, width_, height_);
  KeptView& kept = views_.emplace_back(KeptView{view, viewport, draws_.size(), 0});
  for (const BatchedDraw& draw : batcher_.Batch(view, draws)) {
    GlProgram* p = ProgramFor(*draw.item.material->shader());
    if (!p || !p->ok) {
      stats_.drawCalls -= draw.parts;
      stats_.triangles -= draw.item.mesh->triangleCount();
      stats_.skipped += draw.parts;
      continue;
    }
    ++stats_.batches;
    KeptDraw& k = draws_.emplace_back(KeptDraw{draw, p, damage_.AddDraw(draw.item), parts_.size(), 0});
    KeepParts(draw, view, viewport, &k);
    k.draw.partItems = {};  // they live only as long as this call
    k.draw.partFirstIndex = {};
  }
  kept.count = draws_.size() - kept.first;
}

void GlRenderer::KeepParts(const BatchedDraw& draw, const RenderView& view, const PixelBox& viewport, KeptDraw* kept) {
  // A merged mesh may span the screen while few of its parts lie where the frame changed; so may
  // a big mesh (a rope's tube) while few of its triangles do, which are drawn by runs.
  const Mesh& mesh = *draw.item.mesh;
  const auto total = static_cast<uint32_t>(mesh.indexCount());
  if (!draw.partItems.empty() && draw.partFirstIndex.size() == draw.partItems.size()) {
    for (size_t i = 0; i < draw.partItems.size(); ++i) {
      const uint32_t first = draw.partFirstIndex[i];
      const uint32_t end = i + 1 < draw.partFirstIndex.size() ? draw.partFirstIndex[i + 1] : total;
      parts_.push_back({ScreenBox(*draw.partItems[i], view, viewport), first, end - first});
      ++kept->parts;
    }
    return;
  }
  constexpr uint32_t chunk = GlMesh::kChunkTriangles * 3;
  const Shader& shader = *draw.item.material->shader();
  if (total < 2 * chunk || shader.state().movesVerticesPastMesh) return;
  GlMesh* m = MeshFor(mesh);
  if (m->chunksVersion != mesh.version()) {
    m->chunksVersion = mesh.version();
    m->chunks.clear();
    const std::vector<Vec3>& positions = mesh.positions();
    const std::vector<uint32_t>& indices = mesh.indices();
    for (uint32_t first = 0; first < total; first += chunk) {
      Bounds b{positions[indices[first]], positions[indices[first]]};
      for (uint32_t i = first; i < std::min(total, first + chunk); ++i) {
        const Vec3& v = positions[indices[i]];
        b.min = {std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z)};
        b.max = {std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z)};
      }
      m->chunks.push_back(b);
    }
  }
  for (size_t i = 0; i < m->chunks.size(); ++i) {
    const auto first = static_cast<uint32_t>(i) * chunk;
    parts_.push_back(
        {ScreenBox(m->chunks[i], draw.item.matrix, view, viewport), first, std::min(chunk, total - first)});
    ++kept->parts;
  }
}

void GlRenderer::RedrawBox(const PixelBox& box) {
  // The scissor alone does not bound a draw everywhere (Mesa's llvmpipe lets a multisampled draw
  // reach a pixel past the box's low edges), so the box is also marked in the stencil, which is
  // tested per sample, with a value of its own that no earlier box left behind.
  if (boxMark_ >= 255) {  // every value used: the whole stencil back to 0 first
    state_.Set(GL_SCISSOR_TEST, false);
    state_.ClearStencil(0);
    gl_.Clear(GL_STENCIL_BUFFER_BIT);
    boxMark_ = 0;
  }
  ++boxMark_;
  state_.Set(GL_SCISSOR_TEST, true);
  state_.Scissor(box.x0, box.y0, box.width(), box.height());
  state_.ClearStencil(boxMark_);
  gl_.Clear(GL_STENCIL_BUFFER_BIT);
  state_.Set(GL_STENCIL_TEST, true);
  state_.StencilEqual(boxMark_);
  for (const KeptView& view : views_) Redraw(view, box);
  state_.Set(GL_STENCIL_TEST, false);
}

void GlRenderer::Redraw(const KeptView& kept, const PixelBox& damage) {
  const PixelBox clip = kept.viewport.Intersect(damage);
  if (clip.empty()) return;
  const RenderView& view = kept.view;
  state_.Viewport(kept.viewport.x0, kept.viewport.y0, kept.viewport.width(), kept.viewport.height());
  // The scissor keeps the clear and every draw inside the box; outside it the kept frame stays.
  state_.Set(GL_SCISSOR_TEST, true);
  state_.Scissor(clip.x0, clip.y0, clip.width(), clip.height());
  if (view.clearColor || view.clearDepth) {
    state_.ColorMask(true);
    state_.DepthMask(true);
    state_.ClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
    gl_.Clear((view.clearColor ? GL_COLOR_BUFFER_BIT : 0u) | (view.clearDepth ? GL_DEPTH_BUFFER_BIT : 0u));
  }
  // In order, every draw that can touch the box: a draw that cannot leaves no pixel in it.
  for (size_t i = kept.first; i < kept.first + kept.count; ++i)
    if (Touches(draws_[i], clip)) Draw(draws_[i], view, clip);
}

bool GlRenderer::Touches(const KeptDraw& draw, const PixelBox& clip) const {
  if (!draw.box.Touches(clip)) return false;
  if (draw.parts == 0) return true;
  for (size_t i = draw.firstPart; i < draw.firstPart + draw.parts; ++i)
    if (parts_[i].box.Touches(clip)) return true;
  return false;
}

void GlRenderer::ApplyState(const ShaderState& s) {
  switch (s.blend) {
    case BlendMode::Opaque: state_.Set(GL_BLEND, false); break;
    case BlendMode::Alpha:
      state_.Set(GL_BLEND, true);
      state_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      state_.Set(GL_BLEND, true);
      state_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
  }
  if (s.cull == CullMode::Back) {
    state_.Set(GL_CULL_FACE, true);
    state_.CullFace(GL_BACK);
  } else {
    state_.Set(GL_CULL_FACE, false);
  }
  if (s.depthTest) {
    state_.Set(GL_DEPTH_TEST, true);
    state_.DepthFunc(GL_LEQUAL);
  } else {
    state_.Set(GL_DEPTH_TEST, false);
  }
  state_.DepthMask(s.depthWrite);
}

void GlRenderer::BindMaterial(GlProgram& p, const Material& material) {
  for (MaterialUniform& u : p.material) {
    switch (u.type) {
      case GL_FLOAT: {
        const float v = material.GetFloat(u.name);
        if (u.last.Changed(&v, 1)) gl_.Uniform1f(u.location, v);
        break;
      }
      case GL_INT: {
        const float v = material.GetFloat(u.name);
        if (u.last.Changed(&v, 1)) gl_.Uniform1i(u.location, static_cast<GLint>(v));
        break;
      }
      case GL_FLOAT_VEC3: {
        Color c = material.GetColor(u.name);
        const float v[3] = {c.r, c.g, c.b};
        if (u.last.Changed(v, 3)) gl_.Uniform3f(u.location, c.r, c.g, c.b);
        break;
      }
      case GL_FLOAT_VEC4: {
        float v[4];
        if (!u.textureOfST.empty()) {
          Vec2 scale = material.GetTextureScale(u.textureOfST), offset = material.GetTextureOffset(u.textureOfST);
          v[0] = scale.x, v[1] = scale.y, v[2] = offset.x, v[3] = offset.y;
        } else {
          Color c = material.GetColor(u.name);
          v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
        }
        if (u.last.Changed(v, 4)) gl_.Uniform4f(u.location, v[0], v[1], v[2], v[3]);
        break;
      }
      case GL_SAMPLER_2D: {
        std::shared_ptr<Texture> tex = material.GetTexture(u.name);
        Texture& use = tex ? *tex : (u.blackDefault ? *black_ : *white_);
        state_.ActiveTexture(u.unit);
        TextureFor(use);
        break;
      }
      default: break;
    }
  }
  state_.ActiveTexture(0);
}

void GlRenderer::Draw(const KeptDraw& draw, const RenderView& view, const PixelBox& clip) {
  const DrawItem& item = draw.draw.item;
  const Material& material = *item.material;
  const Shader& shader = *material.shader();
  GlProgram* p = draw.program;
  GlMesh* m = MeshFor(*item.mesh);
  QUORL_ASSERT(m->indexCount % 3 == 0 && (m->indexCount > 0 || m->vertexCount % 3 == 0),
               "a mesh reaching the GPU was checked to be whole triangles");
  state_.UseProgram(p->id);
  ApplyState(shader.state());
  // Uniforms keep their values per program: only what changed since this program last drew is set.
  if (p->modelValue.Changed(item.matrix.m, 16)) gl_.UniformMatrix4fv(p->model, 1, GL_FALSE, item.matrix.m);
  if (p->viewValue.Changed(view.view.m, 16)) gl_.UniformMatrix4fv(p->view, 1, GL_FALSE, view.view.m);
  if (p->projValue.Changed(view.projection.m, 16)) gl_.UniformMatrix4fv(p->proj, 1, GL_FALSE, view.projection.m);
  if (p->normalMatrix >= 0) {
    const Mat4 inv = item.matrix.Inverse();
    float n[9];  // transpose of the inverse's upper 3x3, column-major
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) n[c * 3 + r] = inv.at(c, r);
    if (p->normalValue.Changed(n, 9)) gl_.UniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, n);
  }
  const Vec3 dir = light_.direction.Normalized();
  const float lightDir[3] = {dir.x, dir.y, dir.z};
  const float lightColor[3] = {light_.color.r * light_.intensity, light_.color.g * light_.intensity,
                               light_.color.b * light_.intensity};
  const float ambient[3] = {light_.ambient.r, light_.ambient.g, light_.ambient.b};
  if (p->lightDirValue.Changed(lightDir, 3)) gl_.Uniform3f(p->lightDir, lightDir[0], lightDir[1], lightDir[2]);
  if (p->lightColorValue.Changed(lightColor, 3))
    gl_.Uniform3f(p->lightColor, lightColor[0], lightColor[1], lightColor[2]);
  if (p->ambientValue.Changed(ambient, 3)) gl_.Uniform3f(p->ambient, ambient[0], ambient[1], ambient[2]);
  BindMaterial(*p, material);
  state_.BindVertexArray(m->vao);
  for (int a = 0; a < kAttributeCount; ++a)
    if (!m->has[a]) {
      const float* d = kAttributeDefaults[a];
      state_.VertexAttrib4f(static_cast<GLuint>(a), d);
    }
  ++stats_.redrawn;
  if (draw.parts > 0) {
    // The parts that touch the box, a run of neighbours in one call.
    for (size_t i = draw.firstPart, end = draw.firstPart + draw.parts; i < end;) {
      if (!parts_[i].box.Touches(clip)) {
        ++i;
        continue;
      }
      const uint32_t first = parts_[i].firstIndex;
      uint32_t count = 0;
      for (; i < end && parts_[i].box.Touches(clip); ++i) count += parts_[i].indexCount;
      gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t{first} * sizeof(uint32_t)));  // NOLINT
    }
  } else if (m->indexCount > 0) {
    gl_.DrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
  } else {
    gl_.DrawArrays(GL_TRIANGLES, 0, m->vertexCount);
  }
}

}  // namespace engine::gl
