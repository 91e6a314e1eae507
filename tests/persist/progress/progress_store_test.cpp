#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/io/prefs.h"
#include "engine/reflect/describe.h"
#include "persist/kel_game_utilities.h"
#include "tests/persist/persist_env.h"

namespace quorl {
namespace {

// One progress value: its key, accessors and change event.
struct Value {
  const char* key;
  int (*get)();
  void (*set)(int);
  // Points at the shared event itself, so subscribing through the table reaches the same handlers
  // as the setter does.
  IntEvent* changed;
};

// The keys are spelled out here, so a key changed in KelGameUtilities fails the test that reads
// the store directly.
const Value kValues[] = {
    {"QL_COIN", &KelGameUtilities::CoinGame, &KelGameUtilities::SetCoinGame, &KelGameUtilities::OnChangeCoin},
    {"QL_CURRENTLEVEL", &KelGameUtilities::LevelCurrent, &KelGameUtilities::SetLevelCurrent,
     &KelGameUtilities::OnChangeCurrentLevel},
    {"QL_MaterialRopeCurrent", &KelGameUtilities::MaterialRopeCurrent, &KelGameUtilities::SetMaterialRopeCurrent,
     &KelGameUtilities::OnChangeMaterialRope},
};

// A listener that records what it was told and, while told, what the store said.
struct Listener {
  std::vector<int> told;
  std::vector<int> readDuringEvent;
  // Left null, the listener records only what it was told.
  int (*read)() = nullptr;
  void OnChange(int value) {
    told.push_back(value);
    if (read) readDuringEvent.push_back(read());
  }
  // Negated, so one list shows which of the two operations ran: a write of 1 gives 1 from OnChange
  // and -1 from this one.
  void OnOther(int value) { told.push_back(-value); }
};

class ProgressStoreTest : public test::PersistTest {};

TEST_F(ProgressStoreTest, FreshStoreReadsZeroAndEachEventStartsWithItsEmptyHandler) {
  for (const Value& v : kValues) {
    SCOPED_TRACE(v.key);
    EXPECT_EQ(v.get(), 0);
    EXPECT_EQ(v.changed->count(), 1u) << "one handler that does nothing";
    v.set(0);  // raising with nobody subscribed does nothing and does not fail
  }
}

TEST_F(ProgressStoreTest, SettingStoresUnderTheKeyThenTellsEveryHandlerTheNewValue) {
  for (const Value& v : kValues) {
    SCOPED_TRACE(v.key);
    Listener listener;
    listener.read = v.get;
    *v.changed += IntHandler(&listener, &Listener::OnChange);
    v.set(5);
    // The fallback of -1 would show up if the setter had not written this key.
    EXPECT_EQ(engine::Prefs::GetInt(v.key, -1), 5);
    EXPECT_EQ(v.get(), 5);
    EXPECT_EQ(listener.told, std::vector<int>{5});
    // This holds only while the setter stores before it raises; the other way round the handler
    // would read 0.
    EXPECT_EQ(listener.readDuringEvent, std::vector<int>{5}) << "a handler already sees the new value";

    v.set(5);  // the same value is announced again
    EXPECT_EQ(listener.told, (std::vector<int>{5, 5}));
    *v.changed -= IntHandler(&listener, &Listener::OnChange);
  }
}

TEST_F(ProgressStoreTest, NothingIsCachedAReadAlwaysAsksTheStore) {
  // Written past the setter, so a value remembered by the class would not show the 17.
  engine::Prefs::SetInt("QL_CURRENTLEVEL", 17);
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), 17);
  engine::Prefs::DeleteKey("QL_CURRENTLEVEL");
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), 0);
  // The three values are separate keys.
  KelGameUtilities::SetCoinGame(300);
  EXPECT_EQ(KelGameUtilities::MaterialRopeCurrent(), 0);
  EXPECT_EQ(KelGameUtilities::CoinGame(), 300);
}

TEST_F(ProgressStoreTest, AFreshHandlerForTheSameReceiverAndOperationUnsubscribes) {
  IntEvent& event = KelGameUtilities::OnChangeCoin;
  Listener a, b;
  // Handlers match by receiver and operation, not by identity. That is why a subscriber need not
  // keep its handler: an equal one built later takes it off.
  event += IntHandler(&a, &Listener::OnChange);
  event += IntHandler(&b, &Listener::OnChange);
  event += IntHandler(&a, &Listener::OnOther);
  KelGameUtilities::SetCoinGame(1);
  EXPECT_EQ(a.told, (std::vector<int>{1, -1})) << "in subscription order";
  EXPECT_EQ(b.told, std::vector<int>{1});

  // Only the pair (a, OnChange) goes: not b's OnChange, not a's other operation.
  event -= IntHandler(&a, &Listener::OnChange);
  KelGameUtilities::SetCoinGame(2);
  // The write of 2 reaches a only through OnOther, which adds -2.
  EXPECT_EQ(a.told, (std::vector<int>{1, -1, -2}));
  EXPECT_EQ(b.told, (std::vector<int>{1, 2}));

  event -= IntHandler(&b, &Listener::OnChange);
  event -= IntHandler(&a, &Listener::OnOther);
  event -= IntHandler(&a, &Listener::OnOther);  // not subscribed any more: harmless
  EXPECT_EQ(event.count(), 1u);
}

