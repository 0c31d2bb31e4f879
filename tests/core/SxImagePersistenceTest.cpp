/*
 * Checks how images are stored as property set text, as stream blocks, as cache files and as page
 * files, and what the readers do with damaged data. The helpers build small images with known
 * pixels and make or open zlib blocks by hand, so the stored bytes are compared with literals and
 * not just read back by the same code. Readers are judged on two answers: whether an image comes
 * back, and whether the complete flag is set. An impossible size gives no image, while cut data
 * gives an image whose remaining pixels are zero. Cases that touch the disk run in a temporary
 * product folder, which has to be set before a cache or page file is used.
 */
#include "core/properties/SxImagePersistence.h"
#include "core/properties/SxBase64.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "tests/core/TempFolderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

/** The 2 x 1 image with the pixel bytes 44 33 22 11 and 88 77 66 55. */
std::unique_ptr<SxImageRgbaBytes> makeTwoPixelImage()
{
    auto image = std::make_unique<SxImageRgbaBytes> (2, 1);
    // Memory order matters here: on a little-endian machine the first pixel reads as 0x11223344,
    // although its bytes are listed from 0x44 down to 0x11.
    const uint8_t bytes[] = { 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55 };
    std::memcpy (image->pixels, bytes, sizeof (bytes));
    return image;
}

// Fills an image with reproducible values. The multiplier is odd, so multiplication modulo 2^32
// gives a different value for each index; only pixel 0 is zero. A later pixel that reads as zero
// was therefore left unfilled and not copied.
std::unique_ptr<SxImageRgbaBytes> makePatternImage (int width, int height)
{
    auto image = std::make_unique<SxImageRgbaBytes> (width, height);

    for (int i = 0; i < width * height; ++i)
        image->pixels[i] = (uint32_t) i * 2654435761u;

    return image;
}

Bytes inflate (const juce::MemoryBlock& compressed)
{
    // The stream refers to the block without copying it, so the block must outlive the reading.
    // Decompression runs to the end of the data, which lets a caller compare the whole content,
    // including any surplus bytes.
    juce::MemoryInputStream in (compressed, false);
    juce::GZIPDecompressorInputStream zlib (in);
    juce::MemoryBlock out;
    zlib.readIntoMemoryBlock (out);
    return Bytes (out.begin(), out.end());
}

juce::MemoryBlock deflate (const Bytes& content)
{
    juce::MemoryOutputStream out;
    {
        // The inner scope ends the compressor before the result is taken. Its destructor writes
        // the last compressed bytes and the checksum; without that, getMemoryBlock would return an
        // unfinished stream.
        juce::GZIPCompressorOutputStream zlib (out, 9);
        zlib.write (content.data(), content.size());
    }
    return out.getMemoryBlock();
}

/** A property set holding key + "_data" = the base-64 text of the zlib stream of content. */
SxPropertySet setWithBlock (const Bytes& content, size_t keepCompressedBytes = SIZE_MAX)
{
    auto compressed = deflate (content);
    // The cut is made before the base-64 step, so the text stays well formed and only the zlib
    // stream inside it is short. With the default of SIZE_MAX the minimum is the real size and
    // nothing is removed.
    compressed.setSize (std::min (compressed.getSize(), keepCompressedBytes));
    SxPropertySet set;
    setPropertyString (set, "K_data", encodeJuceBase64 (compressed.getData(), compressed.getSize()));
    return set;
}

/** Points the product folder at a fresh temporary folder for the test's duration. */
class TempProductFolder : public TempFolder
{
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        // An ASSERT in the base SetUp returns only from that function. This check stops here as
        // well, so the product folder is not pointed at a folder that failed to be made.
        ASSERT_FALSE (HasFatalFailure());
        setProductFolder (folder);
        ASSERT_EQ (getProductFolder(), folder);
    }

    void TearDown() override
    {
        // The setting is cleared before the base class tears down, so later tests do not inherit a
        // product folder that belonged to this one.
        setProductFolder ({});
        TempFolder::TearDown();
    }
};
} // namespace

