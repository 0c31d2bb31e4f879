/*
 * Recolours an image from a palette, a ramp between palette entries or a list of hues, and offers
 * palette helpers. The image-wide replacements share one path: mapPixelsByRgb splits the rows into
 * bands, asks a search function for the result of an R, G, B triple through a memo, and merges
 * that result with the pixel's alpha where alpha must survive. The searches start from a distance
 * larger than real ones and replace the best only on a strictly smaller one, so list order settles
 * ties. Palettes are sorted before the bands start and only read while they run.
 */
#include "artistic/colour/SxPaletteReplace.h"

#include "artistic/colour/SxRgbMemo.h"

#include "core/base/SxParallel.h"
#include "core/geometry/SxRaster.h"
#include "core/image/SxPixelOps.h"
#include "filters/colour/SxColourModels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace
{
constexpr int64_t farthest = 16581375; // 255^3, above every distance

// Weights are applied before squaring, so a difference of 10 costs 34 in green (5.9 squared is
// 34.81), 9 in red and 1 in blue. The cast drops the fraction, which makes close candidates tie
// more often.
inline int64_t weightedDistance (uint32_t p, uint32_t q) noexcept
{
    const double dg = 0.59 * ((double) pixelGreen (q) - (double) pixelGreen (p));
    const double dr = 0.3 * ((double) pixelRed (q) - (double) pixelRed (p));
    const double db = 0.11 * ((double) pixelBlue (q) - (double) pixelBlue (p));
    return (int64_t) (dg * dg + dr * dr + db * db);
}

inline double luminance (uint32_t p) noexcept
{
    return 0.3 * pixelRed (p) + 0.59 * pixelGreen (p) + 0.11 * pixelBlue (p);
}

/** Runs perPixel (pixel) -> new pixel over every pixel of the image in row bands, each
    band with its own memo of results by R, G, B. */
template <typename Result, typename Compute, typename Apply>
void mapPixelsByRgb (SxImageRgbaBytes& image, Compute&& compute, Apply&& apply)
{
    // Compute sees the whole pixel but runs only when the memo misses, so its result must not
    // depend on alpha: a later pixel with the same R, G, B and another alpha gets the stored
    // result. Anything that needs the pixel's own alpha belongs in apply, which runs for each
    // pixel.
    if (image.isEmpty())
        return;

    parallelForRows (image.height, image.width, [&] (int rowBegin, int rowEnd)
                     {
        // A lookup can overwrite a slot, so the memo must stay local to the band; sharing it would
        // be a data race.
        SxRgbMemo<Result> memo;

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            uint32_t* row = image.getLinePointer (y);

            for (int x = 0; x < image.width; ++x)
                row[x] = apply (row[x], memo.get (row[x], compute));
        } });
}

// For hues 350 and 10, c is 340 and the second term gives 20, the short way across 0. The 64-bit
// difference cannot overflow for any two ints, and the INT_MAX term keeps the final cast in range.
inline int hueDistance (int hue, int listed) noexcept
{
    const int64_t c = (int64_t) hue - listed;
    auto magnitude = [] (int64_t v) { return v < 0 ? -v : v; };
    return (int) std::min ({ magnitude (c), magnitude (360 - c), magnitude (c + 360), (int64_t) INT_MAX });
}
} // namespace

//==============================================================================
void collectUniqueColours (std::vector<uint32_t>& out, const SxImageRgbaBytes& image)
{
    out.clear();

    if (image.isEmpty())
        return;

    // The set only answers whether a value was met before; its own order is unspecified, so the
    // output order comes from the vector.
    std::unordered_set<uint32_t> seen;

    for (int y = 0; y < image.height; ++y)
    {
        const uint32_t* row = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
            if (seen.insert (row[x]).second)
                out.push_back (row[x]);
    }
}

int findColourIndex (const std::vector<uint32_t>& palette, uint32_t pixel) noexcept
{
    const auto found = std::find (palette.begin(), palette.end(), pixel);
    return found == palette.end() ? -1 : (int) (found - palette.begin());
}

