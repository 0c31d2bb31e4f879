/*
 * Builds small archives in memory with the writer and checks that the readers get the same
 * entries, names, options and pictures back. The index tests read straight from a memory stream,
 * while the file tests save the archive to a temporary folder and go through the program-wide
 * functions. Those functions share one chosen archive file, so each file test has to choose its
 * own before any lookup, and the fixture puts the default back afterwards. Further cases feed in
 * damaged archives, run readers on several threads and pin down the byte layout.
 */
#include "core/resources/SxResourceArchive.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "core/resources/SxResourceArchiveWriter.h"

#include <gtest/gtest.h>

#include "tests/core/TempFolderTestSupport.h"
#include <atomic>
#include <thread>

namespace
{
// Leaves out the terminating zero, so "limestone" is stored as exactly 9 bytes, a size checked
// further down.
juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, strlen (text));
}

// PNG is lossless, so the colours set in the picture can be compared exactly after decoding.
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A 3 x 2 picture with known colours. */
juce::Image makeSmallPicture()
{
    // The last argument clears the picture, so the pixels not set below are black rather than
    // undefined.
    juce::Image image (juce::Image::RGB, 3, 2, true);
    image.setPixelAt (0, 0, juce::Colour (30, 60, 90));
    image.setPixelAt (1, 0, juce::Colour (255, 0, 0));
    image.setPixelAt (2, 1, juce::Colour (9, 10, 11));
    return image;
}

/** The archive of the examples: papers under a folder part with extensions, options. */
SxResourceArchiveWriter makeExampleArchive (int version)
{
    SxResourceArchiveWriter writer (version);
    writer.addEntry ("Paper_Texture_Maps", "Textures\\PaperTexture_01.jpg", bytesOf ("first paper"));
    writer.addEntry ("Paper_Texture_Maps", "limestone_t", bytesOf ("limestone"));
    // Has two folder parts and two dots, to show that only the text after the last backslash and
    // before the last dot becomes the short name.
    writer.addEntry ("ScrapbookPapers", "Papers\\Sub\\sketch.v2.png", encodePng (makeSmallPicture()));
    // Keys and values alternate in one line of text, and a quoted part counts as a single token.
    // The final "last" has no value on purpose.
    writer.setOptionText ("Paper_Texture_Maps", "limestone_t 0.5 PaperTexture_01 1.0 \"two words\" 42 last");
    return writer;
}

/** Points the program's archive at a file for one test, then back to the default. */
struct SxResourceArchiveFileTest : public ::testing::Test
{
    void SetUp() override
    {
        folder = makeUniqueTempFolder ("vt-archive");
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("Test.bin");
    }

    void TearDown() override
    {
        // Moves the program off the test's file before the folder is deleted, so later tests do
        // not inherit a path that is gone.
        setResourceArchiveFile ({});
        folder.deleteRecursively();
    }

    // Writes the bytes first and chooses the file second, so lookups find a complete archive. A
    // failed assertion here leaves only this helper, and the calling test carries on.
    void use (const juce::MemoryBlock& bytes)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        setResourceArchiveFile (file);
    }

    juce::File folder, file;
};

// Ignores the result of the read, so a missing entry comes back as empty text.
juce::String readEntryText (const juce::String& folder, const juce::String& name)
{
    juce::MemoryBlock block;
    appendResourceArchiveEntry (folder, name, block);
    return block.toString();
}

// Takes the block by value, so the caller's good archive stays intact for the next case. The bytes
// are written low byte first whatever the host's order: -8 becomes F8 FF FF FF. Four bytes must
// exist from the offset on.
juce::MemoryBlock withInt (juce::MemoryBlock bytes, size_t offset, int value)
{
    auto* d = static_cast<uint8_t*> (bytes.getData()) + offset;

    for (int i = 0; i < 4; ++i)
        d[i] = (uint8_t) ((uint32_t) value >> (8 * i));

    return bytes;
}
} // namespace

