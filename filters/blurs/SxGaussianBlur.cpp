#include "filters/blurs/SxGaussianBlur.h"

#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "filters/SxBoxBlur.h"
#include "filters/SxFilterSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

std::vector<double> makeGaussianKernel (double sigma)
{
    const double s = std::isnan (sigma) ? 0.0 : std::min (std::abs (sigma), maxGaussianKernelSigma);
    const double a = s + 1.0;
    const double reach = 2.0 * a;
    const int length = std::max (2 * (int) std::ceil (reach - 0.5) + 1, 1);
    const int middle = length / 2;

    const auto e = [a] (double u)
    { return std::exp (-u * u / (2.0 * a * a)); };
    std::vector<double> weight ((size_t) length, 0.0);

    for (int i = middle + 1; i < length; ++i)
    {
        const double base = i - middle - 0.5;
        double sum = 0.0;

        for (int j = 1; j <= 50; ++j)
        {
            const double u = base + 0.02 * j;

            if (u <= reach)
                sum += e (u);
        }

        weight[(size_t) i] = sum / 50.0;
    }

    for (int i = 0; i <= middle; ++i)
        weight[(size_t) i] = weight[(size_t) (length - 1 - i)];

    double centre = 0.0;

    for (int j = 0; j <= 50; ++j)
        centre += e (0.02 * j - 0.5);

    weight[(size_t) middle] = centre / 51.0;

    double total = 0.0;

    for (double w : weight)
        total += w;

    for (double& w : weight)
        w /= total;

    return weight;
}

namespace
{
constexpr int maxBytesPerPixel = 64;

/** trunc (v + 0.5) into a byte; the sums of byte x normalised weights stay in 0..255. */
inline uint8_t roundedByte (double v) noexcept
{
    const double r = v + 0.5;
    return (uint8_t) (r > 0.0 ? (r < 255.0 ? (int) r : 255) : 0);
}

/** Taps first .. last of the kernel over the pixels starting at src (one output). */
inline void convolveOne (const double* kernel, int first, int last, const uint8_t* src, uint8_t* out, int p, bool divide)
{
    double sums[maxBytesPerPixel] = {};
    double scale = 0.0;

    for (int t = first; t <= last; ++t)
    {
        const double w = kernel[t];
        const uint8_t* pixel = src + (size_t) (t - first) * (size_t) p;
        scale += w;

        for (int b = 0; b < p; ++b)
            sums[b] += (double) pixel[b] * w;
    }

    for (int b = 0; b < p; ++b)
        out[b] = roundedByte (divide ? sums[b] / scale : sums[b]);
}
} // namespace