int nearestPaletteIndex (const std::vector<uint32_t>& palette, uint32_t pixel) noexcept
{
    int64_t best = farthest;
    int bestIndex = 0;

    for (size_t i = 0; i < palette.size(); ++i)
    {
        const int64_t d = weightedDistance (palette[i], pixel);

        if (d < best)
        {
            best = d;
            bestIndex = (int) i;
        }
    }

    return bestIndex;
}

// Exchange sort, quadratic in the palette size. Entries of equal luminance are not swapped with
// each other, yet a swap with a darker entry can still change their relative order: levels 5a, 5b,
// 3 become 3, 5b, 5a.
void sortPaletteByLuminance (std::vector<uint32_t>& palette) noexcept
{
    for (size_t i = 0; i + 1 < palette.size(); ++i)
        for (size_t j = i + 1; j < palette.size(); ++j)
            if (luminance (palette[j]) < luminance (palette[i]))
                std::swap (palette[i], palette[j]);
}

void replaceColoursWithPalette (SxImageRgbaBytes& image, std::vector<uint32_t>& palette, bool sortByLuminance)
{
    // This reorders the caller's own palette, so indices taken before the call may no longer
    // match. It has to finish before the row bands begin reading the entries.
    if (sortByLuminance)
        sortPaletteByLuminance (palette);

    // nearestPaletteIndex returns 0 for an empty palette, which would then index past the end
    // below.
    if (palette.empty())
        return;

    const std::vector<uint32_t>& entries = palette;
    mapPixelsByRgb<uint32_t> (
        image, [&] (uint32_t p)
        { return entries[(size_t) nearestPaletteIndex (entries, p)]; },
        [] (uint32_t, uint32_t entry)
        { return entry; });
}

void replaceColoursWithPaletteThreaded (SxImageRgbaBytes& image, std::vector<uint32_t>& palette, bool sortByLuminance)
{
    replaceColoursWithPalette (image, palette, sortByLuminance);
}

int nearestPaletteRampColour (const std::vector<uint32_t>& palette, uint32_t& colour) noexcept
{
    // One entry makes no segment, so there is nothing to project onto.
    if (palette.size() < 2)
        return 0;

    const float q[3] = { (float) pixelRed (colour), (float) pixelGreen (colour), (float) pixelBlue (colour) };
    int64_t best = farthest;
    int bestIndex = 0;
    float bestPoint[3] = { q[0], q[1], q[2] };

    for (size_t i = 1; i < palette.size(); ++i)
    {
        const uint32_t a = palette[i - 1], b = palette[i];
        const float pa[3] = { (float) pixelRed (a), (float) pixelGreen (a), (float) pixelBlue (a) };
        const float pb[3] = { (float) pixelRed (b), (float) pixelGreen (b), (float) pixelBlue (b) };
        float point[3] = { pa[0], pa[1], pa[2] };

        // Shifting out alpha compares R, G, B alone. Equal ends have length 0 and would divide by
        // zero below, so the point stays at A.
        if ((a >> 8) != (b >> 8))
        {
            const float ab[3] = { pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2] };
            const float dot = (q[0] - pa[0]) * ab[0] + (q[1] - pa[1]) * ab[1] + (q[2] - pa[2]) * ab[2];
            const float lengthSquared = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
            // With A black, B (200, 0, 0) and colour (50, 30, 0), dot is 10000 and the squared
            // length 40000, so t is 0.25, the point (50, 0, 0) and the distance 900. Clamping
            // keeps the point between A and B, and so within byte range.
            const float t = std::clamp (dot / lengthSquared, 0.0f, 1.0f);

            for (int c = 0; c < 3; ++c)
                point[c] = pa[c] + t * ab[c];
        }

        const float dr = q[0] - point[0], dg = q[1] - point[1], db = q[2] - point[2];
        const auto d = (int64_t) (dr * dr + dg * dg + db * db);

        if (d < best)
        {
            best = d;
            bestIndex = (int) i;
            std::copy (point, point + 3, bestPoint);
        }
    }

    colour = makePixel (255, (uint32_t) (int) bestPoint[0], (uint32_t) (int) bestPoint[1], (uint32_t) (int) bestPoint[2]);
    return bestIndex;
}

