// Scene files: any text builds a scene or is refused with a message naming the file; a
// built scene wakes, runs a frame and is torn down again.
#include <cstdint>
#include <string>

#include "engine/app/app.h"
#include "engine/reflect/scene_data.h"
#include "engine/time/time.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  engine::Time::UseFixedClock(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const engine::Status loaded = engine::SceneData::LoadText(quorl::fuzz::Text(data, size), "fuzz.scene.json")) {
    engine::RunOneFrame(1.0 / 60.0);
  } else {
    quorl::fuzz::Require(loaded.message().find("fuzz.scene.json") != std::string::npos,
                         "a refused scene names its file");
  }
  engine::ResetEngine();
  return 0;
}
