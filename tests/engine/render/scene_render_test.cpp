// The scene side of drawing, headless: mesh renderers, cameras, immediate meshes,
// particle systems and render assets named in scene data, counted by the null
// back end (it culls and sorts like the GL one).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/frame/frame.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/reflect/scene_data.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/time/time.h"
#include "tests/support/engine_test.h"
#include "tests/support/status.h"
#include "tests/support/temp_folder.h"

namespace engine {
namespace {

// Gives each test a clean engine, the null renderer, a portrait screen and one camera at z = 10
// looking at the origin's side of the scene. Tests add objects, run whole frames through Frame()
// and read the renderer's counters.
class SceneRender : public test::CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    // Passing null goes back to the null back end, whatever renderer was set before.
    Graphics::SetRenderer(nullptr);
    Screen::SetSize(540, 960);
    camera_ = CreateGameObject("Main Camera");
    camera_->transform()->setPosition({0, 0, 10});
    camera_->AddComponent<Camera>();
  }

  // Adds a lit box on the given layer. The mesh is the shared built-in one, so a test may replace
  // the renderer's mesh but should not edit it.
  MeshRenderer* Cube(const std::string& name, Vec3 at, int layer = 0) {
    GameObject* o = CreateGameObject(name);
    o->layer = layer;
    o->transform()->setPosition(at);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = RenderAssets::BuiltinMesh("Cube");
    r->SetMaterial(std::make_shared<Material>(Shader::Find("Quorl/Lit")));
    return r;
  }
  // Runs one full engine frame and returns the renderer's own counters, not a copy. The next frame
  // writes over them, so read one result before asking for another.
  static const FrameStats& Frame() {
    RunOneFrame(1.0 / 60);
    return Graphics::renderer().stats();
  }

  GameObject* camera_ = nullptr;
};

TEST_F(SceneRender, MeshRenderersDrawOnlyWhileEnabledAndLive) {
  MeshRenderer* r = Cube("Box", {0, 0, 0});
  EXPECT_TRUE(RenderSystem::installed());
  EXPECT_EQ(Frame().drawCalls, 1);
  EXPECT_EQ(Frame().triangles, 12);
  r->setEnabled(false);
  EXPECT_EQ(Frame().drawCalls, 0);
  r->setEnabled(true);
  GameObject* parent = CreateGameObject("Board");
  // The box itself stays active and enabled; from here on only its parent decides whether it is
  // drawn.
  r->transform()->SetParent(parent->transform());
  parent->SetActive(false);
  EXPECT_EQ(Frame().drawCalls, 0) << "a renderer under an inactive parent is not live";
  parent->SetActive(true);
  EXPECT_EQ(Frame().drawCalls, 1);
  // Destroying the parent takes the box with it, so r must not be used after this line.
  DestroyImmediate(parent);
  EXPECT_EQ(Frame().drawCalls, 0);
}

TEST_F(SceneRender, EveryMaterialSlotDrawsAndEmptySlotsDoNot) {
  MeshRenderer* r = Cube("Box", {0, 0, 0});
  // As the rope checker replaces a renderer's materials: a fresh list of one empty slot, then the copy.
  r->materials = {nullptr};
  // An empty slot is passed over without a draw, and the frame goes on.
  EXPECT_EQ(Frame().drawCalls, 0);
  // Copies a temporary material, so the result shares the shader but none of the property storage.
  auto copy = std::make_shared<Material>(*std::make_shared<Material>(Shader::Find("Quorl/Lit")));
  r->SetMaterial(copy);
  EXPECT_EQ(r->material(), copy);
  // SetMaterial filled the empty first slot; it did not append a second one.
  EXPECT_EQ(r->materials.size(), 1u);
  r->materials.push_back(std::make_shared<Material>(Shader::Find("Quorl/Unlit")));
  // The mesh is drawn once for each filled slot, so two materials make two draws.
  EXPECT_EQ(Frame().drawCalls, 2);
  r->mesh = nullptr;
  EXPECT_EQ(Frame().drawCalls, 0);
}

