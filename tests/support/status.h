// Status and Result in assertions: ASSERT_TRUE(Ok(SceneData::LoadText(text, "t"))) shows the
// failure's message when it fails.
#pragma once

#include <gtest/gtest.h>

#include "engine/log/status.h"

namespace engine::test {

template <class Answer>
::testing::AssertionResult Ok(const Answer& answer) {
  if (answer.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << answer.message();
}

// The value into *out when there is one, and the answer itself to assert on:
// ASSERT_TRUE(Ok(Into(ParseScript(text), &commands))).
template <class T>
const Result<T>& Into(const Result<T>& answer, T* out) {
  if (answer) *out = *answer;
  return answer;
}

}  // namespace engine::test
