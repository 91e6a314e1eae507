// A clean engine with an in-memory preference store for each test, scenes built from
// scene-data text (so the tests go through the same field and button descriptions as
// the game scene), and a frame stepper at the headless clock of 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/frame/frame.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/reflect/scene_data.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "tests/support/engine_test.h"
#include "tests/support/status.h"

namespace quorl::test {

using engine::test::kFrame;
using engine::test::RunFrames;
using engine::test::RunSeconds;

template <class T>
T* Find(const std::string& name) {
  engine::GameObject* object = engine::GameObject::Find(name);
  return object ? object->GetComponent<T>() : nullptr;
}

inline engine::Vec2 PositionOf(const std::string& name) {
  auto* rect = Find<engine::RectTransform>(name);
  return rect ? rect->anchoredPosition : engine::Vec2{-99999, -99999};
}

class SceneTest : public engine::test::CleanEngineTest {
 protected:
  // Builds the scene now: every live component wakes; Starts run in the next frame.
  void Load(const std::string& sceneText) {
    std::string error;
    ASSERT_TRUE(engine::test::Ok(engine::SceneData::LoadText(sceneText, "test scene")));
  }
  // Registers the text as build scene 0 and loads it, so a reset can reload it.
  void LoadAsScene0(const std::string& sceneText) {
    engine::Scenes::SetBuildScene(
        0, "Test", [sceneText]() -> engine::Status { return engine::SceneData::LoadText(sceneText, "test scene"); });
    ASSERT_TRUE(engine::test::Ok(engine::Scenes::LoadSceneNow(0)));
  }

  engine::LogCapture log_;
};

}  // namespace quorl::test
