#include "core/image/SxHeightMap.h"

#include <algorithm>
#include <new>

SxHeightMap::~SxHeightMap()
{
    if (ownsData)
        delete[] data;
}

std::unique_ptr<SxHeightMap> SxHeightMap::create (int w, int h)
{
    if (w <= 0 || h <= 0 || (int64_t) w * h > maxPixels)
        return {};

    auto* values = new (std::nothrow) float[(size_t) w * (size_t) h]();

    if (values == nullptr)
        return {};

    auto map = std::make_unique<SxHeightMap> (values, w, h);
    map->ownsData = true;
    return map;
}

std::unique_ptr<SxHeightMap> SxHeightMap::clone() const
{
    const auto count = getNumValues();
    auto* values = new (std::nothrow) float[(size_t) std::max<int64_t> (count, 1)];

    if (values == nullptr)
        return {};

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
