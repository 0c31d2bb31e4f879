#include "filters/colour/SxGreyPlane.h"

#include "core/image/SxImageRgbaFloat.h"
#include "core/image/SxImageSizeLimit.h"
#include "filters/SxBoxBlur.h"
#include "filters/SxFilterSimd.h"
#include "filters/SxFilterSource.h"
#include "filters/blurs/SxMedianFilter.h"
#include "filters/colour/SxToneAdjust.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
uint8_t floatToByte (float v) noexcept
{
    if (! (v > 0.0f))
        return 0;

    return v >= 255.0f ? (uint8_t) 255 : (uint8_t) v;
}

/** trunc (v) as an int; NaN gives 0, values beyond the range the nearest end. */
int truncToInt (double v) noexcept
{
    if (! (v == v))
        return 0;

    return (int) std::clamp (v, (double) INT_MIN, (double) INT_MAX);
}

//==============================================================================
/**
        The Sobel magnitude of one inner row of a packed plane, sixteen pixels a step in
        16-bit lanes (the masks' sums stay within +-1020, their absolute sum within 2040,
        and the unsigned pack caps it at 255). Returns the first column left to the
        scalar loop.
    */
int sobelRowSimd (const uint8_t* top, const uint8_t* mid, const uint8_t* bot, uint8_t* out, int w) noexcept
{
    int x = 1;

#if defined(__SSE2__)
    if (! filtersUseSimd())
        return x;

    const __m128i zero = _mm_setzero_si128();

    auto load = [] (const uint8_t* p)
    { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); };

    // Eight pixels of one half: gx = V (x - 1) - V (x + 1) with V = top + 2 mid + bot,
    // gy = D (x - 1) + 2 D (x) + D (x + 1) with D = bot - top.
    auto half = [&] (auto widen, __m128i tl, __m128i tc, __m128i tr, __m128i ml, __m128i mr, __m128i bl, __m128i bc, __m128i br)
    {
        const __m128i vl = _mm_add_epi16 (_mm_add_epi16 (widen (tl), widen (bl)), _mm_slli_epi16 (widen (ml), 1));
        const __m128i vr = _mm_add_epi16 (_mm_add_epi16 (widen (tr), widen (br)), _mm_slli_epi16 (widen (mr), 1));
        const __m128i gx = _mm_sub_epi16 (vl, vr);
        const __m128i dl = _mm_sub_epi16 (widen (bl), widen (tl));
        const __m128i dc = _mm_sub_epi16 (widen (bc), widen (tc));
        const __m128i dr = _mm_sub_epi16 (widen (br), widen (tr));
        const __m128i gy = _mm_add_epi16 (_mm_add_epi16 (dl, dr), _mm_slli_epi16 (dc, 1));
        const __m128i ax = _mm_max_epi16 (gx, _mm_sub_epi16 (zero, gx));
        const __m128i ay = _mm_max_epi16 (gy, _mm_sub_epi16 (zero, gy));
        return _mm_add_epi16 (ax, ay);
    };

    auto low = [zero] (__m128i v) { return _mm_unpacklo_epi8 (v, zero); };
    auto high = [zero] (__m128i v) { return _mm_unpackhi_epi8 (v, zero); };

    // The right neighbours of the last pixel of a step must lie inside the row.
    for (; x + 17 <= w; x += 16)
    {
        const __m128i tl = load (top + x - 1), tc = load (top + x), tr = load (top + x + 1);
        const __m128i ml = load (mid + x - 1), mr = load (mid + x + 1);
        const __m128i bl = load (bot + x - 1), bc = load (bot + x), br = load (bot + x + 1);
        const __m128i lo = half (low, tl, tc, tr, ml, mr, bl, bc, br);
        const __m128i hi = half (high, tl, tc, tr, ml, mr, bl, bc, br);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (lo, hi));
    }
#else
    (void) top; (void) mid; (void) bot; (void) out; (void) w;
#endif

    return x;
}

/**
        Sobel magnitude |gx| + |gy| capped at 255 of one byte channel; border pixels
        get 0. Pixels are Stride bytes apart, rows rowStep bytes; only the channel
        byte of every destination pixel is written.
    */
