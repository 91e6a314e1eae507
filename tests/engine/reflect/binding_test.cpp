// Operations bound by name, as buttons call them: no argument, one int, one text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/reflect/scene_data.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/status.h"

using namespace engine;
using engine::test::Events;
using engine::test::Record;

namespace {

// Each operation records its name and argument, so the tests can tell from Events() what ran, in
// which order and with what value.
class BdMenu : public Component {
  QUORL_COMPONENT(BdMenu, Component)
 public:
  void PlayGame() { Record("PlayGame"); }
  void SelectLevel(int level) { Record("SelectLevel " + std::to_string(level)); }
  void Rename(std::string name) { Record("Rename " + std::move(name)); }  // by value: bindings take both forms
  void Search(const std::string& text) { Record("Search " + text); }
  virtual void Close() { Record("BdMenu.Close"); }
};
// The text names are what bindings look up. The argument kind follows from the signature of the
// member function, so it is not stated here.
QUORL_DESCRIBE(BdMenu) {
  t.Method("PlayGame", &BdMenu::PlayGame);
  t.Method("SelectLevel", &BdMenu::SelectLevel);
  t.Method("Rename", &BdMenu::Rename);
  t.Method("Search", &BdMenu::Search);
  // Calling a virtual function through a member pointer picks the override of the actual object.
  // This one entry therefore runs BdShopMenu.Close on a BdShopMenu.
  t.Method("Close", &BdMenu::Close);
}

// A derived menu inherits the operations and may override one.
class BdShopMenu : public BdMenu {
  QUORL_COMPONENT(BdShopMenu, BdMenu)
 public:
  void Close() override { Record("BdShopMenu.Close"); }
  void Buy(int item) { Record("Buy " + std::to_string(item)); }
};
// Only the new operation is listed; the inherited ones are found through the description of
// BdMenu.
QUORL_DESCRIBE(BdShopMenu) { t.Method("Buy", &BdShopMenu::Buy); }

// Shares an operation name with BdMenu but is unrelated to it and records a different text, which
// shows whose PlayGame ran.
class BdOther : public Component {
  QUORL_COMPONENT(BdOther, Component)
 public:
  void PlayGame() { Record("BdOther.PlayGame"); }
};
QUORL_DESCRIBE(BdOther) { t.Method("PlayGame", &BdOther::PlayGame); }

using BindingTest = engine::test::EngineTest;

TEST_F(BindingTest, InvokeByNameCallsOperationsWithNoArgumentAnIntOrAText) {
  GameObject* go = CreateGameObject("Menus");
  go->AddComponent<BdMenu>();
  std::string error;
  // Every call passes both an int and a text, and the operation receives the one its signature
  // takes, or neither.
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdMenu.PlayGame", 0, "")));
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdMenu.SelectLevel", 12, "")));
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdMenu.Rename", 0, "Anna")));
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdMenu.Search", 0, "rope")));
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "SelectLevel", -1, "")));  // without a type: the first that has it
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"PlayGame", "SelectLevel 12", "Rename Anna", "Search rope", "SelectLevel -1"}));
}

TEST_F(BindingTest, TypeNameChoosesTheComponentAndDerivedTypesInheritOperations) {
  GameObject* go = CreateGameObject("Menus");
  go->AddComponent<BdOther>();
  go->AddComponent<BdShopMenu>();
  std::string error;
  // The object has no plain BdMenu: the type name also matches the derived BdShopMenu. BdOther was
  // added first and has a PlayGame too, but the type name rules it out.
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdMenu.PlayGame", 0, "")));
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdShopMenu.Close", 0, "")));
  // Naming the base type still runs the derived override, hence two equal entries in the expected
  // events.
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdMenu.Close", 0, "")));
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdShopMenu.Buy", 4, "")));
  EXPECT_TRUE(engine::test::Ok(InvokeByName(go, "BdOther.PlayGame", 0, "")));
  EXPECT_EQ(Events(), (std::vector<std::string>{"PlayGame", "BdShopMenu.Close", "BdShopMenu.Close", "Buy 4",
                                                "BdOther.PlayGame"}));
}

TEST_F(BindingTest, MissingTargetsAndOperationsFailWithAMessage) {
  GameObject* go = CreateGameObject("Menus");
  go->AddComponent<BdMenu>();
  struct Case {
    GameObject* object;
    const char* method;
    const char* errorPart;
  };
  // BdOther.PlayGame is a described operation, but this object has no BdOther, so it fails in the
  // same way as an unknown name.
  const Case cases[] = {
      {go, "BdMenu.Fly", "no operation BdMenu.Fly on Menus"},
      {go, "BdOther.PlayGame", "no operation BdOther.PlayGame on Menus"},
      {go, "Unknown.PlayGame", "no operation Unknown.PlayGame"},
      {go, "", "no operation"},
      {nullptr, "BdMenu.PlayGame", "the bound object is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::string error;
    error = InvokeByName(c.object, c.method, 0, "").message();
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
  // A failed lookup must not run some other operation instead.
  EXPECT_TRUE(Events().empty());
}

TEST_F(BindingTest, MethodBindingInvokesItsTargetAndWarnsOnceTheTargetIsGone) {
  GameObject* go = CreateGameObject("MenuMain");
  go->AddComponent<BdMenu>();
  MethodBinding binding;
  binding.target = go;
  binding.method = "BdMenu.SelectLevel";
  binding.argument = 7;
  EXPECT_TRUE(binding.Invoke());
  // The text for a string operation is passed to Invoke, while the int is stored in the binding,
  // as with the 7 above.
  MethodBinding named{go, "BdMenu.Rename", 0};
  EXPECT_TRUE(named.Invoke("Bo"));
  EXPECT_EQ(Events(), (std::vector<std::string>{"SelectLevel 7", "Rename Bo"}));

  DestroyImmediate(go);
  // The capture starts after the destruction, so the single line expected below can only come from
  // Invoke.
  LogCapture log;
  EXPECT_FALSE(binding.Invoke());
  // ASSERT is needed because the next checks read lines()[0].
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log.lines()[0].text.find("BdMenu.SelectLevel"), std::string::npos);
}

TEST_F(BindingTest, DescriptionsListOperationsWithTheirArgumentKind) {
  const TypeInfo& type = BdShopMenu::StaticType();
  // The lookup is made on BdShopMenu, although PlayGame and Rename are described only on BdMenu.
  ASSERT_NE(type.FindMethod("PlayGame"), nullptr);
  EXPECT_EQ(type.FindMethod("PlayGame")->arg, MethodInfo::Arg::None);
  EXPECT_EQ(type.FindMethod("Buy")->arg, MethodInfo::Arg::Int);
  EXPECT_EQ(type.FindMethod("Rename")->arg, MethodInfo::Arg::String);
  EXPECT_EQ(type.FindMethod("Nope"), nullptr);
  EXPECT_TRUE(type.IsA(BdMenu::StaticType()));
  EXPECT_TRUE(type.IsA(Component::StaticType()));
  // IsA holds from a derived type to its bases, not the other way round.
  EXPECT_FALSE(BdMenu::StaticType().IsA(type));
}

}  // namespace