//==============================================================================
TEST (SxImagePersistence, CompressedBlockLayout)
{
    const auto image = makeTwoPixelImage();
    SxPropertySet set;
    ASSERT_TRUE (image->saveToPropertySet (set, "K", false));
    // The compressed form keeps width and height inside the block, so a single key is written and
    // no K_width or K_height appears.
    EXPECT_EQ (set.getAllProperties().getAllKeys(), juce::StringArray ({ "K_data" }));

    juce::MemoryBlock compressed;
    ASSERT_TRUE (decodeJuceBase64 (set.getValue ("K_data"), compressed));
    // 0x78 0xda is the zlib header for a 32 KB window at the highest compression level. The size
    // test keeps the two index reads within the block; a shorter block yields 0 and fails the
    // comparison.
    EXPECT_EQ (compressed.getSize() > 2 ? ((uint8_t) compressed[0] << 8 | (uint8_t) compressed[1]) : 0, 0x78da);
    // The content is a flag byte, then width and height as 16-bit little-endian numbers, then the
    // pixels in memory order. Here 0 is the flag, 2 0 the width 2 and 1 0 the height 1, followed
    // by 8 pixel bytes, 13 in total.
    EXPECT_EQ (inflate (compressed), (Bytes { 0, 2, 0, 1, 0, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55 }));

    bool complete = false;
    const auto read = SxImageRgbaBytes::createFromPropertySet (set, "K", false, &complete);
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (complete);
    EXPECT_TRUE (read->isEqualTo (*image));
    EXPECT_TRUE (read->ownsPixels);
}

TEST (SxImagePersistence, FlagByteReversesColourPixels)
{
    // With flag 1 the four bytes of a colour pixel are swapped end for end while reading: 44 33 22
    // 11 becomes 11 22 33 44, which a little-endian load gives as 0x44332211.
    const auto set = setWithBlock ({ 1, 1, 0, 1, 0, 0x44, 0x33, 0x22, 0x11 });
    const auto image = SxImageRgbaBytes::createFromPropertySet (set, "K", false);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->pixels[0], 0x44332211u); // bytes 11 22 33 44 in memory

    // A mask pixel is one byte, so there is nothing to reverse and the same flag leaves the 9 as
    // it is.
    const auto mask = SxImageAlphaByte::createFromPropertySet (setWithBlock ({ 1, 1, 0, 1, 0, 9 }), "K", false);
    ASSERT_NE (mask, nullptr);
    EXPECT_EQ (mask->pixels[0], 9);
}

TEST (SxImagePersistence, RawFormRoundTripsAndAbsentKeys)
{
    const auto image = makePatternImage (5, 3);
    SxPropertySet set;
    // The raw form spreads the image over three keys: R_width and R_height as readable numbers and
    // R_data for the pixels. The reader must be told which form to expect through the same flag.
    ASSERT_TRUE (image->saveToPropertySet (set, "R", true));
    EXPECT_EQ (set.getValue ("R_width"), "5");
    EXPECT_EQ (set.getValue ("R_height"), "3");

    bool complete = false;
    const auto read = SxImageRgbaBytes::createFromPropertySet (set, "R", true, &complete);
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (complete);
    EXPECT_TRUE (read->isEqualTo (*image));

    // Absent: null in the compressed form, an empty image in the raw form.
    EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (set, "none", false), nullptr);
    // The flag is still true from the read above, so finding it false afterwards shows that the
    // call itself wrote it.
    const auto empty = SxImageRgbaBytes::createFromPropertySet (set, "none", true, &complete);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->width, 0);
    EXPECT_FALSE (complete);

    // A short raw value keeps its zero fill.
    setPropertyString (set, "R_data", encodeJuceBase64 (image->pixels, 8));
    // The sizes still say 5 x 3, which needs 60 bytes, but the value now holds 8. That covers
    // pixels 0 and 1; pixel 2 is the first one left at zero.
    const auto shortRead = SxImageRgbaBytes::createFromPropertySet (set, "R", true, &complete);
    ASSERT_NE (shortRead, nullptr);
    EXPECT_FALSE (complete);
    EXPECT_EQ (shortRead->pixels[1], image->pixels[1]);
    EXPECT_EQ (shortRead->pixels[2], 0u);
}

