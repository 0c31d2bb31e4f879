/*
 * Shifts hue, lightness and saturation separately for six ranges of the hue circle, on top of a
 * master setting in element 0. The settings take effect through buildTables, which turns them into
 * lookup tables per range; applyToPixel then only reads those tables, so it needs a build after
 * any change. apply does both for a whole image. The single-pixel saturation call instead keeps
 * its tables per thread and rebuilds them when the amount changes.
 */
#include "artistic/colour/SxHueSaturation.h"

#include "core/base/SxParallel.h"
#include "core/image/SxPixelOps.h"
#include "filters/colour/SxColourModels.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Upper hue borders on a circle of 255 steps. Hues past 234 belong to range 0 again, which
// therefore spans the seam of the circle.
constexpr int rangeBorders[7] = { 21, 64, 106, 149, 192, 234, 255 };

inline double finiteOrZero (double v) noexcept
{
    return std::isfinite (v) ? v : 0.0;
}

/** trunc (v) limited to lo..hi; NaN gives 0. */
inline int truncLimited (double v, int lo, int hi) noexcept
{
    // NaN has to leave before the clamp, which would pass it on to the int conversion.
    if (! (v == v))
        return 0;

    return (int) std::clamp (std::trunc (v), (double) lo, (double) hi);
}

/** The hue shift in hue steps, trunc (degrees x 255 / 360). A shift of more than a few
    turns is brought nearer to zero by whole turns of 255, keeping its sign, which leaves
    the wrapped table entries as they are. */
int hueShiftSteps (double degrees) noexcept
{
    // Truncated toward zero: 90 degrees is 63.75 steps and gives 63.
    double steps = std::trunc (degrees * 255.0 / 360.0);

    if (! std::isfinite (steps))
        return 0;

    if (std::abs (steps) > 1.0e6)
        steps = std::copysign (std::fmod (std::abs (steps), 255.0) + 4.0 * 255.0, steps);

    return (int) steps;
}

/** A hue brought into 0..255 by as many steps of 255 as it takes. */
inline int wrapHue (int n) noexcept
{
    // The two ends wrap differently: -1 gives 254 and -255 gives 0, while 256 gives 1 and 510
    // gives 255.
    if (n < 0)
        return (n % 255 + 255) % 255;

    if (n > 255)
        return (n - 1) % 255 + 1;

    return n;
}

struct SaturationCache
{
    // Needed because amount starts at 0: a first request for 0 would otherwise match and use
    // tables that were never built.
    bool valid = false;
    float amount = 0.0f;
    int builds = 0;
    HueSaturationSettings settings;
};

SaturationCache& saturationCache() noexcept
{
    // One cache per thread, so no lock is needed and threads with different amounts do not evict
    // each other's tables.
    thread_local SaturationCache cache;
    return cache;
}

inline float finiteAmount (float amount) noexcept
{
    return std::isfinite (amount) ? amount : 0.0f;
}
} // namespace

//==============================================================================
void HueSaturationSettings::reset() noexcept
{
    std::fill (std::begin (hue), std::end (hue), 0.0);
    std::fill (std::begin (lightness), std::end (lightness), 0.0);
    std::fill (std::begin (saturation), std::end (saturation), 0.0);
    feather = 0.0;
}

void HueSaturationSettings::buildTables() noexcept
{
    for (int r = 0; r < numRanges; ++r)
    {
        const int shift = hueShiftSteps (finiteOrZero (hue[0]) + finiteOrZero (hue[r + 1]));
        const int b = truncLimited ((finiteOrZero (lightness[0]) + finiteOrZero (lightness[r + 1])) * 127.0 / 100.0, -255, 255);
        const int c = truncLimited ((finiteOrZero (saturation[0]) + finiteOrZero (saturation[r + 1])) * 255.0 / 100.0, -255, 255);

        for (int i = 0; i < 256; ++i)
        {
            hueTables[r][i] = wrapHue (i + shift);
            // Negative b scales toward 0, positive b closes part of the gap to 255. At i = 200, b
            // = -127 gives 100 and b = 127 gives 227.
            lightnessTables[r][i] = b < 0 ? i * (b + 255) / 255 : i + (255 - i) * b / 255;
            // A setting of 50 gives c = 127, which takes 100 to 149; the clamp catches strong
            // colours, as 255 would become 382.
            saturationTables[r][i] = std::clamp (i * (c + 255) / 255, 0, 255);
        }
    }
}

