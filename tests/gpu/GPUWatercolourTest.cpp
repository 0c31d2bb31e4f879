// The watercolour renders against per-pixel models of their programs: the infuse's masks,
// edge moves (over the Gaussian group's own blur, checked in the blur tests) and
// accumulations; the wet fill's fill, outline and flow passes. Their terms, tiles against
// one tile, the noise cache's key and refusals of hostile arguments.

#include "GPUOperationTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "filters/colour/SxToneAdjust.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/renders/GPURenders.h"

#include <array>
#include <cmath>

namespace
{
using GpuWatercolour = GpuOperationTest;

// Checks the GPU watercolour operations against CPU models that repeat their arithmetic pixel by
// pixel. The infuse model builds a mask for each colour, blurs it, moves its edge by noise and
// writes three maps; the wet-fill model glazes regions, darkens their outlines and lets the paint
// flow along a direction map. Both round to bytes between steps, because a later step reads the
// rounded value. The tests usually compare a render at the normal limit with the model, then a
// render at a lowered limit with the first one. Pixels hold A in the low byte, then R, G and B.
uint8_t toByte (float v)
{
    // The clamp keeps the cast in range. lround takes halves away from zero, so 0.5 becomes 127.5
    // and then 128, the first value the infuse model counts as set.
    return (uint8_t) std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f);
}

/** A grey plane's bytes blurred by the Gaussian group alone (one tile). */
std::vector<uint8_t> groupBlur (const std::vector<uint8_t>& grey, int width, int height, float sigma)
{
    // Uses the real GPU blur, so the model shares its kernel and rounding and tests the steps
    // around it. It must run with the limit at 0, or the single tile without overlap would be
    // split.
    SxImageRgbaBytes image (width, height);

    // The grey goes into R, G and B alike, so one colour channel is enough when reading back.
    for (int i = 0; i < width * height; ++i)
        image.pixels[i] = argbBytes (255, grey[(size_t) i], grey[(size_t) i], grey[(size_t) i]);

    EXPECT_TRUE (runGpuOperation (image, { 2000, 0.0f }, [&] (const GPUTile&, GPUOperationStages& stages)
                                  {
                                      stages.addOnly (std::make_unique<GPUImageGaussianBlur>()).setBlur (sigma, 1, false);
                                      return true;
                                  }));

    std::vector<uint8_t> result ((size_t) (width * height));

    // Takes bits 8 to 15, the R byte; the cast drops the channels above it.
    for (int i = 0; i < width * height; ++i)
        result[(size_t) i] = (uint8_t) (image.pixels[i] >> 8);

    return result;
}

//==============================================================================
// Infuse model.

float seededNoise (uint8_t n, float seed)
{
    // Shifts the noise by a step per seed, wraps it into 0..1 and folds it. The fold gives 1 at
    // both ends, so wrapping leaves no jump. With n = 255 and seed 1, v is 1.618, its fraction
    // 0.618 and the result about 0.236.
    const float v = (float) n / 255.0f + 0.618034f * seed;
    return std::abs (2.0f * (v - std::floor (v)) - 1.0f);
}

// Moves a soft edge by the noise t. The shift is weighted by 1 - |2m - 1|, so m = 0 and m = 1 stay
// put and m = 0.5 moves most: t = 0.25 takes it to 0, t = 0.75 to 1, and t = 0.5 leaves it where
// it was.
float movedEdge (float m, float t)
{
    return std::clamp (m + (t - 0.5f) * 2.0f * (1.0f - std::abs (2.0f * m - 1.0f)), 0.0f, 1.0f);
}

// A noise map of the picture's size with its contrast adjusted in place; the same map is source
// and target of the adjustment.
SxImageAlphaByte roughenMap (int width, int height, float size, float s, int seed, float contrast)
{
    SxImageAlphaByte map (width, height);
    map.generateRoughenImage (size, s, seed);
    adjustBrightnessContrastAlpha (map, map, 0.0f, contrast);
    return map;
}

// The infuse's settings, in the order the GPU call takes them, so that the model and the render
// are driven by the same values.
struct Infuse
{
    float blurSigma, threshold, seed;
    // Chooses the sigma of the second blur: 1.75 times the picture scale when set, otherwise 2.75
    // times.
    bool narrow;
    float scale;
};

// The model's three output planes, one byte per pixel, with a mark for pixels too close to a
// threshold to compare.
struct InfuseMaps
{
    std::vector<uint8_t> brightness, index, second;
    std::vector<bool> uncertain; // a split mark within a few bytes of 0.5
};

/** The three maps by the rule: per colour the mask, its blur, the first edge move (coarse
    and fine noise 3 : 1), the second blur and edge moves (coarse in R, second in B), the
    first accumulation (whole colour or second brightness alone) and the split one. */
