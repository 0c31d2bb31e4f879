/*
 * Makes noise planes and mixes them into colour images and grey planes; two mask operations, a
 * dithered falloff and an edge roughening, follow at the end. Row noise takes one path:
 * makeRowNoise sets up a generator, RowNoiseColumns works out the column terms once, and
 * accumulateRowNoise sums the octaves of a row into ints that become bytes or channel offsets.
 * Mixing treats a grain value of 127 as neutral and adds grain - 127. Bands on the pool share the
 * generator and column terms read-only, own their scratch rows and write separate lines. Results
 * follow from the arguments, except in falloffWithDither, which draws random numbers.
 */
#include "artistic/texture/SxGrain.h"

#include "core/base/SxParallel.h"
#include "core/base/SxRandom.h"
#include "core/base/SxValueNoise.h"
#include "core/geometry/SxRaster.h"
#include "core/image/SxPixelOps.h"
#include "filters/SxBoxBlur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using SxNoiseTables::truncToInt;

/** trunc (v) as an int; NaN and values beyond the int range give INT_MIN, as the
    float form does. */
inline int truncDoubleToInt (double v) noexcept
{
    // Both limits are exact doubles and excluded, so -2147483648.5 still truncates to INT_MIN and
    // 2147483647.9 to INT_MAX. The test must come before the cast, because casting an out-of-range
    // double to int is undefined; NaN fails both comparisons and takes the INT_MIN branch.
    return (v > -2147483649.0 && v < 2147483648.0) ? (int) v : INT_MIN;
}

