/*
 * Checks the pixel arithmetic behind compositing, masks, blends, alpha changes and format
 * conversion on 32-bit images and 8-bit masks. Flat one-pixel or small images give results that
 * can be worked out by hand, down to the truncation, while noise images are compared with an
 * untouched copy or with the result of a related call. The operations change their destination in
 * place, so where a test chains calls, each expectation depends on the calls before it. A pixel
 * keeps alpha in its low byte, makePixel takes alpha, red, green and blue in that order, and boxes
 * include all four of their edges.
 */
#include "ImageTestSupport.h"

#include "core/geometry/SxCompositing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
SxImageRgbaBytes solid (int w, int h, uint32_t pixel)
{
    SxImageRgbaBytes image (w, h);
    image.fill (pixel);
    return image;
}

SxImageAlphaByte solidMask (int w, int h, uint8_t value)
{
    SxImageAlphaByte mask (w, h);
    // Relies on the mask rows lying back to back without padding, so w * h bytes cover every row.
    std::fill (mask.pixels, mask.pixels + w * h, value);
    return mask;
}

// Compares only pixels outside the box, edges counting as inside, and walks the size of a, so b
// must be at least as large. It says nothing about what happened within the box; callers check
// that separately.
bool sameAsOutside (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b, const SxBounds& box)
{
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (! (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
                && a.getPixel (x, y) != b.getPixel (x, y))
                return false;

    return true;
}
} // namespace

TEST (SxCompositing, Div255RoundsToNearest)
{
    // 255 * 255 is the largest product of two bytes, so the loop covers every value such a product
    // can take. No tie can occur: v / 255 ending in one half would need 2v to be an odd multiple
    // of 255, which is odd. The way lround breaks ties therefore doesn't matter.
    for (uint32_t v = 0; v <= 255 * 255; ++v)
        ASSERT_EQ (div255 (v), (uint32_t) std::lround ((double) v / 255.0)) << v;
}

TEST (SxCompositing, OverStepNumbers)
{
    // Half-transparent R 200 onto opaque black: d' = 127, outA = 255, R = trunc (25600 / 255) = 100.
    auto dst = solid (1, 1, makePixel (255, 0, 0, 0));
    compositeOver (dst, solid (1, 1, makePixel (128, 200, 0, 0)));
    EXPECT_EQ (dst.getPixel (0, 0), makePixel (255, 100, 0, 0));

    // Onto transparent: the source alpha stays and so does the colour.
    auto clear = solid (1, 1, 0);
    // With nothing underneath, outA is 128 and red is 200 * 128 / 128 = 200. A premultiplied
    // result would hold 100 here instead.
    compositeOver (clear, solid (1, 1, makePixel (128, 200, 10, 255)));
    EXPECT_EQ (clear.getPixel (0, 0), makePixel (128, 200, 10, 255));

    // Fully transparent sources leave the destination; opaque ones replace it bit for bit.
    auto noise = makeNoiseImage (8, 8, 3);
    const auto before = noise.getPixel (2, 2);
    compositeOver (noise, solid (8, 8, makePixel (0, 1, 2, 3)));
    EXPECT_EQ (noise.getPixel (2, 2), before);
    compositeOver (noise, solid (8, 8, makePixel (255, 1, 2, 3)));
    EXPECT_EQ (noise.getPixel (2, 2), makePixel (255, 1, 2, 3));
}

TEST (SxCompositing, OpacityVariantMatchesPlainOverAtOneAndDoesNothingAtZero)
{
    const auto src = makeNoiseImage (32, 16, 5);
    const auto base = makeNoiseImage (32, 16, 6);

    // Each variant needs its own copy of base because compositing overwrites its destination.
    SxImageRgbaBytes plain (base), full (base), none (base);
    compositeOver (plain, src);
    compositeOverWithOpacity (full, src, 1.0f);
    compositeOverWithOpacity (none, src, 0.0f);

    EXPECT_TRUE (full.isEqualTo (plain));
    EXPECT_TRUE (none.isEqualTo (base));
}

