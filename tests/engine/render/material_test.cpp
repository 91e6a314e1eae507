/*
 * Checks how shaders are looked up by name and how a material layers its own values over its
 * shader's defaults. The lookup hands back one shared shader object, and a material reads its own
 * entry first, then the shader's default, then a zero value. Copying or assigning a material
 * carries the shader and properties across, but leaves identity and flags with each object. No
 * test here opens a window.
 */
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

namespace engine {
namespace {

TEST(Shader, BuiltinsAreFoundByNameAsOneObject) {
  for (const std::string& name : Shader::BuiltinNames()) {
    auto a = Shader::Find(name), b = Shader::Find(name);
    ASSERT_TRUE(a) << name;
    EXPECT_EQ(a, b) << "a material's shader compares by identity";
    EXPECT_EQ(a->name(), name);
  }
  for (const char* name :
       {"Quorl/Lit", "Quorl/Unlit", "Quorl/UI", "Quorl/Text", "Quorl/ParticleImpostor", "Quorl/Particles"})
    EXPECT_TRUE(Shader::Find(name)) << name;
}

TEST(Shader, UnknownNamesWarnAndGiveNone) {
  LogCapture log;
  EXPECT_FALSE(Shader::Find("Legacy/Whatever"));
  EXPECT_TRUE(log.Contains("Shader not found: Legacy/Whatever"));
}

// With no GPU to compile on, support is judged from the sources alone: the second stage of this
// shader is an empty string, so it is refused.
TEST(Shader, SupportWithoutAGpuNeedsBothStages) {
  EXPECT_TRUE(Shader::Find("Quorl/ParticleImpostor")->IsSupported());
  Shader broken("Broken", "void main() {}", "", ShaderState{}, {});
  EXPECT_FALSE(broken.IsSupported());
}

// The impostor shader is the one the rope checker feeds: its two properties exist
// with neutral defaults before anything sets them.
TEST(Material, ReadsShaderDefaultsUntilSet) {
  Material m(Shader::Find("Quorl/ParticleImpostor"));
  EXPECT_EQ(m.GetFloat("_RadiusScale"), 1.0f);
  EXPECT_EQ(m.GetColor("_Color"), Color::White());
  EXPECT_TRUE(m.HasProperty("_RadiusScale"));
  EXPECT_FALSE(m.HasProperty("_Glossiness"));
  // An undeclared property reads as zero instead of failing, so only HasProperty tells it apart
  // from a declared one holding zero.
  EXPECT_EQ(m.GetFloat("_Glossiness"), 0.0f);
  m.SetFloat("_RadiusScale", 0.8f);
  m.SetColor("_Color", {1, 0, 0, 0.5f});
  m.SetFloat("_RadiusScale", 0.6f);  // setting again replaces
  EXPECT_EQ(m.GetFloat("_RadiusScale"), 0.6f);
  EXPECT_EQ(m.color(), Color(1, 0, 0, 0.5f));
  // Two writes to one name leave one entry, and the colour is kept outside this list.
  EXPECT_EQ(m.floats().size(), 1u);
}

TEST(Material, TextureOffsetScrollsIndependentlyOfTheTexture) {
  Material m(Shader::Find("Quorl/Lit"));
  EXPECT_EQ(m.mainTextureOffset(), Vec2(0, 0));
  EXPECT_EQ(m.GetTextureScale("_MainTex"), Vec2(1, 1));
  EXPECT_FALSE(m.mainTexture());
  m.SetMainTextureOffset({0.25f, 0});
  auto tex = Texture::Solid(Color::White());
  m.SetMainTexture(tex);
  EXPECT_EQ(m.mainTexture(), tex);
  EXPECT_EQ(m.mainTextureOffset(), Vec2(0.25f, 0));  // setting the texture keeps the offset
  m.SetTextureScale("_MainTex", {4, 1});
  // Offset, texture and scale were set by three separate calls, yet they share the one entry for
  // _MainTex.
  EXPECT_EQ(m.textures().size(), 1u);
}

TEST(Material, ACopyChangesOnItsOwn) {
  Material theme(Shader::Find("Quorl/Lit"));
  theme.name = "RopeRed";
  theme.SetColor({1, 0, 0, 1});
  theme.hideFlags = kHideAndDontSave;
  Material copy(theme);
  EXPECT_EQ(copy.name, "RopeRed");
  EXPECT_EQ(copy.shader(), theme.shader());
  EXPECT_EQ(copy.color(), Color(1, 0, 0, 1));
  EXPECT_NE(copy.id(), theme.id());
  // The source was hidden and unsaved; a copy starts with neither flag.
  EXPECT_EQ(copy.hideFlags, kHideNone);
  // Each side is changed after the copy, so storage shared in either direction would show up
  // below.
  theme.SetColor({0, 0, 1, 1});
  copy.SetMainTextureOffset({0.5f, 0});
  EXPECT_EQ(copy.color(), Color(1, 0, 0, 1));
  EXPECT_EQ(theme.mainTextureOffset(), Vec2(0, 0));

  // Assigning takes the properties and keeps the object's own identity and flags.
  Material target(Shader::Find("Quorl/UI"));
  target.hideFlags = kDontSave;
  const ObjectId id = target.id();
  target = theme;
  EXPECT_EQ(target.shader(), theme.shader());
  EXPECT_EQ(target.color(), Color(0, 0, 1, 1));
  EXPECT_EQ(target.id(), id);
  EXPECT_EQ(target.hideFlags, kDontSave);
}

TEST(Material, QueueComesFromTheShaderUnlessSet) {
  Material lit(Shader::Find("Quorl/Lit")), ui(Shader::Find("Quorl/UI"));
  EXPECT_EQ(lit.renderQueue(), kQueueGeometry);
  EXPECT_EQ(ui.renderQueue(), kQueueOverlay);
  lit.SetRenderQueue(kQueueTransparent + 10);
  EXPECT_EQ(lit.renderQueue(), kQueueTransparent + 10);
  // A material without a shader must still answer: the geometry queue and a clear colour.
  Material none(nullptr);
  EXPECT_EQ(none.renderQueue(), kQueueGeometry);
  EXPECT_EQ(none.GetColor("_Color"), Color::Clear());
}

}  // namespace
}  // namespace engine
