/*
 * Pins down how a flat, row-major array maps index lists to positions, and which sizes its create
 * function refuses. Position only does arithmetic, while get and at turn a position past the data
 * into a null pointer.
 */
#include "array_nd.h"

#include <gtest/gtest.h>

TEST(ArrayNd, RowMajorPositionsAndCheckedAccess) {
  auto array = ArrayNd<int>::create({2, 3, 4}, 7);
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->size(), 24u);
  // With shape 2, 3, 4 the strides are 12, 4 and 1, so this is 12 + 8 + 3.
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
  // The element count 2^64 wraps to 0 in 64 bits; in the next line the count fits but 2^61
  // elements of 8 bytes do not.
  EXPECT_FALSE(ArrayNd<uint8_t>::create({uint64_t{1} << 32, uint64_t{1} << 32}, 0).has_value());
  EXPECT_FALSE(ArrayNd<uint64_t>::create({uint64_t{1} << 61}, 0).has_value());
  auto empty = ArrayNd<uint64_t>::create({0, 3, 0, 3}, 1);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->get({0, 0, 0, 0}), nullptr);
}

TEST(ArrayNd, PositionsInTwoAndFourDimensions) {
  const struct {
    std::vector<uint64_t> shape;
    std::vector<uint64_t> indices;
    uint64_t position;
  } cases[] = {
      {{3, 5}, {2, 4}, 14},
      {{3, 5}, {1, 0}, 5},
      {{2, 3, 4, 5}, {1, 2, 3, 4}, 119},
      {{2, 3, 4, 5}, {1, 0, 2, 1}, 71},
      // The extent of dimension 0 enters only through the length of the data.
      {{1, 3, 4, 5}, {1, 0, 0, 0}, 60},
  };
  for (const auto& c : cases) {
    auto array = ArrayNd<uint64_t>::create(c.shape, 0);
    ASSERT_TRUE(array.has_value());
    uint64_t position = 0;
    // The braced index list has a length fixed in the source, so each dimension count needs its
    // own call.
    if (c.indices.size() == 2) {
      position = array->position({c.indices[0], c.indices[1]});
    } else {
      position = array->position({c.indices[0], c.indices[1], c.indices[2], c.indices[3]});
    }
    EXPECT_EQ(position, c.position);
  }
}

TEST(ArrayNd, ElementsAreIndependentCopiesOfTheFill) {
  auto lists = ArrayNd<std::vector<uint64_t>>::create({2, 2}, {7});
  ASSERT_TRUE(lists.has_value());
  // Growing one element must leave the others alone, as sharing the fill would not.
  lists->get({1, 0})->push_back(8);
  EXPECT_EQ(*lists->get({1, 0}), (std::vector<uint64_t>{7, 8}));
  EXPECT_EQ(*lists->get({0, 1}), (std::vector<uint64_t>{7}));
}
