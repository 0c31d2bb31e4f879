/*
 * Treats a turned ellipse as a unit circle that has been scaled, turned and moved, and answers its
 * questions through that mapping. Going outward, it places rim points, corners and handles; going
 * inward, it turns a pixel into an elliptic distance, which weightAt makes into a soft weight for
 * hit tests, painting and masks. Both directions lean on cached terms, so the drawing operations
 * refresh these before anything else, while the const queries trust the caller to have done so.
 * Rims are drawn as short straight pieces, after a cheap test that the ellipse reaches the image
 * at all.
 */
#include "core/geometry/SxEllipse.h"

#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/base/SxRandom.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cmath>

namespace
{
// Finer steps than this only redraw the same pixels (a rim of 500000 pixels'
// radius would need it); the floor keeps the walk finite for absurd radii.
constexpr double smallestRimStep = 1.0e-5;

template <typename DrawPiece>
void walkRim (const SxEllipse& e, double step, DrawPiece&& drawPiece)
{
    // Raising the step before the starting point is computed keeps the first piece as long as the
    // others.
    step = std::max (step, smallestRimStep);
    const double twoPi = juce::MathConstants<double>::twoPi;

    // Starting one step before angle 0 makes the first piece end at angle 0, which closes the rim
    // whatever remainder the last step leaves.
    SxStrokePoint previous;
    e.pointAtAngle (previous, twoPi - step);

    for (double t = 0.0; t < twoPi; t += step)
    {
        SxStrokePoint point;
        e.pointAtAngle (point, t);
        drawPiece (previous, point);
        previous = point;
    }
}

// True when the ellipse's turned bounding rectangle reaches a width x height image;
// the rim's pieces never leave that rectangle.
bool reachesImage (const SxEllipse& e, int width, int height) noexcept
{
    // NaN corners fail the comparisons inside min and max, so these infinities survive and the
    // final test is false: such an ellipse is not drawn.
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;

    for (int i = 0; i < 4; ++i)
    {
        const auto corner = e.getCornerPoint (i);
        left = std::min (left, corner.x);
        right = std::max (right, corner.x);
        top = std::min (top, corner.y);
        bottom = std::max (bottom, corner.y);
    }

    return right >= -1.0f && bottom >= -1.0f && left <= (float) width + 1.0f && top <= (float) height + 1.0f;
}

// Gives the diagonal of the two radii, not the circumference. It is never shorter than the larger
// radius, so a step of n / rimLength moves a rim point by at most n pixels. Radii 300 and 400 give
// 500; a step of 5 / 500 = 0.01 then moves at most 4 pixels.
double rimLength (const SxEllipse& e) noexcept
{
    return std::sqrt ((double) e.radii.x * e.radii.x + (double) e.radii.y * e.radii.y);
}
} // namespace

//==============================================================================
SxEllipse::SxEllipse() noexcept
{
    // Unit radii match the default cached terms (inverse radii 1, no turn), so a fresh ellipse can
    // be used before updateCachedTerms.
    radii = pointAt (1.0, 1.0);
}

void SxEllipse::updateCachedTerms() noexcept
{
    cosAngle = std::cos (angle);
    sinAngle = std::sin (angle);
    cosMinusAngle = std::cos (-angle);
    sinMinusAngle = std::sin (-angle);
    // Radii are expected to be non-zero here; a 0 caches an infinite inverse, which toUnitFrame
    // passes on.
    invRadiusX = 1.0 / radii.x;
    invRadiusY = 1.0 / radii.y;
}

// Scales, turns, then moves; toUnitFrame must undo these in the opposite order. With radii (4, 2),
// a quarter turn and centre (10, 10), the unit point (1, 0) becomes (4, 0), then (0, 4), then (10,
// 14).
void SxEllipse::mapFromUnit (SxStrokePoint& point) const noexcept
{
    double ux = (double) point.x * radii.x;
    double uy = (double) point.y * radii.y;

    if (angle != 0.0)
    {
        const double tx = ux * cosMinusAngle + uy * sinMinusAngle;
        const double ty = uy * cosMinusAngle - ux * sinMinusAngle;
        ux = tx;
        uy = ty;
    }

    point.x = (float) (ux + center.x);
    point.y = (float) (uy + center.y);
}

