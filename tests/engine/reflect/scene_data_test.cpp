// Scene files: objects, transforms, components with every kind of field,
// references by path and by id, inactive templates; errors that name the file,
// the object and the field, and leave nothing half made.
#include "engine/reflect/scene_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/status.h"

using namespace engine;
using engine::test::Events;
using engine::test::Record;

namespace {

// Loads scene JSON from files and from text, then checks the objects built, the components' fields
// and the messages of loads that fail. A board component carries plain values, references, lists,
// nested records and a method binding; sockets and a menu are what it points at. Their Awake and
// Play methods append to a shared event list, from which the tests read the order in which things
// ran. Failing loads are also checked for what they leave in the scene.
const std::string kFixtures = std::string(QUORL_TEST_DIR) + "/engine/reflect/fixtures/";

enum class SdMode { Idle = 0, Busy = 2 };

// Holds a reference inside a record, so resolving has to reach into nested records and into lists
// of them, not just a component's own fields.
struct SdSlot {
  QUORL_RECORD(SdSlot)
 public:
  Ref<GameObject> object;
  float weight = 0;
};
QUORL_DESCRIBE(SdSlot) {
  t.Field("object", &SdSlot::object);
  t.Field("weight", &SdSlot::weight);
}

class SdSocket : public Component {
  QUORL_COMPONENT(SdSocket, Component)
 public:
  // No socket the test looks at has -1 in its file, so a field that was never read shows up in the
  // Awake event or in the checks.
  int index = -1;
  void Awake() override { Record("socket " + std::to_string(index) + " awake"); }
};
QUORL_DESCRIBE(SdSocket) { t.Field("index", &SdSocket::index); }

class SdMenu : public Component {
  QUORL_COMPONENT(SdMenu, Component)
 public:
  void Play(int level) { Record("Play " + std::to_string(level)); }
};
// Registers Play by name, which is how a binding read from a file can find it.
QUORL_DESCRIBE(SdMenu) { t.Method("Play", &SdMenu::Play); }

// Each member stands for one kind of field the loader must read. Most start at a value other than
// the one the loading test expects, so a field that was skipped fails its check.
class SdBoard : public Component {
  QUORL_COMPONENT(SdBoard, Component)
 public:
  int count = 0;
  float speed = 0;
  bool on = false;
  std::string title;
  Vec2 size{};
  Vec3 offset{};
  // Starts as a half turn about y instead of the identity. The test expects {0, 0, 0, 1}, so it
  // passes only if the file's value was read.
  Quat turn{0, 1, 0, 0};
  Color tint{};
  SdMode mode = SdMode::Idle;
  std::vector<int> order;
  Ref<GameObject> templ;
  Ref<SdSocket> firstSocket;
  Ref<Transform> anchor;
  std::vector<Ref<SdSocket>> sockets;
  SdSlot slot;
  std::vector<SdSlot> slots;
  MethodBinding onClick;
  // Awake sees the fields of every object in the file already read.
  void Awake() override {
    // Prints -1 for a null reference, so waking too early would give "count 0, socket -1" where
    // the test expects "count 3, socket 0".
    Record("board awake: count " + std::to_string(count) + ", socket " +
           std::to_string(firstSocket ? firstSocket->index : -1));
  }
};
// These names are the keys allowed under "fields" in a scene file. Unlike FromJson on a record,
// the scene loader treats an unknown key as an error, so a renamed field breaks files that still
// use the old name.
QUORL_DESCRIBE(SdBoard) {
  t.Field("count", &SdBoard::count);
  t.Field("speed", &SdBoard::speed);
  t.Field("on", &SdBoard::on);
  t.Field("title", &SdBoard::title);
  t.Field("size", &SdBoard::size);
  t.Field("offset", &SdBoard::offset);
  t.Field("turn", &SdBoard::turn);
  t.Field("tint", &SdBoard::tint);
  t.Field("mode", &SdBoard::mode);
  t.Field("order", &SdBoard::order);
  t.Field("templ", &SdBoard::templ);
  t.Field("firstSocket", &SdBoard::firstSocket);
  t.Field("anchor", &SdBoard::anchor);
  t.Field("sockets", &SdBoard::sockets);
  t.Field("slot", &SdBoard::slot);
  t.Field("slots", &SdBoard::slots);
  t.Field("onClick", &SdBoard::onClick);
}

using SceneDataTest = engine::test::EngineTest;

TEST_F(SceneDataTest, LoadsObjectsTransformsFieldsAndReferences) {
  std::string error;
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadFile(kFixtures + "board.scene.json")));
  // The count covers only objects without a parent; the sockets and the template hang below others
  // and are looked up through their parents' transforms.
  ASSERT_EQ(RootObjects().size(), 3u);

  GameObject* board = GameObject::Find("Board");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->layer, 5);
  EXPECT_EQ(board->transform()->localPosition(), (Vec3{1, 2, 3}));
  EXPECT_EQ(board->transform()->localScale(), (Vec3{2, 2, 2}));
  Quat q = board->transform()->localRotation();
  Quat e = Quat::Euler(0, 90, 0);
  // The stored rotation may differ from Euler's result in the last bits, hence the tolerance. The
  // signs must still agree: the negated quaternion is the same rotation but would fail here.
  EXPECT_NEAR(q.x, e.x, 1e-6f);
  EXPECT_NEAR(q.y, e.y, 1e-6f);
  EXPECT_NEAR(q.w, e.w, 1e-6f);

  auto* b = board->GetComponent<SdBoard>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count, 3);
  // Exact equality is meant: the text must round to the same float as the literal 0.1f.
  EXPECT_EQ(b->speed, 0.1f);
  EXPECT_TRUE(b->on);
  EXPECT_EQ(b->title, "Level \xc3\xa9");
  EXPECT_EQ(b->size, (Vec2{4, 5}));
  EXPECT_EQ(b->offset, (Vec3{1, 2, 3}));
  EXPECT_EQ(b->turn, (Quat{0, 0, 0, 1}));
  EXPECT_EQ(b->tint, (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(b->mode, SdMode::Busy);
  EXPECT_EQ(b->order, (std::vector<int>{3, 1, 2}));

  GameObject* socket0 = board->transform()->Find("Socket0")->gameObject();
  GameObject* socket1 = board->transform()->Find("Socket1")->gameObject();
  GameObject* templ = GameObject::Find("Templates")->transform()->Find("RopeTemplate")->gameObject();
  // A reference reaches an inactive object too; this one is checked to be inactive further down.
  EXPECT_EQ(b->templ, templ);
  // One kind of path serves all reference types: the field's type decides whether the object, its
  // transform or a component on it is stored.
  EXPECT_EQ(b->firstSocket, socket0->GetComponent<SdSocket>());
  EXPECT_EQ(b->anchor, socket1->transform());
  ASSERT_EQ(b->sockets.size(), 3u);
  EXPECT_EQ(b->sockets[1], socket1->GetComponent<SdSocket>());
  // A null entry keeps its place in the list, so the size is 3 and later positions would not
  // shift.
  EXPECT_EQ(b->sockets[2], nullptr);
  EXPECT_EQ(b->slot.object, GameObject::Find("Menus"));
  EXPECT_EQ(b->slot.weight, 0.5f);
  ASSERT_EQ(b->slots.size(), 2u);
  // An object may refer to itself: the first slot points back at the board that owns the
  // component.
  EXPECT_EQ(b->slots[0].object, board);
  EXPECT_EQ(b->slots[1].object, nullptr);
  EXPECT_EQ(b->slots[1].weight, 2.0f);

  // The inactive template is there, asleep, with its disabled component.
  EXPECT_FALSE(templ->activeSelf());
  // GetComponent finds the socket even though both the component and its object are switched off.
  auto* ts = templ->GetComponent<SdSocket>();
  ASSERT_NE(ts, nullptr);
  EXPECT_FALSE(ts->enabled());
  EXPECT_EQ(ts->index, 9);

  // Everything woke after every field was read; the template did not wake.
  EXPECT_EQ(Events(), (std::vector<std::string>{"board awake: count 3, socket 0", "socket 0 awake", "socket 1 awake"}));

  // The button binding reaches the menu by name.
  Events().clear();
  // Invoke gets no argument here, so the 3 in "Play 3" comes from the binding as loaded.
  EXPECT_TRUE(b->onClick.Invoke());
  EXPECT_EQ(Events(), (std::vector<std::string>{"Play 3"}));
}

// The loader builds one level of children per call: a scene nested beyond the readers'
// depth limit is refused with the file's name before anything is built.
TEST_F(SceneDataTest, ASceneNestedTooDeeplyIsRefusedWithoutBuildingAnything) {
  // Each object adds two levels, its own braces and its list of children, and the outer object and
  // list add two more: 200 objects make 402 levels, and 13400 make 26802.
  for (int depth : {200, 13400}) {
    SCOPED_TRACE(depth);
    std::string text = R"({"objects":[)";
    for (int i = 0; i < depth; ++i) text += R"({"name":"N","children":[)";
    for (int i = 0; i < depth; ++i) text += "]}";
    text += "]}";
    std::string error;
    // The second argument is just the name used in messages, so no such file has to exist.
    error = SceneData::LoadText(text, "deep.scene.json").message();
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find("deep.scene.json"), std::string::npos) << error;
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
    EXPECT_TRUE(RootObjects().empty());
  }
}

