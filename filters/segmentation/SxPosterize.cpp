/*
 * Turns a picture into a few flat tones by choosing one shared set of output levels and sending
 * every channel byte through lookup tables. posterizeImage counts the values into a histogram,
 * seeds levels at its quantiles, lets refineUntilStable alternate refinement with an error
 * measurement, and hands the final table to remapLevels. The scans turn a level table into a
 * value-to-level map and count on 0 and 255 being marked in it. The one thing kept between calls
 * is a constant linear-light table.
 */
#include "filters/segmentation/SxPosterize.h"

#include "core/base/SxParallel.h"

#include <cmath>
#include <vector>

namespace SxPosterizer
{
namespace
{
    /** (v / 255)^2.2: distances between values are measured in linear light. */
    const std::array<double, 256>& linearLight()
    {
        // Built once on first use; the language makes that initialisation thread-safe, so
        // concurrent callers can share the table.
        static const auto table = []
        {
            std::array<double, 256> t {};
            for (int v = 0; v < 256; ++v)
                t[(size_t) v] = std::pow (v / 255.0, 2.2);
            return t;
        }();
        return table;
    }

    bool isLevel (const LevelTable& table, int v) noexcept { return table[(size_t) v] == (uint32_t) v; }

    /** Scanning upwards: the lower level is the last level met, the upper the first
            level above it (both 0 before any level; the upper keeps its value when no
            level lies above). chooseLower (dLow, dUp) picks between them. */
    template <typename ChooseLower>
    LevelMap scanUpwards (const LevelTable& table, ChooseLower chooseLower) noexcept
    {
        const auto& lin = linearLight();
        LevelMap map {};
        int lower = 0, upper = 0;

        for (int v = 0; v < 256; ++v)
        {
            if (isLevel (table, v))
            {
                lower = v;
                for (int u = v + 1; u < 256; ++u)
                {
                    if (isLevel (table, u))
                    {
                        upper = u;
                        break;
                    }
                }
            }

            // With 0 and 255 marked, a level maps to itself: dLow is 0 there, so the choosers take
            // the lower one, and at 255 lower and upper are the same.
            const double dLow = lin[(size_t) v] - lin[(size_t) lower];
            const double dUp = lin[(size_t) upper] - lin[(size_t) v];
            map[(size_t) v] = (uint8_t) (chooseLower (dLow, dUp) ? lower : upper);
        }
        return map;
    }

    /** The mirror scan: the upper level is the last level met going down, the lower
            the first level below it (both 255 before any level). */
    template <typename ChooseUpper>
    LevelMap scanDownwards (const LevelTable& table, ChooseUpper chooseUpper) noexcept
    {
        const auto& lin = linearLight();
        LevelMap map {};
        int lower = 255, upper = 255;

        for (int v = 255; v >= 0; --v)
        {
            if (isLevel (table, v))
            {
                upper = v;
                for (int u = v - 1; u >= 0; --u)
                {
                    if (isLevel (table, u))
                    {
                        lower = u;
                        break;
                    }
                }
            }

            const double dLow = lin[(size_t) v] - lin[(size_t) lower];
            const double dUp = lin[(size_t) upper] - lin[(size_t) v];
            map[(size_t) v] = (uint8_t) (chooseUpper (dLow, dUp) ? upper : lower);
        }
        return map;
    }

