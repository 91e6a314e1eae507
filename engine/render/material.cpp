/*
 * Keeps property values in short lists searched by name. A float or colour read takes the value
 * set here, then the shader's declared default, then zero or the clear colour; texture reads do
 * not consult the shader. Setters find or append, so a name occurs at most once in each list,
 * though the same name may sit in several lists. A texture, its offset and its scale share one
 * slot.
 */
#include "engine/render/material.h"

namespace engine {
namespace {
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
// Overwrites in place when the name is present, so a string is built only the first time a
// property is set.
template <typename T>
void SetValue(std::vector<std::pair<std::string, T>>& list, std::string_view name, T value) {
  if (T* slot = FindValue(list, name)) *slot = value;
  else list.emplace_back(std::string(name), value);
}
}  // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  // Tests the member, not the parameter, which was moved from above and is null by now.
  if (shader_) name = shader_->name();
}

void Material::SetFloat(std::string_view name, float value) { SetValue(floats_, name, value); }

float Material::GetFloat(std::string_view name) const {
  if (const float* v = FindValue(floats_, name)) return *v;
  if (shader_)
    if (const ShaderProperty* p = shader_->FindProperty(name)) return p->floatValue;
  return 0.0f;
}

void Material::SetColor(std::string_view name, Color value) { SetValue(colors_, name, value); }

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

Material::TextureSlot& Material::TextureSlotFor(std::string_view name) {
  for (auto& slot : textures_)
    if (slot.name == name) return slot;
  // Setting only an offset or scale also lands here: the slot then has a null texture, yet
  // HasProperty reports the name.
  textures_.push_back(TextureSlot{std::string(name), nullptr, {0, 0}, {1, 1}});
  // The reference lasts only until the next slot is added, since growth may move the vector's
  // storage.
  return textures_.back();
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  TextureSlotFor(name).texture = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  const TextureSlot* slot = FindTexture(name);
  return slot ? slot->texture : nullptr;
}

void Material::SetTextureOffset(std::string_view name, Vec2 offset) { TextureSlotFor(name).offset = offset; }

Vec2 Material::GetTextureOffset(std::string_view name) const {
  const TextureSlot* slot = FindTexture(name);
  return slot ? slot->offset : Vec2{0, 0};
}

void Material::SetTextureScale(std::string_view name, Vec2 scale) { TextureSlotFor(name).scale = scale; }

Vec2 Material::GetTextureScale(std::string_view name) const {
  const TextureSlot* slot = FindTexture(name);
  return slot ? slot->scale : Vec2{1, 1};
}

bool Material::HasProperty(std::string_view name) const {
  if (FindValue(floats_, name) || FindValue(colors_, name) || FindTexture(name)) return true;
  return shader_ && shader_->FindProperty(name);
}

int Material::renderQueue() const {
  // Zero counts as a queue set here; any negative value hands the choice back to the shader.
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->state().queue : kQueueGeometry;
}

}  // namespace engine