TEST_F(SceneRender, CamerasSeeTheLayersOfTheirMask) {
  Cube("Default", {0, 0, 0}, 0);
  Cube("Particles", {1, 0, 0}, 8);
  // Every layer but 8, so the second box counts as culled.
  camera_->GetComponent<Camera>()->cullingMask = ~(1u << 8);
  const FrameStats& one = Frame();
  EXPECT_EQ(one.views, 1);
  EXPECT_EQ(one.drawCalls, 1);
  EXPECT_EQ(one.culledByLayer, 1);
  GameObject* second = CreateGameObject("Overlay Camera");
  second->AddComponent<Camera>()->cullingMask = 1u << 8;
  const FrameStats& two = Frame();
  EXPECT_EQ(two.views, 2);
  // Each camera makes its own view and the counters add up over both: the first draws the layer 0
  // box, the second only the layer 8 box.
  EXPECT_EQ(two.drawCalls, 2);
}

TEST_F(SceneRender, WithoutACameraTheFrameIsOnlyCleared) {
  Cube("Box", {0, 0, 0});
  DestroyImmediate(camera_);
  const FrameStats& s = Frame();
  // One view with no draws still runs, so the picture of an earlier frame does not stay on screen.
  EXPECT_EQ(s.views, 1);
  EXPECT_EQ(s.drawCalls, 0);
}

TEST_F(SceneRender, ImmediateMeshesLastOneFrame) {
  // This test adds no MeshRenderer and installs the system itself; the mesh renderer test finds it
  // installed without asking.
  RenderSystem::Install();
  auto quad = RenderAssets::BuiltinMesh("Quad");
  auto mat = std::make_shared<Material>(Shader::Find("Quorl/ParticleImpostor"));
  Graphics::DrawMesh(quad, Mat4::Identity(), mat, 0);
  Graphics::DrawMesh(quad, Mat4::Identity(), mat, 8);
  // Only layer 0 passes, which shows that immediate draws obey the camera's mask just as objects
  // do.
  camera_->GetComponent<Camera>()->cullingMask = 1u;
  const FrameStats& s = Frame();
  EXPECT_EQ(s.drawCalls, 1);
  EXPECT_EQ(s.culledByLayer, 1);
  // The frame empties the list, so a mesh wanted again has to be submitted again.
  EXPECT_TRUE(Graphics::immediateDraws().empty());
  EXPECT_EQ(Frame().drawCalls, 0);
}

TEST_F(SceneRender, OverlaysDrawAfterTheCamerasInOrder) {
  RenderSystem::Install();
  std::vector<int> calls;
  int views = -1;
  // Registered first but with order 10, so running second shows that the order number decides, not
  // the time of registration.
  const int late = RenderSystem::AddOverlay([&](Renderer&, int, int) { calls.push_back(2); }, 10);
  const int early = RenderSystem::AddOverlay(
      [&](Renderer& r, int w, int h) {
        calls.push_back(1);
        // Stays -1 if the overlay is never called, so a missed call cannot pass for a matching
        // size.
        views = r.frameWidth() == w && r.frameHeight() == h ? 1 : 0;
      },
      0);
  Frame();
  // Both callbacks hold references to locals of this test, so they have to be removed before it
  // returns.
  RenderSystem::RemoveOverlay(late);
  RenderSystem::RemoveOverlay(early);
  Frame();
  // The second frame adds nothing; had the removal failed, the list would read 1, 2, 1, 2.
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(views, 1) << "overlays see the frame's size";
}

// Prepares a burst of 30 particles living between 0.5 and 1 second, but does not start it. Every
// particle has therefore expired after one second.
ParticleSystem* Confetti(Vec3 at, int layer = 0) {
  GameObject* o = CreateGameObject("Confetti");
  o->layer = layer;
  o->transform()->setPosition(at);
  auto* p = o->AddComponent<ParticleSystem>();
  p->burst.count = 30;
  p->burst.lifetimeMin = 0.5f;
  p->burst.lifetimeMax = 1.0f;
  return p;
}

TEST_F(SceneRender, ParticleSystemsPlayABurstThatFadesAway) {
  ParticleSystem* p = Confetti({2, 3, 0}, 5);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(Frame().drawCalls, 0);
  p->Play();
  ASSERT_EQ(p->particleCount(), 30);
  // Read before any frame has run, so all particles still sit at the object's position.
  for (const Particle& q : p->simulation().particles()) EXPECT_EQ(q.position, Vec3(2, 3, 0));
  const FrameStats& s = Frame();
  EXPECT_EQ(s.drawCalls, 1);
  // The whole system is a single draw with two triangles per particle, 30 * 2.
  EXPECT_EQ(s.triangles, 60);
  p->Play();  // a second burst joins the first
  EXPECT_EQ(p->particleCount(), 60);
  // 70 frames of 1/60 second make about 1.17 seconds, past the longest lifetime of both bursts.
  for (int i = 0; i < 70; ++i) Frame();  // over a second: every life is over
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(Frame().drawCalls, 0);
}

