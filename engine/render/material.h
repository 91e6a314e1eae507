// Materials: a shader plus named properties (floats, colours, textures and each
// texture's offset and scale). Copying a material copies every property; the copy
// then changes on its own. A property never set reads the shader's default.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

// An Object, so code-made materials carry hide flags (kHideAndDontSave).
class Material : public Object {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  // A new object with the other's name, shader and properties; its hide flags are
  // its maker's business and start clear (see Object).
  Material(const Material& other) = default;
  Material& operator=(const Material& other) = default;

  std::string name;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void SetShader(std::shared_ptr<Shader> shader);

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetColor(std::string_view name, Color value);
  Color GetColor(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;  // null when unset
  void SetTextureOffset(std::string_view name, Vec2 offset);
  Vec2 GetTextureOffset(std::string_view name) const;
  void SetTextureScale(std::string_view name, Vec2 scale);
  Vec2 GetTextureScale(std::string_view name) const;
  // Set on this material or declared by its shader.
  bool HasProperty(std::string_view name) const;

  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetColor(Color value) { SetColor("_Color", value); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }
  Vec2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vec2 offset) { SetTextureOffset("_MainTex", offset); }

  // The shader's queue unless set here.
  int renderQueue() const;
  void SetRenderQueue(int queue);

  // Moves on with every change of the shader or a property (a set to the value it has is no
  // change): a back end that kept what it drew with this material knows it is still right.
  // A copy starts with its original's version; the two are told apart by address.
  uint64_t version() const { return version_; }

  // What the back ends read. Texture slots keep their offset and scale.
  struct TextureSlot {
    std::string name;
    std::shared_ptr<Texture> texture;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
  };
  const std::vector<std::pair<std::string, float>>& floats() const { return floats_; }
  const std::vector<std::pair<std::string, Color>>& colors() const { return colors_; }
  const std::vector<TextureSlot>& textures() const { return textures_; }
  const TextureSlot* FindTexture(std::string_view name) const;

 private:
  TextureSlot& TextureSlotFor(std::string_view name);

  std::shared_ptr<Shader> shader_;
  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::vector<TextureSlot> textures_;
  int renderQueue_ = -1;
  uint64_t version_;
};

}  // namespace engine