TEST (SxCompositing, BoxLimitsTheRowsAndColumns)
{
    const auto src = makeNoiseImage (20, 20, 7);
    const auto base = makeNoiseImage (20, 20, 8);
    SxImageRgbaBytes dst (base);
    const SxBounds box { 3.5f, 4.0f, 9.9f, 12.0f }; // columns 3..9, rows 4..12

    compositeOver (dst, src, &box);

    // This check alone would also pass if nothing had been drawn, so the two extreme corners of
    // the box are then compared with a composite made without a box. They show that the first and
    // last row and column are included.
    EXPECT_TRUE (sameAsOutside (dst, base, { 3, 4, 9, 12 }));
    SxImageRgbaBytes whole (base);
    compositeOver (whole, src);
    EXPECT_EQ (dst.getPixel (3, 4), whole.getPixel (3, 4));
    EXPECT_EQ (dst.getPixel (9, 12), whole.getPixel (9, 12));
}

TEST (SxCompositing, BoxesAndSizesBeyondTheImagesStayInside)
{
    // Caller mistakes (a box larger than the images, a smaller source, NaN edges) touch
    // only the pixels every image holds; ASan watches the rest.
    const auto base = makeNoiseImage (10, 10, 9);
    const auto small = solid (4, 3, makePixel (255, 9, 9, 9));
    const auto mask = solidMask (2, 2, 255);
    const SxBounds huge { -100.0f, -100.0f, 1.0e9f, 1.0e9f };
    const SxBounds nanBox { NAN, 0.0f, 5.0f, 5.0f };

    SxImageRgbaBytes dst (base);
    compositeOver (dst, small, &huge);
    // The source is 4 x 3, so (3, 2) is the last pixel it can supply, however far the box reaches.
    EXPECT_EQ (dst.getPixel (3, 2), small.getPixel (3, 2));
    EXPECT_TRUE (sameAsOutside (dst, base, { 0, 0, 3, 2 }));

    SxImageRgbaBytes untouched (base);
    // A NaN edge makes the box select no pixels at all, rather than being read as 0 or as
    // unlimited.
    compositeOverWithOpacity (untouched, small, 0.5f, &nanBox);
    EXPECT_TRUE (untouched.isEqualTo (base));

    compositeOverMasked (dst, small, mask, &huge);
    compositePremultipliedOver (dst, small, &huge);
    compositeOntoOther (dst, small, 0.5f, &huge);
    fillColourThroughMask (dst, 0xffffffffu, mask);
    // The two mask columns land on -5 and -4 and its rows start at 1000000000, so no mask pixel
    // meets the image.
    dst.fillColourThroughMaskAt (0xffffffffu, mask, -5, 1000000000, &huge);
    dst.blendWith (small, 0.5f, &huge);
    dst.multiplyAlphaBy (small, &huge);
    dst.fadeAlpha (0.5f, &huge);
    // Pixel (9, 9) lies beyond the 4 x 3 source and the 2 x 2 mask, so of all the calls above only
    // fadeAlpha reaches it. Its colour stays and its alpha is halved with truncation: 201 would
    // become 100.
    EXPECT_EQ (dst.getPixel (9, 9), (base.getPixel (9, 9) & 0xffffff00u) | (pixelAlpha (base.getPixel (9, 9)) / 2));
}