// Limits to 0..1. NaN fails the first comparison and gives 0, so a strength that is not a number
// ends up as no grain at all.
inline float limitUnit (float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

/** A generator set up as the grain members use it. */
SxValueNoise makeRowNoise (int seed, float scale, float frequency, int octaves, float persistence)
{
    SxValueNoise noise;
    initValueNoise (noise, seed);
    noise.scale = scale;
    noise.frequency = frequency;
    noise.persistence = persistence;
    setValueNoiseOctaves (noise, octaves);
    return noise;
}

/**
    The column terms of the row noise, the same on every row: per octave and column the
    lattice cell of X = (x + originX) f / D and the two factors fx^2 and 3 - 2 fx of its
    smooth weight. Taken once per plane, so the rows only look up hashes and mix.
*/
struct RowNoiseColumns
{
    RowNoiseColumns (const SxValueNoise& noise, int width, float divisor, float originX)
        : numOctaves (std::clamp ((int) noise.octaves, 0, (int) SxValueNoise::maxOctaves)),
          columns ((size_t) width)
    {
        // numOctaves was clamped to maxOctaves above, which keeps o inside the fixed octave array.
        for (int o = 0; o < numOctaves; ++o)
        {
            const float f = noise.octaveFactor[o];
            auto& terms = octave[o];
            // The same expression as the cell of column 0, so the left corner a row starts from
            // belongs to its first column.
            terms.firstCell = truncToInt (originX * f / divisor);
            terms.cell.resize (columns);
            terms.squared.resize (columns);
            terms.slope.resize (columns);

            for (size_t x = 0; x < columns; ++x)
            {
                const float columnX = ((float) x + originX) * f / divisor;
                // Example: a columnX of 2.5 gives cell 2 and fx 0.5, so squared is 0.25 and slope
                // is 2; their product 0.5 puts the column halfway between the two corners.
                const int gx = truncToInt (columnX);
                const float fx = columnX - (float) gx;
                terms.cell[x] = gx;
                terms.squared[x] = fx * fx;
                terms.slope[x] = 3.0f - 2.0f * fx;
            }
        }
    }

    struct Octave
    {
        int firstCell = 0;
        std::vector<int> cell;
        // Kept as two factors because accumulateRowNoise multiplies the corner difference by one
        // and then the other. Storing their product would change the float rounding, and with it
        // possibly the output bytes.
        std::vector<float> squared, slope;
    };

    int numOctaves;
    size_t columns;
    Octave octave[SxValueNoise::maxOctaves];
};

/**
    Adds every octave of the row noise of row y to acc[0..width): the row hashes once
    per octave, the left corner values carried along the row (replaced by the right
    ones when a column's cell lies beyond the previous column's), the right ones looked
    up only when the lattice cell changes.
*/
void accumulateRowNoise (int* acc, const RowNoiseColumns& columns, const SxValueNoise& noise, float divisor, float originY, int y) noexcept
{
    const int seedBits = truncToInt (noise.seed);
    const int width = (int) columns.columns;

    for (int o = 0; o < columns.numOctaves; ++o)
    {
        const auto& terms = columns.octave[o];
        const float f = noise.octaveFactor[o];
        const auto amplitude = (double) noise.octaveAmplitude[o];
        // Worked out in float, like the column coordinate, and only then widened; the vertical mix
        // below runs in double.
        const auto rowY = (double) (((float) y + originY) * f / divisor);
        const int gy = truncDoubleToInt (rowY);
        const double fy = rowY - (double) gy;
        const double squaredY = fy * fy, slopeY = 3.0 - 2.0 * fy;
        // The row is folded into the seed of the column hashes: rowA stands for lattice row gy,
        // rowB for the one below it, so each corner costs one further hash per lookup.
        const int rowA = truncToInt ((float) hashNoise2D (gy, seedBits) + noise.seed);
        const int rowB = truncToInt ((float) hashNoise2D (SxNoiseTables::addWrap (gy, 1), seedBits) + noise.seed);

        int leftA = hashNoise2D (terms.firstCell, rowA), leftB = hashNoise2D (terms.firstCell, rowB);
        int rightA = 0, rightB = 0;
        int previousCell = 0;
        // False forces a lookup at the first column and skips the cell comparison there, so the
        // starting 0 of previousCell is not read.
        bool haveRight = false;

        for (int x = 0; x < width; ++x)
        {
            const int gx = terms.cell[(size_t) x];

            if (haveRight && gx != previousCell)
            {
                // The step the previous column took into a further cell.
                if (gx > previousCell)
                {
                    // The carried value is the right corner of the previous column's cell, even
                    // when several cells are skipped. With cells 2, 2, 5 the third column mixes
                    // the hash of 3 with the hash of 6, not 5 with 6. Looking the left corner up
                    // afresh would change the pattern. A cell index that goes down, as a negative
                    // divisor can cause, keeps the left values and renews only the right ones.
                    leftA = rightA;
                    leftB = rightB;
                }

                haveRight = false;
            }

            if (! haveRight)
            {
                rightA = hashNoise2D (SxNoiseTables::addWrap (gx, 1), rowA);
                rightB = hashNoise2D (SxNoiseTables::addWrap (gx, 1), rowB);
                previousCell = gx;
                haveRight = true;
            }

            const float squared = terms.squared[(size_t) x], slope = terms.slope[(size_t) x];
            // Both horizontal mixes are cut to ints before the vertical one; this loss is part of
            // the pattern.
            const int top = truncToInt ((float) leftA + (float) (rightA - leftA) * squared * slope);
            const int bottom = truncToInt ((float) leftB + (float) (rightB - leftB) * squared * slope);
            // The difference is taken in 64 bits because top or bottom can be INT_MIN when a
            // coordinate was not finite, and an int subtraction could then overflow.
            const double value = ((double) top + (double) ((int64_t) bottom - top) * squaredY * slopeY) * amplitude;
            // The sum is truncated after each octave, so adding the octaves up in floating point
            // and truncating once could give different bytes.
            acc[x] = truncDoubleToInt ((double) acc[x] + value);
        }
    }
}

/** The byte of an accumulated row value: clamp (trunc (acc / 257), 0, 255). */
inline uint8_t grainByte (int acc) noexcept
{
    // Examples: 65535 gives 255, 32767 gives 127, and -300 gives -1, which is clamped to 0.
    return (uint8_t) std::clamp ((int) ((double) acc / 257.0), 0, 255);
}

/** Row noise into every row of the plane, in bands on the shared pool. */
void fillRowNoise (SxImageAlphaByte& plane, const SxValueNoise& noise, float divisor, float originX, float originY)
{
    if (plane.isEmpty())
        return;

    const int width = plane.width;
    const RowNoiseColumns columns (noise, width, divisor, originX);

    parallelForRows (plane.height, (int64_t) width * std::max (1, (int) noise.octaves), [&] (int rowBegin, int rowEnd)
                     {
        // One scratch row per band, since bands may run at the same time. It is reused from row to
        // row and so has to be cleared before each accumulation, which adds to what is there.
        std::vector<int> acc ((size_t) width);

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            std::fill (acc.begin(), acc.end(), 0);
            accumulateRowNoise (acc.data(), columns, noise, divisor, originY, y);
            uint8_t* row = plane.getLinePointer (y);

            for (int x = 0; x < width; ++x)
                row[x] = grainByte (acc[(size_t) x]);
        } });
}