namespace
{
/** The interior outputs x = m .. n - m - 1 (the whole kernel, no division) from the
        line converted to doubles once, eight (or four) byte positions at a time. Each
        lane adds byte x weight tap by tap in the scalar order, so the bytes equal
        convolveOne's.
    */
void convolveInteriorSse2 (const double* kernel, int L, const double* line, uint8_t* dst, int n, int p)
{
    const int m = L / 2;
    const __m128d half = _mm_set1_pd (0.5);

    for (int x = m; x <= n - m - 1; ++x)
    {
        const double* first = line + (size_t) (x - m) * (size_t) p;
        uint8_t* out = dst + (size_t) x * (size_t) p;
        int b = 0;

        for (; b + 8 <= p; b += 8)
        {
            __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;

            for (int t = 0; t < L; ++t)
            {
                const __m128d w = _mm_set1_pd (kernel[t]);
                const double* s = first + (size_t) t * (size_t) p + b;
                a0 = _mm_add_pd (a0, _mm_mul_pd (_mm_loadu_pd (s), w));
                a1 = _mm_add_pd (a1, _mm_mul_pd (_mm_loadu_pd (s + 2), w));
                a2 = _mm_add_pd (a2, _mm_mul_pd (_mm_loadu_pd (s + 4), w));
                a3 = _mm_add_pd (a3, _mm_mul_pd (_mm_loadu_pd (s + 6), w));
            }

            // trunc (v + 0.5); the sums lie in 0..255, so the 32-bit conversion is exact.
            const __m128i i01 = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (_mm_add_pd (a0, half)), _mm_cvttpd_epi32 (_mm_add_pd (a1, half)));
            const __m128i i23 = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (_mm_add_pd (a2, half)), _mm_cvttpd_epi32 (_mm_add_pd (a3, half)));
            const __m128i words = _mm_packs_epi32 (i01, i23);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + b), _mm_packus_epi16 (words, words));
        }

        for (; b + 4 <= p; b += 4)
        {
            __m128d a0 = _mm_setzero_pd(), a1 = a0;

            for (int t = 0; t < L; ++t)
            {
                const __m128d w = _mm_set1_pd (kernel[t]);
                const double* s = first + (size_t) t * (size_t) p + b;
                a0 = _mm_add_pd (a0, _mm_mul_pd (_mm_loadu_pd (s), w));
                a1 = _mm_add_pd (a1, _mm_mul_pd (_mm_loadu_pd (s + 2), w));
            }

            const __m128i i01 = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (_mm_add_pd (a0, half)), _mm_cvttpd_epi32 (_mm_add_pd (a1, half)));
            const __m128i words = _mm_packs_epi32 (i01, i01);
            const auto packed = (uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (words, words));
            std::memcpy (out + b, &packed, 4);
        }

        for (; b < p; ++b)
        {
            double sum = 0.0;

            for (int t = 0; t < L; ++t)
                sum += first[(size_t) t * (size_t) p + (size_t) b] * kernel[t];

            out[b] = roundedByte (sum);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
/*
    The interior outputs as one flat run of bytes: byte i (of pixel i / p) is the sum over
    the taps t of line[i + (t - m) p] x kernel[t], so consecutive bytes read consecutive
    line values at every tap. Each lane adds its products tap by tap from zero, in the
    scalar order, so the bytes equal convolveOne's.
*/

/** The plain sums for the flat outputs from .. end - 1 (the vector loops' tails). */
void convolveFlatPlain (const double* kernel, int L, const double* line, uint8_t* dst, size_t from, size_t begin, size_t end, int p)
{
    for (size_t i = from; i < end; ++i)
    {
        const double* s = line + (i - begin);
        double sum = 0.0;

        for (int t = 0; t < L; ++t)
            sum += s[(size_t) t * (size_t) p] * kernel[t];

        dst[i] = roundedByte (sum);
    }
}

__attribute__ ((target ("avx2"))) void convolveInteriorAvx2 (const double* kernel, int L, const double* line, uint8_t* dst, int n, int p)
{
    const size_t begin = (size_t) (L / 2) * (size_t) p, end = (size_t) (n - L / 2) * (size_t) p;
    const __m256d half = _mm256_set1_pd (0.5);
    size_t i = begin;

    for (; i + 16 <= end; i += 16)
    {
        const double* s = line + (i - begin);
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;

        for (int t = 0; t < L; ++t)
        {
            const __m256d w = _mm256_set1_pd (kernel[t]);
            const double* q = s + (size_t) t * (size_t) p;
            a0 = _mm256_add_pd (a0, _mm256_mul_pd (_mm256_loadu_pd (q), w));
            a1 = _mm256_add_pd (a1, _mm256_mul_pd (_mm256_loadu_pd (q + 4), w));
            a2 = _mm256_add_pd (a2, _mm256_mul_pd (_mm256_loadu_pd (q + 8), w));
            a3 = _mm256_add_pd (a3, _mm256_mul_pd (_mm256_loadu_pd (q + 12), w));
        }

        // trunc (v + 0.5) of sums in 0..255: exact 32-bit conversions, saturating packs.
        const __m128i w01 = _mm_packs_epi32 (_mm256_cvttpd_epi32 (_mm256_add_pd (a0, half)), _mm256_cvttpd_epi32 (_mm256_add_pd (a1, half)));
        const __m128i w23 = _mm_packs_epi32 (_mm256_cvttpd_epi32 (_mm256_add_pd (a2, half)), _mm256_cvttpd_epi32 (_mm256_add_pd (a3, half)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst + i), _mm_packus_epi16 (w01, w23));
    }

    convolveFlatPlain (kernel, L, line, dst, i, begin, end, p);
}

#endif
} // namespace

void convolveLine (const double* kernel, int kernelLength, const uint8_t* src, uint8_t* dst, int n, int bytesPerPixel)
{
    const int L = kernelLength, m = L / 2, p = bytesPerPixel;

    if (n <= 0 || L <= 0 || p <= 0)
        return;

    // Wide groups are split into runs of whole bytes the fixed sum buffer holds.
    if (p > maxBytesPerPixel)
    {
        std::vector<uint8_t> a ((size_t) n * maxBytesPerPixel), b ((size_t) n * maxBytesPerPixel);

        for (int offset = 0; offset < p; offset += maxBytesPerPixel)
        {
            const int part = std::min (maxBytesPerPixel, p - offset);

            for (int x = 0; x < n; ++x)
                std::memcpy (a.data() + (size_t) x * (size_t) part, src + (size_t) x * (size_t) p + (size_t) offset, (size_t) part);

            convolveLine (kernel, L, a.data(), b.data(), n, part);

            for (int x = 0; x < n; ++x)
                std::memcpy (dst + (size_t) x * (size_t) p + (size_t) offset, b.data() + (size_t) x * (size_t) part, (size_t) part);
        }

        return;
    }

    const bool vector = filtersUseSimd() && L <= n;

    if (vector)
    {
        thread_local std::vector<double> line;
        line.resize ((size_t) n * (size_t) p);

        for (size_t i = 0; i < line.size(); ++i)
            line[i] = (double) src[i];

#if defined(__x86_64__) && defined(__GNUC__)
        // The AVX2 form also serves AVX-512 processors: sixteen-byte blocks of 512-bit
        // loads, half of them across cache lines, measured slower.
        if (activeSimdPath() >= SxSimdPath::avx2)
            convolveInteriorAvx2 (kernel, L, line.data(), dst, n, p);
        else
#endif
            convolveInteriorSse2 (kernel, L, line.data(), dst, n, p);
    }

    for (int x = 0; x < n; ++x)
    {
        // Source pixels j with 0 <= j - x + m < L, clipped to the line.
        const int jFirst = std::max (x - m, 0);
        const int jLast = std::min (x - m + L - 1, n - 1);
        const bool whole = jFirst == x - m && jLast == x - m + L - 1;

        if (vector && whole)
            continue;

        convolveOne (kernel, jFirst - x + m, jLast - x + m, src + (size_t) jFirst * (size_t) p, dst + (size_t) x * (size_t) p, p, ! whole || L > n);
    }
}

