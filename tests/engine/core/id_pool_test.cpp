#include "engine/core/id_pool.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A removed value's id reads as none, also once its slot holds another value: a stale id
// is what the design allows, not a fault.
TEST(IdPool, AnIdOfARemovedValueReadsAsNoneEvenOnceItsSlotIsReused) {
  IdPool<int> pool;
  const PoolId first = pool.Add(1);
  ASSERT_TRUE(pool.Remove(first));
  const PoolId second = pool.Add(2);
  EXPECT_EQ(second.index, first.index);
  EXPECT_EQ(pool.Get(first), nullptr);
  EXPECT_FALSE(pool.Remove(first));
  ASSERT_NE(pool.Get(second), nullptr);
  EXPECT_EQ(*pool.Get(second), 2);
}

#ifndef NDEBUG
// A slot index, unlike an id, comes from the engine's own walk over the table.
TEST(IdPoolDeathTest, ASlotIndexOutsideTheTableNamesItself) {
  IdPool<int> pool;
  pool.Add(1);
  EXPECT_DEATH((void)pool.at(1), "engine invariant broken: a pool slot index is within its table");
  EXPECT_DEATH((void)pool.live(-1), "engine invariant broken: a pool slot index is within its table");
}
#endif

}  // namespace
}  // namespace engine
