/*
 * Scatters jittered grid points and recolours pixels by their brightness. The grid overloads run
 * one template and differ only in the generator they hand it. The tints come in two styles: float
 * arithmetic worked out per pixel, and table lookups where both the ramp weight and the blend
 * weight are byte indexes. The table functions share one read-only set of tables, reached through
 * getTables and built on the first call.
 */
#include "artistic/SxLuminanceTint.h"

#include "core/image/SxPixelOps.h"
#include "core/base/SxRandom.h"

#include <array>
#include <mutex>

namespace
{
    struct BlendTables
    {
        // take[w][v] = trunc (v x (w / 255)), keep[w][v] = trunc ((1 - w / 255) x v).
        std::array<std::array<int32_t, 256>, 256> take, keep;
        // Weights indexed by the channel sum s, 0..765. Only s <= 382 may be read from darkRamp
        // and only s > 382 from lightRamp: in the other halves the values climb past 255
        // (darkRamp[765] is 510) and would index outside take and keep.
        std::array<float, 766> darkRamp, lightRamp;

        BlendTables()
        {
            for (int w = 0; w < 256; ++w)
                for (int v = 0; v < 256; ++v)
                {
                    // The two shares are truncated separately, so together they can fall one short
                    // of v: w = 128, v = 100 gives take 50 and keep 49.
                    take[(size_t) w][(size_t) v] = (int32_t) ((float) v * ((float) w / 255.0f));
                    keep[(size_t) w][(size_t) v] = (int32_t) ((1.0f - (float) w / 255.0f) * (float) v);
                }

            for (int s = 0; s < 766; ++s)
            {
                darkRamp[(size_t) s] = ((float) s / 765.0f) * 2.0f * 255.0f;
                lightRamp[(size_t) s] = (1.0f - ((float) s / 765.0f - 0.5f) * 2.0f) * 255.0f;
            }
        }
    };

    const BlendTables& getTables()
    {
        // Built once; the static's initialisation is thread-safe, so no first-use race.
        static const BlendTables tables;
        return tables;
    }

    /** A box edge as a pixel index within lo..hi (truncated; NaN gives lo). */
    int edgeIndex (float v, int lo, int hi) noexcept
    {
        // Written as a negated comparison so that NaN takes this branch. With hi tested below as
        // well, the int conversion only sees values between the two limits.
        if (! (v > (float) lo))
            return lo;

        return v < (float) hi ? (int) v : hi;
    }

    inline uint32_t lowByte (int32_t v) noexcept { return (uint32_t) v & 0xffu; }

    inline uint32_t channel (uint32_t p, int shift) noexcept { return (p >> shift) & 0xffu; }

    /** The table tint of one pixel's R, G, B toward the colour with strength weight k. */
    uint32_t tintChannelsByTable (uint32_t pixel, uint32_t colour, int k) noexcept
    {
        // Worked example in the dark half: a pixel (60, 70, 70) has s = 200 and w = 133, so a
        // colour channel of 200 gives the tint 104. With k = 128 the red 60 becomes 29 + 52 = 81.
        // k must lie in 0..255, because it selects a table row.
        const auto& t = getTables();
        const int s = (int) (pixelRed (pixel) + pixelGreen (pixel) + pixelBlue (pixel));
        int w;
        int32_t base;

        if (s > 382)
        {
            w = (int) t.lightRamp[(size_t) s];
            // The white share of the tint is the same for R, G and B, so it is looked up once. It
            // grows as w falls, which carries the tint from the colour to white.
            base = t.keep[(size_t) w][255];
        }
        else
        {
            w = (int) t.darkRamp[(size_t) s];
            base = 0;
        }

        uint32_t result = pixel & 0xffu;

        for (int shift = 8; shift < 32; shift += 8)
        {
            // The tint is the column index of the next lookup, so it has to be reduced to a byte
            // first.
            const uint32_t tint = lowByte (base + t.take[(size_t) w][channel (colour, shift)]);
            const uint32_t mixed = lowByte (t.keep[(size_t) k][channel (pixel, shift)] + t.take[(size_t) k][tint]);
            result |= mixed << shift;
        }

        return result;
    }
} // namespace

void initBlendTables()
{
    // The returned reference is dropped on purpose; the call is made for its effect of
    // constructing the static tables.
    getTables();
}

