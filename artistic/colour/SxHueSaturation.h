#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/**
    Hue, saturation and lightness by colour range: a master setting and six ranges
    (reds, yellows, greens, cyans, blues, magentas), each with its own hue shift (degrees),
    lightness and saturation (percent, -100..100), and a feather (percent) that blends
    neighbouring ranges near their borders. Pixels are adjusted in HSL with the hue on
    the 0..255 scale of rgbToHsl255, through one lookup table per range and component.

    Ranges by hue, with upper borders B = 21, 64, 106, 149, 192, 234, 255 for the slots
    0..6: a hue takes the first slot o with H < f + B[o], f = feather / 100 x 21; slot 6
    (and any hue beyond f + 255) is range 0. With f > 1 a hue above B[o] - f (o < 6) mixes
    range o with the next range (6 counting as 0) by d = (H - B[o] + f) / (2 f); hues mix
    the short way round the circle, modulo 255.

    Settings that are not finite count as 0. A value is plain data: any thread, one
    writer at a time.
*/
struct HueSaturationSettings
{
    static constexpr int numRanges = 6;

    double hue[7] {};          ///< master hue shift, then ranges 0..5, in degrees
    double lightness[7] {};    ///< master, then ranges 0..5, in percent
    double saturation[7] {};   ///< master, then ranges 0..5, in percent
    double feather = 0.0;      ///< blend width between neighbouring ranges, in percent

    int hueTables[numRanges][256] {};
    int lightnessTables[numRanges][256] {};
    int saturationTables[numRanges][256] {};

    /** The 22 settings become 0; the tables are left as they are. */
    void reset() noexcept;

    /**
        Fills the tables, for each range r and each i = 0..255 (truncation toward zero,
        integer divisions):
        - hue: i + trunc ((hue[master] + hue[r]) x 255 / 360), brought into 0..255 by
          steps of 255 (a sum beyond one turn wraps as often as it takes);
        - lightness: b = trunc ((lightness[master] + lightness[r]) x 127 / 100) limited
          to -255..255; b < 0 gives i (b + 255) / 255, else i + (255 - i) b / 255;
        - saturation: c = trunc ((saturation[master] + saturation[r]) x 255 / 100)
          limited to -255..255; i (c + 255) / 255 limited to 0..255.
    */
    void buildTables() noexcept;

    /** Builds the tables, then writes every source pixel, adjusted, to the same position
        of the destination (with the source's alpha), over the pixels both images hold.
        The destination may be the source. Rows are split over the shared pool. */
    void apply (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination);

    /** Adjusts R, G and B of one pixel with the current tables; alpha is untouched. */
    void applyToPixel (uint32_t& pixel) const noexcept;
};

/** apply of zeroed settings with the master saturation amount x 100 (amount -1 gives
    grey, +1 doubles the saturation up to 255). An amount that is not finite counts as 0.
    Any thread. */
void adjustSaturation (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float amount);

/** The same for one pixel. The settings are kept per thread and rebuilt only when the
    amount differs from the one they were built for, so a loop over pixels with one
    amount builds them once; any number of threads may call it at once. */
void adjustSaturationPixel (uint32_t& pixel, float amount) noexcept;

/** How many times the calling thread's adjustSaturationPixel settings were built (for
    tests). */
int adjustSaturationPixelBuildsOnThisThread() noexcept;
