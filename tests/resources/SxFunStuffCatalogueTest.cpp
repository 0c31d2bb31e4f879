// The decoration catalogue: its 19 pictures and the 3 JPEG tips pages of the selective-mask wizard in table order with their byte counts, exact
// (case-sensitive) lookups, registration under the bare names ahead of any file of that
// name, and a generator that repeats itself byte for byte.

#include "resources/SxFunStuffCatalogue.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// The table of the design, in its order.
const char* const expectedNames[] = { "align_center", "align_left", "align_right", "butn-text-color", "butn-textured-down", "butn-textured", "butn-top-down", "butn-top", "butn_calender", "butn_clear-text", "butn_keyboard", "FunStuff-close-over", "FunStuff-close", "funStuffrotate", "text-bar", "text-editor_bkgnd", "text-editor_panel", "tool_text", "tool_text_wrap" };

// Then the selective-mask tips pages, JPEG photographs.
const char* const expectedTipsPages[] = { "SelectiveMask_WizardPage_01", "SelectiveMask_WizardPage_03", "SelectiveMask_WizardPage_02" };

/** Restores the working folder when it goes. */
struct ScopedWorkingFolder
{
    explicit ScopedWorkingFolder (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
    juce::File previous = juce::File::getCurrentWorkingDirectory();
};
} // namespace

TEST (FunStuffCatalogue, NineteenPngPicturesInTableOrderEachAsLongAsItsBytes)
{
    ASSERT_EQ (sxFunStuffImageCount, 22);

    // The tips pages: whole JPEG files (start and end markers) of 680 x 477.
    for (int i = 19; i < 22; ++i)
    {
        SCOPED_TRACE (expectedTipsPages[i - 19]);
        EXPECT_STREQ (sxFunStuffImageNames[i], expectedTipsPages[i - 19]);
        const auto* bytes = sxFunStuffImageData[i];
        const int size = sxFunStuffImageSizes[i];
        ASSERT_GT (size, 4);
        EXPECT_TRUE (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9);
        const auto image = juce::ImageFileFormat::loadFrom (bytes, (size_t) size);
        EXPECT_EQ (image.getWidth(), 680);
        EXPECT_EQ (image.getHeight(), 477);
    }

    for (int i = 0; i < 19; ++i)
    {
        SCOPED_TRACE (expectedNames[i]);
        EXPECT_STREQ (sxFunStuffImageNames[i], expectedNames[i]);

        const void* data = nullptr;
        int size = 0;
        ASSERT_TRUE (findFunStuffImage (expectedNames[i], data, size));
        EXPECT_EQ (data, sxFunStuffImageData[i]);
        EXPECT_EQ (size, sxFunStuffImageSizes[i]);
        ASSERT_GT (size, 8);

        // The whole entry is one PNG file: its last chunk ends exactly at the byte count.
        const auto* bytes = static_cast<const unsigned char*> (data);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 1, 3), "PNG");
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + size - 8, 4), "IEND");

        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid());
        EXPECT_TRUE (image.hasAlphaChannel());
    }

    // The bubble editor's pictures are stored at twice the size it shows them at.
    const struct
    {
        const char* name;
        int width, height;
    } shown[] = { { "align_left", 40, 40 }, { "align_center", 40, 40 }, { "align_right", 40, 40 }, { "butn_calender", 50, 40 } };

    for (const auto& s : shown)
    {
        const auto image = loadFunStuffImage (s.name);
        ASSERT_NE (image, nullptr) << s.name;
        EXPECT_EQ (image->width, s.width) << s.name;
        EXPECT_EQ (image->height, s.height) << s.name;
    }
}

