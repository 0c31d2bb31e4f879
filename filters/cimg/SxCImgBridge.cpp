/*
 * Moves pixels between interleaved four-byte storage and CImg's plane-per-channel layout, and runs
 * CImg filters on the planes. Two row routines carry the byte traffic, splitPixelRow outwards and
 * mergePixelRow back; both skip a null plane, which is how alpha stays out of colour work. The
 * colour filters pass a lambda to onColourPlanes, which splits the image, runs the lambda and
 * merges as its last step, so a failure on the way leaves the image untouched. Float planes go
 * back through unitToByte instead. Lanczos resizing has its own path because the size changes: it
 * filters four planes, fills a new buffer and hands that to the image at the end.
 */
#include "filters/cimg/SxCImgBridge.h"

#include "core/image/SxPixelBuffer.h"
#include "core/image/SxImageSizeLimit.h"
#include "filters/SxFilterSimd.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <new>

namespace
{
/** Copies byte k of each of n stored pixels to planes[k][x]; null planes are skipped. */
void splitPixelRow (const uint8_t* pixels, size_t n, unsigned char* const planes[4]) noexcept
{
    size_t x = 0;

    if (filtersUseSimd())
    {
        const __m128i low = _mm_set1_epi32 (0xff);

        // Sixteen pixels fill four registers and yield exactly one register per plane. The bound
        // keeps every load and store inside the n pixels of the row.
        for (; x + 16 <= n; x += 16)
        {
            __m128i v[4];

            for (int i = 0; i < 4; ++i)
                v[i] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + 4 * x) + i);

            for (int k = 0; k < 4; ++k)
            {
                if (planes[k] == nullptr)
                    continue;

                // Byte k of each 32-bit pixel down to 0..255 lanes, then packed to bytes.
                const int shift = 8 * k;
                // The mask leaves at most 255 in each lane, so neither the signed 32-to-16 pack
                // nor the unsigned 16-to-8 pack can saturate. a holds pixels 0..7 and b pixels
                // 8..15, so the final pack keeps the row order.
                const __m128i a = _mm_packs_epi32 (_mm_and_si128 (_mm_srl_epi32 (v[0], _mm_cvtsi32_si128 (shift)), low),
                                                   _mm_and_si128 (_mm_srl_epi32 (v[1], _mm_cvtsi32_si128 (shift)), low));
                const __m128i b = _mm_packs_epi32 (_mm_and_si128 (_mm_srl_epi32 (v[2], _mm_cvtsi32_si128 (shift)), low),
                                                   _mm_and_si128 (_mm_srl_epi32 (v[3], _mm_cvtsi32_si128 (shift)), low));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (planes[k] + x), _mm_packus_epi16 (a, b));
            }
        }
    }

    // Takes the pixels left over by the vector loop, or the whole row when SIMD is off. With n =
    // 37 the vectors cover pixels 0..31 and this loop 32..36.
    for (; x < n; ++x)
        for (int k = 0; k < 4; ++k)
            if (planes[k] != nullptr)
                planes[k][x] = pixels[4 * x + (size_t) k];
}

/** Writes planes[k][x] into byte k of each of n stored pixels; bytes whose plane is
    null keep their value. */
