// The selective mask's pictures against references worked from the rules: hard dabs mark
// where a tip byte is above 24 with the tip's corner at trunc (p - size / 2), the soft
// dabs colour a clear overlay green or red at alpha 127 where the tip is full, and the
// curve overlay tints the picture blue (alpha 165) through the filled curves.

#include "masks/selective/SelectiveMaskRender.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
SxStrokePoint pt (float x, float y) { return { x, y }; }

/** A brush whose tip is the given bytes, row by row. */
class FixedTipBrush : public SxBrush
{
public:
    FixedTipBrush (int w, int h, std::vector<uint8_t> bytes)
        : SxBrush ((float) w, 0.0f, 1.0f), tipWidth (w), tipHeight (h), values (std::move (bytes)) {}

    void buildTip() override
    {
        tip = std::make_unique<SxImageAlphaByte> (tipWidth, tipHeight);
        std::memcpy (tip->pixels, values.data(), values.size());
    }

private:
    int tipWidth, tipHeight;
    std::vector<uint8_t> values;
};

SxBezierCurve square (float left, float top, float right, float bottom, bool positive = true)
{
    SxBezierCurve curve;
    curve.closed = true;
    curve.positivePath = positive;
    for (const auto& [x, y] : { std::pair { left, top }, { right, top }, { right, bottom }, { left, bottom } })
        curve.nodes.push_back (SxBezierNode::at (x, y));
    return curve;
}

SxStroke stroke (std::vector<SxStrokePoint> points, float diameter, int style)
{
    SxStroke s (std::move (points), 0xFFFFFFFFu, 1.0f);
    s.mDiameter = diameter;
    s.strokeStyle = style;
    return s;
}

int countAtLeast (const SxImageAlphaByte& mask, int value)
{
    int n = 0;
    for (int i = 0; i < mask.width * mask.height; ++i)
        n += mask.pixels[i] >= value ? 1 : 0;
    return n;
}

bool allZero (const SxImageRgbaBytes& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.getPixel (x, y) != 0)
                return false;
    return true;
}

/** The packed pixel (alpha lowest, then red, green, blue) as four bytes. */
struct Bytes
{
    int a, r, g, b;
};

Bytes bytesOf (uint32_t packed)
{
    return { (int) (packed & 0xffu), (int) ((packed >> 8) & 0xffu), (int) ((packed >> 16) & 0xffu), (int) (packed >> 24) };
}
} // namespace

//==============================================================================
TEST (SelectiveMaskStamp, ATipByteAbove24MarksAndTheTipCornerIsTruncatedTowardZero)
{
    // A 5 x 1 tip: 24 does not mark, 25 does, and so do the larger bytes.
    FixedTipBrush brush (5, 1, { 24, 25, 0, 255, 24 });
    SxImageAlphaByte mask (12, 3);

    // Corner trunc (6.7 - 2.5) = 4, row trunc (1.2 - 0.5) = 0.
    stampHardDab (mask, pt (6.7f, 1.2f), 200, brush);
    const uint8_t expected[12] = { 0, 0, 0, 0, 0, 200, 0, 200, 0, 0, 0, 0 };
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ (mask.getPixel (x, 0), expected[x]) << x;
    EXPECT_EQ (countAtLeast (mask, 1), 2);

    // Stamped, not added: another value replaces the marked bytes, the 24s stay untouched.
    mask.setPixel (7, 4, 0);
    stampHardDab (mask, pt (6.7f, 1.2f), 128, brush);
    EXPECT_EQ (mask.getPixel (4, 0), 7);
    EXPECT_EQ (mask.getPixel (5, 0), 128);
    EXPECT_EQ (mask.getPixel (7, 0), 128);
}

TEST (SelectiveMaskStamp, ADabAtTheOriginMarksOnlyTheQuarterInsideTheMask)
{
    // A full 5 x 5 tip at (0, 0): the corner is trunc (-2.5) = -2, so columns and rows
    // 0..2 of the mask are covered (a floor would give 0..1).
    FixedTipBrush brush (5, 5, std::vector<uint8_t> (25, 255));
    SxImageAlphaByte mask (8, 8);
    stampHardDab (mask, pt (0.0f, 0.0f), 255, brush);

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ (mask.getPixel (x, y), x <= 2 && y <= 2 ? 255 : 0) << x << "," << y;

    // Points off the mask or not finite mark nothing.
    SxImageAlphaByte other (8, 8);
    for (const auto& p : { pt (-3.0f, 4.0f), pt (4.0f, 11.0f), pt (1.0e30f, 0.0f), pt (std::nanf (""), 2.0f), pt (2.0f, std::numeric_limits<float>::infinity()) })
        stampHardDab (other, p, 255, brush);
    EXPECT_EQ (countAtLeast (other, 1), 0);
}