TEST_F(SceneDataTest, FileCanBeASceneBuilder) {
  // FileBuilder wraps the path in a builder that scene slot 0 runs on every load.
  Scenes::SetBuildScene(0, "Board", SceneData::FileBuilder(kFixtures + "board.scene.json"));
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  ASSERT_TRUE(Scenes::LoadSceneNow(0));  // a reload builds it afresh
  // Still three roots after two loads, not six: the reload removed the first set before or while
  // building the second.
  EXPECT_EQ(RootObjects().size(), 3u);
}

TEST_F(SceneDataTest, ErrorsNameTheFileTheObjectAndTheField) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> parts;  // each must appear in the message
  };
  // The text in each case is valid apart from one mistake. Objects are named by their path, so a
  // bad child B of A is reported as 'A/B', and nested fields are listed from the outside in.
  // Positions in lists count from 0, so in [null, "B"] the null is accepted and the error points
  // at [1].
  const Case cases[] = {
      {"damaged JSON", R"({"objects": [{"name": "A",)", {"bad.scene.json: not valid JSON"}},
      {"no objects list", R"([1, 2])", {"bad.scene.json:", "\"objects\""}},
      {"unknown type",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
       {"bad.scene.json: object 'A/B': component 'Nope': unknown type"}},
      {"unknown field",
       R"({"objects": [{"name": "A", "components": [{"type": "SdSocket", "fields": {"indx": 1}}]}]})",
       {"bad.scene.json: object 'A': component 'SdSocket': field 'indx'"}},
      {"bad reference",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"firstSocket": "A/Missing"}}]}]})",
       {"bad.scene.json: object 'A': component 'SdBoard': field 'firstSocket': no object at 'A/Missing'"}},
      {"reference to an object without that component",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"firstSocket": "A"}}]}]})",
       {"object 'A'", "field 'firstSocket'", "has no SdSocket"}},
      {"unknown id",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"templ": "#gone"}}]}]})",
       {"object 'A'", "field 'templ'", "#gone"}},
      {"bad reference in a list",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"sockets": [null, "B"]}}]}]})",
       {"object 'A'", "field 'sockets': [1]: no object at 'B'"}},
      {"bad reference in a nested record",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"slot": {"object": "Z"}}}]}]})",
       {"object 'A'", "field 'slot': field 'object': no object at 'Z'"}},
      {"unknown field in a nested record",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"slot": {"objekt": "A"}}}]}]})",
       {"object 'A'", "field 'slot': field 'objekt': SdSlot has no such field"}},
      {"unknown field in a button binding",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"onClick": {"target": "A", "mehtod": "X.Y"}}}]}]})",
       {"object 'A'", "field 'onClick': field 'mehtod'"}},
      {"reference that is not a text",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"templ": 5}}]}]})",
       {"object 'A'", "field 'templ'"}},
      {"wrong value kind",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": {"count": "many"}}]}]})",
       {"object 'A'", "field 'count': expected an integer"}},
      {"fields not an object",
       R"({"objects": [{"name": "A", "components": [{"type": "SdBoard", "fields": [1]}]}]})",
       {"object 'A'", "component 'SdBoard'"}},
      {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", {"object 'A'", "unknown key 'colour'"}},
      {"unknown component key",
       R"({"objects": [{"name": "A", "components": [{"type": "SdSocket", "feilds": {}}]}]})",
       {"object 'A'", "unknown key 'feilds'"}},
      {"name not a text", R"({"objects": [{"name": 5}]})", {"bad.scene.json:", "name"}},
      {"enabled not a bool",
       R"({"objects": [{"name": "A", "components": [{"type": "SdSocket", "enabled": "yes"}]}]})",
       {"bad.scene.json: object 'A'", "enabled"}},
      {"active not a bool", R"({"objects": [{"name": "A", "active": 1}]})", {"object 'A'", "active"}},
      {"bad position", R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"object 'A'", "position"}},
      {"id used twice",
       R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
       {"object 'B'", "id 'x' is used twice"}},
      {"component without a type",
       R"({"objects": [{"name": "A", "components": [{"fields": {}}]}]})",
       {"object 'A'", "type"}},
      {"object entry not an object",
       R"({"objects": [{"name": "A", "children": [3]}]})",
       {"bad.scene.json: object 'A'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one test body, so the engine is reset for each. Without it the "Keep"
    // objects would pile up and the count of one root would fail from the second case on.
    ResetEngine();
    // An object that exists before the load shows that cleaning up removes only what the failed
    // load made.
    CreateGameObject("Keep");
    Status loaded;
    // A failure must come back as a Status, whatever the JSON library or a field reader does
    // inside. The variable is declared outside because the macro runs its statement in a scope of
    // its own.
    EXPECT_NO_THROW(loaded = SceneData::LoadText(c.text, "bad.scene.json"));
    EXPECT_FALSE(loaded);
    const std::string& error = loaded.message();
    // Parts are looked for instead of the whole message, so wording that a case does not list may
    // change freely.
    for (const std::string& part : c.parts) EXPECT_NE(error.find(part), std::string::npos) << error;
    // Nothing half made stays behind; what was there before stays.
    ASSERT_EQ(RootObjects().size(), 1u);
    // The count alone could be met by a leftover from the file, so the name is checked as well.
    EXPECT_EQ(RootObjects()[0]->name, "Keep");
  }
}

