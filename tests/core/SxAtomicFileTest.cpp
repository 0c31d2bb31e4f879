/*
 * Makes writes fail partway and checks that savers report it and leave the earlier file intact.
 * FileSizeLimit produces the failure for real files through the process's resource limit, and
 * StopShortStream produces it in memory for encoders that write to a stream. AtomicFileTest runs a
 * given save once freely to learn its size, then repeats it under limits that cut it short. The
 * limit and its signal handling are process-wide, so they are held only in narrow scopes. The
 * noise helpers use fixed seeds, which keeps contents and sizes repeatable.
 */
#include "core/files/SxAtomicFile.h"
#include "core/files/SxJpegEncoder.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/PlistDictionary.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "core/properties/SxPropertySetFile.h"
#include "core/resources/SxResourceArchiveWriter.h"

#include "TempFolderTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
/** Lowers this process's file-size limit and ignores SIGXFSZ for its lifetime: a
    write that crosses the limit is taken only in part and the next one fails with
    EFBIG, as a nearly full disk behaves. Both are restored afterwards. */
class FileSizeLimit
{
public:
    // Failure is recorded in applied because a constructor cannot use the fatal test assertions;
    // callers check it before relying on the limit.
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write call
        // returns an error that the code under test can handle.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // Copying the saved values keeps the hard limit as it was. Only the soft limit drops, so
        // the destructor can raise it again without special rights.
        auto lowered = saved;
        lowered.rlim_cur = bytes;
        applied = setrlimit (RLIMIT_FSIZE, &lowered) == 0;
    }

    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so a lowered limit is not left in force together
        // with the default, process-ending action.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool applied = false;

private:
    rlimit saved {};
    void (*previousHandler) (int) = SIG_DFL;
};

// Doubles as the payload size in the boundary test: 50000 bytes must be saved and 50001 refused.
constexpr rlim_t limit = 50000;

/** Text that does not compress to much less than its length. */
juce::String noisyText (int length, int seed)
{
    juce::Random random (seed);
    std::string text ((size_t) length, ' ');

    // Adding 0 to 89 to '!' (33) gives the characters '!' to 'z' (122). These include '&', '<' and
    // the quotes, but no blank.
    for (auto& c : text)
        c = (char) ('!' + random.nextInt (90));

    return juce::String (text);
}

// The seed is fixed, so two calls with one size give equal blocks, and a longer block begins with
// the bytes of a shorter one. The boundary test rebuilds its expected contents this way.
juce::MemoryBlock noisyBytes (size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random random (7);

    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);

    return block;
}

// Random pixels compress badly, which keeps the encoded output large enough to cut in a meaningful
// place. The top byte of each pixel is forced to 0xff.
SxImageRgbaBytes noisyImage (int width, int height)
{
    SxImageRgbaBytes image (width, height);
    juce::Random random (3);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel ((uint32_t) random.nextInt() | 0xff000000u, x, y);

    return image;
}

juce::Image noisyJuceImage (int width, int height)
{
    // The image is created uncleared, which is fine because the loops set each pixel.
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Random random (5);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    return image;
}

/** A memory stream that takes bytes up to a capacity: the write that crosses it is
    taken in part and returns false, as are all later ones. */
class StopShortStream : public juce::MemoryOutputStream
{
public:
    explicit StopShortStream (size_t capacityToUse)
        : capacity (capacityToUse) {}

    bool write (const void* data, size_t numBytes) override
    {
        // The inner minimum keeps the unsigned subtraction from wrapping. With capacity 10 and 8
        // bytes held, room is 2: a write of 5 stores 2 bytes and returns false, and the next one
        // finds room 0.
        const auto room = capacity - juce::jmin (capacity, getDataSize());
        juce::MemoryOutputStream::write (data, juce::jmin (room, numBytes));
        return numBytes <= room;
    }

private:
    size_t capacity;
};
} // namespace

//==============================================================================
class AtomicFileTest : public TempFolder
{
protected:
    // The length 17 counts the letters and the blank without the terminating zero.
    const juce::MemoryBlock oldContents { "previous contents", 17 };