InfuseMaps infuseModel (const SxImageRgbaBytes& source, const std::vector<uint32_t>& colours, const Infuse& p)
{
    const int w = source.width, h = source.height, n = w * h;
    // Sizes follow the longer side relative to 1024. A 48 x 40 picture at scale 8 gives 48 / 1024
    // x 8 = 0.375, so the wide second blur has sigma 2.75 x 0.375, about 1.03.
    const float s = (float) (std::max (w, h) / 1024.0 * p.scale);
    // The two coarse maps differ only in their seed, 0 and 5. That is what makes the red and blue
    // edges below wander apart although they start from the same blurred edge.
    const auto coarse = roughenMap (w, h, 30.0f, s, 0, 0.25f), second = roughenMap (w, h, 30.0f, s, 5, 0.25f);
    const auto fine = roughenMap (w, h, 1.75f, s, 0, 0.2f);
    // The starting values are also the result for an empty colour list: brightness 255, index 0
    // and second brightness 0.
    InfuseMaps maps { std::vector<uint8_t> ((size_t) n, 255), std::vector<uint8_t> ((size_t) n, 0), std::vector<uint8_t> ((size_t) n, 0),
                      std::vector<bool> ((size_t) n, false) };

    // Colours are painted in list order and later ones overwrite earlier ones. The loop stops at
    // 255 because an index is one byte and 0 means no colour.
    for (size_t j = 0; j < std::min<size_t> (colours.size(), 255); ++j)
    {
        const float darkness = perceivedDarkness (colours[j]);
        const uint8_t bright = toByte (1.0f - darkness), id = (uint8_t) (j + 1);
        const bool whole = watercolorInfuseTakesWholeColour (darkness, p.threshold);
        std::vector<uint8_t> mask ((size_t) n), edge ((size_t) n);

        // The mask is a hard 0 or 255 from an exact match of the low byte; the soft edge that the
        // noise can move comes from the blur that follows.
        for (int i = 0; i < n; ++i)
            mask[(size_t) i] = (source.pixels[i] & 255u) == id ? 255 : 0;

        const auto blurred = groupBlur (mask, w, h, p.blurSigma);

        // Rounded to bytes before the second blur, which therefore works on the same 256 steps as
        // a stored stage.
        for (int i = 0; i < n; ++i)
            edge[(size_t) i] = toByte (movedEdge (blurred[(size_t) i] / 255.0f, 0.75f * seededNoise (coarse.pixels[i], p.seed + 1.0f)
                                                                                 + 0.25f * seededNoise (fine.pixels[i], p.seed + 1.0f)));

        const auto blurredEdge = groupBlur (edge, w, h, s * (p.narrow ? 1.75f : 2.75f));

        for (int i = 0; i < n; ++i)
        {
            const auto at = (size_t) i;
            const int red = toByte (movedEdge (blurredEdge[at] / 255.0f, seededNoise (coarse.pixels[i], p.seed + 1.0f)));
            const int blue = toByte (movedEdge (blurredEdge[at] / 255.0f, seededNoise (second.pixels[i], p.seed + 1.0f)));

            // The unmoved mask sets the second brightness for each colour, but brightness and
            // index only when the whole colour is taken. Otherwise those two depend on the moved
            // edge alone.
            if (mask[at] != 0)
            {
                if (whole)
                {
                    maps.brightness[at] = bright;
                    maps.index[at] = id;
                }

                maps.second[at] = bright;
            }

            // 128 is toByte (0.5), so this is the split at one half. It can paint outside the
            // mask, where the noise pushed the edge outwards.
            if (red >= 128)
            {
                maps.brightness[at] = bright;
                maps.index[at] = id;
            }

            if (blue >= 128)
                maps.second[at] = bright;

            // Within 4 bytes of the split, 124 to 132, a small rounding difference can choose the
            // other side. One close colour marks the pixel for good, even if a later colour paints
            // over it.
            if (std::abs (red - 128) <= 4 || std::abs (blue - 128) <= 4)
                maps.uncertain[at] = true;
        }
    }

    return maps;
}

/** Blobs of indices 1..3 (and 0) in A over random colour bytes. */
SxImageRgbaBytes makeIndexImage (int width, int height)
{
    auto image = makeRandomImage (width, height, 31);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Bands 12 pixels wide that slant by 7 pixels in 10 rows and jump by two indices every
            // 14 rows. (0, 0) gives 0, (12, 0) gives 1 and (0, 14) gives 9 / 12 + 2 = 2.
            const int cell = ((x + (y * 7) / 10) / 12 + (y / 14) * 2) % 4;
            auto& pixel = image.pixels[y * width + x];
            // Replaces only the index byte. The random colour bytes stay, and the model ignores
            // them, so a render that read them would not match.
            pixel = (pixel & ~255u) | (uint32_t) cell;
        }

    return image;
}

// Copies of the three outputs; the vectors stay empty when the call refused.
struct InfuseResult
{
    bool done = false;
    std::vector<uint8_t> brightness, index, second;
};

// Runs the infuse under a texture limit, where 0 means no override, and resets the limit before
// anything is checked.
InfuseResult runInfuse (const SxImageRgbaBytes& source, const std::vector<uint32_t>& colours, const Infuse& p, int limit = 0)
{
    setGpuMaxTextureSizeForTesting (limit);
    std::unique_ptr<SxImageAlphaByte> b, i, s;
    InfuseResult r;
    r.done = watercolorInfuseGpu (b, i, s, source, colours, p.blurSigma, p.threshold, p.seed, p.narrow, p.scale);
    setGpuMaxTextureSizeForTesting (0);

    // The pointers start null and a refusal leaves them so; they may be read only after success.
    if (r.done)
    {
        const auto n = (size_t) (source.width * source.height);
        r.brightness.assign (b->pixels, b->pixels + n);
        r.index.assign (i->pixels, i->pixels + n);
        r.second.assign (s->pixels, s->pixels + n);
    }

    return r;
}

