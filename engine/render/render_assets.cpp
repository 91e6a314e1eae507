/*
 * Turns the names and JSON objects in scene data into shared meshes, textures and materials, and
 * turns assets back into names. The codecs at the end are the way in from scene data: they handle
 * null and wrong types, then call the loaders, which look in one process-wide cache first. Loading
 * a material reads its JSON, finds its shader and loads its texture through the same cache.
 * Failures come back as a status with a label that says which asset was at fault.
 */
#include "engine/render/render_assets.h"

#include <algorithm>
#include <map>

#include "engine/io/resources.h"
#include "engine/reflect/describe.h"

namespace engine {
namespace {

// The transparent std::less<> lets the maps be searched with a string_view without building a
// string.
struct Cache {
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
};
Cache& TheCache() {
  static Cache cache;
  return cache;
}

// A missing key is a success that leaves *out alone, so the caller's initial value is the default.
// Errors are prefixed with the label and the key.
template <class T>
Status ReadValue(const Json& json, const char* key, T* out, const std::string& label) {
  auto it = json.find(key);
  if (it == json.end()) return {};
  ReadContext ctx;
  if (Status read = Codec<T>::Read(*out, *it, ctx); !read)
    return Status::Fail(label + ": \"" + key + "\": " + read.message());
  return {};
}

}  // namespace

// Builds the mesh on its first request and returns the same object afterwards. Unknown names give
// null and are not stored.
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
  // Replaces the name set by the shape function, such as "Box" for "Cube". The mesh codec writes
  // this name and must be able to find it again.
  m.name = std::string(name);
  auto shared = std::make_shared<Mesh>(std::move(m));
  meshes.emplace(std::string(name), shared);
  return shared;
}

// Only a loaded texture enters the cache, so a name that failed is tried again on the next call.
Result<std::shared_ptr<Texture>> RenderAssets::LoadTexture(std::string_view resourceName) {
  auto& textures = TheCache().textures;
  if (auto it = textures.find(resourceName); it != textures.end()) return it->second;
  const std::string path = Resources::FilePath(resourceName);
  if (path.empty()) return Status::Fail("texture resource \"" + std::string(resourceName) + "\" not found");
  auto texture = Texture::LoadPng(path);
  if (!texture) return texture;
  (*texture)->name = std::string(resourceName);
  // The name given above is the cache key, which lets the texture codec write a name that it can
  // read back.
  textures.emplace(std::string(resourceName), *texture);
  return texture;
}

// Builds a new material on each call and caches only its texture. The values are read and checked
// before they are applied, and a failure returns no material.
Result<std::shared_ptr<Material>> RenderAssets::MaterialFromJson(const Json& json, const std::string& label) {
  if (!json.is_object())
    return Status::Fail(label + ": a material is an object, found " + std::string(json.type_name()));
  auto shaderIt = json.find("shader");
  if (shaderIt == json.end() || !shaderIt->is_string())
    return Status::Fail(label + ": a material needs \"shader\", the name of a shader");
  std::shared_ptr<Shader> shader = Shader::Find(shaderIt->get<std::string>());
  if (!shader) return Status::Fail(label + ": unknown shader \"" + shaderIt->get<std::string>() + "\"");
  auto material = std::make_shared<Material>(shader);
  material->name = label;
  // Starts from the new material's own colour, so JSON without "color" sets back what was there.
  Color color = material->color();
  Vec2 offset{0, 0}, scale{1, 1};
  std::string texture;
  std::map<std::string, float> floats;
  std::map<std::string, Color> colors;
  for (const Status& read :
       {ReadValue(json, "color", &color, label), ReadValue(json, "textureOffset", &offset, label),
        ReadValue(json, "textureScale", &scale, label), ReadValue(json, "texture", &texture, label)})
    if (!read) return read;
  for (const char* group : {"floats", "colors"}) {
    auto it = json.find(group);
    if (it == json.end()) continue;
    if (!it->is_object()) return Status::Fail(label + ": \"" + group + "\" is an object of named values");
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
      ReadContext ctx;
      // The group's first letter picks the type: 'f' for "floats", otherwise "colors". Indexing
      // the map creates the entry that Read then fills.
      const Status read = group[0] == 'f' ? Codec<float>::Read(floats[entry.key()], entry.value(), ctx)
                                          : Codec<Color>::Read(colors[entry.key()], entry.value(), ctx);
      if (!read) return Status::Fail(label + ": \"" + group + "\": \"" + entry.key() + "\": " + read.message());
    }
  }
  material->SetColor(color);
  for (const auto& [name, value] : floats) material->SetFloat(name, value);
  for (const auto& [name, value] : colors) material->SetColor(name, value);
  // No "texture" key, or an empty name, leaves the material's main texture as it is; offset and
  // scale are set either way.
  if (!texture.empty()) {
    auto tex = LoadTexture(texture);
    if (!tex) return Status::Fail(label + ": " + tex.message());
    material->SetMainTexture(*tex);
  }
  material->SetMainTextureOffset(offset);
  material->SetTextureScale("_MainTex", scale);
  return material;
}