TEST (SxImagePersistence, AlphaImagesRoundTripInBothForms)
{
    SxImageAlphaByte mask (7, 4);
    // The largest value is 27 * 9 = 243, so nothing wraps in a byte and all 28 pixels differ. A
    // shifted or swapped row would show in the memcmp.
    for (int i = 0; i < 28; ++i)
        mask.pixels[i] = (uint8_t) (i * 9);

    for (const auto raw : { false, true })
    {
        SxPropertySet set;
        ASSERT_TRUE (mask.saveToPropertySet (set, "M", raw));
        bool complete = false;
        const auto read = SxImageAlphaByte::createFromPropertySet (set, "M", raw, &complete);
        ASSERT_NE (read, nullptr);
        EXPECT_TRUE (complete);
        ASSERT_EQ (read->width, 7);
        ASSERT_EQ (read->height, 4);
        EXPECT_EQ (std::memcmp (read->pixels, mask.pixels, 28), 0);
    }
}

TEST (SxImagePersistence, StoredSizesAreCheckedBeforeAllocating)
{
    // Each content starts with the flag byte and two little-endian 16-bit sizes: ff 7f is 32767,
    // and fe ff is -2 when read as signed. The second entry asks for 268,419,072 pixels, fewer
    // than the 268,427,264 that canStoreImageSize accepts below, so it is the tiny block that
    // rules it out and not the pixel limit.
    const struct
    {
        const char* name;
        Bytes content;
    } refused[] = {
        { "32767 x 32767 in a 13-byte block", { 0, 0xff, 0x7f, 0xff, 0x7f, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "16384 x 16383 in a 13-byte block", { 0, 0x00, 0x40, 0xff, 0x3f, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "negative width", { 0, 0xfe, 0xff, 0x01, 0x00, 1, 2, 3, 4 } },
        { "negative height", { 0, 0x01, 0x00, 0xfe, 0xff, 1, 2, 3, 4 } },
        { "no header", { 0, 2 } },
        { "nothing", {} },
    };

    for (const auto& c : refused)
    {
        // Starts as true so that the false expected below must come from the reader, even on the
        // paths that return no image.
        bool complete = true;
        EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (setWithBlock (c.content), "K", false, &complete), nullptr) << c.name;
        EXPECT_FALSE (complete) << c.name;
    }

    // Raw sizes: too many pixels, or far more than the value's bytes.
    SxPropertySet raw;
    // 60000 x 60000 is 3,600,000,000 pixels, more than a 32-bit int can hold, so the product must
    // not be formed in that type. The data value carries 4 bytes, enough for one colour pixel.
    setPropertyFloat (raw, "R_width", 60000.0f);
    setPropertyFloat (raw, "R_height", 60000.0f);
    setPropertyString (raw, "R_data", encodeJuceBase64 ("abcd", 4));
    EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (raw, "R", true), nullptr);
    // 256,000,000 pixels is under the pixel limit, yet they would need 1,024,000,000 bytes against
    // the 4 present. This size is refused by comparing it with the data.
    setPropertyFloat (raw, "R_width", 16000.0f);
    setPropertyFloat (raw, "R_height", 16000.0f);
    EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (raw, "R", true), nullptr);
    // Sizes are stored as text and can hold anything. 1e300 does not fit an int, so it has to be
    // rejected before any conversion to one; the height is still 16000 here.
    setPropertyString (raw, "R_width", "1e300");
    EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (raw, "R", true), nullptr);
    setPropertyString (raw, "R_width", "-5");
    EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (raw, "R", true), nullptr);

    // Base-64 counts that promise more than the text holds do not size anything.
    SxPropertySet text;
    // The number before the dot is the byte count and the characters after it are the data. Four
    // characters of 6 bits hold 3 bytes, far short of the two billion claimed; the second text
    // tries a negative count.
    setPropertyString (text, "K_data", "2000000000.AAAA");
    EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (text, "K", false), nullptr);
    setPropertyString (text, "K_data", "-1.AAAA");
    EXPECT_EQ (SxImageRgbaBytes::createFromPropertySet (text, "K", false), nullptr);
}

