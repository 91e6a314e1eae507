// Shader programs: both stages compiled with the dialect's header, linked, and their
// uniforms sorted into the engine's own and the material's.
#include "engine/log/log.h"
#include "engine/render/gl/renderer_gl_backend.h"
#include "engine/render/shader.h"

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

// Compiles and links without asking how it went: each status query waits for the compiler (in a
// browser, for its GPU process, whose queue runs in order), so the renderer starts the built-in
// programs when it is made and asks about them all at the next frame's start, before any draw.
GlProgram* GlRenderer::StartProgram(const Shader& shader) {
  if (auto* link = Resource<GlShaderProgram>(shader.gpu())) return link->program.get();
  std::string key = shader.vertexSource() + '\0' + shader.fragmentSource();
  for (const ShaderProperty& prop : shader.properties())
    if (prop.blackTexture) key += '\0' + prop.name;  // read by the program's sampler defaults
  std::shared_ptr<GlProgram>& program = programs_[key];
  if (!program) {
    program = NewResource<GlProgram>();
    program->stages[0] = CompileStage(GL_VERTEX_SHADER, shader.vertexSource());
    program->stages[1] = CompileStage(GL_FRAGMENT_SHADER, shader.fragmentSource());
    program->id = gl_.CreateProgram();
    gl_.AttachShader(program->id, program->stages[0]);
    gl_.AttachShader(program->id, program->stages[1]);
    gl_.LinkProgram(program->id);
  }
  auto link = NewResource<GlShaderProgram>();
  link->program = program;
  shader.SetGpu(std::move(link));
  return program.get();
}

// One status query, the link's, unless something failed.
void GlRenderer::FinishProgram(const Shader& shader, GlProgram* p) {
  if (!p->stages[0]) return;
  const GLuint vs = p->stages[0], fs = p->stages[1];
  p->stages[0] = p->stages[1] = 0;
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
    return;
  }
  IntrospectUniforms(shader, p);
}

void GlRenderer::StartBuiltinPrograms() {
  for (const std::string& name : Shader::BuiltinNames())
    if (std::shared_ptr<const Shader> shader = Shader::Find(name)) started_.emplace_back(shader, StartProgram(*shader));
}

void GlRenderer::FinishStartedPrograms() {
  for (auto& [shader, program] : started_) FinishProgram(*shader, program);
  started_.clear();
}

GlProgram* GlRenderer::ProgramFor(const Shader& shader) {
  GlProgram* p = StartProgram(shader);
  FinishProgram(shader, p);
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
