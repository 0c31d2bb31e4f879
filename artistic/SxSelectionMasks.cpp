/*
 * Turns an alpha plane into two levels in place: bytes from low up to but excluding high become
 * value, others 255 - value.
 */
#include "core/image/SxImageAlphaByte.h"

#include <array>

void SxImageAlphaByte::thresholdRange (int low, int high, uint8_t value) noexcept
{
    if (isEmpty())
        return;

    std::array<uint8_t, 256> table {};

    for (int v = 0; v < 256; ++v)
        table[(size_t) v] = (low <= v && v < high) ? value : (uint8_t) (255 - value);

    for (size_t i = 0, n = (size_t) width * (size_t) height; i < n; ++i)
        pixels[i] = table[pixels[i]];
}
