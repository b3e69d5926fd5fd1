#include "array_nd.h"

#include <gtest/gtest.h>

TEST(ArrayNd, RowMajorPositionsAndCheckedAccess) {
  auto array = ArrayNd<int>::create({2, 3, 4}, 7);
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->size(), 24u);
  EXPECT_EQ(array->position({1, 2, 3}), 23u);
  EXPECT_EQ(array->position({1, 0, 1}), 13u);
  *array->get({1, 0, 1}) = 5;
  EXPECT_EQ(*array->at(13), 5);
  EXPECT_EQ(*array->at(0), 7);
  EXPECT_EQ(array->at(24), nullptr);
  // Single indices are not checked: only the flat position is.
  EXPECT_EQ(array->get({2, 0, 0}), nullptr);
  EXPECT_NE(array->get({0, 5, 0}), nullptr);
}

TEST(ArrayNd, RefusesSizesThatCannotBeAllocated) {
  EXPECT_FALSE(ArrayNd<uint8_t>::create({uint64_t{1} << 32, uint64_t{1} << 32}, 0).has_value());
  EXPECT_FALSE(ArrayNd<uint64_t>::create({uint64_t{1} << 61}, 0).has_value());
  auto empty = ArrayNd<uint64_t>::create({0, 3, 0, 3}, 1);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->get({0, 0, 0, 0}), nullptr);
}
