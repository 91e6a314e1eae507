// A small board built in code for the game's unit tests: a camera looking along -z,
// a row of sockets with their anchors and colliders, the managers, and rope templates
// (a plug with a collider; no rope body unless a test adds one).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "check/rope_length_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/frame/frame.h"
#include "engine/input/script.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/physics/physics3d.h"
#include "engine/render/camera.h"
#include "engine/rope/rope_components.h"
#include "engine/time/time.h"
#include "game/board.h"
#include "game/game_controller.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/quorl_game.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "menus/vibration.h"
#include "tests/support/engine_test.h"
#include "tests/support/status.h"
#include "tests/support/temp_folder.h"

namespace quorl::test {

using engine::test::kFrame;
using engine::test::RunFrames;
using engine::test::RunSeconds;
constexpr float kSocketY = 2.6f;
constexpr float kSeatZ = 0.2f;
constexpr float kLiftZ = 1.2f;

inline float SocketX(int k) { return k * 0.4f - 0.75f; }

class BoardTest : public engine::test::CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    // Record files (the vibration setting a freed rope reads) go to this test's own folder.
    engine::Folders::SetUserDataFolder(data_.path());
    Serializable<VibrationSettingsDatabase::VibrationSettingData>::ResetInstance();
    savedW_ = engine::Screen::width();
    savedH_ = engine::Screen::height();
    engine::Screen::SetSize(540, 960);
    RegisterScriptTargets();
  }
  void TearDown() override {
    CleanEngineTest::TearDown();
    Serializable<VibrationSettingsDatabase::VibrationSettingData>::ResetInstance();
    engine::Screen::SetSize(savedW_, savedH_);
  }

  // The camera, the managers and `sockets` sockets; ropes come from MakeRopeTemplate.
  void BuildBoard(int sockets = 6) {
    engine::GameObject* cam = engine::CreateGameObject("Main Camera");
    cam->transform()->setPosition({0.25f, 1.3f, 8.0f});
    camera = cam->AddComponent<engine::Camera>();
    camera->fieldOfView = 40;

    game = engine::CreateGameObject("Quorl")->AddComponent<QuorlGame>();
    controller = engine::CreateGameObject("GameController")->AddComponent<GameController>();
    roster = engine::CreateGameObject("RopeManager")->AddComponent<RopeManager>();
    roster->solver = engine::CreateGameObject("Solver");
    socketList = engine::CreateGameObject("PlugPlacesManager")->AddComponent<PlugPlacesManager>();
    for (int k = 0; k < sockets; ++k) {
      engine::GameObject* go = engine::CreateGameObject("Socket" + std::to_string(k));
      go->transform()->setPosition({SocketX(k), kSocketY, kSeatZ});
      auto* place = go->AddComponent<PlugPlace>();
      auto* collider = go->AddComponent<engine::BoxCollider>();
      collider->size = {0.3f, 0.3f, 0.1f};
      engine::GameObject* seat = engine::CreateGameObject("Seat", go->transform());
      seat->transform()->setPosition({SocketX(k), kSocketY, kSeatZ});
      engine::GameObject* lift = engine::CreateGameObject("Lift", go->transform());
      lift->transform()->setPosition({SocketX(k), kSocketY, kLiftZ});
      place->pluggedPlace = seat->transform();
      place->unplugPlace = lift->transform();
      socketList->plugPlaces.push_back(place);
    }
  }

  // An inactive rope template: a Rope with a plug child (RodPlugger and collider).
  engine::GameObject* MakeRopeTemplate(int index) {
    engine::GameObject* go = engine::CreateGameObject("RopeTemplate" + std::to_string(index));
    go->SetActive(false);
    auto* rope = go->AddComponent<Rope>();
    engine::GameObject* plugObject = engine::CreateGameObject("Plug" + std::to_string(index), go->transform());
    auto* plug = plugObject->AddComponent<RodPlugger>();
    auto* collider = plugObject->AddComponent<engine::BoxCollider>();
    collider->size = {0.2f, 0.2f, 0.2f};
    plug->rodHost = rope;
    rope->rodPlugger = plug;
    roster->ropePref.push_back(go);
    return go;
  }

  // Gives a rope template a simulated body: a straight blueprint from its knot to the plug
  // above it, pinned at both ends, with its cursor and length controller. The solver sits
  // on the roster's solver object, so the copies load into it.
  engine::RopeActorComponent* AddRopeBody(engine::GameObject* ropeTemplate, float thickness = 0.09f) {
    if (!roster->solver->GetComponent<engine::RopeSolverComponent>())
      roster->solver->AddComponent<engine::RopeSolverComponent>();
    Rope* r = ropeTemplate->GetComponent<Rope>();
    const engine::Vec3 plugLocal{0, kSocketY, kSeatZ - 2.11f};
    r->rodPlugger->transform()->setLocalPosition(plugLocal);
    auto* blueprint = ropeTemplate->AddComponent<engine::RopeBlueprintComponent>();
    blueprint->path = {{0, 0, 0}, plugLocal};
    blueprint->thickness = thickness;
    blueprint->poolSize = 120;
    auto* body = ropeTemplate->AddComponent<engine::RopeBody>();
    auto* knot = ropeTemplate->AddComponent<engine::RopePin>();
    knot->particle = 0;
    auto* end = ropeTemplate->AddComponent<engine::RopePin>();
    end->particle = -1;
    end->target = r->rodPlugger->transform();
    ropeTemplate->AddComponent<engine::RopeCursor>();
    r->simRope = body;
    r->ropeLengthController = ropeTemplate->AddComponent<RopeLengthController>();
    return body;
  }

  // What the level loader does: fresh ropes, each seated at once in its socket.
  void SeatRopes(const std::vector<int>& socketOfRope) {
    while (roster->ropePref.size() < socketOfRope.size()) MakeRopeTemplate(static_cast<int>(roster->ropePref.size()));
    roster->InstantiateNewRope(static_cast<int>(socketOfRope.size()));
    for (size_t i = 0; i < socketOfRope.size(); ++i) {
      Rope* r = rope(static_cast<int>(i));
      r->Reset();
      r->gameObject()->SetActive(true);
      Board::Seat(*r, *socket(socketOfRope[i]));
      r->SetPluggedAbs();
    }
  }

  Rope* rope(int i) const { return roster->ropes()[i].get(); }
  RodPlugger* plug(int i) const { return rope(i)->rodPlugger.get(); }
  PlugPlace* socket(int k) const { return socketList->plugPlaces[k].get(); }
  engine::Vec3 plugPosition(int i) const { return plug(i)->transform()->position(); }

  // Taps through the script player, the camera and the ray cast, as a player would
  // (at `pixel` for the plain "tap").
  void Tap(const std::string& verb, int index, engine::Vec2 pixel = {}) {
    engine::ScriptCommand c;
    c.verb = verb;
    c.index = index;
    c.position = pixel;
    Tap(c);
  }
  void TapPlug(int i) { Tap("tap-plug", i); }
  void TapSocket(int k) { Tap("tap-socket", k); }
  // The centre of the UI object named `name`.
  void TapUi(const std::string& name) {
    engine::ScriptCommand c;
    c.verb = "tap-ui";
    c.text = name;
    Tap(c);
  }
  void Tap(engine::ScriptCommand c) {
    c.time = engine::Time::time();
    engine::ScriptPlayer player({c});
    engine::FrameIo io;
    io.script = &player;
    engine::RunOneFrame(kFrame, &io);
    ASSERT_EQ(io.status.message(), "");
    engine::FrameIo next;
    next.script = &player;
    engine::RunOneFrame(kFrame, &next);  // the release
  }
  void TapAt(engine::Vec2 pixel) { Tap("tap", 0, pixel); }
  engine::Vec2 SeenAt(engine::Vec3 world) const {
    const engine::Vec3 p = engine::Camera::main()->WorldToScreenPoint(world);
    return {p.x, p.y};
  }

  engine::Camera* camera = nullptr;
  QuorlGame* game = nullptr;
  GameController* controller = nullptr;
  RopeManager* roster = nullptr;
  PlugPlacesManager* socketList = nullptr;

 private:
  engine::test::TempFolder data_;
  int savedW_ = 0, savedH_ = 0;
};

inline void ExpectAt(engine::Vec3 actual, engine::Vec3 expected, float eps = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

}  // namespace quorl::test
