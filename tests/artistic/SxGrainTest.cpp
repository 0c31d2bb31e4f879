/*
 * Checks grain and value-noise functions, mostly byte for byte, against plain reference versions
 * written out here. referenceGenerator sets up a noise generator, referenceRowSums walks one row
 * through its octaves, and referenceGrain turns those sums into bytes; the tests compare them with
 * what the grain functions write. The casts and truncations in the references belong to the rule,
 * so tidying an expression can shift a byte and fail a test. The dithered falloff is held to
 * bounds instead, and the test of extreme arguments only needs its calls to return.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/texture/SxGrain.h"

#include "core/base/SxValueNoise.h"
#include "filters/SxBoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace artistictest;

namespace
{
/**
    The row noise as the design states it, literally: per row and octave the row hashes,
    the left corners at the first column's cell, every column's right corners looked up
    afresh, the left ones replaced by the right ones when the next column's cell is
    further on; accumulators truncated after every octave, bytes clamp (acc / 257).
    `divisor257` lets a test change one constant and see the comparison fail.
*/
std::vector<int> referenceRowSums (int width, const SxValueNoise& g, float D, float ox, float oy, int y)
{
    std::vector<int> acc ((size_t) width, 0);

    for (int o = 0; o < g.octaves; ++o)
    {
        const float f = g.octaveFactor[o];
        const float A = g.octaveAmplitude[o];
        // The quotient is worked out in float and only then widened; doing the division in double
        // could put a row near a cell border into another cell. Columns below stay in float
        // throughout.
        const double Y = (double) (((float) y + oy) * f / D);
        const int gy = (int) Y;
        const double fy = Y - gy;
        // The row hash passes through float before it is cut back to int, so a large hash is
        // rounded to what a float can hold. An integer addition would give other corner hashes.
        const int rA = (int) ((float) hashNoise2D (gy, (int) g.seed) + g.seed);
        const int rB = (int) ((float) hashNoise2D (gy + 1, (int) g.seed) + g.seed);
        const int cx = (int) (ox * f / D);
        int LA = hashNoise2D (cx, rA), LB = hashNoise2D (cx, rB);

        for (int x = 0; x < width; ++x)
        {
            const float X = ((float) x + ox) * f / D;
            const int gx = (int) X;
            const float fx = X - (float) gx;
            const int RA = hashNoise2D (gx + 1, rA), RB = hashNoise2D (gx + 1, rB);
            const float fx2 = fx * fx;
            // Smoothstep weight fx^2 (3 - 2 fx): 0 at the left corner, 1 at the right, and 0.25 x
            // 2 = 0.5 halfway. The cut to int comes before the vertical mix, which uses the same
            // curve in double.
            const int top = (int) ((float) LA + (float) (RA - LA) * fx2 * (3.0f - 2.0f * fx));
            const int bottom = (int) ((float) LB + (float) (RB - LB) * fx2 * (3.0f - 2.0f * fx));
            const double fy2 = fy * fy;
            // The running sum returns to int after each octave, so the order of the octaves
            // matters to the last digit.
            acc[(size_t) x] = (int) ((double) acc[(size_t) x] + ((double) top + (double) (bottom - top) * fy2 * (3.0 - 2.0 * fy)) * (double) A);

            // The corners move on only when the next column leaves this cell. If f / D exceeds 1,
            // a step can pass over a cell: going from cell 0 to cell 2 leaves the corner of cell 1
            // on the left, and the compared code has to give the same result.
            if ((int) (((float) (x + 1) + ox) * f / D) > gx)
            {
                LA = RA;
                LB = RB;
            }
        }
    }

    return acc;
}

// The octave factors and amplitudes come from the noise library's own setters and are not
// recomputed here, so a comparison tests how a row is summed, not how those tables are filled.
SxValueNoise referenceGenerator (int seed, float scale, float frequency, int octaves, float persistence)
{
    SxValueNoise g;
    initValueNoise (g, seed);
    setValueNoiseScale (g, scale);
    setValueNoiseFrequency (g, frequency);
    setValueNoiseOctaves (g, octaves);
    setValueNoisePersistence (g, persistence);
    return g;
}

