// The busy counter and its coloured log lines.
#include "util/subscription_manager.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

using TaviSubscriptionManager::ISubscriptionManager;
using TaviSubscriptionManager::SubscriptionManager;

TEST(SubscriptionManager, BusyWhileCountIsNotZero) {
  SubscriptionManager counter;
  EXPECT_FALSE(counter.isBusy());
  EXPECT_EQ(counter.subsCount(), 0);
  EXPECT_FALSE(counter.debug);
  EXPECT_EQ(counter.name, "");
  // The setter takes the new total and not a change, so adding means reading first.
  counter.setSubsCount(counter.subsCount() + 2);
  EXPECT_TRUE(counter.isBusy());
  counter.setSubsCount(counter.subsCount() - 3);
  // The count is not held at zero: 2 - 3 leaves -1, which still counts as busy because busy means
  // any value but zero.
  EXPECT_EQ(counter.subsCount(), -1);
  EXPECT_TRUE(counter.isBusy());
  counter.setSubsCount(0);
  EXPECT_FALSE(counter.isBusy());
}

TEST(SubscriptionManager, LogsEveryWriteInColourOnlyWhenDebugging) {
  // The capture starts before the first write, so the check for silence covers that write too.
  engine::LogCapture log;
  SubscriptionManager counter;
  counter.setSubsCount(1);
  EXPECT_TRUE(log.lines().empty());
  counter.DebugMode(true, "Net");
  EXPECT_EQ(counter.name, "Net");
  counter.setSubsCount(3);
  // Writing the same value again is logged again; the line follows the write, not a change.
  counter.setSubsCount(3);
  counter.setSubsCount(0);
  // The name is cyan; state and count share one colour, red while busy and green when idle.
  const std::string busy = "<color=#00ffffff>Net</color> | <color=#ff0000ff>True</color> | <color=#ff0000ff>3</color>";
  EXPECT_EQ(log.Count(busy), 2);
  EXPECT_TRUE(
      log.Contains("<color=#00ffffff>Net</color> | <color=#00ff00ff>False</color> | <color=#00ff00ff>0</color>"));
  // Three writes gave three lines, so DebugMode itself logs nothing. The check is fatal because
  // the next line reads the first entry.
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Info);
  counter.DebugMode(false, "");
  counter.setSubsCount(-1);
  // The write after switching off adds no line.
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST(SubscriptionManager, EmptyNameStartsWithAnEmptyTag) {
  engine::LogCapture log;
  SubscriptionManager counter;
  counter.DebugMode(true, "");
  counter.setSubsCount(-1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text,
            "<color=#00ffffff></color> | <color=#ff0000ff>True</color> | <color=#ff0000ff>-1</color>");
}

namespace {
// The smallest owner of a counter: it hands out a reference to its own member, so callers change
// that counter and not a copy.
class Downloader : public ISubscriptionManager {
 public:
  SubscriptionManager& subscriptionManager() override { return counter_; }

 private:
  SubscriptionManager counter_;
};
}  // namespace

TEST(SubscriptionManager, ExposedThroughTheInterface) {
  Downloader d;
  ISubscriptionManager& owner = d;
  owner.subscriptionManager().setSubsCount(1);
  // The write went through the interface and the read goes through the class, so they agree only
  // if both reach the same counter.
  EXPECT_TRUE(d.subscriptionManager().isBusy());
}
