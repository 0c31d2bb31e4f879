#include "core/image/SxHeightMap.h"

#include <gtest/gtest.h>

#include <utility>

TEST (SxHeightMap, CreateCloneAndLimits)
{
    auto map = SxHeightMap::create (3, 2);
    ASSERT_NE (map, nullptr);
    EXPECT_TRUE (map->ownsData);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (map->data[i], 0.0f);

    map->getLinePointer (1)[2] = 4.5f;
    auto copy = map->clone();
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (copy->ownsData);
    EXPECT_EQ (copy->width, 3);
    EXPECT_EQ (copy->height, 2);
    EXPECT_NE (copy->data, map->data);
    EXPECT_EQ (copy->data[5], 4.5f);

    map->clear();
    EXPECT_EQ (map->data[5], 0.0f);
    EXPECT_EQ (copy->data[5], 4.5f);

    // Degenerate and absurd sizes (from a corrupt document) give no map, filled or not.
    for (const auto make : { &SxHeightMap::create, &SxHeightMap::createUninitialised })
    {
        EXPECT_EQ (make (0, 10), nullptr);
        EXPECT_EQ (make (-5, 10), nullptr);
        EXPECT_EQ (make (100000, 100000), nullptr);
    }

    // Unfilled: the size and ownership only (a 4 MB map takes the large-block path).
    for (const auto& size : { std::pair { 3, 2 }, std::pair { 1024, 1024 } })
    {
        const auto unfilled = SxHeightMap::createUninitialised (size.first, size.second);
        ASSERT_NE (unfilled, nullptr);
        EXPECT_TRUE (unfilled->ownsData);
        EXPECT_EQ (unfilled->getNumValues(), (int64_t) size.first * size.second);
        unfilled->getLinePointer (size.second - 1)[size.first - 1] = 1.0f;   // the last value is writable
    }

    // A wrapping record does not free what it does not own.
    float values[4] = { 1, 2, 3, 4 };
    {
        SxHeightMap wrapped (values, 2, 2);
        EXPECT_FALSE (wrapped.ownsData);
    }
    EXPECT_EQ (values[3], 4.0f);
}