void mergePixelRow (const unsigned char* const planes[4], size_t n, uint8_t* pixels) noexcept
{
    size_t x = 0;

    if (filtersUseSimd())
    {
        const __m128i zero = _mm_setzero_si128();

        for (; x + 16 <= n; x += 16)
        {
            __m128i v[4];

            // The stored pixels are read first because the bytes of null planes have to be written
            // back unchanged.
            for (int i = 0; i < 4; ++i)
                v[i] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + 4 * x) + i);

            for (int k = 0; k < 4; ++k)
            {
                if (planes[k] == nullptr)
                    continue;

                const __m128i bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (planes[k] + x));
                const __m128i lo = _mm_unpacklo_epi8 (bytes, zero), hi = _mm_unpackhi_epi8 (bytes, zero);
                // Interleaving with zero twice widens each byte to its own 32-bit lane. wide[i]
                // then holds the new values for the same four pixels as v[i].
                const __m128i wide[4] = { _mm_unpacklo_epi16 (lo, zero), _mm_unpackhi_epi16 (lo, zero), _mm_unpacklo_epi16 (hi, zero), _mm_unpackhi_epi16 (hi, zero) };
                const __m128i count = _mm_cvtsi32_si128 (8 * k);
                // All ones except at byte k: for k = 1 the mask is 0xffff00ff, so the and clears
                // the old red byte and the or puts the new one in its place. Each k touches its
                // own byte, so the planes accumulate in v before the single store.
                const __m128i keep = _mm_xor_si128 (_mm_sll_epi32 (_mm_set1_epi32 (0xff), count), _mm_set1_epi32 (-1));

                for (int i = 0; i < 4; ++i)
                    v[i] = _mm_or_si128 (_mm_and_si128 (v[i], keep), _mm_sll_epi32 (wide[i], count));
            }

            for (int i = 0; i < 4; ++i)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (pixels + 4 * x) + i, v[i]);
        }
    }

    for (; x < n; ++x)
        for (int k = 0; k < 4; ++k)
            if (planes[k] != nullptr)
                pixels[4 * x + (size_t) k] = planes[k][x];
}

// Scales 0..1 to a byte by truncation: 0.5 gives 127.5 and so 127. The negated test also sends NaN
// to 0, and the upper test comes before the cast because converting an out-of-range float to
// uint8_t is undefined.
uint8_t unitToByte (float v) noexcept
{
    const float scaled = v * 255.0f;

    if (! (scaled > 0.0f))
        return 0;

    return scaled >= 255.0f ? (uint8_t) 255 : (uint8_t) scaled;
}

// Address of byte 0, the alpha, of pixel (x, y); colour follows at offsets 1 to 3. The row is
// looked up through getLinePointer each time, so callers step within one row and ask again for the
// next.
uint8_t* pixelBytes (SxImageRgbaBytes& image, int x, int y) noexcept
{
    return reinterpret_cast<uint8_t*> (image.getLinePointer (y) + x);
}

const uint8_t* pixelBytes (const SxImageRgbaBytes& image, int x, int y) noexcept
{
    return reinterpret_cast<const uint8_t*> (image.getLinePointer (y) + x);
}

/** Fills planes R, G, B (each width x height, one after another) from the image. */
void splitIntoPlanes (const SxImageRgbaBytes& image, unsigned char* planes) noexcept
{
    // Distance between the same pixel in two neighbouring planes; planes must have room for three
    // times this. For a 4 x 2 image it is 8, so row 1 starts at 4 in R, 12 in G and 20 in B.
    const size_t plane = (size_t) image.width * (size_t) image.height;

    for (int y = 0; y < image.height; ++y)
    {
        unsigned char* r = planes + (size_t) y * (size_t) image.width;
        unsigned char* const rows[4] = { nullptr, r, r + plane, r + 2 * plane };
        splitPixelRow (pixelBytes (image, 0, y), (size_t) image.width, rows);
    }
}

/** Writes planes 0..2 into R, G, B (and alpha when given) over the overlap. */
template <typename T, typename Convert>
void planesToRgba (const cimg_library::CImg<T>& planes, SxImageRgbaBytes& destination, Convert convert, const uint8_t* alpha) noexcept
{
    if (planes.spectrum() < 3 || destination.isEmpty())
        return;

    // Only the overlap is written, but offsets into the planes must use the planes' own width and
    // height. Using w and h there would read the wrong rows and channels whenever the sizes
    // differ.
    const int w = std::min (destination.width, planes.width()), h = std::min (destination.height, planes.height());
    const size_t plane = (size_t) planes.width() * (size_t) planes.height();

    for (int y = 0; y < h; ++y)
    {
        const T* row = planes.data() + (size_t) y * (size_t) planes.width();
        uint8_t* p = pixelBytes (destination, 0, y);

        for (size_t x = 0; x < (size_t) w; ++x)
        {
            p[4 * x + 1] = convert (row[x]);
            p[4 * x + 2] = convert (row[x + plane]);
            p[4 * x + 3] = convert (row[x + 2 * plane]);

            if (alpha != nullptr)
                p[4 * x] = *alpha;
        }
    }
}

