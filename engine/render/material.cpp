/*
 * Keeps a material's own values in short lists searched by name, and gives the material a new
 * version when a setter changes something. Float and colour getters look in these lists first,
 * then at the shader's property, then fall back to a fixed value. Textures, offsets and scales do
 * not consult the shader. The texture setters share one slot per name, so an offset or scale may
 * be set before there is a texture.
 */
#include "engine/render/material.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> g_nextVersion{1};
// Relaxed order is enough because only the uniqueness of the number matters; no other data is
// published through it.
uint64_t NextVersion() { return g_nextVersion.fetch_add(1, std::memory_order_relaxed); }

// The pointer leads into the vector and is good only until an entry is added.
template <typename T>
T* FindValue(std::vector<std::pair<std::string, T>>& list, std::string_view name) {
  for (auto& [key, value] : list)
    if (key == name) return &value;
  return nullptr;
}
template <typename T>
const T* FindValue(const std::vector<std::pair<std::string, T>>& list, std::string_view name) {
  for (const auto& [key, value] : list)
    if (key == name) return &value;
  return nullptr;
}
// False when the property already had the value.
template <typename T>
bool SetValue(std::vector<std::pair<std::string, T>>& list, std::string_view name, T value) {
  if (T* slot = FindValue(list, name)) {
    if (SameBits(*slot, value)) return false;
    *slot = value;
  } else {
    // A first set counts as a change even when the value equals the shader's default, because from
    // then on the material no longer follows that default.
    list.emplace_back(std::string(name), value);
  }
  return true;
}
}  // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)), version_(NextVersion()) {
  // Reads shader_ because the parameter has already been moved from. A null shader leaves the name
  // empty.
  if (shader_) name = shader_->name();
}

// Shaders are compared by pointer. Properties already set stay and apply to the new shader.
void Material::SetShader(std::shared_ptr<Shader> shader) {
  if (shader == shader_) return;
  shader_ = std::move(shader);
  version_ = NextVersion();
}

// Any negative queue hands the choice back to the shader, as renderQueue() shows.
void Material::SetRenderQueue(int queue) {
  if (queue == renderQueue_) return;
  renderQueue_ = queue;
  version_ = NextVersion();
}

void Material::SetFloat(std::string_view name, float value) {
  if (SetValue(floats_, name, value)) version_ = NextVersion();
}

// A stored value wins even when it is 0: with a shader default of 0.5 this returns 0.5 until
// SetFloat stores 0, and 0 after that.
float Material::GetFloat(std::string_view name) const {
  if (const float* v = FindValue(floats_, name)) return *v;
  if (shader_)
    if (const ShaderProperty* p = shader_->FindProperty(name)) return p->floatValue;
  return 0.0f;
}

void Material::SetColor(std::string_view name, Color value) {
  if (SetValue(colors_, name, value)) version_ = NextVersion();
}

Color Material::GetColor(std::string_view name) const {
  if (const Color* v = FindValue(colors_, name)) return *v;
  if (shader_)
    if (const ShaderProperty* p = shader_->FindProperty(name)) return p->colorValue;
  return Color::Clear();
}

const Material::TextureSlot* Material::FindTexture(std::string_view name) const {
  for (const auto& slot : textures_)
    if (slot.name == name) return &slot;
  return nullptr;
}

// Adds a slot with no texture, offset 0 and scale 1 when the name is new, without touching the
// version. The reference is good only until another slot is added.
Material::TextureSlot& Material::TextureSlotFor(std::string_view name) {
  for (auto& slot : textures_)
    if (slot.name == name) return slot;
  textures_.push_back(TextureSlot{std::string(name), nullptr, {0, 0}, {1, 1}});
  return textures_.back();
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  TextureSlot& slot = TextureSlotFor(name);
  // Setting null under a new name stops here: the version stays, but the slot now exists and
  // HasProperty answers true for it.
  if (slot.texture == texture) return;
  slot.texture = std::move(texture);
  version_ = NextVersion();
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  const TextureSlot* slot = FindTexture(name);
  return slot ? slot->texture : nullptr;
}

void Material::SetTextureOffset(std::string_view name, Vec2 offset) {
  Vec2& slot = TextureSlotFor(name).offset;
  if (SameBits(slot, offset)) return;
  slot = offset;
  version_ = NextVersion();
}

Vec2 Material::GetTextureOffset(std::string_view name) const {
  const TextureSlot* slot = FindTexture(name);
  return slot ? slot->offset : Vec2{0, 0};
}

void Material::SetTextureScale(std::string_view name, Vec2 scale) {
  Vec2& slot = TextureSlotFor(name).scale;
  if (SameBits(slot, scale)) return;
  slot = scale;
  version_ = NextVersion();
}

Vec2 Material::GetTextureScale(std::string_view name) const {
  const TextureSlot* slot = FindTexture(name);
  return slot ? slot->scale : Vec2{1, 1};
}

bool Material::HasProperty(std::string_view name) const {
  if (FindValue(floats_, name) || FindValue(colors_, name) || FindTexture(name)) return true;
  return shader_ && shader_->FindProperty(name);
}

int Material::renderQueue() const {
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->state().queue : kQueueGeometry;
}

}  // namespace engine
