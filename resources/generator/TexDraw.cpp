/*
 * Draws soft marks by building everything from one primitive, the segment: a dot is a segment of
 * no length, and a fibre is a chain of short ones. Each segment visits the pixels of its bounding
 * box, turns their distance from the line into a weight and blends through applyStamp. Wrapping is
 * handled in the box walk, so the shapes need no seam code.
 */
#include "TexDraw.h"

#include <algorithm>
#include <cmath>

// The remainder keeps the sign of i, so negative results are lifted by n: -3 in a width of 10
// becomes 7. n must be above 0.
static int wrapCoordinate (int i, int n) noexcept
{
    const int m = i % n;
    return m < 0 ? m + n : m;
}

static void applyStamp (float& pixel, float value, float weight, TexStamp mode) noexcept
{
    switch (mode)
    {
        case TexStamp::add:
            pixel += value * weight;
            break;
        case TexStamp::lighten:
            pixel = std::max (pixel, value * weight);
            break;
        case TexStamp::cover:
            pixel += (value - pixel) * weight;
            break;
    }
}

// Calls body (pixel, px, py) for every pixel whose centre lies in the box; the box is
// in unwrapped coordinates, pixels outside the plane wrap or are skipped.
template <typename Body>
static void forEachPixelInBox (TexPlane& plane, float left, float top, float right, float bottom, bool wrap, Body&& body)
{
    int x0 = (int) std::floor (left), x1 = (int) std::ceil (right);
    int y0 = (int) std::floor (top), y1 = (int) std::ceil (bottom);

    if (! wrap)
    {
        x0 = std::max (x0, 0);
        y0 = std::max (y0, 0);
        x1 = std::min (x1, plane.width - 1);
        y1 = std::min (y1, plane.height - 1);
    }
    else
    {
        // A mark never needs more than one lap around the plane.
        x1 = std::min (x1, x0 + plane.width - 1);
        // Without this limit a large mark would visit the same pixel twice, and TexStamp::add
        // would count it twice.
        y1 = std::min (y1, y0 + plane.height - 1);
    }

    for (int py = y0; py <= y1; ++py)
    {
        const int ty = wrap ? wrapCoordinate (py, plane.height) : py;

        for (int px = x0; px <= x1; ++px)
        {
            const int tx = wrap ? wrapCoordinate (px, plane.width) : px;
            // The body gets the unwrapped position, so distances stay right across the seam: in a
            // plane 1024 wide, px = 1026 changes column 2 but is measured as 1026.
            body (plane.at (tx, ty), (float) px, (float) py);
        }
    }
}

void texDrawSegment (TexPlane& plane, float x0, float y0, float x1, float y1, float halfWidth, float value, TexStamp mode, bool wrap)
{
    if (halfWidth <= 0.0f)
        return;

    const float reach = halfWidth + 1.0f;
    const float dx = x1 - x0, dy = y1 - y0;
    const float lengthSquared = dx * dx + dy * dy;
    const float inverseWidthSquared = 1.0f / (halfWidth * halfWidth);

    forEachPixelInBox (plane, std::min (x0, x1) - reach, std::min (y0, y1) - reach, std::max (x0, x1) + reach, std::max (y0, y1) + reach, wrap, [&] (float& pixel, float px, float py)
                       {
                           // t is the nearest point along the segment; clamping it gives round
                           // ends. With no length t stays 0, which makes the dot.
                           float t = lengthSquared > 0.0f ? ((px - x0) * dx + (py - y0) * dy) / lengthSquared : 0.0f;
                           t = texClamp01 (t);
                           const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
                           const float q = (ex * ex + ey * ey) * inverseWidthSquared;

                           // The weight falls smoothly from 1 on the line to 0 at the half width;
                           // halfway out q is 0.25 and the weight 0.5625.
                           if (q < 1.0f)
                               applyStamp (pixel, value, (1.0f - q) * (1.0f - q), mode); });
}

void texDrawDot (TexPlane& plane, float cx, float cy, float radius, float value, TexStamp mode, bool wrap)
{
    texDrawSegment (plane, cx, cy, cx, cy, radius, value, mode, wrap);
}

void texDrawFibre (TexPlane& plane, TexRandom& random, float x, float y, const TexFibre& fibre, TexStamp mode, bool wrap)
{
    const float step = std::max (1.5f, fibre.halfWidth * 2.0f);
    const int steps = std::max (1, (int) (fibre.length / step));
    float angle = random.range (0.0f, 6.2831853f);
    float turn = 0.0f;

    for (int i = 0; i < steps; ++i)
    {
        // The old turn fades by a fifth per step, so the bend changes gradually and stays within
        // five times curl.
        turn = turn * 0.8f + random.range (-fibre.curl, fibre.curl);
        angle += turn;
        const float nx = x + std::cos (angle) * step;
        const float ny = y + std::sin (angle) * step;

        // Thinner and fainter towards both ends, as a real fibre tapers.
        const float along = ((float) i + 0.5f) / (float) steps;
        const float taper = std::sqrt (std::max (0.0f, 1.0f - std::pow (2.0f * along - 1.0f, 4.0f)));
        texDrawSegment (plane, x, y, nx, ny, fibre.halfWidth * (0.4f + 0.6f * taper), fibre.value * (0.3f + 0.7f * taper), mode, wrap);
        x = nx;
        y = ny;
    }
}

void texScatterFibres (TexPlane& plane, TexRandom& random, int count, const TexFibre& fibre, TexStamp mode, bool wrap)
{
    for (int i = 0; i < count; ++i)
    {
        // A fresh copy each time, as scaling the template itself would compound from fibre to
        // fibre. The order of the random draws matters too: changing it alters every later fibre
        // for the same seed.
        TexFibre f = fibre;
        f.length *= random.range (0.5f, 1.5f);
        f.halfWidth *= random.range (0.7f, 1.3f);
        f.value *= random.range (0.6f, 1.0f);
        const float x = random.range (0.0f, (float) plane.width);
        const float y = random.range (0.0f, (float) plane.height);
        texDrawFibre (plane, random, x, y, f, mode, wrap);
    }
}
