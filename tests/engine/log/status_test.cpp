/*
 * Checks that Status and Result test true on success and carry a message on failure, and that a
 * failure converts from one Result type to another through its Status. Half supplies both
 * outcomes. The death tests are built only without NDEBUG.
 */
#include "engine/log/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace engine {
namespace {

// Both return forms convert to the Result: Half(8) holds 4, Half(7) fails with "7 is odd".
Result<int> Half(int n) {
  if (n % 2 != 0) return Status::Fail(std::to_string(n) + " is odd");
  return n / 2;
}

TEST(Status, SuccessHasNoMessageAndAFailureKeepsItsOwn) {
  const Status ok;
  EXPECT_TRUE(ok);
  EXPECT_EQ(ok.message(), "");
  const Status failed = Status::Fail("cannot write /x/y: Permission denied");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.message(), "cannot write /x/y: Permission denied");
}

TEST(Result, HoldsTheValueOrPassesTheFailureOn) {
  const Result<int> four = Half(8);
  ASSERT_TRUE(four);
  EXPECT_EQ(*four, 4);
  const Result<int> odd = Half(7);
  EXPECT_FALSE(odd);
  EXPECT_EQ(odd.message(), "7 is odd");
  const Result<std::string> passed = odd.status();  // a failure travels up with its message
  EXPECT_EQ(passed.message(), "7 is odd");
  // A value that converts (a derived pointer, a non-const one) is taken as it is.
  const Result<std::shared_ptr<const int>> held = std::make_shared<int>(3);
  ASSERT_TRUE(held);
  EXPECT_EQ(**held, 3);
}

#ifndef NDEBUG
TEST(InvariantDeathTest, ABrokenOneNamesWhatBrokeAndWhere) {
  EXPECT_DEATH(QUORL_ASSERT(1 + 1 == 3, "arithmetic holds"),
               "status_test.cpp:[0-9]+: engine invariant broken: arithmetic holds \\(1 \\+ 1 == 3\\)");
  // EXPECT_DEATH runs the statement in a child process and matches the pattern against its error
  // output.
  EXPECT_DEATH((void)*Half(7), "the value of a failed Result was read");
}
#endif

}  // namespace
}  // namespace engine