TEST (SxCompositing, MaskedFamily)
{
    const auto src = solid (1, 1, makePixel (255, 200, 0, 0));
    auto dst = solid (1, 1, makePixel (255, 0, 0, 0));

    // w = 128: f = 255, R = trunc (200 * 128 / 255 + 0.5) = 100.
    compositeOverMasked (dst, src, solidMask (1, 1, 128));
    EXPECT_EQ (dst.getPixel (0, 0), makePixel (255, 100, 0, 0));

    auto inverse = solid (1, 1, makePixel (255, 0, 0, 0));
    // The weight is 255 - 127 = 128, the same as in the plain masked case, so the same pixel must
    // come out.
    compositeOverInverseMasked (inverse, src, solidMask (1, 1, 127));
    EXPECT_EQ (inverse.getPixel (0, 0), makePixel (255, 100, 0, 0));

    // A zero weight leaves the pixel; a full one over transparent copies the source.
    auto clear = solid (1, 1, 0);
    compositeOverMasked (clear, src, solidMask (1, 1, 0));
    EXPECT_EQ (clear.getPixel (0, 0), 0u);
    compositeOverMasked (clear, src, solidMask (1, 1, 255));
    EXPECT_EQ (clear.getPixel (0, 0), src.getPixel (0, 0));

    // The opacity variant clips its box to the source: a 2 x 2 source touches 2 x 2.
    auto big = solid (4, 4, 0);
    compositeOverMaskedWithOpacity (big, solid (2, 2, makePixel (255, 50, 60, 70)), solidMask (4, 4, 255), 1.0f);
    EXPECT_EQ (big.getPixel (1, 1), makePixel (255, 50, 60, 70));
    EXPECT_EQ (big.getPixel (2, 2), 0u);
}

TEST (SxCompositing, ColourThroughMasks)
{
    auto dst = solid (4, 4, makePixel (255, 0, 0, 0));
    fillColourThroughMask (dst, makePixel (255, 10, 20, 30), solidMask (4, 4, 255));
    EXPECT_EQ (dst.getPixel (0, 0), makePixel (255, 10, 20, 30));

    // Offsets: mask pixel (mx, my) lands on (mx + 2, my - 1); the rest is skipped.
    auto shifted = solid (4, 4, 0);
    shifted.fillColourThroughMaskAt (makePixel (255, 1, 2, 3), solidMask (4, 4, 255), 2, -1);
    // Pixel (2, 0) comes from mask pixel (0, 1) and (3, 2) from (1, 3). Column 1 would need mask
    // column -1 and row 3 would need mask row 4, so both stay clear.
    EXPECT_EQ (shifted.getPixel (2, 0), makePixel (255, 1, 2, 3));
    EXPECT_EQ (shifted.getPixel (3, 2), makePixel (255, 1, 2, 3));
    EXPECT_EQ (shifted.getPixel (1, 0), 0u);
    EXPECT_EQ (shifted.getPixel (3, 3), 0u);

    auto inverse = solid (2, 1, 0);
    SxImageAlphaByte mask (2, 1);
    // Only the first byte is set; the second must still be 0 from construction, which the inverse
    // fill turns into full weight.
    mask.pixels[0] = 255;
    inverse.fillColourThroughInverseMask (makePixel (255, 5, 5, 5), mask);
    EXPECT_EQ (inverse.getPixel (0, 0), 0u);
    EXPECT_EQ (inverse.getPixel (1, 0), makePixel (255, 5, 5, 5));
}

TEST (SxCompositing, FlattenOntoWhite)
{
    SxImageRgbaBytes image (3, 1);
    // setPixel takes the pixel value first and then x and y, unlike getPixel, so this writes value
    // 0 at (0, 0).
    image.setPixel (0, 0, 0);
    image.setPixel (makePixel (128, 255, 0, 0), 1, 0);
    image.setPixel (makePixel (255, 1, 2, 3), 2, 0);

    image.flattenOntoColour (0xffffffffu);

    EXPECT_EQ (image.getPixel (0, 0), 0xffffffffu);
    // Red is (255 * 128 + 255 * 127) / 255 = 255, while green and blue get only white's share, 255
    // * 127 / 255 = 127.
    EXPECT_EQ (image.getPixel (1, 0), makePixel (255, 255, 127, 127));
    EXPECT_EQ (image.getPixel (2, 0), makePixel (255, 1, 2, 3));
}

