// Shaders by name. Sources are written in the GLSL subset shared by "#version 330
// core" and "#version 300 es"; the back end prepends the version line. Vertex
// inputs: 0 position, 1 normal, 2 uv, 3 colour, 4 uv2. Engine uniforms: u_Model,
// u_View, u_Proj, u_NormalMatrix, u_LightDir, u_LightColor, u_Ambient. Every other
// uniform is a material property of the same name; "<texture>_ST" holds the
// texture's scale (xy) and offset (zw).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

enum class BlendMode { Opaque, Alpha, Additive };
enum class CullMode { Back, None };

// Draw order: lower queues first; queues from kQueueTransparent on are drawn back to front.
constexpr int kQueueGeometry = 2000;
constexpr int kQueueTransparent = 3000;
constexpr int kQueueOverlay = 4000;

struct ShaderProperty {
  enum class Kind { Float, Color, Texture };
  std::string name;
  Kind kind = Kind::Float;
  float floatValue = 0;
  Color colorValue = Color::White();
  bool blackTexture = false;  // a missing texture reads white unless this is set
};

struct ShaderState {
  BlendMode blend = BlendMode::Opaque;
  CullMode cull = CullMode::Back;
  bool depthTest = true;
  bool depthWrite = true;
  int queue = kQueueGeometry;
  // Its vertex stage puts vertices outside the mesh's bounds (impostors grow discs from their
  // centres): what it draws is not known to stay in the bounds' screen box.
  bool movesVerticesPastMesh = false;
};

class Shader {
 public:
  Shader(std::string name, std::string vertexSource, std::string fragmentSource, ShaderState state,
         std::vector<ShaderProperty> properties);

  // The built-in shaders: "Quorl/Lit", "Quorl/Unlit", "Quorl/UI", "Quorl/Text",
  // "Quorl/ParticleImpostor", "Quorl/Particles". The same object on every call;
  // null (with a warning) for an unknown name.
  static std::shared_ptr<Shader> Find(std::string_view name);
  static std::vector<std::string> BuiltinNames();

  const std::string& name() const { return name_; }
  const std::string& vertexSource() const { return vertexSource_; }
  const std::string& fragmentSource() const { return fragmentSource_; }
  const ShaderState& state() const { return state_; }
  const std::vector<ShaderProperty>& properties() const { return properties_; }
  const ShaderProperty* FindProperty(std::string_view name) const;

  // Whether the current renderer can run it: the GL back end compiles it; without
  // a GPU, both stages must at least declare main().
  bool IsSupported() const;
  bool LooksComplete() const;

  GpuResource* gpu() const { return gpu_.get(); }
  void SetGpu(std::unique_ptr<GpuResource> resource) const { gpu_ = std::move(resource); }

 private:
  std::string name_, vertexSource_, fragmentSource_;
  ShaderState state_;
  std::vector<ShaderProperty> properties_;
  bool complete_;  // the sources never change: a renderer asks every frame (the checkers do)
  mutable std::unique_ptr<GpuResource> gpu_;
};

}  // namespace engine