void HueSaturationSettings::applyToPixel (uint32_t& pixel) const noexcept
{
    int h = (int) pixelRed (pixel), s = (int) pixelGreen (pixel), l = (int) pixelBlue (pixel);
    rgbToHsl255 (h, s, l);

    // Half the width of the blend zone around a border, 21 steps at feather 100.
    const float f = (float) finiteOrZero (feather) / 100.0f * 21.0f;
    const auto hue = (float) h;
    int slot = 0;

    // Each border is pushed out by f, so a hue just past a border still counts to the lower range
    // and is blended from there. A hue beyond the last border leaves slot at 7.
    while (slot < 7 && ! (hue < f + (float) rangeBorders[slot]))
        ++slot;

    const int p = slot >= 6 ? 0 : slot;
    int newHue, newLightness, newSaturation;

    // The f > 1 test also keeps the division by 2f away from zero. Slot 6 is left out because both
    // sides of its border belong to range 0.
    if (f > 1.0f && slot < 6 && hue > (float) rangeBorders[slot] - f)
    {
        const int q = slot + 1 == 6 ? 0 : slot + 1;
        // d runs from 0 at border - f to 1 at border + f. With feather 50, f is 10.5, and hue 60
        // near border 64 gives d = 0.31, so 31 percent comes from the next range.
        const float d = (hue - (float) rangeBorders[slot] + f) / (2.0f * f);
        auto mix = [d] (int a, int b) { return (int) ((float) a * (1.0f - d) + (float) b * d); };

        newLightness = mix (lightnessTables[p][l], lightnessTables[q][l]);
        newSaturation = mix (saturationTables[p][s], saturationTables[q][s]);

        int hp = hueTables[p][h], hq = hueTables[q][h];

        // Blends the hues the short way round: 250 and 10 become 250 and 265, whose middle 257
        // wraps to 2 instead of landing at 130 across the circle.
        if (std::abs (hp - hq) > 127)
            (hp < hq ? hp : hq) += 255;

        newHue = mix (hp, hq) % 255;
    }
    else
    {
        newHue = hueTables[p][h];
        newLightness = lightnessTables[p][l];
        newSaturation = saturationTables[p][s];
    }

    int red = newLightness, green = newLightness, blue = newLightness;

    if (newSaturation != 0)
    {
        const double L = newLightness, S = newSaturation;
        // The usual HSL to RGB intermediates, scaled from 0..255 to 0..1 (65025 is 255 squared).
        // Red and blue then read the hue a third of the circle, 85 steps, to either side of green.
        const double m2 = L < 128.0 ? (S + 255.0) * L / 65025.0 : (L + S - L * S / 255.0) / 255.0;
        const double m1 = L / 127.5 - m2;
        red = hueToChannel255 (m1, m2, newHue + 85.0);
        green = hueToChannel255 (m1, m2, newHue);
        blue = hueToChannel255 (m1, m2, newHue - 85.0);
    }

    pixel = makePixel (pixelAlpha (pixel), (uint32_t) red, (uint32_t) green, (uint32_t) blue);
}

void HueSaturationSettings::apply (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination)
{
    // Built before the rows are shared out, so that the parallel workers only read the tables.
    buildTables();

    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);

    if (w <= 0 || h <= 0 || source.pixels == nullptr || destination.pixels == nullptr)
        return;

    parallelForRows (h, (int64_t) w * 8, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint32_t* in = source.getLinePointer (y);
            uint32_t* out = destination.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                uint32_t pixel = in[x];
                applyToPixel (pixel);
                out[x] = pixel;
            }
        } });
}

//==============================================================================
void adjustSaturation (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float amount)
{
    auto settings = std::make_unique<HueSaturationSettings>();
    // Element 0 applies to all ranges: amount 1 doubles saturation up to the clamp, and -1 removes
    // it.
    settings->saturation[0] = (double) finiteAmount (amount) * 100.0;
    settings->apply (source, destination);
}

void adjustSaturationPixel (uint32_t& pixel, float amount) noexcept
{
    // Made finite before the comparison, since NaN differs from itself and would force a rebuild
    // for each pixel.
    amount = finiteAmount (amount);
    auto& cache = saturationCache();

    if (! cache.valid || cache.amount != amount)
    {
        cache.settings.reset();
        cache.settings.saturation[0] = (double) amount * 100.0;
        cache.settings.buildTables();
        cache.amount = amount;
        cache.valid = true;
        ++cache.builds;
    }

    cache.settings.applyToPixel (pixel);
}

int adjustSaturationPixelBuildsOnThisThread() noexcept
{
    return saturationCache().builds;
}