// Writes the first plane through convert over the overlap of both sizes; pixels of destination
// outside it keep their value. Either side being empty makes this a no-op.
template <typename T, typename Convert>
void planeToAlpha (const cimg_library::CImg<T>& plane, SxImageAlphaByte& destination, Convert convert) noexcept
{
    if (plane.is_empty() || destination.isEmpty())
        return;

    const int w = std::min (destination.width, plane.width()), h = std::min (destination.height, plane.height());

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            destination.getLinePointer (y)[x] = convert (plane (x, y));
}

/**
        Runs operation on the R, G, B planes of the image and writes them back; any
        CImg failure (a bad argument or memory) leaves the image as it was.
    */
template <typename Operation>
void onColourPlanes (SxImageRgbaBytes& image, Operation&& operation) noexcept
{
    if (image.isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                                 // The planes live in a pixel buffer (three grey planes' worth), whose
                                 // allocator hands back already-mapped blocks: a fresh 36 MB block per
                                 // call costs more in page faults than the conversion itself. CImg works
                                 // on it as a shared instance, so it may change values but not sizes.
                                 SxPixelBufferPtr<unsigned char> storage (static_cast<unsigned char*> (
                                     allocateUninitialisedPixelBuffer (image.width, image.height, 3)));
                                 SxCImgBytes planes (storage.get(), (unsigned) image.width, (unsigned) image.height, 1, 3, true);
                                 splitIntoPlanes (image, planes.data());
                                 operation (planes);
                                 // Must stay the last step: an exception from the allocation or
                                 // the operation skips it, and the image has not been written
                                 // before this point.
                                 cimgBytesToRgba (planes, image); });
}

/** A negative sigma is that percentage of the larger side. */
float effectiveSigma (float sigma, const SxImageRgbaBytes& image) noexcept
{
    // For example, -2 on an 800 x 600 image gives 800 x 2 / 100 = 16. The 1 in the list keeps the
    // side positive for an empty image.
    return sigma < 0.0f ? (float) std::max ({ image.width, image.height, 1 }) * -sigma / 100.0f : sigma;
}

/** Redraws all four channels of the image at w x h with CImg's Lanczos filter. */
void resizeWithLanczos (SxImageRgbaBytes& image, int w, int h)
{
    // Alpha goes last, in plane 3, although it is byte 0 of a stored pixel; the rows arrays here
    // and after the resize must use the same mapping. Exceptions pass through to resizeLanczos,
    // which catches them.
    SxCImgBytes planes ((unsigned) image.width, (unsigned) image.height, 1, 4);
    const size_t plane = (size_t) image.width * (size_t) image.height;

    for (int y = 0; y < image.height; ++y)
    {
        unsigned char* r = planes.data() + (size_t) y * (size_t) image.width;
        unsigned char* const rows[4] = { r + 3 * plane, r, r + plane, r + 2 * plane };
        splitPixelRow (pixelBytes (image, 0, y), (size_t) image.width, rows);
    }

    // Interpolation 6 is CImg's Lanczos mode. The resize replaces the plane storage, so data() and
    // the plane distance are taken afresh below.
    planes.resize (w, h, 1, 4, 6, 0, 0);

    // The buffer starts uninitialised, which is fine as all four planes are merged into it and so
    // every byte of each pixel is overwritten.
    SxPixelBufferPtr<uint32_t> buffer (static_cast<uint32_t*> (allocateUninitialisedPixelBuffer (w, h, 4)));
    auto* bytes = reinterpret_cast<uint8_t*> (buffer.get());

    const size_t newPlane = (size_t) w * (size_t) h;

    for (int y = 0; y < h; ++y)
    {
        const unsigned char* r = planes.data() + (size_t) y * (size_t) w;
        const unsigned char* const rows[4] = { r + 3 * newPlane, r, r + newPlane, r + 2 * newPlane };
        mergePixelRow (rows, (size_t) w, bytes + (size_t) y * (size_t) w * 4);
    }

    // Ownership of the buffer passes to the image here. Until this call the smart pointer frees it
    // if something throws, and the image still has its old pixels and size.
    image.replacePixels (buffer.release(), w, h);
}
} // namespace