int gaussianBoxWidth (double sigma, int width, int height)
{
    if (! (sigma >= 10.0))
        return 0;

    const double q = (double) std::sqrt ((float) (2.0f * 3.14159265358979323846f));
    const double d = sigma * 3.0 * q * 0.25 + 0.5;
    const int limit = 2 * std::max ({ width, height, 1 }) + 3;
    return d < (double) limit ? (int) d : limit;
}

namespace
{
/** One box pass of width W over a line of n pixels of p bytes: output o is the
        rounded mean of pixels o - o0 - W + 1 .. o - o0 clipped to the line.
    */
void boxPass (const uint8_t* src, uint8_t* dst, int n, int p, int W, int o0)
{
    uint32_t sums[maxBytesPerPixel] = {};

    // Whole windows divide by W as a multiply and shift: with m = floor (2^32 / W) + 1
    // the quotient is exact for every dividend x with x W < 2^32 (here x < 256 W).
    const auto wholeWindowFactor = (uint64_t) ((1ull << 32) / (uint64_t) W + 1);
    const bool wholeWindowExact = (uint64_t) W * (uint64_t) W * 256u < (1ull << 32);

    for (int k = 0;; ++k)
    {
        const int o = k + o0;
        const int t = k - W;

        if (o >= n)
            break;

        if (k < n)
            for (int b = 0; b < p; ++b)
                sums[b] += src[(size_t) k * (size_t) p + (size_t) b];

        if (t >= 0 && t < n)
            for (int b = 0; b < p; ++b)
                sums[b] -= src[(size_t) t * (size_t) p + (size_t) b];

        if (o >= 0)
        {
            const auto c = (uint32_t) (std::min (k, n - 1) - std::max (t + 1, 0) + 1);
            uint8_t* out = dst + (size_t) o * (size_t) p;

            if (c == (uint32_t) W && wholeWindowExact)
            {
                for (int b = 0; b < p; ++b)
                    out[b] = (uint8_t) (((uint64_t) (sums[b] + c / 2) * wholeWindowFactor) >> 32);
            }
            else
            {
                for (int b = 0; b < p; ++b)
                    out[b] = (uint8_t) ((sums[b] + c / 2) / c);
            }
        }
    }
}

/** The three box passes of base width d: a into b, b into a, a into b. */
void threeBoxes (uint8_t* a, uint8_t* b, int n, int p, int d)
{
    const int m = d / 2;

    if (d % 2 == 1)
    {
        boxPass (a, b, n, p, d, -m);
        boxPass (b, a, n, p, d, -m);
        boxPass (a, b, n, p, d, -m);
    }
    else
    {
        boxPass (a, b, n, p, d, -m);
        boxPass (b, a, n, p, d, -m + 1);
        boxPass (a, b, n, p, d + 1, -m);
    }
}

/** Filters a line (a into b) by the kernel or by the boxes. */
struct LineBlur
{
    std::vector<double> kernel;
    int boxWidth = 0;

