/*
 * Holds one process-wide pixel limit in an atomic, so setting and checking it need no lock.
 */
#include "core/image/SxImageSizeLimit.h"

#include <atomic>

namespace
{
std::atomic<juce::int64> maximumImagePixels { (juce::int64) 1 << 28 };
} // namespace

void setMaximumImagePixels (juce::int64 maxPixels) noexcept
{
    jassert (maxPixels > 0);
    // Where jassert is compiled out, zero or a negative limit becomes 1.
    maximumImagePixels.store (juce::jmax ((juce::int64) 1, maxPixels));
}

juce::int64 getMaximumImagePixels() noexcept
{
    return maximumImagePixels.load();
}

bool fitsMaximumImagePixels (double width, double height) noexcept
{
    return width >= 1.0 && height >= 1.0 && width * height <= (double) maximumImagePixels.load();
}
