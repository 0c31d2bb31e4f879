#include "TexLibrary.h"
#include "TexNoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Reliefs of paint strokes. Each stroke follows a smooth direction field; its paint
// is streaked by the bristles, thins out towards the end (dry brush) and, for
// impasto, piles up at its edges and where the brush lifted. Strokes are laid one
// over another, each partly burying what lies beneath.

namespace
{
struct StrokePoint
{
    float x, y, s; // position and arc length from the stroke's start
};

struct StrokeStyle
{
    float minWidth, maxWidth;
    float minLength, maxLength;
    float bristles; // streaks across the stroke
    float edgeRidge; // paint pushed to the edges
    float body; // thickness of the paint layer
    float streakDepth; // depth of the bristle grooves
    float coverage; // how many times the sheet is painted over
    float endPile; // paint piled where the brush lifts
};

constexpr StrokeStyle gouacheStyle { 50.0f, 120.0f, 140.0f, 360.0f, 9.0f, 0.12f, 0.45f, 0.1f, 5.0f, 0.1f };
constexpr StrokeStyle impastoStyle { 35.0f, 90.0f, 90.0f, 260.0f, 14.0f, 0.55f, 0.7f, 0.3f, 6.0f, 0.5f };

/** The streaks of one brush: gradient noise across the stroke (one value per
        bristle) that drifts slowly along it, tabulated once per stroke. */
struct BristleTable
{
    static constexpr int acrossSamples = 128;
    static constexpr float alongStep = 24.0f;

    BristleTable (float bristles, float length, uint32_t seed)
        : alongSamples ((int) (length / alongStep) + 3), values ((size_t) acrossSamples * (size_t) alongSamples)
    {
        for (int j = 0; j < alongSamples; ++j)
            for (int i = 0; i < acrossSamples; ++i)
                values[(size_t) j * acrossSamples + (size_t) i] = texGradientNoise ((float) i / (float) (acrossSamples - 1) * 2.0f * bristles,
                                                                                    (float) j * alongStep * 0.02f,
                                                                                    0,
                                                                                    0,
                                                                                    seed);
    }

    float lookup (float across, float along) const noexcept
    {
        const float u = std::clamp ((across + 1.0f) * 0.5f, 0.0f, 1.0f) * (float) (acrossSamples - 1);
        const float v = std::clamp (along / alongStep, 0.0f, (float) (alongSamples - 2));
        const int i = std::min ((int) u, acrossSamples - 2), j = (int) v;
        const float tu = u - (float) i, tv = v - (float) j;
        const float* row0 = &values[(size_t) j * acrossSamples];
        const float* row1 = row0 + acrossSamples;
        return texLerp (texLerp (row0[i], row0[i + 1], tu), texLerp (row1[i], row1[i + 1], tu), tv);
    }

    int alongSamples;
    std::vector<float> values;
};

/** The ragged outline of one side of a stroke, tabulated along its length. */
struct EdgeTable
{
    static constexpr float step = 4.0f;

    EdgeTable (float length, uint32_t seed)
        : values ((size_t) (length / step) + 3)
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = texGradientNoise ((float) i * step * 0.015f, 5.0f, 0, 0, seed);
    }

    float lookup (float along) const noexcept
    {
        const float v = std::clamp (along / step, 0.0f, (float) values.size() - 2.0f);
        const int i = (int) v;
        return texLerp (values[(size_t) i], values[(size_t) i + 1], v - (float) i);
    }

    std::vector<float> values;
};

std::vector<StrokePoint> traceStroke (TexRandom& random, const TexPlane& directions, float length, int size)
{
    std::vector<StrokePoint> points;
    float x = random.range (0.0f, (float) size), y = random.range (0.0f, (float) size);
    const float step = 12.0f;
    float s = 0.0f;
    float angle = directions.sample (x, y, false) + random.nextGaussian() * 0.25f;

    points.push_back ({ x, y, 0.0f });

    while (s < length)
    {
        // Turn gently towards the local direction, as a hand follows the form.
        const float target = directions.sample (std::clamp (x, 0.0f, (float) size - 1.0f),
                                                std::clamp (y, 0.0f, (float) size - 1.0f),
                                                false);
        float delta = std::remainder (target - angle, 3.1415927f); // strokes have no preferred sense
        angle += 0.05f * delta;
        x += std::cos (angle) * step;
        y += std::sin (angle) * step;
        s += step;
        points.push_back ({ x, y, s });
    }

    return points;
}

