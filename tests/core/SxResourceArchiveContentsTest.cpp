// Checks the archive that the build generated: it holds every name the program asks
// for, in the form the readers expect, and drawing an entry again gives its bytes.

#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"

#include <gtest/gtest.h>

#if defined(VANTROKE_RESOURCE_ARCHIVE) && defined(VANTROKE_RESOURCE_GENERATOR)

namespace
{
// Opens the generated archive once for the whole suite. The index knows where each entry lies and
// the stream supplies its bytes, so every lookup needs both, and the tests only read from them.
struct GeneratedArchive : public ::testing::Test
{
    static void SetUpTestSuite()
    {
        stream = std::make_unique<juce::FileInputStream> (juce::File (VANTROKE_RESOURCE_ARCHIVE));
        // A fatal assertion returns from this function at once, so the index is not created when
        // the file cannot be opened.
        ASSERT_TRUE (stream->openedOk()) << "run the build first: " << VANTROKE_RESOURCE_ARCHIVE;
        index = std::make_unique<SxResourceArchiveIndex>();
        ASSERT_TRUE (index->read (*stream));
    }

    static void TearDownTestSuite()
    {
        index.reset();
        stream.reset();
    }

    // Drops the result of appendEntry, so a missing entry reaches the caller as an empty block and
    // has to be caught by what the test checks next.
    static juce::MemoryBlock entry (const juce::String& folder, const juce::String& name)
    {
        juce::MemoryBlock block;
        index->appendEntry (*stream, folder, name, block);
        return block;
    }

    // Decodes from the entry's bytes in memory. Bytes that no image format recognises give an
    // invalid image, whose width is 0.
    static juce::Image image (const juce::String& folder, const juce::String& name)
    {
        const auto block = entry (folder, name);
        return juce::ImageFileFormat::loadFrom (block.getData(), block.getSize());
    }

    static inline std::unique_ptr<juce::FileInputStream> stream;
    static inline std::unique_ptr<SxResourceArchiveIndex> index;
};

/** Mean difference across the wrap-around edges against the mean difference of
        neighbouring pixels inside, for the grey channel. */
double seamRatio (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const int w = image.getWidth(), h = image.getHeight();
    const auto grey = [&] (int x, int y)
    { return (double) data.getPixelColour (x, y).getGreen(); };
    double seam = 0.0, inside = 0.0;

    // Stopping at the shorter side keeps i a valid coordinate on both axes. The picture must be at
    // least 2 pixels each way, because the inner pairs use h / 2 - 1 and w / 2 - 1.
    for (int i = 0; i < std::min (w, h); ++i)
    {
        seam += std::abs (grey (i, 0) - grey (i, h - 1)) + std::abs (grey (0, i) - grey (w - 1, i));
        inside += std::abs (grey (i, h / 2) - grey (i, h / 2 - 1)) + std::abs (grey (w / 2, i) - grey (w / 2 - 1, i));
    }

    // The floor of 1.0 avoids dividing by zero on a flat picture. A seam sum of 30 over an inside
    // sum of 20 gives 1.5, which already fails the limit used below.
    return seam / std::max (1.0, inside);
}
} // namespace

TEST_F (GeneratedArchive, HoldsEveryEntryTheProgramAsksFor)
{
    for (const auto& [folder, name] : getRequiredResourceEntries())
    {
        // Descriptions are text and would fail the picture checks, so they are recognised by their
        // suffix and leave the loop early.
        if (name.endsWith (resourceBrushDescriptionSuffix))
        {
            // A sprite sheet's description: property-list text naming its frame count.
            const auto text = entry (folder, name).toString();
            EXPECT_TRUE (text.contains ("<key>count</key>")) << folder << "\\" << name;
            continue;
        }

        const auto picture = image (folder, name);
        EXPECT_TRUE (picture.isValid()) << folder << "\\" << name;
        EXPECT_GE (picture.getWidth(), 100) << folder << "\\" << name;
    }

    EXPECT_GT (index->getBinaryFileVersion(), 0); // entries are stored scrambled
}

TEST_F (GeneratedArchive, ThumbnailFoldersMirrorTheirFolders)
{
    const std::pair<const char*, const char*> twins[] = {
        { resourceFolderPaperTextures, resourceFolderPaperTextureThumbnails },
        { resourceFolderBackgroundPapers, resourceFolderBackgroundPaperThumbnails }
    };

    for (const auto& [folder, thumbnails] : twins)
    {
        const auto names = index->getEntryNames (folder, false);
        EXPECT_GT (names.size(), 8) << folder;
        // Compares the whole lists, so the thumbnails must have the same names in the same order,
        // not just the same number.
        EXPECT_EQ (names, index->getEntryNames (thumbnails, false)) << folder;
        // The default must be the first entry. Wrapping one side in juce::String makes this
        // compare text; two plain char pointers would compare addresses.
        EXPECT_EQ (names[0], folder == juce::String (resourceFolderPaperTextures) ? resourceDefaultPaperTexture : resourceDefaultBackgroundPaper);

        for (const auto& name : names)
        {
            EXPECT_TRUE (image (folder, name).isValid()) << name;
            // A missing thumbnail fails here too, since an invalid image is 0 wide.
            EXPECT_EQ (image (thumbnails, name).getWidth(), 130) << name;
        }
    }
}