//==============================================================================
SxCImgBytes alphaToCImgBytes (const SxImageAlphaByte& image)
{
    if (image.isEmpty())
        return {};

    // CImg copies the bytes, as no shared flag is given, so the result outlives the image. The
    // block is read as width x height bytes without gaps between rows.
    return SxCImgBytes (image.pixels, (unsigned) image.width, (unsigned) image.height, 1, 1);
}

void cimgBytesToAlpha (const SxCImgBytes& source, SxImageAlphaByte& destination) noexcept
{
    planeToAlpha (source, destination, [] (unsigned char v)
                  { return (uint8_t) v; });
}

SxCImgFloat alphaToCImgFloat (const SxImageAlphaByte& image)
{
    if (image.isEmpty())
        return {};

    SxCImgFloat plane ((unsigned) image.width, (unsigned) image.height, 1, 1);
    const size_t n = (size_t) image.width * (size_t) image.height;

    for (size_t i = 0; i < n; ++i)
        plane[i] = (float) image.pixels[i] / 255.0f;

    return plane;
}

void cimgFloatToAlpha (const SxCImgFloat& source, SxImageAlphaByte& destination) noexcept
{
    planeToAlpha (source, destination, unitToByte);
}

SxCImgBytes rgbaToCImgBytes (const SxImageRgbaBytes& image)
{
    if (image.isEmpty())
        return {};

    // Not shared, unlike the planes in onColourPlanes, so the caller may resize or keep them. An
    // empty image returned above has spectrum 0, which cimgBytesToRgba then declines to read.
    SxCImgBytes planes ((unsigned) image.width, (unsigned) image.height, 1, 3);
    splitIntoPlanes (image, planes.data());
    return planes;
}

void cimgBytesToRgba (const SxCImgBytes& planes, SxImageRgbaBytes& destination) noexcept
{
    if (planes.spectrum() < 3 || destination.isEmpty())
        return;

    // Same overlap rule as planesToRgba, but bytes need no conversion, so whole rows go through
    // mergePixelRow. The null first row keeps the destination's alpha.
    const int w = std::min (destination.width, planes.width()), h = std::min (destination.height, planes.height());
    const size_t plane = (size_t) planes.width() * (size_t) planes.height();

    for (int y = 0; y < h; ++y)
    {
        const unsigned char* r = planes.data() + (size_t) y * (size_t) planes.width();
        const unsigned char* const rows[4] = { nullptr, r, r + plane, r + 2 * plane };
        mergePixelRow (rows, (size_t) w, pixelBytes (destination, 0, y));
    }
}

void cimgFloatToRgbaOpaque (const SxCImgFloat& planes, SxImageRgbaBytes& destination) noexcept
{
    const uint8_t opaque = 255;
    planesToRgba (planes, destination, unitToByte, &opaque);
}

void cimgFloatToRgba (const SxCImgFloat& planes, SxImageRgbaBytes& destination) noexcept
{
    planesToRgba (planes, destination, unitToByte, nullptr);
}

SxCImgBytes rgbaToCImgBytesViaFloat (const SxImageRgbaBytes& image)
{
    SxCImgFloat planes (rgbaToCImgBytes (image));
    planes /= 255.0f;

    // Takes its shape from the float planes, so an empty image gives an empty result and the loop
    // does not run.
    SxCImgBytes bytes (planes.width(), planes.height(), planes.depth(), planes.spectrum());

    for (size_t i = 0; i < planes.size(); ++i)
        bytes[i] = unitToByte (planes[i]);

    return bytes;
}