// At threshold 0.5 the near-white (darkness about 0.10) and the dark blue (about 0.88) are taken
// whole while the red (about 0.57) is not, so both branches of the rule run.
const std::vector<uint32_t> infuseColours { argbBytes (255, 200, 60, 40), argbBytes (255, 230, 230, 230), argbBytes (255, 20, 30, 60) };

//==============================================================================
// Wet-fill model.

struct Rgb
{
    float r, g, b;
};

// Sorts the channels with two selections, first G against B, then R against the larger. The hue is
// in turns: pure green passes both with an offset of -1/3 and ends at 1/3.
Rgb rgbToHsv (Rgb c)
{
    const bool gb = c.g >= c.b;
    const std::array<float, 4> p = gb ? std::array<float, 4> { c.g, c.b, 0.0f, -1.0f / 3.0f } : std::array<float, 4> { c.b, c.g, -1.0f, 2.0f / 3.0f };
    const std::array<float, 4> q = c.r >= p[0] ? std::array<float, 4> { c.r, p[1], p[2], p[0] } : std::array<float, 4> { p[0], p[1], p[3], c.r };
    // d is the largest channel less the smallest. The tiny e keeps both divisions defined for
    // greys and black, where d or the maximum is 0 and hue and saturation come out as 0.
    const float d = q[0] - std::min (q[3], q[1]), e = 1.0e-10f;
    return { std::abs (q[2] + (q[3] - q[1]) / (6.0f * d + e)), d / (q[0] + e), q[0] };
}

// The fields hold hue, saturation and value here. Each channel reads the same wave a third of a
// turn apart: at hue 1/3 green gets the full value and red and blue get value x (1 - saturation).
Rgb hsvToRgb (Rgb c)
{
    const float offsets[] = { 1.0f, 2.0f / 3.0f, 1.0f / 3.0f };
    float out[3];

    for (int i = 0; i < 3; ++i)
    {
        const float f = c.r + offsets[i];
        const float p = std::abs ((f - std::floor (f)) * 6.0f - 3.0f);
        out[i] = c.b * (1.0f + (std::clamp (p - 1.0f, 0.0f, 1.0f) - 1.0f) * c.g);
    }

    return { out[0], out[1], out[2] };
}

// The wet fill's settings, shared by the model and the GPU call.
struct WetFill
{
    float spread, sigmaAmount, outlineStrength;
    int mode;
    float scale;
};

/** The wet fill's step of the walk (pixels, along f both ways) at one tap, as the program
    rounds it. */
std::pair<int, int> walkOffset (float angleX, float angleY, float coherence, float docScale, float along, float sign)
{
    // The map stores the doubled angle, so halving it gives the flow's axis. An axis has no
    // forward end, which is why the caller walks it with both signs.
    const float f = 0.5f * std::atan2 (angleY, angleX);
    const float wx = std::cos (f) * docScale * coherence, wy = std::sin (f) * docScale * coherence;
    // floor (x + 0.5) takes halves upwards for negative steps too: -0.5 becomes 0, where
    // std::round would give -1. The two directions are therefore not exact mirror images at a
    // half.
    return { (int) std::floor (wx * along * sign + 0.5f), (int) std::floor (wy * along * sign + 0.5f) };
}

