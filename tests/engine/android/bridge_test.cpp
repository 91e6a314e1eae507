/*
 * Exercises the Android bridge where no Android is present. The tests look up classes, read
 * statics and call methods through handles; each such step writes one log line and keeps the same
 * line in a BridgeCall record, and the tests compare both. The bridge's state is static, so handle
 * numbers, records and scripted answers outlive a test unless the bridge is reset.
 */
#include "engine/android/bridge.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

namespace engine {
namespace {

class BridgeTest : public ::testing::Test {
 protected:
  // The log member exists before SetUp runs, so the exact line lists below also rely on the reset
  // logging nothing.
  void SetUp() override { Android::ResetBridge(); }
  void TearDown() override { Android::ResetBridge(); }
  LogCapture log;
};

// The vibrator as the settings menu reaches it: player class, activity, service, vibrate.
TEST_F(BridgeTest, VibratorSetUpAndVibrateAreLoggedAndRecorded) {
  // Handles are numbered in the order they are handed out: player #1, activity #2, vibrator #3,
  // context #4. Swapping these lines changes the expected text.
  JavaObject player = Android::FindClass(Android::kPlayerClass);
  JavaObject activity = Android::AsObject(Android::GetStatic(player, "currentActivity"));
  JavaObject vibrator = Android::AsObject(Android::Call(activity, "getSystemService", {std::string("vibrator")}));
  JavaObject context = Android::AsObject(Android::Call(activity, "getApplicationContext"));
  ASSERT_TRUE(player && activity && vibrator && context);
  Android::Call(vibrator, "vibrate", {int64_t{100}});
  // The argument's C++ type shows in the line: an int64_t prints as 100L, an int32_t as -1 without
  // the suffix.
  Android::Call(vibrator, "vibrate", {std::vector<int64_t>{0, 100, 50, 100}, int32_t{-1}});
  Android::Call(vibrator, "cancel");

  const std::vector<std::string> lines = {
      "Android: class com.quorl.engine.QuorlPlayer -> #1",
      "Android: #1.currentActivity -> #2",
      "Android: #2.getSystemService(\"vibrator\") -> #3",
      "Android: #2.getApplicationContext() -> #4",
      "Android: #3.vibrate(100L)",
      "Android: #3.vibrate([0L, 100L, 50L, 100L], -1)",
      "Android: #3.cancel()",
  };
  EXPECT_EQ(log.Texts(), lines);
  std::vector<BridgeCall> calls = Android::RecordedCalls();
  ASSERT_EQ(calls.size(), lines.size());
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].line, lines[i]);
  EXPECT_EQ(calls[4].op, BridgeOp::Call);
  EXPECT_EQ(calls[4].target, vibrator);
  EXPECT_EQ(calls[4].name, "vibrate");
  ASSERT_EQ(calls[4].args.size(), 1u);
  EXPECT_EQ(std::get<int64_t>(calls[4].args[0]), 100);
  EXPECT_EQ(calls[1].op, BridgeOp::GetStatic);
  EXPECT_EQ(calls[1].target, player);

  Android::ClearRecordedCalls();
  EXPECT_TRUE(Android::RecordedCalls().empty());
}

TEST_F(BridgeTest, HasVibratorReadsTheStaticStringAndAScriptedAnswer) {
  JavaObject contextClass = Android::FindClass("android.content.Context");
  std::string service = Android::AsString(Android::GetStatic(contextClass, "VIBRATOR_SERVICE"));
  EXPECT_EQ(service, "vibrator");
  // A handle built by hand is accepted as the target. The static read gave a string and used up no
  // number, so the vibrator is #2, after the class.
  JavaObject vibrator = Android::AsObject(Android::Call(JavaObject{9}, "getSystemService", {service}));
  EXPECT_FALSE(Android::AsBool(Android::Call(vibrator, "hasVibrator"))) << "a desktop has no vibrator";
  // The answer is scripted by method name and holds for later calls; it then appears in the log
  // line after the arrow.
  Android::SetAnswer("hasVibrator", true);
  EXPECT_TRUE(Android::AsBool(Android::Call(vibrator, "hasVibrator")));
  EXPECT_EQ(log.Texts().back(), "Android: #2.hasVibrator() -> true");
}

TEST_F(BridgeTest, ResultsOfAnotherKindReadAsNullFalseOrEmpty) {
  // Nothing is converted between kinds: the number 1 and the text "true" both read as false.
  const JavaValue values[] = {std::monostate{}, int32_t{1}, std::string("true"), JavaObject{}};
  for (const JavaValue& v : values) {
    EXPECT_FALSE(Android::AsBool(v)) << Android::Describe(v);
    EXPECT_FALSE(Android::AsObject(v)) << Android::Describe(v);
  }
  EXPECT_EQ(Android::AsString(JavaValue{int64_t{5}}), "");
  EXPECT_EQ(Android::Describe(std::string("say \"hi\"\n")), "\"say \\\"hi\\\"\\x0a\"");
  EXPECT_EQ(Android::Describe(JavaObject{}), "null");
}

TEST_F(BridgeTest, DefaultShortVibration) {
  Handheld::Vibrate();
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Android: Handheld.Vibrate()"}));
  std::vector<BridgeCall> calls = Android::RecordedCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].op, BridgeOp::Vibrate);
}

}  // namespace
}  // namespace engine
