/*
 * Parses the picture file a host writes, turns its pixels and mask into the program's ARGB image,
 * and lays a result out again in the host's row format. readHostImageFile fills a HostImageFile
 * through FieldReader; convertHostPixels takes that file, and encodeHostPixels takes its record,
 * so the result goes back in the layout it came in. Both get the pixel stride from
 * getHostBytesPerPixel and need the same requiresOriginalSize for the layouts to agree.
 * makeHostReturnFile then wraps the encoded block, and the action data functions turn settings
 * into text and back.
 */
#include "app/host/HostHandOff.h"

#include "app/presets/PresetFile.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageSizeLimit.h"
#include "core/properties/SxImagePersistence.h"

#include <cstring>
#include <limits>

namespace
{
/** A bounded reader of the little-endian fields; every read checks what is left. */
struct FieldReader
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;

    // The subtraction is unsigned and would wrap to a huge count if position passed size, so code
    // that advances position must first check the step against this value.
    size_t remaining() const noexcept { return size - position; }

    bool readInt (juce::int32& value)
    {
        if (remaining() < 4)
            return false;

        value = (juce::int32) juce::ByteOrder::littleEndianInt (data + position);
        position += 4;
        return true;
    }

    /** A length that must be at least minimum and fit in what is left. */
    bool readLength (juce::int32& length, juce::int32 minimum)
    {
        // readInt has already moved past the four length bytes, so remaining() counts what follows
        // them. The minimum is tested before the cast, since a negative length cast to size_t
        // would become huge. A refused value stays in length.
        return readInt (length) && length >= minimum && (size_t) length <= remaining();
    }

    bool readString (juce::String& text)
    {
        juce::int32 length = 0;

        if (! readLength (length, 1))
            return false;

        const auto* start = reinterpret_cast<const char*> (data + position);
        // The text ends at the first zero, or fills the whole length when there is none. A length
        // of 5 holding "ab", a zero and two more bytes gives "ab", yet position moves on by 5 so
        // that the next field is read from its own start.
        const auto* zero = static_cast<const char*> (std::memchr (start, 0, (size_t) length));
        const auto textBytes = zero != nullptr ? (int) (zero - start) : length;

        if (! juce::CharPointer_UTF8::isValidString (start, textBytes))
            return false;

        text = juce::String::fromUTF8 (start, textBytes);
        position += (size_t) length;
        return true;
    }

    bool readBlock (juce::MemoryBlock& block)
    {
        juce::int32 length = 0;

        if (! readLength (length, 0))
            return false;

        block.replaceAll (data + position, (size_t) length);
        position += (size_t) length;
        return true;
    }
};

// Edges held to this range keep differences such as right - left within 65535, far from int
// overflow.
bool isShort (juce::int32 v) noexcept
{
    return v >= std::numeric_limits<juce::int16>::min() && v <= std::numeric_limits<juce::int16>::max();
}

int sample16 (const uint8_t* p) noexcept
{
    return (int) juce::ByteOrder::littleEndianShort (p);
}

/** A 16-bit host sample (0..32768) as a byte. */
uint8_t fromHost16 (int s) noexcept
{
    // 32768 gives 255 and 16384 gives 127 (127.5 cut off). Samples above 32768, which 16 bits can
    // hold, would pass 255 and are clamped instead of wrapping in the cast.
    return (uint8_t) juce::jlimit (0, 255, (int) ((juce::int64) s * 255 / 32768));
}

// Writes the low byte first whatever the machine's byte order: 32768 becomes 0x00, 0x80. The clamp
// keeps the 16-bit cast from wrapping.
void toHost16 (uint8_t* p, int value) noexcept
{
    const auto v = (uint16_t) juce::jlimit (0, 65535, value);
    p[0] = (uint8_t) (v & 0xff);
    p[1] = (uint8_t) (v >> 8);
}

// Copies the bytes through memory instead of shifting, so a pixel lies as A, R, G, B on either
// byte order; encodeHostPixels relies on that when it reads px[0] to px[3].
uint32_t packArgb (int a, int r, int g, int b) noexcept
{
    const uint8_t bytes[4] = { (uint8_t) a, (uint8_t) r, (uint8_t) g, (uint8_t) b };
    uint32_t p;
    std::memcpy (&p, bytes, 4);
    return p;
}