//==============================================================================
namespace
{
/** The grid of jitteredGridPoints: seeds the generator through seedGenerator (only when
    there is a grid) and draws x then y for every point with next. */
template <typename SeedFunction, typename NextFunction>
std::vector<SxStrokePoint>& fillJitteredGrid (std::vector<SxStrokePoint>& points, int width, int height, int cellSize,
                                              SeedFunction&& seedGenerator, NextFunction&& next)
{
    // Cleared ahead of the checks, so that a refused grid returns an empty list and not the
    // caller's earlier points.
    points.clear();

    if (cellSize <= 0)
        return points;

    const float c = (float) cellSize;
    // The two extra cells carry the grid past the far edge: width 100 with cell 30 gives 5.33, so
    // 5 columns centred on 0, 30, 60, 90 and 120.
    const float columnsF = (float) width / c + 2.0f;
    const float rowsF = (float) height / c + 2.0f;

    // Checked before converting: a negative size gives no grid, and a grid beyond the
    // limit (or beyond int) is refused rather than truncated into something arbitrary.
    if (! (columnsF >= 1.0f && rowsF >= 1.0f) || columnsF > (float) maxJitteredGridPoints || rowsF > (float) maxJitteredGridPoints
        || (double) (int64_t) columnsF * (double) (int64_t) rowsF > (double) maxJitteredGridPoints)
        return points;

    const auto columns = (int) columnsF;
    const auto rows = (int) rowsF;
    points.reserve ((size_t) columns * (size_t) rows);
    seedGenerator();

    for (int i = 0; i < rows; ++i)
    {
        for (int j = 0; j < columns; ++j)
        {
            // The draws are separate statements because their order decides the points: x first,
            // then y. Swapping them, or adding a draw, changes the whole list for a given seed.
            const float r1 = next();
            // An offset of -c/2 to +c/2 around the cell's origin: cell 30, j = 2 and r1 = 0.9 give
            // 27 - 15 + 60 = 72. The first column and row can go negative. The product is formed
            // in 64 bits so that it cannot overflow int.
            const auto x = (int) (r1 * c - c * 0.5f + (float) ((int64_t) j * cellSize));
            const float r2 = next();
            const auto y = (int) (r2 * c - c * 0.5f + (float) ((int64_t) i * cellSize));

            SxStrokePoint p;
            p.x = (float) x;
            p.y = (float) y;
            p.pressure = 1.0f;
            points.push_back (p);
        }
    }

    return points;
}
} // namespace

std::vector<SxStrokePoint>& jitteredGridPoints (std::vector<SxStrokePoint>& points, int width, int height, int cellSize, int seed)
{
    return fillJitteredGrid (points, width, height, cellSize, [seed] { setRandomSeed (seed); }, [] { return nextRandomFloat(); });
}

std::vector<SxStrokePoint>& jitteredGridPoints (std::vector<SxStrokePoint>& points, int width, int height, int cellSize, int seed, SxSeededRandom& generator)
{
    // Seeded as setRandomSeed seeds the shared generator: the same points for the same seed.
    return fillJitteredGrid (points, width, height, cellSize, [&] { generator.setSeed ((int64_t) seed); }, [&] { return generator.nextFloat(); });
}

std::vector<SxStrokePoint> jitteredGridPoints (int width, int height, int cellSize, int seed)
{
    std::vector<SxStrokePoint> points;
    jitteredGridPoints (points, width, height, cellSize, seed);
    return points;
}

//==============================================================================
void tintByLuminance (SxImageRgbaBytes& image, uint32_t colour, float strength, const SxBounds* area)
{
    if (image.isEmpty())
        return;

    // Edges are inclusive pixel indexes, hence the - 1 here and the <= in the loops.
    SxBounds box { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) };

    if (area != nullptr)
    {
        // Clipping changes the object it is called on, so it works on a copy and the caller's area
        // stays as it was.
        SxBounds clipped = *area;
        clipped.clipTo (box);   // an empty area becomes the whole image
        box = clipped;
    }

    const int x0 = edgeIndex (box.left, 0, image.width - 1);
    const int y0 = edgeIndex (box.top, 0, image.height - 1);
    // The lower limit is -1 rather than 0, so that an area wholly left of or above the image gives
    // an end before the start and the loops do not run.
    const int x1 = edgeIndex (box.right, -1, image.width - 1);
    const int y1 = edgeIndex (box.bottom, -1, image.height - 1);
    const float keep = 1.0f - strength;

    for (int y = y0; y <= y1; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = x0; x <= x1; ++x)
        {
            const uint32_t p = row[x];
            // Example below one half: a grey pixel of 60 has L = 0.235, so a colour channel of 200
            // gives the tint 94, and strength 0.5 mixes 60 and 94 to 77.
            const float L = (float) (pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 765.0f;
            uint32_t result = pixelAlpha (p);

            for (int shift = 8; shift < 32; shift += 8)
            {
                const auto c = (float) channel (colour, shift);
                int tint;

                if (L <= 0.5f)
                    tint = truncToByte (c * (2.0f * L));
                else
                {
                    // t is the colour's share, falling from 1 at L = 0.5 to 0 at L = 1, with white
                    // taking the rest. Both branches give the plain colour at L = 0.5, so the ramp
                    // has no step there.
                    const float t = 1.0f - 2.0f * (L - 0.5f);
                    tint = truncToByte (c * t + (1.0f - t) * 255.0f);
                }

                const int mixed = truncToByte ((float) channel (p, shift) * keep + (float) tint * strength);
                result |= (uint32_t) mixed << shift;
            }

            row[x] = result;
        }
    }
}

