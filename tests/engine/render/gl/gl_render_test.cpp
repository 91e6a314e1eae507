// Draws a small scene in a real (hidden) window: a lit box, rope-like tubes,
// impostor particles, confetti quads, a UI panel and a text line; writes the
// screenshot and checks known pixels. Runs under a virtual display (Mesa's software
// GL); skipped when there is no display.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine//app/window_glfw.h"
#include "engine/log/log.h"
#include "engine/render/canvas_math.h"
#include "engine/render/draw_batches.h"
#include "engine/render/font.h"
#include "engine/render/gl/renderer_gl.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/rope_draw.h"
#include "engine/rope/impostors.h"
#include "engine/rope/tube.h"
#include "engine/time/time.h"
#include "tests/support/display.h"
#include "tests/support/status.h"

namespace engine {
namespace {

constexpr int kWidth = 540, kHeight = 960;
const Color kBackground{0.10f, 0.12f, 0.16f, 1.0f};

using quorl::test::HaveDisplay;
using quorl::test::OutputPath;

std::shared_ptr<Material> Make(const char* shader, Color color) {
  auto m = std::make_shared<Material>(Shader::Find(shader));
  m->SetColor(color);
  return m;
}

// A rope's look: a stripe texture along the tube, scrolled by the texture offset.
std::shared_ptr<Texture> Stripes() {
  auto t = std::make_shared<Texture>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t->SetPixel(x, y, y < 4 ? Color::White() : Color{0.75f, 0.75f, 0.75f, 1});
  t->Apply();
  return t;
}

struct Scene {
  RenderView camera;
  RenderView overlay;
  std::vector<DrawItem> world;
  std::vector<DrawItem> ui;
  Vec3 boxFaceCentre;  // world point on the box's front face
  Vec3 tubeCentres[3];
  Color tubeColors[3];
  Vec3 impostorCentre;
  Rect panel;  // canvas units
  Color panelColor;
  TextLayout text;
  Vec2 textOrigin;
  Color boxColor;
};

Mat4 RotZ(Vec3 at, float degrees, Vec3 scale = {1, 1, 1}) {
  return Mat4::TRS(at, Quat::AxisAngle({0, 0, 1}, degrees * kDeg2Rad), scale);
}

Scene BuildScene() {
  Scene s;
  s.camera.view = LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  s.camera.projection = Mat4::Perspective(60, static_cast<float>(kWidth) / kHeight, 0.1f, 100);
  s.camera.background = kBackground;

  // The box faces the camera squarely, so its front face's shading is known exactly.
  s.boxColor = {0.9f, 0.2f, 0.2f, 1};
  auto box = std::make_shared<Mesh>(MakeBoxMesh({2, 2, 2}));
  s.world.push_back({box, Mat4::TRS({0, 2.5f, 0}, Quat::Identity(), {1, 1, 1}), Make("Quorl/Lit", s.boxColor), 0, 0});
  s.boxFaceCentre = {0, 2.5f, 1};
  // A turned box beside it, to show three faces.
  s.world.push_back({box, Mat4::TRS({1.9f, 4.3f, -1}, Quat::Euler(25, 35, 0), {0.8f, 0.8f, 0.8f}),
                     Make("Quorl/Lit", {0.95f, 0.75f, 0.2f, 1}), 0, 0});

  // Three rope-like tubes lying across each other.
  auto tube = std::make_shared<Mesh>(MakeCylinderMesh(0.25f, 1, 24));
  const Color colors[3] = {{0.2f, 0.8f, 0.3f, 1}, {0.25f, 0.45f, 0.95f, 1}, {0.95f, 0.85f, 0.2f, 1}};
  const float angles[3] = {70, -60, 90};
  const Vec3 centres[3] = {{-0.6f, -1.2f, 0}, {0.6f, -1.0f, 0.6f}, {0, -2.6f, 0.3f}};
  for (int i = 0; i < 3; ++i) {
    auto mat = Make("Quorl/Lit", colors[i]);
    mat->SetMainTexture(Stripes());
    mat->SetTextureScale("_MainTex", {1, 6});
    mat->SetMainTextureOffset({0, 0.3f * static_cast<float>(i)});
    s.world.push_back({tube, RotZ(centres[i], angles[i], {1, 5, 1}), mat, 0, 0});
    s.tubeCentres[i] = centres[i] + Vec3{0, 0, 0.25f};  // the tube's near surface
    s.tubeColors[i] = colors[i];
  }
  // A tube on a layer this camera does not see: it must leave no trace.
  s.world.push_back({tube, RotZ({0, 0.2f, 2}, 0, {4, 4, 4}), Make("Quorl/Lit", {1, 0, 1, 1}), 9, 0});
  s.camera.cullingMask = ~(1u << 9);

  // Impostor particles: four vertices per particle at its centre, corners in uv.
  auto impostors = std::make_shared<Mesh>();
  for (int i = 0; i < 5; ++i) {
    const Vec3 c{-2.0f + static_cast<float>(i) * 1.0f, -4.2f, 0};
    const auto base = static_cast<uint32_t>(impostors->vertexCount());
    for (Vec2 corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) {
      impostors->EditPositions().push_back(c);
      impostors->EditUvs().push_back(corner);
      impostors->EditUv2().push_back({0.3f, 0, 0, 0});
      impostors->EditColors().push_back(Color::White());
    }
    impostors->EditIndices().insert(impostors->EditIndices().end(),
                                    {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  impostors->dynamic = true;
  auto impostorMat = Make("Quorl/ParticleImpostor", {0.9f, 0.4f, 0.8f, 1});
  impostorMat->SetFloat("_RadiusScale", 1.5f);
  s.world.push_back({impostors, Mat4::Identity(), impostorMat, 0, 0});
  s.impostorCentre = {0, -4.2f, 0};

  // Confetti from a burst, half a second in.
  ParticleBurstSettings confetti;
  confetti.count = 60;
  confetti.colors = {{1, 0.3f, 0.3f, 1}, {0.3f, 1, 0.4f, 1}, {0.3f, 0.6f, 1, 1}, {1, 0.9f, 0.2f, 1}};
  confetti.sizeMin = 0.15f;
  confetti.sizeMax = 0.3f;
  ParticleBurst burst;
  burst.Emit(confetti, {-2.0f, 0.8f, 0.5f}, 11);
  for (int i = 0; i < 10; ++i) burst.Step(0.04f);
  auto confettiMesh = std::make_shared<Mesh>();
  burst.BuildMesh({1, 0, 0}, {0, 1, 0}, confettiMesh.get());
  s.world.push_back({confettiMesh, Mat4::Identity(), Make("Quorl/Particles", Color::White()), 0, 0});

  // The UI: a translucent panel and a text line, in 1080 x 1920 canvas units.
  CanvasScaler scaler;
  const Vec2 screen{kWidth, kHeight};
  s.overlay.projection = scaler.Projection(screen);
  s.overlay.clearColor = false;
  s.overlay.clearDepth = false;
  s.overlay.keepSubmissionOrder = true;
  s.panel = LayoutRect(Rect(0, 0, 1080, 1920), {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {-80, 200});
  s.panelColor = {0, 0, 0, 0.5f};
  auto panel = std::make_shared<Mesh>(MakeQuadMesh(s.panel.width, s.panel.height));
  const Vec2 pc = s.panel.center();
  s.ui.push_back(
      {panel, Mat4::TRS({pc.x, pc.y, 0}, Quat::Identity(), {1, 1, 1}), Make("Quorl/UI", s.panelColor), 0, 0});
  if (auto font = Font::Default()) {
    TextSettings ts;
    ts.fontSize = 84;
    ts.box = s.panel.size();
    ts.alignment = TextAnchor::MiddleCenter;
    s.text = font->Layout("Level 12  \xE2\x80\xA2  Quorl", ts);
    s.textOrigin = s.panel.min();
    auto textMesh = std::make_shared<Mesh>();
    AppendTextMesh(s.text, s.textOrigin, Color::White(), textMesh.get());
    auto textMat = Make("Quorl/Text", Color::White());
    textMat->SetMainTexture(font->atlas());
    s.ui.push_back({textMesh, Mat4::Identity(), textMat, 0, 0});
  }
  return s;
}

// The window pixel (origin bottom-left) where a world point lands.
Vec2 Project(const RenderView& v, Vec3 world) {
  const Vec3 ndc = (v.projection * v.view).MultiplyPoint(world);
  return {(ndc.x * 0.5f + 0.5f) * kWidth, (ndc.y * 0.5f + 0.5f) * kHeight};
}

Color PixelAt(const Texture& shot, Vec2 p) {
  return shot.GetPixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

void ExpectNear(Color actual, Color expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

Color Mix(Color under, Color over) { return Lerp(under, over, over.a); }

void RenderFrame(const Scene& s) {
  Renderer& r = Graphics::renderer();
  r.BeginFrame(kWidth, kHeight);
  r.DrawView(s.camera, s.world);
  r.DrawView(s.overlay, s.ui);
  r.EndFrame();
}

class GlRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no display; run under xvfb-run -a";
  }
  // A window of the tests' size, not shown; null with *error saying why.
  static std::unique_ptr<GlfwWindow> OpenHidden(std::string* error, WindowOptions options = {}) {
    options.visible = false;
    auto opened = GlfwWindow::Open(options);
    *error = opened.message();
    if (!opened) return nullptr;
    return *std::move(opened);
  }
};

TEST_F(GlRender, DrawsTheDemoSceneWithKnownPixels) {
  std::string error;
  LogCapture log;
  std::unique_ptr<GlfwWindow> window = OpenHidden(&error);
  ASSERT_TRUE(window) << error;
  ASSERT_STREQ(Graphics::renderer().name(), "opengl");
  EXPECT_EQ(Screen::width(), kWidth);
  EXPECT_EQ(Screen::height(), kHeight);
  for (const std::string& name : Shader::BuiltinNames()) EXPECT_TRUE(Shader::Find(name)->IsSupported()) << name;

  Scene s = BuildScene();
  ASSERT_GT(s.text.glyphs.size(), 0u) << "the default font is needed for this test";
  for (int frame = 0; frame < 3; ++frame) {  // later frames reuse the uploaded meshes
    RenderFrame(s);
    window->Present();
  }
  const std::string path = OutputPath("render_demo.png");
  ASSERT_TRUE(engine::test::Ok(window->Screenshot(path)));
  const FrameStats stats = Graphics::renderer().stats();
  EXPECT_EQ(stats.views, 2);
  EXPECT_EQ(stats.culledByLayer, 1);
  EXPECT_EQ(stats.skipped, 0);
  EXPECT_EQ(stats.drawCalls, static_cast<int>(s.world.size() + s.ui.size()) - 1);
  for (const LogLine& line : log.lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;

  auto read = Texture::LoadPng(path);
  error = read.message();
  std::shared_ptr<Texture> shot = read ? *read : nullptr;
  ASSERT_TRUE(shot) << error;
  ASSERT_EQ(shot->width(), kWidth);
  ASSERT_EQ(shot->height(), kHeight);
  const float tol = 3.0f / 255.0f;

  // Background in the lower corners (nothing drawn there).
  ExpectNear(shot->GetPixel(3, 3), kBackground, tol, "background, bottom left");
  ExpectNear(shot->GetPixel(kWidth - 4, 3), kBackground, tol, "background, bottom right");

  // The box's front face: colour x (ambient + light x lambert), lambert from the face normal +z.
  const DirectionalLight light = Graphics::renderer().light();
  const float lambert = std::max(0.0f, Dot({0, 0, 1}, -light.direction.Normalized()));
  const Color lit{s.boxColor.r * (light.ambient.r + lambert), s.boxColor.g * (light.ambient.g + lambert),
                  s.boxColor.b * (light.ambient.b + lambert), 1};
  ExpectNear(PixelAt(*shot, Project(s.camera, s.boxFaceCentre)), lit, tol, "lit box face");

  // Each tube shows its own colour (lit and striped, so only the hue is checked).
  for (int i = 0; i < 3; ++i) {
    const Color c = PixelAt(*shot, Project(s.camera, s.tubeCentres[i]));
    const Color want = s.tubeColors[i];
    const float dot =
        (c.r * want.r + c.g * want.g + c.b * want.b) /
        (std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b) * std::sqrt(want.r * want.r + want.g * want.g + want.b * want.b));
    EXPECT_GT(dot, 0.97f) << "tube " << i << " hue at the crossing-free centre";
    EXPECT_GT(c.r + c.g + c.b, 0.5f) << "tube " << i << " is lit";
  }

  // The impostor disc's centre faces the camera: normal +z in view space.
  const Color impostorMat{0.9f, 0.4f, 0.8f, 1};
  ExpectNear(PixelAt(*shot, Project(s.camera, s.impostorCentre)),
             {impostorMat.r * (light.ambient.r + lambert), impostorMat.g * (light.ambient.g + lambert),
              impostorMat.b * (light.ambient.b + lambert), 1},
             tol, "impostor centre");
  // Inside a particle's quad but outside its disc the corner is cut away.
  ExpectNear(PixelAt(*shot, Project(s.camera, {-0.6f, -3.8f, 0})), kBackground, tol, "outside the discs");

  // The culled magenta tube would have covered the scene's middle; no magenta anywhere.
  int magenta = 0;
  for (int y = 0; y < kHeight; y += 2)
    for (int x = 0; x < kWidth; x += 2) {
      const Color c = shot->GetPixel(x, y);
      magenta += c.r > 0.5f && c.b > 0.5f && c.g < 0.1f;
    }
  EXPECT_EQ(magenta, 0);

  // The panel blends half black over the background.
  CanvasScaler scaler;
  const Vec2 screen{kWidth, kHeight};
  const Vec2 panelCorner = scaler.ReferenceToScreen(s.panel.min() + Vec2{6, 6}, screen);
  ExpectNear(PixelAt(*shot, panelCorner), Mix(kBackground, s.panelColor), tol, "panel over background");

  // Text: the stem of the "l" is solid white; around the text, the panel colour.
  bool foundStem = false;
  for (const GlyphQuad& q : s.text.glyphs)
    if (q.codepoint == U'l') {
      const Vec2 mid = (q.min + q.max) * 0.5f + s.textOrigin;
      ExpectNear(PixelAt(*shot, scaler.ReferenceToScreen(mid, screen)), Color::White(), 0.1f, "text stem");
      foundStem = true;
      break;
    }
  EXPECT_TRUE(foundStem);
  int white = 0;
  const Vec2 lo = scaler.ReferenceToScreen(s.text.min + s.textOrigin, screen);
  const Vec2 hi = scaler.ReferenceToScreen(s.text.max + s.textOrigin, screen);
  for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); ++y)
    for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x) white += shot->GetPixel(x, y).g > 0.9f;
  EXPECT_GT(white, 200) << "the text line is drawn";
  const int area = static_cast<int>((hi.x - lo.x) * (hi.y - lo.y));
  EXPECT_LT(white, area / 2) << "and is made of glyphs, not a white block";
}

// The shaders are written once for both dialects; the web build runs them as
// GLSL ES 3.00. Mesa offers an ES context too, so they are compiled and drawn there.
TEST_F(GlRender, ShadersAlsoRunAsGlslEs300) {
  WindowOptions options;
  options.openGlEs = true;
  std::string error;
  LogCapture log;
  std::unique_ptr<GlfwWindow> window = OpenHidden(&error, options);
  if (!window) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << error;
  for (const std::string& name : Shader::BuiltinNames()) EXPECT_TRUE(Shader::Find(name)->IsSupported()) << name;
  Scene s = BuildScene();
  RenderFrame(s);
  Texture shot(1, 1);
  ASSERT_TRUE(engine::test::Ok(Graphics::renderer().ReadFrame(&shot)));
  EXPECT_EQ(Graphics::renderer().stats().skipped, 0);
  const Color c = PixelAt(shot, Project(s.camera, s.boxFaceCentre));
  EXPECT_GT(c.r, 0.5f);
  EXPECT_LT(c.g, 0.3f);
  for (const LogLine& line : log.lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
}

TEST_F(GlRender, BrokenShadersAreUnsupportedAndSkipped) {
  std::string error;
  std::unique_ptr<GlfwWindow> window = OpenHidden(&error);
  ASSERT_TRUE(window) << error;
  auto broken = std::make_shared<Shader>("Broken", "void main() { gl_Position = vec4(undefinedThing); }",
                                         "out vec4 o; void main() { o = vec4(1.0); }", ShaderState{},
                                         std::vector<ShaderProperty>{});
  LogCapture log;
  EXPECT_FALSE(broken->IsSupported());
  EXPECT_TRUE(log.ContainsSubstring("Shader 'Broken' does not compile here"));
  std::vector<DrawItem> items = {
      {std::make_shared<Mesh>(MakeQuadMesh(1, 1)), Mat4::Identity(), std::make_shared<Material>(broken), 0, 0}};
  RenderView view;
  view.projection = Mat4::Perspective(60, 0.5625f, 0.1f, 100);
  view.view = LookAt({0, 0, 5}, {}, {0, 1, 0});
  Graphics::renderer().BeginFrame(kWidth, kHeight);
  Graphics::renderer().DrawView(view, items);
  Graphics::renderer().EndFrame();
  EXPECT_EQ(Graphics::renderer().stats().skipped, 1);
  EXPECT_EQ(Graphics::renderer().stats().drawCalls, 0);
  int reports = 0;
  for (const LogLine& line : log.lines()) reports += line.text.find("'Broken'") != std::string::npos;
  EXPECT_EQ(reports, 1) << "reported once, not every frame";
}

// Ropes from the simulator: one drawn as its tube (with a scrolling stripe texture),
// one as impostor discs, both hanging between two pins.
TEST_F(GlRender, DrawsSimulatedRopesAsTubesAndImpostors) {
  std::string error;
  std::unique_ptr<GlfwWindow> window = OpenHidden(&error);
  ASSERT_TRUE(window) << error;
  RopeSolver solver;
  auto hang = [&](float y, Color color) {
    RopeActorDef def;
    def.blueprint.path = {{-2.2f, y, 0}, {0, y - 2.0f, 0}, {2.2f, y, 0}};
    def.blueprint.thickness = 0.3f;
    def.blueprint.color = color;
    RopeActorId id = solver.CreateActor(def);
    solver.AddPin(id, 0, {-2.2f, y, 0});
    solver.AddPin(id, solver.GetActor(id)->particleCount - 1, {2.2f, y, 0});
    return id;
  };
  const Color tubeColor{0.3f, 0.85f, 0.35f, 1}, discColor{0.95f, 0.55f, 0.15f, 1};
  RopeActorId tubeRope = hang(2.5f, tubeColor), discRope = hang(-1.5f, discColor);
  for (int i = 0; i < 180; ++i) solver.Step(1.0f / 60);
  solver.Interpolate(1.0f);

  TubeMeshBuilder tube;
  tube.Update(*solver.GetActor(tubeRope));
  auto tubeMesh = std::make_shared<Mesh>();
  CopyToMesh(tube.mesh(), tubeMesh.get());
  auto tubeMat = Make("Quorl/Lit", tubeColor);
  tubeMat->SetMainTexture(Stripes());
  tubeMat->SetTextureScale("_MainTex", {1, 0.5f});  // the tube's v counts circumferences
  tubeMat->SetMainTextureOffset({0, 0.4f});
  ImpostorMeshBuilder discs;
  discs.Update(*solver.GetActor(discRope));
  auto discMat = Make("Quorl/ParticleImpostor", Color::White());
  std::vector<DrawItem> items = {{tubeMesh, Mat4::Identity(), tubeMat, 0, 0}};
  for (const RopeMesh& m : discs.meshes()) {
    auto mesh = std::make_shared<Mesh>();
    CopyToMesh(m, mesh.get());
    items.push_back({mesh, Mat4::Identity(), discMat, 0, 0});
  }
  RenderView camera;
  camera.view = LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  camera.projection = Mat4::Perspective(60, static_cast<float>(kWidth) / kHeight, 0.1f, 100);
  camera.background = kBackground;
  Renderer& r = Graphics::renderer();
  r.BeginFrame(kWidth, kHeight);
  r.DrawView(camera, items);
  r.EndFrame();
  const std::string path = OutputPath("rope_demo.png");
  ASSERT_TRUE(engine::test::Ok(window->Screenshot(path)));
  EXPECT_EQ(r.stats().skipped, 0);
  auto read = Texture::LoadPng(path);
  error = read.message();
  std::shared_ptr<Texture> shot = read ? *read : nullptr;
  ASSERT_TRUE(shot) << error;

  // The lowest particle of each rope, where the rope is seen square on.
  auto lowest = [&](RopeActorId id) {
    const RopeActor* a = solver.GetActor(id);
    Vec3 best{0, 1e9f, 0};
    for (int i = 0; i < a->particleCount; ++i) {
      const Vec4 p = solver.renderPositions()[static_cast<size_t>(a->solverIndices[static_cast<size_t>(i)])];
      if (p.y < best.y) best = {p.x, p.y, p.z};
    }
    return best;
  };
  const Vec3 tubeLow = lowest(tubeRope), discLow = lowest(discRope);
  EXPECT_LT(tubeLow.y, 2.5f - 1.0f) << "the rope hangs";
  EXPECT_LT(discLow.y, -1.5f - 1.0f);
  // The disc's centre faces the camera; half a pixel off it (a disc is ~12 pixels
  // across here) the light from above changes the shade by up to 0.04.
  const DirectionalLight light = r.light();
  const float lambert = std::max(0.0f, -light.direction.Normalized().z);
  ExpectNear(PixelAt(*shot, Project(camera, discLow)),
             {discColor.r * (light.ambient.r + lambert), discColor.g * (light.ambient.g + lambert),
              discColor.b * (light.ambient.b + lambert), 1},
             0.05f, "impostor disc centre");
  ExpectNear(PixelAt(*shot, Project(camera, {0, 3.5f, 0})), kBackground, 3.0f / 255.0f, "above the ropes");
  // The tube's near side at its lowest point: lit green, even on a grey stripe
  // (about 0.45); its inside, seen when the winding is reversed, is about 0.19.
  const Color tubePixel = PixelAt(*shot, Project(camera, tubeLow + Vec3{0, 0, 0.15f}));
  EXPECT_GT(tubePixel.g, 0.4f);
  EXPECT_GT(tubePixel.g, tubePixel.r + 0.2f);
  EXPECT_GT(tubePixel.g, tubePixel.b + 0.2f);
}

// A frame draws again only where its draws changed, over the frame it kept: after changes of
// several kinds, to single draws and to parts of merged ones, the kept frame is, pixel for pixel,
// what a fresh renderer draws of the same scene, and a frame in which nothing changed draws nothing.
TEST_F(GlRender, AKeptFrameIsTheFrameDrawnWhole) {
  std::string error;
  std::unique_ptr<GlfwWindow> window = OpenHidden(&error);
  ASSERT_TRUE(window) << error;
  Renderer& r = Graphics::renderer();
  Scene s = BuildScene();
  // A row of buttons of one material along the bottom, merged into one draw once still.
  auto buttonMaterial = Make("Quorl/UI", {0.2f, 0.6f, 0.3f, 0.8f});
  auto button = std::make_shared<Mesh>(MakeQuadMesh(120, 80));
  for (int i = 0; i < 6; ++i)
    s.ui.push_back({button, Mat4::TRS({140.0f + 160.0f * static_cast<float>(i), 200, 0}, Quat::Identity(), {1, 1, 1}),
                    buttonMaterial, 0, 0});
  // A long strip of 2,000 triangles, in order along it, under the turned box: a big mesh is
  // drawn again only by the runs of its triangles where the frame changed.
  auto strip = std::make_shared<Mesh>();
  for (int i = 0; i <= 1000; ++i) {
    const float x = -4.0f + 8.0f * static_cast<float>(i) / 1000.0f;
    strip->EditPositions().insert(strip->EditPositions().end(), {{x, 3.9f, 0.5f}, {x, 4.3f, 0.5f}});
    strip->EditUvs().insert(strip->EditUvs().end(), {{0, 0}, {0, 1}});
    if (i > 0) {
      const auto b = static_cast<uint32_t>(2 * i - 2);
      strip->EditIndices().insert(strip->EditIndices().end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
  }
  s.world.insert(s.world.begin() + 2, {strip, Mat4::Identity(), Make("Quorl/Unlit", {0.3f, 0.9f, 0.9f, 0.5f}), 0, 0});
  // A bar over the third and fourth buttons, which changes colour: only those two are drawn again.
  auto bar = Make("Quorl/UI", {0.8f, 0.2f, 0.2f, 0.9f});
  s.ui.push_back({std::make_shared<Mesh>(MakeQuadMesh(200, 40)), Mat4::TRS({540, 200, 0}, Quat::Identity(), {1, 1, 1}),
                  bar, 0, 0});
  const int settle = DrawBatcher::kSteadyFrames + 2;  // what stays still is merged by then
  for (int i = 0; i < settle; ++i) RenderFrame(s);
  // The turned box moves and the UI panel changes colour, at the top: the tubes below are kept.
  s.world[1].matrix = Mat4::TRS({1.6f, 4.0f, -1}, Quat::Euler(25, 50, 0), {0.8f, 0.8f, 0.8f});
  std::const_pointer_cast<Material>(s.ui[0].material)->SetColor({0, 0, 0.3f, 0.6f});
  RenderFrame(s);
  EXPECT_GT(r.stats().redrawn, 0);
  EXPECT_LT(r.stats().redrawn, r.stats().batches) << "what did not change was not drawn again";
  for (int i = 0; i < settle; ++i) RenderFrame(s);
  bar->SetColor({0.9f, 0.9f, 0.2f, 0.9f});
  RenderFrame(s);
  // A tube changes colour and the confetti is gone.
  std::const_pointer_cast<Material>(s.world[4].material)->SetColor({0.9f, 0.3f, 0.3f, 1});
  s.world.pop_back();
  for (int i = 0; i < settle; ++i) RenderFrame(s);
  EXPECT_EQ(r.stats().redrawn, 0) << "nothing changed";
  Texture kept(1, 1);
  ASSERT_TRUE(engine::test::Ok(r.ReadFrame(&kept)));

  GlRendererOptions same;
  same.msaaSamples = WindowOptions{}.msaaSamples;  // the window's, as OpenHidden made it
  auto made = CreateGlRenderer(glfwGetProcAddress, same);
  ASSERT_TRUE(made) << made.message();
  std::unique_ptr<Renderer> fresh = *std::move(made);
  for (int i = 0; i < settle; ++i) {
    fresh->BeginFrame(kWidth, kHeight);
    fresh->DrawView(s.camera, s.world);
    fresh->DrawView(s.overlay, s.ui);
    fresh->EndFrame();
  }
  Texture whole(1, 1);
  ASSERT_TRUE(engine::test::Ok(fresh->ReadFrame(&whole)));
  ASSERT_EQ(kept.data().size(), whole.data().size());
  int differ = 0;
  for (size_t i = 0; i < kept.data().size(); i += 4) differ += std::memcmp(&kept.data()[i], &whole.data()[i], 4) != 0;
  EXPECT_EQ(differ, 0) << "pixels of the kept frame that differ from the whole frame";
}

TEST_F(GlRender, TheFrameFollowsTheWindowSize) {
  std::string error;
  std::unique_ptr<GlfwWindow> window = OpenHidden(&error);
  ASSERT_TRUE(window) << error;
  RenderView view;
  view.background = {0.2f, 0.4f, 0.6f, 1};
  for (Vec2 size : {Vec2{300, 400}, Vec2{kWidth, kHeight}}) {
    Graphics::renderer().BeginFrame(static_cast<int>(size.x), static_cast<int>(size.y));
    Graphics::renderer().DrawView(view, {});
    Graphics::renderer().EndFrame();
    Texture frame(1, 1);
    ASSERT_TRUE(engine::test::Ok(Graphics::renderer().ReadFrame(&frame)));
    EXPECT_EQ(frame.width(), static_cast<int>(size.x));
    EXPECT_EQ(frame.height(), static_cast<int>(size.y));
    ExpectNear(frame.GetPixel(frame.width() - 1, frame.height() - 1), view.background, 2.0f / 255, "cleared");
  }
}

TEST(GlWindow, NoDisplayGivesAClearErrorNotACrash) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland ? wayland : "";
  unsetenv("WAYLAND_DISPLAY");
  std::string error;
  auto opened = GlfwWindow::Open(WindowOptions{});
  error = opened.message();
  std::unique_ptr<GlfwWindow> window;
  if (opened) window = *std::move(opened);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  if (!savedWayland.empty()) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  EXPECT_FALSE(window);
  EXPECT_NE(error.find("xvfb-run"), std::string::npos) << error;
  EXPECT_STREQ(Graphics::renderer().name(), "null");
}

}  // namespace
}  // namespace engine