template <int Stride>
void sobelPlane (const uint8_t* src, size_t srcRow, uint8_t* dst, size_t dstRow, int w, int h) noexcept
{
    for (int y = 0; y < h; ++y)
    {
        uint8_t* out = dst + (size_t) y * dstRow;

        if (y == 0 || y == h - 1 || w < 3)
        {
            for (int x = 0; x < w; ++x)
                out[(size_t) x * Stride] = 0;

            continue;
        }

        const uint8_t* top = src + (size_t) (y - 1) * srcRow;
        const uint8_t* mid = top + srcRow;
        const uint8_t* bot = mid + srcRow;
        out[0] = 0;
        int x = 1;

        if constexpr (Stride == 1)
            x = sobelRowSimd (top, mid, bot, out, w);

        for (; x < w - 1; ++x)
        {
            const size_t l = (size_t) (x - 1) * Stride, c = (size_t) x * Stride, r = (size_t) (x + 1) * Stride;
            const int gy = (bot[l] + 2 * bot[c] + bot[r]) - (top[l] + 2 * top[c] + top[r]);
            const int gx = (top[l] + 2 * mid[l] + bot[l]) - (top[r] + 2 * mid[r] + bot[r]);
            out[c] = (uint8_t) std::min (std::abs (gx) + std::abs (gy), 255);
        }

        out[(size_t) (w - 1) * Stride] = 0;
    }
}

/** Every non-zero byte v becomes clamp (trunc (gain x 5 x v), 0, 255). */
void amplifyNonZero (SxImageAlphaByte& plane, float gain) noexcept
{
    uint8_t table[256];
    table[0] = 0;

    for (int v = 1; v < 256; ++v)
        table[v] = floatToByte (gain * 5.0f * (float) v);

    for (size_t i = 0, n = (size_t) plane.width * (size_t) plane.height; i < n; ++i)
        plane.pixels[i] = table[plane.pixels[i]];
}

/** The working size of a plane fitted into (0, 0, size - 1, size - 1): the fitted
        width + 1 over the image width scales both sides. False when it would be empty
        or larger than the image-size limit. */
bool fittedWorkingSize (int w, int h, float size, int& workW, int& workH) noexcept
{
    SxBounds rect { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) };
    fitRectCentredInside (rect, { 0.0f, 0.0f, size - 1.0f, size - 1.0f });
    const float s = (rect.right - rect.left + 1.0f) / (float) w;
    const double ww = std::trunc ((double) ((float) w * s)), wh = std::trunc ((double) ((float) h * s));

    if (! fitsMaximumImagePixels (ww, wh))
        return false;

    workW = (int) ww;
    workH = (int) wh;
    return true;
}

/** A new plane of w x h holding the whole of src drawn with quality. */
std::unique_ptr<SxImageAlphaByte> drawnCopy (const SxImageAlphaByte& src, int w, int h, int quality)
{
    auto plane = std::make_unique<SxImageAlphaByte> (w, h);
    plane->drawImage (src, src.getBounds(), plane->getBounds(), quality);
    return plane;
}

/** Luminance of the local-mean threshold for colour images (single precision). */
float thresholdLuminance (const uint8_t* p) noexcept
{
    return 0.718f * (float) p[2] + 0.218f * (float) p[1] + 0.064f * (float) p[3];
}

/** 1 - clamp (sensitivity, 0, 1), times 12.75; NaN acts as 0. */
double thresholdOffset (float sensitivity) noexcept
{
    const double e = sensitivity > 0.0f ? std::min (1.0, (double) sensitivity) : 0.0;
    return (1.0 - e) * 12.75;
}
} // namespace

//==============================================================================
void SxImageRgbaFloat::copyLightnessToAlpha (SxImageAlphaByte& destination) const noexcept
{
    const int w = std::min (width, destination.width), h = std::min (height, destination.height);

    for (int y = 0; y < h; ++y)
    {
        const SxRgbaFloatPixel* row = getLinePointer (y);
        uint8_t* out = destination.getLinePointer (y);

        for (int x = 0; x < w; ++x)
            out[x] = floatToByte (row[x].c[1] / 100.0f * 255.0f);
    }
}

void SxImageRgbaFloat::setLightnessFromAlpha (const SxImageAlphaByte& source) noexcept
{
    const int w = std::min (width, source.width), h = std::min (height, source.height);

    for (int y = 0; y < h; ++y)
    {
        SxRgbaFloatPixel* row = getLinePointer (y);
        const uint8_t* in = source.getLinePointer (y);

        for (int x = 0; x < w; ++x)
            row[x].c[1] = (float) in[x] / 255.0f * 100.0f;
    }
}