//==============================================================================
TEST (SxResourceArchiveIndexTest, EntriesMatchStoredNameOrFileName)
{
    const auto bytes = makeExampleArchive (1).toMemoryBlock();
    // The stream does not copy the bytes, so the block has to outlive it.
    juce::MemoryInputStream in (bytes, false);
    SxResourceArchiveIndex index;
    ASSERT_TRUE (index.read (in));

    // A name matches either the full stored text or the file name without folder and extension.
    // Forms in between, such as the file name with its extension, find nothing.
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        { "PaperTexture_01", "first paper" },
        { "Textures\\PaperTexture_01.jpg", "first paper" },
        { "limestone_t", "limestone" },
        { "PaperTexture_01.jpg", "" }, // neither the stored name nor the file name
        { "Textures", "" },
        { "paperTexture_01", "" } // names are case-sensitive
    };

    for (const auto& c : cases)
    {
        // A fresh block for each case, since appendEntry adds to what the block already holds.
        juce::MemoryBlock block;
        index.appendEntry (in, "Paper_Texture_Maps", c.name, block);
        EXPECT_EQ (block.toString(), juce::String (c.expected)) << c.name;
    }

    // With false the names come without folder part and extension, with true exactly as stored.
    // Both keep the order in which the entries were added.
    EXPECT_EQ (index.getEntryNames ("Paper_Texture_Maps", false), juce::StringArray ({ "PaperTexture_01", "limestone_t" }));
    EXPECT_EQ (index.getEntryNames ("Paper_Texture_Maps", true),
               juce::StringArray ({ "Textures\\PaperTexture_01.jpg", "limestone_t" }));
    EXPECT_EQ (index.getEntryNames ("ScrapbookPapers", false), juce::StringArray ({ "sketch.v2" }));
    EXPECT_EQ (index.getEntryCount ("Paper_Texture_Maps"), 2);
    EXPECT_EQ (index.getEntryCount ("Missing"), 0);
    EXPECT_TRUE (index.getEntryNames ("Missing", false).isEmpty());
}

TEST (SxResourceArchiveIndexTest, VersionZeroIsReadAsStoredAndLaterVersionsUnscrambled)
{
    // Only version 0 is stored plain. 7 stands beside 1 to show that scrambling depends on the
    // version being above 0 and not on one particular number.
    for (const int version : { 0, 1, 7 })
    {
        const auto bytes = makeExampleArchive (version).toMemoryBlock();
        juce::MemoryInputStream in (bytes, false);
        SxResourceArchiveIndex index;
        ASSERT_TRUE (index.read (in));
        EXPECT_EQ (index.getBinaryFileVersion(), version);

        int location = 0, size = 0;
        // The location counts from the start of the archive, which lets the test look at the
        // stored bytes directly. The size is the same for every version, as scrambling does not
        // change the length.
        ASSERT_TRUE (index.findEntry ("Paper_Texture_Maps", "limestone_t", location, size));
        ASSERT_EQ (size, 9);

        // On disk the bytes are plain for version 0 and scrambled with the key otherwise.
        const auto* stored = static_cast<const uint8_t*> (bytes.getData()) + location;
        // Scrambling is an exclusive-or with the key, so applying the same step again restores the
        // byte.
        const uint8_t expectedFirst = version > 0 ? (uint8_t) ('l' ^ resourceArchiveScrambleKey) : (uint8_t) 'l';
        EXPECT_EQ (stored[0], expectedFirst);

        juce::MemoryBlock block;
        EXPECT_TRUE (index.appendEntry (in, "Paper_Texture_Maps", "limestone_t", block));
        EXPECT_EQ (block.toString(), "limestone");
    }
}

TEST (SxResourceArchiveIndexTest, OptionTokensFollowTheirKey)
{
    const auto bytes = makeExampleArchive (1).toMemoryBlock();
    juce::MemoryInputStream in (bytes, false);
    SxResourceArchiveIndex index;
    ASSERT_TRUE (index.read (in));

    const struct
    {
        const char* key;
        const char* expected;
    } cases[] = {
        { "limestone_t", "0.5" }, { "PaperTexture_01", "1.0" }, { "two words", "42" }, { "last", "" }, // the last token has nothing after it
        { "absent", "" },
        { "0.5", "PaperTexture_01" }
    };

    for (const auto& c : cases)
        EXPECT_EQ (index.getOption ("Paper_Texture_Maps", c.key), juce::String (c.expected)) << c.key;

    // This folder was given no option text, and a key that belongs to another folder does not leak
    // into it.
    EXPECT_EQ (index.getOption ("ScrapbookPapers", "limestone_t"), juce::String());
}

