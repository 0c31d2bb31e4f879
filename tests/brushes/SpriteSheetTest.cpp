/*
 * Checks how a sprite sheet turns a plist description and an atlas image into frames with sizes,
 * texture coordinates, vertices and average colours. Frame edges are inclusive, so a width is
 * right - left + 1, and most expected numbers follow from that. The sheet normally owns its atlas
 * and may hold it in another byte order, which it undoes for a borrowed image. The helpers build
 * the plist text and pack pixels with alpha in the lowest byte.
 */
#include "brushes/sheets/SpriteSheet.h"
#include "brushes/sprites/Sprite.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageRgbaFloat.h"
#include "filters/colour/SxColourSpaces.h"

#include <gtest/gtest.h>

namespace
{
// Keys and values go into the text unescaped, so the pairs must not contain characters that XML
// treats as markup.
juce::String plist (const juce::StringPairArray& pairs)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
    for (auto& key : pairs.getAllKeys())
        text << "<key>" << key << "</key><string>" << pairs[key] << "</string>";
    return text + "</dict></plist>";
}

/** A pixel of bytes A, R, G, B. */
uint32_t argb (uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24);
}

// Index 0 gives the lowest byte, which is alpha in a pixel made by argb and red once the sheet has
// reordered the atlas.
uint8_t byteAt (uint32_t p, int i) { return (uint8_t) (p >> (8 * i)); }
} // namespace

TEST (SpriteSheet, DescriptionFramesScaledAndDefaulted)
{
    juce::StringPairArray pairs;
    // The count is read as a number and truncated, so 2.9 gives two frames. The second one has no
    // keys at all and has to live on defaults.
    pairs.set ("count", "2.9");
    pairs.set ("1_name", "first");
    pairs.set ("1_x", "0");
    pairs.set ("1_y", "0");
    pairs.set ("1_width", "100");
    pairs.set ("1_height", "50");

    SpriteSheet sheet;
    sheet.loadDescription (new SxImageRgbaBytes (100, 50), plist (pairs), 0.5f);
    ASSERT_EQ (sheet.getNumFrames(), 2);
    const auto* f0 = sheet.getFrame (0);
    EXPECT_EQ (f0->name, "first");
    EXPECT_EQ (f0->left, 0.0f);
    // The scaled width is 100 * 0.5 = 50, and the inclusive right edge is 0 + 50 - 1 = 49. The
    // height gives 25 - 1 = 24 in the same way.
    EXPECT_EQ (f0->right, 49.0f);
    EXPECT_EQ (f0->bottom, 24.0f);
    const auto* f1 = sheet.getFrame (1);
    // A missing width reads as 0, so the right edge becomes 0 + 0 - 1 = -1, which marks a frame
    // without pixels.
    EXPECT_EQ (f1->right, -1.0f);
    EXPECT_EQ (f1->bottom, -1.0f);
    EXPECT_EQ (f1->strokeWidthScale, 1.0f);
    // Each frame takes six indices for its two triangles, so the second frame starts at 6.
    EXPECT_EQ (f1->firstIndex, 6);
    EXPECT_EQ (sheet.getFrame (2), nullptr);
    EXPECT_EQ (sheet.getFrame (-1), nullptr);

    // A frame without pixels sizes to (0, 0); a second description leaves its frames alone.
    SxStrokePoint size;
    sheet.getFrameSize (size, 1, { 10, 10 });
    EXPECT_EQ (size.x, 0.0f);
    EXPECT_EQ (size.y, 0.0f);
    pairs.set ("count", "1");
    sheet.loadDescription (new SxImageRgbaBytes (100, 50), plist (pairs), 1.0f);
    EXPECT_EQ (sheet.getNumFrames(), 1);
    // The counts are those of a single quad, which shows that loading again replaces the geometry
    // instead of adding to it.
    EXPECT_EQ (sheet.vertices.size(), 4u);
    EXPECT_EQ (sheet.indices, (std::vector<int32_t> { 0, 1, 2, 2, 3, 0 }));
    // The vertex position uses the full width of 100, but the texture coordinate uses the
    // inclusive edge: 99 / 100 = 0.99.
    EXPECT_EQ (sheet.vertices[2].x, 100.0f);
    EXPECT_EQ (sheet.vertices[2].u, 0.99f);
}