inline float grainDivisor (float size, float scale) noexcept
{
    // The lattice coordinate moves by f / D per pixel, so a larger divisor stretches the pattern.
    // Size 30 with scale 1 gives 2, half the lattice step of size 15.
    return size / 15.0f * scale;
}

} // namespace

//==============================================================================
void generateGrain (SxImageAlphaByte& plane, float size, float scale, int seed, const SxStrokePoint* origin)
{
    const auto noise = makeRowNoise (seed, 5.0f, 20.0f, 7, 0.75f);
    fillRowNoise (plane, noise, grainDivisor (size, scale), origin != nullptr ? origin->x : 0.0f, origin != nullptr ? origin->y : 0.0f);
}

void makeGrain (SxImageAlphaByte& plane, float size, float scale, int seed)
{
    // Rows are independent, so the bands of the shared pool give exactly one pass's
    // bytes; the pool always joins before this returns.
    generateGrain (plane, size, scale, seed, nullptr);
}

void fillNoiseRows (SxImageAlphaByte& plane, float size, float scale, int octaves, float persistence, int seed)
{
    const auto noise = makeRowNoise (seed, 20.0f, 10.0f, octaves, persistence);
    fillRowNoise (plane, noise, grainDivisor (size, scale), 0.0f, 0.0f);
}

void addColourGrain (SxImageRgbaBytes& image, float size, float scale, int seed, float amount)
{
    if (image.isEmpty())
        return;

    const int width = image.width;
    const float divisor = grainDivisor (size, scale);
    SxValueNoise noise[3];

    for (int c = 0; c < 3; ++c)
    {
        noise[c] = makeRowNoise (seed, 5.0f, 20.0f, 4, 0.75f);
        setValueNoiseSeed (noise[c], seed + c);
    }

    // The three channels differ only in their seeds: one set of column terms serves all.
    const RowNoiseColumns columns (noise[0], width, divisor, 0.0f);

    // The 12 is three channels times four octaves, matching the width times octaves that
    // fillRowNoise passes.
    parallelForRows (image.height, (int64_t) width * 12, [&] (int rowBegin, int rowEnd)
                     {
        // Three rows end to end: red's sums start at 0, green's at width and blue's at 2 x width.
        std::vector<int> acc ((size_t) width * 3);

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            std::fill (acc.begin(), acc.end(), 0);

            for (int c = 0; c < 3; ++c)
                accumulateRowNoise (acc.data() + (size_t) c * (size_t) width, columns, noise[c], divisor, 0.0f, y);

            uint32_t* row = image.getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                uint32_t p = row[x];
                uint32_t out = pixelAlpha (p);

                for (int c = 0; c < 3; ++c)
                {
                    // Red, green and blue lie at bits 8, 16 and 24; alpha in the low byte was
                    // copied into out already.
                    const int shift = 8 * (c + 1);
                    // Unlike grainByte this does not clamp, so a sum outside the byte range still
                    // adds its full offset; the clamp comes after the mix. Example: a sum of 45489
                    // gives grain 177, and with amount 0.5 a channel of 100 becomes 100 + 50 x 0.5
                    // = 125.
                    const int grain = (int) ((double) acc[(size_t) c * (size_t) width + (size_t) x] / 257.0);
                    const float v = (float) ((p >> shift) & 0xffu) + (float) (grain - 127) * amount;
                    out |= (uint32_t) truncToByte (v) << shift;
                }

                row[x] = out;
            }
        } });
}

