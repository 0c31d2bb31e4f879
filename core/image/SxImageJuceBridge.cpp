/*
 * Moves pixels between straight-alpha packed images and JUCE's premultiplied ones, and decodes
 * images registered by name. toJuceImage gives JUCE a separate premultiplied buffer, while
 * wrapAsJuceImage converts the image's own buffer and lets JUCE use it directly. copyToJuceImage
 * and copyFromJuceImage work on existing images within a box that clipBoxes limits first. Both
 * pixel-data classes keep a plain pointer to their source image, so that image has to outlive the
 * JUCE images made from it. The registry is separate: start-up code fills its lists, and lookups
 * decode from them.
 */
#include "core/image/SxImageJuceBridge.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelBuffer.h"

namespace
{
// Straight A, R, G, B (packed: alpha in the low byte) to JUCE's premultiplied B, G, R, A
// bytes, with the single-precision factor of the copying bridge.
inline void premultiplyToJuce (uint32_t argb, juce::uint8* dest) noexcept
{
    const auto a = (juce::uint8) (argb & 0xff);

    if (a == 255)   // the factor is exactly 1: the bytes are copied as they are
    {
        dest[0] = (juce::uint8) (argb >> 24);
        dest[1] = (juce::uint8) (argb >> 16);
        dest[2] = (juce::uint8) (argb >> 8);
        dest[3] = 255;
        return;
    }

    // Products are truncated, not rounded: a channel of 200 at alpha 128 is 200 * 0.50196 =
    // 100.39, stored as 100.
    const float f = (float) a / 255.0f;
    dest[0] = (juce::uint8) ((float) ((argb >> 24) & 0xff) * f);
    dest[1] = (juce::uint8) ((float) ((argb >> 16) & 0xff) * f);
    dest[2] = (juce::uint8) ((float) ((argb >> 8) & 0xff) * f);
    dest[3] = a;
}

// One row of premultiplyToJuce. Opaque rows (the common case) are a plain byte
// reversal per pixel, which the compiler turns into vector shuffles.
void premultiplyRowToJuce (const uint32_t* in, juce::uint8* out, int width) noexcept
{
    // ANDing the whole row keeps the low byte at 0xff only if every alpha is 255; a single
    // translucent pixel clears a bit and sends the row down the per-pixel path.
    uint32_t alphaAnd = 0xff;

    for (int x = 0; x < width; ++x)
        alphaAnd &= in[x];

    if ((alphaAnd & 0xff) == 0xff)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t bgra = __builtin_bswap32 (in[x]);
            std::memcpy (out + 4 * x, &bgra, 4);
        }

        return;
    }

    for (int x = 0; x < width; ++x)
        premultiplyToJuce (in[x], out + 4 * x);
}

// Clips the caller's box to the image (an empty box becomes the whole image) and to
// the JUCE image, and gives the integer rows and columns to visit.
bool clipBoxes (SxBounds& box, const SxImageRgbaBytes& image, const juce::Image& juceImage,
                int& x0, int& y0, int& x1, int& y1) noexcept
{
    if (image.width <= 0 || image.height <= 0)
        return false;

    // The box is the caller's own object, so it comes back clipped to this image. The further
    // limit to the JUCE image below affects only x1 and y1.
    box.clipTo ({ 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) });

    // Casting drops the fractions and both ends are inclusive: left 2.7 and right 5.9 visit
    // columns 2 to 5.
    x0 = (int) box.left;
    y0 = (int) box.top;
    x1 = juce::jmin ((int) box.right, juceImage.getWidth() - 1);
    y1 = juce::jmin ((int) box.bottom, juceImage.getHeight() - 1);

    // A JUCE image smaller than the box is the caller's mistake: only the overlap is touched.
    jassert ((int) box.right < juceImage.getWidth() && (int) box.bottom < juceImage.getHeight());

    return x0 <= x1 && y0 <= y1;
}
} // namespace

//==============================================================================
SxRgbaPixelDataBase::SxRgbaPixelDataBase (int imageWidth, int imageHeight)
    : juce::ImagePixelData (juce::Image::ARGB, imageWidth, imageHeight),
      lineStride (imageWidth * 4)
{
}

