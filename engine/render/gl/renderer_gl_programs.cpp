// Shader programs: both stages compiled with the dialect's header, linked, and their
// uniforms sorted into the engine's own and the material's.
#include "engine/log/log.h"
#include "engine/render/gl/renderer_gl_backend.h"

namespace engine::gl {

bool GlRenderer::IsShaderSupported(const Shader& shader) {
  const GlProgram* program = ProgramFor(shader);
  return program && program->ok;
}

GLuint GlRenderer::CompileStage(GLenum stage, const std::string& source) {
  const std::string header = GlslHeader(options_.dialect);
  const char* parts[2] = {header.c_str(), source.c_str()};
  GLuint s = gl_.CreateShader(stage);
  gl_.ShaderSource(s, 2, parts, nullptr);
  gl_.CompileShader(s);
  return s;
}

// A stage's compile log when it failed, else empty: asked only after a failed link.
std::string GlRenderer::StageError(GLuint stage, const char* what) {
  GLint ok = 0;
  gl_.GetShaderiv(stage, GL_COMPILE_STATUS, &ok);
  if (ok) return {};
  char text[2048] = {};
  gl_.GetShaderInfoLog(stage, sizeof text, nullptr, text);
  return std::string(what) + text;
}

GlProgram* GlRenderer::ProgramFor(const Shader& shader) {
  if (auto* p = Resource<GlProgram>(shader.gpu())) return p;
  auto program = NewResource<GlProgram>();
  GlProgram* p = program.get();
  shader.SetGpu(std::move(program));
  // Each status query waits for the compiler: one, the link's, unless something failed.
  const GLuint vs = CompileStage(GL_VERTEX_SHADER, shader.vertexSource());
  const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, shader.fragmentSource());
  p->id = gl_.CreateProgram();
  gl_.AttachShader(p->id, vs);
  gl_.AttachShader(p->id, fs);
  gl_.LinkProgram(p->id);
  GLint linked = 0;
  gl_.GetProgramiv(p->id, GL_LINK_STATUS, &linked);
  p->ok = linked != 0;
  std::string log;
  if (!p->ok) {
    log = StageError(vs, "vertex stage: ");
    if (log.empty()) log = StageError(fs, "fragment stage: ");
    if (log.empty()) {
      char text[2048] = {};
      gl_.GetProgramInfoLog(p->id, sizeof text, nullptr, text);
      log = std::string("link: ") + text;
    }
  }
  gl_.DeleteShader(vs);
  gl_.DeleteShader(fs);
  if (!p->ok) {
    Log::Warning("Shader '" + shader.name() + "' does not compile here: " + log);
    return p;
  }
  IntrospectUniforms(shader, p);
  return p;
}

void GlRenderer::IntrospectUniforms(const Shader& shader, GlProgram* p) {
  state_.UseProgram(p->id);
  GLint count = 0;
  gl_.GetProgramiv(p->id, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char nameBuffer[128] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl_.GetActiveUniform(p->id, static_cast<GLuint>(i), sizeof nameBuffer, &length, &size, &type, nameBuffer);
    const std::string uniformName(nameBuffer, static_cast<size_t>(length));
    const GLint location = gl_.GetUniformLocation(p->id, nameBuffer);
    if (uniformName == "u_Model") p->model = location;
    else if (uniformName == "u_View") p->view = location;
    else if (uniformName == "u_Proj") p->proj = location;
    else if (uniformName == "u_NormalMatrix") p->normalMatrix = location;
    else if (uniformName == "u_LightDir") p->lightDir = location;
    else if (uniformName == "u_LightColor") p->lightColor = location;
    else if (uniformName == "u_Ambient") p->ambient = location;
    else {
      MaterialUniform u;
      u.name = uniformName;
      u.type = type;
      u.location = location;
      if (type == GL_FLOAT_VEC4 && uniformName.size() > 3 && uniformName.ends_with("_ST"))
        u.textureOfST = uniformName.substr(0, uniformName.size() - 3);
      if (type == GL_SAMPLER_2D) {
        u.unit = unit++;
        gl_.Uniform1i(location, u.unit);
        const ShaderProperty* prop = shader.FindProperty(uniformName);
        u.blackDefault = prop && prop->blackTexture;
      }
      p->material.push_back(std::move(u));
    }
  }
}

}  // namespace engine::gl
