// The coin spread: a coin for every 10 springs out of the origin onto the plane z = 0,
// hangs 2 s, flies 0.5 s into the coin bar's icon (landing on it on screen) and
// vanishes; the wallet is paid the whole amount when the coins leave; the bar slides
// in for the spread and closes once the last coin of the last running spread is in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coins/coin_bar.h"
#include "coins/coin_spread.h"
#include "coins/coins_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/reflect/scene_data.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "tests/menus/menu_fixture.h"
#include "tests/support/status.h"

namespace quorl::test {
namespace {

using engine::Vec2;
using engine::Vec3;

// Plays coin spreads on a scene built from text and checks coins, wallet and bar at chosen
// moments, counted at 60 frames a second. SpreadAndCollectGold makes the coins, raises
// spreadAndCollectCount and opens the bar; later it pays the wallet and sends the coins off, and
// the bar closes when no spread is left running. Manager and bar are reached through their static
// instances, so Start has to load the scene before a test touches them. With withSprites false the
// manager gets an empty picture list. The last test runs the same course in the game's own scene.
std::string Scene(bool withSprites) {
  return R"({"objects": [
    {"name": "Main Camera", "position": [0, 0, 10], "components": [{"type": "Camera", "fields": {"fieldOfView": 40}}]},
    {"name": "Origin", "position": [0.5, -1, 0]},
    {"name": "OriginAtZ5", "position": [0.5, -1, 5]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Bar", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
          "sizeDelta": [330, 110], "anchoredPosition": [-40, 260]}},
        {"type": "MenuComponent", "fields": {"_rectTransform": "Canvas/Bar", "_openedPos": [-40, -40],
          "_closedPos": [-40, 260], "_subPos": [-40, -40]}},
        {"type": "CoinBar", "fields": {"_menuComponent": "Canvas/Bar", "_iconCoin": "Canvas/Bar/Icon", "_curCoin": "Canvas/Bar/Count"}}],
       "children": [
        {"name": "Icon", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [76, 76], "anchoredPosition": [-120, 0]}},
                                         {"type": "Image"}]},
        {"name": "Count", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "0"}}]}]},
      {"name": "Coins", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "CoinsManager", "fields": {"_coinSpreadPrefab": "Canvas/Coins/Coin", "_coinSprites": )" +
         std::string(withSprites ? R"(["Sprites/Coin0", "Sprites/Coin1"])" : "[]") + R"(}}],
       "children": [
        {"name": "Coin", "active": false, "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [96, 96]}}, {"type": "Image"},
          {"type": "CoinSpread", "fields": {"_rectTransform": "Canvas/Coins/Coin", "_coinImage": "Canvas/Coins/Coin"}}]}]}]}]})";
}

class SpreadTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Screen::SetSize(1080, 1920);
    engine::Folders::SetAssetRoot(QUORL_SOURCE_ASSETS);
    engine::Resources::Init(engine::Folders::AssetRoot());
    engine::Random::Seed(7);
  }
  void Start(bool withSprites = true) {
    Load(Scene(withSprites));
    RunFrames(1);
  }
  static CoinsManager* wallet() { return CoinsManager::instance(); }
  static CoinBar* bar() { return CoinBar::instance(); }
  static engine::Transform* origin(const char* name = "Origin") { return engine::GameObject::Find(name)->transform(); }
  // The live coins (the template is inactive and not counted).
  static std::vector<CoinSpread*> coins() {
    return engine::GameObject::Find("Canvas")->GetComponentsInChildren<CoinSpread>();
  }
  static Vec2 seen(Vec3 world) {
    const Vec3 p = engine::Camera::main()->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  static Vec2 iconOnScreen() { return bar()->iconCoin()->rectTransform()->screenPosition(); }
};