TEST_F(ProgressStoreTest, SubscribingTwiceRunsTwiceAndOneUnsubscribeLeavesOne) {
  IntEvent& event = KelGameUtilities::OnChangeCurrentLevel;
  Listener listener;
  event += IntHandler(&listener, &Listener::OnChange);
  event += IntHandler(&listener, &Listener::OnChange);
  KelGameUtilities::SetLevelCurrent(3);
  EXPECT_EQ(listener.told, (std::vector<int>{3, 3}));
  // Equal handlers are not merged, and one removal takes off one of them: the write of 4 is told
  // once, after 3 was told twice.
  event -= IntHandler(&listener, &Listener::OnChange);
  KelGameUtilities::SetLevelCurrent(4);
  EXPECT_EQ(listener.told, (std::vector<int>{3, 3, 4}));
  event -= IntHandler(&listener, &Listener::OnChange);
  EXPECT_EQ(event.count(), 1u);
}

// A handler that unsubscribes another during the event: the list raised is the one at the
// start of the raise, and the removal holds from the next write on.
struct SelfRemover {
  Listener* other = nullptr;
  void OnChange(int) { KelGameUtilities::OnChangeMaterialRope -= IntHandler(other, &Listener::OnChange); }
};

TEST_F(ProgressStoreTest, HandlersRemovedDuringAnEventApplyFromTheNextWrite) {
  IntEvent& event = KelGameUtilities::OnChangeMaterialRope;
  Listener later;
  SelfRemover remover{&later};
  // Subscribed ahead of later, so the removal happens while later is still waiting for its turn in
  // the same raise.
  event += IntHandler(&remover, &SelfRemover::OnChange);
  event += IntHandler(&later, &Listener::OnChange);
  KelGameUtilities::SetMaterialRopeCurrent(2);
  KelGameUtilities::SetMaterialRopeCurrent(3);
  // During the write of 2 the raise still runs its starting list, so later hears 2 although it has
  // just been removed. The write of 3 starts from the shorter list, and the remover's second
  // removal finds nothing to take off.
  EXPECT_EQ(later.told, std::vector<int>{2});
  event -= IntHandler(&remover, &SelfRemover::OnChange);
  EXPECT_EQ(event.count(), 1u);
}

class CoinLabelStub : public engine::Component {
  QUORL_COMPONENT(CoinLabelStub, engine::Component)
 public:
  void OnChangeCoin(int value) { shown = value; }
  // Starts at a value no write in the test uses, so it shows whether the handler ran.
  int shown = -1;
};
QUORL_DESCRIBE(CoinLabelStub) {}

TEST_F(ProgressStoreTest, ADestroyedComponentThatForgotToUnsubscribeIsNeverCalled) {
  engine::GameObject* label = engine::CreateGameObject("CoinLabel");
  auto* stub = label->AddComponent<CoinLabelStub>();
  // The receiver is an engine component, so its handler can be dropped once it is destroyed. The
  // plain Listener structs above are taken off by hand.
  KelGameUtilities::OnChangeCoin += IntHandler(stub, &CoinLabelStub::OnChangeCoin);
  KelGameUtilities::SetCoinGame(10);
  EXPECT_EQ(stub->shown, 10);
  // The stub dies with its object, so nothing below may read stub->shown.
  engine::DestroyImmediate(label);
  KelGameUtilities::SetCoinGame(20);  // would call into freed memory if it were kept
  EXPECT_EQ(KelGameUtilities::CoinGame(), 20);
  EXPECT_EQ(KelGameUtilities::OnChangeCoin.count(), 1u) << "the dead handler is dropped";
}

// A stored level the game has no level for reads as the nearest one it has; the store keeps
// what it holds until the next write.
TEST_F(ProgressStoreTest, AStoredLevelOutsideTheLevelsReadsAsTheNearestLevel) {
  const std::function<int()> previous = KelGameUtilities::levelCount();
  const struct {
    int levels, stored, read;
  } cases[] = {
      {29, 0, 0},       {29, 28, 28}, {29, 29, 28},          {29, INT_MAX, 28}, {29, -5, 0},
      {29, INT_MIN, 0}, {0, -1, 0},   {0, INT_MAX, INT_MAX}, {-3, 40, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.levels << " levels, stored " << c.stored);
    const int levels = c.levels;
    KelGameUtilities::levelCount() = [levels] { return levels; };
    engine::Prefs::SetInt(KelGameUtilities::kLevelCurrentKey, c.stored);
    EXPECT_EQ(KelGameUtilities::LevelCurrent(), c.read);
    EXPECT_EQ(engine::Prefs::GetInt(KelGameUtilities::kLevelCurrentKey), c.stored);
  }
  KelGameUtilities::levelCount() = nullptr;
  engine::Prefs::SetInt(KelGameUtilities::kLevelCurrentKey, -7);
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), 0) << "no link: still no level below 0";
  KelGameUtilities::levelCount() = previous;
}

}  // namespace
}  // namespace quorl
