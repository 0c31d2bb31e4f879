/*
 * Allocates, copies, clears and frees float rasters whose values come from the pixel-buffer
 * allocator. Both create functions go through createMap, which turns a refused size or a failed
 * allocation into a null pointer; ownsData then decides whether the destructor frees the values.
 */
#include "core/image/SxHeightMap.h"

#include "core/image/SxPixelBuffer.h"

#include <algorithm>
#include <new>

SxHeightMap::~SxHeightMap()
{
    // Owned values always come from the pixel-buffer allocator (create and clone).
    if (ownsData)
        freePixelBuffer (data);
}

namespace
{
std::unique_ptr<SxHeightMap> createMap (int w, int h, bool zeroed)
{
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass, while
    // 16384 x 16384 is exactly maxPixels and is accepted.
    if (w <= 0 || h <= 0 || (int64_t) w * h > SxHeightMap::maxPixels)
        return {};

    float* values = nullptr;

    try
    {
        values = static_cast<float*> (zeroed ? allocatePixelBuffer (w, h, sizeof (float))
                                             : allocateUninitialisedPixelBuffer (w, h, sizeof (float)));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }

    auto map = std::make_unique<SxHeightMap> (values, w, h);
    // The constructor only wraps the pointer, so without this flag the buffer would never be
    // freed.
    map->ownsData = true;
    return map;
}
} // namespace

std::unique_ptr<SxHeightMap> SxHeightMap::create (int w, int h)
{
    return createMap (w, h, true);
}

std::unique_ptr<SxHeightMap> SxHeightMap::createUninitialised (int w, int h)
{
    return createMap (w, h, false);
}

std::unique_ptr<SxHeightMap> SxHeightMap::clone() const
{
    const auto count = getNumValues();
    float* values = nullptr;

    try
    {
        // One value at least, so that an owned map always has a buffer.
        values = count > 0 ? static_cast<float*> (allocateUninitialisedPixelBuffer (width, height, sizeof (float)))
                           : static_cast<float*> (allocateUninitialisedPixelBuffer (1, 1, sizeof (float)));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }

    if (count > 0 && data != nullptr)
        std::copy (data, data + count, values);

    auto map = std::make_unique<SxHeightMap> (values, width, height);
    map->ownsData = true;
    return map;
}

void SxHeightMap::clear() noexcept
{
    if (data != nullptr)
        std::fill (data, data + getNumValues(), 0.0f);
}
