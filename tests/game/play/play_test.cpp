// Play on the authored scene: the rope length keys are a debugging aid and never drop a
// rope through the ledge; a restart rebuilds the level from its start; a lifted plug
// marks the sockets it may go to and shakes at a tap the rules ignore; the effects
// sound only while the sound switch is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/game_setup.h"
#include "check/rod_checker.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/physics/physics3d.h"
#include "engine/render/camera.h"
#include "engine/render/camera_fit.h"
#include "engine/rope/solver.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/first_level_hand.h"
#include "game/game_controller.h"
#include "game/game_sounds.h"
#include "levels/levels_manager.h"
#include "menus/audio_setting.h"
#include "menus/menu_component.h"
#include "menus/menu_pause.h"
#include "menus/menu_settings.h"
#include "menus/vibration.h"
#include "persist/game_settings.h"
#include "persist/kel_game_utilities.h"
#include "tests/game/game_run.h"
#include "tests/support/temp_folder.h"

namespace quorl::test {
namespace {

// Each test starts with the scene loaded and play under way, acts through taps, keys or menu
// calls, runs frames so the game can respond, then reads the result from the game, the ropes and
// the sockets. The pointers to these are taken again in SetUp because each load builds a new
// scene.
class ScenePlay : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    // The folder is redirected before the settings record is dropped and the scene loaded, so a
    // record read or written from here on belongs to this test's temporary folder.
    engine::Folders::SetUserDataFolder(data_.path());
    Serializable<AudioSettingData>::ResetInstance();
    LoadGameScene();
    // An ASSERT that fails inside LoadGameScene returns from that function alone. Without this
    // check SetUp would go on to use a scene that did not load.
    if (HasFatalFailure()) return;
    game = QuorlGame::instance();
    roster = RopeManager::instance();
    socketList = PlugPlacesManager::instance();
    RunSeconds(0.6);  // the cover fades and play starts
    ASSERT_TRUE(game->isInPlay());
  }
  // The settings record, the debug switch and the key state are static, so they would carry over
  // into the next test of the same process if they were not put back here.
  void TearDown() override {
    Serializable<AudioSettingData>::ResetInstance();
    TaviDebug::SetCommandLineDebug(false);
    engine::Input::SetKey(engine::Key::W, false);
    GameRunTest::TearDown();
  }
  // The lowest particle of every rope on the board.
  float LowestParticle() const {
    // Starting from the largest float lets the first particle replace it. If no rope is live that
    // value is returned, and it leaves a caller's running minimum as it was.
    float lowest = std::numeric_limits<float>::max();
    for (const auto& r : roster->ropes()) {
      if (!r || !r->gameObject()->activeInHierarchy() || !r->simRope) continue;
      const engine::RopeActorComponent* body = r->simRope.get();
      // The first particleCount() indices are the ones read. Each is a slot in the solver's shared
      // arrays, not a position along this rope, and GetParticlePosition is given that slot.
      for (int slot : body->solverIndices().first(body->particleCount()))
        lowest = std::min(lowest, body->GetParticlePosition(slot).y);
    }
    return lowest;
  }
  // Adds half the height to the centre: a ledge at y -3 with scale 0.5 has its top at -2.75. This
  // holds for an unrotated box one unit tall before scaling, with no scaled parent. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  float LedgeTop() const {
    engine::GameObject* ledge = engine::GameObject::Find("Ledge");
    EXPECT_NE(ledge, nullptr);
    return ledge ? ledge->transform()->position().y + ledge->transform()->localScale().y * 0.5f : 0;
  }
  // Indices come out in ascending order, as they do from EmptySockets, so the two lists can be
  // compared directly with ==.
  std::vector<int> MarkedSockets() const {
    std::vector<int> marked;
    for (size_t k = 0; k < socketList->plugPlaces.size(); ++k)
      if (socket(static_cast<int>(k))->isMarked()) marked.push_back(static_cast<int>(k));
    return marked;
  }
  std::vector<int> EmptySockets() const {
    std::vector<int> empty;
    for (size_t k = 0; k < socketList->plugPlaces.size(); ++k)
      if (!socket(static_cast<int>(k))->curRodPlugger) empty.push_back(static_cast<int>(k));
    return empty;
  }
  // Unlike LowestParticle, this also counts ropes whose object is inactive, so hiding a rope does
  // not read as a shortening.
  float TotalLength() const {
    float sum = 0;
    for (const auto& r : roster->ropes())
      if (r && r->simRope) sum += r->simRope->restLength();
    return sum;
  }
  engine::test::TempFolder data_;
};

