/*
 * Manages the buffer and identity of a 32-bit colour raster, with row and column copies,
 * comparison, point sampling and conversion from JUCE images and byte masks. Images built from a
 * size, another image or a JUCE image own their buffer, while the wrapping constructor borrows
 * one; ownsPixels records which, and freeOwnedPixels and replacePixels act on it. Construction
 * also takes a name from a process-wide counter, and that name later locates the page file the
 * destructor may delete.
 */
#include "core/image/SxImageRgbaBytes.h"

#include "core/base/SxTestHooks.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageKernels.h"
#include "core/image/SxPixelBuffer.h"
#include "core/properties/SxProductFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstring>

using namespace SxImageKernels;

namespace
{
    // Starts at 1, and fetch_add returns the value before the increment, so the first image is "1"
    // and two threads can't draw the same number.
    std::atomic<int32_t> nextImageNumber { 1 };

    uint32_t* allocateArgb (int width, int height)
    {
        return static_cast<uint32_t*> (allocatePixelBuffer (width, height, sizeof (uint32_t)));
    }

    uint32_t unpremultipliedFromJuce (const juce::PixelARGB& p) noexcept
    {
        const uint32_t alpha = p.getAlpha();

        // Zero alpha has to leave before the division below.
        if (alpha == 0)
            return 0;

        if (alpha == 255)
            return makePixel (255, p.getRed(), p.getGreen(), p.getBlue());

        // Integer division truncates: alpha 128 with c 64 gives 16320 / 128 = 127. The cap matters
        // when a colour exceeds its alpha, which valid premultiplied data doesn't contain: alpha
        // 100 with c 120 would give 306 and spill out of its byte.
        const auto straight = [alpha] (uint32_t c) { return std::min<uint32_t> (255, c * 255 / alpha); };
        return makePixel (alpha, straight (p.getRed()), straight (p.getGreen()), straight (p.getBlue()));
    }

    // Calls convert (pixelPointer) for every pixel of a JUCE bitmap and stores the result.
    template <typename Convert>
    void convertJuceRows (const juce::Image::BitmapData& data, SxImageRgbaBytes& image, Convert&& convert)
    {
        // Both loops are bounded by the destination alone, so data must cover at least image's
        // width and height.
        for (int y = 0; y < image.height; ++y)
        {
            const auto* in = data.getLinePointer (y);
            auto* out = image.getLinePointer (y);

            // pixelStride counts bytes and in is a byte pointer, so one loop serves every JUCE
            // format whatever its pixel size.
            for (int x = 0; x < image.width; ++x, in += data.pixelStride)
                out[x] = convert (in);
        }
    }
} // namespace

//==============================================================================
juce::String SxImageRgbaBytes::takeNextImageName()
{
    return juce::String (nextImageNumber.fetch_add (1));
}

// Reads the counter without consuming it; another thread may take that number before the caller
// acts on it.
int peekNextImageNumber() noexcept
{
    return nextImageNumber.load();
}

SxImageRgbaBytes::SxImageRgbaBytes()
    : name (takeNextImageName())
{
}

SxImageRgbaBytes::SxImageRgbaBytes (int w, int h)
    : pixels (allocateArgb (w, h)), width (w), height (h), ownsPixels (true), name (takeNextImageName())
{
}

SxImageRgbaBytes::SxImageRgbaBytes (int w, int h, uint32_t* pixelsToWrap)
    : pixels (pixelsToWrap), width (w), height (h), ownsPixels (false), name (takeNextImageName())
{
    jassert (w >= 0 && h >= 0);
}

// The base is default-constructed, so the copy doesn't inherit the source's reference count.
// pagedOut also keeps its default of false, so destroying the copy can't delete the source's page
// file.
SxImageRgbaBytes::SxImageRgbaBytes (const SxImageRgbaBytes& other)
    : SxSmartPtr(),
      pixels (allocateArgb (other.width, other.height)),
      width (other.width), height (other.height), ownsPixels (true), name (takeNextImageName())
{
    copyPixelsFrom (other);
}