// Size and scale meet in one divisor, size / 15 x scale: size 30 at scale 1 gives 2, and a larger
// divisor stretches the pattern. Dividing by 257 takes a sum of 65535 to 255 and one of 32767 to
// 127; the quotient is truncated before the clamp.
SxImageAlphaByte referenceGrain (int w, int h, float size, float scale, int seed, float ox = 0, float oy = 0,
                                 double divisor257 = 257.0, int octaves = 7)
{
    const auto g = referenceGenerator (seed, 5.0f, 20.0f, octaves, 0.75f);
    SxImageAlphaByte plane (w, h);

    for (int y = 0; y < h; ++y)
    {
        const auto acc = referenceRowSums (w, g, size / 15.0f * scale, ox, oy, y);

        for (int x = 0; x < w; ++x)
            plane.getLinePointer (y)[x] = (uint8_t) clampByte ((int) (acc[(size_t) x] / divisor257));
    }

    return plane;
}
} // namespace

TEST (Grain, GenerateGrainMatchesTheRowNoiseRule)
{
    // The divisors size / 15 x scale run from 0.2 (size 3) to 20 (size 150, scale 2). A negative
    // seed, a zero seed and origins off zero on either axis are included.
    const struct
    {
        float size, scale;
        int seed;
        float ox, oy;
    } cases[] = { { 40.0f, 1.0f, 7, 0, 0 }, { 12.0f, 0.5f, -3, 0, 0 }, { 3.0f, 1.0f, 1234, 17, 5 }, { 150.0f, 2.0f, 0, 0, 31 } };

    for (const auto& c : cases)
        for (const auto& [w, h] : referenceSizes())
        {
            SxImageAlphaByte plane (w, h);
            const SxStrokePoint origin { c.ox, c.oy };
            generateGrain (plane, c.size, c.scale, c.seed, &origin);
            EXPECT_TRUE (samePixels (plane, referenceGrain (w, h, c.size, c.scale, c.seed, c.ox, c.oy)))
                << w << " x " << h << " size " << c.size;
        }
}

// Guards the comparison itself: the true constants must match first, then a divisor of 256 and a
// sixth octave as the last must each give different bytes. Without this, a reference too blunt to
// notice a change would go unseen.
TEST (Grain, ADeliberatelyChangedConstantIsCaught)
{
    SxImageAlphaByte plane (40, 30);
    makeGrain (plane, 40.0f, 1.0f, 7);
    EXPECT_TRUE (samePixels (plane, referenceGrain (40, 30, 40.0f, 1.0f, 7)));
    EXPECT_FALSE (samePixels (plane, referenceGrain (40, 30, 40.0f, 1.0f, 7, 0, 0, 256.0)));
    EXPECT_FALSE (samePixels (plane, referenceGrain (40, 30, 40.0f, 1.0f, 7, 0, 0, 257.0, 6)));
}

// The noise at a row depends on its position and not on the rows before it, so a plane may be
// filled in parts. This holds makeGrain to the bytes of a single pass for each tested thread
// count.
TEST (Grain, MakeGrainEqualsOnePassForAnyThreadCountAndOddHeights)
{
    for (const auto& [w, h] : { std::pair { 1000, 777 }, std::pair { 333, 1 }, std::pair { 1, 999 } })
    {
        SxImageAlphaByte onePass (w, h);
        {
            ThreadCountScope one (1);
            generateGrain (onePass, 30.0f, 1.3f, 99);
        }

        // The bottom half of an odd height gets the extra row: the same bytes as a pass
        // over the whole plane, whose rows start at their own origin.
        SxImageAlphaByte bottom (w, h - h / 2);
        // For height 777 the lower part starts at row 388 and has 389 rows; for height 1 it starts
        // at row 0 and is the whole plane.
        const SxStrokePoint origin { 0.0f, (float) (h / 2) };
        generateGrain (bottom, 30.0f, 1.3f, 99, &origin);
        // One memcmp covers the block, which relies on rows lying back to back, width bytes each,
        // in both planes.
        EXPECT_EQ (0, std::memcmp (bottom.pixels, onePass.getLinePointer (h / 2), (size_t) bottom.width * (size_t) bottom.height));

        for (const int threads : threadCounts())
        {
            ThreadCountScope scope (threads);
            SxImageAlphaByte banded (w, h);
            makeGrain (banded, 30.0f, 1.3f, 99);
            EXPECT_TRUE (samePixels (banded, onePass)) << threads << " threads, " << w << " x " << h;
        }
    }
}

