// The registry of type names that scene data uses.
#include "engine/core/type_info.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

namespace engine {
namespace {

TEST(TypeRegistry, ASecondDescriptionUnderATakenNameIsRefused) {
  // The registry keeps pointers: the descriptions live as long as the program.
  static TypeInfo first = [] {
    TypeInfo t;
    t.name = "TrTwice";
    return t;
  }();
  static TypeInfo second = first;
  EXPECT_TRUE(Types::Register(first));
  EXPECT_TRUE(Types::Register(first)) << "the same description again is harmless";

  LogCapture log;
  EXPECT_FALSE(Types::Register(second));
  EXPECT_EQ(Types::Find("TrTwice"), &first) << "the first description stays";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
  EXPECT_NE(log.lines()[0].text.find("TrTwice"), std::string::npos) << log.lines()[0].text;
}

}  // namespace
}  // namespace engine