TEST (SxImagePersistence, TruncatedBlocksKeepTheZeroFillAndSayIncomplete)
{
    const auto image = makePatternImage (64, 64);
    // A hand-made header for 64 x 64 with flag 0. The 16384 pixel bytes follow, so the block can
    // be cut at a chosen place in its compressed form.
    Bytes content { 0, 64, 0, 64, 0 };
    const auto* pixelBytes = reinterpret_cast<const uint8_t*> (image->pixels);
    content.insert (content.end(), pixelBytes, pixelBytes + 64 * 64 * 4);

    const auto whole = deflate (content).getSize();
    bool complete = true;
    // Half of the compressed bytes can still be unpacked up to the cut. The image has its full
    // size, the first pixels are filled, and the last one, which is not zero in the source, stays
    // zero.
    const auto read = SxImageRgbaBytes::createFromPropertySet (setWithBlock (content, whole / 2), "K", false, &complete);
    ASSERT_NE (read, nullptr);
    EXPECT_FALSE (complete);
    EXPECT_EQ (read->pixels[0], image->pixels[0]);
    EXPECT_EQ (read->pixels[64 * 64 - 1], 0u);

    // All pixels but no checksum: still incomplete.
    EXPECT_NE (SxImageRgbaBytes::createFromPropertySet (setWithBlock (content, whole - 4), "K", false, &complete), nullptr);
    // A zlib stream ends with a 4-byte checksum. Dropping just that leaves the pixels readable but
    // unconfirmed, so the flag depends on the stream ending properly and not only on the number of
    // pixels received.
    EXPECT_FALSE (complete);
}

TEST (SxImagePersistence, ZeroSizesGiveImagesWithoutPixels)
{
    bool complete = false;
    // A header of 0 x 0 is valid and differs from a refusal: the result is an image, it counts as
    // complete, and its pixel pointer is null. Callers must therefore test for emptiness before
    // they use pixels.
    const auto image = SxImageRgbaBytes::createFromPropertySet (setWithBlock ({ 0, 0, 0, 0, 0 }), "K", false, &complete);
    ASSERT_NE (image, nullptr);
    EXPECT_TRUE (complete);
    EXPECT_EQ (image->pixels, nullptr);
    EXPECT_TRUE (image->isEmpty());
}

TEST (SxImagePersistence, OversizedImagesAreRefusedByEveryWriter)
{
    // 32768 is one more than a signed 16-bit size can hold, and each side is tried on its own. The
    // set and the stream must stay empty, since a partly written image would leave stray keys or
    // bytes behind.
    for (const auto& [w, h] : { std::pair { 32768, 1 }, std::pair { 1, 32768 } })
    {
        const SxImageRgbaBytes image (w, h);
        SxPropertySet set;
        EXPECT_FALSE (image.saveToPropertySet (set, "K", false));
        EXPECT_FALSE (image.saveToPropertySet (set, "K", true));
        EXPECT_EQ (set.getAllProperties().size(), 0);

        juce::MemoryOutputStream out;
        EXPECT_FALSE (SxImageRgbaBytes::writeToStream (image, out));
        EXPECT_EQ (out.getDataSize(), 0u);

        const SxImageAlphaByte mask (w, h);
        EXPECT_FALSE (mask.saveToPropertySet (set, "M", false));
    }

    // 32767 * 8192 is 268,427,264 pixels; one more row makes 268,460,031. Both sides fit in 16
    // bits in either case, so only the pixel count separates the two.
    EXPECT_TRUE (canStoreImageSize (32767, 8192));
    EXPECT_FALSE (canStoreImageSize (32767, 8193)); // above maxImagePixels
}

TEST (SxImagePersistence, StreamBlocksRoundTripTaggedAndUntagged)
{
    const auto image = makePatternImage (33, 17);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (SxImageRgbaBytes::writeToStream (*image, out));
    // The string behind the block shows that the reader leaves the stream exactly at the end of
    // its own data, even though a decompressor may read ahead in larger pieces.
    out.writeString ("after");
    EXPECT_EQ (juce::String (static_cast<const char*> (out.getData()), 4), "IMAG");

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    bool complete = false;
    const auto read = SxImageRgbaBytes::readFromStream (in, &complete);
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (complete);
    EXPECT_TRUE (read->isEqualTo (*image));
    EXPECT_EQ (in.readString(), "after");

    // Without the tag the block is read straight from the stream.
    const auto untagged = deflate ({ 0, 1, 0, 1, 0, 1, 2, 3, 4 });
    // The block starts with zlib data where the tag would be. The bytes examined while looking for
    // the tag must still count as the start of the block, or unpacking would fail.
    juce::MemoryInputStream raw (untagged, false);
    const auto single = SxImageRgbaBytes::readFromStream (raw, &complete);
    ASSERT_NE (single, nullptr);
    EXPECT_TRUE (complete);
    EXPECT_EQ (single->pixels[0], 0x04030201u);

    // A tagged block of zero size is null; untagged it is an image without pixels.
    juce::MemoryOutputStream zero;
    const auto zeroBlock = deflate ({ 0, 0, 0, 5, 0 });
    // writeInt stores the low byte first, so the letters are packed the same way to come out in
    // the order I, M, A, G. The byte count of the compressed block follows the tag.
    zero.writeInt ((int) juce::ByteOrder::littleEndianInt ("IMAG"));
    zero.writeInt ((int) zeroBlock.getSize());
    zero << zeroBlock;
    juce::MemoryInputStream zeroIn (zero.getData(), zero.getDataSize(), false);
    EXPECT_EQ (SxImageRgbaBytes::readFromStream (zeroIn), nullptr);
    juce::MemoryInputStream zeroRaw (zeroBlock, false);
    EXPECT_NE (SxImageRgbaBytes::readFromStream (zeroRaw), nullptr);
}