// The key is held for three seconds with the debug switch left off. The small tolerance allows for
// float rounding in the sum, not for any real change of length.
TEST_F(ScenePlay, HoldingWWithoutDebuggingFreesNoRope) {
  const float before = TotalLength();
  engine::Input::SetKey(engine::Key::W, true);
  RunSeconds(3.0);
  EXPECT_EQ(game->totalFree(), 0);
  EXPECT_NEAR(TotalLength(), before, 1e-4f);
}

TEST_F(ScenePlay, WithDebuggingWShortensTheRopesAndNoneFallsBelowTheLedge) {
  TaviDebug::SetCommandLineDebug(true);
  // Clears the switch when the test's scope ends, by whichever way it is left.
  struct Off {
    ~Off() { TaviDebug::SetCommandLineDebug(false); }
  } off;
  const float before = TotalLength();
  const float ledgeTop = LedgeTop();
  engine::Input::SetKey(engine::Key::W, true);
  float lowest = std::numeric_limits<float>::max();
  // The minimum is taken after every frame, because a rope that dipped through the ledge and came
  // back would look fine at the end. The second loop goes on after the key is released, while the
  // shortened ropes swing and settle.
  for (int f = 0; f < 240; ++f) {
    RunFrames(1);
    lowest = std::min(lowest, LowestParticle());
  }
  engine::Input::SetKey(engine::Key::W, false);
  for (int f = 0; f < 120; ++f) {
    RunFrames(1);
    lowest = std::min(lowest, LowestParticle());
  }
  // Shows that the key really acted. Without it the ledge check below could pass with ropes that
  // had not changed at all.
  EXPECT_LT(TotalLength(), before - 1.0f);
  EXPECT_GE(lowest, ledgeTop - 1e-3f);
}

TEST_F(ScenePlay, RestartRebuildsTheLevelWithCountersClearedAndCheckersOn) {
  KelGameUtilities::SetCoinGame(250);
  const int level = KelGameUtilities::LevelCurrent();
  const size_t ropes = roster->ropes().size();
  ASSERT_GE(ropes, 2u);
  // One rope moved to a far socket, another lifted and left hovering.
  TapPlug(0);
  RunSeconds(0.3);
  TapSocket(5);
  RunSeconds(0.3);
  TapPlug(1);
  RunSeconds(0.3);
  ASSERT_NE(game->activeRodPlugger(), nullptr);
  // A Ref compares equal to null once its object is destroyed, which a raw pointer could not show.
  // The last check of this test relies on that.
  engine::Ref<Rope> oldRope(rope(0));

  game->RestartLevel();
  // No frame runs between the restart and these checks, so RestartLevel must have cleared the
  // counters and built the new ropes before it returns.
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  EXPECT_EQ(game->totalFree(), 0);
  EXPECT_EQ(game->totalFreeDone(), 0);
  EXPECT_TRUE(game->isInPlay());
  EXPECT_FALSE(oldRope->gameObject()->activeSelf()) << "the old ropes leave the board at once";
  ASSERT_EQ(roster->ropes().size(), ropes);
  for (size_t i = 0; i < ropes; ++i) {
    SCOPED_TRACE(i);
    // The old rope still exists at this point, so a new rope cannot have been given its address
    // and the comparison is meaningful.
    EXPECT_NE(rope(i), oldRope.get());
    EXPECT_TRUE(rope(i)->rodChecker->isCheckFree());
    EXPECT_EQ(rope(i)->curRodState, RopeState::plugged);
  }
  EXPECT_EQ(socket(5)->curRodPlugger, nullptr);
  EXPECT_TRUE(socket(5)->gameObject()->activeSelf()) << "the far socket is empty and shown again";
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), level);
  EXPECT_EQ(KelGameUtilities::CoinGame(), 250);
  RunSeconds(2.5);  // the old ropes are gone; the new ones take taps
  EXPECT_EQ(oldRope, nullptr);
}

