/*
 * Checks SUSAN edge detection and two kinds of thinning on byte planes. The brightness table, the
 * edge pass and the marker thinning are called on their own as well as through susanEdges(), whose
 * result is 0 on an edge and 255 elsewhere. In the marker planes 100 stands for no marker. Binary
 * thinning is compared byte for byte with a plain loop that applies the same deletion table, then
 * tried on shapes whose result is easy to predict.
 */
#include "filters/grey/SxSusanEdges.h"

#include "SxFilterTestUtils.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <vector>

using namespace filtertest;

namespace
{
/** The text's thinning, written out plainly: sub-passes on the 9-bit neighbourhood
        code (outside pixels 0), a pixel deleted when its direction neighbour is
        background and the table allows it, rounds until nothing changes.
    */
void referenceThin (std::vector<uint8_t>& p, int w, int h)
{
    // Neighbourhood codes whose centre may be deleted. Each contains bit 16, the centre itself, so
    // a background pixel cannot match. Code 16 alone is absent, which keeps isolated points.
    const std::set<int> ones { 19, 22, 23, 25, 26, 27, 30, 31, 50, 51, 52, 54, 55, 58, 59, 62, 63, 88, 89, 90, 91, 94, 95, 122, 123, 126, 127, 152, 153, 154, 155, 158, 159, 176, 178, 179, 180, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 208, 216, 217, 218, 219, 222, 223, 240, 242, 243, 244, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 304, 306, 307, 308, 310, 311, 314, 315, 318, 319, 378, 379, 382, 383, 400, 408, 409, 410, 411, 414, 415, 432, 434, 435, 436, 438, 439, 440, 441, 442, 443, 444, 445, 446, 447, 464, 472, 473, 474, 475, 478, 479, 496, 498, 499, 500, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511 };
    // Each code is built from bytes the scan read before deleting anything in the
    // rows involved, so a sub-pass acts on the plane as it stood when it began.
    for (bool changed = true; changed;)
    {
        changed = false;
        // The code is filled row by row from the top left, so its bits run 256, 128, 64 / 32, 16,
        // 8 / 4, 2, 1. The masks therefore test the neighbours above, below, left and right, in
        // that order, and another order could leave a different line.
        for (int m : { 128, 2, 32, 8 })
        {
            // Copying once per direction lets a sub-pass see what the previous one deleted, but
            // not its own deletions.
            const std::vector<uint8_t> seen = p;
            // Foreground starts at 200. A byte of 150 counts as background and is left as it is.
            auto g = [&] (int x, int y)
            { return x >= 0 && y >= 0 && x < w && y < h && seen[(size_t) (y * w + x)] >= 200 ? 1 : 0; };
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    int code = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            code = (code << 1) | g (x + dx, y + dy);
                    if ((code & m) == 0 && ones.count (code) != 0)
                    {
                        p[(size_t) (y * w + x)] = 0;
                        changed = true;
                    }
                }
        }
    }
}
} // namespace

TEST (SusanEdges, BrightnessTable)
{
    const auto lut = susanBrightnessLut (20, 6);
    EXPECT_EQ (lut.centre[0], 100);
    // The table is indexed by a signed brightness difference, so both ends, -256 and 256, must be
    // readable.
    for (int d : { -256, -40, -21, -20, -10, 1, 15, 20, 30, 256 })
    {
        // For d = 10 the power is 0.5^6 = 0.0156 and the entry 98; for d = 20 it is 1 and the
        // entry 36; by d = 30 the entry has dropped to 0.
        const double q = std::pow ((double) d / 20.0, 6.0);
        // Truncation can turn a tiny difference between float and double into a whole step, hence
        // the tolerance of 1.
        EXPECT_NEAR (lut.centre[d], (int) (100.0 * std::exp (-q)), 1) << d;
        EXPECT_EQ (lut.centre[d], lut.centre[-d]);
    }
    const auto gaussian = susanBrightnessLut (20, 2);
    // At a difference equal to the threshold the power is 1 whatever the exponent, so this entry
    // is 36 as well.
    EXPECT_EQ (gaussian.centre[20], (int) (100.0 * std::exp (-1.0f)));
}

TEST (SusanEdges, UniformPlaneStaysWhiteAndAStepGivesOneLine)
{
    for (uint8_t v : { (uint8_t) 0, (uint8_t) 128, (uint8_t) 255 })
    {
        SxImageAlphaByte plane (20, 15);
        std::fill (plane.pixels, plane.pixels + 300, v);
        plane.susanEdges();
        EXPECT_TRUE (std::all_of (plane.pixels, plane.pixels + 300, [] (uint8_t b)
                                  { return b == 255; }))
            << (int) v;
    }

    // A vertical 0 / 255 step: one black line along the step, rows 4 .. h - 5 at least.
    SxImageAlphaByte step (30, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 15; x < 30; ++x)
            step.setPixel (255, x, y);
    step.susanEdges();
    for (int y = 4; y < 20; ++y)
    {
        int black = 0, column = -1;
        for (int x = 0; x < 30; ++x)
            if (step.getPixel (x, y) == 0)
            {
                ++black;
                column = x;
            }
        // The dark side ends at column 14 and the bright side starts at 15. Either may carry the
        // line, but a row with two black pixels means the thinning left it too wide.
        EXPECT_EQ (black, 1) << "row " << y;
        EXPECT_TRUE (column == 14 || column == 15) << column;
    }
    // Rows at the border must stay white even where the step crosses them.
    for (int x = 0; x < 30; ++x)
    {
        EXPECT_EQ (step.getPixel (x, 0), 255);
        EXPECT_EQ (step.getPixel (x, 1), 255);
        EXPECT_EQ (step.getPixel (x, 23), 255);
    }

    // With a side of 5 or less the result must be white throughout, even for noise.
    for (auto [w, h] : { std::pair { 1, 1 }, std::pair { 4, 40 }, std::pair { 40, 4 }, std::pair { 5, 5 } })
    {
        auto noise = makeNoiseAlpha (w, h, 3);
        noise->susanEdges();
        EXPECT_TRUE (std::all_of (noise->pixels, noise->pixels + w * h, [] (uint8_t b)
                                  { return b == 255; }));
    }
}