void SxImageAlphaByte::sobelEdgeMagnitude (SxImageAlphaByte& dst) const
{
    if (isEmpty() || dst.isEmpty())
        return;

    const SxFilterSource<SxImageAlphaByte> source (*this, dst);
    const auto& s = source.get();
    sobelPlane<1> (s.pixels, (size_t) s.width, dst.pixels, (size_t) dst.width, std::min (s.width, dst.width), std::min (s.height, dst.height));
}

void sobelEdgeMagnitudeRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst)
{
    if (src.isEmpty() || dst.isEmpty())
        return;

    const SxFilterSource<SxImageRgbaBytes> source (src, dst);
    const auto& s = source.get();
    const int w = std::min (s.width, dst.width), h = std::min (s.height, dst.height);

    for (int channel = 1; channel <= 3; ++channel)
        sobelPlane<4> (reinterpret_cast<const uint8_t*> (s.pixels) + channel, (size_t) s.width * 4, reinterpret_cast<uint8_t*> (dst.pixels) + channel, (size_t) dst.width * 4, w, h);
}

//==============================================================================
void softEdgeMaskAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float gain, float size)
{
    int workW = 0, workH = 0;

    if (src.isEmpty() || dst.isEmpty() || ! fittedWorkingSize (src.width, src.height, size, workW, workH))
        return;

    const SxFilterSource<SxImageAlphaByte> source (src, dst);
    auto work = drawnCopy (source.get(), workW, workH, sxQualityAutomatic);
    auto edges = work->clone();
    work->sobelEdgeMagnitude (*edges);
    amplifyNonZero (*edges, gain);

    work->copyPixelsFrom (*edges);
    fractionalBoxBlurAlpha (*work, *edges, (float) std::max (workW, workH) / (0.93f * size) * 1.5f);

    dst.drawImage (*edges, edges->getBounds(), dst.getBounds(), sxQualityBilinear);
}

void sketchOutlineMask (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float gain, float detail, float darkThreshold, bool keepPolarity, float scale)
{
    if (src.isEmpty() || dst.isEmpty())
        return;

    const SxFilterSource<SxImageAlphaByte> source (src, dst);
    const auto& S = source.get();

    std::unique_ptr<SxImageAlphaByte> dark;

    if (darkThreshold > 0.0f)
    {
        dark = S.clone();
        dark->thresholdRange (0, truncToInt ((double) darkThreshold * 27.0), 255);
        dark->gaussianBlurInPlace (scale * 1.75f);
    }

    // The median becomes the plane the edges are taken from; the caller's source
    // is never written.
    medianFilterAlpha (S, dst, truncToInt (((double) detail * 9.0 + 3.0) * (double) scale));
    auto smoothed = dst.clone();

    if (! keepPolarity)
        smoothed->invertRegion (nullptr);

    smoothed->sobelEdgeMagnitude (dst);
    amplifyNonZero (dst, gain);
    adjustBrightnessContrastAlpha (dst, dst, 0.0f, std::min (gain * 0.1f + 0.85f, 1.0f));

    const auto edges = dst.clone();
    blendedBoxBlurAlpha (*edges, dst, scale * 1.75f);

    if (dark != nullptr)
    {
        const int w = std::min (dst.width, dark->width), h = std::min (dst.height, dark->height);

        for (int y = 0; y < h; ++y)
        {
            uint8_t* d = dst.getLinePointer (y);
            const uint8_t* p = dark->getLinePointer (y);

            for (int x = 0; x < w; ++x)
                d[x] = (uint8_t) (d[x] + (255 - d[x]) * p[x] / 255);
        }
    }
}

void sketchOutlineAtSize (SxImageAlphaByte& image, float gain, float detail, float size)
{
    int workW = 0, workH = 0;

    if (image.isEmpty() || ! fittedWorkingSize (image.width, image.height, size, workW, workH))
        return;

    auto work = drawnCopy (image, workW, workH, sxQualityAutomatic);
    auto result = work->clone();
    sketchOutlineMask (*work, *result, gain, 1.0f - detail * 0.85f, 0.0f, true, (float) std::max (result->width, result->height) / (size * 0.93f));
    image.drawImage (*result, result->getBounds(), image.getBounds(), sxQualityAutomatic);
}