TEST (Grain, FillNoiseRowsAndColourGrainFollowTheirSettings)
{
    for (const auto& [w, h] : referenceSizes())
    {
        // The reference loops to g.octaves, so whatever setValueNoiseOctaves makes of 0 or 12 is
        // what fillNoiseRows must match.
        for (const int octaves : { 0, 1, 5, 8, 12 })
        {
            SxImageAlphaByte plane (w, h);
            fillNoiseRows (plane, 20.0f, 1.0f, octaves, 0.6f, 5);
            const auto g = referenceGenerator (5, 20.0f, 10.0f, octaves, 0.6f);
            SxImageAlphaByte expected (w, h);

            for (int y = 0; y < h; ++y)
            {
                const auto acc = referenceRowSums (w, g, 20.0f / 15.0f, 0, 0, y);
                for (int x = 0; x < w; ++x)
                    expected.getLinePointer (y)[x] = (uint8_t) clampByte ((int) (acc[(size_t) x] / 257.0));
            }

            EXPECT_TRUE (samePixels (plane, expected)) << octaves << " octaves";
        }

        // Colour grain: R, G, B from seeds s, s + 1, s + 2 with four octaves.
        auto image = randomImage (w, h, 11);
        const auto original = image->clone();
        addColourGrain (*image, 25.0f, 1.0f, 40, 0.7f);

        for (int y = 0; y < h; ++y)
        {
            std::vector<int> sums[3];
            for (int c = 0; c < 3; ++c)
            {
                // The generator is set up with the base seed and then only its seed is replaced,
                // so the three channels share their octave settings and differ in seed alone.
                auto g = referenceGenerator (40, 5.0f, 20.0f, 4, 0.75f);
                setValueNoiseSeed (g, 40 + c);
                sums[c] = referenceRowSums (w, g, 25.0f / 15.0f, 0, 0, y);
            }

            for (int x = 0; x < w; ++x)
            {
                const uint32_t p = original->getPixel (x, y);
                const int channels[3] = { (int) pixelRed (p), (int) pixelGreen (p), (int) pixelBlue (p) };
                int out[3];
                // Grain is centred on 127. A sum of 65535 gives 255, so channel 100 becomes 100 +
                // 128 x 0.7 = 189.6, cut to 189; a sum of 0 gives 100 - 88.9, cut to 11.
                for (int c = 0; c < 3; ++c)
                    out[c] = clampByte ((int) ((float) channels[c] + (float) ((int) (sums[c][(size_t) x] / 257.0) - 127) * 0.7f));

                EXPECT_EQ (image->getPixel (x, y), makePixel (pixelAlpha (p), (uint32_t) out[0], (uint32_t) out[1], (uint32_t) out[2]));
            }
        }
    }
}