TEST (SxResourceArchiveIndexTest, DamagedArchivesGiveNothingAndNeverReadOutside)
{
    const auto good = makeExampleArchive (1).toMemoryBlock();
    // The first four bytes of an archive give the position of its index, and the index length is
    // stored at that position.
    const int indexPosition = (int) juce::ByteOrder::littleEndianInt (good.getData());

    // An index whose entry points past the end, has a negative size or an absurd count.
    const auto archiveWithEntry = [] (const juce::String& location, const juce::String& size, const juce::String& count)
    {
        SxPropertySet record, index;
        setPropertyString (record, "Count", count);
        setPropertyString (record, "Name0", "a");
        setPropertyString (record, "Location0", location);
        setPropertyString (record, "Size0", size);
        setPropertyInt (index, "binaryFileVersion", 0);
        setPropertySetValue (index, "F", record);
        juce::MemoryOutputStream indexBytes, out;
        index.writeToStream (indexBytes);
        // The index position is 20: four bytes for this number plus the 16 data bytes that follow
        // it.
        out.writeInt (20);
        out.write ("0123456789abcdef", 16);
        out.writeInt ((int) indexBytes.getDataSize());
        out << indexBytes.getMemoryBlock();
        return out.getMemoryBlock();
    };

    // indexReadable separates two kinds of damage: a broken container makes read fail, while a bad
    // entry inside a sound index is noticed only when that entry is looked up.
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool indexReadable;
    };

    // Each case breaks one bound. For 2147483000 plus 5 the end still fits in an int, so it must
    // be refused for lying outside the file, not because a sum overflowed.
    const Case cases[] = {
        { "empty file", {}, false },
        { "index position past the end", withInt (good, 0, (int) good.getSize()), false },
        { "negative index position", withInt (good, 0, -8), false },
        { "index length past the end", withInt (good, (size_t) indexPosition, 1 << 30), false },
        { "negative index length", withInt (good, (size_t) indexPosition, -1), false },
        { "truncated file", juce::MemoryBlock (good.getData(), good.getSize() - 10), false },
        { "entry past the end", archiveWithEntry ("10", "100000", "1"), true },
        { "entry starting past the end", archiveWithEntry ("2147483000", "5", "1"), true },
        { "negative size", archiveWithEntry ("4", "-3", "1"), true },
        { "negative location", archiveWithEntry ("-4", "3", "1"), true },
        { "huge count", archiveWithEntry ("4000", "3", "2000000000"), true }
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes, false);
        SxResourceArchiveIndex index;
        EXPECT_EQ (index.read (in), c.indexReadable) << c.what;

        juce::MemoryBlock block;
        // Lookups are made even after a failed read, so an index that could not be read must
        // behave like an empty one.
        EXPECT_FALSE (index.appendEntry (in, "F", "a", block)) << c.what;
        EXPECT_FALSE (index.appendEntry (in, "Paper_Texture_Maps", "limestone_t", block)) << c.what;
        // One block served both lookups, so this shows that a refused entry adds nothing, not even
        // part of its bytes.
        EXPECT_EQ (block.getSize(), 0u) << c.what;
        // A stored count of 2000000000 must be cut down to what the record can hold, or listing
        // the names would loop and allocate for entries that do not exist.
        EXPECT_LE (index.getEntryCount ("F"), 7) << c.what; // never more than the record's pairs
    }
}

//==============================================================================
TEST_F (SxResourceArchiveFileTest, MissingArchiveGivesEmptyResults)
{
    setResourceArchiveFile (folder.getChildFile ("Nothing.bin"));
    EXPECT_FALSE (readResourceArchiveIndex());

    juce::HeapBlock<uint8_t> data;
    // An arbitrary start value that shows whether the failed read wrote to it.
    int length = 17;
    EXPECT_FALSE (readResourceEntry ("Paper_Texture_Maps", "limestone_t", data, length));
    EXPECT_EQ (data.get(), nullptr);
    EXPECT_EQ (length, 17); // the caller's values stay

    EXPECT_EQ (getResourceArchiveEntryCount ("Paper_Texture_Maps"), 0);
    EXPECT_TRUE (getResourceArchiveEntryNames ("Paper_Texture_Maps", true).isEmpty());
    EXPECT_FALSE (loadResourceArchiveImage ("ScrapbookPapers", "sketch.v2").isValid());
    EXPECT_EQ (loadResourceArchiveRgbaImage ("ScrapbookPapers", "sketch.v2"), nullptr);
    EXPECT_EQ (loadResourceArchiveAlphaImage ("ScrapbookPapers", "sketch.v2"), nullptr);
    EXPECT_EQ (getResourceArchiveOption ("Paper_Texture_Maps", "limestone_t"), juce::String());
}