TEST (SusanEdges, ThinningRemovesIsolatedPointsAndNeverCycles)
{
    std::vector<int32_t> R (20 * 20, 0);
    std::vector<uint8_t> M (20 * 20, 100);
    // A single marker with no neighbours and no response around it must be set back to 100.
    M[10 * 20 + 10] = 1;
    susanThin (R.data(), M.data(), 20, 20);
    EXPECT_EQ (M[10 * 20 + 10], 100);

    // Noise planes full of markers: the thinning finishes quickly whatever it is given.
    const ProcessCpuTimer cpu;
    for (uint32_t seed = 1; seed < 40; ++seed)
    {
        std::vector<int32_t> r (64 * 64);
        std::vector<uint8_t> m (64 * 64);
        for (size_t i = 0; i < r.size(); ++i)
        {
            r[i] = (int32_t) (nextValue (seed) % 800);
            // Markers are 1 to 7, and a remainder of 0 leaves the position unmarked at 100. The
            // responses above range from 0 to 799 and are unrelated to the markers, a mix that
            // real edges would hardly produce.
            m[i] = nextValue (seed) % 3 == 0 ? 100 : (uint8_t) (1 + nextValue (seed) % 7);
        }
        susanThin (r.data(), m.data(), 64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (x < 3 || y < 3 || x >= 61 || y >= 61)
                {
                    EXPECT_TRUE (m[(size_t) (y * 64 + x)] == 100 || m[(size_t) (y * 64 + x)] < 8);
                }
    }
    EXPECT_LT (cpu.seconds(), 10);

    auto noise = makeNoiseAlpha (60, 50, 9);
    noise->susanEdges();
    SxImageAlphaByte full (40, 40);
    auto table = susanBrightnessLut (20, 2);
    std::vector<int32_t> r2 (1600, 0);
    // Starts without markers, so the loop below shows that the edge pass sets none within four
    // pixels of the border.
    std::vector<uint8_t> m2 (1600, 100);
    auto img = makeNoiseAlpha (40, 40, 2);
    susanEdgesFull (img->pixels, r2.data(), m2.data(), table.centre, 2650, 40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 4 || y < 4 || x >= 36 || y >= 36)
            {
                EXPECT_EQ (m2[(size_t) (y * 40 + x)], 100);
            }
}

TEST (ThinBinary, MatchesTheTableRuleAndLeavesOtherBytes)
{
    // Index 16 is a centre without neighbours, which must not be deletable.
    EXPECT_EQ (thinningDeletionTable()[16], 0);
    int count = 0;
    for (int i = 0; i < 512; ++i)
        count += thinningDeletionTable()[i];
    EXPECT_EQ (count, 124);

    struct Case
    {
        int w, h;
    };
    for (const auto& c : { Case { 1, 1 }, Case { 1, 7 }, Case { 7, 1 }, Case { 3, 3 }, Case { 17, 11 }, Case { 40, 30 } })
        for (int kind = 0; kind < 2; ++kind)
        {
            // The first kind is a mask and the second noise, which brings in grey bytes on both
            // sides of the threshold of 200.
            auto image = kind == 0 ? makeMaskAlpha (c.w, c.h, (uint32_t) (c.w + c.h)) : makeNoiseAlpha (c.w, c.h, (uint32_t) (c.w * c.h));
            std::vector<uint8_t> expected (image->pixels, image->pixels + c.w * c.h);
            // referenceThin works in place, so the original bytes are kept for the check further
            // down.
            const auto before = expected;
            referenceThin (expected, c.w, c.h);
            image->thinBinary();
            ASSERT_TRUE (std::equal (expected.begin(), expected.end(), image->pixels)) << c.w << "x" << c.h << " kind " << kind;
            // Holds independently of the reference: a byte is either unchanged or was foreground
            // and became 0.
            for (int i = 0; i < c.w * c.h; ++i)
                ASSERT_TRUE (image->pixels[i] == before[(size_t) i] || (before[(size_t) i] >= 200 && image->pixels[i] == 0));
        }

    SxImageAlphaByte dot (5, 5);
    dot.setPixel (255, 2, 2);
    dot.setPixel (150, 0, 0);
    dot.thinBinary();
    EXPECT_EQ (dot.getPixel (2, 2), 255);
    EXPECT_EQ (dot.getPixel (0, 0), 150);

    // A thick bar thins to a line one pixel wide.
    SxImageAlphaByte bar (30, 11);
    for (int y = 3; y < 8; ++y)
        for (int x = 3; x < 27; ++x)
            bar.setPixel (255, x, y);
    bar.thinBinary();
    // The bar spans columns 3 to 26. Staying five columns, its own thickness, away from both ends
    // avoids the places where the line may shorten or fork.
    for (int x = 8; x < 22; ++x)
    {
        int on = 0;
        for (int y = 0; y < 11; ++y)
            on += bar.getPixel (x, y) != 0 ? 1 : 0;
        EXPECT_EQ (on, 1) << x;
    }
}
