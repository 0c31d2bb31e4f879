#include "ImageTestSupport.h"

#include "core/geometry/SxDrawing.h"
#include "core/geometry/SxRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace
{
constexpr auto* pt = &pointAt;

using PixelSet = std::set<std::pair<int, int>>;

// The non-zero pixels of an image or mask.
template <typename Image>
PixelSet nonZero (const Image& image)
{
    PixelSet result;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.getPixel (x, y) != 0)
                result.insert ({ x, y });
    return result;
}
} // namespace

TEST (SxDrawing, OnePixelLines)
{
    struct Case
    {
        SxStrokePoint from, to;
        PixelSet expected;
    };
    const Case cases[] = {
        { pt (0, 0), pt (3, 1), { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 1 } } },
        { pt (-5, 2), pt (5, 2), { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 2 } } },
        { pt (1, 0), pt (2, 3), { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 2, 3 } } },
        { pt (4.9f, 4.2f), pt (4.1f, 4.8f), { { 4, 4 } } },
        { pt (-3, -3), pt (-1, -8), {} },
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes image (8, 8);
        image.drawLine (c.from, c.to, 0xffffffffu);
        EXPECT_EQ (nonZero (image), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;

        // The mask line visits the very same pixels.
        SxImageAlphaByte mask (8, 8);
        mask.drawLine (c.from, c.to, 7);
        EXPECT_EQ (nonZero (mask), c.expected);
    }
}

TEST (SxDrawing, FarAndNotANumberCoordinatesStayInsideAndFinishQuickly)
{
    SxImageRgbaBytes image (16, 16);
    SxImageAlphaByte mask (16, 16);

    image.drawLine (pt (-1.0e30f, 5), pt (1.0e30f, 5), 0xffffffffu);
    image.drawLine (pt (NAN, 0), pt (3, NAN), 0xffffffffu);
    SxImageRgbaBytes::drawCircle (image, pt (8, 8), 1.0e9f, 0xffffffffu);
    image.fillCircle (pt (8, 8), NAN, 0xffffffffu);
    image.fillCircle (pt (1.0e9f, 8), 1.0e9f, 0xffffffffu); // beyond 2^24 pixels: not drawn
    image.fillCircle (pt (8, 8), 1.0e6f, 0xffffffffu);
    mask.drawThickLine (pt (-1.0e9f, -1.0e9f), pt (1.0e9f, 1.0e9f), 255, 5.0f);
    mask.drawThickLine (pt (0, 0), pt (15, 15), 255, 1.0e30f);
    mask.drawThickLine (pt (0, 0), pt (15, 3), 255, NAN);

    // The huge filled circle covers the whole image; so does the huge-width line.
    EXPECT_EQ (nonZero (image).size(), 256u);
    EXPECT_GT (nonZero (mask).size(), 200u);
}

TEST (SxDrawing, FillsAndClears)
{
    SxImageRgbaBytes image (6, 4);
    SxBounds box = SxBounds::empty();
    image.fillRect (box, 0x11223344u);
    EXPECT_EQ (box, (SxBounds { 0, 0, 5, 3 }));
    EXPECT_EQ (nonZero (image).size(), 24u);

    image.clearRect ({ 1, 1, 2, 2 });
    EXPECT_EQ (nonZero (image).size(), 20u);
    EXPECT_EQ (image.getPixel (2, 2), 0u);

    SxBounds partly { -3, 2, 100, 2.5f };
    image.fillRect (partly, 0xffu);
    EXPECT_EQ (partly, (SxBounds { 0, 2, 5, 2.5f }));
    EXPECT_EQ (image.getPixel (5, 2), 0xffu);
    EXPECT_EQ (image.getPixel (5, 3), 0x11223344u);

    image.clearRect ({ -50, -50, 500, 500 }); // beyond the image: limited to it
    image.clear();
    EXPECT_TRUE (nonZero (image).empty());

    SxImageAlphaByte mask (5, 5);
    mask.fillRect ({ 1, 1, 3.9f, 2 }, 9);
    EXPECT_EQ (nonZero (mask), (PixelSet { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 1, 2 }, { 2, 2 }, { 3, 2 } }));
    mask.fillRect ({ -10, -10, 1.0e9f, 1.0e9f }, 1);
    EXPECT_EQ (mask.getPixel (4, 4), 1);
}