/** Converts one host pixel; selection receives a 5-plane layout's selection value. */
uint32_t convertPixel (const uint8_t* p, int mode, int extra, bool requiresOriginalSize, int& selection) noexcept
{
    switch (mode)
    {
        case 1:
            return extra == 0 ? packArgb (255, p[0], p[0], p[0]) : packArgb (p[1], p[0], p[0], p[0]);

        case 10:
            if (requiresOriginalSize)
            {
                const auto g = fromHost16 (sample16 (p));
                return packArgb (extra == 1 ? fromHost16 (sample16 (p + 2)) : 255, g, g, g);
            }
            else
            {
                // 32640 / 128 gives 255, but full scale 32768 gives 256, which jmin brings back
                // into a byte. encodeHostPixels multiplies by the same 128.
                const auto g = juce::jmin (255, sample16 (p) / 128);
                return packArgb (255, g, g, g);
            }

        case 3:
            // Without a fifth plane selection keeps the caller's -1, which tells "no selection
            // plane" from a selection value of 0.
            if (extra == 4)
                selection = p[4];

            return packArgb (extra >= 3 ? p[3] : 255, p[0], p[1], p[2]);

        case 11:
            if (extra == 4)
                selection = fromHost16 (sample16 (p + 8));

            return packArgb (extra >= 3 ? fromHost16 (sample16 (p + 6)) : 255, fromHost16 (sample16 (p)), fromHost16 (sample16 (p + 2)), fromHost16 (sample16 (p + 4)));

        default:
            return 0;
    }
}
} // namespace

//==============================================================================
int getHostBytesPerPixel (const HostImageRecord& record, bool requiresOriginalSize) noexcept
{
    // The difference of the plane indices is one less than the number of samples: hiPlane 3 and
    // loPlane 0 mean four, so mode 3 takes 4 bytes a pixel and mode 11 takes 8.
    const int extra = record.getExtraPlanes();

    switch (record.imageMode)
    {
        case 1:
            return extra == 0 || extra == 1 ? extra + 1 : 0;
        case 10:
            return requiresOriginalSize ? (extra >= 0 && extra < 64 ? 2 * (extra + 1) : 0) : 2;
        case 3:
            return extra >= 2 && extra <= 4 ? extra + 1 : 0;
        case 11:
            return extra >= 2 && extra <= 4 ? 2 * (extra + 1) : 0;
        default:
            return 0;
    }
}

juce::Result readHostImageHeader (const void* data, size_t size, HostImageFile& file)
{
    if (data == nullptr)
        return juce::Result::fail ("no data");

    FieldReader in { static_cast<const uint8_t*> (data), size };

    if (! in.readString (file.effectName))
        return juce::Result::fail ("The effect name is damaged.");

    // readLength also wants the repeat data itself to be present, so passing just the first bytes
    // of a file fails here when its repeat length reaches past them.
    if (! in.readLength (file.repeatLength, 0))
        return juce::Result::fail ("The repeat length is damaged.");

    return juce::Result::ok();
}

juce::Result readHostImageFile (const void* data, size_t size, HostImageFile& file)
{
    if (data == nullptr)
        return juce::Result::fail ("no data");

    // Fields go straight into file as they are read, so after a failure it may be partly filled
    // and should be discarded.
    FieldReader in { static_cast<const uint8_t*> (data), size };

    if (! in.readString (file.effectName) || ! in.readLength (file.repeatLength, 0))
        return juce::Result::fail ("The header is damaged.");

    in.position += (size_t) file.repeatLength; // the host's own data, unread

    juce::int32 values[14] = {};

    for (auto& v : values)
        if (! in.readInt (v))
            return juce::Result::fail ("The image record is cut off.");

    // Every value but the two row lengths is kept as 16 bits by the hosts' writers.
    for (int i = 0; i < 14; ++i)
        if (i != 7 && i != 8 && i != 13 && ! isShort (values[i]))
            return juce::Result::fail ("The image record holds a value out of range.");

    auto& r = file.record;
    r.hiPlane = values[0];
    r.loPlane = values[1];
    r.left = values[2];
    r.top = values[3];
    r.right = values[4];
    r.bottom = values[5];
    r.imageMode = values[6];
    r.rowBytes = values[7];
    // Just the low byte is the flag, which is why index 8 is exempt from the range test above:
    // 0x0100 means no mask, 0x0101 means one.
    r.hasMask = values[8] & 0xff;
    r.maskLeft = values[9];
    r.maskTop = values[10];
    r.maskRight = values[11];
    r.maskBottom = values[12];
    r.maskRowBytes = values[13];

    const juce::int64 width = r.getWidth(), height = r.getHeight();

    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || ! fitsMaximumImagePixels ((double) width, (double) height))
        return juce::Result::fail ("The image rectangle is empty or too large.");

    if (r.rowBytes < 0 || r.maskRowBytes < 0)
        return juce::Result::fail ("A row length is negative.");

    if (! in.readBlock (file.profile) || ! in.readBlock (file.pixels) || ! in.readBlock (file.mask))
        return juce::Result::fail ("A data block runs past the end of the file.");

    const int bytesPerPixel = juce::jmax (getHostBytesPerPixel (r, false), getHostBytesPerPixel (r, true));

    // 100 pixels in mode 3 with four samples need at least 400 bytes; longer, padded rows pass.
    // Mode 10 is tested with its one-sample stride of 2, so a row too short for the longer stride
    // passes here and is cut off pixel by pixel in convertHostPixels.
    if (bytesPerPixel > 0 && ! file.pixels.isEmpty() && (juce::int64) r.rowBytes < width * getHostBytesPerPixel (r, false))
        return juce::Result::fail ("The row length is too short for the pixels.");

    if (r.hasMask != 0 && ! file.mask.isEmpty() && r.maskRowBytes == 0)
        return juce::Result::fail ("The mask has no row length.");

    return juce::Result::ok();
}