Result<std::shared_ptr<Material>> RenderAssets::LoadMaterial(std::string_view resourceName) {
  auto& materials = TheCache().materials;
  if (auto it = materials.find(resourceName); it != materials.end()) return it->second;
  auto text = Resources::LoadText(resourceName);
  if (!text) return Status::Fail("material " + text.message());
  auto json = ParseJson(*text);
  if (!json) return Status::Fail("material \"" + std::string(resourceName) + "\" is " + json.message());
  // The resource name serves as the label and so becomes the material's name, which the codec
  // writes out.
  auto material = MaterialFromJson(*json, std::string(resourceName));
  // A damaged material is not remembered, so a later call reads the resource afresh.
  if (material) materials.emplace(std::string(resourceName), *material);
  return material;
}

// Drops all three maps at once. Loading a name again afterwards makes a new object, distinct from
// one still held by a user.
void RenderAssets::ClearCache() { TheCache() = Cache{}; }

// ---- codecs -------------------------------------------------------------------------------

void Codec<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& v, Json& out) {
  out = v ? Json(v->name) : Json(nullptr);
}

Status Codec<std::shared_ptr<Mesh>>::Read(std::shared_ptr<Mesh>& v, const Json& in, ReadContext&) {
  if (in.is_null()) {
    v = nullptr;
    return {};
  }
  if (!in.is_string()) return Status::Fail("a mesh is named by a string");
  // Assigned before the check, so v is null when an unknown name fails; the texture and material
  // codecs change v only on success or for null.
  v = RenderAssets::BuiltinMesh(in.get<std::string>());
  if (!v)
    return Status::Fail("unknown mesh \"" + in.get<std::string>() +
                        "\" (Cube, Sphere, Cylinder, Capsule, Quad or Ring)");
  return {};
}

void Codec<std::shared_ptr<Shader>>::Write(const std::shared_ptr<Shader>& v, Json& out) {
  out = v ? Json(v->name()) : Json(nullptr);
}

Status Codec<std::shared_ptr<Shader>>::Read(std::shared_ptr<Shader>& v, const Json& in, ReadContext&) {
  if (in.is_null()) {
    v = nullptr;
    return {};
  }
  if (!in.is_string()) return Status::Fail("a shader is named by a string");
  // The name must be in the built-in list before Find is asked for it, so other names are refused
  // here.
  const auto names = Shader::BuiltinNames();
  if (std::find(names.begin(), names.end(), in.get<std::string>()) == names.end())
    return Status::Fail("unknown shader \"" + in.get<std::string>() + "\"");
  v = Shader::Find(in.get<std::string>());
  return {};
}

void Codec<std::shared_ptr<Texture>>::Write(const std::shared_ptr<Texture>& v, Json& out) {
  out = v ? Json(v->name) : Json(nullptr);
}

Status Codec<std::shared_ptr<Texture>>::Read(std::shared_ptr<Texture>& v, const Json& in, ReadContext&) {
  if (in.is_null()) {
    v = nullptr;
    return {};
  }
  if (!in.is_string()) return Status::Fail("a texture is named by its resource name");
  auto texture = RenderAssets::LoadTexture(in.get<std::string>());
  if (!texture) return texture.status();
  // Moves the pointer out of the result, which is not used again.
  v = *std::move(texture);
  return {};
}

void Codec<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& v, Json& out) {
  out = v ? Json(v->name) : Json(nullptr);
}

Status Codec<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& v, const Json& in, ReadContext&) {
  if (in.is_null()) {
    v = nullptr;
    return {};
  }
  // A string names a cached material shared by its users. Other values go to MaterialFromJson,
  // which refuses non-objects and makes a separate material for each inline object.
  auto material = in.is_string() ? RenderAssets::LoadMaterial(in.get<std::string>())
                                 : RenderAssets::MaterialFromJson(in, "inline material");
  if (!material) return material.status();
  v = *std::move(material);
  return {};
}

}  // namespace engine