std::pair<double, double> SxEllipse::toUnitFrame (const SxStrokePoint& point) const noexcept
{
    double dx = (double) point.x - center.x;
    double dy = (double) point.y - center.y;

    if (angle != 0.0)
    {
        const double tx = dx * cosAngle + dy * sinAngle;
        const double ty = dy * cosAngle - dx * sinAngle;
        dx = tx;
        dy = ty;
    }

    return { dx * invRadiusX, dy * invRadiusY };
}

void SxEllipse::mapToUnit (SxStrokePoint& point) const noexcept
{
    const auto [ux, uy] = toUnitFrame (point);
    point.x = (float) ux;
    point.y = (float) uy;
}

double SxEllipse::ellipticDistance (const SxStrokePoint& point) const noexcept
{
    const auto [ux, uy] = toUnitFrame (point);
    return std::sqrt (ux * ux + uy * uy);
}

double SxEllipse::weightAt (double d, bool invert) const noexcept
{
    // Requires inner below 1, as 1 - inner is the divisor. With inner 0.5, distance 0.6 gives e =
    // 0.2 and g = 0.104, so the inverted weight is 0.896.
    const double e = juce::jlimit (0.0, 1.0, (d - inner) / (1.0 - inner));
    const double g = e * e * (3.0 - 2.0 * e);
    return invert ? 1.0 - g : g;
}

bool SxEllipse::containsPoint (const SxStrokePoint& point) const noexcept
{
    // From the rim outward e is 1 and the inverted weight exactly 0, so inner has no say in what
    // counts as inside.
    return weightAt (ellipticDistance (point), true) > 0.0;
}

double SxEllipse::radiusAtAngle (double t) const noexcept
{
    // t is the parameter of the ellipse, not the direction seen from the centre: radii (4, 2) at t
    // = pi / 4 give the point (2.83, 1.41), which lies at about 27 degrees, and a distance of
    // 3.16.
    const double x = std::cos (t) * radii.x, y = std::sin (t) * radii.y;
    return std::sqrt (x * x + y * y);
}

void SxEllipse::pointAtAngle (SxStrokePoint& out, double t) const noexcept
{
    auto p = pointAt (std::cos (t), std::sin (t));
    mapFromUnit (p);
    // Copying just x and y keeps the pressure, orientation and tilt that out already holds.
    out.x = p.x;
    out.y = p.y;
}

SxStrokePoint SxEllipse::getCornerPoint (int index) const noexcept
{
    static constexpr float unitCorners[4][2] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
    jassert (index >= 0 && index < 4);
    // The assertion acts in debug builds; the clamp keeps the table read in range otherwise, so
    // index 7 gives corner 3.
    const int i = juce::jlimit (0, 3, index);
    auto p = pointAt (unitCorners[i][0], unitCorners[i][1]);
    mapFromUnit (p);
    return p;
}

SxStrokePoint SxEllipse::getHandlePoint (int index) const noexcept
{
    static constexpr float unitHandles[4][2] = { { 0, -1 }, { 1, 0 }, { 0, 1 }, { -1, 0 } };

    if (index < 0 || index > 3)
        return {};

    auto p = pointAt (unitHandles[index][0], unitHandles[index][1]);
    mapFromUnit (p);
    return p;
}

void SxEllipse::getBoundingBox (SxBounds& out) const noexcept
{
    // This box surrounds the turned rectangle, not the curve: a circle of radius 10 turned by 45
    // degrees gets corners about 14.1 from its centre.
    const SxStrokePoint corners[4] = { getCornerPoint (0), getCornerPoint (1), getCornerPoint (2), getCornerPoint (3) };
    out = integerBoxOf (corners, 4);
}

void SxEllipse::drawOutlineMask (SxImageAlphaByte& mask, bool erase)
{
    updateCachedTerms();
    const uint8_t value = erase ? 0 : 255;

    if (! reachesImage (*this, mask.width, mask.height))
        return;

    // Pieces are up to 30 pixels long. The cap of 0.5 radians takes over when the radii's diagonal
    // is below 60, so small rims still get 13 pieces.
    walkRim (*this, std::min (30.0 / rimLength (*this), 0.5), [&] (const SxStrokePoint& a, const SxStrokePoint& b)
             { mask.drawLine (a, b, value); });
}