TEST_F(SpreadTest, AHundredMakesTenCoinsThatSpringOutHangFlyIntoTheIconAndVanish) {
  Start();
  wallet()->SpreadAndCollectGold(origin(), 100);
  EXPECT_EQ(wallet()->spreadAndCollectCount, 1);
  std::vector<CoinSpread*> flying = coins();
  ASSERT_EQ(flying.size(), 10u);
  for (CoinSpread* coin : flying) {
    EXPECT_NE(coin->coinImage()->sprite, nullptr) << "each coin gets a picture";
    EXPECT_FALSE(coin->isDone());
  }
  // The state changes at once, although the slide itself takes a second.
  EXPECT_EQ(bar()->curMenuState(), MenuState::sub);

  // isDone tells whether the current motion has ended, not whether the coin is finished: false
  // while springing out, true while hanging, false again in flight.
  RunSeconds(0.6);
  for (CoinSpread* coin : coins()) {
    EXPECT_TRUE(coin->isDone());
    const Vec3 p = coin->transform()->position();
    EXPECT_EQ(p.z, 0.0f);
    // Coins land within 2.5 units of the origin at (0.5, -1); the small extra allows for float
    // rounding.
    EXPECT_LE(std::hypot(p.x - 0.5f, p.y + 1.0f), 2.5f + 1e-4f);
    // The picture shows where the coin is.
    const Vec2 shown = coin->rectTransform()->screenPosition();
    EXPECT_NEAR(shown.x, seen(p).x, 0.5f);
    EXPECT_NEAR(shown.y, seen(p).y, 0.5f);
  }
  RunSeconds(1.3);  // 1.9 s: still hanging, nothing paid
  EXPECT_EQ(coins().size(), 10u);
  EXPECT_EQ(wallet()->curCoin(), 0);
  EXPECT_EQ(PositionOf("Bar"), (Vec2{-40, -40})) << "the bar arrived at its sub position after 1 s";

  // Payment does not wait for arrivals: the full 100 is in the wallet while all ten coins are
  // still flying.
  RunSeconds(0.15);  // 2.05 s: the coins have left, the wallet is paid at once
  EXPECT_EQ(wallet()->curCoin(), 100);
  EXPECT_EQ(coins().size(), 10u);
  for (CoinSpread* coin : coins()) EXPECT_FALSE(coin->isDone());
  EXPECT_EQ(bar()->curMenuState(), MenuState::sub);

  // Coins leave at 2 s and fly for 0.5 s, so by 2.6 s they are gone. The state is already close,
  // but the bar still needs the wait below to slide out.
  RunSeconds(0.55);  // 2.6 s: every coin has arrived and is gone
  EXPECT_TRUE(coins().empty());
  EXPECT_EQ(wallet()->spreadAndCollectCount, 0);
  EXPECT_EQ(bar()->curMenuState(), MenuState::close);
  RunSeconds(1.1);
  EXPECT_EQ(PositionOf("Bar"), (Vec2{-40, 260}));
  EXPECT_EQ(bar()->curCoin()->text, "100");
}

TEST_F(SpreadTest, ACoinFlyingIntoTheIconLandsOnItOnScreenAndFollowsItWhileTheBarSlides) {
  Start();
  // The slide lasts 1 s and the flight 0.5 s, so the target never rests. A coin that read the
  // icon's position only at take-off would miss it.
  bar()->Sub(1.0f);  // the icon moves during the whole flight
  CoinSpread* coin = wallet()->CreateGoldSpread();
  ASSERT_NE(coin, nullptr);
  coin->transform()->setPosition({-1, -2, 0});
  Vec2 landedAt{}, iconAt{};
  bool arrived = false;
  // Both positions are taken inside the callback, at the moment of arrival; the bar keeps sliding,
  // so reading the icon after later frames would give another place.
  coin->LerpToGoldIcon(bar()->iconCoin()->rectTransform(), CoinsManager::kFlightRate, [&] {
    arrived = true;
    landedAt = seen(coin->transform()->position());
    iconAt = iconOnScreen();
  });
  // Checks at 0.45 s and 0.55 s bracket the 0.5 s flight without relying on the exact frame of
  // arrival.
  RunSeconds(0.45);
  EXPECT_FALSE(arrived);
  RunSeconds(0.1);
  ASSERT_TRUE(arrived);
  EXPECT_TRUE(coin->isDone());
  EXPECT_NEAR(landedAt.x, iconAt.x, 0.5f);
  EXPECT_NEAR(landedAt.y, iconAt.y, 0.5f);
}