    void operator() (uint8_t* a, uint8_t* b, int n, int p) const
    {
        if (boxWidth > 0)
            threeBoxes (a, b, n, p, boxWidth);
        else
            convolveLine (kernel.data(), (int) kernel.size(), a, b, n, p);
    }
};

/** out = trunc (a + (a - blurred) x amount) clamped to 0..255, for count bytes. */
void mixUnsharp (const uint8_t* a, const uint8_t* blurred, uint8_t* out, size_t count, double amount)
{
    for (size_t i = 0; i < count; ++i)
    {
        const double v = (double) a[i] + ((double) a[i] - (double) blurred[i]) * amount;
        out[i] = (uint8_t) (v > 0.0 ? (v < 255.0 ? (int) v : 255) : 0);
    }
}

/** D = mix of S and D, row by row. */
template <typename Image>
void mixImages (Image& dst, const Image& src, size_t bytesPerRow, double amount)
{
    parallelForRows (dst.height, (int64_t) bytesPerRow, [&] (int begin, int end)
                     {
            for (int y = begin; y < end; ++y)
            {
                auto* d = reinterpret_cast<uint8_t*> (dst.getLinePointer (y));
                mixUnsharp (reinterpret_cast<const uint8_t*> (src.getLinePointer (y)), d, d, bytesPerRow, amount);
            } });
}

/** The separable blur of src into dst (same size): rows, then columns in groups of
        sixteen (one line of 64-byte "pixels", read and written whole cache lines).
    */
void blurSeparable (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const LineBlur& blur)
{
    const int w = src.width, h = src.height;
    const int groupColumns = maxBytesPerPixel / 4;
    const int64_t taps = blur.boxWidth > 0 ? 6 : (int64_t) blur.kernel.size();

    parallelForRows (h, (int64_t) w * taps, [&] (int begin, int end)
                     {
            std::vector<uint8_t> a ((size_t) w * 4), b ((size_t) w * 4);

            for (int y = begin; y < end; ++y)
            {
                std::memcpy (a.data(), src.getLinePointer (y), a.size());
                blur (a.data(), b.data(), w, 4);
                std::memcpy (dst.getLinePointer (y), b.data(), b.size());
            } });

    const int groups = (w + groupColumns - 1) / groupColumns;

    parallelForRows (groups, (int64_t) h * groupColumns * taps, [&] (int begin, int end)
                     {
            std::vector<uint8_t> a ((size_t) h * maxBytesPerPixel), b ((size_t) h * maxBytesPerPixel);

            for (int g = begin; g < end; ++g)
            {
                const int x0 = g * groupColumns;
                const int p = std::min (groupColumns, w - x0) * 4;

                for (int y = 0; y < h; ++y)
                    std::memcpy (a.data() + (size_t) y * (size_t) p, dst.getLinePointer (y) + x0, (size_t) p);

                blur (a.data(), b.data(), h, p);

                for (int y = 0; y < h; ++y)
                    std::memcpy (dst.getLinePointer (y) + x0, b.data() + (size_t) y * (size_t) p, (size_t) p);
            } });
}

/** A private copy of src when it is dst (the blur overwrites dst first). */
template <typename Image>
const Image& readableSource (const Image& src, const Image& dst, std::unique_ptr<Image>& copy)
{
    if (&src != &dst)
        return src;

    copy = src.clone();
    return *copy;
}
} // namespace

void gaussianBlurRgba (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double sigma, double amount)
{
    if (src.width != dst.width || src.height != dst.height || dst.isEmpty() || src.pixels == nullptr)
        return;

    if (! std::isfinite (sigma) || ! std::isfinite (amount))
    {
        if (&src != &dst)
            dst.copyPixelsFrom (src);

        return;
    }

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes& source = readableSource (src, dst, copy);

    LineBlur blur;
    blur.boxWidth = gaussianBoxWidth (sigma, src.width, src.height);

    if (blur.boxWidth == 0)
        blur.kernel = makeGaussianKernel (sigma);

    blurSeparable (dst, source, blur);

    // Amount -1 mixes to the blurred byte itself (a + (b - a) is exact on small
    // integers), so the mix pass is skipped.
    if (amount != -1.0)
        mixImages (dst, source, (size_t) dst.width * 4, amount);
}

void unsharpMaskRgba (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double radius, double amount)
{
    if (src.width != dst.width || src.height != dst.height || dst.isEmpty() || src.pixels == nullptr)
        return;

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes& source = readableSource (src, dst, copy);

    if (! std::isfinite (amount))
    {
        dst.copyPixelsFrom (source);
        return;
    }

    boxBlurRgba (source, dst, (float) radius * 1.75f);
    mixImages (dst, source, (size_t) dst.width * 4, amount);
}

void unsharpMaskRgbaInto (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double radius, double amount)
{
    unsharpMaskRgba (dst, src, radius, amount);
}

void unsharpMaskAlpha (SxImageAlphaByte& dst, const SxImageAlphaByte& src, double radius, double amount)
{
    if (src.width != dst.width || src.height != dst.height || dst.isEmpty() || src.pixels == nullptr)
        return;

    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte& source = readableSource (src, dst, copy);

    if (! std::isfinite (amount))
    {
        dst.copyPixelsFrom (source);
        return;
    }

    boxBlurAlpha (source, dst, (float) radius * 1.75f);
    mixImages (dst, source, (size_t) dst.width, amount);
}
