/*
 * Holds the GLSL text of the built-in shaders and the Shader object that pairs two stage sources
 * with render state and a property list. The table of built-ins is made once, on first use, and
 * Find hands out shared pointers from it, so callers asking for the same name share one object and
 * the GPU resource attached to it. Some entries reuse a stage source and differ in state. Nothing
 * is compiled here: the constructor only searches the sources for main, and IsSupported passes the
 * question to the current renderer.
 */
#include "engine/render/shader.h"

#include <map>

#include "engine/log/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Shared declarations of the vertex inputs; a stage only lists what it reads.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in vec4 a_Color;
uniform mat4 u_Model;
uniform mat4 u_View;
uniform mat4 u_Proj;
uniform mat3 u_NormalMatrix;
uniform vec4 _MainTex_ST;
out vec3 v_Normal;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
  v_Normal = u_NormalMatrix * a_Normal;
  v_Uv = a_Uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_Color = a_Color;
  gl_Position = u_Proj * u_View * u_Model * vec4(a_Position, 1.0);
}
)";

// The light direction is the way light travels, so it is negated before the dot product.
// Interpolation shortens normals between vertices, hence the normalize. A face turned away gets
// lambert 0 and shows ambient light alone.
constexpr const char* kLitFragment = R"(
in vec3 v_Normal;
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
out vec4 o_Color;
void main() {
  vec4 albedo = texture(_MainTex, v_Uv) * _Color * v_Color;
  float lambert = max(dot(normalize(v_Normal), -u_LightDir), 0.0);
  o_Color = vec4(albedo.rgb * (u_Ambient + u_LightColor * lambert), albedo.a);
}
)";

// Shared by the unlit, UI, text and particle shaders. Scale applies before offset: with
// _MainTex_ST (2, 2, 0.5, 0), a u of 0.25 becomes 1.0.
constexpr const char* kUnlitVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in vec4 a_Color;
uniform mat4 u_Model;
uniform mat4 u_View;
uniform mat4 u_Proj;
uniform vec4 _MainTex_ST;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
  v_Uv = a_Uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_Color = a_Color;
  gl_Position = u_Proj * u_View * u_Model * vec4(a_Position, 1.0);
}
)";

constexpr const char* kUnlitFragment = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 o_Color;
void main() {
  o_Color = texture(_MainTex, v_Uv) * _Color * v_Color;
}
)";

// Only the texture's alpha counts, scaling the tint's alpha; its colour channels are ignored.
constexpr const char* kTextFragment = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 o_Color;
void main() {
  vec4 tint = _Color * v_Color;
  o_Color = vec4(tint.rgb, tint.a * texture(_MainTex, v_Uv).a);
}
)";

// Four vertices per particle, all at its centre; the corner offset (uv) and the
// radius (uv2.x) push them apart in view space, so each disc faces the camera.
constexpr const char* kImpostorVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in vec4 a_Uv2;
uniform mat4 u_Model;
uniform mat4 u_View;
uniform mat4 u_Proj;
uniform float _RadiusScale;
out vec2 v_Corner;
out vec4 v_Color;
void main() {
  vec4 centre = u_View * u_Model * vec4(a_Position, 1.0);
  centre.xy += a_Uv * (a_Uv2.x * _RadiusScale);
  v_Corner = a_Uv;
  v_Color = a_Color;
  gl_Position = u_Proj * centre;
}
)";

// Shaded as a sphere seen from the front: the disc's normal bulges towards the camera.
constexpr const char* kImpostorFragment = R"(
in vec2 v_Corner;
in vec4 v_Color;
uniform vec4 _Color;
uniform mat4 u_View;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
out vec4 o_Color;
void main() {
  float r2 = dot(v_Corner, v_Corner);
  if (r2 > 1.0) discard;
  vec3 n = vec3(v_Corner, sqrt(1.0 - r2));
  vec3 toLight = -normalize(mat3(u_View) * u_LightDir);
  float lambert = max(dot(n, toLight), 0.0);
  vec4 c = v_Color * _Color;
  o_Color = vec4(c.rgb * (u_Ambient + u_LightColor * lambert), c.a);
}
)";