void paintStroke (TexPlane& relief, const std::vector<StrokePoint>& path, float width, const StrokeStyle& style, uint32_t seed)
{
    const float half = width * 0.5f;
    const float length = path.back().s;
    float left = 1.0e9f, top = 1.0e9f, right = -1.0e9f, bottom = -1.0e9f;

    for (const auto& p : path)
    {
        left = std::min (left, p.x);
        right = std::max (right, p.x);
        top = std::min (top, p.y);
        bottom = std::max (bottom, p.y);
    }

    const int x0 = std::max (0, (int) (left - half - 2.0f)), x1 = std::min (relief.width - 1, (int) (right + half + 2.0f));
    const int y0 = std::max (0, (int) (top - half - 2.0f)), y1 = std::min (relief.height - 1, (int) (bottom + half + 2.0f));

    if (x0 > x1 || y0 > y1)
        return;

    // Nearest point of the path for every pixel of the stroke's box, segment by segment.
    const int boxWidth = x1 - x0 + 1, boxHeight = y1 - y0 + 1;
    std::vector<float> nearest ((size_t) boxWidth * (size_t) boxHeight, 1.0e9f);
    std::vector<float> across ((size_t) boxWidth * (size_t) boxHeight, 0.0f);
    std::vector<float> along ((size_t) boxWidth * (size_t) boxHeight, 0.0f);

    for (size_t k = 0; k + 1 < path.size(); ++k)
    {
        const StrokePoint& a = path[k];
        const StrokePoint& b = path[k + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float segmentLength = std::sqrt (dx * dx + dy * dy);
        const float ux = dx / segmentLength, uy = dy / segmentLength;
        const int sx0 = std::max (x0, (int) (std::min (a.x, b.x) - half - 1.0f));
        const int sx1 = std::min (x1, (int) (std::max (a.x, b.x) + half + 1.0f));
        const int sy0 = std::max (y0, (int) (std::min (a.y, b.y) - half - 1.0f));
        const int sy1 = std::min (y1, (int) (std::max (a.y, b.y) + half + 1.0f));

        for (int y = sy0; y <= sy1; ++y)
        {
            for (int x = sx0; x <= sx1; ++x)
            {
                const float px = (float) x - a.x, py = (float) y - a.y;
                const float projection = px * ux + py * uy;
                const float t = std::clamp (projection, 0.0f, segmentLength);
                const float ex = px - t * ux, ey = py - t * uy;
                const float d = ex * ex + ey * ey;
                const size_t i = (size_t) (y - y0) * (size_t) boxWidth + (size_t) (x - x0);

                if (d < nearest[i])
                {
                    nearest[i] = d;
                    across[i] = (ex * uy - ey * ux) / half; // signed, -1..1 inside
                    // Before the first point the arc length runs negative, so the
                    // stroke's start can be shaped like its end.
                    along[i] = k == 0 && projection < 0.0f ? projection : a.s + t;
                }
            }
        }
    }

    const BristleTable bristles (style.bristles, length, seed);
    const EdgeTable frayLeft (length, seed + 1), frayRight (length, seed + 2);

    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            const size_t i = (size_t) (y - y0) * (size_t) boxWidth + (size_t) (x - x0);
            const float a = across[i];
            const float u = along[i] / length;

            if (nearest[i] > half * half * 1.1f)
                continue;

            // Bristle streaks run along the stroke; its edge frays with them.
            const float streak = bristles.lookup (a, along[i]);
            const float fray = 1.0f - 0.08f * (1.0f + (a > 0.0f ? frayLeft : frayRight).lookup (along[i]));
            const float edge = 1.0f - texSmoothstep (fray - 0.08f, fray, std::abs (a));
            // The brush runs dry towards the end: the streaks break up into gaps.
            const float dryness = texSmoothstep (0.45f, 1.0f, u);
            const float holds = texSmoothstep (dryness * 0.9f - 0.2f, dryness * 0.9f, 0.5f + 0.5f * streak);
            // The brush lands with a rounded, slightly ragged front.
            const float landing = texSmoothstep (-half * 0.9f, half * 0.1f, along[i] - half * (1.0f - std::sqrt (std::max (0.0f, 1.0f - a * a))));
            const float coverage = edge * holds * landing;

            if (coverage <= 0.0f)
                continue;

            const float load = 1.0f - 0.55f * std::max (0.0f, u);
            const float ridge = style.edgeRidge * texSmoothstep (0.55f, 0.95f, std::abs (a));
            const float pile = style.endPile * std::exp (-std::pow ((u - 0.93f) * 14.0f, 2.0f));
            const float thickness = load * (style.body + ridge) + pile + style.streakDepth * streak;
            float& h = relief.at (x, y);
            h = texLerp (h, h * 0.45f + thickness, coverage);
        }
    }
}
} // namespace

TexPlane texMakePaintRelief (bool impasto, int number, int size)
{
    const StrokeStyle& style = impasto ? impastoStyle : gouacheStyle;
    const uint32_t seed = (impasto ? 5000u : 3000u) + (uint32_t) number * 97u;
    TexRandom random (seed * 0x2545f4914f6cdd1dULL);

    // A slowly turning field of stroke directions, as a painter follows forms.
    const TexPlane directions = texFractalPlane (size, size, 1.5f, 3, 0.5f, TexFractalKind::plain, seed, false, 3.1415927f * 1.4f);

    // The ground: canvas weave for oil, the grain of the board for gouache.
    TexPlane relief = texMakeSurface (impasto ? TexSurface::canvas : TexSurface::coldPress, size, size, false, seed);

    for (float& v : relief.pixels)
        v *= impasto ? 0.12f : 0.08f;

    const float scale = (float) size / 1024.0f;
    const float meanArea = 0.25f * (style.minWidth + style.maxWidth) * (style.minLength + style.maxLength) * scale * scale;
    const int strokes = (int) (style.coverage * (float) size * (float) size / meanArea);

    for (int i = 0; i < strokes; ++i)
    {
        const float width = random.range (style.minWidth, style.maxWidth) * scale;
        const float length = random.range (style.minLength, style.maxLength) * scale;
        const auto path = traceStroke (random, directions, length, size);
        paintStroke (relief, path, width, style, seed + (uint32_t) i * 13u);
    }

    texNormalise (relief, 0.002f, 0.998f);
    return relief;
}