TEST (SxCompositing, CompositeOntoOtherPutsTheImageOverTheOther)
{
    const auto other = solid (2, 1, makePixel (255, 0, 0, 0));
    SxImageRgbaBytes image (2, 1);
    image.setPixel (makePixel (128, 200, 0, 0), 0, 0);
    image.setPixel (0, 1, 0);

    // The image is both the upper layer and the place the result goes. With the layers swapped,
    // the opaque black of other would hide the red and pixel 0 would be plain black.
    compositeOntoOther (image, other, 1.0f);

    EXPECT_EQ (image.getPixel (0, 0), makePixel (255, 100, 0, 0));
    EXPECT_EQ (image.getPixel (1, 0), other.getPixel (1, 0));
}

TEST (SxCompositing, BlendsAndAlphaArithmetic)
{
    const auto a = makeNoiseImage (6, 6, 11);
    const auto b = makeNoiseImage (6, 6, 12);

    SxImageRgbaBytes keep (a), copy (a);
    keep.blendWith (b, 0.0f);
    EXPECT_TRUE (keep.isEqualTo (a));
    const SxBounds box { 1, 1, 3, 3 };
    copy.blendWith (b, 1.0f, &box);
    EXPECT_EQ (copy.getPixel (2, 2), b.getPixel (2, 2));
    // The box ends at column and row 3 inclusive, so (4, 4) is the first diagonal pixel outside
    // it.
    EXPECT_EQ (copy.getPixel (4, 4), a.getPixel (4, 4));

    // The next three steps work on the same pixel, so its alpha runs 200, 100, 177, 35 and
    // reordering them changes the numbers. The red of 10 must survive them all, since these
    // operations change alpha without rescaling the colour.
    auto px = solid (1, 1, makePixel (200, 10, 20, 30));
    px.fadeAlpha (0.5f);
    EXPECT_EQ (pixelAlpha (px.getPixel (0, 0)), 100u);
    px.raiseAlpha (0.5f);
    EXPECT_EQ (pixelAlpha (px.getPixel (0, 0)), 177u); // trunc (50 + 127.5)
    px.multiplyAlphaByMask (solidMask (1, 1, 51));
    EXPECT_EQ (pixelAlpha (px.getPixel (0, 0)), 35u); // trunc (0.2 * 177)
    EXPECT_EQ (pixelRed (px.getPixel (0, 0)), 10u);

    auto toward = solid (1, 1, makePixel (0, 0, 0, 0));
    toward.blendTowardColour (0xffffffffu, 0.5f);
    // All four bytes move, alpha included: 255 * 0.5 = 127.5, truncated to 127.
    EXPECT_EQ (toward.getPixel (0, 0), makePixel (127, 127, 127, 127));
}

TEST (SxCompositing, AlphaBounds)
{
    SxImageRgbaBytes image (10, 10);
    // When no pixel qualifies, the bounds come back inverted, with left and top at the image size
    // and right and bottom at 0. Callers can recognise this by left being greater than right.
    EXPECT_EQ (image.getAlphaBounds (0), (SxBounds { 10, 10, 0, 0 }));

    image.setPixel (makePixel (1, 0, 0, 0), 4, 7);
    EXPECT_EQ (image.getAlphaBounds (0), (SxBounds { 4, 7, 4, 7 }));
    // The threshold is exclusive: an alpha of 1 counts above 0 but not above 1.
    EXPECT_EQ (image.getAlphaBounds (1), (SxBounds { 10, 10, 0, 0 }));
}