TEST_F(ScenePlay, ALiftedPlugMarksTheEmptySocketsUntilItIsSeated) {
  EXPECT_TRUE(MarkedSockets().empty()) << "nothing lifted, nothing marked";
  TapPlug(0);
  RunSeconds(0.3);
  const std::vector<int> empty = EmptySockets();
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(MarkedSockets(), empty) << "every empty socket, and only those";
  // A lifted plug stays recorded in the socket it came from, so EmptySockets leaves that socket
  // out and it is not offered as a target.
  const int own = socketList->IndexOfPlugPlace(rope(0)->curPlugPlace.get());
  EXPECT_EQ(std::count(empty.begin(), empty.end(), own), 0) << "its own socket is not a target";
  EXPECT_TRUE(rope(0)->isLiftedLook());
  EXPECT_GT(plug(0)->transform()->localScale().x, plug(1)->transform()->localScale().x) << "drawn bigger";
  ASSERT_TRUE(plug(0)->highlight);
  EXPECT_TRUE(plug(0)->highlight->activeSelf());

  const int target = empty.front();
  TapSocket(target);
  // A single frame is enough for the marks to go, while the plug is still on its way. The lifted
  // look and the glow are checked later, once it has arrived.
  RunFrames(1);
  EXPECT_TRUE(MarkedSockets().empty()) << "seating clears the marks at once";
  RunSeconds(0.3);
  EXPECT_FALSE(rope(0)->isLiftedLook());
  EXPECT_FALSE(plug(0)->highlight->activeSelf());
  EXPECT_TRUE(MarkedSockets().empty());
}

// Moving to another socket, the plug crosses at its hover depth and goes in at the end,
// so it never passes through the plugs seated between.
TEST_F(ScenePlay, AMovingPlugPassesInFrontOfTheSeatedOnes) {
  TapPlug(0);
  RunSeconds(0.3);
  const float hoverZ = plugPosition(0).z;
  const float seatZ = plugPosition(1).z;
  // An empty socket on the far side of a seated plug.
  const float fromX = plugPosition(0).x;
  // The product is negative when start and target lie on opposite sides of the seated plug: from
  // -1 to 1 past a plug at 0 gives -1 * 1 = -1. The 0.3 margin keeps the target clear of that
  // plug. If several sockets qualify, the last one found is used.
  int far = -1;
  for (int k : EmptySockets()) {
    const float x = socket(k)->pluggedPlace->position().x;
    for (size_t i = 1; i < roster->ropes().size(); ++i) {
      const float seated = plugPosition(static_cast<int>(i)).x;
      if ((fromX - seated) * (x - seated) < 0 && std::abs(x - seated) > 0.3f) far = k;
    }
  }
  ASSERT_GE(far, 0);
  const float targetX = socket(far)->pluggedPlace->position().x;
  TapSocket(far);
  int overSeated = 0;
  for (int f = 0; f < 20; ++f) {
    const engine::Vec3 p = plugPosition(0);
    // Over a seated plug (within a plug's width of one) the moving plug is still in front.
    for (size_t i = 1; i < roster->ropes().size(); ++i)
      if (std::abs(p.x - plugPosition(static_cast<int>(i)).x) < 0.2f && std::abs(p.x - targetX) > 0.2f) {
        // The condition above leaves out the last 0.2 before the target, where the plug is meant
        // to go in. Elsewhere it must stay more than halfway out from seat to hover: with the seat
        // at z 0 and the hover at 1, beyond 0.5.
        ++overSeated;
        EXPECT_GT(p.z, seatZ + 0.5f * (hoverZ - seatZ)) << "frame " << f;
      }
    RunFrames(1);
  }
  // Guards against an empty pass: if no sampled frame had the plug over a seated one, the depth
  // check would not have run.
  EXPECT_GT(overSeated, 0) << "the path crossed a seated plug";
  ExpectAt(plugPosition(0), socket(far)->pluggedPlace->position());
}