TEST (SelectiveMaskMark, AKeepMarkIsGreenAt127AndADropMarkRedOverAClearOverlay)
{
    SelectiveMaskLayers layers;
    layers.ensureStrokeImages (40, 30);
    SelectiveMaskBrushes brushes;
    brushes.match (9.6f);
    ASSERT_EQ (brushes.soft->diameter, 9.0f); // the diameter as a whole number
    ASSERT_EQ (brushes.hard->diameter, 9.0f);
    EXPECT_EQ (brushes.soft->softness, 0.65f);
    EXPECT_EQ (brushes.hard->softness, 0.05f);

    paintSelectiveMaskMark (layers, brushes, pt (10.0f, 10.0f), false);
    paintSelectiveMaskMark (layers, brushes, pt (30.0f, 20.0f), true);

    // Where the soft tip is full (byte 255) a clear pixel takes the colour with alpha
    // round (127 x 255 / 255) = 127, as the source-over of a clear pixel gives.
    const auto* softTip = brushes.soft->getScaledTip (1.0f);
    ASSERT_EQ (softTip->getPixel (4, 4), 255);
    const auto keep = bytesOf (layers.strokeOverlay->getPixel (10, 10));
    EXPECT_EQ (keep.a, 127);
    EXPECT_EQ (keep.r, 0);
    EXPECT_EQ (keep.g, 255);
    EXPECT_EQ (keep.b, 0);
    const auto drop = bytesOf (layers.strokeOverlay->getPixel (30, 20));
    EXPECT_EQ (drop.a, 127);
    EXPECT_EQ (drop.r, 255);
    EXPECT_EQ (drop.g, 0);
    EXPECT_EQ (drop.b, 0);

    EXPECT_EQ (layers.strokeMask->getPixel (10, 10), keepMarkValue);
    EXPECT_EQ (layers.strokeMask->getPixel (30, 20), dropMarkValue);
    EXPECT_EQ (keepMarkValue, 255);
    EXPECT_EQ (dropMarkValue, 128);
    EXPECT_EQ (layers.strokeMask->getPixel (20, 15), 0);
    EXPECT_EQ (layers.strokeOverlay->getPixel (20, 15), 0u);
}

TEST (SelectiveMaskStrokes, StrokesAreStampedAgainWhileTheOverlayDarkensAndBadDiametersAreSkipped)
{
    SelectMaskData data;
    data.strokes.push_back (stroke ({ pt (8.0f, 8.0f), pt (12.0f, 8.0f) }, 6.0f, 0));
    SelectiveMaskLayers layers;
    SelectiveMaskBrushes brushes;

    rerenderSelectiveMaskStrokes (data, 30, 20, layers, brushes);
    ASSERT_NE (layers.strokeMask, nullptr);
    ASSERT_FALSE (layers.strokeOverlayImage.isNull());
    const SxImageAlphaByte once (*layers.strokeMask);
    const int alphaOnce = bytesOf (layers.strokeOverlay->getPixel (10, 8)).a;
    EXPECT_EQ (layers.strokeMask->getPixel (10, 8), 255);

    rerenderSelectiveMaskStrokes (data, 30, 20, layers, brushes);
    EXPECT_EQ (std::memcmp (once.pixels, layers.strokeMask->pixels, 600), 0);
    EXPECT_GT (bytesOf (layers.strokeOverlay->getPixel (10, 8)).a, alphaOnce);

    // For a picture of another size both stroke pictures are made anew at that size.
    rerenderSelectiveMaskStrokes (data, 40, 10, layers, brushes);
    EXPECT_EQ (layers.strokeMask->width, 40);
    EXPECT_EQ (layers.strokeMask->height, 10);
    EXPECT_EQ (layers.strokeOverlay->width, 40);
    EXPECT_EQ (layers.strokeMask->getPixel (10, 8), 255);

    // Diameters that are negative or not finite mark nothing; 0 is a one-pixel tip.
    for (float diameter : { -3.0f, -1.0f, -6.0f, -0.5f, std::nanf (""), std::numeric_limits<float>::infinity(), -1.0e30f })
    {
        SelectMaskData bad;
        bad.strokes.push_back (stroke ({ pt (8.0f, 8.0f) }, diameter, 0));
        SelectiveMaskLayers fresh;
        rerenderSelectiveMaskStrokes (bad, 30, 20, fresh, brushes);
        EXPECT_EQ (countAtLeast (*fresh.strokeMask, 1), 0) << diameter;
        EXPECT_TRUE (allZero (*fresh.strokeOverlay)) << diameter;
    }
}