/** The painted image's bytes by the rule. */
std::vector<uint8_t> wetFillModel (int w, int h, const SxImageRgbaBytes& directions, const SxImageAlphaByte& regions,
                                   const std::vector<uint32_t>& colours, const WetFill& p)
{
    const int n = w * h;
    // Painting starts from white whatever the target image held, so the model does not take the
    // target as an argument.
    std::vector<Rgb> acc ((size_t) n, Rgb { 1.0f, 1.0f, 1.0f });
    // Rounds the picture to bytes and back. It follows each paint step, so the next one reads what
    // an 8-bit image would have kept.
    const auto quantise = [] (std::vector<Rgb>& image)
    {
        for (auto& c : image)
            c = { toByte (c.r) / 255.0f, toByte (c.g) / 255.0f, toByte (c.b) / 255.0f };
    };
    // Coordinates are clamped, so a neighbour beyond the border repeats the edge pixel and the
    // picture's frame does not count as an outline.
    const auto id = [&] (int x, int y) { return regions.getPixel (std::clamp (x, 0, w - 1), std::clamp (y, 0, h - 1)); };
    const float g = getWetFlowStrength (p.spread, p.mode);
    const int passes = getWetFlowPassCount (getWetFlowPasses ((int) colours.size(), g));
    const float sigma = getWetFlowSigma (g, p.sigmaAmount);
    // The picture's scale from its longer side: 40 / 1024 x 20 = 0.78 for the 40 x 32 test.
    const float v = (float) (std::max (w, h) / 1024.0 * p.scale);

    for (size_t j = 0; j < colours.size(); ++j)
    {
        const uint32_t colour = colours[j];
        const float d = perceivedDarkness (colour);
        // Unpacks R, G and B from bits 8, 16 and 24; the low byte is A and plays no part in the
        // paint.
        const Rgb paint { ((colour >> 8) & 255u) / 255.0f, ((colour >> 16) & 255u) / 255.0f, (colour >> 24) / 255.0f };
        // Multiplies by a mix of white and the paint: a = 0 changes nothing and a = 1 multiplies
        // by the full paint colour. Since the paint lies in 0..1, a glaze with a in 0..1 can
        // darken but not brighten.
        const auto glaze = [&] (Rgb& c, float a)
        {
            c = { c.r * (1.0f + (paint.r - 1.0f) * a), c.g * (1.0f + (paint.g - 1.0f) * a), c.b * (1.0f + (paint.b - 1.0f) * a) };
        };
        const int own = (int) j + 1;

        // Fills the colour's own region, with a strength from 0.55 for white up to 1 for black.
        for (int i = 0; i < n; ++i)
            if (regions.pixels[i] == own)
                glaze (acc[(size_t) i], 0.55f + 0.45f * d);

        quantise (acc);
        // A smooth step of the darkness times the outline strength, plus a share of the darkness
        // itself. For d = 0.5 and strength 1 this is 0.5 x 0.8 + 0.1 = 0.5, so the glaze below
        // uses 0.7 x 0.5 = 0.35.
        const float outline = std::clamp ((3.0f - 2.0f * d) * d * d * p.outlineStrength * 0.8f + d * 0.2f, 0.0f, 1.0f);

        // The outline lies inside the region: its own pixels that have a different region directly
        // left, right, above or below. Diagonal neighbours do not count.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (id (x, y) == own && (id (x - 1, y) != own || id (x + 1, y) != own || id (x, y - 1) != own || id (x, y + 1) != own))
                    glaze (acc[(size_t) (y * w + x)], 0.7f * outline);

        quantise (acc);
        // The step length shrinks with darkness: the factor 2 - d runs from 2 for white to 1 for
        // black.
        const float docScale = (g * 0.5f + 0.35f) * (2.0f - d) * v;

        // The passes belong to one colour but run over the whole picture, so paint laid by earlier
        // colours flows again. Changing the colour order therefore changes the result.
        for (int k = 0; k < passes; ++k)
        {
            // Results go into a second image while the taps read the first, so a pixel never sees
            // a neighbour already changed in this pass.
            auto next = acc;

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Reads the map pixel for pixel, so the model works only with a map of the
                    // picture's size. The tests with other map sizes compare renders with renders.
                    const uint32_t t = directions.pixels[y * w + x];
                    // Bytes are centred on 128: 255 gives 1, 128 gives 0 and 1 gives -1. The
                    // doubled angle's x is in A, its y in R and the coherence in G.
                    const float ax = ((float) (t & 255u) - 128.0f) / 127.0f, ay = ((float) ((t >> 8) & 255u) - 128.0f) / 127.0f;
                    const float coherence = (float) ((t >> 16) & 255u) / 255.0f;
                    const Rgb centre = acc[(size_t) (y * w + x)];
                    const auto luma = [] (Rgb c) { return c.r * 0.299f + c.g * 0.587f + c.b * 0.114f; };
                    // The centre counts with weight 1, so the division below is defined even when
                    // no tap is accepted.
                    Rgb sum = centre;
                    float weights = 1.0f;

                    for (int i = 1; i <= 7; ++i)
                        for (const float sign : { 1.0f, -1.0f })
                        {
                            // Odd passes shift the taps by half a step, 0.5 to 6.5 instead of 1 to
                            // 7, so consecutive passes sample between each other's positions.
                            const auto [ox, oy] = walkOffset (ax, ay, coherence, docScale, (float) i - (float) (k % 2) * 0.5f, sign);
                            const int qx = x + ox, qy = y + oy;

                            // Taps outside the picture or in another region are dropped rather
                            // than clamped, so paint does not flow across a region's border. The
                            // mean is divided by the weights that were used.
                            if (qx < 0 || qy < 0 || qx >= w || qy >= h || regions.getPixel (qx, qy) != regions.getPixel (x, y))
                                continue;

                            const Rgb c = acc[(size_t) (qy * w + qx)];
                            const float dy = luma (c) - luma (centre);
                            // Weighs a tap by its number along the walk and by its difference in
                            // luma. A difference of one sigma scales it by exp (-0.5), about 0.61,
                            // so strong edges survive the flow. The distance part uses the whole
                            // number i, also in the shifted passes.
                            const float weight = std::exp (-(float) (i * i) / (2.0f * 3.5f * 3.5f)) * std::exp (-dy * dy / (2.0f * sigma * sigma));
                            sum = { sum.r + c.r * weight, sum.g + c.g * weight, sum.b + c.b * weight };
                            weights += weight;
                        }

                    const Rgb mean = rgbToHsv ({ sum.r / weights, sum.g / weights, sum.b / weights });
                    // Takes hue and saturation from the mean but caps the value at the centre's
                    // own, so flow can darken a pixel but not brighten it.
                    next[(size_t) (y * w + x)] = hsvToRgb ({ mean.r, mean.g, std::min (mean.b, rgbToHsv (centre).b) });
                }

            acc = std::move (next);
            quantise (acc);
        }
    }

    std::vector<uint8_t> bytes ((size_t) n * 4);

    for (int i = 0; i < n; ++i)
    {
        const auto c = acc[(size_t) i];
        // Byte order A, R, G, B, the same as in memory for the picture it is compared with; A is
        // fully set everywhere.
        bytes[(size_t) i * 4] = 255;
        bytes[(size_t) i * 4 + 1] = toByte (c.r);
        bytes[(size_t) i * 4 + 2] = toByte (c.g);
        bytes[(size_t) i * 4 + 3] = toByte (c.b);
    }

    return bytes;
}

