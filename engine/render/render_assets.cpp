#include "engine/render/render_assets.h"

#include <algorithm>
#include <map>

#include "engine/io/resources.h"
#include "engine/reflect/describe.h"

namespace engine {
namespace {

struct Cache {
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
};
Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

template <class T>
bool ReadValue(const Json& json, const char* key, T* out, const std::string& label, std::string* error) {
  auto it = json.find(key);
  if (it == json.end()) return true;
  ReadContext ctx;
  std::string why;
  if (!Codec<T>::Read(*out, *it, ctx, &why)) return Fail(error, label + ": \"" + key + "\": " + why);
  return true;
}

}  // namespace

std::shared_ptr<Mesh> RenderAssets::BuiltinMesh(std::string_view name) {
  auto& meshes = TheCache().meshes;
  if (auto it = meshes.find(name); it != meshes.end()) return it->second;
  Mesh m;
  if (name == "Cube") m = MakeBoxMesh({1, 1, 1});
  else if (name == "Sphere") m = MakeSphereMesh(0.5f);
  else if (name == "Cylinder") m = MakeCylinderMesh(0.5f, 2.0f);
  else if (name == "Capsule") m = MakeCapsuleMesh(0.5f, 2.0f);
  else if (name == "Quad") m = MakeQuadMesh(1, 1);
  else if (name == "Ring") m = MakeRingMesh(0.35f, 0.5f);
  else return nullptr;
  m.name = std::string(name);
  auto shared = std::make_shared<Mesh>(std::move(m));
  meshes.emplace(std::string(name), shared);
  return shared;
}

std::shared_ptr<Texture> RenderAssets::LoadTexture(std::string_view resourceName, std::string* error) {
  auto& textures = TheCache().textures;
  if (auto it = textures.find(resourceName); it != textures.end()) return it->second;
  const std::string path = Resources::FilePath(resourceName);
  if (path.empty()) {
    Fail(error, "texture resource \"" + std::string(resourceName) + "\" not found");
    return nullptr;
  }
  auto texture = Texture::LoadPng(path, error);
  if (!texture) return nullptr;
  texture->name = std::string(resourceName);
  textures.emplace(std::string(resourceName), texture);
  return texture;
}

std::shared_ptr<Material> RenderAssets::MaterialFromJson(const Json& json, const std::string& label,
                                                         std::string* error) {
  if (!json.is_object()) {
    Fail(error, label + ": a material is an object, found " + std::string(json.type_name()));
    return nullptr;
  }
  auto shaderIt = json.find("shader");
  if (shaderIt == json.end() || !shaderIt->is_string()) {
    Fail(error, label + ": a material needs \"shader\", the name of a shader");
    return nullptr;
  }
  std::shared_ptr<Shader> shader = Shader::Find(shaderIt->get<std::string>());
  if (!shader) {
    Fail(error, label + ": unknown shader \"" + shaderIt->get<std::string>() + "\"");
    return nullptr;
  }
  auto material = std::make_shared<Material>(shader);
  material->name = label;
  Color color = material->color();
  Vec2 offset{0, 0}, scale{1, 1};
  std::string texture;
  std::map<std::string, float> floats;
  std::map<std::string, Color> colors;
  if (!ReadValue(json, "color", &color, label, error) || !ReadValue(json, "textureOffset", &offset, label, error) ||
      !ReadValue(json, "textureScale", &scale, label, error) || !ReadValue(json, "texture", &texture, label, error))
    return nullptr;
  for (const char* group : {"floats", "colors"}) {
    auto it = json.find(group);
    if (it == json.end()) continue;
    if (!it->is_object()) {
      Fail(error, label + ": \"" + group + "\" is an object of named values");
      return nullptr;
    }
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
      ReadContext ctx;
      std::string why;
      bool ok = group[0] == 'f' ? Codec<float>::Read(floats[entry.key()], entry.value(), ctx, &why)
                                : Codec<Color>::Read(colors[entry.key()], entry.value(), ctx, &why);
      if (!ok) {
        Fail(error, label + ": \"" + group + "\": \"" + entry.key() + "\": " + why);
        return nullptr;
      }
    }
  }
  material->SetColor(color);
  for (const auto& [name, value] : floats) material->SetFloat(name, value);
  for (const auto& [name, value] : colors) material->SetColor(name, value);
  if (!texture.empty()) {
    std::string why;
    auto tex = LoadTexture(texture, &why);
    if (!tex) {
      Fail(error, label + ": " + why);
      return nullptr;
    }
    material->SetMainTexture(tex);
  }
  material->SetMainTextureOffset(offset);
  material->SetTextureScale("_MainTex", scale);
  return material;
}