TEST_F (GeneratedArchive, EveryPaperTextureHasAWholePercentStrength)
{
    for (const auto& name : index->getEntryNames (resourceFolderPaperTextures, false))
    {
        const auto option = index->getOption (resourceFolderPaperTextures, name);
        // An empty string passes containsOnly, so a texture without an option is caught by the
        // next check, where it reads as 0. A value such as "0.5" fails here because of its dot.
        EXPECT_TRUE (option.containsOnly ("0123456789")) << name << ": " << option;
        EXPECT_GT (option.getIntValue(), 0) << name;
        EXPECT_LE (option.getIntValue(), 100) << name;
    }
}

TEST_F (GeneratedArchive, CrinkleMapsAreGreyAndAllOneSize)
{
    const auto first = image (resourceFolderCrinkleMaps, getResourceCrinkleMapName (1));
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (index->getEntryCount (resourceFolderCrinkleMaps), resourceCrinkleMapCount);

    for (int i = 1; i <= resourceCrinkleMapCount; ++i)
    {
        const auto map = image (resourceFolderCrinkleMaps, getResourceCrinkleMapName (i));
        ASSERT_TRUE (map.isValid()) << i;
        EXPECT_EQ (map.getBounds(), first.getBounds()) << i;
        // One sample a third of the way in stands for the whole map. Red 120 with blue 123 passes
        // and 124 fails; green is not compared.
        const auto c = map.getPixelAt (map.getWidth() / 3, map.getHeight() / 3);
        EXPECT_LE (std::abs (c.getRed() - c.getBlue()), 3) << i;
    }
}

TEST_F (GeneratedArchive, TiledTexturesWrapWithoutSeams)
{
    // Each item joins folder and name with "|" and is split again at the first one, so a folder
    // name must not contain that character.
    juce::StringArray tiled;

    for (const auto& name : index->getEntryNames (resourceFolderPaperTextures, false))
        if (name.endsWithIgnoreCase ("_t"))
            tiled.add (juce::String (resourceFolderPaperTextures) + "|" + name);

    tiled.add (juce::String (resourceFolderOilEffect) + "|" + resourceCanvasTexture);
    tiled.add (juce::String (resourceFolderSharedContent) + "|" + resourceNewsprintTexture);
    tiled.add (juce::String (resourceFolderWatercolour) + "|" + resourceGrainTexture);
    // Three items were added by name, so at least eight must come from the "_t" search. This keeps
    // the test from passing on an almost empty list.
    EXPECT_GT (tiled.size(), 10);

    for (const auto& item : tiled)
    {
        const auto picture = image (item.upToFirstOccurrenceOf ("|", false, false), item.fromFirstOccurrenceOf ("|", false, false));
        ASSERT_TRUE (picture.isValid()) << item;
        EXPECT_LT (seamRatio (picture), 1.5) << item;
    }
}

TEST_F (GeneratedArchive, DrawingAnEntryAgainGivesTheSameBytes)
{
    // Both samples are drawn into this one path, and the file is deleted when the object goes out
    // of scope.
    const juce::TemporaryFile output (".jpg");
    const std::pair<juce::String, juce::String> samples[] = {
        { resourceFolderCrinkleMaps, getResourceCrinkleMapName (5) },
        { resourceFolderPaperTextures, resourceDefaultPaperTexture }
    };

    for (const auto& [folder, name] : samples)
    {
        juce::ChildProcess generator;
        juce::StringArray command;
        command.add (VANTROKE_RESOURCE_GENERATOR);
        command.add ("--single");
        command.add (folder);
        command.add (name);
        command.add (output.getFile().getFullPathName());
        ASSERT_TRUE (generator.start (command));
        // Waits up to two minutes. The exit code below means something only once the process has
        // ended.
        ASSERT_TRUE (generator.waitForProcessToFinish (120000));
        ASSERT_EQ (generator.getExitCode(), 0u);

        // Declared inside the loop because loadFileAsData appends to the block it is given.
        juce::MemoryBlock redrawn;
        ASSERT_TRUE (output.getFile().loadFileAsData (redrawn));
        // Compares the generator's file with the unscrambled entry byte for byte, so drawing must
        // be fully repeatable: any random or time-dependent input would fail here.
        EXPECT_TRUE (redrawn == entry (folder, name)) << folder << "\\" << name;
    }
}

#endif