TEST (SpriteSheet, HostileCountsAndText)
{
    struct Case { const char* count; int frames; };
    // Negative, NaN and non-numeric counts give no frames, and a huge one is cut to the maximum
    // before it can drive an allocation.
    for (auto c : { Case { "-3", 0 }, Case { "nan", 0 }, Case { "1e12", SpriteSheet::maxSpriteFrames }, Case { "abc", 0 } })
    {
        juce::StringPairArray pairs;
        pairs.set ("count", c.count);
        SpriteSheet sheet;
        sheet.loadDescription (nullptr, plist (pairs), 1.0f);
        EXPECT_EQ (sheet.getNumFrames(), c.frames) << c.count;
    }

    SpriteSheet sheet;
    auto* atlas = new SxImageRgbaBytes (4, 4);
    // The count is hidden behind an entity declared in the text, and the sheet must end up without
    // frames.
    sheet.loadDescription (atlas, "<!DOCTYPE x [<!ENTITY a \"b\">]><plist><dict><key>count</key><string>&a;</string></dict></plist>", 1.0f);
    EXPECT_EQ (sheet.getNumFrames(), 0);
    EXPECT_EQ (sheet.getImage(), atlas); // the atlas is kept without frames
}

TEST (SpriteSheet, FrameSizeFollowsTheAspect)
{
    SpriteSheet sheet;
    sheet.setImage (new SxImageRgbaBytes (200, 200), true);
    SpriteFrame wide;
    wide.right = 99;
    wide.bottom = 49;
    wide.strokeWidthScale = 1.5f;
    SpriteFrame tall;
    tall.right = 49;
    tall.bottom = 99;
    tall.strokeWidthScale = 1.5f;
    sheet.addFrame (wide, 0);
    sheet.addFrame (tall, 1);
    SxStrokePoint s;
    // The longer side fills the box and the other follows the aspect: 10 by 10 * 50 / 100 = 5. The
    // stroke width scale then multiplies the width alone, giving 15 by 5.
    sheet.getFrameSize (s, 0, { 10, 10 });
    EXPECT_EQ (s.x, 15.0f);
    EXPECT_EQ (s.y, 5.0f);
    EXPECT_EQ (s.pressure, 1.0f);
    sheet.getFrameSize (s, 1, { 10, 10 });
    EXPECT_EQ (s.x, 7.5f);
    EXPECT_EQ (s.y, 10.0f);
    EXPECT_EQ (sheet.getSmallestFrameExtent ({ 10, 10 }), 5.0f);
    // Without frames there is nothing to measure, and the large starting value of the search comes
    // back.
    EXPECT_EQ (SpriteSheet().getSmallestFrameExtent ({ 10, 10 }), 50000.0f);

    float tc[8];
    ASSERT_TRUE (sheet.getFrameTexCoords (0, tc));
    EXPECT_EQ (tc[2], 99.0f / 200.0f);
    EXPECT_EQ (tc[5], 49.0f / 200.0f);
    EXPECT_FALSE (sheet.getFrameTexCoords (5, tc));
}