/** Axis-aligned flow (doubled angle exact): along x on the left, along y on the right, none in a patch. */
SxImageRgbaBytes makeDirections (int width, int height)
{
    SxImageRgbaBytes map (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The still patch covers columns 5..11 and rows 21..27, so maps of 12 or 19 rows have
            // none.
            const bool none = x > 4 && x < 12 && y > 20 && y < 28;
            // A = 255 is a doubled angle of 0 and flows along x; A = 1 is -1, half a turn doubled,
            // and flows along y. The exact axes keep one coordinate of each step at zero, away
            // from rounding.
            map.pixels[y * width + x] = none ? argbBytes (128, 128, 0, 0) : x < width / 2 ? argbBytes (255, 128, 255, 0) : argbBytes (1, 128, 255, 0);
        }

    return map;
}

/** Regions 1..3 and paper (0) in wavy bands. */
SxImageAlphaByte makeRegionIndices (int width, int height)
{
    return makeRuledMask (width, height, 3, [] (int x, int y, uint32_t) { return ((x + y / 3) / 9 + y / 11) % 4; });
}

// Three colours for regions 1 to 3; region 0 stays paper and is not glazed.
const std::vector<uint32_t> wetColours { argbBytes (255, 200, 60, 40), argbBytes (255, 40, 120, 200), argbBytes (255, 90, 180, 70) };

// The returned operation holds the maps and colours by reference and the settings by copy. It has
// to run before those arguments go out of scope, so temporaries are fine only within the same full
// expression.
GpuOperation wetFill (const SxImageRgbaBytes& directions, const SxImageAlphaByte& regions, const std::vector<uint32_t>& colours, const WetFill& p)
{
    return [&, p] (SxImageRgbaBytes& image)
    {
        // The ramp is passed for two of the masks. The model takes neither, so a render whose
        // colours depended on them would not match it.
        const auto bright = makeRuledMask (image.width, image.height, 4, [] (int x, int, uint32_t) { return 100 + x; });
        return watercolorWetFillGpu (image, directions, bright, regions, bright, colours, p.spread, p.sigmaAmount, p.outlineStrength, p.mode, p.scale);
    };
}
} // namespace

//==============================================================================
TEST (WatercolourTerms, DarknessAndProgramChoice)
{
    EXPECT_NEAR (perceivedDarkness (argbBytes (255, 255, 255, 255)), 0.0f, 1.0e-6f);
    EXPECT_NEAR (perceivedDarkness (argbBytes (0, 0, 0, 0)), 1.0f, 1.0e-6f);
    // With one full channel the darkness is 1 minus the root of that channel's weight. The A byte
    // varies between these calls and must not matter.
    EXPECT_NEAR (perceivedDarkness (argbBytes (255, 255, 0, 0)), 1.0f - std::sqrt (0.241f), 1.0e-6f);
    EXPECT_NEAR (perceivedDarkness (argbBytes (9, 0, 255, 0)), 1.0f - std::sqrt (0.691f), 1.0e-6f);

    // Threshold 0.5: the whole colour at darkness <= 0.2875 or > 0.785.
    EXPECT_TRUE (watercolorInfuseTakesWholeColour (0.2874f, 0.5f));
    // Values 0.0001 either side of 0.2875 and 0.785 pin both bounds, and the pair below shows that
    // the middle range is the one not taken whole.
    EXPECT_FALSE (watercolorInfuseTakesWholeColour (0.2876f, 0.5f));
    EXPECT_FALSE (watercolorInfuseTakesWholeColour (0.7849f, 0.5f));
    EXPECT_TRUE (watercolorInfuseTakesWholeColour (0.7851f, 0.5f));
    // Threshold 1: only darkness 0 and below (above 1 is past white); threshold 0: every darkness.
    EXPECT_TRUE (watercolorInfuseTakesWholeColour (0.0f, 1.0f));
    EXPECT_FALSE (watercolorInfuseTakesWholeColour (0.5f, 1.0f));
    EXPECT_TRUE (watercolorInfuseTakesWholeColour (0.5f, 0.0f));
}