TEST (SxCompositing, ChannelAndFormatOperations)
{
    const auto original = makeNoiseImage (7, 5, 13);
    SxImageRgbaBytes image (original);

    image.convertToRgbaOrder();
    // Points into the image itself, so the bytes must be read before convertToArgbOrder changes
    // them back.
    const auto* bytes = reinterpret_cast<const uint8_t*> (image.pixels);
    const uint32_t p = original.pixels[0];
    EXPECT_EQ (bytes[0], pixelRed (p));
    EXPECT_EQ (bytes[1], pixelGreen (p));
    EXPECT_EQ (bytes[2], pixelBlue (p));
    EXPECT_EQ (bytes[3], pixelAlpha (p));
    image.convertToArgbOrder();
    EXPECT_TRUE (image.isEqualTo (original));

    image.invertColours();
    // Flipping all bits of a colour byte equals 255 minus it; the mask leaves the low byte, alpha,
    // alone.
    EXPECT_EQ (image.getPixel (1, 1), original.getPixel (1, 1) ^ 0xffffff00u);

    auto pre = solid (1, 1, makePixel (128, 255, 100, 0));
    pre.premultiplyAlpha();
    EXPECT_EQ (pre.getPixel (0, 0), makePixel (128, 128, 50, 0));
    pre.unpremultiplyAlpha();
    // The round trip isn't exact: green 100 was stored as 100 * 128 / 255 = 50, and 50 * 255 / 128
    // = 99.6 truncates to 99.
    EXPECT_EQ (pre.getPixel (0, 0), makePixel (128, 255, 99, 0));

    auto swapped = solid (1, 1, makePixel (255, 1, 2, 3));
    swapped.unpremultiplySwappingRedBlue();
    EXPECT_EQ (swapped.getPixel (0, 0), makePixel (255, 3, 2, 1));
    auto gone = solid (1, 1, makePixel (0, 9, 9, 9));
    gone.unpremultiplyAlpha();
    // Alpha 0 gives no factor to divide by, so the whole pixel becomes 0 and its colour is lost.
    EXPECT_EQ (gone.getPixel (0, 0), 0u);

    SxImageAlphaByte channel (7, 5);
    for (int c = 0; c < 4; ++c)
    {
        original.copyChannelTo (channel, c);
        const int shift = c == 0 ? 0 : 8 * c;
        EXPECT_EQ (channel.getPixel (3, 2), (original.getPixel (3, 2) >> shift) & 0xffu);
    }

    SxImageRgbaBytes target (7, 5);
    // The loop above leaves channel 3 in the buffer, so channel 1 has to be copied again. The
    // target starts at zero, so after the copy only bits 8 to 15 may be set.
    original.copyChannelTo (channel, 1);
    target.copyChannelFrom (channel, 1);
    EXPECT_EQ (target.getPixel (6, 4), original.getPixel (6, 4) & 0x0000ff00u);
}

TEST (SxCompositing, DirectionAt)
{
    auto image = solid (2, 2, makePixel (0, 255, 0, 0)); // vector (255, 0)
    image.setPixel (makePixel (0, 0, 255, 0), 1, 0); // vector (0, 255)

    EXPECT_FLOAT_EQ (image.directionAt (0.5f, 0.5f), 0.0f);
    // Coordinates are truncated to a pixel, so 1.9 reads column 1, where red 0 and green 255 point
    // a quarter turn from the x axis.
    EXPECT_FLOAT_EQ (image.directionAt (1.9f, 0.0f), juce::MathConstants<float>::halfPi);
    // Direction 0 is also what the vector (255, 0) gives, so the result alone can't tell a caller
    // that the position was outside.
    EXPECT_EQ (image.directionAt (-3.0f, 0.0f), 0.0f); // outside: no direction
    EXPECT_EQ (image.directionAt (NAN, NAN), image.directionAt (0.0f, 0.0f));
}

TEST (SxCompositing, BlendPixelOver)
{
    uint32_t pixel = makePixel (255, 10, 20, 30);
    blendPixelOver (pixel, makePixel (0, 255, 255, 255));
    EXPECT_EQ (pixel, makePixel (255, 10, 20, 30));

    blendPixelOver (pixel, makePixel (128, 200, 0, 0));
    EXPECT_EQ (pixelAlpha (pixel), 255u);

    blendPixelOver (pixel, makePixel (255, 1, 2, 3));
    EXPECT_EQ (pixel, makePixel (255, 1, 2, 3));
}