// Delegating first means the object counts as constructed, so its destructor frees the buffer if
// anything below throws.
SxImageRgbaBytes::SxImageRgbaBytes (const juce::Image& image)
    : SxImageRgbaBytes (image.getWidth(), image.getHeight())
{
    if (! image.isValid() || isEmpty())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    switch (image.getFormat())
    {
        case juce::Image::RGB:
            convertJuceRows (data, *this, [] (const juce::uint8* p)
            {
                const auto* rgb = reinterpret_cast<const juce::PixelRGB*> (p);
                return makePixel (255, rgb->getRed(), rgb->getGreen(), rgb->getBlue());
            });
            break;

        case juce::Image::ARGB:
            convertJuceRows (data, *this, [] (const juce::uint8* p)
            {
                return unpremultipliedFromJuce (*reinterpret_cast<const juce::PixelARGB*> (p));
            });
            break;

        case juce::Image::SingleChannel:
            convertJuceRows (data, *this, [] (const juce::uint8* p) { return makePixel (255, *p, *p, *p); });
            break;

        case juce::Image::UnknownFormat:
        default:
            break;
    }
}

SxImageRgbaBytes::~SxImageRgbaBytes()
{
    freeOwnedPixels();

    // With an empty name the path would be just ".tmp", a file that belongs to no particular
    // image.
    if (pagedOut && name.isNotEmpty())
        getPageFile().deleteFile();
}

std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::clone() const
{
    return std::make_unique<SxImageRgbaBytes> (*this);
}

// The path is derived from name on each call, so renaming a paged-out image cuts it off from its
// file.
juce::File SxImageRgbaBytes::getPageFile() const
{
    return getProductFolder().getChildFile (name + ".tmp");
}

// Clears only the pointer. Size and ownsPixels stay, so a null buffer with a positive size is a
// state other methods must expect.
void SxImageRgbaBytes::freeOwnedPixels() noexcept
{
    if (ownsPixels)
        freePixelBuffer (pixels);

    pixels = nullptr;
}

void SxImageRgbaBytes::replacePixels (uint32_t* newPixels, int newWidth, int newHeight) noexcept
{
    // Passing the current pointer just changes the size and takes ownership; without this test the
    // buffer would be freed and then kept.
    if (newPixels != pixels)
        freeOwnedPixels();

    pixels = newPixels;
    width = newWidth;
    height = newHeight;
    ownsPixels = true;
}

//==============================================================================
void SxImageRgbaBytes::getPixelBytes (uint8_t out[4], int x, int y) const noexcept
{
    const uint32_t p = getPixel (x, y);
    out[0] = (uint8_t) pixelAlpha (p);
    out[1] = (uint8_t) pixelRed (p);
    out[2] = (uint8_t) pixelGreen (p);
    out[3] = (uint8_t) pixelBlue (p);
}

void SxImageRgbaBytes::setRow (const uint32_t* src, int row) noexcept
{
    // memcpy requires that src doesn't overlap the destination row.
    std::memcpy (getLinePointer (row), src, (size_t) width * sizeof (uint32_t));
}

void SxImageRgbaBytes::getRow (uint32_t* dst, int row) const noexcept
{
    std::memcpy (dst, getLinePointer (row), (size_t) width * sizeof (uint32_t));
}

void SxImageRgbaBytes::getColumn (uint32_t* dst, int column) const noexcept
{
    for (int y = 0; y < height; ++y)
        dst[y] = getLinePointer (y)[column];
}

void SxImageRgbaBytes::setColumn (const uint32_t* src, int column) noexcept
{
    for (int y = 0; y < height; ++y)
        getLinePointer (y)[column] = src[y];
}

bool SxImageRgbaBytes::isEqualTo (const SxImageRgbaBytes& other) const noexcept
{
    if (width != other.width || height != other.height)
        return false;

    // Clamping stops a negative size from turning into a huge size_t, and widening before the
    // multiplication avoids int overflow: 50000 x 50000 is already too large for int.
    const auto count = (size_t) std::max (0, width) * (size_t) std::max (0, height);

    // Two null buffers of equal size also match here, so the next test only catches the case where
    // one side is null.
    if (count == 0 || pixels == other.pixels)
        return true;

    if (pixels == nullptr || other.pixels == nullptr)
        return false;

    // One comparison is enough because rows have no padding. Colour bytes count even under zero
    // alpha, so two fully transparent pixels can differ.
    return std::memcmp (pixels, other.pixels, count * sizeof (uint32_t)) == 0;
}

