// Render assets as scene data names them: built-in meshes, shaders by name, PNG
// textures and JSON materials from the resource store. Loaded once and shared.
//
// A material resource ("Materials/RopeRed" for .../Resources/Materials/RopeRed.json),
// or the same object written inline in scene data:
//   {"shader": "Quorl/Lit", "color": [1, 0.2, 0.2, 1], "texture": "Textures/Stripes",
//    "textureOffset": [0, 0], "textureScale": [1, 8],
//    "floats": {"_RadiusScale": 1.0}, "colors": {"_Tint": [1, 1, 1, 1]}}
// "texture", "textureOffset" and "textureScale" are those of "_MainTex".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/reflect/reflect.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

namespace RenderAssets {
// "Cube" (1 x 1 x 1), "Sphere" (diameter 1), "Cylinder" and "Capsule" (diameter 1,
// height 2, along y), "Quad" (1 x 1, facing +z), "Ring" (0.35 to 0.5). Null otherwise.
std::shared_ptr<Mesh> BuiltinMesh(std::string_view name);
// Fail with a reason when the resource is missing or damaged.
Result<std::shared_ptr<Texture>> LoadTexture(std::string_view resourceName);
Result<std::shared_ptr<Material>> LoadMaterial(std::string_view resourceName);
Result<std::shared_ptr<Material>> MaterialFromJson(const Json& json, const std::string& label);
void ClearCache();  // tests; objects in use stay alive with their users
}  // namespace RenderAssets

template <>
struct Codec<std::shared_ptr<Mesh>> {
  static constexpr bool kHasRefs = false;
  static void Write(const std::shared_ptr<Mesh>& v, Json& out);
  static Status Read(std::shared_ptr<Mesh>& v, const Json& in, ReadContext& ctx);
};

template <>
struct Codec<std::shared_ptr<Shader>> {
  static constexpr bool kHasRefs = false;
  static void Write(const std::shared_ptr<Shader>& v, Json& out);
  static Status Read(std::shared_ptr<Shader>& v, const Json& in, ReadContext& ctx);
};

template <>
struct Codec<std::shared_ptr<Texture>> {
  static constexpr bool kHasRefs = false;
  static void Write(const std::shared_ptr<Texture>& v, Json& out);
  static Status Read(std::shared_ptr<Texture>& v, const Json& in, ReadContext& ctx);
};

template <>
struct Codec<std::shared_ptr<Material>> {
  static constexpr bool kHasRefs = false;
  static void Write(const std::shared_ptr<Material>& v, Json& out);
  static Status Read(std::shared_ptr<Material>& v, const Json& in, ReadContext& ctx);
};

}  // namespace engine