TEST (SxImagePersistence, DamagedStreamBlocks)
{
    const auto image = makePatternImage (20, 20);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (SxImageRgbaBytes::writeToStream (*image, out));

    // Cut short: what arrived is kept, the rest stays zero.
    juce::MemoryInputStream cut (out.getData(), out.getDataSize() - 30, false);
    bool complete = true;
    const auto read = SxImageRgbaBytes::readFromStream (cut, &complete);
    ASSERT_NE (read, nullptr);
    EXPECT_FALSE (complete);

    // A byte count far beyond the data or negative.
    for (const auto count : { 0x7fffffff, -8 })
    {
        // Only 8 bytes follow a count of 2,147,483,647 or -8. The count must not be used as an
        // allocation size or a read length before it is checked.
        juce::MemoryOutputStream bad;
        bad.writeInt ((int) juce::ByteOrder::littleEndianInt ("IMAG"));
        bad.writeInt (count);
        bad.writeRepeatedByte (0, 8);
        juce::MemoryInputStream in (bad.getData(), bad.getDataSize(), false);
        EXPECT_EQ (SxImageRgbaBytes::readFromStream (in, &complete), nullptr);
        EXPECT_FALSE (complete);
    }
}

//==============================================================================
TEST_F (TempProductFolder, WorkingCopyRoundTripsAndStaysForTheNextCrop)
{
    const auto image = makePatternImage (31, 9);
    ASSERT_TRUE (image->saveToCacheFile ("origBeforeEdit.tmp"));
    const auto file = folder.getChildFile ("origBeforeEdit.tmp");
    // Cache files are not compressed: two 16-bit sizes take 4 bytes and the pixels follow, here 4
    // + 1116 = 1120 bytes.
    EXPECT_EQ (file.getSize(), 4 + 31 * 9 * 4);

    // The target starts with another size, so loading has to replace its dimensions and its
    // buffer. The second argument says whether the file is removed after a successful load.
    SxImageRgbaBytes copy (2, 2);
    EXPECT_TRUE (copy.loadFromCacheFile ("origBeforeEdit.tmp", false));
    EXPECT_TRUE (copy.isEqualTo (*image));
    EXPECT_TRUE (copy.name.isEmpty());
    EXPECT_TRUE (file.existsAsFile());

    EXPECT_TRUE (copy.loadFromCacheFile ("origBeforeEdit.tmp", true));
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (copy.loadFromCacheFile ("origBeforeEdit.tmp", false));

    EXPECT_FALSE (makePatternImage (32768, 1)->saveToCacheFile ("wide.tmp"));
    EXPECT_FALSE (folder.getChildFile ("wide.tmp").exists());
    // The file has already gone with the deleting load above, and deleting it again still counts
    // as success.
    EXPECT_TRUE (deleteCacheFile ("origBeforeEdit.tmp"));
}

TEST_F (TempProductFolder, FailedWorkingCopyWriteKeepsThePreviousFile)
{
    ASSERT_TRUE (makePatternImage (3, 3)->saveToCacheFile ("origBeforeEdit.tmp"));
    const auto before = folder.getChildFile ("origBeforeEdit.tmp").loadFileAsString();

    // Saving does not create a missing product folder, which makes this a simple way to force a
    // failed write.
    setProductFolder (folder.getChildFile ("missing"));
    EXPECT_FALSE (makePatternImage (4, 4)->saveToCacheFile ("origBeforeEdit.tmp"));
    setProductFolder (folder);

    EXPECT_EQ (folder.getChildFile ("origBeforeEdit.tmp").loadFileAsString(), before);
}