TEST_F(SceneRender, ParticleSystemsFollowTheirObjectsLife) {
  ParticleSystem* p = Confetti({0, 0, 0});
  p->Play();
  Frame();
  p->gameObject()->SetActive(false);
  EXPECT_FALSE(p->isPlaying()) << "deactivating clears the particles";
  // Play on an inactive object is ignored, not remembered for later.
  p->Play();
  EXPECT_FALSE(p->isPlaying()) << "an effect that is not live does not play";
  EXPECT_EQ(Frame().drawCalls, 0);
  p->gameObject()->SetActive(true);
  // Being active again is enough for a new Play to work; the component did not have to be rebuilt.
  p->Play();
  EXPECT_TRUE(p->isPlaying());
}

TEST_F(SceneRender, ParticleBurstsAimAlongTheObjectsRotation) {
  ParticleSystem* p = Confetti({0, 0, 0});
  p->burst.direction = {0, 1, 0};
  // No spread, so every particle leaves along exactly the same direction.
  p->burst.spreadDegrees = 0;
  p->transform()->setRotation(Quat::AxisAngle({0, 0, 1}, -90 * kDeg2Rad));  // up becomes +x
  p->Play();
  for (const Particle& q : p->simulation().particles()) {
    // Only the direction is compared, because the test does not fix the speed. No frame has run
    // yet, so nothing has bent the path.
    EXPECT_NEAR(q.velocity.Normalized().x, 1.0f, 1e-4f);
    EXPECT_NEAR(q.velocity.y, 0.0f, 1e-4f);
  }
}

TEST_F(SceneRender, SceneDataNamesMeshesShadersAndMaterials) {
  const std::string scene = R"({"objects": [
    {"name": "Box", "layer": 3, "components": [{"type": "MeshRenderer", "fields": {
      "mesh": "Cylinder",
      "materials": [{"shader": "Quorl/Lit", "color": [1, 0, 0, 1], "textureOffset": [0.5, 0]},
                    {"shader": "Quorl/ParticleImpostor", "floats": {"_RadiusScale": 0.6}}]}}]},
    {"name": "Sparks", "components": [{"type": "ParticleSystem", "fields": {
      "playOnAwake": true, "burst": {"count": 12, "colors": [[1, 1, 0, 1]], "spreadDegrees": 10}}}]}]})";
  std::string error;
  // The name passed with the text stands in for a file name; the failing scenes below look for
  // theirs in the message.
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(scene, "render.scene.json")));
  auto* r = GameObject::Find("Box")->GetComponent<MeshRenderer>();
  // Compared by pointer: a built-in mesh named in scene data is the shared object, not a new copy.
  EXPECT_EQ(r->mesh, RenderAssets::BuiltinMesh("Cylinder"));
  ASSERT_EQ(r->materials.size(), 2u);
  EXPECT_EQ(r->materials[0]->color(), Color(1, 0, 0, 1));
  EXPECT_EQ(r->materials[0]->mainTextureOffset(), Vec2(0.5f, 0));
  EXPECT_EQ(r->materials[1]->shader(), Shader::Find("Quorl/ParticleImpostor"));
  EXPECT_FLOAT_EQ(r->materials[1]->GetFloat("_RadiusScale"), 0.6f);
  auto* sparks = GameObject::Find("Sparks")->GetComponent<ParticleSystem>();
  // No frame has run, so the burst was already released while the scene was loading.
  EXPECT_EQ(sparks->particleCount(), 12) << "played on awake";
  // The scene lists a single colour, so the first particle can only have that one.
  EXPECT_EQ(sparks->simulation().particles()[0].color, Color(1, 1, 0, 1));
}

// One faulty set of MeshRenderer fields, written as JSON, with a fragment the error must contain.
struct BadScene {
  const char* name;
  const char* fields;
  const char* message;
};