TEST (Grain, ApplyGrainRgbaAndAlpha)
{
    auto image = randomImage (40, 30, 3);
    const auto original = image->clone();
    auto grain = randomPlane (40, 30, 4);

    applyGrainRgba (*image, grain.get(), 0, 0, 0, 0.0f);   // amount 0 changes nothing
    EXPECT_TRUE (samePixels (*image, *original));

    SxImageAlphaByte neutral (40, 30);
    // 1200 is 40 x 30, the pixel count of the planes in this test.
    std::fill (neutral.pixels, neutral.pixels + 1200, (uint8_t) 127);
    applyGrainRgba (*image, &neutral, 0, 0, 0, 5.0f);   // grain 127 changes nothing
    EXPECT_TRUE (samePixels (*image, *original));

    // Both edges belong to the area: columns 3 to 9 and rows 2 to 4, 21 pixels. The two calls
    // before left the image unchanged, so the original still serves as the input for the expected
    // values.
    const SxBounds area { 3.0f, 2.0f, 9.0f, 4.0f };
    applyGrainRgba (*image, grain.get(), 0, 0, 0, 0.6f, &area);

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const uint32_t p = original->getPixel (x, y);
            const bool inside = x >= 3 && x <= 9 && y >= 2 && y <= 4;
            // Grain 177 gives (177 - 127) x 0.6 = 30, so a channel of 240 reaches 270 and is
            // clamped to 255. The alpha is carried over as it was.
            const float d = (float) ((int) grain->getPixel (x, y) - 127) * 0.6f;
            auto channel = [&] (uint32_t c)
            { return (uint32_t) clampByte ((int) ((float) c + d)); };
            const uint32_t want = inside ? makePixel (pixelAlpha (p), channel (pixelRed (p)), channel (pixelGreen (p)), channel (pixelBlue (p))) : p;
            ASSERT_EQ (image->getPixel (x, y), want) << x << ", " << y;
        }

    // Without a plane the grain is makeGrain's.
    auto own = original->clone();
    // Size, scale and seed count only when no plane is given; the calls with a plane pass zeros
    // for them.
    applyGrainRgba (*own, nullptr, 30.0f, 1.0f, 8, 1.0f);
    auto made = original->clone();
    SxImageAlphaByte madeGrain (40, 30);
    makeGrain (madeGrain, 30.0f, 1.0f, 8);
    applyGrainRgba (*made, &madeGrain, 0, 0, 0, 1.0f);
    EXPECT_TRUE (samePixels (*own, *made));

    // Grey planes: strength 0 keeps, 1 gives clamp (v + g - 127), between mixes in 8 bits.
    for (const float strength : { 0.0f, 1.0f, 0.3f, -2.0f, 7.0f })
    {
        auto plane = randomPlane (40, 30, 5);
        const auto before = plane->clone();
        applyGrainAlpha (*plane, grain.get(), 0, 0, 0, strength);
        // Strength is limited to 0..1 first, so -2 must act like 0 and 7 like 1.
        const float s = std::clamp (strength, 0.0f, 1.0f);
        // The weight of the old value in 256ths. Strength 0.3 gives 179, leaving 77 for the
        // grained value: with v = 100 and g = 150 the mix is (150 x 77 + 100 x 179 + 127) >> 8 =
        // 115. At m = 256 or m = 0 the added 127 is shifted away, so both ends stay exact.
        const int m = (int) ((1.0f - s) * 256.0f);

        for (int i = 0; i < 1200; ++i)
        {
            const int v = before->pixels[i];
            const int g = clampByte ((int) ((float) (grain->pixels[i] - 127) + (float) v));
            ASSERT_EQ (plane->pixels[i], (uint8_t) ((g * (256 - m) + v * m + 127) >> 8)) << strength;
        }
    }

    // Without a plane: makeGrain blurred by blendedBoxBlurAlpha at scale x 1.5.
    auto plane = randomPlane (40, 30, 6);
    auto expected = plane->clone();
    SxImageAlphaByte blurred (40, 30);
    makeGrain (blurred, 20.0f, 2.0f, 3);
    // The blur amount is the grain scale 2.0 x 1.5 = 3.0, and the plane is blurred onto itself.
    blendedBoxBlurAlpha (blurred, blurred, 3.0f);
    applyGrainAlpha (*expected, &blurred, 0, 0, 0, 1.0f);
    applyGrainAlpha (*plane, nullptr, 20.0f, 2.0f, 3, 1.0f);
    EXPECT_TRUE (samePixels (*plane, *expected));
}

TEST (Grain, PixelForms)
{
    const uint8_t g = 150, r = 100, b = 200;
    uint32_t p = makePixel (77, 10, 250, 120);
    // 150 lies 23 above the neutral 127: 10 becomes 33, 250 stops at 255 and 120 becomes 143.
    addGrainToPixel (p, &g, 1.0f);
    EXPECT_EQ (p, makePixel (77, 33, 255, 143));

    p = makePixel (77, 10, 250, 120);
    // The pointers apply to red, green and blue in that order, whatever the variables are called:
    // 10 + 23 = 33, 250 - 27 = 223, 120 + 73 = 193.
    addColourGrainToPixel (p, &g, &r, &b, 1.0f);
    EXPECT_EQ (p, makePixel (77, 33, 223, 193));

    p = makePixel (77, 10, 250, 120);
    addGrainToPixel (p, &g, 0.0f);
    EXPECT_EQ (p, makePixel (77, 10, 250, 120));

    // Half strength: lerpPixel (grained, before, 0.5) = trunc (old 0.5 + new 0.5).
    p = makePixel (77, 10, 250, 120);
    // The clamp comes before the mix: green goes to 255 and then to (250 + 255) / 2 = 252.5, cut
    // to 252. Mixing with the unclamped 273 would end at 255.
    addGrainToPixel (p, &g, 0.5f);
    EXPECT_EQ (p, makePixel (77, 21, 252, 131));
}