TEST (SelectiveMaskStrokes, WithoutStrokesTheCurvesAreFilledIntoTheStrokeMask)
{
    SelectMaskData data;
    data.curves.push_back (square (2.0f, 2.0f, 12.0f, 12.0f));
    SelectiveMaskLayers layers;
    SelectiveMaskBrushes brushes;
    rerenderSelectiveMaskStrokes (data, 20, 20, layers, brushes);
    EXPECT_EQ (layers.strokeMask->getPixel (7, 7), 255);
    EXPECT_EQ (layers.strokeMask->getPixel (15, 15), 0);

    // With one stroke (far away) the curves stay out of the stroke mask.
    data.strokes.push_back (stroke ({ pt (17.0f, 17.0f) }, 3.0f, 1));
    SelectiveMaskLayers other;
    rerenderSelectiveMaskStrokes (data, 20, 20, other, brushes);
    EXPECT_EQ (other.strokeMask->getPixel (7, 7), 0);
    EXPECT_EQ (other.strokeMask->getPixel (17, 17), 128);
}

TEST (SelectiveMaskRender, TheCurveOverlayIsThePictureTintedBlueThroughTheFilledCurves)
{
    SxImageRgbaBytes picture (24, 16);
    const uint8_t grey[4] = { 255, 100, 120, 140 }; // A, R, G, B in memory
    uint32_t greyPixel;
    std::memcpy (&greyPixel, grey, 4);
    picture.fill (greyPixel);

    SelectMaskData data;
    data.curves.push_back (square (1.0f, 1.0f, 20.0f, 14.0f));
    data.curves.push_back (square (5.0f, 5.0f, 9.0f, 10.0f, false)); // a hole
    SelectiveMaskLayers layers;
    SelectiveMaskBrushes brushes;
    renderSelectiveMask (data, picture, false, layers, brushes);

    ASSERT_NE (layers.curveMask, nullptr);
    EXPECT_EQ (layers.curveMask->getPixel (15, 8), 255);
    EXPECT_EQ (layers.curveMask->getPixel (7, 7), 0);
    EXPECT_EQ (layers.curveMask->getPixel (22, 8), 0);
    EXPECT_EQ (layers.strokeMask, nullptr); // strokes were not asked for
    ASSERT_FALSE (layers.curveOverlayImage.isNull());

    // fillColourThroughMask of blue at alpha 165 through byte 255 over the opaque grey:
    // f = int (165 / 255 x 255), h = (255 - f) x 255 + 128, h = (h + (h >> 8)) >> 8,
    // alpha f + h, channel int ((f x colour + h x pixel) / (f + h)).
    const int f = (int) (165.0f / 255.0f * 255.0f);
    int h = (255 - f) * 255 + 128;
    h = (h + (h >> 8)) >> 8;
    const auto channel = [&] (int colour, int pixel)
    { return (int) ((float) (f * colour + h * pixel) / (float) (f + h)); };
    const auto tinted = bytesOf (layers.curveOverlay->getPixel (15, 8));
    EXPECT_EQ (tinted.a, std::min (f + h, 255));
    EXPECT_EQ (tinted.r, channel (0, 100));
    EXPECT_EQ (tinted.g, channel (0, 120));
    EXPECT_EQ (tinted.b, channel (255, 140));
    EXPECT_EQ (layers.curveOverlay->getPixel (7, 7), greyPixel); // in the hole
    EXPECT_EQ (layers.curveOverlay->getPixel (22, 8), greyPixel);

    // With strokes asked for and none drawn, the curves land in the stroke mask as well.
    renderSelectiveMask (data, picture, true, layers, brushes);
    ASSERT_NE (layers.strokeMask, nullptr);
    EXPECT_EQ (layers.strokeMask->getPixel (15, 8), 255);
    EXPECT_EQ (layers.strokeMask->getPixel (7, 7), 0);
}

TEST (SelectiveMaskRender, AMarkBoxIsClippedToThePictureAndRepaintsTwoPixelsOutside)
{
    const auto box = selectiveMaskMarkBox (pt (0.0f, 0.0f), 30.0f, 100, 80);
    EXPECT_EQ (box.left, 0.0f);
    EXPECT_EQ (box.top, 0.0f);
    EXPECT_EQ (box.right, 15.0f);
    EXPECT_EQ (box.bottom, 15.0f);
    const auto inside = selectiveMaskMarkBox (pt (50.0f, 40.0f), 30.0f, 100, 80);
    EXPECT_EQ (inside.left, 35.0f);
    EXPECT_EQ (inside.bottom, 55.0f);

    // The box (0, 0, 15, 15) at zoom 1 with the picture at view (10, 10).
    EXPECT_EQ (selectiveMaskRepaintArea ({ 10.0f, 10.0f, 25.0f, 25.0f }), juce::Rectangle<int> (8, 8, 20, 20));
}