TEST (SpriteSheet, AverageColourInEitherByteOrder)
{
    // 4 x 2 atlas: left half opaque red, right half: one pixel (A 51, R 0, G 0, B 255), the rest transparent.
    auto makeAtlas = []
    {
        auto* atlas = new SxImageRgbaBytes (4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                atlas->setPixel (argb (255, 255, 0, 0), x, y);
        atlas->setPixel (argb (51, 0, 0, 255), 2, 0);
        return atlas;
    };
    SpriteFrame left, right, outside;
    left.right = 1;
    left.bottom = 1;
    right.left = 2;
    right.right = 3;
    right.bottom = 1;
    // The left edge lies in the last atlas column and the right one far beyond it, so every reader
    // of this frame has to clip.
    outside.left = 3;
    outside.right = 10; // reaches outside the atlas: only the column inside counts
    outside.bottom = 1;

    for (bool convertFirst : { false, true })
    {
        SpriteSheet sheet;
        // The order has to be set before the image, because adding frames reads the atlas bytes to
        // find the averages.
        sheet.rgbaOrder = convertFirst; // without it the atlas stays A, R, G, B
        sheet.setImage (makeAtlas(), convertFirst);
        EXPECT_EQ (sheet.isAtlasInRgbaOrder(), convertFirst);
        sheet.addFrame (left, 0);
        sheet.addFrame (right, 1);
        sheet.addFrame (outside, 2);
        const auto& red = sheet.frames[0].averageColour;
        EXPECT_EQ (red[0], 255);
        EXPECT_EQ (red[1], 255);
        EXPECT_EQ (red[2], 0);
        // Right frame: count 4, alpha sum 51 -> A 12; weight 0.2, blue trunc (255 x 0.2) = 51 -> 51 / 0.2 = 255.
        const auto& blue = sheet.frames[1].averageColour;
        EXPECT_EQ (blue[0], 12);
        const float weight = 51.0f / 255.0f;
        // The expected value repeats the float steps and truncations instead of naming 255, since
        // rounding in 51 / 255 could shift the result by one.
        EXPECT_EQ (blue[3], (int) ((float) (int) (255.0f * weight) / weight));
        EXPECT_EQ (blue[1], 0);
        EXPECT_EQ (sheet.frames[2].averageColour[0], 0); // all transparent
        SxRgbaFloatPixel lab;
        pixelToLab (argb (255, 255, 0, 0), lab);
        EXPECT_EQ (sheet.frames[0].averageLab[1], lab.c[1]);

        // Columns 3 to 10 are clipped to the atlas, which leaves column 3 alone, while rows 0 to 1
        // stay whole.
        const auto part = sheet.extractFrameImage (2);
        EXPECT_EQ (part->width, 1);
        EXPECT_EQ (part->height, 2);
        const auto blueFrame = sheet.extractFrameImage (1);
        EXPECT_EQ (blueFrame->getPixel (0, 0), argb (51, 0, 0, 255)); // A, R, G, B in either order held
        // An unknown frame index gives an empty image and not a null pointer, since the result is
        // dereferenced at once.
        EXPECT_EQ (sheet.extractFrameImage (7)->width, 0);
    }
}

TEST (SpriteSheet, BorrowedAtlasGoesBackInItsOrder)
{
    SxImageRgbaBytes atlas (2, 1);
    atlas.setPixel (argb (10, 20, 30, 40), 0, 0);
    {
        SpriteSheet sheet;
        // Ownership is given up before the image is set, because this atlas lives on the stack and
        // the sheet must not delete it.
        sheet.setOwnsImage (false);
        sheet.setImage (&atlas, true);
        EXPECT_EQ (byteAt (atlas.getPixel (0, 0), 0), 20); // R, G, B, A while held
        sheet.setImage (&atlas, false);                     // the same image: kept as it is
        EXPECT_EQ (byteAt (atlas.getPixel (0, 0), 0), 20);
    }
    // The sheet has been destroyed by now, and its destructor must have put the bytes back in
    // their old order.
    EXPECT_EQ (atlas.getPixel (0, 0), argb (10, 20, 30, 40));
}

TEST (SpriteSheet, UnifiedSizes)
{
    SpriteSheet a, b;
    a.setImage (new SxImageRgbaBytes (100, 50), true);
    b.setImage (new SxImageRgbaBytes (200, 40), true);
    SpriteFrame f;
    f.left = 10;
    f.top = 8;
    f.right = 19;
    f.bottom = 16;
    a.addFrame (f, 0);
    b.addFrame (f, 0);
    SpriteSheetList list;
    list.push_back (&a);
    list.push_back (&b);
    list.unifySheetSizes();
    EXPECT_TRUE (list.sizesUnified);
    EXPECT_EQ (a.getImage()->width, 200);
    EXPECT_EQ (a.getImage()->height, 50);
    EXPECT_EQ (b.getImage()->width, 200);
    EXPECT_EQ (b.getImage()->height, 50);
    // Both sheets grow to the larger width and height, 200 by 50. Sheet a is stretched by 2 in x,
    // so 10 and 19 become 20 and 38; sheet b is stretched by 1.25 in y, so 8 and 16 become 10 and
    // 20.
    EXPECT_EQ (a.frames[0].left, 20.0f);
    EXPECT_EQ (a.frames[0].right, 38.0f);
    EXPECT_EQ (a.frames[0].top, 8.0f);
    EXPECT_EQ (b.frames[0].left, 10.0f);
    EXPECT_EQ (b.frames[0].top, 10.0f);
    EXPECT_EQ (b.frames[0].bottom, 20.0f);

    // A copy takes over the sheets and the unified flag but starts without textures, so two lists
    // never refer to the same texture ids.
    const SpriteSheetList copy (list);
    EXPECT_TRUE (copy.sizesUnified);
    EXPECT_EQ (copy.size(), 2u);
    EXPECT_EQ (copy.boundIndex, -1);
    EXPECT_TRUE (copy.textureIds.empty());
    SpriteSheetList empty;
    empty.unifySheetSizes();
    EXPECT_TRUE (empty.sizesUnified);
}