TEST_F (TempProductFolder, DamagedCacheFilesAreRefusedOrReported)
{
    const auto file = folder.getChildFile ("c.tmp");
    SxImageRgbaBytes image;

    // Claims 32767 x 32767 with the data of a single pixel. The load must fail before it
    // allocates, so the pixel pointer is still null.
    const char huge[] = { (char) 0xff, 0x7f, (char) 0xff, 0x7f, 1, 2, 3, 4 };
    file.replaceWithData (huge, sizeof (huge));
    EXPECT_FALSE (image.loadFromCacheFile ("c.tmp", false));
    EXPECT_EQ (image.pixels, nullptr);

    const char negative[] = { (char) 0xfe, (char) 0xff, 1, 0 };
    file.replaceWithData (negative, sizeof (negative));
    EXPECT_FALSE (image.loadFromCacheFile ("c.tmp", false));

    // A 2 x 1 image needs 8 pixel bytes and has 4. The load reports failure but keeps what it
    // read: pixel 0 is filled and pixel 1 is zero. Callers cannot take false to mean that the
    // image is unchanged.
    const char shortFile[] = { 2, 0, 1, 0, 9, 9, 9, 9 };
    file.replaceWithData (shortFile, sizeof (shortFile));
    EXPECT_FALSE (image.loadFromCacheFile ("c.tmp", true));
    ASSERT_NE (image.pixels, nullptr);
    EXPECT_EQ (image.pixels[0], 0x09090909u);
    EXPECT_EQ (image.pixels[1], 0u);
    EXPECT_TRUE (file.exists()) << "a damaged file is not deleted";
}

TEST_F (TempProductFolder, PagingMovesPixelsThroughThePageFile)
{
    auto image = makePatternImage (12, 7);
    const auto original = image->clone();
    const auto pageFile = image->getPageFile();
    EXPECT_EQ (pageFile.getParentDirectory(), folder);

    // With false as its first argument, pageOut frees the pixels once they are in the page file;
    // with true, as further down, they stay in memory too.
    ASSERT_TRUE (image->pageOut (false, true));
    EXPECT_TRUE (image->pagedOut);
    EXPECT_EQ (image->pixels, nullptr);
    EXPECT_TRUE (pageFile.existsAsFile());

    EXPECT_FALSE (image->pageOut (false, true)); // already paged out, nothing to write

    ASSERT_TRUE (image->pageIn (false));
    EXPECT_TRUE (image->isEqualTo (*original));
    // After pageIn (false) the page file remains, so pagedOut stays true although pixels are
    // present. That is why releasePagedPixels can drop them without writing and pageIn can fetch
    // them again. pageIn (true) ends this state by removing the file and clearing the flag.
    EXPECT_TRUE (image->pagedOut);
    EXPECT_FALSE (image->pageIn (false)); // pixels present

    image->releasePagedPixels();
    EXPECT_EQ (image->pixels, nullptr);
    ASSERT_TRUE (image->pageIn (true));
    EXPECT_FALSE (image->pagedOut);
    EXPECT_FALSE (pageFile.exists());
    EXPECT_TRUE (image->isEqualTo (*original));

    // Paged out with the file left in place: the destructor removes it.
    ASSERT_TRUE (image->pageOut (true, false));
    EXPECT_NE (image->pixels, nullptr);
    image.reset();
    EXPECT_FALSE (pageFile.exists());
}

TEST_F (TempProductFolder, PagingRefusals)
{
    uint32_t buffer[4] = {};
    // This image wraps a buffer of the caller and does not own it, so it cannot release it. Paging
    // is refused before a page file is made.
    SxImageRgbaBytes wrapping (2, 2, buffer);
    EXPECT_FALSE (wrapping.pageOut (true, true));
    EXPECT_FALSE (wrapping.getPageFile().exists());

    SxImageRgbaBytes image (2, 2);
    ASSERT_TRUE (image.pageOut (false, true));
    image.getPageFile().deleteFile();
    // Cleared by hand so that the check below proves pageIn sets it again, even though the read
    // fails. pagedOut stays true because the pixels were not recovered.
    image.ownsPixels = false;
    EXPECT_FALSE (image.pageIn (true));
    EXPECT_TRUE (image.pagedOut);
    EXPECT_TRUE (image.ownsPixels);
}
