// The real quorl binary in a window (under tests/support/with-xvfb): the window opens at the
// size the last run left it at; a size asked for with --window is that run's alone.
#include <cstdint>
#include <fstream>
#include <string>

#include "tests/support/display.h"
#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using quorl::test::RunResult;

// A PNG's width and height, from its header.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto word = [&](int at) {
    return static_cast<int>(static_cast<uint32_t>(header[at]) << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
                            header[at + 3]);
  };
  return {word(16), word(20)};
}

class WindowRun : public quorl::test::QuorlRunTest {
 protected:
  void SetUp() override {
    if (!quorl::test::HaveDisplay()) GTEST_SKIP() << "no display; the xvfb_ run of these tests has one";
    QuorlRunTest::SetUp();
  }
  // A short run in a window; its last frame goes to shot.png.
  RunResult Run(const std::string& args) {
    return RunQuorl("--frames 20 --data-dir '" + dataDir + "' --screenshot '" + dataDir + "/shot.png' " + args);
  }
};

TEST_F(WindowRun, TheWindowOpensAtTheSizeItWasLeftAt) {
  const std::string script = dataDir + "/resize.script";
  std::ofstream(script) << "at 0.05 resize 360 640\n";
  RunResult first = Run("--script '" + script + "'");
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_EQ(PngSize(dataDir + "/shot.png"), std::make_pair(360, 640));

  RunResult second = Run("");
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_EQ(PngSize(dataDir + "/shot.png"), std::make_pair(360, 640));

  RunResult asked = Run("--window 300x400");
  ASSERT_EQ(asked.code, 0) << asked.output;
  EXPECT_EQ(PngSize(dataDir + "/shot.png"), std::make_pair(300, 400));
  EXPECT_EQ(Stored("window.width"), 360) << "--window leaves the remembered size alone";
  EXPECT_EQ(Stored("window.height"), 640);
}

}  // namespace
