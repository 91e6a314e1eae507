// The coin texts follow the progress store's coins while enabled, and the per-level
// coin figure of the tripled offer comes from the scene data.
#include <gtest/gtest.h>

#include <string>

#include "coins/game_config_manager.h"
#include "coins/ui_coin_amout.h"
#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "persist/kel_game_utilities.h"
#include "tests/menus/menu_fixture.h"

namespace quorl::test {
namespace {

// Sends coin changes through KelGameUtilities and reads the resulting Text strings. The scene
// holds two UICoinAmout components: one without a reference, which writes to the Text beside it,
// and one that points at the Text on another object. Loading the scene enables both, which
// subscribes them to OnChangeCoin and shows the stored count.
const char* kScene = R"({"objects": [
  {"name": "Config", "components": [{"type": "GameConfigManager", "fields": {"CoinReceiveWhenDoneLevel": 7}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Own", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "x"}}, {"type": "UICoinAmout"}]},
    {"name": "Other", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "y"}}]},
    {"name": "Pointing", "components": [{"type": "UICoinAmout", "fields": {"_coinText": "Canvas/Other"}}]}
  ]}]})";

class CoinTextTest : public SceneTest {
 protected:
  // Takes the object that holds the Text; what Pointing writes is read from Other.
  std::string TextOf(const std::string& name) { return Find<engine::Text>(name)->text; }
};

TEST_F(CoinTextTest, ShowsTheStoredCoinsAtOnceAndFollowsEveryChange) {
  // Written before loading, because the texts show the stored count without waiting for a change
  // event or a frame.
  engine::Prefs::SetInt(KelGameUtilities::kCoinKey, 250);
  Load(kScene);
  EXPECT_EQ(TextOf("Own"), "250") << "an empty text reference takes the text on its own object";
  EXPECT_EQ(TextOf("Other"), "250");
  KelGameUtilities::SetCoinGame(350);
  EXPECT_EQ(TextOf("Own"), "350");
  KelGameUtilities::SetCoinGame(-12);
  EXPECT_EQ(TextOf("Other"), "-12");
}

TEST_F(CoinTextTest, ADisabledTextStopsFollowingAndCatchesUpWhenEnabledAgain) {
  Load(kScene);
  auto* own = Find<UICoinAmout>("Own");
  own->setEnabled(false);
  KelGameUtilities::SetCoinGame(400);
  EXPECT_EQ(TextOf("Own"), "0");
  // Enabling reads the stored count again, so the missed 400 appears without a new event.
  own->setEnabled(true);
  EXPECT_EQ(TextOf("Own"), "400");
  KelGameUtilities::SetCoinGame(410);
  EXPECT_EQ(TextOf("Own"), "410") << "subscribed once again, not twice";
}

TEST_F(CoinTextTest, SubscriptionsComeAndGoWithTheTexts) {
  // Later counts are compared with this one, so subscribers from elsewhere do not matter; the two
  // components add 2 and take 2 away.
  const size_t before = KelGameUtilities::OnChangeCoin.count();
  Load(kScene);
  EXPECT_EQ(KelGameUtilities::OnChangeCoin.count(), before + 2);
  engine::DestroyImmediate(engine::GameObject::Find("Canvas"));
  EXPECT_EQ(KelGameUtilities::OnChangeCoin.count(), before);
}

TEST_F(CoinTextTest, TheTripledFigureIsThreeTimesTheSceneValue) {
  Load(kScene);
  GameConfigManager* config = GameConfigManager::instance();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->CoinReceiveWatchVideoDoneLevel(), 21);
  config->CoinReceiveWhenDoneLevel = 5;
  EXPECT_EQ(config->CoinReceiveWatchVideoDoneLevel(), 15) << "read afresh each time";
}

}  // namespace
}  // namespace quorl::test
