// Meshes and textures up to the GPU, again only when their version moved.
#include <vector>

#include "engine/render/gl/renderer_gl_backend.h"

namespace engine::gl {

// Copies one attribute array into the bound array buffer at *offset, then moves the offset past
// it, so the sections lie back to back and are not interleaved. With 4 vertices and a 12-byte
// Vec3, positions take bytes 0 to 47 and normals start at 48. The mesh's vertex array and vertex
// buffer must both be bound already.
template <typename T>
void GlRenderer::PutSection(const std::vector<T>& data, size_t* offset, int attribute, int components, GlMesh* m) {
  m->has[attribute] = !data.empty();
  if (data.empty()) {
    // The vertex array remembers enabled attributes between uploads, so one that has become empty
    // must be switched off or GL would go on fetching it from old offsets.
    gl_.DisableVertexAttribArray(static_cast<GLuint>(attribute));
    return;
  }
  const size_t bytes = data.size() * sizeof(T);
  gl_.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(*offset), static_cast<GLsizeiptr>(bytes), data.data());
  gl_.EnableVertexAttribArray(static_cast<GLuint>(attribute));
  // GL takes the offset into the bound buffer in a pointer's place.
  gl_.VertexAttribPointer(static_cast<GLuint>(attribute), components, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(*offset));  // NOLINT(performance-no-int-to-ptr)
  *offset += bytes;
}

// Creates the GL objects on first use and hands their ownership to the mesh. The raw pointer is
// taken before the move and stays good, because moving a unique_ptr does not move the object.
GlMesh* GlRenderer::MeshFor(const Mesh& mesh) {
  GlMesh* m = Resource<GlMesh>(mesh.gpu());
  if (!m) {
    auto fresh = NewResource<GlMesh>();
    gl_.GenVertexArrays(1, &fresh->vao);
    gl_.GenBuffers(1, &fresh->vbo);
    gl_.GenBuffers(1, &fresh->ebo);
    m = fresh.get();
    mesh.SetGpu(std::move(fresh));
  }
  // This early way out binds nothing, so a caller cannot count on the mesh's vertex array being
  // bound on return.
  if (m->version == mesh.version()) return m;
  m->version = mesh.version();
  const size_t n = mesh.positions().size();
  // This sum must cover the same arrays as the PutSection calls below, or the last sections would
  // run past the end of the buffer.
  const size_t bytes = n * sizeof(Vec3) + mesh.normals().size() * sizeof(Vec3) + mesh.uvs().size() * sizeof(Vec2) +
                       mesh.colors().size() * sizeof(Color) + mesh.uv2().size() * sizeof(Vec4);
  const GLenum usage = mesh.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  // The vertex array comes first because the attribute pointers and the element buffer binding set
  // below are recorded in whichever one is bound.
  state_.BindVertexArray(m->vao);
  state_.BindArrayBuffer(m->vbo);
  // A dynamic mesh of 1000 bytes gets 1500, so growing to 1400 only rewrites the contents, while
  // 1600 reallocates to 2400. A static mesh is reallocated at its exact size for each new version.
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
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ebo);
  const size_t indexBytes = mesh.indices().size() * sizeof(uint32_t);
  if (indexBytes > m->eboBytes || !mesh.dynamic) {
    m->eboBytes = mesh.dynamic ? indexBytes + indexBytes / 2 : indexBytes;
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->eboBytes), nullptr, usage);
  }
  // A mesh without indices skips the copy and ends with an indexCount of 0.
  if (indexBytes)
    gl_.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), mesh.indices().data());
  m->indexCount = static_cast<GLsizei>(mesh.indices().size());
  m->vertexCount = static_cast<GLsizei>(n);
  return m;  // its vertex array stays bound: the draw binds it next
}

// Leaves the texture bound on the active unit, so the caller picks the unit beforehand. Pixels
// follow the version while filter and wrap are compared on their own, so changing only those does
// not upload the image again.
GlTexture* GlRenderer::TextureFor(Texture& texture) {
  GlTexture* t = Resource<GlTexture>(texture.gpu());
  if (!t) {
    auto fresh = NewResource<GlTexture>();
    gl_.GenTextures(1, &fresh->id);
    t = fresh.get();
    texture.SetGpu(std::move(fresh));
  }
  // Bound ahead of both branches because the image, mipmap and parameter calls below act on the
  // bound texture.
  state_.BindTexture2D(t->id);
  const bool mips = texture.mipChain();
  if (t->version != texture.version()) {
    t->version = texture.version();
    GLenum internal = GL_RGBA8, format = GL_RGBA;
    if (texture.format() == TextureFormat::RGB24) internal = GL_RGB8, format = GL_RGB;
    if (texture.format() == TextureFormat::Alpha8) internal = GL_R8, format = GL_RED;
    const size_t expected = static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) *
                            static_cast<size_t>(texture.channels());
    // A 64 by 32 texture with 3 channels expects 6144 bytes. With fewer, the null pointer makes GL
    // allocate the image with undefined contents instead of reading past the data.
    const void* pixels = texture.data().size() >= expected ? texture.data().data() : nullptr;
    // WebGL 2 has no texture swizzle: there (and in the ES dialect that stands in for it)
    // an alpha texture goes up as white with that alpha.
    const bool swizzle = options_.dialect != GlslDialect::Es300;
    // Declared outside the branch because pixels may point into it until TexImage2D has copied the
    // data.
    std::vector<uint8_t> whiteWithAlpha;
    if (texture.format() == TextureFormat::Alpha8 && !swizzle) {
      internal = GL_RGBA8, format = GL_RGBA;
      if (pixels) {
        whiteWithAlpha.resize(expected * 4, 255);
        // The resize has filled every byte with 255, so only each fourth one is replaced: an alpha
        // of 128 becomes 255, 255, 255, 128.
        for (size_t i = 0; i < expected; ++i) whiteWithAlpha[i * 4 + 3] = texture.data()[i];
        pixels = whiteWithAlpha.data();
      }
    }
    // Rows are packed without padding. Under GL's default alignment of 4, a 5-pixel RGB row of 15
    // bytes would be read as 16 and each following row would shift.
    state_.PixelStoreUnpack(1);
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
    // The minifying filter depends on mips, which the test below does not compare, so a new
    // version always sets the parameters again.
    t->paramsSet = false;
  }
  if (!t->paramsSet || t->filter != texture.filterMode || t->wrap != texture.wrapMode) {
    t->paramsSet = true;
    t->filter = texture.filterMode;
    t->wrap = texture.wrapMode;
    const bool linear = texture.filterMode == FilterMode::Bilinear;
    const GLint mag = linear ? GL_LINEAR : GL_NEAREST;
    // A mipmap filter on a texture without its mip levels makes it incomplete in GL, so without
    // mips the magnifying filter is used for both.
    const GLint min = mips ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    const GLint wrap = texture.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }
  return t;
}

}  // namespace engine::gl
