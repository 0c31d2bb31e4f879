#include "core/image/SxPixelBuffer.h"

#include "core/base/SxTestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
bool allBytesZero (const void* buffer, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*> (buffer);

    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != 0)
            return false;

    return true;
}
} // namespace

TEST (PixelBuffers, ReusedLargeBufferIsZeroedAgain)
{
    // A 24-megapixel picture: the size whose reuse matters most.
    const int w = 6000, h = 4000;
    const size_t bytes = (size_t) w * h * 4;

    auto* first = allocatePixelBuffer (w, h, 4);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (allBytesZero (first, bytes));
    std::memset (first, 0xab, bytes);
    freePixelBuffer (first);

    // Whether or not the freed block comes back, a zeroed buffer reads as zeros.
    auto* second = allocatePixelBuffer (w, h, 4);
    EXPECT_TRUE (allBytesZero (second, bytes));

    // An uninitialised one of a similar size is writable from end to end.
    auto* third = allocateUninitialisedPixelBuffer (w, h - 10, 4);
    std::memset (third, 0x5a, (size_t) w * (h - 10) * 4);
    EXPECT_EQ (static_cast<uint8_t*> (third)[(size_t) w * (h - 10) * 4 - 1], 0x5a);

    freePixelBuffer (second);
    freePixelBuffer (third);
}

TEST (PixelBuffers, KeptBuffersAreBoundedAndCanBeReleased)
{
    // Far more than any limit: most blocks are given back at once, not kept.
    for (int i = 0; i < 40; ++i)
    {
        auto* block = allocateUninitialisedPixelBuffer (8192, 8192, 4); // 256 MB of address space
        static_cast<uint8_t*> (block)[0] = 1;
        freePixelBuffer (block);
    }

    EXPECT_LE (getKeptPixelBufferBytes(), (size_t) 1 << 30);

    releaseKeptPixelBuffers();
    EXPECT_EQ (getKeptPixelBufferBytes(), 0u);
}

TEST (PixelBuffers, SmallAndLargeBuffersFreeThroughOnePair)
{
    for (const int side : { 1, 7, 511, 512, 513, 2048 })
    {
        auto* buffer = static_cast<uint32_t*> (allocatePixelBuffer (side, side, 4));
        ASSERT_NE (buffer, nullptr);
        EXPECT_EQ (buffer[(size_t) side * side - 1], 0u);
        buffer[(size_t) side * side - 1] = 7;
        freePixelBuffer (buffer);
    }

    freePixelBuffer (nullptr);
    EXPECT_EQ (allocatePixelBuffer (0, 100, 4), nullptr);
}