TEST (Grain, ValueNoiseFillAndFalloff)
{
    for (const auto& [w, h] : referenceSizes())
    {
        SxImageAlphaByte plane (w, h);
        // The expected generator below takes scale 2.0 x 1.5 = 3.0 and three octaves, 3.7 cut to a
        // whole number. Persistence is left as initValueNoise sets it.
        fillValueNoise (plane, 12, 2.0f, 8.0f, 3.7f, 1.5f);
        SxValueNoise g;
        initValueNoise (g, 12);
        setValueNoiseScale (g, 3.0f);
        setValueNoiseFrequency (g, 8.0f);
        setValueNoiseOctaves (g, 3);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (plane.getPixel (x, y), (uint8_t) (int) (valueNoise2D (g, (float) x, (float) y) * 255.0f));
    }

    // Falloff: each byte within the 1.5 of dither of (1 - u^2) x 255.
    auto plane = randomPlane (40, 30, 9);
    const auto before = plane->clone();
    falloffWithDither (*plane, 20, 120);

    for (int i = 0; i < 1200; ++i)
    {
        // The ramp starts at byte 0 and is as wide as high - low, here 100. Byte 50 gives u = 0.5
        // and exact = 191.25, so 189 to 192 pass; from byte 100 upwards exact is 0.
        const float t = std::min (std::max (1.0f - (float) before->pixels[i] / 100.0f, 0.0f), 1.0f);
        const float u = 1.0f - t;
        const float exact = (1.0f - u * u) * 255.0f;
        EXPECT_GE ((float) plane->pixels[i], std::floor (std::max (0.0f, exact - 1.5f)));
        EXPECT_LE ((float) plane->pixels[i], std::min (255.0f, exact + 1.5f));
    }

    // Ranges that are empty or reversed leave no ramp, only dither of at most 1. For the last
    // pair, high - low does not fit an int.
    for (const auto& [low, high] : { std::pair { 50, 50 }, std::pair { 90, 10 }, std::pair { INT_MAX, INT_MIN } })
    {
        auto any = randomPlane (40, 30, 10);
        falloffWithDither (*any, low, high);
        EXPECT_TRUE (std::all_of (any->pixels, any->pixels + 1200, [] (uint8_t v) { return v <= 1; }));
    }
}

TEST (Grain, RoughenedEdgesErodeEveryRunStartFromTheSource)
{
    // The reference: four scans reading only the source, zeroing k < h / 2 samples from
    // each run start; the first sample of a line starts no run.
    auto reference = [] (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int scale, int seed, double amount)
    {
        SxValueNoise g;
        initValueNoise (g, seed);
        // Scale 0 or below counts as 1, which also keeps the divisions by s defined.
        const float s = (float) std::max (1, scale);
        const int w = src.width, h = src.height;

        auto pass = [&] (int lines, int length, auto at)
        {
            for (int line = 0; line < lines; ++line)
                for (int i = 1; i < length; ++i)
                {
                    const auto [x, y] = at (line, i);
                    const auto [px, py] = at (line, i - 1);
                    // A run starts at a 255 whose predecessor on the scan is below 255. Both are
                    // read from the source, so samples already zeroed in dst cannot create new
                    // starts.
                    if (src.getPixel (x, y) != 255 || src.getPixel (px, py) >= 255)
                        continue;

                    const double depth = (double) valueNoise2D (g, (float) x / s, (float) y / s) * amount;
                    // A depth of 5 clears k = 0, 1 and 2, since k must stay below 2.5. Only the
                    // end of the line stops the loop: a run shorter than that is cleared past its
                    // own end.
                    for (int k = 0; k < length - i && k < depth / 2; ++k)
                    {
                        const auto [tx, ty] = at (line, i + k);
                        dst.setPixel (0, tx, ty);
                    }
                }
        };

        // Rows are scanned from the left and the right, then columns from the top and the bottom.
        // The passes read src and write nothing but zeros to dst, so their order does not affect
        // the result as long as the two are separate.
        pass (h, w, [] (int y, int i) { return std::pair { i, y }; });
        pass (h, w, [w] (int y, int i) { return std::pair { w - 1 - i, y }; });
        pass (w, h, [] (int x, int i) { return std::pair { x, i }; });
        pass (w, h, [h] (int x, int i) { return std::pair { x, h - 1 - i }; });
    };

    for (const auto& [w, h] : referenceSizes())
        for (const int scale : { 0, 1, 7 })
        {
            auto mask = randomPlane (w, h, 21, 2);   // bytes 0 and 255 only
            SxImageAlphaByte destination (w, h), expected (w, h);
            // 9 is neither mask value nor the eroded 0, so the comparison also shows that pixels
            // outside the eroded stretches are left unwritten.
            std::fill (destination.pixels, destination.pixels + w * h, (uint8_t) 9);
            std::fill (expected.pixels, expected.pixels + w * h, (uint8_t) 9);
            roughenMaskEdges (*mask, destination, scale, 4, 15.0);
            reference (*mask, expected, scale, 4, 15.0);
            EXPECT_TRUE (samePixels (destination, expected)) << w << " x " << h << " scale " << scale;

            // In place reads a copy, so it matches the reference on the original.
            auto inPlace = mask->clone();
            // Starts as a copy of the mask because an in-place call keeps the mask's bytes
            // wherever nothing is eroded.
            auto expectedInPlace = mask->clone();
            roughenMaskEdges (*inPlace, *inPlace, scale, 4, 15.0);
            reference (*mask, *expectedInPlace, scale, 4, 15.0);
            EXPECT_TRUE (samePixels (*inPlace, *expectedInPlace));
        }
}