TEST_F(SceneDataTest, FileErrorsNameThePath) {
  struct Case {
    const char* file;
    std::vector<std::string> parts;
  };
  // The cases cover a file that does not parse, one that parses but holds a reference leading
  // nowhere, and paths that cannot be opened as a scene.
  const Case cases[] = {
      {"damaged.scene.json", {"damaged.scene.json: not valid JSON"}},
      {"missing_reference.scene.json",
       {"missing_reference.scene.json: object 'Board': component 'SdBoard': field 'firstSocket'", "Board/Socket7"}},
      {"absent.scene.json", {"absent.scene.json: cannot open"}},
      {"", {"cannot open the scene file"}},  // the fixtures' folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    error = SceneData::LoadFile(kFixtures + c.file).message();
    EXPECT_FALSE(error.empty());
    for (const std::string& part : c.parts) EXPECT_NE(error.find(part), std::string::npos) << error;
    // The message must hold the full folder path, not just the file name the parts ask for.
    EXPECT_NE(error.find(kFixtures), std::string::npos) << error;
    // No reset is needed between these cases, because each failed load must leave the scene as
    // empty as it found it.
    EXPECT_TRUE(RootObjects().empty());
  }
}

TEST_F(SceneDataTest, FailingSceneFileFailsTheSceneLoadWithItsMessage) {
  // Setting the builder does not report the bad reference; the error is expected from the load
  // below.
  Scenes::SetBuildScene(0, "Broken", SceneData::FileBuilder(kFixtures + "missing_reference.scene.json"));
  // Made before the load so that it catches what is logged during it.
  LogCapture log;
  std::string error;
  error = Scenes::LoadSceneNow(0).message();
  EXPECT_FALSE(error.empty());
  // The loader's message has to come through the scene manager: the returned Status names the
  // field, and the log names the file.
  EXPECT_NE(error.find("field 'firstSocket'"), std::string::npos) << error;
  EXPECT_TRUE(log.ContainsSubstring("missing_reference.scene.json"));
  // The scene load failed as a whole, so no object of the file may remain.
  EXPECT_TRUE(RootObjects().empty());
}

}  // namespace