void replaceColoursOnPaletteRamp (SxImageRgbaBytes& image, const std::vector<uint32_t>& palette)
{
    if (palette.size() < 2)
        return;

    mapPixelsByRgb<uint32_t> (
        image, [&] (uint32_t p)
        {
            // p is the lambda's own copy, so the search can move it freely; the returned index is
            // not needed. The alpha of 255 it sets is masked off when the result is merged with
            // the pixel.
            nearestPaletteRampColour (palette, p);
            return p;
        },
        [] (uint32_t pixel, uint32_t point)
        { return (point & 0xffffff00u) | (pixel & 0xffu); });
}

int nearestHue (const std::vector<int>& hues, int hue) noexcept
{
    if (hues.empty())
        return hue;

    // Two hues within 0..359 are at most 180 apart, so 720 is beaten by the first entry. If no
    // entry comes nearer than 720, the first one is returned.
    int best = 720, bestHue = hues.front();

    for (const int listed : hues)
    {
        const int d = hueDistance (hue, listed);

        if (d < best)
        {
            best = d;
            bestHue = listed;
        }
    }

    return bestHue;
}

void replaceHuesWithPalette (SxImageRgbaBytes& image, const std::vector<int>& hues)
{
    if (hues.empty())
        return;

    mapPixelsByRgb<uint32_t> (
        image, [&] (uint32_t p)
        {
            int h = (int) pixelRed (p), s = (int) pixelGreen (p), v = (int) pixelBlue (p);
            // The three ints are converted in place: they hold R, G, B, then hue, saturation and
            // value, and after hsvToRgb R, G, B again. Only the hue is replaced in between.
            rgbToHsv (h, s, v);
            h = nearestHue (hues, h);
            hsvToRgb (h, s, v);
            auto byte = [] (int c)
            { return (uint32_t) std::clamp (c, 0, 255); };
            // Alpha is packed as 0 because the merge step ORs the pixel's own alpha into that
            // byte.
            return makePixel (0, byte (h), byte (s), byte (v));
        },
        [] (uint32_t pixel, uint32_t rgb)
        { return rgb | (pixel & 0xffu); });
}

void replaceHuesWithPaletteColours (const std::vector<uint32_t>& palette, SxImageRgbaBytes& image)
{
    std::vector<int> hues;
    hues.reserve (palette.size());

    for (const uint32_t colour : palette)
    {
        int h = (int) pixelRed (colour), s = (int) pixelGreen (colour), v = (int) pixelBlue (colour);
        rgbToHsv (h, s, v);
        // Saturation and value of the palette colour are dropped, so a dark and a bright red with
        // the same hue act as one entry.
        hues.push_back (h);
    }

    replaceHuesWithPalette (image, hues);
}

void drawColourStrips (SxImageRgbaBytes& image, const std::vector<int>& colours)
{
    const int side = (int) ((double) image.width / 20.0);

    if (image.isEmpty() || side < 1)
        return;

    for (size_t k = 0; k < colours.size(); ++k)
    {
        // For a 200 pixel wide image the side is 10, and colour 12 lands in column 1, row 1, with
        // its corner at (10, 10).
        const auto column = (int64_t) (k / 11), row = (int64_t) (k % 11);
        const int64_t left = side * column, top = side * row;

        // Columns only move right as k grows, so once one starts past the edge the remaining
        // colours cannot show either.
        if (left >= image.width)
            break;

        const auto span = pixelSpanOf (SxBounds { (float) left, (float) top, (float) (left + side), (float) (top + side) },
                                       image.width, image.height);

        // Both ends of the span are filled, so where neighbouring squares share a border the later
        // colour overwrites the earlier one.
        for (int y = span.y0; y <= span.y1; ++y)
            std::fill (image.getLinePointer (y) + span.x0, image.getLinePointer (y) + span.x1 + 1, (uint32_t) colours[k]);
    }
}