// Nothing is compared here; the test passes when the calls return. The plane is reused, so later
// calls work on whatever the earlier ones left in it.
TEST (Grain, HostileArgumentsEndAndStayDefined)
{
    for (const float bad : { NAN, INFINITY, -INFINITY, 0.0f, -5.0f, 1.0e9f, 1.0e-30f })
    {
        SxImageAlphaByte plane (23, 17);
        makeGrain (plane, bad, 1.0f, 1);
        makeGrain (plane, 10.0f, bad, 1);
        fillNoiseRows (plane, bad, bad, 3, bad, 1);
        fillValueNoise (plane, 1, bad, bad, bad, bad);
        applyGrainAlpha (plane, nullptr, bad, bad, 2, bad);
        roughenMaskEdges (plane, plane, -7, 1, (double) bad);

        auto image = randomImage (23, 17, 1);
        addColourGrain (*image, bad, 2.0f, 1, bad);
        applyGrainRgba (*image, nullptr, 10.0f, bad, 1, bad);
        // An area with its left edge far beyond the image and a right edge that is not a number,
        // so comparing or converting the edges has to cope with both.
        const SxBounds far { 1.0e9f, -1.0e9f, NAN, 3.0f };
        applyGrainRgba (*image, &plane, 0, 0, 0, 1.0f, &far);
    }

    SxImageAlphaByte empty;
    makeGrain (empty, 10.0f, 1.0f, 1);
    falloffWithDither (empty, 0, 10);
    SxImageRgbaBytes none;
    applyGrainRgba (none, nullptr, 10.0f, 1.0f, 1, 1.0f);

    // A plane smaller than the image: only its own pixels are read.
    auto image = randomImage (30, 20, 2);
    SxImageAlphaByte small (5, 4);
    applyGrainRgba (*image, &small, 0, 0, 0, 1.0f);
    // The sizes differ in both directions, so neither plane's dimensions can stand for the
    // other's.
    SxImageAlphaByte big (40, 30), tiny (3, 2);
    applyGrainAlpha (big, &tiny, 0, 0, 0, 1.0f);
    roughenMaskEdges (big, tiny, 1, 1, 5.0);
    roughenMaskEdges (tiny, big, 1, 1, 5.0);
}

TEST (Grain, RowsPast32767AreCountedInFullNotWrapped)
{
    // Rows beyond the 16-bit range keep following the rule (a 16-bit row count would
    // wrap to negative rows there).
    SxImageAlphaByte plane (3, 33000);
    makeGrain (plane, 40.0f, 1.0f, 5);
    const auto g = referenceGenerator (5, 5.0f, 20.0f, 7, 0.75f);

    // The rows on both sides of the signed 16-bit limit, plus the first and the last. Three
    // columns keep so tall a plane down to 99,000 pixels.
    for (const int y : { 0, 32766, 32767, 32768, 32999 })
    {
        const auto acc = referenceRowSums (3, g, 40.0f / 15.0f, 0, 0, y);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (plane.getPixel (x, y), (uint8_t) clampByte ((int) (acc[(size_t) x] / 257.0))) << y;
    }
}