std::shared_ptr<Material> RenderAssets::LoadMaterial(std::string_view resourceName, std::string* error) {
  auto& materials = TheCache().materials;
  if (auto it = materials.find(resourceName); it != materials.end()) return it->second;
  ResourceText text = Resources::LoadText(resourceName);
  if (!text) {
    Fail(error, "material " + text.error);
    return nullptr;
  }
  Json json;
  std::string parseError;
  if (!ParseJson(text.text, &json, &parseError)) {
    Fail(error, "material \"" + std::string(resourceName) + "\" is " + parseError);
    return nullptr;
  }
  auto material = MaterialFromJson(json, std::string(resourceName), error);
  if (material) materials.emplace(std::string(resourceName), material);
  return material;
}

void RenderAssets::ClearCache() { TheCache() = Cache{}; }

// ---- codecs -------------------------------------------------------------------------------

void Codec<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& v, Json& out) {
  out = v ? Json(v->name) : Json(nullptr);
}

bool Codec<std::shared_ptr<Mesh>>::Read(std::shared_ptr<Mesh>& v, const Json& in, ReadContext&, std::string* err) {
  if (in.is_null()) {
    v = nullptr;
    return true;
  }
  if (!in.is_string()) return codec_detail::Fail(err, "a mesh is named by a string");
  v = RenderAssets::BuiltinMesh(in.get<std::string>());
  if (!v)
    return codec_detail::Fail(
        err, "unknown mesh \"" + in.get<std::string>() + "\" (Cube, Sphere, Cylinder, Capsule, Quad or Ring)");
  return true;
}

void Codec<std::shared_ptr<Shader>>::Write(const std::shared_ptr<Shader>& v, Json& out) {
  out = v ? Json(v->name()) : Json(nullptr);
}

bool Codec<std::shared_ptr<Shader>>::Read(std::shared_ptr<Shader>& v, const Json& in, ReadContext&, std::string* err) {
  if (in.is_null()) {
    v = nullptr;
    return true;
  }
  if (!in.is_string()) return codec_detail::Fail(err, "a shader is named by a string");
  const auto names = Shader::BuiltinNames();
  if (std::find(names.begin(), names.end(), in.get<std::string>()) == names.end())
    return codec_detail::Fail(err, "unknown shader \"" + in.get<std::string>() + "\"");
  v = Shader::Find(in.get<std::string>());
  return true;
}

void Codec<std::shared_ptr<Texture>>::Write(const std::shared_ptr<Texture>& v, Json& out) {
  out = v ? Json(v->name) : Json(nullptr);
}

bool Codec<std::shared_ptr<Texture>>::Read(std::shared_ptr<Texture>& v, const Json& in, ReadContext&,
                                           std::string* err) {
  if (in.is_null()) {
    v = nullptr;
    return true;
  }
  if (!in.is_string()) return codec_detail::Fail(err, "a texture is named by its resource name");
  std::string why;
  v = RenderAssets::LoadTexture(in.get<std::string>(), &why);
  return v ? true : codec_detail::Fail(err, why);
}

void Codec<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& v, Json& out) {
  out = v ? Json(v->name) : Json(nullptr);
}

bool Codec<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& v, const Json& in, ReadContext&,
                                            std::string* err) {
  std::string why;
  if (in.is_null()) {
    v = nullptr;
    return true;
  }
  if (in.is_string()) v = RenderAssets::LoadMaterial(in.get<std::string>(), &why);
  else v = RenderAssets::MaterialFromJson(in, "inline material", &why);
  return v ? true : codec_detail::Fail(err, why);
}

}  // namespace engine