TEST (FunStuffCatalogue, LookupsMatchNamesExactlyAndTheFirstEntry)
{
    const void* data = reinterpret_cast<const void*> (1);
    int size = 7;

    for (const auto* name : { "Align_Center", "ALIGN_CENTER", "align_center ", "", "tool_text.png" })
    {
        EXPECT_FALSE (findFunStuffImage (name, data, size)) << name;
        EXPECT_EQ (data, nullptr) << name;
        EXPECT_EQ (size, 0) << name;
        EXPECT_EQ (loadFunStuffImage (name), nullptr) << name;
        EXPECT_EQ (loadFunStuffGrayImage (name), nullptr) << name;
    }

    // The grey form averages the three colour bytes of each pixel, alpha ignored.
    const auto colour = loadFunStuffImage ("butn-textured");
    const auto grey = loadFunStuffGrayImage ("butn-textured");
    ASSERT_NE (colour, nullptr);
    ASSERT_NE (grey, nullptr);
    ASSERT_EQ (grey->width, colour->width);
    ASSERT_EQ (grey->height, colour->height);

    for (int y = 0; y < colour->height; y += 7)
        for (int x = 0; x < colour->width; x += 5)
        {
            uint8_t argb[4];
            colour->getPixelBytes (argb, x, y);
            EXPECT_EQ (grey->getPixel (x, y), (argb[1] + argb[2] + argb[3]) / 3) << x << ", " << y;
        }
}

TEST (FunStuffCatalogue, StartUpRegistersTheBareNamesOnceAheadOfFiles)
{
    initFunStuffImageCatalogue();
    initFunStuffImageCatalogue(); // harmless twice

    auto& registry = getImageRegistry();

    for (int i = 0; i < 19; ++i)
    {
        const auto first = std::find (registry.names.begin(), registry.names.end(), juce::String (expectedNames[i]));
        ASSERT_NE (first, registry.names.end()) << expectedNames[i];
        EXPECT_EQ (std::count (registry.names.begin(), registry.names.end(), juce::String (expectedNames[i])), 1) << expectedNames[i];

        const auto at = (size_t) (first - registry.names.begin());
        EXPECT_EQ (registry.sizes[at], sxFunStuffImageSizes[i]);
        EXPECT_EQ (registry.data[at], sxFunStuffImageData[i]);

        // In table order, one after the other.
        if (i > 0)
        {
            EXPECT_EQ (registry.names[at - 1], juce::String (expectedNames[i - 1]));
        }
    }

    // A file named tool_text in the working folder does not shadow the compiled-in picture.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    {
        juce::Image decoy (juce::Image::ARGB, 7, 5, true);
        juce::FileOutputStream out (folder.getFile().getChildFile ("tool_text"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (decoy, out));
    }

    {
        const ScopedWorkingFolder inFolder (folder.getFile());
        ASSERT_TRUE (juce::File ("tool_text").existsAsFile() || juce::File::getCurrentWorkingDirectory().getChildFile ("tool_text").existsAsFile());
        const auto picture = loadImageResource ("tool_text");
        ASSERT_NE (picture, nullptr);
        EXPECT_EQ (picture->width, 48);
        EXPECT_EQ (picture->height, 48);
    }

    folder.getFile().deleteRecursively();
}

#if defined(VANTROKE_FUNSTUFF_GENERATOR) && defined(VANTROKE_FUNSTUFF_CATALOGUE_DIR)
TEST (FunStuffCatalogue, TheGeneratorRepeatsItselfByteForByte)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { VANTROKE_FUNSTUFF_GENERATOR, folder.getFile().getFullPathName() }));
    generator.readAllProcessOutput();
    ASSERT_EQ (generator.getExitCode(), 0u);

    const juce::File built (VANTROKE_FUNSTUFF_CATALOGUE_DIR);
    juce::MemoryBlock first, second;
    ASSERT_TRUE (built.getChildFile ("SxFunStuffCatalogueBlob.bin").loadFileAsData (first));
    ASSERT_TRUE (folder.getFile().getChildFile ("SxFunStuffCatalogueBlob.bin").loadFileAsData (second));
    EXPECT_TRUE (first == second);

    // The index differs only in where it finds the blob.
    const auto builtIndex = built.getChildFile ("SxFunStuffCatalogueIndex.cpp").loadFileAsString().replace (built.getFullPathName(), "@");
    const auto newIndex = folder.getFile().getChildFile ("SxFunStuffCatalogueIndex.cpp").loadFileAsString().replace (folder.getFile().getFullPathName(), "@");
    EXPECT_EQ (builtIndex, newIndex);
    folder.getFile().deleteRecursively();
}
#endif