void SxImageRgbaBytes::copyPixelsFrom (const SxImageRgbaBytes& src) noexcept
{
    // A smaller destination is a caller mistake; the copy is clipped to it.
    jassert (src.isEmpty() || (width >= src.width && height >= src.height));
    copyAllPixels<uint32_t> ({ pixels, width, height }, { src.pixels, src.width, src.height });
}

//==============================================================================
float cubicKernel (float x) noexcept
{
    const float t = std::abs (x);

    // The two pieces meet at t = 1, where both give 0. The inner one is 1 at t = 0, so a sample
    // exactly on a pixel returns that pixel.
    if (t < 1.0f)
        return 1.5f * t * t * t - 2.5f * t * t + 1.0f;

    return -0.5f * t * t * t + 2.5f * t * t - 4.0f * t + 2.0f;
}

// f is the fraction past the second of four neighbours, so the arguments are the distances to
// each. For f = 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
void SxImageKernels::cubicWeights (float f, float* weights) noexcept
{
    weights[0] = cubicKernel (f + 1.0f);
    weights[1] = cubicKernel (f);
    weights[2] = cubicKernel (1.0f - f);
    weights[3] = cubicKernel (2.0f - f);
}

void SxImageRgbaBytes::sampleAt (uint32_t& out, float x, float y, int quality) const noexcept
{
    if (isEmpty())
    {
        jassertfalse; // sampling needs pixels
        out = 0;
        return;
    }

    // Must follow the empty test and precede the switch, since the nearest case indexes the buffer
    // unchecked.
    x = clampSampleCoordinate (x, width);
    y = clampSampleCoordinate (y, height);
    const View<const uint32_t> view { pixels, width, height };

    switch (quality)
    {
        case sxQualityNearest:
            // The casts truncate, so x = 2.9 reads column 2.
            out = getLinePointer ((int) y)[(int) x];
            return;

        case sxQualityBilinear:
            out = sampleBilinearClamped (pixels, width, height, x, y);
            return;

        case sxQualityBicubic:
        {
            const Block4x4<uint32_t> block (view, x, y);
            float wx[4], wy[4];
            cubicWeights (block.fx, wx);
            cubicWeights (block.fy, wy);
            out = bicubicPixel (block, wx, wy);
            return;
        }

        // Interpolates each channel along the four rows, then down the four results. The rows stay
        // in float, so rounding happens once, at the end.
        default:
        {
            const Block4x4<uint32_t> block (view, x, y);
            int values[4];

            for (int c = 0; c < 4; ++c)
            {
                float rows[4];

                for (int j = 0; j < 4; ++j)
                    rows[j] = smoothCubicInterpolate (block.fx,
                                                      (float) Channels<uint32_t>::get (block.p[j][0], c),
                                                      (float) Channels<uint32_t>::get (block.p[j][1], c),
                                                      (float) Channels<uint32_t>::get (block.p[j][2], c),
                                                      (float) Channels<uint32_t>::get (block.p[j][3], c));

                // Adding 0.5 before truncating rounds to nearest: 127.6 becomes 128.
                values[c] = truncToByte (smoothCubicInterpolate (block.fy, rows[0], rows[1], rows[2], rows[3]) + 0.5f);
            }

            out = Channels<uint32_t>::pack (values);
            return;
        }
    }
}

//==============================================================================
void SxImageRgbaBytes::copyFromAlphaByte (const SxImageAlphaByte& mask) noexcept
{
    const int w = std::min (width, mask.width);
    const int h = std::min (height, mask.height);

    // The sizes can be positive while a buffer is null, so the loop bounds alone wouldn't prevent
    // a null access.
    if (pixels == nullptr || mask.pixels == nullptr)
        return;

    for (int y = 0; y < h; ++y)
    {
        const uint8_t* in = mask.getLinePointer (y);
        uint32_t* out = getLinePointer (y);

        for (int x = 0; x < w; ++x)
            out[x] = makePixel (255, in[x], in[x], in[x]);
    }
}
