// List operations: swap, merge without duplicates, hash comparison and copies.
#include "util/list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Tavi::List;

TEST(ListExtensions, SwapExchangesAndRefusesBadIndices) {
  std::vector<int> list{1, 2, 3};
  // Comparing addresses shows that the caller's own list comes back and not a copy.
  EXPECT_EQ(&Swap(list, 0, 2), &list);
  EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
  Swap(list, 1, 1);
  EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
  EXPECT_THROW(Swap(list, 0, 3), std::out_of_range);
  EXPECT_THROW(Swap(list, -1, 0), std::out_of_range);
  // A refused swap must leave the list as it was, even when one of its indices is good.
  EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
}

TEST(ListExtensions, MergeAddsOnlyMissingElementsInOrder) {
  std::vector<int> list{1, 2};
  // The second 3 is a duplicate only of the one just added, so the check has to see elements added
  // during the same merge.
  EXPECT_EQ(&MergeWith(list, {2, 3, 3}), &list);
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
  // Source and target are the same object here.
  MergeWith(list, list);
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
  std::vector<std::string> words{"b"};
  MergesWith(words, {{"a", "b"}, {}, {"c", "a"}});
  EXPECT_EQ(words, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(ListExtensions, IsSameWithWalksEachComparedList) {
  std::vector<int> list{1, 2, 3};
  EXPECT_TRUE(IsSameWith(list, {}));
  // The walk covers the compared list, so a shorter or empty one passes when it matches the front.
  EXPECT_TRUE(IsSameWith(list, {{1, 2, 3}, {1, 2}, {}}));
  EXPECT_FALSE(IsSameWith(list, {{1, 2, 3}, {1, 5}}));
  EXPECT_FALSE(IsSameWith(list, {{9, 2, 3, 4}}));  // differs before reaching past the end
  // All three elements match, and the fourth then asks for index 3 of a list of three.
  EXPECT_THROW(IsSameWith(list, {{1, 2, 3, 4}}), std::out_of_range);
}

TEST(ListExtensions, CloneIsAnIndependentCopy) {
  std::vector<std::string> list{"x", "y"};
  auto copy = CloneList(list);
  copy.push_back("z");
  copy[0] = std::string("w");
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(copy, (std::vector<std::string>{"w", "y", "z"}));
}