TEST (WatercolourTerms, FlowPassesSigmaAndMapTiles)
{
    EXPECT_FLOAT_EQ (getWetFlowStrength (0.6f, 0), 0.3f);
    EXPECT_FLOAT_EQ (getWetFlowStrength (0.6f, 1), 0.8f);
    // Modes 0 and 2 give the same strength here; mode 1 adds 0.5.
    EXPECT_FLOAT_EQ (getWetFlowStrength (0.6f, 2), 0.3f);

    // One colour at g 0: 255 x 0.7 x 0.25; three at g 1: 85 x 0.7.
    EXPECT_FLOAT_EQ (getWetFlowPasses (1, 0.0f), 44.625f);
    EXPECT_FLOAT_EQ (getWetFlowPasses (3, 1.0f), 59.5f);

    // A fractional count rounds up, a whole one stays. Zero, negative and NaN give no pass.
    EXPECT_EQ (getWetFlowPassCount (3.2f), 4);
    EXPECT_EQ (getWetFlowPassCount (3.0f), 3);
    EXPECT_EQ (getWetFlowPassCount (0.0f), 0);
    EXPECT_EQ (getWetFlowPassCount (-2.0f), 0);
    EXPECT_EQ (getWetFlowPassCount (std::nanf ("")), 0);
    // Huge counts are capped at 256; converting 1.0e30 straight to an int would be undefined.
    EXPECT_EQ (getWetFlowPassCount (1.0e30f), 256);

    // Stays above 0 even when both arguments are 0; the flow's luma weight divides by the square
    // of this sigma.
    EXPECT_FLOAT_EQ (getWetFlowSigma (0.0f, 0.0f), 0.023529412f);
    EXPECT_FLOAT_EQ (getWetFlowSigma (0.0f, 1.0f), 0.75f * 0.047058824f + 0.023529412f);
    EXPECT_FLOAT_EQ (getWetFlowSigma (4.0f, 0.0f), 0.047058824f + 0.023529412f);

}

//==============================================================================
TEST_F (GpuWatercolour, InfuseMatchesTheRuleAndTiles)
{
    const auto source = makeIndexImage (48, 40);
    const Infuse p { 3.0f, 0.5f, 2.0f, false, 8.0f };
    const auto model = infuseModel (source, infuseColours, p);
    const auto whole = runInfuse (source, infuseColours, p);
    ASSERT_TRUE (whole.done);
    // The frame buffer has the picture's own size, which shows that this run was one tile.
    EXPECT_EQ (getWatercolorLastFramebufferSizeForTesting(), std::pair (48, 40));

    int compared = 0, roughened = 0;

    for (size_t i = 0; i < model.brightness.size(); ++i)
    {
        if (model.uncertain[i])
            continue;

        ++compared;
        // Brightness may differ by one step of rounding, but an index names a colour, so one step
        // off would be another colour and must match exactly.
        EXPECT_LE (std::abs (whole.brightness[i] - model.brightness[i]), 1) << i;
        EXPECT_EQ (whole.index[i], model.index[i]) << i;
        EXPECT_LE (std::abs (whole.second[i] - model.second[i]), 1) << i;
        // Counts pixels that changed between painted and paper, outwards or inwards, compared with
        // the source blobs.
        roughened += (int) (((source.pixels[i] & 255u) != 0) != (model.index[i] != 0));
    }

    // At least three quarters of the 1920 pixels must have been compared, so a model that marked
    // too many as uncertain cannot pass by skipping them.
    EXPECT_GT (compared, 48 * 40 * 3 / 4);
    EXPECT_GT (roughened, 20); // the edges moved off the index blobs

    // Limit 330: tiles of 28 with the 150-pixel overlap, each from the unprocessed source.
    const auto tiled = runInfuse (source, infuseColours, p, 330);
    ASSERT_TRUE (tiled.done);
    EXPECT_EQ (getWatercolorLastFramebufferSizeForTesting(), std::pair (48, 40)); // the overlap reaches across
    EXPECT_LE (maxByteDifference (tiled.brightness, whole.brightness), 1);
    EXPECT_EQ (tiled.index, whole.index);
    EXPECT_LE (maxByteDifference (tiled.second, whole.second), 1);
}

TEST_F (GpuWatercolour, InfuseEmptyListSkippedColoursAndNoiseKey)
{
    const auto source = makeIndexImage (16, 12);
    const Infuse p { 1.0f, 0.5f, 0.0f, true, 4.0f };
    const auto empty = runInfuse (source, {}, p);
    ASSERT_TRUE (empty.done);
    EXPECT_EQ (empty.brightness, std::vector<uint8_t> (16 * 12, 255));
    EXPECT_EQ (empty.index, std::vector<uint8_t> (16 * 12, 0));
    EXPECT_EQ (empty.second, std::vector<uint8_t> (16 * 12, 0));

    // Entries past the 255th match no index: a longer list paints what its first 255 do.
    std::vector<uint32_t> many (255, argbBytes (255, 250, 250, 250));
    many[1] = argbBytes (255, 10, 200, 30);
    auto longer = many;
    // The extra black entries would show at once if painted. The 256th would have the index 256,
    // which is 0 in a byte and would claim the paper.
    longer.resize (300, argbBytes (255, 0, 0, 0));
    const auto first = runInfuse (source, many, p);
    const auto second = runInfuse (source, longer, p);
    ASSERT_TRUE (first.done && second.done);
    EXPECT_EQ (first.brightness, second.brightness);
    EXPECT_EQ (first.index, second.index);

    // The noise is kept for the size and scale: the same call builds nothing, another
    // scale rebuilds, and a result never depends on the call before.
    const int builds = getWatercolorNoiseMapBuildsForTesting();
    const auto again = runInfuse (source, many, p);
    EXPECT_EQ (getWatercolorNoiseMapBuildsForTesting(), builds);
    EXPECT_EQ (again.brightness, first.brightness);
    auto other = p;
    // The longer side of 16 gives 16 / 1024 x 40 = 0.625 instead of 0.0625, so maps kept from the
    // calls before would give other edges than the fresh model.
    other.scale = 40.0f;
    const auto rescaled = runInfuse (source, infuseColours, other);
    EXPECT_EQ (getWatercolorNoiseMapBuildsForTesting(), builds + 1);
    const auto model = infuseModel (source, infuseColours, other);
    ASSERT_TRUE (rescaled.done);

    for (size_t i = 0; i < model.index.size(); ++i)
        if (! model.uncertain[i])
        {
            EXPECT_EQ (rescaled.index[i], model.index[i]) << i;
        }
}