void applyGrainRgba (SxImageRgbaBytes& image, const SxImageAlphaByte* grain, float size, float scale, int seed,
                     float amount, const SxBounds* area)
{
    if (image.isEmpty())
        return;

    // Owns a plane made here until the function returns, so the raw grain pointer stays valid
    // through the parallel loop. A plane from the caller is not put in it and stays the caller's.
    std::unique_ptr<SxImageAlphaByte> own;

    if (grain == nullptr)
    {
        own = std::make_unique<SxImageAlphaByte> (image.width, image.height);
        makeGrain (*own, size, scale, seed);
        grain = own.get();
    }

    // A null area covers the whole image only because clipTo is relied on to turn the empty box
    // into the clip rectangle.
    SxBounds box = area != nullptr ? *area : SxBounds::empty();
    // The edges are inclusive, hence the - 1: an image 640 wide has its right edge at 639.
    box.clipTo ({ 0.0f, 0.0f, (float) image.width - 1.0f, (float) image.height - 1.0f });
    const auto span = pixelSpanOf (box, std::min (image.width, grain->width), std::min (image.height, grain->height));

    if (span.isEmpty())
        return;

    // The span includes both ends, so rows 10 to 19 make 10 rows. Bands count from 0, which is why
    // span.y0 is added back inside.
    parallelForRows (span.y1 - span.y0 + 1, span.x1 - span.x0 + 1, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = span.y0 + rowBegin; y < span.y0 + rowEnd; ++y)
        {
            uint32_t* row = image.getLinePointer (y);
            const uint8_t* g = grain->getLinePointer (y);

            for (int x = span.x0; x <= span.x1; ++x)
            {
                // One offset serves all three channels, so the shift is grey: grain 147 with
                // amount 0.5 adds 10 to each. The amount is not limited here.
                const float d = (float) ((int) g[x] - 127) * amount;
                const uint32_t p = row[x];
                row[x] = makePixel (pixelAlpha (p), (uint32_t) truncToByte ((float) pixelRed (p) + d),
                                    (uint32_t) truncToByte ((float) pixelGreen (p) + d), (uint32_t) truncToByte ((float) pixelBlue (p) + d));
            }
        } });
}

void applyGrainAlpha (SxImageAlphaByte& plane, const SxImageAlphaByte* grain, float size, float scale, int seed, float strength)
{
    if (plane.isEmpty())
        return;

    std::unique_ptr<SxImageAlphaByte> own;

    if (grain == nullptr)
    {
        own = std::make_unique<SxImageAlphaByte> (plane.width, plane.height);
        makeGrain (*own, size, scale, seed);
        // Only a plane made here is blurred, in place; a caller's plane is used as it stands.
        blendedBoxBlurAlpha (*own, *own, scale * 1.5f);
        grain = own.get();
    }

    const int width = std::min (plane.width, grain->width), height = std::min (plane.height, grain->height);
    // The weight of the old value, from 0 at strength 1 to 256 at strength 0 or below. At 256 the
    // mix below returns v exactly, so the plane is unchanged.
    const int m = (int) ((1.0f - limitUnit (strength)) * 256.0f);

    parallelForRows (height, width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            uint8_t* row = plane.getLinePointer (y);
            const uint8_t* g = grain->getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                const int v = row[x];
                const int grained = truncToByte ((float) ((int) g[x] - 127) + (float) v);
                // Example: v = 100 and grain 147 give grained 120; strength 0.5 gives m = 128 and
                // (120 x 128 + 100 x 128 + 127) >> 8 = 110. The weights sum to 256, so the result
                // stays within a byte; adding 127 rounds to nearest, with exact halves going down.
                row[x] = (uint8_t) ((grained * (256 - m) + v * m + 127) >> 8);
            }
        } });
}