TEST_F (SxResourceArchiveFileTest, ProgramArchiveReadsEntriesImagesAndOptions)
{
    use (makeExampleArchive (1).toMemoryBlock());

    juce::HeapBlock<uint8_t> data;
    int length = 0;
    ASSERT_TRUE (readResourceEntry ("Paper_Texture_Maps", "PaperTexture_01", data, length));
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) data.get(), length), "first paper");
    EXPECT_EQ (readEntryText ("Paper_Texture_Maps", "limestone_t"), "limestone");
    EXPECT_EQ (getResourceArchiveOption ("Paper_Texture_Maps", "limestone_t"), "0.5");
    EXPECT_EQ (getResourceArchiveEntryNames ("Paper_Texture_Maps", false)[0], "PaperTexture_01");

    // The load functions hand over a new object, so the test owns it and frees it through the
    // unique_ptr.
    const std::unique_ptr<SxImageRgbaBytes> colour (loadResourceArchiveRgbaImage ("ScrapbookPapers", "sketch.v2"));
    ASSERT_NE (colour, nullptr);
    ASSERT_EQ (colour->width, 3);
    ASSERT_EQ (colour->height, 2);
    uint8_t pixel[4];
    colour->getPixelBytes (pixel, 0, 0);
    // The four bytes come as alpha, red, green, blue. The source picture has no alpha channel, so
    // alpha reads 255.
    EXPECT_EQ (pixel[0], 255);
    EXPECT_EQ (pixel[1], 30);
    EXPECT_EQ (pixel[2], 60);
    EXPECT_EQ (pixel[3], 90);

    const std::unique_ptr<SxImageAlphaByte> grey (loadResourceArchiveAlphaImage ("ScrapbookPapers", "sketch.v2"));
    ASSERT_NE (grey, nullptr);
    // The grey value is the plain mean of the three channels: (30 + 60 + 90) / 3 is 60, and pure
    // red gives 85. A brightness-weighted formula would fail here.
    EXPECT_EQ (grey->getPixel (0, 0), (30 + 60 + 90) / 3);
    EXPECT_EQ (grey->getPixel (1, 0), 255 / 3);

    // An entry that is not a picture decodes to nothing.
    EXPECT_FALSE (loadResourceArchiveImage ("Paper_Texture_Maps", "limestone_t").isValid());
    EXPECT_EQ (loadResourceArchiveAlphaImage ("Paper_Texture_Maps", "limestone_t"), nullptr);
}

TEST_F (SxResourceArchiveFileTest, CachedImagesAreDecodedOnceAndShared)
{
    use (makeExampleArchive (1).toMemoryBlock());

    auto* first = getCachedResourceArchiveRgbaImage ("ScrapbookPapers", "sketch.v2");
    ASSERT_NE (first, nullptr);
    // Compares addresses, so the second call must return the same object and not an equal copy.
    // The cached pointers are not deleted here, unlike those from the load functions.
    EXPECT_EQ (getCachedResourceArchiveRgbaImage ("ScrapbookPapers", "sketch.v2"), first);

    auto* grey = getCachedResourceArchiveAlphaImage ("ScrapbookPapers", "sketch.v2");
    ASSERT_NE (grey, nullptr);
    EXPECT_EQ (getCachedResourceArchiveAlphaImage ("ScrapbookPapers", "sketch.v2"), grey);
    EXPECT_EQ (getCachedResourceArchiveAlphaImage ("ScrapbookPapers", "missing"), nullptr);
}

