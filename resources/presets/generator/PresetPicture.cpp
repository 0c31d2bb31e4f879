/*
 * Paints a landscape in two passes. The first computes a colour for each pixel from layered noise,
 * with positions given as fractions of the picture and y growing downwards, so the composition
 * does not depend on the size. The second draws vector shapes over those pixels, scaling the same
 * kind of fractions by the size. The seed is handed down through the calls instead of being
 * stored, and fixed offsets such as seed + 11 give the layers separate noise. Later drawing covers
 * earlier drawing, so the order of the calls is part of the picture.
 */
#include "PresetPicture.h"

#include "resources/generator/TexNoise.h"
#include "resources/generator/TexPlane.h"

#include <cmath>

namespace
{
/** Fractal noise at a point of the unit square, about -1..1. */
float fractal (float x, float y, float cells, int octaves, uint32_t seed, TexFractalKind kind = TexFractalKind::plain)
{
    TexFractal f;
    f.cells = cells;
    f.octaves = octaves;
    f.kind = kind;
    f.seed = seed;
    // The point is scaled to a notional 1024 x 1024 texture whatever the real image size, so a
    // small and a large picture show the same features.
    return texFractalAt (x * 1024.0f, y * 1024.0f, 1024, 1024, f, false);
}

TexColour mix (TexColour a, TexColour b, float t)
{
    // Clamping the weight here lets callers pass values that overshoot, such as 0.5 + 0.6 * n in
    // hillsAt, which can run from -0.1 to 1.1.
    return a.mixedWith (b, texClamp01 (t));
}

juce::Colour toColour (TexColour c)
{
    return juce::Colour::fromFloatRGBA (texClamp01 (c.r), texClamp01 (c.g), texClamp01 (c.b), 1.0f);
}

/** Height of the mountain ridge (fraction of the picture from the top) at x. */
float ridgeAt (float x, uint32_t seed)
{
    // With noise in -1..1 the ridge stays within about 0.28..0.52. That is above 0.55, where the
    // sky gradient ends.
    return 0.40f + 0.07f * fractal (x, 0.3f, 3.0f, 5, seed + 11, TexFractalKind::ridged) - 0.05f * std::sin (x * 3.1f + 0.6f);
}

/** Top of the green hills at x. */
float hillAt (float x, uint32_t seed)
{
    // This stays within about 0.48..0.58, so it can overlap the ridge's range; drawScene settles
    // that by testing the ridge first.
    return 0.53f + 0.035f * std::sin (x * 5.3f + 1.2f) + 0.015f * fractal (x, 0.7f, 6.0f, 3, seed + 13);
}

constexpr float lakeTop = 0.585f, lakeBottom = 0.655f;

/** Whether (x, y) lies in the lake, a flat ellipse at the foot of the hills. */
float lakeCover (float x, float y)
{
    // The ellipse is centred at (0.36, 0.62) with half-axes 0.30 and 0.035, so dx * dx + dy * dy
    // reaches 1 exactly on the shore.
    const float dx = (x - 0.36f) / 0.30f, dy = (y - 0.5f * (lakeTop + lakeBottom)) / (0.5f * (lakeBottom - lakeTop));
    // The result is a blend weight, not a yes or no: 1 up to a squared distance of 0.92, then
    // falling to 0 at 1, which softens the shore.
    return texSmoothstep (1.0f, 0.92f, dx * dx + dy * dy);
}

TexColour skyAt (float x, float y, uint32_t seed)
{
    const TexColour top = TexColour::fromHex (0x2f63b4), horizon = TexColour::fromHex (0xb9d6ef);
    // y must not be negative, because a negative base with the exponent 1.3 gives NaN. The
    // reflection in drawScene also has to respect this.
    auto c = mix (top, horizon, std::pow (y / 0.55f, 1.3f));

    // a warm glow around the sun
    const float sx = x - 0.80f, sy = y - 0.16f;
    const float sun = std::exp (-(sx * sx + sy * sy) / 0.012f);
    c = mix (c, TexColour::fromHex (0xfff4d6), sun * 0.9f);

    // The squared limit 0.0016 makes a disc of radius 0.04. It replaces the glow but comes before
    // the clouds, so a cloud can still pass over the sun.
    if (sx * sx + sy * sy < 0.0016f)
        c = TexColour::fromHex (0xfffbee);

    // clouds: soft where the noise is high, lit from the sun's side
    const float n = fractal (x * 1.6f, y * 3.2f, 3.0f, 6, seed + 1);
    // The second factor thins the clouds towards the horizon: full strength down to y = 0.22, none
    // from 0.52.
    const float cover = texSmoothstep (0.05f, 0.45f, n) * texSmoothstep (0.52f, 0.22f, y);
    // Both samples must use the same seed and scale, since their difference compares two points of
    // one noise field. Equal samples give 0.82 + 0.18 * 0.5 = 0.91, and the clamp keeps the shade
    // within 0.82..1.
    const float shade = 0.82f + 0.18f * texClamp01 (fractal (x * 1.6f + 0.02f, y * 3.2f - 0.03f, 3.0f, 6, seed + 1) - n + 0.5f);
    return mix (c, TexColour::fromHex (0xffffff).scaled (shade), cover * 0.95f);
}

TexColour mountainAt (float x, float y, float ridge, uint32_t seed)
{
    // Zero at the ridge and 1 at 0.15 below it; the last line uses it to thin the haze from 0.35
    // to 0.15.
    const float depth = (y - ridge) / 0.15f;
    const float rock = 0.5f + 0.5f * fractal (x * 2.0f, y * 4.0f, 8.0f, 5, seed + 21, TexFractalKind::turbulence);
    auto c = mix (TexColour::fromHex (0x6d7f9e), TexColour::fromHex (0x4a5a73), rock);
    // Snow fades out over 0.035 below the ridge, with noise making its lower edge uneven. The
    // second factor depends on the ridge's own height: full where it is at 0.36 or higher in the
    // picture, none where it is at 0.43 or lower.
    const float snow = texSmoothstep (0.035f, 0.0f, y - ridge + 0.02f * fractal (x * 6.0f, y, 6.0f, 3, seed + 23)) * texSmoothstep (0.43f, 0.36f, ridge);
    c = mix (c, TexColour::fromHex (0xf4f6fb), snow);
    return mix (c, TexColour::fromHex (0xa9bfd9), 0.35f - 0.2f * texClamp01 (depth));
}

TexColour hillsAt (float x, float y, uint32_t seed)
{
    const float n = fractal (x * 2.0f, y * 2.0f, 10.0f, 5, seed + 31);
    auto c = mix (TexColour::fromHex (0x3f7a34), TexColour::fromHex (0x6b9a3c), 0.5f + 0.6f * n);

    // rows of a field on the hillside
    const float rows = 0.5f + 0.5f * std::sin ((y * 180.0f + x * 25.0f));
    return mix (c, TexColour::fromHex (0x8fae4a), rows * texSmoothstep (0.45f, 0.75f, x) * 0.35f);
}

TexColour lakeAt (float x, float y, uint32_t seed, const TexColour& reflected)
{
    // Scaling y five times as much as x flattens the noise into horizontal ripples.
    const float ripple = fractal (x * 8.0f, y * 40.0f, 6.0f, 3, seed + 41);
    auto c = mix (TexColour::fromHex (0x2c5f8a), reflected, 0.55f);
    return mix (c, TexColour::fromHex (0xe8f2fb), texSmoothstep (0.35f, 0.7f, ripple) * 0.6f);
}

TexColour meadowAt (float x, float y, uint32_t seed)
{
    const float t = (y - 0.55f) / 0.45f;
    auto c = mix (TexColour::fromHex (0x5e8f2e), TexColour::fromHex (0x2f5a1c), t);

    // blades of grass: fine streaks, taller near the bottom
    const float blades = fractal (x * (30.0f + 40.0f * t), y * 3.0f, 12.0f, 3, seed + 51, TexFractalKind::ridged);
    c = mix (c, TexColour::fromHex (0xa7c95a), texSmoothstep (0.55f, 0.95f, blades) * (0.3f + 0.4f * t));
    const float patches = fractal (x * 2.5f, y * 4.0f, 5.0f, 4, seed + 53);
    return mix (c, TexColour::fromHex (0xc8b04a), texSmoothstep (0.2f, 0.6f, patches) * 0.35f);
}

/** The background scene, pixel by pixel. */
void drawScene (juce::Image& image, uint32_t seed)
{
    const int size = image.getWidth();
    // This writes straight into the image's memory and is released when the function returns,
    // before drawPresetPicture opens its Graphics on the same image.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int py = 0; py < size; ++py)
    {
        // Sampling at pixel centres keeps x and y strictly between 0 and 1; with 100 pixels the
        // first is 0.005 and the last 0.995.
        const float y = ((float) py + 0.5f) / (float) size;

        for (int px = 0; px < size; ++px)
        {
            const float x = ((float) px + 0.5f) / (float) size;
            const float ridge = ridgeAt (x, seed), hill = hillAt (x, seed);
            TexColour c;

            // The tests run from back to front of the scene, and the first match wins. Where the
            // hill line lies above the ridge line, sky is therefore still drawn down to the ridge.
            if (y < ridge)
                c = skyAt (x, y, seed);
            else if (y < hill)
                c = mountainAt (x, y, ridge, seed);
            else
                c = y < 0.57f ? hillsAt (x, y, seed) : meadowAt (x, y, seed);

            // The lake is blended over the finished ground colour. The sky is mirrored at lakeTop
            // and shifted up by 0.12, so lake rows 0.585..0.655 read sky rows 0.465..0.395, which
            // stay positive as skyAt needs.
            if (const float lake = lakeCover (x, y); lake > 0.0f)
                c = mix (c, lakeAt (x, y, seed, skyAt (x, 2.0f * lakeTop - y - 0.12f, seed)), lake);

            pixels.setPixelColour (px, py, toColour (c));
        }
    }
}

/** Flowers scattered over the meadow, larger towards the front. */
void drawFlowers (juce::Graphics& g, float size, uint32_t seed)
{
    TexRandom random (seed * 7919ull + 3ull);
    const juce::Colour petals[] = { juce::Colour (0xffe8433a), juce::Colour (0xfff7d23e), juce::Colour (0xfffafafa), juce::Colour (0xffb05ad6) };

    for (int i = 0; i < 260; ++i)
    {
        // The draws of y, x and then the petal colour consume one random sequence, so reordering
        // them or adding another changes the whole meadow. Starting at 0.68 keeps the flowers
        // below the lake, which ends at 0.655.
        const float y = random.range (0.68f, 1.0f);
        const float x = random.range (0.0f, 1.0f);
        // The radius grows from 0.002 to 0.008 of the size; at 500 pixels that is 1 to 4 pixels.
        const float r = (0.002f + 0.006f * (y - 0.68f) / 0.32f) * size;
        g.setColour (petals[random.nextInt (4)]);
        g.fillEllipse (x * size - r, y * size - r, 2.0f * r, 2.0f * r);
    }
}

/** A striped hot-air balloon with its basket. */
void drawBalloon (juce::Graphics& g, float size)
{
    const float cx = 0.27f * size, cy = 0.25f * size, rx = 0.105f * size, ry = 0.125f * size;
    juce::Path envelope;
    envelope.startNewSubPath (cx, cy + ry * 1.45f);
    envelope.cubicTo (cx - rx * 0.55f, cy + ry * 1.05f, cx - rx * 1.05f, cy + ry * 0.55f, cx - rx, cy);
    envelope.cubicTo (cx - rx, cy - ry * 0.6f, cx - rx * 0.55f, cy - ry, cx, cy - ry);
    envelope.cubicTo (cx + rx * 0.55f, cy - ry, cx + rx, cy - ry * 0.6f, cx + rx, cy);
    envelope.cubicTo (cx + rx * 1.05f, cy + ry * 0.55f, cx + rx * 0.55f, cy + ry * 1.05f, cx, cy + ry * 1.45f);
    envelope.closeSubPath();

    {
        // The clip to the envelope must end with this block, or the ropes and basket below it
        // would be cut away.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (envelope);
        const juce::Colour stripes[] = { juce::Colour (0xffd7263d), juce::Colour (0xfff6c431), juce::Colour (0xff1f6fb2), juce::Colour (0xfff6c431) };

        for (int i = 0; i < 8; ++i)
        {
            g.setColour (stripes[i % 4]);
            const float x0 = cx - rx + (float) i * rx / 4.0f;
            // Eight stripes of rx / 4 span the width 2 * rx. The extra half pixel makes neighbours
            // overlap, so no seam shows between them.
            g.fillRect (x0, cy - ry * 1.1f, rx / 4.0f + 0.5f, ry * 2.7f);
        }

        // round shading: light from the upper right
        juce::ColourGradient shade (juce::Colours::white.withAlpha (0.35f), cx + rx * 0.35f, cy - ry * 0.45f, juce::Colours::black.withAlpha (0.45f), cx - rx * 1.1f, cy + ry * 0.9f, true);
        g.setGradientFill (shade);
        g.fillPath (envelope);
    }

    g.setColour (juce::Colour (0xff4a2f1c));
    g.drawLine (cx - rx * 0.18f, cy + ry * 1.42f, cx - rx * 0.12f, cy + ry * 1.62f, 0.004f * size);
    g.drawLine (cx + rx * 0.18f, cy + ry * 1.42f, cx + rx * 0.12f, cy + ry * 1.62f, 0.004f * size);
    g.setColour (juce::Colour (0xff7a5230));
    g.fillRect (cx - rx * 0.16f, cy + ry * 1.62f, rx * 0.32f, ry * 0.22f);
}

/** A broad tree on the right, its crown a cluster of shaded discs. */
void drawTree (juce::Graphics& g, float size, uint32_t seed)
{
    const float bx = 0.80f * size, by = 0.80f * size;
    juce::Path trunk;
    trunk.addQuadrilateral (bx - 0.018f * size, by, bx + 0.018f * size, by, bx + 0.010f * size, by - 0.2f * size, bx - 0.010f * size, by - 0.2f * size);
    g.setColour (juce::Colour (0xff4b3321));
    g.fillPath (trunk);

    // The ull factor widens the product to 64 bits, so a large seed does not wrap.
    TexRandom random (seed * 104729ull + 17ull);

    for (int layer = 0; layer < 3; ++layer)
    {
        const juce::Colour tone = layer == 0 ? juce::Colour (0xff1d4a1f) : layer == 1 ? juce::Colour (0xff2f6b2a)
                                                                                      : juce::Colour (0xff5c9a3a);

        for (int i = 0; i < 26; ++i)
        {
            const float a = random.range (0.0f, juce::MathConstants<float>::twoPi);
            const float d = random.range (0.0f, 1.0f);
            // Each later, lighter layer moves right and up and its discs shrink to 0.8 and then
            // 0.6 of their size, leaving the dark first layer visible at the lower left.
            const float x = bx + std::cos (a) * d * 0.12f * size + (float) layer * 0.008f * size;
            const float y = by - 0.27f * size + std::sin (a) * d * 0.09f * size - (float) layer * 0.01f * size;
            const float r = random.range (0.025f, 0.045f) * size * (1.0f - 0.2f * (float) layer);
            g.setColour (tone);
            g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
        }
    }

    // a shadow on the grass
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillEllipse (bx - 0.10f * size, by - 0.012f * size, 0.2f * size, 0.03f * size);
}

/** A small white house with a red roof on the hillside. */
void drawHouse (juce::Graphics& g, float size)
{
    // y is the ground line, not the top: the walls, windows and door are measured upwards from it.
    const float x = 0.60f * size, y = 0.575f * size, w = 0.075f * size, h = 0.045f * size;
    g.setColour (juce::Colour (0xfff1ede4));
    g.fillRect (x, y - h, w, h);
    g.setColour (juce::Colour (0xffcfc8b8));
    g.fillRect (x + w * 0.7f, y - h, w * 0.3f, h);

    juce::Path roof;
    roof.addTriangle (x - w * 0.12f, y - h, x + w * 1.12f, y - h, x + w * 0.5f, y - h - 0.04f * size);
    g.setColour (juce::Colour (0xffb3312b));
    g.fillPath (roof);

    g.setColour (juce::Colour (0xff3b4a5c));
    g.fillRect (x + w * 0.15f, y - h * 0.65f, w * 0.18f, h * 0.3f);
    g.fillRect (x + w * 0.45f, y - h * 0.65f, w * 0.18f, h * 0.3f);
    g.setColour (juce::Colour (0xff6b3f24));
    g.fillRect (x + w * 0.76f, y - h * 0.6f, w * 0.14f, h * 0.6f);
}
} // namespace

juce::Image drawPresetPicture (int size, uint32_t seed)
{
    // A software image keeps the pixels in main memory, where drawScene writes them, instead of in
    // a platform's native image type.
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    drawScene (image, seed);

    juce::Graphics g (image);
    const float s = (float) size;
    // The tree comes after the flowers so that its trunk and shadow cover those behind it.
    drawHouse (g, s);
    drawFlowers (g, s, seed);
    drawTree (g, s, seed);
    drawBalloon (g, s);
    return image;
}