void SxEllipse::drawOutline (SxImageRgbaBytes& image, bool erase)
{
    updateCachedTerms();
    const uint32_t colour = erase ? 0u : 0xffffffffu;

    if (! reachesImage (*this, image.width, image.height))
        return;

    walkRim (*this, 5.0 / rimLength (*this), [&] (const SxStrokePoint& a, const SxStrokePoint& b)
             { image.drawLine (a, b, colour); });
}

void SxEllipse::drawHandles (SxImageRgbaBytes& image, bool erase, int handleRadius, int crossSize, bool drawCentre)
{
    updateCachedTerms();
    const uint32_t colour = erase ? 0u : 0xffffffffu;
    const float cx = center.x, cy = center.y;

    if (crossSize > 0)
    {
        const auto c = (float) crossSize;
        image.drawLine (pointAt (cx, cy - c), pointAt (cx, cy + c), colour);
        image.drawLine (pointAt (cx - c, cy), pointAt (cx + c, cy), colour);
    }

    if (drawCentre)
    {
        // The larger disc must come first, or it would cover the inner one. Erasing uses the same
        // two radii and so clears the ring as well.
        image.fillCircle (center, (float) handleRadius + 1.0f, erase ? 0u : 0x000000ffu);
        image.fillCircle (center, (float) handleRadius, colour);
    }

    for (int i = 0; i < 4; ++i)
        image.fillCircle (getHandlePoint (i), (float) handleRadius, colour);
}

void SxEllipse::paintInto (SxImageRgbaBytes& image, uint32_t colour, bool invert)
{
    updateCachedTerms();

    if (image.isEmpty())
        return;

    const double colourAlpha = (double) (colour & 0xffu);
    const uint32_t rgb = colour & 0xffffff00u;

    for (int y = 0; y < image.height; ++y)
    {
        auto* row = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            const double w = weightAt (ellipticDistance (pointAt (x, y)), invert);
            // The weight scales the colour's own alpha, held in the low byte: alpha 128 at weight
            // 0.5 blends with 64. Results below 1 truncate to 0 and leave the pixel untouched.
            const auto a = (uint32_t) juce::jlimit (0, 255, truncCoordinate (colourAlpha * w));

            if (a != 0)
                blendPixelOver (row[x], rgb | a);
        }
    }
}

//==============================================================================
void rescaleEllipse (SxEllipse& ellipse, const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept
{
    // The cached inverse radii still belong to the old size afterwards; call updateCachedTerms
    // before measuring.
    rescalePoint (ellipse.center, newSize, oldSize, fitMode);
    rescalePoint (ellipse.radii, newSize, oldSize, fitMode);
}

void renderEllipseMask (SxEllipse& ellipse, SxImageAlphaByte& mask, bool invert, bool clip)
{
    ellipse.updateCachedTerms();

    if (mask.isEmpty())
        return;

    // Both ends are inclusive, hence the <= in the loops: a 640 x 480 mask spans 0..639 and
    // 0..479.
    SxPixelSpan span { 0, 0, mask.width - 1, mask.height - 1 };

    if (clip)
    {
        SxBounds box;
        ellipse.getBoundingBox (box);
        box.clipTo ({ 0.0f, 0.0f, (float) mask.width - 1.0f, (float) mask.height - 1.0f });
        span = pixelSpanOf (box, mask.width, mask.height);
    }

    // The dither draws from the calling thread's own generator: render workers never
    // share (and race on) one state.
    auto& random = callingThreadRandom();

    for (int y = span.y0; y <= span.y1; ++y)
    {
        auto* row = mask.getLinePointer (y);

        for (int x = span.x0; x <= span.x1; ++x)
        {
            const double weight = ellipse.weightAt (ellipse.ellipticDistance (pointAt (x, y)), invert);
            // The noise hides banding in the slow fall-off. Weight 0.5 is stored as 126 to 128,
            // full weight as 253 to 255 and zero weight as 0 or 1, so readers must not expect
            // exact extremes.
            const double dither = ((double) random.nextFloat() - 0.5) * 3.0;
            row[x] = (uint8_t) juce::jlimit (0, 255, truncCoordinate (weight * 255.0 + dither));
        }
    }
}