ShaderProperty ColorProperty(const char* name) {
  ShaderProperty p;
  p.name = name;
  p.kind = ShaderProperty::Kind::Color;
  return p;
}
ShaderProperty FloatProperty(const char* name, float value) {
  ShaderProperty p;
  p.name = name;
  p.kind = ShaderProperty::Kind::Float;
  p.floatValue = value;
  return p;
}
// blackTexture stays false, so a material without a texture samples white and the multiplication
// leaves its colour unchanged.
ShaderProperty TextureProperty(const char* name) {
  ShaderProperty p;
  p.name = name;
  p.kind = ShaderProperty::Kind::Texture;
  return p;
}

// std::less<> lets Find look up a string_view without building a std::string first.
std::map<std::string, std::shared_ptr<Shader>, std::less<>> MakeBuiltins() {
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> m;
  auto add = [&](const char* name, const char* vs, const char* fs, ShaderState state,
                 std::vector<ShaderProperty> props) {
    m[name] = std::make_shared<Shader>(name, vs, fs, state, std::move(props));
  };
  const std::vector<ShaderProperty> colourTexture = {ColorProperty("_Color"), TextureProperty("_MainTex")};

  add("Quorl/Lit", kLitVertex, kLitFragment, ShaderState{}, colourTexture);

  // Blended surfaces test depth, so opaque geometry still hides them, but do not write it: a
  // written depth would reject other blended surfaces behind them that are drawn later.
  ShaderState blended;
  blended.blend = BlendMode::Alpha;
  blended.depthWrite = false;
  blended.queue = kQueueTransparent;
  add("Quorl/Unlit", kUnlitVertex, kUnlitFragment, blended, colourTexture);

  // Starts from the blended state, then drops the depth test so the scene cannot cover the
  // overlay; its queue places it after the transparent draws.
  ShaderState overlay = blended;
  overlay.depthTest = false;
  overlay.cull = CullMode::None;
  overlay.queue = kQueueOverlay;
  add("Quorl/UI", kUnlitVertex, kUnlitFragment, overlay, colourTexture);
  add("Quorl/Text", kUnlitVertex, kTextFragment, overlay, colourTexture);

  // Stays opaque and writes depth, since the fragment stage cuts the disc out with discard instead
  // of blending. The flag warns that discs reach past the mesh bounds, which cover only the
  // particle centres.
  ShaderState impostor;
  impostor.cull = CullMode::None;
  impostor.movesVerticesPastMesh = true;
  add("Quorl/ParticleImpostor", kImpostorVertex, kImpostorFragment, impostor,
      {ColorProperty("_Color"), FloatProperty("_RadiusScale", 1.0f)});

  ShaderState particles = blended;
  particles.cull = CullMode::None;
  add("Quorl/Particles", kUnlitVertex, kUnlitFragment, particles, colourTexture);
  return m;
}

const std::map<std::string, std::shared_ptr<Shader>, std::less<>>& Builtins() {
  static const auto builtins = MakeBuiltins();
  return builtins;
}

}  // namespace

// complete_ is declared after the sources and so initialised after them; it must read the members,
// because the parameters have been moved from by then. The test is a plain text search for "void
// main", not a syntax check.
Shader::Shader(std::string name, std::string vertexSource, std::string fragmentSource, ShaderState state,
               std::vector<ShaderProperty> properties)
    : name_(std::move(name)),
      vertexSource_(std::move(vertexSource)),
      fragmentSource_(std::move(fragmentSource)),
      state_(state),
      properties_(std::move(properties)),
      complete_(vertexSource_.find("void main") != std::string::npos &&
                fragmentSource_.find("void main") != std::string::npos) {}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  const auto& builtins = Builtins();
  auto it = builtins.find(name);
  if (it != builtins.end()) return it->second;
  Log::Warning("Shader not found: " + std::string(name));
  return nullptr;
}

std::vector<std::string> Shader::BuiltinNames() {
  std::vector<std::string> names;
  for (const auto& [name, shader] : Builtins()) names.push_back(name);
  return names;
}

// The pointer aims into this shader's own list and is valid only while the shader lives; null
// means no property has that name.
const ShaderProperty* Shader::FindProperty(std::string_view name) const {
  for (const auto& p : properties_)
    if (p.name == name) return &p;
  return nullptr;
}

bool Shader::LooksComplete() const { return complete_; }

// The answer belongs to the renderer installed now, so it can change after Graphics::SetRenderer.
bool Shader::IsSupported() const { return Graphics::renderer().IsShaderSupported(*this); }

}  // namespace engine