    /** Applies a map to all four channels; alpha mapped to 0 clears the pixel. */
    inline uint32_t mapPixel (uint32_t p, const LevelMap& map) noexcept
    {
        const uint32_t a = map[p & 0xffu];
        if (a == 0)
            return 0;
        return a | ((uint32_t) map[(p >> 8) & 0xffu] << 8) | ((uint32_t) map[(p >> 16) & 0xffu] << 16)
               | ((uint32_t) map[p >> 24] << 24);
    }
} // namespace

Histogram buildLevelHistogram (const SxImageRgbaBytes& image)
{
    Histogram histogram {};
    if (image.isEmpty())
        return histogram;

    // Alpha-weighted counts are kept as integer sums of A and divided by 255 once, so
    // bands can be added in any order and the result is the same on any machine.
    struct Counts
    {
        std::array<uint64_t, 256> alphaSum {}, plain {};
    };

    const int rows = image.height;
    // Up to 64 bands, each with its own counters, so no two threads write to the same ones. The
    // min with rows gives a 10-row image 10 bands of one row.
    const int bands = std::max (1, std::min (rows, 64));
    std::vector<Counts> partial ((size_t) bands);

    parallelForRows (bands, (int64_t) image.width * ((rows + bands - 1) / bands), [&] (int b0, int b1)
                     {
            for (int b = b0; b < b1; ++b)
            {
                auto& c = partial[(size_t) b];
                // Neighbouring bands share their bound, so no row is skipped or counted twice: 100
                // rows in 64 bands give band 0 row 0 and band 1 rows 1 and 2. The 64-bit product
                // keeps rows * b from overflowing.
                const int y0 = (int) ((int64_t) rows * b / bands), y1 = (int) ((int64_t) rows * (b + 1) / bands);
                for (int y = y0; y < y1; ++y)
                {
                    const uint32_t* row = image.getLinePointer (y);
                    for (int x = 0; x < image.width; ++x)
                    {
                        const uint32_t p = row[x];
                        const uint32_t a = p & 0xffu;
                        if (a == 0)
                        {
                            c.plain[0] += 4;
                            continue;
                        }
                        c.alphaSum[(p >> 8) & 0xffu] += a;
                        c.alphaSum[(p >> 16) & 0xffu] += a;
                        c.alphaSum[p >> 24] += a;
                        c.plain[a] += 1;
                    }
                }
            } });

    Counts total;
    for (const auto& c : partial)
        for (size_t v = 0; v < 256; ++v)
        {
            total.alphaSum[v] += c.alphaSum[v];
            total.plain[v] += c.plain[v];
        }

    for (size_t v = 0; v < 256; ++v)
        histogram[v] = (double) total.alphaSum[v] / 255.0 + (double) total.plain[v];
    return histogram;
}

bool removeBlackAndWhite (Histogram& histogram, int& levels) noexcept
{
    bool blackRemoved = false;
    if (histogram[0] != 0.0 && levels > 2)
    {
        histogram[0] = 0.0;
        --levels;
        blackRemoved = true;
    }
    if (histogram[255] != 0.0 && levels > 2)
        histogram[255] = 0.0;
    return blackRemoved;
}

LevelTable makeStartingLevels (const Histogram& histogram, int interiorLevels) noexcept
{
    LevelTable table {};
    table.fill (0xffffffffu);
    table[0] = 0;
    table[255] = 255;

    double total = 0.0;
    for (int v = 1; v < 255; ++v)
        total += histogram[(size_t) v];

    if (interiorLevels <= 0 || total <= 0.0)
        return table;

    double cumulative = 0.0;
    int v = 1;
    for (int i = 0; i < interiorLevels; ++i)
    {
        // Targets are the middles of equal shares of the weight. With weight 10 at value 100 and
        // 10 at 200, two levels aim at 5 and 15 and land on 100 and 200.
        const double target = (i + 0.5) / interiorLevels * total;
        // v and cumulative carry on from the previous level, since the targets rise. One heavy
        // value can satisfy several targets, which then mark the same entry.
        while (v < 254 && cumulative + histogram[(size_t) v] < target)
            cumulative += histogram[(size_t) v++];
        table[(size_t) v] = (uint32_t) v;
    }
    return table;
}

LevelMap makePlainMap (const LevelTable& table) noexcept
{
    // With just 0 and 255 as levels, 186 is 0.4995 in linear light and goes to 0, while 187 is
    // 0.505 and goes to 255.
    return scanUpwards (table, [] (double dLow, double dUp)
                        { return dUp > dLow; });
}

LevelMap makeDownMap (const LevelTable& table) noexcept
{
    // Switches to the upper level at two thirds of the way in linear light: between 0 and 255,
    // values up to 212 stay at 0.
    return scanUpwards (table, [] (double dLow, double dUp)
                        { return dUp > 0.5 * dLow; });
}

LevelMap makeUpMap (const LevelTable& table) noexcept
{
    // Switches at one third of the way, so between 0 and 255 values from 155 up go to 255; 155 to
    // 212 are thus the values that dithering mixes.
    return scanDownwards (table, [] (double dLow, double dUp)
                          { return dUp <= 2.0 * dLow; });
}

void refineLevels (const Histogram& histogram, LevelTable& table) noexcept
{
    // The map has to be taken before the interior entries are wiped below, since it decides which
    // level a value counts toward.
    const auto map = makePlainMap (table);
    std::array<double, 256> count {}, sum {};

    for (int v = 0; v < 256; ++v)
    {
        const int m = map[(size_t) v];
        if (m == 0 || m == 255)
            continue;
        count[(size_t) m] += histogram[(size_t) v];
        sum[(size_t) m] += v * histogram[(size_t) v];
    }

    for (int m = 1; m < 255; ++m)
        table[(size_t) m] = 0xffffffffu;

    for (int m = 1; m < 255; ++m)
    {
        // A level that serves no weight is not written back, so the number of levels can shrink
        // from pass to pass.
        if (count[(size_t) m] != 0.0)
        {
            // A level serving weight 1 at 90 and 3 at 101 moves to floor (393 / 4) = 98. With 0
            // and 255 marked, the values counted lie in 1..254, so the index does too.
            const auto level = (size_t) std::floor (sum[(size_t) m] / count[(size_t) m]);
            table[level] = (uint32_t) level;
        }
    }

    table[0] = 0;
    table[255] = 255;
}

double levelError (const Histogram& histogram, const LevelTable& table) noexcept
{
    const auto& lin = linearLight();
    const auto map = makePlainMap (table);
    double error = 0.0;
    for (size_t v = 0; v < 256; ++v)
    {
        const double d = lin[v] - lin[map[v]];
        error += histogram[v] * d * d;
    }
    return error;
}

int refineUntilStable (const Histogram& histogram, LevelTable& table, int maxPasses) noexcept
{
    double previous = 65535.0;
    int pass = 0;
    while (pass < maxPasses)
    {
        ++pass;
        refineLevels (histogram, table);
        const double error = levelError (histogram, table);
        // Exact comparison works because the same table gives the same sums bit for bit. A settled
        // table needs one more pass to show it, and that pass is counted; maxPasses ends a run
        // whose error keeps changing.
        if (error == previous)
            break;
        previous = error;
    }
    return pass;
}

void remapLevels (SxImageRgbaBytes& image, const LevelTable& table, bool dither)
{
    if (image.isEmpty())
        return;

    const auto plain = makePlainMap (table);
    const auto down = makeDownMap (table);
    const auto up = makeUpMap (table);

    parallelForRows (image.height, image.width, [&] (int y0, int y1)
                     {
            for (int y = y0; y < y1; ++y)
            {
                uint32_t* row = image.getLinePointer (y);
                if (! dither)
                {
                    for (int x = 0; x < image.width; ++x)
                        row[x] = mapPixel (row[x], plain);
                    continue;
                }

                // x + y odd takes the down map, even the up map.
                const LevelMap& even = (y & 1) ? down : up;
                const LevelMap& odd = (y & 1) ? up : down;
                int x = 0;
                for (; x + 1 < image.width; x += 2)
                {
                    row[x] = mapPixel (row[x], even);
                    row[x + 1] = mapPixel (row[x + 1], odd);
                }
                if (x < image.width)
                    row[x] = mapPixel (row[x], even);
            } });
}
} // namespace SxPosterizer

void posterizeImage (SxImageRgbaBytes& image, int levels, bool dither)
{
    using namespace SxPosterizer;
    if (image.isEmpty())
        return;

    levels = std::max (levels, 2);
    // Kept before removeBlackAndWhite can lower levels, so 8 asked for give 6 starting levels
    // between the ends, and anything above 256 acts as 256.
    const int requested = levels;
    auto histogram = buildLevelHistogram (image);
    removeBlackAndWhite (histogram, levels);

    // 0 and 255 are levels whatever the histogram says, so the start holds the other
    // requested - 2 levels.
    auto table = makeStartingLevels (histogram, std::min (requested, 256) - 2);
    refineUntilStable (histogram, table, 100);
    remapLevels (image, table, dither);
}