TEST_F (GpuWatercolour, InfuseRefusals)
{
    const auto source = makeIndexImage (5, 3);
    const auto keep = std::make_unique<SxImageAlphaByte> (2, 2);
    // Calls with an output that already holds a map and checks that a refusal leaves the same
    // object in place. It returns whether the call succeeded, so the caller decides if a refusal
    // was due.
    const auto unchanged = [&] (const std::function<bool (std::unique_ptr<SxImageAlphaByte>&)>& call)
    {
        auto b = std::make_unique<SxImageAlphaByte> (2, 2);
        auto* before = b.get();
        const bool done = call (b);

        if (! done)
        {
            EXPECT_EQ (b.get(), before);
        }

        return done;
    };

    forEachHostileCase (30, [&] (const SxImageRgbaBytes& image, float value)
                        {
                            for (int argument = 0; argument < 4; ++argument)
                            {
                                float args[] = { 1.0f, 0.5f, 0.0f, 1.0f };
                                // One argument at a time takes the hostile value while the others
                                // stay ordinary, so a refusal can be traced to it.
                                args[argument] = value;
                                const bool done = unchanged ([&] (std::unique_ptr<SxImageAlphaByte>& b)
                                                             {
                                                                 std::unique_ptr<SxImageAlphaByte> i, s;
                                                                 return watercolorInfuseGpu (b, i, s, image, infuseColours, args[0], args[1], args[2], false, args[3]);
                                                             });

                                // Finite extremes may either run or be refused; NaN and infinity
                                // must be refused.
                                if (! std::isfinite (value))
                                {
                                    EXPECT_FALSE (done) << argument;
                                }
                            }
                        });

    // A limit that leaves no tile beside the overlap (301: 0.95 pixels); no context.
    for (const auto& setUp : std::vector<std::function<void()>> { [] { setGpuMaxTextureSizeForTesting (301); },
                                                                   [] { setGpuContextUnavailableForTesting (true); } })
    {
        setUp();
        EXPECT_FALSE (unchanged ([&] (std::unique_ptr<SxImageAlphaByte>& b)
                                 {
                                     std::unique_ptr<SxImageAlphaByte> i, s;
                                     return watercolorInfuseGpu (b, i, s, source, infuseColours, 1.0f, 0.5f, 0.0f, false, 1.0f);
                                 }));
        // Both hooks are reset whichever one was set, so neither reaches the next round or the
        // next test.
        setGpuMaxTextureSizeForTesting (0);
        setGpuContextUnavailableForTesting (false);
    }
}