//==============================================================================
namespace
{
/**
        Runs perRow (source bytes, blurred bytes, destination bytes, pixel count) once per
        row of the overlap, with the source (a copy when it is the destination) and its
        fractional box blur of radius.
    */
template <typename Image, typename PerRow>
void compareRowsWithBlur (const Image& src, Image& dst, float radius, PerRow&& perRow)
{
    const SxFilterSource<Image> source (src, dst);
    const auto& S = source.get();
    const int w = std::min (S.width, dst.width), h = std::min (S.height, dst.height);

    if constexpr (std::is_same_v<Image, SxImageAlphaByte>)
    {
        // The blurred rows are compared as they come, without a whole blurred plane.
        if (streamFractionalBoxBlurAlpha (S, radius, [&] (int y, const uint8_t* blurredRow)
                                          {
                                              if (y < h)
                                                  perRow (S.getLinePointer (y), blurredRow, dst.getLinePointer (y), (size_t) w); }))
            return;
    }

    Image blurred (S.width, S.height);

    if constexpr (std::is_same_v<Image, SxImageAlphaByte>)
        fractionalBoxBlurAlpha (S, blurred, radius);
    else
        fractionalBoxBlurRgba (S, blurred, radius);

    for (int y = 0; y < h; ++y)
        perRow (reinterpret_cast<const uint8_t*> (S.getLinePointer (y)), reinterpret_cast<const uint8_t*> (blurred.getLinePointer (y)), reinterpret_cast<uint8_t*> (dst.getLinePointer (y)), (size_t) w);
}

/**
        Runs perPixel (source byte pointer, blurred byte pointer, destination byte
        pointer) once per pixel, as compareRowsWithBlur. Pointers address the pixel's
        first byte (4 bytes per pixel for colour images).
    */
template <typename Image, typename PerPixel>
void compareWithBlur (const Image& src, Image& dst, float radius, PerPixel&& perPixel)
{
    constexpr size_t bytes = sizeof (*src.pixels);
    compareRowsWithBlur (src, dst, radius, [&] (const uint8_t* s, const uint8_t* b, uint8_t* d, size_t w)
                         {
                             for (size_t x = 0; x < w; ++x)
                                 perPixel (s + x * bytes, b + x * bytes, d + x * bytes); });
}

/** d = 0 where b - s >= margin (1..255), else 255. */
void thresholdRow (const uint8_t* s, const uint8_t* b, uint8_t* d, size_t w, int margin) noexcept
{
    size_t x = 0;

#if defined(__SSE2__)
    if (filtersUseSimd())
    {
        // max (b - s, 0) >= margin, sixteen at a time: the margin is at least 1, so
        // the saturated difference decides as the signed one does.
        const __m128i m = _mm_set1_epi8 ((char) (uint8_t) margin);
        const __m128i ones = _mm_set1_epi8 (-1);

        for (; x + 16 <= w; x += 16)
        {
            const __m128i difference = _mm_subs_epu8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + x)),
                                                      _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + x)));
            const __m128i reaches = _mm_cmpeq_epi8 (_mm_max_epu8 (difference, m), difference);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + x), _mm_andnot_si128 (reaches, ones));
        }
    }
#endif

    for (; x < w; ++x)
        d[x] = (int) b[x] - (int) s[x] >= margin ? 0 : 255;
}
} // namespace

void divideByBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float contrast)
{
    if (src.isEmpty() || dst.isEmpty())
        return;

    compareWithBlur (src, dst, radius, [] (const uint8_t* s, const uint8_t* b, uint8_t* d)
                     {
                         // 0 / 0 is NaN and gives 0; v / 0 is infinite and gives 255.
                         const float q = (float) *s / (float) *b;
                         *d = q == q ? (uint8_t) (std::min (q, 1.0f) * 255.0f) : (uint8_t) 0; });

    applyLevelsAlpha (dst, 120, 255, contrast * 0.5f - 0.1f, 1.0f, nullptr);
}

void adaptiveThresholdAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float sensitivity)
{
    if (src.isEmpty() || dst.isEmpty())
        return;

    // For whole numbers, b - o > s holds exactly when b - s >= floor (o) + 1.
    const int margin = (int) std::floor (thresholdOffset (sensitivity)) + 1;
    compareRowsWithBlur (src, dst, radius, [margin] (const uint8_t* s, const uint8_t* b, uint8_t* d, size_t w)
                         { thresholdRow (s, b, d, w, margin); });
}

void adaptiveThresholdRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, float sensitivity)
{
    if (src.isEmpty() || dst.isEmpty())
        return;

    const double offset = thresholdOffset (sensitivity);
    compareWithBlur (src, dst, radius, [offset] (const uint8_t* s, const uint8_t* b, uint8_t* d)
                     {
                         const uint8_t v = (double) thresholdLuminance (b) - offset > (double) thresholdLuminance (s) ? 0 : 255;
                         d[0] = s[0];
                         d[1] = d[2] = d[3] = v; });
}

//==============================================================================
int otsuThreshold (const SxImageAlphaByte& image) noexcept
{
    if (image.isEmpty())
        return 0;

    uint64_t counts[256] = {};
    const size_t n = (size_t) image.width * (size_t) image.height;

    // Four interleaved 32-bit histograms avoid the stall of incrementing one counter
    // twice in a row; they are emptied into the totals before they could overflow.
    constexpr size_t chunk = (size_t) 1 << 30;

    for (size_t start = 0; start < n; start += chunk)
    {
        uint32_t part[4][256] = {};
        const uint8_t* p = image.pixels + start;
        const size_t count = std::min (chunk, n - start);
        size_t i = 0;

        for (; i + 4 <= count; i += 4)
        {
            ++part[0][p[i]];
            ++part[1][p[i + 1]];
            ++part[2][p[i + 2]];
            ++part[3][p[i + 3]];
        }

        for (; i < count; ++i)
            ++part[0][p[i]];

        for (int v = 0; v < 256; ++v)
            counts[v] += (uint64_t) part[0][v] + part[1][v] + part[2][v] + part[3][v];
    }

    double total = 0.0;

    for (int v = 0; v < 256; ++v)
        total += (double) v * (double) counts[v];

    const auto N = (uint32_t) n;
    uint32_t background = 0;
    double moment = 0.0;
    float best = 0.0f;
    int threshold = 0;

    for (int t = 0; t < 256; ++t)
    {
        background += (uint32_t) counts[t];

        if (background == 0)
            continue;

        if (background == N)
            break;

        moment += (double) t * (double) counts[t];
        const auto meanBack = (float) (moment / background);
        const auto meanFore = (float) ((total - moment) / (N - background));
        const double difference = (double) meanBack - (double) meanFore;
        const auto between = (float) ((double) (N - background) * (double) background * difference * difference);

        if (between > best)
        {
            best = between;
            threshold = t;
        }
    }

    return threshold;
}

void otsuBinarizeAlpha (SxImageAlphaByte& image)
{
    if (image.isEmpty())
        return;

    const auto threshold = (uint8_t) otsuThreshold (image);
    uint8_t* p = image.pixels;
    const size_t n = (size_t) image.width * (size_t) image.height;
    size_t i = 0;

#if defined(__SSE2__)
    // v <= t exactly where min (v, t) == v; the comparison mask is the 255 / 0 result.
    const __m128i t = _mm_set1_epi8 ((char) threshold);

    for (; i + 16 <= n; i += 16)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (p + i), _mm_cmpeq_epi8 (_mm_min_epu8 (v, t), v));
    }
#endif

    for (; i < n; ++i)
        p[i] = p[i] <= threshold ? 255 : 0;
}

//==============================================================================
const int32_t* alphaMixTable = nullptr;
const int32_t* alphaMixComplementTable = nullptr;

void initMixTables()
{
    static std::once_flag once;

    std::call_once (once,
                    []
                    {
                        // Held for the whole process, as readers keep raw pointers.
                        auto* mix = new int32_t[65536];
                        auto* complement = new int32_t[65536];

                        for (int weight = 0; weight < 256; ++weight)
                            for (int value = 0; value < 256; ++value)
                            {
                                const float w = (float) weight / 255.0f;
                                mix[value + 256 * weight] = (int32_t) ((float) value * w);
                                complement[value + 256 * weight] = (int32_t) ((1.0f - w) * (float) value);
                            }

                        alphaMixTable = mix;
                        alphaMixComplementTable = complement;
                    });
}
