// The coin wallet: stored counts for additions and subtractions, the bar's count-up
// and what it shows while counting, and the jump when a second change arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coins/coin_bar.h"
#include "coins/coins_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/math.h"
#include "persist/kel_game_utilities.h"
#include "tests/menus/menu_fixture.h"

namespace quorl::test {
namespace {

// Changes the wallet through AddCoin and SubstractCoin and compares the stored count with the text
// the bar shows. The stored count changes at once, while the bar counts towards it over about one
// second, so the tests run 60 to 70 frames before they expect the end value. The wallet sits on an
// object outside the canvas, which lets one test remove the bar and keep the wallet.
const char* kScene = R"({"objects": [
  {"name": "CoinsManager", "components": [{"type": "CoinsManager"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "CoinBar", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 300]}},
      {"type": "MenuComponent", "fields": {"_rectTransform": "Canvas/CoinBar",
        "_openedPos": [0, -100], "_closedPos": [0, 300], "_subPos": [0, -150]}},
      {"type": "CoinBar", "fields": {"_menuComponent": "Canvas/CoinBar", "_iconCoin": "Canvas/CoinBar/Icon",
        "_curCoin": "Canvas/CoinBar/Count"}}],
     "children": [
      {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Count", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "scene"}}]}]}
  ]}]})";

class WalletTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Load(kScene);
    RunFrames(1);
    wallet = CoinsManager::instance();
    ASSERT_TRUE(wallet && CoinBar::instance());
  }
  // Sets the starting count directly, without a wallet change that would start a count-up.
  void Store(int coins) { engine::Prefs::SetInt(CoinsManager::KEY_COIN_CURRENT, coins); }
  std::string Shown() { return CoinBar::instance()->curCoin()->text; }
  // What the bar shows now and after each frame until the count-up has ended.
  std::vector<int> CountUp() {
    // Entry 0 is taken before a frame runs, so an index equals the number of frames passed. The
    // text must already be a number, because std::stoi throws on the scene's own text.
    std::vector<int> shown{std::stoi(Shown())};
    for (int frame = 0; frame < 70; ++frame) {
      RunFrames(1);
      shown.push_back(std::stoi(Shown()));
    }
    return shown;
  }

  CoinsManager* wallet = nullptr;
};

// Subtraction stops at zero, but adding a negative amount does not: 3 + -5 stores -2. At the top
// the sum is held at the largest int, so 2147483600 + 1000 gives 2147483647 instead of
// overflowing.
TEST_F(WalletTest, ChangesAreStoredAtOnceAndSubtractionStopsAtZero) {
  const struct {
    int start;
    bool add;
    int amount;
    int stored;
  } cases[] = {{20, false, 30, 0},
               {20, false, 20, 0},
               {20, false, 5, 15},
               {3, true, -5, -2},
               {3, false, -5, 8},
               {0, true, 100, 100},
               {2147483600, true, 1000, 2147483647}};
  for (const auto& c : cases) {
    Store(c.start);
    KelGameUtilities::SetCoinGame(77);
    if (c.add) wallet->AddCoin(c.amount);
    else wallet->SubstractCoin(c.amount);
    EXPECT_EQ(wallet->curCoin(), c.stored) << c.start << (c.add ? " + " : " - ") << c.amount;
    EXPECT_EQ(engine::Prefs::GetInt(CoinsManager::KEY_COIN_CURRENT), c.stored);
    EXPECT_EQ(KelGameUtilities::CoinGame(), 77) << "the progress store's coins are another count";
    // Lets the count-up end, so the next case does not start in the middle of one.
    RunFrames(70);
    EXPECT_EQ(Shown(), std::to_string(c.stored)) << "the bar ends on the stored value";
  }
}

TEST_F(WalletTest, TheBarShowsTheSceneTextUntilTheFirstChange) {
  RunFrames(10);
  EXPECT_EQ(Shown(), "scene");
}

TEST_F(WalletTest, ACountFromZeroToSevenShowsEveryValueBelowSevenWhileCounting) {
  wallet->AddCoin(7);
  std::vector<int> shown = CountUp();
  EXPECT_EQ(shown.front(), 0);
  EXPECT_EQ(shown.back(), 7);
  size_t firstSeven = 0;
  while (shown[firstSeven] != 7) ++firstSeven;
  // The count grows by 7 / 60, about 0.117, per frame and is truncated, so 6 stays up until 7 is
  // reached near frame 60; 59 leaves room for rounding.
  EXPECT_GE(firstSeven, 59u) << "about one second of counting";
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
  for (int value = 0; value <= 6; ++value)
    EXPECT_NE(std::find(shown.begin(), shown.end(), value), shown.end()) << value;
}

TEST_F(WalletTest, ACountDownShowsTruncatedValues) {
  Store(20);
  wallet->SubstractCoin(20);
  std::vector<int> shown = CountUp();
  EXPECT_EQ(shown[0], 20);
  EXPECT_EQ(shown[1], 19) << "19.67 shows as 19";
  EXPECT_EQ(shown.back(), 0);
}

TEST_F(WalletTest, ASecondChangeMidCountJumpsToTheStoredValueAndCountsOnFromThere) {
  Store(100);
  wallet->AddCoin(50);
  RunFrames(30);
  EXPECT_EQ(Shown(), "125");
  // The rest of the first count is dropped and a new one runs from 150 to 160, so 30 frames later
  // it is halfway, at 155.
  wallet->AddCoin(10);
  EXPECT_EQ(wallet->curCoin(), 160);
  EXPECT_EQ(Shown(), "150") << "the new count starts from the stored value, not from the screen";
  RunFrames(30);
  EXPECT_EQ(Shown(), "155");
  RunFrames(32);
  EXPECT_EQ(Shown(), "160");
}

TEST_F(WalletTest, TheBarForwardsItsSlidesToItsPanel) {
  CoinBar* bar = CoinBar::instance();
  EXPECT_EQ(bar->curMenuState(), MenuState::none);
  bar->Sub(1.0f);
  EXPECT_EQ(bar->curMenuState(), MenuState::sub);
  // Two frames more than the one-second slide: the state changes at the call, the position arrives
  // later.
  RunFrames(62);
  EXPECT_EQ(PositionOf("CoinBar"), (engine::Vec2{0, -150}));
  bar->Close(1.0f);
  RunFrames(62);
  EXPECT_EQ(PositionOf("CoinBar"), (engine::Vec2{0, 300}));
  EXPECT_EQ(bar->iconCoin(), Find<engine::Image>("Icon"));
}

TEST_F(WalletTest, WithoutACoinBarTheWalletStillStores) {
  engine::DestroyImmediate(engine::GameObject::Find("Canvas"));
  wallet->AddCoin(40);
  RunFrames(70);
  EXPECT_EQ(wallet->curCoin(), 40);
}

}  // namespace
}  // namespace quorl::test