TEST_F(ScenePlay, AnIgnoredTapShakesTheLiftedPlugAndChangesNothing) {
  TapPlug(1);
  RunSeconds(0.3);
  EXPECT_FALSE(rope(1)->isShaking()) << "no plug lifted: nothing to shake";
  TapPlug(1);  // back again
  RunSeconds(0.3);

  TapPlug(0);
  RunSeconds(0.3);
  // Taken after the lift has had time to finish, so the sideways offsets below measure the shake
  // and not the rest of the lift.
  const engine::Vec3 hover = plugPosition(0);
  // A second plug, which is also where an occupied socket is tapped (the socket is hidden).
  TapPlug(1);
  EXPECT_TRUE(rope(0)->isShaking());
  EXPECT_EQ(game->activeRodPlugger(), plug(0)) << "still lifted";
  EXPECT_EQ(rope(1)->curRodState, RopeState::plugged);
  float widest = 0;
  // The widest offset over 30 frames is kept because a single sample could fall where the swing
  // crosses the middle. By the end the shake must be over and the plug back at its hover point.
  for (int f = 0; f < 30; ++f) {
    widest = std::max(widest, std::abs(plugPosition(0).x - hover.x));
    RunFrames(1);
  }
  EXPECT_GT(widest, 0.02f) << "a visible shake";
  EXPECT_FALSE(rope(0)->isShaking());
  ExpectAt(plugPosition(0), hover);
  // The lifted plug still goes where it is sent.
  TapPlug(0);
  RunSeconds(0.3);
  EXPECT_EQ(rope(0)->curRodState, RopeState::plugged);
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
}

TEST_F(ScenePlay, APressBesideAPlugOrASocketTakesTheNearestWithinAFingersReach) {
  // True when the ray through this pixel hits no collider, so a tap there can take a plug or
  // socket only by the search for the nearest one.
  const auto misses = [&](engine::Vec2 at) {
    engine::RaycastHit hit;
    return !engine::Physics::Raycast(engine::Camera::main()->PixelToRay(at), &hit);
  };
  // The reach is defined in points and scaled to pixels here, since taps are given in pixels.
  const float reach = GameController::kFingerReach * engine::Screen::pointScale();
  const engine::Vec2 far = SeenAt(plugPosition(0)) + engine::Vec2{0, -6 * reach};
  ASSERT_TRUE(misses(far));
  TapAt(far);
  RunSeconds(0.3);
  EXPECT_EQ(game->activeRodPlugger(), nullptr) << "out of reach: nothing";

  // Just off the plug's drawn box, above it.
  engine::Vec2 beside = SeenAt(plugPosition(0));
  while (!misses(beside)) beside.y += 1;
  // The loop climbs a pixel at a time to the first one off the box. Half a reach more is clearly
  // outside it but still within reach.
  beside.y += 0.5f * reach;
  TapAt(beside);
  RunSeconds(0.3);
  EXPECT_EQ(game->activeRodPlugger(), plug(0)) << "lifted by a press beside it";

  // Just off socket 0's box, below it and towards socket 1: seated in socket 0.
  engine::Vec2 below = SeenAt(socket(0)->transform()->position());
  while (!misses(below)) below.y -= 1;
  // The sideways part brings the press nearer to socket 1, so the test also shows that the nearest
  // socket is chosen. The offset is about 0.58 of a reach long (the root of 0.09 + 0.25).
  below += engine::Vec2{0.3f * reach, -0.5f * reach};
  TapAt(below);
  RunSeconds(0.3);
  EXPECT_EQ(socket(0)->curRodPlugger, plug(0));
}

TEST_F(ScenePlay, TheScreenStaysOnWhileALevelIsInPlayAndFollowsThePhoneInTheMenus) {
  RunFrames(1);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
  // Paused, and in a panel opened from the pause menu, the level waits: so may the screen.
  MenuPause::instance()->Open();
  RunFrames(1);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kSystemSetting) << "paused";
  MenuPause::instance()->OpenSettings();
  // The pause menu closes while the settings stay open, so the level must still count as waiting
  // because of the settings panel alone.
  MenuPause::instance()->Close();
  RunFrames(1);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kSystemSetting) << "in the settings";
  MenuSettings::instance()->Close();
  RunSeconds(1.0);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep) << "back in play";
  TapPlug(0);
  RunSeconds(0.3);
  TapSocket(0);
  RunSeconds(3.0);  // both ropes free: the well-done menu
  ASSERT_FALSE(game->isInPlay());
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kSystemSetting);
}