TEST (SxDrawing, Circles)
{
    SxImageRgbaBytes dot (5, 5);
    SxImageRgbaBytes::drawCircle (dot, pt (2, 2), 0.0f, 0xffffffffu);
    EXPECT_EQ (nonZero (dot), (PixelSet { { 2, 2 } }));

    SxImageRgbaBytes ring (9, 9);
    SxImageRgbaBytes::drawCircle (ring, pt (4, 4), 3.0f, 0xffffffffu);
    const PixelSet expected { { 4, 7 }, { 4, 1 }, { 7, 4 }, { 1, 4 }, { 5, 7 }, { 3, 7 }, { 5, 1 }, { 3, 1 }, { 7, 5 }, { 1, 5 }, { 7, 3 }, { 1, 3 }, { 6, 6 }, { 2, 6 }, { 6, 2 }, { 2, 2 } };
    EXPECT_EQ (nonZero (ring), expected);

    // A circle across the border changes only pixels inside.
    SxImageRgbaBytes corner (4, 4);
    SxImageRgbaBytes::drawCircle (corner, pt (0, 0), 3.0f, 0xffffffffu);
    EXPECT_TRUE (nonZero (corner).count ({ 0, 3 }) == 1 && nonZero (corner).count ({ 3, 0 }) == 1);

    // A filled disc holds its outline and everything within.
    SxImageRgbaBytes disc (9, 9);
    disc.fillCircle (pt (4, 4), 3.0f, 0xffffffffu);
    const auto filled = nonZero (disc);
    for (const auto& p : expected)
        EXPECT_EQ (filled.count (p), 1u);
    EXPECT_EQ (filled.count ({ 4, 4 }), 1u);
    EXPECT_EQ (filled.count ({ 7, 7 }), 0u);
    EXPECT_EQ (filled.size(), 37u);
}

TEST (SxDrawing, ThickLines)
{
    SxImageAlphaByte thin (12, 12), one (12, 12);
    thin.drawLine (pt (1, 2), pt (9, 7), 200);
    one.drawThickLine (pt (1, 2), pt (9, 7), 200, 1.0f);
    EXPECT_EQ (nonZero (thin), nonZero (one));

    // Width 3 on a horizontal line grows toward smaller y: rows 5 and 4.
    SxImageAlphaByte mask (12, 12);
    mask.drawThickLine (pt (0, 5), pt (10, 5), 255, 3.0f);
    PixelSet expected;
    for (int x = 0; x <= 10; ++x)
    {
        expected.insert ({ x, 5 });
        expected.insert ({ x, 4 });
    }
    EXPECT_EQ (nonZero (mask), expected);

    // A wide diagonal line is symmetric about its axis and hard-edged.
    SxImageAlphaByte wide (40, 40);
    wide.drawThickLine (pt (5, 5), pt (34, 34), 99, 6.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_TRUE (wide.getPixel (x, y) == 0 || wide.getPixel (x, y) == 99);
    EXPECT_EQ (wide.getPixel (20, 20), 99);
    EXPECT_EQ (wide.getPixel (22, 18), 99);
    EXPECT_EQ (wide.getPixel (30, 10), 0);

    plotLinePixel (wide, 1, 0, 0, 255); // intensity 255 writes nothing
    plotLinePixel (wide, 1, -1, 0, 0); // outside: nothing
    EXPECT_EQ (wide.getPixel (0, 0), 0);
    plotLinePixel (wide, 1, 0, 0, 254);
    EXPECT_EQ (wide.getPixel (0, 0), 1);
}

TEST (SxDrawing, Rectangles)
{
    // A 10 x 10 square with a one-pixel outline, drawn through JUCE's renderer.
    SxImageRgbaBytes image (12, 12);
    SxImageRgbaBytes::drawRectangle (image, { 0, 0, 9, 9 }, makePixel (255, 0, 0, 255), makePixel (255, 255, 255, 255), 0.0f, 1.0f);
    EXPECT_EQ (image.getPixel (0, 0), makePixel (255, 255, 255, 255));
    EXPECT_EQ (image.getPixel (9, 5), makePixel (255, 255, 255, 255));
    EXPECT_EQ (image.getPixel (5, 5), makePixel (255, 0, 0, 255));
    EXPECT_EQ (image.getPixel (10, 5), 0u);
    EXPECT_EQ (image.getPixel (5, 10), 0u);

    SxImageAlphaByte mask (12, 12);
    SxImageAlphaByte::drawRectangle (mask, { 1, 1, 10, 10 }, 100, 200, 3.0f, 2.0f);
    EXPECT_EQ (mask.getPixel (5, 5), 100);
    EXPECT_EQ (mask.getPixel (5, 1), 200);
    EXPECT_LT (mask.getPixel (1, 1), 200); // the rounded corner is cut
    EXPECT_EQ (mask.getPixel (11, 11), 0);

    SxImageRgbaBytes::drawRectangle (image, { NAN, 0, 1.0e30f, 5 }, 0xffu, 0xffu, 2.0f, 1.0f); // nothing breaks
    SxImageAlphaByte::drawRectangle (mask, { -1.0e9f, -1.0e9f, 1.0e9f, 1.0e9f }, 7, 7, 0.0f, 3.0f);
    EXPECT_EQ (mask.getPixel (6, 6), 7);
}