TEST_F (SxResourceArchiveFileTest, ConcurrentReadersSeeOneConsistentIndex)
{
    use (makeExampleArchive (1).toMemoryBlock());
    // The threads count failures in an atomic, and the one assertion is made on the main thread
    // after they have ended.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
    {
        // The lambda refers to locals of this test, so every thread must be joined before the test
        // returns.
        threads.emplace_back ([&]
                              {
                                  for (int i = 0; i < 50; ++i)
                                  {
                                      // Each round needs both an entry's bytes and a count from
                                      // the index, so an index seen half replaced would show up as
                                      // wrong text or a wrong number.
                                      if (readEntryText ("Paper_Texture_Maps", "limestone_t") != "limestone"
                                          || getResourceArchiveEntryCount ("Paper_Texture_Maps") != 2)
                                          ++failures;
                                  } });
    }

    // Reloading while the readers run must not disturb them.
    for (int i = 0; i < 10; ++i)
        readResourceArchiveIndex();

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (failures.load(), 0);
}

TEST_F (SxResourceArchiveFileTest, AnIndexReadAheadServesTheLookupsAndNeverOverridesANewerChoice)
{
    use (makeExampleArchive (1).toMemoryBlock());

    // Lookups made while the worker reads wait for it and answer from the archive.
    startReadingResourceArchiveIndex();
    EXPECT_EQ (getResourceArchiveOption ("Paper_Texture_Maps", "limestone_t"), "0.5");
    EXPECT_EQ (getResourceArchiveEntryCount ("Paper_Texture_Maps"), 2);
    // Makes sure the first read is over before the file is overwritten below; otherwise the worker
    // could pick up the new bytes.
    waitForResourceArchiveIndexRead();

    // Once the index is loaded a later start reads nothing: the file's new bytes stay unseen.
    SxResourceArchiveWriter other (1);
    // This archive has one entry in the folder where the first has two, so the count alone tells
    // which of them answered.
    other.addEntry ("Paper_Texture_Maps", "only", bytesOf ("one"));
    const auto otherBytes = other.toMemoryBlock();
    ASSERT_TRUE (file.replaceWithData (otherBytes.getData(), otherBytes.getSize()));
    startReadingResourceArchiveIndex();
    waitForResourceArchiveIndexRead();
    EXPECT_EQ (getResourceArchiveEntryCount ("Paper_Texture_Maps"), 2);

    // An archive chosen while a read is under way is the one every lookup answers from.
    const auto second = folder.getChildFile ("Second.bin");
    ASSERT_TRUE (second.replaceWithData (otherBytes.getData(), otherBytes.getSize()));
    // Going back to the default makes the next start concern a different file from the one chosen
    // right after it.
    setResourceArchiveFile ({});
    startReadingResourceArchiveIndex();
    setResourceArchiveFile (second);
    // Asked once before and once after waiting for the worker: a read that finishes late must not
    // replace the index of the newer choice.
    EXPECT_EQ (getResourceArchiveEntryCount ("Paper_Texture_Maps"), 1);
    EXPECT_EQ (readEntryText ("Paper_Texture_Maps", "only"), "one");
    waitForResourceArchiveIndexRead();
    EXPECT_EQ (getResourceArchiveEntryCount ("Paper_Texture_Maps"), 1);
}

TEST (SxResourceArchiveWriterTest, LayoutMatchesTheFormat)
{
    // Version 0 keeps the entry bytes plain, so they can be compared directly.
    SxResourceArchiveWriter writer (0);
    writer.addEntry ("F", "x.bin", bytesOf ("abc"));
    const auto bytes = writer.toMemoryBlock();
    const auto* d = static_cast<const uint8_t*> (bytes.getData());

    // Position of the index, then the entry right after it, then length and index.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (d), 7u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) d + 4, 3), "abc");
    const auto indexLength = juce::ByteOrder::littleEndianInt (d + 7);
    // Nothing may follow the index, so the total is 11 plus its length.
    EXPECT_EQ (bytes.getSize(), 11u + indexLength);

    SxPropertySet index;
    juce::MemoryInputStream in (d + 11, indexLength, false);
    ASSERT_TRUE (index.readFromStream (in));
    EXPECT_EQ (index.getAllProperties().getAllKeys(), juce::StringArray ({ "binaryFileVersion", "F" }));
    const auto folder = getPropertySetValue (index, "F");
    EXPECT_EQ (folder.getIntValue ("Count"), 1);
    EXPECT_EQ (folder.getValue ("Name0"), "x.bin");
    // Locations count from the start of the file, so the first entry lies at 4, right behind the
    // index position.
    EXPECT_EQ (folder.getIntValue ("Location0"), 4);
    EXPECT_EQ (folder.getIntValue ("Size0"), 3);
}