TEST_F(ScenePlay, EffectsSoundOnlyWhileTheSoundSwitchIsOnAndTheSwitchIsStored) {
  // Sounds are counted from here as differences, because loading the scene may already have played
  // some.
  const int before = engine::Audio::playCount();
  TapPlug(0);
  RunSeconds(0.3);
  EXPECT_EQ(engine::Audio::playCount(), before + 1) << "the lift";
  TapPlug(1);
  EXPECT_EQ(engine::Audio::playCount(), before + 2) << "the ignored tap";

  AudioMaster::setIsAudio(false);
  TapPlug(0);
  RunSeconds(0.3);
  EXPECT_EQ(engine::Audio::playCount(), before + 2) << "switched off: the seat is silent";
  EXPECT_EQ(engine::Files::ReadText(data_ / "(AudioSettingData).tavi").value(), "{\"isAudio\":false}");
  // Drops the copy held in memory, so the next read has to come from the file just checked.
  Serializable<AudioSettingData>::ResetInstance();
  EXPECT_FALSE(AudioMaster::isAudio()) << "read back from its record file";
  KelGameUtilities::SetCoinGame(KelGameUtilities::CoinGame() + 100);
  EXPECT_EQ(engine::Audio::playCount(), before + 2);

  AudioMaster::setIsAudio(true);
  // The same payment that was silent above now adds one sound, which shows that the switch, and
  // not the payment, made the difference.
  KelGameUtilities::SetCoinGame(KelGameUtilities::CoinGame() + 100);
  EXPECT_EQ(engine::Audio::playCount(), before + 3) << "coins paid in";
  EXPECT_FALSE(engine::Audio::deviceReady()) << "tests open no audio device";
}

TEST_F(ScenePlay, TheFirstLevelsHandPointsAtTheFirstMoveUntilThePlayerMakesOne) {
  auto* guide = engine::GameObject::Find("FirstLevelHand")->GetComponent<FirstLevelHand>();
  ASSERT_NE(guide, nullptr);
  ASSERT_EQ(KelGameUtilities::LevelCurrent(), 0);
  RunFrames(1);
  ASSERT_TRUE(guide->isShowing());
  auto* hand = guide->_hand->GetComponent<engine::RectTransform>();
  engine::Camera* camera = engine::Camera::main();
  auto seenAt = [&](engine::Vec3 world) {
    const engine::Vec3 p = camera->WorldToScreenPoint(world);
    return engine::Vec2{p.x, p.y};
  };
  // The hand must be within 5 pixels sideways of the spot and less than 150 below it: for a spot
  // at (270, 600), x between 265 and 275 and y between 450 and 600.
  auto near = [&](engine::Vec2 spot) {
    const engine::Vec2 h = hand->screenPosition();
    return std::abs(h.x - spot.x) < 5.0f && h.y < spot.y && h.y > spot.y - 150.0f;
  };
  EXPECT_TRUE(near(seenAt(plugPosition(guide->_rope)))) << "under the plug to lift";
  TapPlug(guide->_rope);
  RunSeconds(0.3);
  EXPECT_TRUE(guide->isShowing());
  EXPECT_TRUE(near(seenAt(socket(guide->_socket)->transform()->position()))) << "then under the socket";
  TapSocket(guide->_socket);
  RunFrames(2);
  EXPECT_FALSE(guide->isShowing());
  EXPECT_EQ(engine::Prefs::GetInt(FirstLevelHand::kDoneKey), 1);
  // The restart sets the level up afresh, so the hand stays away because the first move was
  // remembered, not because of the state of the play just ended.
  game->RestartLevel();
  RunFrames(2);
  EXPECT_FALSE(guide->isShowing()) << "the first play only";
}

// An object under the canvas by name, live or not.
engine::GameObject* FindUi(const std::string& name) {
  // Passing true includes inactive objects, so panels that are closed can be found too. The first
  // match is returned, or null if there is none, and the canvas must already be loaded.
  for (engine::RectTransform* rect :
       engine::GameObject::Find("Canvas")->GetComponentsInChildren<engine::RectTransform>(true))
    if (rect->gameObject()->name == name) return rect->gameObject();
  return nullptr;
}