//==============================================================================
TEST_F (GpuWatercolour, WetFillMatchesTheRuleAndTiles)
{
    const int w = 40, h = 32;
    const auto directions = makeDirections (w, h);
    const auto regions = makeRegionIndices (w, h);
    // Three passes per colour: over many passes a pixel whose tap or hue sits on an edge
    // can settle a few bytes apart from the model, so the long run is checked tiled.
    const WetFill p { -0.55f, 0.5f, 1.0f, 0, 20.0f };
    // The comparison with the model relies on this short run, so a changed pass rule stops the
    // test here.
    ASSERT_EQ (getWetFlowPassCount (getWetFlowPasses (3, getWetFlowStrength (p.spread, p.mode))), 3);

    // The walk's taps must not sit on a rounding edge, where float noise picks a side.
    for (const auto colour : wetColours)
    {
        const float g = getWetFlowStrength (p.spread, p.mode);
        // The same step length as in the model, with the scale for the 40-pixel side written out.
        const float docScale = (g * 0.5f + 0.35f) * (2.0f - perceivedDarkness (colour)) * (float) (40 / 1024.0 * 20.0);

        // Half steps from 0.5 to 7 cover both the whole taps and the shifted taps of odd passes.
        for (int i = 1; i <= 14; ++i)
        {
            const float x = docScale * (float) i * 0.5f;
            // walkOffset changes its answer where the fraction is 0.5; keeping 0.01 away means
            // that rounding noise cannot move a tap by a pixel.
            ASSERT_GT (std::abs (x - std::floor (x) - 0.5f), 0.01f);
        }
    }

    SxImageRgbaBytes image (w, h);
    image.clear();
    const auto whole = resultAtLimit (image, wetFill (directions, regions, wetColours, p));
    ASSERT_FALSE (whole.empty());
    EXPECT_LE (maxByteDifference (whole, wetFillModel (w, h, directions, regions, wetColours, p)), 1);
    // Limit 330: tiles of 28, each from the unprocessed maps, with the rule's 15 passes per colour.
    const WetFill full { 0.0f, 0.5f, 1.0f, 0, 20.0f };
    const auto fullWhole = resultAtLimit (image, wetFill (directions, regions, wetColours, full));
    ASSERT_FALSE (fullWhole.empty());
    // The longer run must give another picture, or the tiled comparison below would add nothing to
    // the short one.
    EXPECT_NE (fullWhole, whole);
    EXPECT_LE (maxByteDifference (resultAtLimit (image, wetFill (directions, regions, wetColours, full), 330), fullWhole), 1);

    // A half-size map of one direction, tiled and whole.
    SxImageRgbaBytes half (w / 2, h / 2);
    half.fill (argbBytes (1, 128, 255, 0));
    const auto halfWhole = resultAtLimit (image, wetFill (half, regions, wetColours, full));
    ASSERT_FALSE (halfWhole.empty());
    EXPECT_LE (maxByteDifference (resultAtLimit (image, wetFill (half, regions, wetColours, full), 330), halfWhole), 1);

    // A map of an unrelated size whose direction turns mid-picture: every tile reads it where
    // the whole picture lies on it.
    const auto odd = makeDirections (27, 19);
    const auto oddWhole = resultAtLimit (image, wetFill (odd, regions, wetColours, full));
    ASSERT_FALSE (oddWhole.empty());
    EXPECT_LE (maxByteDifference (resultAtLimit (image, wetFill (odd, regions, wetColours, full), 330), oddWhole), 1);
}

TEST_F (GpuWatercolour, WetFillEmptyListModeAndRefusals)
{
    const auto directions = makeDirections (16, 12);
    const auto regions = makeRegionIndices (16, 12);
    // Random pixels make it visible that the paint replaces the picture: an empty list must leave
    // pure white, not the input.
    SxImageRgbaBytes image = makeRandomImage (16, 12, 5);

    const auto empty = resultAtLimit (image, wetFill (directions, regions, {}, { 0.5f, 0.5f, 1.0f, 0, 1.0f }));
    EXPECT_EQ (empty, std::vector<uint8_t> (16 * 12 * 4, 255));

    // Mode 1 adds 0.5 to g: more passes, another picture, as the model says.
    const WetFill modeOne { 0.0f, 0.5f, 1.0f, 1, 1.0f };
    const auto one = resultAtLimit (image, wetFill (directions, regions, wetColours, modeOne));
    ASSERT_FALSE (one.empty());
    EXPECT_LE (maxByteDifference (one, wetFillModel (16, 12, directions, regions, wetColours, modeOne)), 1);

    const auto before = bytesOf (image);
    // Passes the same mask three times, so a region of another size makes the masks agree with
    // each other but not with the picture. It also checks the bytes after the call.
    const auto refused = [&] (const SxImageRgbaBytes& map, const SxImageAlphaByte& region)
    {
        auto copy = image.clone();
        const bool done = watercolorWetFillGpu (*copy, map, region, region, region, wetColours, 0.5f, 0.5f, 1.0f, 0, 1.0f);
        EXPECT_EQ (bytesOf (*copy), before);
        return ! done;
    };
    EXPECT_TRUE (refused (SxImageRgbaBytes (0, 0), regions));       // no map: J = 0
    EXPECT_TRUE (refused (makeDirections (17, 12), regions));       // larger than the output
    EXPECT_TRUE (refused (directions, makeRegionIndices (16, 11))); // regions of another size
    setGpuContextUnavailableForTesting (true);
    EXPECT_TRUE (refused (directions, regions));
    setGpuContextUnavailableForTesting (false);
    setGpuMaxTextureSizeForTesting (301);
    EXPECT_TRUE (refused (directions, regions));
    setGpuMaxTextureSizeForTesting (0);

    forEachHostileCase (60, [&] (const SxImageRgbaBytes& hostile, float value)
                        {
                            // Region and map take the hostile image's own size, so a refusal comes
                            // from the image or the argument and not from sizes that disagree.
                            const auto region = makeRegionIndices (hostile.width, hostile.height);
                            const auto map = hostile.clone();

                            for (int argument = 0; argument < 4; ++argument)
                            {
                                float args[] = { 0.5f, 0.5f, 1.0f, 1.0f };
                                args[argument] = value;
                                auto copy = hostile.clone();
                                const bool done = watercolorWetFillGpu (*copy, *map, region, region, region, { wetColours[0] },
                                                                        args[0], args[1], args[2], 1, args[3]);

                                if (! std::isfinite (value))
                                {
                                    EXPECT_FALSE (done) << argument;
                                }

                                // A finite value may be accepted and change the picture; the bytes
                                // have to be intact only after a refusal.
                                if (! done)
                                {
                                    EXPECT_EQ (bytesOf (*copy), bytesOf (hostile)) << argument;
                                }
                            }
                        });
}
