// The headless loop runs exactly the frames asked for, none for --frames 0.
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/reflect/describe.h"
#include "tests/engine/core/engine_fixture.h"

namespace engine {
namespace {

// A global, because the component is made while RunApp builds the scene and the test holds no
// pointer to it.
int g_updates = 0;

class RaCounter : public Component {
  QUORL_COMPONENT(RaCounter, Component)
 public:
  void Update() override { ++g_updates; }
};
QUORL_DESCRIBE(RaCounter) {}

class RunAppTest : public test::EngineTest {};

TEST_F(RunAppTest, TheHeadlessLoopRunsTheFramesAskedFor) {
  // Registered once and used by each of the runs below. A Counter left alive from an earlier run
  // would also count, and the 3-frame run would then give more than 3.
  Scenes::SetBuildScene(0, "Counting", []() -> engine::Status {
    CreateGameObject("Counter")->AddComponent<RaCounter>();
    return {};
  });
  for (int frames : {0, 1, 3}) {
    SCOPED_TRACE(frames);
    g_updates = 0;
    AppOptions options;
    options.headless = true;
    options.frames = frames;
    EXPECT_EQ(RunApp(options), 0);
    EXPECT_EQ(g_updates, frames);
  }
}

}  // namespace
}  // namespace engine