// Builds on SceneRender, so each bad scene loads into a clean engine.
class BadRenderScene : public SceneRender, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadRenderScene, FailsWithAMessageNamingTheField) {
  // The row's fields are placed inside an otherwise valid scene, so the fault can only lie in
  // them.
  const std::string scene =
      std::string(R"({"objects": [{"name": "Box", "components": [{"type": "MeshRenderer", "fields": )") +
      GetParam().fields + "}]}]}";
  std::string error;
  LogCapture log;
  error = SceneData::LoadText(scene, "bad.scene.json").message();
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find("bad.scene.json"), std::string::npos) << error;
  // The file name and the offending field or value must both appear, so that whoever wrote the
  // scene can find the spot.
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The rows cover names that do not resolve, a required key left out and values of the wrong type.
// Each row's name becomes part of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadRenderScene,
    ::testing::Values(
        BadScene{"unknown_mesh", R"({"mesh": "Teapot"})", "unknown mesh \"Teapot\""},
        BadScene{"unknown_shader", R"({"materials": [{"shader": "Standard"}]})", "unknown shader \"Standard\""},
        BadScene{"no_shader", R"({"materials": [{"color": [1, 0, 0, 1]}]})", "needs \"shader\""},
        BadScene{"bad_colour", R"({"materials": [{"shader": "Quorl/Lit", "color": "red"}]})", "\"color\""},
        BadScene{"missing_material", R"({"materials": ["Materials/Nowhere"]})", "Materials/Nowhere"},
        BadScene{"bad_float", R"({"materials": [{"shader": "Quorl/Lit", "floats": {"_X": "big"}}]})", "\"_X\""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SceneRender, MaterialsAndTexturesComeFromTheResourceStoreOnce) {
  test::TempFolder assets;
  std::filesystem::create_directories(assets / "Game/Resources/Materials");
  std::filesystem::create_directories(assets / "Game/Resources/Textures");
  // Two pixels of four bytes each, white above grey, for an image 1 wide and 2 high.
  const uint8_t stripes[] = {255, 255, 255, 255, 128, 128, 128, 255};
  std::string error;
  ASSERT_TRUE(engine::test::Ok(WritePng(assets / "Game/Resources/Textures/Stripes.png", 1, 2, stripes)));
  // The stream is a temporary, so the file is closed at the end of this statement and complete
  // before anything loads it.
  std::ofstream(assets / "Game/Resources/Materials/RopeRed.json")
      << R"({"shader": "Quorl/Lit", "color": [1, 0.2, 0.2, 1], "texture": "Textures/Stripes", "textureScale": [1, 8]})";
  // Cut off after the key, so parsing fails before any field is looked at.
  std::ofstream(assets / "Game/Resources/Materials/Broken.json") << "{\"shader\": ";
  Resources::Init(assets.path());
  // Emptied after the store moves to the new folder, so nothing loaded earlier can answer for
  // these names.
  RenderAssets::ClearCache();

  auto loaded = RenderAssets::LoadMaterial("Materials/RopeRed");
  ASSERT_TRUE(engine::test::Ok(loaded));
  std::shared_ptr<Material> a = *loaded;
  // The second load returns the same object, so a change to it is seen by everyone using that
  // name.
  EXPECT_EQ(a, *RenderAssets::LoadMaterial("Materials/RopeRed")) << "shared, loaded once";
  EXPECT_EQ(a->name, "Materials/RopeRed");
  ASSERT_TRUE(a->mainTexture());
  EXPECT_EQ(a->mainTexture()->height(), 2);
  EXPECT_EQ(a->GetTextureScale("_MainTex"), Vec2(1, 8));
  error = RenderAssets::LoadMaterial("Materials/Broken").message();
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;

  // A theme list of materials, as the theme menu holds them.
  const std::string scene = R"({"objects": [{"name": "Rope", "components": [{"type": "MeshRenderer", "fields": {
      "mesh": "Capsule", "materials": ["Materials/RopeRed"]}}]}]})";
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(scene, "rope.scene.json")));
  // A plain string in the materials list goes through the same cache, so the scene holds the very
  // object loaded above.
  EXPECT_EQ(GameObject::Find("Rope")->GetComponent<MeshRenderer>()->material(), a);
  // Store and cache are reset while the temporary folder still exists, so later tests neither look
  // there nor receive its materials.
  Resources::Init("");
  RenderAssets::ClearCache();
}

}  // namespace
}  // namespace engine