// Relative luminance of an sRGB colour with channels from 0 to 1. Each channel is made linear
// before weighting, and the weights add up to 1, so white gives 1 and black 0.
double Luminance(engine::Color c) {
  auto channel = [](float v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
// The lighter colour goes on top, so the order of the arguments does not matter. Black and white
// give 1.05 / 0.05 = 21, and two equal colours give 1.
double Contrast(engine::Color a, engine::Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// From a 9:21 phone to a 3:4 tablet, and a landscape desktop window.
// The board is what the camera keeps in view (the socket rail down to the ledge; the wall
// behind it is a backdrop that may run off the screen): whole, and below the play bar.
TEST_F(ScenePlay, EveryScreenShapeShowsTheWholeBoardAndKeepsClosedPanelsOffScreen) {
  engine::GameObject* eye = engine::GameObject::Find("Main Camera");
  ASSERT_NE(eye, nullptr);
  const engine::CameraFit* fit = eye->GetComponent<engine::CameraFit>();
  ASSERT_NE(fit, nullptr);
  const engine::Vec3 c = fit->center;
  // Half the width and height of the region the camera must keep in view. Adding and subtracting
  // them from the centre gives the four corners projected below.
  const engine::Vec2 half{0.5f * fit->cropWidth, 0.5f * fit->size.y};
  engine::GameObject* pause = FindUi("PauseButton");
  ASSERT_NE(pause, nullptr);
  const struct {
    int w, h;
  } screens[] = {{411, 960}, {300, 1000}, {443, 960}, {540, 960}, {768, 1024},
                 {960, 540}, {390, 844},  {360, 640}, {1280, 720}};
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    engine::Screen::SetSize(s.w, s.h);
    // The camera fit and the layout need frames to follow the new size. Reading positions straight
    // after SetSize could give those of the previous shape.
    RunFrames(2);
    engine::Camera* camera = engine::Camera::main();
    const engine::Rect bar = pause->GetComponent<engine::RectTransform>()->screenRect();
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        const engine::Vec3 p = camera->WorldToScreenPoint({c.x + sx * half.x, c.y + sy * half.y, c.z});
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, s.w);
        EXPECT_GE(p.y, 0);
        // Screen y grows upwards, so bar.y is the lower edge of the pause button and the board's
        // top corners must not rise above it.
        EXPECT_LE(p.y, bar.y) << "under the play bar";
      }
    for (const char* name : {"WellDonePanel", "SettingsPanel", "MainTop", "MainBottom"}) {
      engine::GameObject* panel = FindUi(name);
      if (!panel) continue;
      auto* slide = panel->GetComponent<MenuComponent>();
      auto* rect = panel->GetComponent<engine::RectTransform>();
      ASSERT_TRUE(slide && rect) << name;
      const engine::Vec2 was = rect->anchoredPosition;
      slide->SetAsClosed();
      const engine::Rect r = rect->screenRect();
      // Being wholly past any one edge is enough: on a 540x960 screen a panel whose lower edge is
      // at y 960 is out of view, wherever it lies sideways.
      EXPECT_TRUE(r.y + r.height <= 0 || r.y >= s.h || r.x + r.width <= 0 || r.x >= s.w)
          << name << " stays in view closed";
      // Closing moved the panel, so its place is put back before the next screen shape is tried.
      rect->anchoredPosition = was;
    }
    engine::GameObject* header = FindUi("WellDoneHeader");
    ASSERT_NE(header, nullptr);
    const engine::Rect r = header->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.y + r.height, s.h + 0.5f);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.width, s.w + 0.5f);
  }
  // The screen size is static and outlives the loop, so it is set to a fixed portrait size again.
  engine::Screen::SetSize(540, 960);
}

TEST_F(ScenePlay, ButtonLabelsAreAtLeastFortyUnitsAndTheWellDoneTitleIsReadable) {
  engine::GameObject* canvas = engine::GameObject::Find("Canvas");
  // Inactive objects are included, so labels in menus that are closed at this moment are measured
  // as well.
  for (engine::Button* button : canvas->GetComponentsInChildren<engine::Button>(true))
    for (engine::Text* label : button->gameObject()->GetComponentsInChildren<engine::Text>(true))
      EXPECT_GE(label->fontSize, 40) << label->gameObject()->name;
  engine::GameObject* header = FindUi("WellDoneHeader");
  ASSERT_NE(header, nullptr);
  const engine::Color back = header->GetComponent<engine::Image>()->color;
  // The header image's own colour is taken as the background of each text in it. A ratio of 4.5 is
  // the usual accessibility minimum for normal-sized text.
  for (engine::Text* text : header->GetComponentsInChildren<engine::Text>(true))
    EXPECT_GE(Contrast(text->color, back), 4.5) << text->gameObject()->name;
}

}  // namespace
}  // namespace quorl::test