TEST (SxCompositing, LerpPixelMatchesTheScalarFormula)
{
    // trunc (old * (1 - t) + new * t) per byte in single precision, clamped to 0..255.
    auto reference = [] (uint32_t pixel, uint32_t colour, float t)
    {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const float v = (float) ((pixel >> shift) & 0xffu) * (1.0f - t) + (float) ((colour >> shift) & 0xffu) * t;
            result |= (uint32_t) truncToByte (v) << shift;
        }
        return result;
    };

    std::mt19937 generator (17);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // An infinite t makes every byte NaN, because the two products are opposite infinities or 0
    // times infinity. For 1.0e-8f, 1 - t rounds to exactly 1 in single precision.
    const float specials[] = { 0.0f, 1.0f, 0.5f, -0.5f, 1.5f, 1.0e30f, -1.0e30f, INFINITY, -INFINITY, NAN, 1.0e-8f };

    for (int i = 0; i < 200000; ++i)
    {
        const uint32_t a = (uint32_t) generator(), b = (uint32_t) generator();
        // The first 11000 rounds use each special value 1000 times, the rest random ones. The 11
        // here and in the modulus must match the length of specials.
        const float t = i < 11 * 1000 ? specials[i % 11] : unit (generator);
        uint32_t p = a;
        lerpPixel (p, b, t);
        ASSERT_EQ (p, reference (a, b, t)) << std::hex << a << " " << b << " t " << t;
    }
}

TEST (SxCompositing, BlendPixelOverWithOpacity)
{
    // At opacity 1 the opacity form is the compositing's own blendPixelOver.
    std::mt19937 generator (3);

    for (int i = 0; i < 20000; ++i)
    {
        uint32_t a = (uint32_t) generator();
        uint32_t b = a;
        const auto colour = (uint32_t) generator();
        blendPixelOver (a, colour);
        blendPixelOver (b, colour, 1.0f);
        ASSERT_EQ (a, b);
    }

    uint32_t pixel = makePixel (200, 10, 20, 30);
    // Three calls that must each change nothing: a transparent colour, zero opacity and a NaN
    // opacity. The pixel is checked once, after all of them.
    blendPixelOver (pixel, makePixel (0, 255, 255, 255), 1.0f);
    blendPixelOver (pixel, makePixel (255, 255, 255, 255), 0.0f);
    blendPixelOver (pixel, makePixel (255, 255, 255, 255), std::nanf (""));
    EXPECT_EQ (pixel, makePixel (200, 10, 20, 30));

    blendPixelOver (pixel, makePixel (255, 1, 2, 3), 1.0f);
    EXPECT_EQ (pixel, makePixel (255, 1, 2, 3));

    uint32_t clear = 0;
    blendPixelOver (clear, makePixel (128, 90, 60, 30), 1.0f);
    EXPECT_EQ (clear, makePixel (128, 90, 60, 30));

    // An opacity above 1 (a caller mistake) saturates instead of overflowing the weight.
    uint32_t bright = makePixel (255, 0, 0, 0);
    // The limit applies to the product of alpha and opacity: 200 * 3 = 600 becomes 255, so the
    // colour replaces the pixel. Limiting the opacity to 1 first would leave a weight of 200 and a
    // red of 78.
    blendPixelOver (bright, makePixel (200, 100, 100, 100), 3.0f);
    EXPECT_EQ (bright, makePixel (200, 100, 100, 100));

    // Half opacity of an opaque colour over an opaque pixel: weight 127.
    uint32_t half = makePixel (255, 0, 0, 0);
    // 255 * 0.5 truncates to 127, then 254 * 127 / 255 = 126.5 truncates to 126; rounding at the
    // last step would give 127.
    blendPixelOver (half, makePixel (255, 254, 254, 254), 0.5f);
    EXPECT_EQ (half, makePixel (255, 126, 126, 126));
}