std::unique_ptr<SxImageRgbaBytes> convertHostPixels (const HostImageFile& file, bool requiresOriginalSize, std::vector<uint8_t>& mask)
{
    const auto& r = file.record;
    const int width = r.getWidth(), height = r.getHeight();

    if (width <= 0 || height <= 0 || ! fitsMaximumImagePixels ((double) width, (double) height))
        return nullptr;

    auto image = std::make_unique<SxImageRgbaBytes> (width, height);
    image->fill (0);
    mask.assign ((size_t) width * (size_t) height, 0);

    const int bpp = getHostBytesPerPixel (r, requiresOriginalSize);
    const bool maskBlockUsed = r.hasMask != 0 && ! file.mask.isEmpty() && r.maskRowBytes > 0;
    const bool selectionPlane = bpp > 0 && r.getExtraPlanes() == 4 && (r.imageMode == 3 || r.imageMode == 11);
    const auto* pixels = static_cast<const uint8_t*> (file.pixels.getData());
    const auto available = (juce::int64) file.pixels.getSize();

    if (bpp > 0)
        for (int y = 0; y < height; ++y)
        {
            auto* line = image->getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                // Worked in 64 bits, since y * rowBytes can pass the int range. With rowBytes 400
                // and bpp 4, pixel 3 of row 2 starts at 812 and needs 816 bytes present.
                const auto start = (juce::int64) y * r.rowBytes + (juce::int64) x * bpp;

                // A short block (or a row length that does not hold the pixel) leaves 0.
                if ((juce::int64) (x + 1) * bpp > r.rowBytes || start + bpp > available)
                    break;

                int selection = -1;
                line[x] = convertPixel (pixels + start, r.imageMode, r.getExtraPlanes(), requiresOriginalSize, selection);

                if (selection >= 0)
                    mask[(size_t) y * (size_t) width + (size_t) x] = (uint8_t) selection;
            }
        }

    if (maskBlockUsed)
    {
        const auto* source = static_cast<const uint8_t*> (file.mask.getData());
        const auto maskBytes = (juce::int64) file.mask.getSize();

        for (int y = 0; y < height; ++y)
        {
            const auto start = (juce::int64) y * r.maskRowBytes;

            if (start >= maskBytes)
                break;

            // The smallest bound keeps the copy inside both the picture row and the block: width
            // 100, maskRowBytes 64 and 40 bytes left copy 40. Positions not reached keep the
            // selection plane's value, or 0.
            const auto count = (size_t) juce::jmin ((juce::int64) width, (juce::int64) r.maskRowBytes, maskBytes - start);
            std::memcpy (mask.data() + (size_t) y * (size_t) width, source + start, count);
        }
    }

    // Without a selection the host asked for the whole picture: an inverted empty mask
    // would hand the unchanged photo back everywhere and lose the edit.
    if (! maskBlockUsed && ! selectionPlane)
        mask.clear();

    // A host value of 255 becomes 0 and the reverse; encodeHostPixels subtracts from 255 again,
    // which restores the host's value. A cleared mask stays empty.
    for (auto& m : mask)
        m = (uint8_t) (255 - m);

    return image;
}

