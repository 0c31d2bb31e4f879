/*
 * Fills a grey plane with repeats of a scaled source, shifted by an offset. Below scale 0.5 the
 * source is first drawn into a reduced plane, whose pixels are then repeated by whole index; from
 * 0.5 on, each destination pixel is mapped back and sampled from the source directly.
 */
#include "filters/SxTileScaledAlpha.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A wrapped index in 0..n-1 of a position (double modulo); non-finite gives 0. */
int wrapIndex (double position, int n) noexcept
{
    if (! std::isfinite (position) || n <= 0)
        return 0;

    double m = std::fmod (position, (double) n);

    // fmod keeps the sign of the position: -1 with n = 4 gives -1, which becomes 3.
    if (m < 0.0)
        m += (double) n;

    auto index = (int) m;
    // A tiny negative remainder plus n can round to n itself, one past the last index.
    return index >= n ? index - n : index;
}

/** A wrapped coordinate in 0..n (the modulo of the tiling); non-finite gives 0. */
float wrapCoordinate (float position, int n) noexcept
{
    if (! std::isfinite (position) || n <= 0)
        return 0.0f;

    auto m = (float) std::fmod ((double) position, (double) n);

    if (m < 0.0f)
        m += (float) n;

    return m >= (float) n ? 0.0f : m;
}
} // namespace

void tileScaledAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, float scale, const SxStrokePoint& offset)
{
    if (destination.isEmpty())
        return;

    if (source.isEmpty())
    {
        std::fill (destination.pixels, destination.pixels + (size_t) destination.width * (size_t) destination.height, (uint8_t) 0);
        return;
    }

    const double ox = std::isfinite (offset.x) ? (double) offset.x : 0.0;
    const double oy = std::isfinite (offset.y) ? (double) offset.y : 0.0;

    // Negated so that a NaN scale takes this branch too.
    if (! (scale >= 0.5f))
    {
        // A scale of 0 or below (or NaN) tiles the smallest reduction, 1 x 1.
        const float usable = scale > 0.0f ? scale : 0.0f;
        // Truncation sets the repeat: width 10 at scale 0.25 gives a period of 2 pixels, not 2.5.
        const int rw = std::max (1, (int) ((float) source.width * usable));
        const int rh = std::max (1, (int) ((float) source.height * usable));
        SxImageAlphaByte reduced (rw, rh);
        reduced.drawImage (source, SxBounds { 0.0f, 0.0f, (float) source.width, (float) source.height }, SxBounds { 0.0f, 0.0f, (float) rw, (float) rh }, 1);

        for (int y = 0; y < destination.height; ++y)
        {
            const uint8_t* in = reduced.getLinePointer (wrapIndex ((double) y + oy, rh));
            uint8_t* out = destination.getLinePointer (y);

            for (int x = 0; x < destination.width; ++x)
                out[x] = in[wrapIndex ((double) x + ox, rw)];
        }

        return;
    }

    for (int y = 0; y < destination.height; ++y)
    {
        uint8_t* out = destination.getLinePointer (y);
        // The offset counts destination pixels, as it is added before dividing: at scale 2, row 5
        // with offset 1 reads source position 3.
        const float sy = wrapCoordinate ((float) ((double) y + oy) / scale, source.height);

        for (int x = 0; x < destination.width; ++x)
        {
            const float sx = wrapCoordinate ((float) ((double) x + ox) / scale, source.width);
            source.sampleAt (out[x], sx, sy, 1);
        }
    }
}