std::unique_ptr<juce::LowLevelGraphicsContext> SxRgbaPixelDataBase::createLowLevelContext()
{
    // Sent when the context is created, before anything is drawn through it. The Image built from
    // *this holds a reference, which keeps these pixels alive as long as the renderer.
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

std::unique_ptr<juce::ImageType> SxRgbaPixelDataBase::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void SxRgbaPixelDataBase::pointBitmapAt (juce::Image::BitmapData& bitmap, juce::uint8* firstRow, int x, int y) const
{
    // The size is what remains from the chosen pixel to the end of the buffer. For a 10 x 4 image,
    // pixel (2, 1) is at offset 2 * 4 + 1 * 40 = 48, leaving 160 - 48 = 112 bytes.
    const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
    bitmap.data = firstRow + offset;
    bitmap.size = (size_t) height * (size_t) lineStride - offset;
    bitmap.pixelFormat = juce::Image::ARGB;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;
}

//==============================================================================
ImageRGBAPixelData::ImageRGBAPixelData (const SxImageRgbaBytes& src)
    : SxRgbaPixelDataBase (src.width, src.height),
      source (&src)
{
    // At least one row plus one byte is allocated, so data is non-empty even for a zero-sized
    // image. The block is zeroed, so a source without pixels shows as fully transparent.
    const auto rows = (size_t) juce::jmax (src.height, 1);
    data.allocate (rows * (size_t) lineStride + 1, true);

    if (src.pixels == nullptr)
        return;

    for (int y = 0; y < src.height; ++y)
        premultiplyRowToJuce (src.getLinePointer (y), data.get() + (size_t) y * (size_t) lineStride, src.width);
}

juce::ImagePixelData::Ptr ImageRGBAPixelData::clone()
{
    return *new ImageRGBAPixelData (*source);
}

void ImageRGBAPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                               juce::Image::BitmapData::ReadWriteMode)
{
    pointBitmapAt (bitmap, data.get(), x, y);
}

//==============================================================================
ImageRGBAPixelDataNoCopy::ImageRGBAPixelDataNoCopy (SxImageRgbaBytes& src)
    : SxRgbaPixelDataBase (src.width, src.height),
      source (&src)
{
}

juce::ImagePixelData::Ptr ImageRGBAPixelDataNoCopy::clone()
{
    // The clone views the same source buffer, so a write through either one shows in both.
    return *new ImageRGBAPixelDataNoCopy (*source);
}

void ImageRGBAPixelDataNoCopy::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                                     juce::Image::BitmapData::ReadWriteMode)
{
    // The source must keep the size it had when this pixel data was made.
    jassert (source->width == width && source->height == height);

    pointBitmapAt (bitmap, reinterpret_cast<juce::uint8*> (source->pixels), x, y);
}

//==============================================================================
void SxImageRgbaBytes::toJuceImage (juce::Image& out) const
{
    out = juce::Image (*new ImageRGBAPixelData (*this));
}

// Afterwards this image's buffer holds JUCE's byte order, so code expecting packed straight pixels
// must not read it. Calling this again without refilling the pixels would convert them twice,
// taking the blue byte for alpha.
void SxImageRgbaBytes::wrapAsJuceImage (juce::Image& out)
{
    if (pixels != nullptr)
    {
        // Converted in place: every pixel is read before its four bytes are written.
        std::vector<uint32_t> row ((size_t) juce::jmax (width, 0));

        for (int y = 0; y < height; ++y)
        {
            std::memcpy (row.data(), getLinePointer (y), row.size() * sizeof (uint32_t));
            premultiplyRowToJuce (row.data(), reinterpret_cast<juce::uint8*> (getLinePointer (y)), width);
        }
    }

    out = juce::Image (*new ImageRGBAPixelDataNoCopy (*this));
}

void SxImageRgbaBytes::copyToJuceImage (juce::Image& target, SxBounds& box, bool notify) const
{
    int x0, y0, x1, y1;

    if (pixels == nullptr || ! target.isValid() || ! clipBoxes (box, *this, target, x0, y0, x1, y1))
        return;

    {
        // The inner block ends the bitmap's life before the change message goes out, so listeners
        // run after the pixel access is closed.
        const juce::Image::BitmapData bitmap (target, juce::Image::BitmapData::readWrite);

        // The loop writes four bytes per pixel, which would overrun the narrower pixels of the
        // other formats. Returning here also skips the message.
        if (bitmap.pixelFormat != juce::Image::ARGB)
            return;

        for (int y = y0; y <= y1; ++y)
        {
            const auto* in = getLinePointer (y);
            auto* out = bitmap.getPixelPointer (x0, y);

            for (int x = x0; x <= x1; ++x, out += bitmap.pixelStride)
            {
                const auto argb = in[x];
                const auto a = argb & 0xff;

                // A shortcut with the same result as the formula, since (0 + 127) >> 8 is 0.
                if (a == 0)
                {
                    out[0] = out[1] = out[2] = out[3] = 0;
                    continue;
                }

                // Integer arithmetic, which can differ by one from premultiplyToJuce: 200 at alpha
                // 128 gives 25727 >> 8 = 100 in both, but 255 at alpha 255 gives 65152 >> 8 = 254
                // here and 255 there.
                out[0] = (juce::uint8) ((((argb >> 24) & 0xff) * a + 127) >> 8);
                out[1] = (juce::uint8) ((((argb >> 16) & 0xff) * a + 127) >> 8);
                out[2] = (juce::uint8) ((((argb >> 8) & 0xff) * a + 127) >> 8);
                out[3] = (juce::uint8) a;
            }
        }
    }

    if (notify)
        if (auto* data = target.getPixelData())
            data->sendDataChangeMessage();
}