juce::MemoryBlock encodeHostPixels (const SxImageRgbaBytes& result, const HostImageRecord& r, bool requiresOriginalSize, const std::vector<uint8_t>& mask)
{
    // A negative row length counts as 0 and gives an empty block. The upper limit matches the
    // 32-bit length that makeHostReturnFile writes ahead of the pixels.
    const auto total = (juce::int64) result.height * (juce::int64) juce::jmax (0, r.rowBytes);

    if (total <= 0 || total > std::numeric_limits<juce::int32>::max())
        return {};

    juce::MemoryBlock block ((size_t) total, true);
    auto* out = static_cast<uint8_t*> (block.getData());
    const int bpp = getHostBytesPerPixel (r, requiresOriginalSize);
    const int extra = r.getExtraPlanes();
    // A mask whose size differs from the result's, an empty one included, is ignored, and a
    // selection plane is then written as 255 throughout.
    const bool haveMask = mask.size() == (size_t) result.width * (size_t) result.height;

    if (bpp == 0)
        return block;

    for (int y = 0; y < result.height; ++y)
    {
        const auto* line = result.getLinePointer (y);

        for (int x = 0; x < result.width && (x + 1) * bpp <= r.rowBytes; ++x)
        {
            const auto* px = reinterpret_cast<const uint8_t*> (line + x);
            const int a = px[0], red = px[1], green = px[2], blue = px[3];
            const int grey = (red + green + blue) / 3;
            // Used where the pixel carries no alpha, so transparency has to show in the colour
            // itself: red 200 with alpha 128 gives 200 * 128 / 255 = 100.
            const int rb = red * a / 255, gb = green * a / 255, bb = blue * a / 255; // over black
            const int greyOverBlack = (rb + gb + bb) / 3;
            const int m = haveMask ? 255 - mask[(size_t) y * (size_t) result.width + (size_t) x] : 255;
            auto* p = out + (size_t) y * (size_t) r.rowBytes + (size_t) x * (size_t) bpp;

            switch (r.imageMode)
            {
                case 1:
                    if (extra == 0)
                        p[0] = (uint8_t) greyOverBlack;
                    else
                    {
                        p[0] = (uint8_t) grey;
                        p[1] = (uint8_t) a;
                    }
                    break;

                case 10:
                    if (requiresOriginalSize)
                    {
                        toHost16 (p, grey * 32768 / 255);

                        if (extra == 1)
                            toHost16 (p + 2, a * 32768 / 255);
                    }
                    else
                    {
                        toHost16 (p, greyOverBlack * 128);
                    }
                    break;

                case 3:
                    if (extra == 2)
                    {
                        p[0] = (uint8_t) rb;
                        p[1] = (uint8_t) gb;
                        p[2] = (uint8_t) bb;
                    }
                    else
                    {
                        p[0] = (uint8_t) red;
                        p[1] = (uint8_t) green;
                        p[2] = (uint8_t) blue;
                        p[3] = (uint8_t) a;

                        if (extra == 4)
                            p[4] = (uint8_t) m;
                    }
                    break;

                case 11:
                    toHost16 (p, red * 32768 / 255);
                    toHost16 (p + 2, green * 32768 / 255);
                    toHost16 (p + 4, blue * 32768 / 255);

                    if (extra >= 3)
                        toHost16 (p + 6, a * 32768 / 255);

                    if (extra == 4)
                        toHost16 (p + 8, m * 32768 / 255);
                    break;

                default:
                    break;
            }
        }
    }

    return block;
}

juce::MemoryBlock makeHostReturnFile (const juce::String& applicationName, const juce::String& actionData, const juce::MemoryBlock& pixels)
{
    juce::MemoryOutputStream out;

    for (const auto* text : { &applicationName, &actionData })
    {
        // The extra byte is the terminating zero, so an empty text still has length 1, the least
        // readString accepts. "ab" goes out as 3, 0, 0, 0, then a, b and 0.
        const auto bytes = text->getNumBytesAsUTF8() + 1;
        out.writeInt ((int) bytes);
        out.write (text->toRawUTF8(), bytes);
    }

    out.writeInt ((int) pixels.getSize());
    out << pixels;
    return out.getMemoryBlock();
}

int recogniseHost (const juce::String& hostText)
{
    if (hostText.isEmpty())
        return hostNone;

    // Tested first, so a text that contains both this name and the next one gives hostLightroom.
    if (hostText.containsIgnoreCase ("lightroom"))
        return hostLightroom;

    if (hostText.containsIgnoreCase ("photoshop"))
        return hostPhotoshop;

    if (hostText.containsIgnoreCase ("paintShop"))
        return hostPaintShop;

    // A text without a separator is kept whole. "C:\Apps\Photo.exe" becomes "Photo.exe", then
    // "Photo". The comparison below is exact, so the names "Photos" and "photo" do not match it.
    auto name = hostText.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    if (name == "Photo" || hostText.containsIgnoreCase ("Affinity"))
        return hostAffinity;

    return hostNone;
}

//==============================================================================
juce::String makeHostActionData (const SxPropertySet& settings)
{
    auto xml = settings.createPlistXml();

    if (xml == nullptr)
        return {};

    xml->setTagName ("actionData");
    return xml->toString();
}

juce::Result readHostActionData (const void* data, size_t size, SxPropertySet& settings)
{
    if (data == nullptr || size == 0)
        return juce::Result::fail ("The action data is empty.");

    if (size > maxHostActionDataBytes)
        return juce::Result::fail ("The action data is too large.");

    auto contents = readPresetData (data, size, false);

    if (contents.form != PresetFileForm::xml || ! contents.hasSettings())
        return juce::Result::fail ("The action data holds no settings.");

    // Moved in after the last check, so a refused file cannot leave the caller with half-replaced
    // settings.
    settings = std::move (contents.settings);
    return juce::Result::ok();
}