void tintPixelByLuminance (uint32_t& pixel, uint32_t colour, float strength) noexcept
{
    const float L = (float) (pixelRed (pixel) + pixelGreen (pixel) + pixelBlue (pixel)) / 765.0f;
    uint32_t tint;
    float t;

    if (L <= 0.5f)
    {
        // The tint starts at the end point, black here and white in the other branch, and is then
        // moved toward the colour by t.
        tint = makePixel (255, 0, 0, 0);
        t = 2.0f * L;
    }
    else
    {
        tint = 0xffffffffu;
        t = 1.0f - 2.0f * (L - 0.5f);
    }

    lerpPixel (tint, colour, t);
    // lerpPixel blends alpha too, so the tint takes over the pixel's alpha; otherwise the last
    // step would pull the pixel's alpha toward the colour's.
    tint = (tint & ~0xffu) | pixelAlpha (pixel);
    lerpPixel (pixel, tint, strength);
}

void tintPixelByLuminanceTable (uint32_t& pixel, uint32_t colour) noexcept
{
    pixel = (tintChannelsByTable (pixel, colour, (int) pixelAlpha (colour)) & ~0xffu) | 0xffu;
}

void tintPixelByLuminanceScaled (uint32_t& pixel, uint32_t colour, float scale) noexcept
{
    if (pixelAlpha (colour) == 0)
        return;

    const int k = truncToByte ((float) pixelAlpha (colour) * scale);
    pixel = tintChannelsByTable (pixel, colour, k);
}

void blendPixelTable (uint32_t& destination, uint32_t source) noexcept
{
    // 256 is full opacity because the weight is shifted down by 8: (256 x 255) >> 8 is 255,
    // whereas an opacity of 255 would give 254.
    blendPixelTableOpacity (destination, source, 256);
}

void blendPixelTableOpacity (uint32_t& destination, uint32_t source, int opacity) noexcept
{
    const auto& t = getTables();
    // Clamping keeps the weight a within 0..255, the rows of the tables. Opacity 128 with source
    // alpha 200 gives a = 100.
    const int clampedOpacity = opacity < 0 ? 0 : (opacity > 256 ? 256 : opacity);
    const auto a = (size_t) ((clampedOpacity * (int) pixelAlpha (source)) >> 8);
    uint32_t result = pixelAlpha (destination);

    for (int shift = 8; shift < 32; shift += 8)
        result |= lowByte (t.take[a][channel (source, shift)] + t.keep[a][channel (destination, shift)]) << shift;

    destination = result;
}

void tintByGrey (SxImageRgbaBytes& image, uint32_t colour, float strength)
{
    const float keep = 1.0f - strength;

    for (int y = 0; y < image.height; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            const uint32_t p = row[x];
            const auto g = (int) ((pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3);
            // e is the colour's share, 1 for black and 0 for white. With g = 100, e is 0.608, so a
            // colour channel of 50 gives the tint 30.4 + 100, truncated to 130.
            const float e = 1.0f - (float) g * (1.0f / 255.0f);
            const auto a = (float) pixelAlpha (p);
            uint32_t result = (uint32_t) truncToByte (a * strength + a * keep);

            for (int shift = 8; shift < 32; shift += 8)
            {
                const int tint = truncToByte ((float) channel (colour, shift) * e + (1.0f - e) * 255.0f);
                result |= (uint32_t) truncToByte ((float) channel (p, shift) * keep + (float) tint * strength) << shift;
            }

            row[x] = result;
        }
    }
}

void duotone (SxImageRgbaBytes& image, uint32_t darkColour, uint32_t lightColour)
{
    for (int y = 0; y < image.height; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            const uint32_t p = row[x];
            // The grey is an integer quotient before it is scaled. For grey 100, v is 0.392, and a
            // dark channel of 20 with a light one of 220 gives 98.
            const float v = (float) ((pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3) / 255.0f;
            uint32_t result = pixelAlpha (p);

            for (int shift = 8; shift < 32; shift += 8)
                result |= (uint32_t) truncToByte ((1.0f - v) * (float) channel (darkColour, shift) + (float) channel (lightColour, shift) * v) << shift;

            row[x] = result;
        }
    }
}
