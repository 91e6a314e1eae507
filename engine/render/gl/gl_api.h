// The OpenGL functions the GL back end calls, loaded once through the window's
// loader. Only the GL back end (renderer_gl*.cpp) includes this: no other engine file
// can reach GL.
// Every function exists in both OpenGL 3.3 core and OpenGL ES 3.0.
#pragma once

#include <GL/glcorearb.h>

#include <string>

#include "engine/log/status.h"

namespace engine::gl {

// One list drives both the table and its loading: the argument X is the name of a macro that takes
// a pointer type and a function name without its gl prefix. Api expands the list into members and
// Load expands it into lookups, so a new row reaches both. For example, X(PFNGLCLEARPROC, Clear)
// gives the member Clear and the lookup of "glClear". The type must belong to the name, since Load
// casts with reinterpret_cast and the compiler cannot notice a mismatch. Each row but the last
// needs its backslash, and a // comment on a row would swallow the rows after it, because lines
// are joined before comments are removed.
#define QUORL_GL_FUNCTIONS(X)                                                \
  X(PFNGLGETSTRINGPROC, GetString)                                           \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                       \
  X(PFNGLGETERRORPROC, GetError)                                             \
  X(PFNGLENABLEPROC, Enable)                                                 \
  X(PFNGLDISABLEPROC, Disable)                                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                           \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                           \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                           \
  X(PFNGLCOLORMASKPROC, ColorMask)                                           \
  X(PFNGLCULLFACEPROC, CullFace)                                             \
  X(PFNGLVIEWPORTPROC, Viewport)                                             \
  X(PFNGLSCISSORPROC, Scissor)                                               \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                         \
  X(PFNGLCLEARPROC, Clear)                                                   \
  X(PFNGLCLEARSTENCILPROC, ClearStencil)                                     \
  X(PFNGLSTENCILFUNCPROC, StencilFunc)                                       \
  X(PFNGLFINISHPROC, Finish)                                                 \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                         \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                   \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                         \
  X(PFNGLBUFFERDATAPROC, BufferData)                                         \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                   \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                               \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                         \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                               \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)               \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)             \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                       \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                 \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                     \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                         \
  X(PFNGLCREATESHADERPROC, CreateShader)                                     \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                     \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                   \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                       \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                             \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                     \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                   \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                     \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                       \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                     \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                           \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                   \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                         \
  X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                             \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                         \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                           \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                           \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                           \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                           \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                           \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                             \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                             \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                       \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                 \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                       \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                   \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                         \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                   \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                       \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                 \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                               \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                         \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                               \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)               \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                 \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                             \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                       \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                             \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                               \
  X(PFNGLREADPIXELSPROC, ReadPixels)

// Load fills the entries in list order and stops at the first one the loader returns null for:
// those before it are set, that one and the later ones stay null. With a null loader it returns
// before touching an entry. CreateGlRenderer hands the table to a GlRenderer only after Load
// succeeded, which is why the renderer calls through it without testing each pointer. A function
// that only some supported contexts offer would therefore keep the renderer from being created on
// the others. On some platforms the pointers hold only for the context that was current at the
// lookup, so a table should not be reused with another context.
struct Api {
// The initialiser matters because CreateGlRenderer declares its table without one: a Load that
// stops halfway then leaves null in the remaining entries instead of indeterminate pointers. The
// semicolon sits in this macro because the rows of the list have none.
#define QUORL_GL_MEMBER(type, name) type name = nullptr;
  // The macro is passed by name alone, without parentheses, so it expands only once the list has
  // put it in front of each row's arguments. No semicolon follows, as each member brings its own.
  // The Clear row becomes PFNGLCLEARPROC Clear = nullptr; and is called as api.Clear(mask). The
  // helper's name is needed for this one expansion only, so it is undefined straight after and
  // does not leak into the files that include this header.
  QUORL_GL_FUNCTIONS(QUORL_GL_MEMBER)
#undef QUORL_GL_MEMBER
};

using Proc = void (*)();
using LoadFunction = Proc (*)(const char* name);

// Fills every entry; false with the first missing function's name.
Status Load(Api* api, LoadFunction load);

}  // namespace engine::gl
