#include "core/properties/SxImagePersistence.h"

#include "core/files/SxAtomicFile.h"
#include "core/properties/SxBase64.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelBuffer.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "core/files/SxZlibInputStream.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace
{
const auto streamBlockTag = (int) juce::ByteOrder::littleEndianInt ("IMAG");

constexpr int propertyCompressionLevel = 9;
constexpr int streamBlockCompressionLevel = 1;
constexpr size_t pageFileBufferSize = 16384;
constexpr int blockHeaderSize = 5;

/** Deflate cannot expand data much beyond 1032:1; a block claiming more pixels than
    its compressed bytes can hold is refused before its pixels are allocated. */
constexpr juce::int64 maxExpansionRatio = 1032;

/** The pixel bytes an image holds, for both image kinds. */
template <typename ImageType>
constexpr size_t bytesPerPixel()
{
    return sizeof (std::remove_pointer_t<decltype (ImageType::pixels)>);
}

template <typename ImageType>
size_t pixelByteCount (const ImageType& image)
{
    return (size_t) image.width * (size_t) image.height * bytesPerPixel<ImageType>();
}

/** True when the image's pixels can be read for writing: a storable size, and pixels
    present unless the image has no area. */
template <typename ImageType>
bool canWriteImage (const ImageType& image)
{
    // A paged-out image has no pixels to write: page it in first.
    jassert (image.pixels != nullptr || image.width == 0 || image.height == 0);

    return canStoreImageSize (image.width, image.height)
           && (image.pixels != nullptr || pixelByteCount (image) == 0);
}

bool writeSize16 (juce::OutputStream& out, int width, int height)
{
    return out.writeShort ((short) width) && out.writeShort ((short) height);
}

/** The compressed pixel block: flag 0, 16-bit size, pixels; each part written only
    when the one before it was. */
template <typename ImageType>
void writeCompressedBlock (juce::MemoryOutputStream& memory, const ImageType& image, int level)
{
    juce::GZIPCompressorOutputStream zlib (memory, level); // window bits 0: the zlib format

    if (zlib.writeByte (0) && writeSize16 (zlib, image.width, image.height) && pixelByteCount (image) > 0)
        zlib.write (image.pixels, pixelByteCount (image));

    zlib.flush();
}

bool readSize16 (juce::InputStream& in, int& value)
{
    char bytes[2] = {};

    if (in.read (bytes, 2) != 2)
        return false;

    value = (int) (juce::int16) juce::ByteOrder::littleEndianShort (bytes);
    return true;
}

/** Reads into dest until numBytes arrived or the stream has no more; returns the count. */
size_t readFully (juce::InputStream& in, void* dest, size_t numBytes)
{
    size_t done = 0;

    while (done < numBytes)
    {
        const auto chunk = (int) juce::jmin (numBytes - done, (size_t) (1 << 30));
        const auto numRead = in.read (static_cast<char*> (dest) + done, chunk);

        if (numRead <= 0)
            break;

        done += (size_t) numRead;
    }

    return done;
}

/** Reads the width, then (when it is not 0) the height; a size that does not arrive
    reads as 0. Returns false when the header was cut short. */
bool readSizeHeader (juce::InputStream& in, int& width, int& height)
{
    width = height = 0;

    if (! readSize16 (in, width))
        return false;

    return width == 0 || readSize16 (in, height);
}

/** False for a size that must not be allocated from stored data: negative, more
    pixels than any image may have, or more bytes than compressedBytes (when known,
    else -1) can expand to. */
bool isAcceptableStoredSize (int width, int height, size_t pixelBytes, juce::int64 compressedBytes)
{
    if (width < 0 || height < 0 || (juce::int64) width * height > maxImagePixels)
        return false;

    const auto needed = (juce::int64) width * height * (juce::int64) pixelBytes + blockHeaderSize;
    return compressedBytes < 0 || needed <= compressedBytes * maxExpansionRatio + maxExpansionRatio;
}

/** Reverses the byte order of every 32-bit pixel (A, R, G, B becomes B, G, R, A). */
void reversePixelBytes (uint32_t* pixels, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        pixels[i] = juce::ByteOrder::swap (pixels[i]);
}

void reversePixelBytes (uint8_t*, size_t) noexcept {} // one byte per pixel: nothing to reverse

/** True when the stream has nothing past what was read and ended intact. */
bool endsIntact (SxZlibInputStream& zlib)
{
    char probe = 0;
    return zlib.read (&probe, 1) == 0 && zlib.isComplete();
}

/** Reads a compressed pixel block from zlib (the header, then the pixels into a new
    zeroed image). Returns null for a block whose header does not decode, for a
    refused size, and for a zero size when nullForZeroSize; complete tells whether
    all pixels arrived and the stream ended intact. */
template <typename ImageType>
std::unique_ptr<ImageType> readCompressedBlock (SxZlibInputStream& zlib, juce::int64 compressedBytes, bool nullForZeroSize, bool& complete)
{
    char flag = 0;
    int width = 0, height = 0;
    complete = false;

    if (zlib.read (&flag, 1) != 1 || ! readSizeHeader (zlib, width, height)
        || ! isAcceptableStoredSize (width, height, bytesPerPixel<ImageType>(), compressedBytes))
        return nullptr;

    if (width == 0 || height == 0)
    {
        // A zero width skips the height, which the block still holds.
        char height16[2];
        complete = (width != 0 || zlib.read (height16, 2) == 2) && endsIntact (zlib);

        if (nullForZeroSize)
            return nullptr;

        auto empty = std::make_unique<ImageType>();
        empty->width = width;
        empty->height = height;
        return empty;
    }

    try
    {
        // The pixels are written once: inflated straight into the buffer, and only what
        // the block does not hold is zeroed.
        using Pixel = std::remove_pointer_t<decltype (ImageType::pixels)>;
        auto image = std::make_unique<ImageType>();
        image->replacePixels (static_cast<Pixel*> (allocateUninitialisedPixelBuffer (width, height, sizeof (Pixel))), width, height);
        const auto needed = pixelByteCount (*image);
        const auto numRead = readFully (zlib, image->pixels, needed);
        std::memset (reinterpret_cast<char*> (image->pixels) + numRead, 0, needed - numRead);
        complete = numRead == needed && endsIntact (zlib);

        if (flag != 0)
            reversePixelBytes (image->pixels, (size_t) width * (size_t) height);

        return image;
    }
    catch (const std::bad_alloc&)
    {
        complete = false;
        return nullptr;
    }
}

template <typename ImageType>
bool saveImageToPropertySet (const ImageType& image, juce::PropertySet& set, const juce::String& key, bool raw)
{
    if (! canWriteImage (image))
        return false;

    if (raw)
    {
        setPropertyFloat (set, key + "_width", (float) image.width);
        setPropertyFloat (set, key + "_height", (float) image.height);
        setPropertyString (set, key + "_data", encodeJuceBase64 (image.pixels, pixelByteCount (image)));
        return true;
    }

    juce::MemoryOutputStream memory;
    writeCompressedBlock (memory, image, propertyCompressionLevel);
    setPropertyString (set, key + "_data", encodeJuceBase64 (memory.getData(), memory.getDataSize()));
    return true;
}

/** The integer part of a stored size, or -1 when it is not a usable number. */
int storedSide (const juce::PropertySet& set, const juce::String& key)
{
    const auto value = set.getDoubleValue (key, 0.0);
    return value > -1.0 && value < (double) std::numeric_limits<int>::max() ? (int) value : -1;
}

template <typename ImageType>
std::unique_ptr<ImageType> createImageFromPropertySet (const juce::PropertySet& set, const juce::String& key, bool raw, bool* complete)
{
    bool intact = false;
    std::unique_ptr<ImageType> image;
    const auto dataKey = key + "_data";

    if (raw)
    {
        const auto width = storedSide (set, key + "_width");
        const auto height = storedSide (set, key + "_height");
        juce::MemoryBlock data;
        const auto decoded = decodeJuceBase64 (set.getValue (dataKey, {}), data);

        // Bytes missing from a short value stay 0, but a value far too short for its
        // size does not get to allocate it.
        if (isAcceptableStoredSize (width, height, bytesPerPixel<ImageType>(), (juce::int64) data.getSize()))
        {
            try
            {
                image = std::make_unique<ImageType> (width, height);
                const auto needed = pixelByteCount (*image);
                data.copyTo (image->pixels, 0, juce::jmin (needed, data.getSize()));
                intact = decoded && data.getSize() >= needed;
            }
            catch (const std::bad_alloc&)
            {
                image.reset();
            }
        }
    }
    else
    {
        const auto text = set.getValue (dataKey, {});

        if (text.isNotEmpty())
        {
            // Decoded as the inflater takes it in, without a copy of the whole block.
            SxBase64InputStream compressed (text);
            SxZlibInputStream zlib (compressed);
            image = readCompressedBlock<ImageType> (zlib, compressed.getTotalLength(), false, intact);
            intact = intact && compressed.isWellFormed();
        }
    }

    if (complete != nullptr)
        *complete = intact && image != nullptr;

    return image;
}

/** Writes the cache and page file layout: 16-bit width and height, raw pixels. */
bool writeRawImageFile (const SxImageRgbaBytes& image, const juce::File& file)
{
    if (! canWriteImage (image) || file == juce::File())
        return false;

    const auto writeFile = [&] (juce::OutputStream& out)
    {
        return writeSize16 (out, image.width, image.height) && out.write (image.pixels, pixelByteCount (image));
    };

    return writeFileAtomically (file, pageFileBufferSize, writeFile);
}

/** Reads the cache and page file layout into the image's own buffer (which must be
    empty). Returns false for a missing file, a zero or refused size, or a file that
    holds fewer pixel bytes than its size needs (those stay 0). */
bool readRawImageFile (SxImageRgbaBytes& image, const juce::File& file)
{
    juce::FileInputStream in (file);
    int width = 0, height = 0;

    if (! in.openedOk() || ! readSizeHeader (in, width, height) || width == 0 || height == 0)
        return false;

    // Pixels missing from a short file stay 0, but a file far too short for its size
    // does not get to allocate it.
    if (! isAcceptableStoredSize (width, height, 4, in.getTotalLength() - in.getPosition()))
        return false;

    try
    {
        image.replacePixels (static_cast<uint32_t*> (allocatePixelBuffer (width, height, 4)), width, height);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    const auto needed = pixelByteCount (image);
    return readFully (in, image.pixels, needed) == needed;
}
} // namespace

//==============================================================================
bool canStoreImageSize (int width, int height) noexcept
{
    return width >= 0 && height >= 0 && width <= maxStoredImageSide && height <= maxStoredImageSide
           && (juce::int64) width * height <= maxImagePixels;
}

juce::File getCacheFile (const juce::String& fileName)
{
    // Cache files are named by the program; a name that could leave the folder is a bug.
    const auto plain = fileName.isNotEmpty() && fileName != "." && fileName != ".."
                       && ! fileName.containsAnyOf ("/\\");
    jassert (plain);
    return plain ? getProductFolder().getChildFile (fileName) : juce::File();
}

bool deleteCacheFile (const juce::String& fileName)
{
    const auto file = getCacheFile (fileName);
    return file != juce::File() && file.deleteFile();
}

//==============================================================================
bool SxImageRgbaBytes::saveToPropertySet (juce::PropertySet& set, const juce::String& key, bool raw) const
{
    return saveImageToPropertySet (*this, set, key, raw);
}

bool SxImageAlphaByte::saveToPropertySet (juce::PropertySet& set, const juce::String& key, bool raw) const
{
    return saveImageToPropertySet (*this, set, key, raw);
}

std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::createFromPropertySet (const juce::PropertySet& set, const juce::String& key, bool raw, bool* complete)
{
    auto image = createImageFromPropertySet<SxImageRgbaBytes> (set, key, raw, complete);

    if (image != nullptr)
        image->ownsPixels = true;

    return image;
}

std::unique_ptr<SxImageAlphaByte> SxImageAlphaByte::createFromPropertySet (const juce::PropertySet& set, const juce::String& key, bool raw, bool* complete)
{
    return createImageFromPropertySet<SxImageAlphaByte> (set, key, raw, complete);
}

//==============================================================================
bool SxImageRgbaBytes::writeToStream (const SxImageRgbaBytes& image, juce::OutputStream& stream)
{
    if (! canWriteImage (image))
        return false;

    juce::MemoryOutputStream block;
    writeCompressedBlock (block, image, streamBlockCompressionLevel);

    return stream.writeInt (streamBlockTag)
           && stream.writeInt ((int) block.getDataSize())
           && stream.write (block.getData(), block.getDataSize());
}

std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::readFromStream (juce::InputStream& stream, bool* complete)
{
    const auto start = stream.getPosition();
    const auto totalLength = stream.getTotalLength();
    char tagBytes[4] = {};
    const auto tagged = stream.read (tagBytes, 4) == 4 && (int) juce::ByteOrder::littleEndianInt (tagBytes) == streamBlockTag;
    bool intact = false;
    std::unique_ptr<SxImageRgbaBytes> image;

    if (tagged)
    {
        const auto declared = stream.readInt();

        if (declared >= 0)
        {
            // Reads what is there: the block's memory follows the data, not the count.
            juce::MemoryBlock compressed;
            const auto numRead = stream.readIntoMemoryBlock (compressed, declared);
            juce::MemoryInputStream in (compressed, false);
            SxZlibInputStream zlib (in);
            image = readCompressedBlock<SxImageRgbaBytes> (zlib, (juce::int64) compressed.getSize(), true, intact);
            intact = intact && numRead == (size_t) declared;
        }
    }
    else
    {
        stream.setPosition (start);
        SxZlibInputStream zlib (stream);
        image = readCompressedBlock<SxImageRgbaBytes> (zlib, totalLength >= 0 ? totalLength - start : -1, false, intact);
    }

    if (image != nullptr)
        image->ownsPixels = true;

    if (complete != nullptr)
        *complete = intact && image != nullptr;

    return image;
}

//==============================================================================
bool SxImageRgbaBytes::saveToCacheFile (const juce::String& fileName) const
{
    return writeRawImageFile (*this, getCacheFile (fileName));
}

bool SxImageRgbaBytes::loadFromCacheFile (const juce::String& fileName, bool deleteAfter)
{
    // The image leaves its page file behind: it is named after the image, which loses
    // its name here and could no longer delete it.
    if (pagedOut && name.isNotEmpty())
        getPageFile().deleteFile();

    replacePixels (nullptr, 0, 0);
    name = {};
    pagedOut = false;

    const auto file = getCacheFile (fileName);

    if (file == juce::File() || ! readRawImageFile (*this, file))
        return false;

    if (deleteAfter)
        file.deleteFile();

    return true;
}

bool SxImageRgbaBytes::pageOut (bool rewrite, bool freeAfter)
{
    // Only an owned buffer can be paged, and the page file is named after the image.
    if (! ownsPixels || pixels == nullptr || name.isEmpty())
        return false;

    if (pagedOut && ! rewrite)
    {
        if (freeAfter)
            releasePagedPixels();

        return false;
    }

    pagedOut = writeRawImageFile (*this, getPageFile());

    if (! pagedOut)
        getPageFile().deleteFile(); // an older page file no longer matches the pixels
    else if (freeAfter)
        releasePagedPixels();

    return pagedOut;
}

bool SxImageRgbaBytes::pageIn (bool deleteFile)
{
    if (! pagedOut || pixels != nullptr)
        return false;

    ownsPixels = true;

    // A short page file keeps its zero-filled pixels but stays paged out, file and all.
    if (! readRawImageFile (*this, getPageFile()))
        return false;

    if (deleteFile)
    {
        getPageFile().deleteFile();
        pagedOut = false;
    }

    return true;
}

void SxImageRgbaBytes::releasePagedPixels()
{
    if (ownsPixels && pagedOut)
    {
        freePixelBuffer (pixels);
        pixels = nullptr;
    }
}