    /** Saves once without a limit to learn the file's size, then again under a
        file-size limit one byte short of it (only the very last write is cut) and at
        half of it, each time over a target that holds older contents: every save
        under a limit must fail and leave the target byte for byte. */
    void expectCutSavesKeepTarget (const char* what, const juce::File& target, const std::function<bool()>& save)
    {
        ASSERT_TRUE (save()) << what;
        // Both cuts derive from this size, so save must produce the same number of bytes on each
        // call; a shorter second result could fit under the limit.
        const auto fullSize = (rlim_t) target.getSize();

        for (const auto cutAt : { fullSize - 1, fullSize / 2 })
        {
            // The old contents are put back before the limit starts, so this write cannot be the
            // one that is cut.
            ASSERT_TRUE (target.replaceWithData (oldContents.getData(), oldContents.getSize()));
            bool saved = true;
            {
                // The inner scope ends the limit right after the save, before the results are
                // checked and reported.
                FileSizeLimit fileSizeLimit (cutAt);
                ASSERT_TRUE (fileSizeLimit.applied);
                saved = save();
            }

            EXPECT_FALSE (saved) << what << " cut at " << cutAt << " of " << fullSize;
            juce::MemoryBlock now;
            ASSERT_TRUE (target.loadFileAsData (now));
            EXPECT_TRUE (now == oldContents) << what << " cut at " << cutAt;
            // The one file allowed is the target itself, so it must have its folder to itself.
            // Subfolders are not counted.
            EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
                << what << ": no temporary file is left";
        }
    }
};

TEST_F (AtomicFileTest, EveryFileWriterFailsOnAShortWriteAndKeepsTheOldFile)
{
    const auto target = folder.getChildFile ("target");
    // With 60000 bytes the cuts fall at 59999 and 30000, on either side of the 32768 passed to
    // writeFileAtomically.
    const auto bytes = noisyBytes (60000);
    const auto writeBytes = [&]
    { return writeFileAtomically (target, 32768, [&] (juce::OutputStream& out)
                                  { return out.write (bytes.getData(), bytes.getSize()); }); };
    // Small writes whose results the writer does not look at.
    const auto writeInPieces = [&]
    {
        return writeFileAtomically (target, 32768, [&] (juce::OutputStream& out)
                                    {
                                        // 60000 is a multiple of 100, so the last of the 600
                                        // pieces ends exactly at the end of the block.
                                        for (size_t i = 0; i < bytes.getSize(); i += 100)
                                            out.write (static_cast<const char*> (bytes.getData()) + i, 100);

                                        // The callback claims success whatever happened, so
                                        // writeFileAtomically has to notice the failed writes by
                                        // itself.
                                        return true; });
    };
    expectCutSavesKeepTarget ("one large write", target, writeBytes);
    expectCutSavesKeepTarget ("small writes", target, writeInPieces);

    SxPropertySet set;

    // Seeding with the index gives each key a different text; repeated values would let the
    // compressed form shrink far more.
    for (int i = 0; i < 2000; ++i)
        set.setValue ("key" + juce::String (i), noisyText (24, i));

    expectCutSavesKeepTarget ("plain property-set file", target, [&]
                              { return savePropertySetFile (set, target, false); });
    expectCutSavesKeepTarget ("compressed property-set file", target, [&]
                              { return savePropertySetFile (set, target, true); });

    PlistDictionary dictionary;

    for (int i = 0; i < 1000; ++i)
        dictionary.addString ("key" + juce::String (i), noisyText (24, i));

    expectCutSavesKeepTarget ("property list", target, [&]
                              { return dictionary.saveToFile (target.getFullPathName()); });

    SxResourceArchiveWriter archive;
    archive.addEntry ("Textures", "noise.bin", bytes);
    expectCutSavesKeepTarget ("resource archive", target, [&]
                              { return archive.writeToFile (target).wasOk(); });

    const auto image = noisyImage (120, 120);
    expectCutSavesKeepTarget ("JPEG encoder", target, [&]
                              { return writeFileAtomically (target, 32768, [&] (juce::OutputStream& out)
                                                            { return encodeJpegImage (image, 1.0f, {}, out); }); });

    const auto juceImage = noisyJuceImage (120, 120);
    expectCutSavesKeepTarget ("GUI library's PNG codec", target, [&]
                              { return writeFileAtomically (target, 32768, [&] (juce::OutputStream& out)
                                                            { return juce::PNGImageFormat().writeImageToStream (juceImage, out); }); });

    // The cache file is saved by name into the product folder, a global setting. A separate folder
    // keeps "target" out of the count of files left.
    const auto productFolder = folder.getChildFile ("product");
    ASSERT_TRUE (productFolder.createDirectory());
    setProductFolder (productFolder);
    expectCutSavesKeepTarget ("image cache file", productFolder.getChildFile ("cache"), [&]
                              { return image.saveToCacheFile ("cache"); });
    // Resets the global setting for later tests. A failed assertion inside the helper returns only
    // from the helper, so this line is still reached.
    setProductFolder ({});
}