void SxImageRgbaBytes::copyFromJuceImage (const juce::Image& source, SxBounds& box)
{
    if (! source.isValid())
        return;

    // The image takes the source's size; a different size needs a buffer of that size,
    // or the rows below would be written past the old one.
    if (source.getWidth() != width || source.getHeight() != height || pixels == nullptr)
        replacePixels (static_cast<uint32_t*> (allocatePixelBuffer (source.getWidth(), source.getHeight(), 4)),
                       source.getWidth(), source.getHeight());

    int x0, y0, x1, y1;

    // Has to follow the resize above, because the box is clipped against this image's current
    // width and height.
    if (! clipBoxes (box, *this, source, x0, y0, x1, y1))
        return;

    const juce::Image::BitmapData bitmap (source, juce::Image::BitmapData::readOnly);

    if (bitmap.pixelFormat != juce::Image::ARGB)
        return;

    for (int y = y0; y <= y1; ++y)
    {
        auto* out = getLinePointer (y);
        const auto* in = bitmap.getPixelPointer (x0, y);

        for (int x = x0; x <= x1; ++x, in += bitmap.pixelStride)
        {
            const uint32_t a = in[3];

            // Avoids dividing by zero below; a fully transparent pixel has no colour to recover.
            if (a == 0)
            {
                out[x] = 0;
                continue;
            }

            // Undoes the premultiplication, truncating: 100 at alpha 128 gives 25500 / 128 = 199.
            // A channel larger than its alpha would pass 255 (200 at alpha 100 gives 510), and
            // without the limit its extra bits would spill into the next channel when packed.
            const auto r = juce::jmin (255u, (uint32_t) in[2] * 255u / a);
            const auto g = juce::jmin (255u, (uint32_t) in[1] * 255u / a);
            const auto b = juce::jmin (255u, (uint32_t) in[0] * 255u / a);
            out[x] = a | (r << 8) | (g << 16) | (b << 24);
        }
    }
}

void SxImageAlphaByte::toJuceImage (juce::Image& out) const
{
    if (width <= 0 || height <= 0 || pixels == nullptr)
    {
        out = juce::Image();
        return;
    }

    // The new image need not be cleared, because the loops set every pixel.
    out = juce::Image (juce::Image::ARGB, width, height, false);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The single channel becomes an opaque grey, not transparency: 128 gives red, green
            // and blue 128 with alpha 255.
            const auto v = getPixel (x, y);
            out.setPixelAt (x, y, juce::Colour (v, v, v, (juce::uint8) 255));
        }
}

//==============================================================================
void SxImageRegistry::add (const juce::String& name, const void* bytes, int size)
{
    // The three lists grow together, so one index describes one entry. Duplicate names are
    // accepted, but lookups stop at the first.
    names.push_back (name);
    sizes.push_back (size);
    data.push_back (bytes);
}

SxImageRegistry& getImageRegistry()
{
    // Being local to the function, the registry is constructed on the first call, so start-up code
    // in any source file can add entries whatever the order of static initialisation.
    static SxImageRegistry registry;
    return registry;
}

std::unique_ptr<SxImageRgbaBytes> findRegisteredImage (const juce::String& name)
{
    auto& registry = getImageRegistry();

    for (size_t i = 0; i < registry.names.size(); ++i)
    {
        if (registry.names[i] == name)
        {
            // The first match decides: if it has no bytes the result is null, even when a later
            // entry has the same name.
            if (registry.sizes[i] == 0 || registry.data[i] == nullptr)
                return nullptr;

            // Decodes afresh on every call and hands the result to the caller, so repeated lookups
            // repeat the work.
            return decodeImageRgba (registry.data[i], (size_t) registry.sizes[i], nullptr);
        }
    }

    return nullptr;
}