// At most a hundred coins, whatever the amount; the wallet still takes all of it.
TEST_F(SpreadTest, CoinsAreAmountOverTenAndTheWalletTakesTheWholeAmount) {
  const struct {
    int amount;
    size_t coins;
  } cases[] = {{15, 1}, {9, 0}, {-25, 0}, {100, 10}, {1000, 100}, {1009, 100}, {1000000, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    Start();
    engine::Prefs::SetInt(CoinsManager::KEY_COIN_CURRENT, 50);
    wallet()->SpreadAndCollectGold(origin(), c.amount);
    EXPECT_EQ(coins().size(), c.coins);
    EXPECT_EQ(bar()->curMenuState(), MenuState::sub) << "the bar slides in also for a spread without coins";
    RunSeconds(1.95);
    EXPECT_EQ(wallet()->curCoin(), 50);
    RunSeconds(0.1);
    EXPECT_EQ(wallet()->curCoin(), 50 + c.amount) << "no clamping on the way in";
    if (c.coins == 0) {
      EXPECT_EQ(bar()->curMenuState(), MenuState::close) << "closed after its payment";
    }
    RunSeconds(0.6);
    EXPECT_TRUE(coins().empty());
    EXPECT_EQ(bar()->curMenuState(), MenuState::close);
    EXPECT_EQ(wallet()->spreadAndCollectCount, 0);
    engine::ResetEngine();
  }
}

TEST_F(SpreadTest, OverlappingSpreadsKeepTheBarOpenUntilTheLastCoinOfTheLastOne) {
  Start();
  wallet()->SpreadAndCollectGold(origin(), 30);
  RunSeconds(0.5);
  // The bar is still sliding to its sub position: the second spread asks for no slide,
  // so the first slide ends on time instead of starting over.
  wallet()->SpreadAndCollectGold(origin(), 20);
  EXPECT_EQ(wallet()->spreadAndCollectCount, 2);
  EXPECT_EQ(coins().size(), 5u);
  // Now at 1.05 s. A slide started over at 0.5 s would end only at 1.5 s, and the bar would still
  // be short of its position.
  RunSeconds(0.55);
  EXPECT_EQ(PositionOf("Bar"), (Vec2{-40, -40}));

  // All five coins still exist here: three are just leaving and the second spread's two are
  // hanging until 2.5 s.
  RunSeconds(0.95);  // 2.0 s: the first spread pays and its coins leave
  EXPECT_EQ(wallet()->curCoin(), 30);
  EXPECT_EQ(coins().size(), 5u);
  // The second spread, begun at 0.5 s, has paid at 2.5 s, which makes 30 + 20 = 50. Its two coins
  // arrive at 3 s.
  RunSeconds(0.6);  // 2.6 s: the first spread's coins are in, the second's fly
  EXPECT_EQ(coins().size(), 2u);
  EXPECT_EQ(wallet()->curCoin(), 50);
  EXPECT_EQ(wallet()->spreadAndCollectCount, 1);
  EXPECT_EQ(bar()->curMenuState(), MenuState::sub) << "another spread is still running";
  RunSeconds(0.45);  // 3.05 s
  EXPECT_TRUE(coins().empty());
  EXPECT_EQ(bar()->curMenuState(), MenuState::close);
  EXPECT_EQ(wallet()->spreadAndCollectCount, 0);
}

TEST_F(SpreadTest, AnOriginAwayFromThePlaneSpringsOutOntoIt) {
  Start();
  wallet()->SpreadAndCollectGold(origin("OriginAtZ5"), 20);
  ASSERT_EQ(coins().size(), 2u);
  // Checked before a frame has run: the coins start exactly at the origin, depth included, and
  // only the spring brings them onto the plane.
  for (CoinSpread* coin : coins()) EXPECT_FLOAT_EQ(coin->transform()->position().z, 5.0f);
  RunSeconds(0.6);
  for (CoinSpread* coin : coins()) EXPECT_FLOAT_EQ(coin->transform()->position().z, 0.0f);
}

TEST_F(SpreadTest, WithoutCoinPicturesTheCoinsFlyBareAfterOneWarning) {
  // An empty picture list must stop neither the coins nor the payment, so the usual course is run
  // to its end.
  Start(false);
  wallet()->SpreadAndCollectGold(origin(), 30);
  EXPECT_TRUE(log_.ContainsSubstring("no coin pictures"));
  ASSERT_EQ(coins().size(), 3u);
  for (CoinSpread* coin : coins()) EXPECT_EQ(coin->coinImage()->sprite, nullptr);
  RunSeconds(2.6);
  EXPECT_TRUE(coins().empty());
  EXPECT_EQ(wallet()->curCoin(), 30);
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// The game scene as the binary loads it: its coin template, pictures and coin bar.
TEST_F(SpreadTest, InTheGameSceneAHundredPaysTenPicturedCoinsIntoTheBarWhichClosesAfterThem) {
  std::string error, scene = QUORL_SOURCE_ASSETS;
  scene += "/Scenes/Game.scene.json";
  ASSERT_TRUE(engine::test::Ok(engine::SceneData::LoadFile(scene)));
  RunFrames(2);
  ASSERT_NE(wallet(), nullptr);
  ASSERT_NE(bar(), nullptr);
  const int before = wallet()->curCoin();
  wallet()->SpreadAndCollectGold(engine::GameObject::Find("Quorl")->transform(), 100);
  ASSERT_EQ(coins().size(), 10u);
  for (CoinSpread* coin : coins()) EXPECT_NE(coin->coinImage()->sprite, nullptr);
  RunSeconds(2.05);
  EXPECT_EQ(wallet()->curCoin(), before + 100);
  EXPECT_EQ(engine::Prefs::GetInt(CoinsManager::KEY_COIN_CURRENT, -1), before + 100);
  RunSeconds(0.6);
  EXPECT_TRUE(coins().empty());
  EXPECT_EQ(bar()->curMenuState(), MenuState::close);
  RunSeconds(1.2);
  EXPECT_EQ(bar()->curCoin()->text, std::to_string(before + 100));
}

}  // namespace
}  // namespace quorl::test