void addGrainToPixel (uint32_t& pixel, const uint8_t* grain, float strength) noexcept
{
    addColourGrainToPixel (pixel, grain, grain, grain, strength);
}

void addColourGrainToPixel (uint32_t& pixel, const uint8_t* grainRed, const uint8_t* grainGreen,
                            const uint8_t* grainBlue, float strength) noexcept
{
    const uint32_t before = pixel;
    // The sum is formed in int so that it can leave the byte range before clamping: 250 with grain
    // 200 gives 323, stored as 255.
    auto add = [] (uint32_t channel, uint8_t g)
    { return (uint32_t) std::clamp ((int) channel + (int) g - 127, 0, 255); };

    uint32_t grained = makePixel (pixelAlpha (before), add (pixelRed (before), *grainRed),
                                  add (pixelGreen (before), *grainGreen), add (pixelBlue (before), *grainBlue));
    // The blend runs from the grained pixel back to the old one, so strength 1 passes 0 and keeps
    // the full grain, while strength 0 passes 1 and restores the old pixel.
    lerpPixel (grained, before, 1.0f - limitUnit (strength));
    pixel = grained;
}

void fillValueNoise (SxImageAlphaByte& plane, int seed, float scale, float frequency, float octaves, float scaleFactor)
{
    if (plane.isEmpty())
        return;

    SxValueNoise noise;
    initValueNoise (noise, seed);
    setValueNoiseScale (noise, scale * scaleFactor);
    setValueNoiseFrequency (noise, frequency);
    // An octave count that is not a number truncates to INT_MIN, which max turns into 0.
    setValueNoiseOctaves (noise, std::max (0, truncToInt (octaves)));
    const int width = plane.width;

    parallelForRows (plane.height, (int64_t) width * std::max (1, (int) noise.octaves), [&] (int rowBegin, int rowEnd)
                     {
        // Every row samples the same columns, so xs is filled once per band.
        std::vector<float> xs ((size_t) width), values ((size_t) width);

        for (int x = 0; x < width; ++x)
            xs[(size_t) x] = (float) x;

        // The sampler carries the state of the current row, so each band needs its own; row and
        // span are set before the samples are taken.
        SxValueNoiseRow sampler (noise);

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            sampler.setRow ((float) y);
            sampler.setSpan (0.0f, (float) (width - 1));
            sampler.sampleMany (xs.data(), values.data(), width);
            uint8_t* row = plane.getLinePointer (y);

            // A value of 1 gives 255 and 0.5 gives 127. There is no clamp, so this relies on the
            // noise lying in 0..1.
            for (int x = 0; x < width; ++x)
                row[x] = (uint8_t) (int) (values[(size_t) x] * 255.0f);
        } });
}

void falloffWithDither (SxImageAlphaByte& plane, int low, int high)
{
    if (plane.isEmpty())
        return;

    // Widened to 64 bits first, since high - low can exceed the int range. Only the difference is
    // used: 50 and 250 act the same as 0 and 200.
    const auto range = (float) ((int64_t) high - (int64_t) low);
    // The generator belongs to the calling thread, so the loop stays on that thread and is not
    // split over the pool.
    auto& random = callingThreadRandom();
    const size_t count = (size_t) plane.width * (size_t) plane.height;

    for (size_t i = 0; i < count; ++i)
    {
        // high <= low has no falloff range: every byte takes t = 0 (the dither alone).
        const float t = range > 0.0f ? std::min (std::max (1.0f - (float) plane.pixels[i] / range, 0.0f), 1.0f) : 0.0f;
        const float u = 1.0f - t;
        const float r = random.nextFloat();
        // Example: a range of 200 and a byte of 100 give t = 0.5 and u = 0.5, so the base is 0.75
        // x 255 = 191.25. The dither moves it by at most 1.5 either way, and the result falls
        // between 189 and 192.
        plane.pixels[i] = (uint8_t) truncToByte ((r - 0.5f) * 3.0f + (1.0f - u * u) * 255.0f);
    }
}