TEST_F (AtomicFileTest, AFileUpToTheLimitIsWrittenWhole)
{
    const auto target = folder.getChildFile ("target");
    FileSizeLimit fileSizeLimit (limit);
    ASSERT_TRUE (fileSizeLimit.applied);

    // The order matters: the 50000-byte save succeeds first and becomes the old file that the
    // refused 50001-byte save must leave in place.
    for (const size_t size : { (size_t) limit, (size_t) limit + 1 })
    {
        const auto bytes = noisyBytes (size);
        const auto saved = writeFileAtomically (target, 32768, [&] (juce::OutputStream& out)
                                                { return out.write (bytes.getData(), bytes.getSize()); });
        EXPECT_EQ (saved, size <= limit) << size;

        juce::MemoryBlock now;
        ASSERT_TRUE (target.loadFileAsData (now));
        // Both rounds compare with the 50000-byte block, since the second save must not change the
        // file.
        EXPECT_EQ (now, noisyBytes (limit)) << "the file of exactly the limit's size stays";
    }
}

TEST_F (AtomicFileTest, AWriterThatGivesUpLeavesNoFile)
{
    const auto target = folder.getChildFile ("target");
    // Four bytes are written before the callback reports failure, so there is partial output to
    // discard.
    EXPECT_FALSE (writeFileAtomically (target, 1024, [] (juce::OutputStream& out)
                                       { return out.writeInt (1) && false; }));
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    // The callback would succeed, but the parent folder does not exist, so the save must still
    // fail.
    EXPECT_FALSE (writeFileAtomically (folder.getChildFile ("missing/target"), 1024, [] (juce::OutputStream&)
                                       { return true; }));

    // Seeking back to patch a field is kept.
    ASSERT_TRUE (writeFileAtomically (target, 4, [] (juce::OutputStream& out)
                                      { return out.writeString ("abcdefgh") && out.setPosition (2) && out.write ("XY", 2); }));
    // The string takes 9 bytes, more than the 4 passed as size. Writing XY at position 2 replaces
    // "cd" and leaves the length at 9.
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, juce::MemoryBlock ("abXYefgh", 9)); // the string's terminating zero included
}

// Image encoders must report a stream that stops taking bytes, wherever it stops.
TEST (ImageWritersOnShortStreams, ReportFailure)
{
    const auto image = noisyImage (64, 64);
    const auto juceImage = noisyJuceImage (64, 64);

    // Wrapping each encoder in one signature lets the same cuts run on all of them.
    const std::pair<const char*, std::function<bool (juce::OutputStream&)>> writers[] = {
        { "encodeJpegImage", [&] (juce::OutputStream& out)
          { return encodeJpegImage (image, 0.9f, {}, out); } },
        { "JPEGImageFormat", [&] (juce::OutputStream& out)
          { return juce::JPEGImageFormat().writeImageToStream (juceImage, out); } },
        { "PNGImageFormat", [&] (juce::OutputStream& out)
          { return juce::PNGImageFormat().writeImageToStream (juceImage, out); } },
        { "image stream block", [&] (juce::OutputStream& out)
          { return SxImageRgbaBytes::writeToStream (image, out); } }
    };

    for (const auto& [name, write] : writers)
    {
        // An unlimited run gives the full size from which the cuts are derived, so each writer
        // must produce equally long output every time.
        juce::MemoryOutputStream whole;
        ASSERT_TRUE (write (whole)) << name;
        const auto size = whole.getDataSize();

        // The cuts cover a stream that takes nothing, one that stops after 10 bytes, one that
        // stops halfway, and one that lacks only the last byte.
        for (const auto capacity : { (size_t) 0, (size_t) 10, size / 2, size - 1 })
        {
            StopShortStream cut (capacity);
            EXPECT_FALSE (write (cut)) << name << " cut at " << capacity << " of " << size;
        }

        // A capacity of exactly the full size must succeed, which shows that the failures above
        // come from the cut and not from the stream class.
        StopShortStream roomy (size);
        EXPECT_TRUE (write (roomy)) << name;
        EXPECT_EQ (roomy.getDataSize(), size) << name;
    }
}