//==============================================================================
void blurRgbaCImg (SxImageRgbaBytes& image, float sigma)
{
    if (! std::isfinite (sigma))
        return;

    // Resolved before the planes are made, as a percentage needs the image's size. The z sigma
    // passed below has no effect at depth 1.
    const float s = effectiveSigma (sigma, image);
    onColourPlanes (image, [s] (SxCImgBytes& planes)
                    { planes.blur (s, s, s, 1, false); });
}

void quantizeRgbaCImg (SxImageRgbaBytes& image, unsigned levels)
{
    // true keeps the value range, measured over the three planes together. CImg throws on 0
    // levels; onColourPlanes catches that and the image stays as it was.
    onColourPlanes (image, [levels] (SxCImgBytes& planes)
                    { planes.quantize (levels, true); });
}

void bilateralBlurRgbaCImg (SxImageRgbaBytes& image, float spatialSigma, float rangeSigma, float grid, int passes)
{
    if (passes <= 0 || ! std::isfinite (spatialSigma) || ! std::isfinite (rangeSigma) || ! std::isfinite (grid))
        return;

    const float s = effectiveSigma (spatialSigma, image);
    // The sign flips and the fraction is dropped: grid 10.7 becomes -10, meaning 10 percent, and
    // grid -32 becomes 32 cells. Anything between -1 and 1 becomes zero and ends up as one cell.
    const double g = std::trunc (-(double) grid);

    // Cells per side as the grid gives them (a negative g is a percentage), then the
    // sampling step CImg takes: side / cells.
    auto step = [g] (int side)
    {
        const double cells = g >= 0.0 ? g : -g * side / 100.0;
        // With g = -10 a side of 400 gives 40 cells and a step of 10. The lower bound of one cell
        // avoids dividing by zero and limits the step to the whole side.
        return (float) ((double) side / std::max (1.0, std::trunc (cells)));
    };

    const float stepX = step (image.width), stepY = step (image.height);

    onColourPlanes (image,
                    [&] (SxCImgBytes& planes)
                    {
                        // Each pass filters the previous pass's output, with a fresh guide and
                        // range. The image is written after the final pass, so a failure in a
                        // later one discards the earlier ones too.
                        for (int pass = 0; pass < passes; ++pass)
                        {
                            // A copy of its own: copying a shared instance would share too.
                            const SxCImgBytes guide (planes, false);
                            unsigned char lo = 0;
                            const unsigned char hi = guide.max_min (lo);
                            // The range is measured again each time because a pass can narrow it.
                            // With lo = 20 and hi = 180 the step is 160 / 32 = 5.
                            const float stepR = (float) (hi - lo) / 32.0f;
                            planes.blur_bilateral (guide, s, s, s, rangeSigma, stepX, stepY, 1.0f, stepR);
                        }
                    });
}

//==============================================================================
void SxImageRgbaBytes::resizeLanczos (float newWidth, float newHeight)
{
    // Truncates, so 99.9 x 50.2 asks for 99 x 50 and 0.9 counts as 0. The values stay doubles
    // until the size limit has been checked.
    const double w = std::trunc ((double) newWidth), h = std::trunc ((double) newHeight);

    if (! (w >= 1.0 && h >= 1.0))
    {
        // Zero, negative (which CImg would read as a percentage) and NaN sizes empty it.
        replacePixels (nullptr, 0, 0);
        return;
    }

    // The limit is tested first, so the int casts see only sizes it accepted. A size over the
    // limit leaves the image unchanged, unlike a size below one, which empties it.
    if (! fitsMaximumImagePixels (w, h) || isEmpty() || ((int) w == width && (int) h == height))
        return;

    runCatchingCImgFailures ([&]
                             { resizeWithLanczos (*this, (int) w, (int) h); });
}
