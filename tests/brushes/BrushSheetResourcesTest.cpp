/*
 * Loads three sprite sheets from a resource archive and checks their frame layout, then their
 * pixels. The archive path comes from a build macro, and without it no test is compiled here. A
 * scoped object selects the archive before the first load and clears the choice when the test
 * ends, also when an assertion returns early. The loaded sheets outlive the layout loop because
 * the pixel checks read them again by index.
 */
#include "brushes/sheets/BrushSheetResources.h"
#include "brushes/sheets/SpriteSheet.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"

#include <gtest/gtest.h>

#ifdef VANTROKE_RESOURCE_ARCHIVE
namespace
{
struct ArchiveChoice
{
    ArchiveChoice() { setResourceArchiveFile (juce::File (VANTROKE_RESOURCE_ARCHIVE)); }
    ~ArchiveChoice() { setResourceArchiveFile ({}); }
};
} // namespace

TEST (BrushSheetResources, GeneratedSheetsLoadWithTheirFrames)
{
    const ArchiveChoice archive;
    // Filled in the order of the name list below: 0 brush, 1 normals, 2 fade.
    std::unique_ptr<SpriteSheet> sheets[3];
    int index = 0;

    for (const char* name : { resourceBrushSheet, resourceBrushNormalSheet, resourceBrushFadeSheet })
    {
        auto& sheet = sheets[index++];
        sheet = loadSpriteSheetFromResources (name);
        ASSERT_NE (sheet, nullptr) << name;
        ASSERT_EQ (sheet->getNumFrames(), 4) << name;
        EXPECT_EQ (sheet->getImage()->width, 512);
        EXPECT_EQ (sheet->getImage()->height, 64);
        EXPECT_TRUE (sheet->isAtlasInRgbaOrder());

        for (int k = 0; k < 4; ++k)
        {
            const auto* frame = sheet->getFrame (k);
            EXPECT_EQ (frame->left, 128.0f * (float) k);
            // Edges are inclusive, hence 127 and not 128: frame 1 runs from 128 to 255 and frame 2
            // starts at 256.
            EXPECT_EQ (frame->right, 128.0f * (float) k + 127.0f);
            EXPECT_EQ (frame->bottom, 63.0f);
        }
        EXPECT_EQ (sheet->getFrame (3)->strokeWidthScale, 1.25f);
    }

    // Brush frames: white alpha stamps inside a transparent 2-pixel border.
    const auto* atlas = sheets[0]->getImage();
    for (int k = 0; k < 4; ++k)
    {
        const auto frame = sheets[0]->extractFrameImage (k);
        int opaque = 0;
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
            {
                // Alpha is the first byte in memory and so the low byte of the value, which is why
                // the checks below mask with 0xff.
                const uint32_t argb = frame->getPixel (x, y); // extracted in A, R, G, B order
                const bool inBorder = x < 2 || y < 2 || x >= frame->width - 2 || y >= frame->height - 2;
                if (inBorder)
                {
                    EXPECT_EQ (argb & 0xffu, 0u) << k << " " << x << "," << y;
                }
                opaque += (argb & 0xffu) > 128 ? 1 : 0;
            }
        EXPECT_GT (opaque, 1000) << k;
        EXPECT_EQ (sheets[0]->getFrame (k)->averageColour[1], sheets[0]->getFrame (k)->averageColour[3]); // grey
        EXPECT_GT (sheets[0]->getFrame (k)->averageColour[1], 240);
    }
    // White in R, G, B (the PNG codec's premultiplied decoding rounds partly transparent ones).
    for (int c = 0; c < 3; ++c)
        EXPECT_GT ((atlas->getPixel (64, 32) >> (8 * c)) & 0xffu, 240u);

    // Fade masks are opaque grey; normals point outwards (blue above half).
    EXPECT_EQ (sheets[2]->getImage()->getPixel (10, 10) >> 24, 255u);
    // The atlas itself is in R, G, B, A order, unlike the extracted frames, so blue sits in bits
    // 16 to 23 and alpha in the top byte. Pixel (64, 32) is the middle of frame 0.
    EXPECT_GT ((sheets[1]->getImage()->getPixel (64, 32) >> 16) & 0xffu, 128u);
}
#endif