void roughenMaskEdges (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int noiseScale, int seed, double amount)
{
    const int width = std::min (source.width, destination.width), height = std::min (source.height, destination.height);

    if (width <= 0 || height <= 0 || source.pixels == nullptr || destination.pixels == nullptr)
        return;

    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* src = &source;

    if (&source == &destination)
    {
        // Without the copy, zeros written by one scan would look like new run starts to the next,
        // and bands would read bytes that others are writing.
        copy = source.clone();
        src = copy.get();
    }

    SxValueNoise noise;
    initValueNoise (noise, seed);
    const auto s = (float) std::max (1, noiseScale);

    // The half depth of the erosion at a run start, as a sample count limit.
    auto depthAt = [&] (int x, int y)
    {
        const double h = (double) valueNoise2D (noise, (float) x / s, (float) y / s) * amount;
        return h / 2.0;
    };

    // One line of samples (count of them, step apart in both images): runs start where
    // a 255 follows a smaller sample; from there k < h / 2 samples become 0.
    auto erodeLine = [&] (const uint8_t* in, uint8_t* out, int count, ptrdiff_t step, int x0, int y0, int dx, int dy)
    {
        // Starts at 1 because each sample is compared with its predecessor. For the backward scans
        // in and out point at the last sample and step is negative.
        for (int i = 1; i < count; ++i)
        {
            if (in[i * step] != 255 || in[(i - 1) * step] == 255)
                continue;

            // The position is turned back into image coordinates, so a given pixel has the same
            // depth in whichever direction it is reached.
            const double half = depthAt (x0 + i * dx, y0 + i * dy);

            // A half depth of 2.5 clears three samples (k = 0, 1, 2); zero, negative or NaN clears
            // none. The count - i limit stops at the end of the line. The source is not tested
            // again here, so a depth longer than the run also clears the samples behind it.
            for (int k = 0; k < count - i && (double) k < half; ++k)
                out[(i + k) * step] = 0;
        }
    };

    // The scans only ever write zeros and read only the source, so their order does not
    // matter: rows in bands, then columns in bands.
    parallelForRows (height, width * 2, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint8_t* in = src->getLinePointer (y);
            uint8_t* out = destination.getLinePointer (y);
            erodeLine (in, out, width, 1, 0, y, 1, 0);
            // The backward scan starts at the last column of the overlap: with width 8, i = 2 is
            // column 5.
            erodeLine (in + width - 1, out + width - 1, width, -1, width - 1, y, -1, 0);
        } });

    // The row pass has joined by now, and each column belongs to one band, so no byte is written
    // by two threads at once.
    parallelForRows (width, height * 2, [&] (int columnBegin, int columnEnd)
                     {
        for (int x = columnBegin; x < columnEnd; ++x)
        {
            const uint8_t* in = src->pixels + x;
            uint8_t* out = destination.pixels + x;
            const auto inStep = (ptrdiff_t) src->width, outStep = (ptrdiff_t) destination.width;

            // erodeLine takes a single step for both images, so it can work in place only when
            // their row lengths agree.
            if (inStep == outStep)
            {
                erodeLine (in, out, height, inStep, x, 0, 0, 1);
                erodeLine (in + (height - 1) * inStep, out + (height - 1) * outStep, height, -inStep, x, height - 1, 0, -1);
            }
            else
            {
                // Planes of different widths: gather the column into its own lines.
                std::vector<uint8_t> column ((size_t) height), eroded ((size_t) height, 1);

                for (int y = 0; y < height; ++y)
                    column[(size_t) y] = in[y * inStep];

                erodeLine (column.data(), eroded.data(), height, 1, x, 0, 0, 1);
                erodeLine (column.data() + height - 1, eroded.data() + height - 1, height, -1, x, height - 1, 0, -1);

                // The scratch line started as all ones, so a 0 marks an eroded sample. Copying
                // just those back leaves the rest of the destination, including what the row scans
                // cleared, as it was.
                for (int y = 0; y < height; ++y)
                    if (eroded[(size_t) y] == 0)
                        out[y * outStep] = 0;
            }
        } });
}
