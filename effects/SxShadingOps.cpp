#include "effects/SxShadingOps.h"

#include "effects/SxEffectsTestHooks.h"

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/base/SxParallel.h"
#include "core/image/SxPixelBuffer.h"
#include "core/base/SxUtilities.h"
#include "effects/SxMaterial.h"
#include "effects/SxShadingKernel.h"

#if defined (__x86_64__) && defined (__GNUC__)
 #include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

//==============================================================================
SxStrokePoint getHeightMapRange (const SxHeightMap& map)
{
    SxStrokePoint range;
    range.x = 65535.0f;
    range.y = -65535.0f;

    if (map.data == nullptr || map.getNumValues() == 0)
        return range;

    // Each band keeps its own extremes (NaN never replaces one), then the bands are
    // merged with the same comparisons: the same result as one scan in any order.
    std::vector<SxStrokePoint> bandRanges ((size_t) map.height, range);

    auto include = [] (SxStrokePoint& r, float v) noexcept
    {
        if (v < r.x)
            r.x = v;

        if (v > r.y)
            r.y = v;
    };

    parallelForRows (map.height, map.width, [&] (int rowBegin, int rowEnd)
                     {
        SxStrokePoint band = range;

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const float* row = map.getLinePointer (y);

            for (int x = 0; x < map.width; ++x)
                include (band, row[x]);
        }

        bandRanges[(size_t) rowBegin] = band; });

    for (const auto& band : bandRanges)
    {
        range.x = std::min (range.x, band.x);
        range.y = std::max (range.y, band.y);
    }

    return range;
}

void copyAlphaFrom (SxImageAlphaByte& mask, const SxImageRgbaBytes& image)
{
    const int w = image.isEmpty() ? 0 : image.width;
    const int h = image.isEmpty() ? 0 : image.height;
    auto* bytes = static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (w, h, 1));

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint32_t* src = image.getLinePointer (y);
            uint8_t* dst = bytes + (size_t) y * (size_t) w;

            for (int x = 0; x < w; ++x)
                dst[x] = (uint8_t) pixelAlpha (src[x]);
        } });

    mask.replacePixels (bytes, w, h);
}

//==============================================================================
namespace
{
    std::atomic<int> displacementPathChoice { (int) SxDisplacementPath::automatic };

   #if defined (__x86_64__) && defined (__GNUC__)
    #define VANTROKE_DISPLACE_AVX2 1

    bool useAvx2Displacement() noexcept
    {
        static const bool available = __builtin_cpu_supports ("avx2");
        const auto choice = (SxDisplacementPath) displacementPathChoice.load (std::memory_order_relaxed);
        return available && choice != SxDisplacementPath::sse2;
    }

    /** The 8 bytes of a pixel and its right neighbour (the pixel twice on the last column). */
    inline __m128i loadPair (const uint32_t* row, int x, int lastColumn) noexcept
    {
        return x < lastColumn ? _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (row + x))
                              : _mm_set1_epi32 ((int) row[x]);
    }

   #define VANTROKE_AVX2 __attribute__ ((target ("avx2"))) inline

    VANTROKE_AVX2 __m256 widenBytes (__m128i v) noexcept
    {
        return _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (v));
    }

    /** trunc (from * (1 - t) + to * t) clamped to 0..255 with t = ta in the low half
        and tb in the high half: lerpPixel's operations lane by lane.
    */
    VANTROKE_AVX2 __m256i mixHalves (__m256 from, __m256 to, float ta, float tb) noexcept
    {
        const __m256 take = _mm256_set_m128 (_mm_set1_ps (tb), _mm_set1_ps (ta));
        const __m256 keep = _mm256_set_m128 (_mm_set1_ps (1.0f - tb), _mm_set1_ps (1.0f - ta));
        const __m256 mixed = _mm256_add_ps (_mm256_mul_ps (from, keep), _mm256_mul_ps (to, take));
        return _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_max_ps (mixed, _mm256_setzero_ps()), _mm256_set1_ps (255.0f)));
    }

    /** sampleBilinearClamped for two points at once, one pixel per 128-bit half:
        the same single-precision operations lane by lane, so the same bytes.
    */
    VANTROKE_AVX2 void sampleTwoBilinear (const uint32_t* pixels, int width, int height, const float* xs, const float* ys, uint32_t* out) noexcept
    {
        const int xa = (int) xs[0], ya = (int) ys[0], xb = (int) xs[1], yb = (int) ys[1];
        const int lastColumn = width - 1;
        const uint32_t* topA = pixels + (size_t) ya * (size_t) width;
        const uint32_t* topB = pixels + (size_t) yb * (size_t) width;
        const uint32_t* bottomA = ya < height - 1 ? topA + width : topA;
        const uint32_t* bottomB = yb < height - 1 ? topB + width : topB;

        // [leftA, leftB, rightA, rightB] per row, widened to one pixel per half.
        const __m128i top = _mm_unpacklo_epi32 (loadPair (topA, xa, lastColumn), loadPair (topB, xb, lastColumn));
        const __m128i bottom = _mm_unpacklo_epi32 (loadPair (bottomA, xa, lastColumn), loadPair (bottomB, xb, lastColumn));
        const float fxa = xs[0] - (float) xa, fxb = xs[1] - (float) xb;
        const float fya = ys[0] - (float) ya, fyb = ys[1] - (float) yb;

        const __m256 upper = _mm256_cvtepi32_ps (mixHalves (widenBytes (top), widenBytes (_mm_srli_si128 (top, 8)), fxa, fxb));
        const __m256 lower = _mm256_cvtepi32_ps (mixHalves (widenBytes (bottom), widenBytes (_mm_srli_si128 (bottom, 8)), fxa, fxb));
        const __m256i ints = mixHalves (upper, lower, fya, fyb);
        const __m256i words = _mm256_packs_epi32 (ints, ints);
        const __m256i bytes = _mm256_packus_epi16 (words, words);
        out[0] = (uint32_t) _mm256_extract_epi32 (bytes, 0);
        out[1] = (uint32_t) _mm256_extract_epi32 (bytes, 4);
    }

    __attribute__ ((target ("avx2"))) void sampleRowAvx2 (const uint32_t* pixels, int width, int height, const float* xs, const float* ys, uint32_t* out, int count) noexcept
    {
        int i = 0;

        for (; i + 2 <= count; i += 2)
            sampleTwoBilinear (pixels, width, height, xs + i, ys + i, out + i);

        for (; i < count; ++i)
            out[i] = sampleBilinearClamped (pixels, width, height, xs[i], ys[i]);
    }
   #endif

    /** The per-call constants of displaceByHeight for a picture of w x h pixels: the
        map's centre terms per column and the map column each picture column reads.
    */
    struct HeightDisplacement
    {
        const SxHeightMap& map;
        float amount;
        int width, height;
        std::vector<float> columnTerm; // (x - cx) / cx, the same division as displaceByHeight
        std::vector<int> mapColumn; // clampedIndex (x, map width)

        HeightDisplacement (const SxHeightMap& heights, float displacementAmount, int w, int h)
            : map (heights), amount (displacementAmount), width (w), height (h), columnTerm ((size_t) w), mapColumn ((size_t) w)
        {
            const float cx = (float) map.width * 0.5f;

            for (int x = 0; x < w; ++x)
            {
                columnTerm[(size_t) x] = ((float) x - cx) / cx;
                mapColumn[(size_t) x] = clampedIndex ((float) x, map.width);
            }
        }

        /** The displaced, clamped sampling points of row y: displaceByHeight's
            arithmetic, then the picture's clamps, operation for operation.
        */
        void rowPoints (int y, float* xs, float* ys) const noexcept
        {
            const float cy = (float) map.height * 0.5f;
            const float rowTerm = ((float) y - cy) / cy;
            const float* heights = map.getLinePointer (clampedIndex ((float) y, map.height));
            const float mapWidth = (float) map.width, mapHeight = (float) map.height;
            const float mapLastX = (float) (map.width - 1), mapLastY = (float) (map.height - 1);
            const float pictureWidth = (float) width, pictureHeight = (float) height;
            const float lastX = (float) (width - 1), lastY = (float) (height - 1);

            // clampIntoSize: below 0 (or NaN) to 0, at or beyond the size to size - 1.
            auto clampInto = [] (float v, float size, float last)
            {
                v = v >= 0.0f ? v : 0.0f;
                return v >= size ? last : v;
            };

            for (int x = 0; x < width; ++x)
            {
                const float h = heights[mapColumn[(size_t) x]];
                float px = (float) x - h * columnTerm[(size_t) x] * 2.75f * amount;
                float py = (float) y - h * rowTerm * 2.75f * amount;
                px = clampInto (clampInto (px, mapWidth, mapLastX), pictureWidth, lastX);
                py = clampInto (clampInto (py, mapHeight, mapLastY), pictureHeight, lastY);

                // The sampler's own clamp: min (v, size - 1).
                xs[x] = px < lastX ? px : lastX;
                ys[x] = py < lastY ? py : lastY;
            }
        }

        /** Row y of the picture, every pixel sampled bilinearly from source (w x h)
            at its displaced point.
        */
        void displaceRow (const uint32_t* source, uint32_t* out, int y, float* xs, float* ys) const noexcept
        {
            rowPoints (y, xs, ys);

           #if VANTROKE_DISPLACE_AVX2
            if (useAvx2Displacement())
            {
                sampleRowAvx2 (source, width, height, xs, ys, out, width);
                return;
            }
           #endif

            for (int x = 0; x < width; ++x)
                out[x] = sampleBilinearClamped (source, width, height, xs[x], ys[x]);
        }
    };
} // namespace

void setHeightDisplacementPath (SxDisplacementPath path) noexcept
{
    displacementPathChoice.store ((int) path, std::memory_order_relaxed);
}

void applyHeightDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map, const SxMaterial& material)
{
    if (image.isEmpty() || ! hasHeights (map))
        return;

    const float amount = material.resolutionScale * material.heightDisplacement;
    const int w = image.width;
    const int h = image.height;
    const HeightDisplacement displacement (map, amount, w, h);

    // Every pixel reads the picture as it was: a copy (into a reused large buffer, in
    // parallel) that the rows are sampled from.
    const SxPixelBufferPtr<uint32_t> source (static_cast<uint32_t*> (allocateUninitialisedPixelBuffer (w, h, 4)));

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     { std::memcpy (source.get() + (size_t) rowBegin * (size_t) w, image.getLinePointer (rowBegin), (size_t) (rowEnd - rowBegin) * (size_t) w * 4); });

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     {
        std::vector<float> xs ((size_t) w), ys ((size_t) w);

        for (int y = rowBegin; y < rowEnd; ++y)
            displacement.displaceRow (source.get(), image.getLinePointer (y), y, xs.data(), ys.data()); });
}

void displaceByHeightAround (float& x, float& y, float centreX, float centreY,
                             const SxHeightMap& map, float amount) noexcept
{
    if (! hasHeights (map))
        return;

    const float h = heightUnder (map, x, y);
    const float newX = x - (x - centreX) / ((float) map.width * 0.5f) * h * 2.75f * amount;
    const float newY = y - (y - centreY) / ((float) map.height * 0.5f) * h * 2.75f * amount;

    x = clampIntoSize (newX, map.width);
    y = clampIntoSize (newY, map.height);
}

void perspectiveDisplaceBand (const SxImageRgbaBytes& source, SxImageRgbaBytes& image, const SxHeightMap& map,
                              const SxMaterial& material, const SxStrokePoint& centre, const SxBounds& band) noexcept
{
    jassert (&source != &image);

    if (image.isEmpty() || source.isEmpty())
        return;

    const float amount = (float) juce::jmax (image.width, image.height) / 1024.0f * material.heightDisplacement;
    const SxPixelArea pixels = pixelAreaOf (band, image.width, image.height);

    for (int y = pixels.top; y <= pixels.bottom; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = pixels.left; x <= pixels.right; ++x)
        {
            float px = (float) x;
            float py = (float) y;
            displaceByHeightAround (px, py, centre.x, centre.y, map, amount);
            source.sampleAt (row[x], clampIntoSize (px, image.width), clampIntoSize (py, image.height), 1);
        }
    }
}

juce::Array<juce::Range<int>> getPerspectiveBands (int height, int numCpus)
{
    juce::Array<juce::Range<int>> bands;
    // Range holds first and last row (inclusive) as start and end.
    auto add = [&bands, height] (int first, int last)
    {
        bands.add ({ juce::jmax (0, first), juce::jmin (height - 1, last) });
    };

    if (numCpus < 2)
    {
        add (0, height - 1);
    }
    else if (numCpus == 2)
    {
        const int h2 = height / 2;
        add (0, h2 - 1);
        add (h2, height - 1);
    }
    else
    {
        const int q = height / 4;
        add (0, q - 1);
        add (q, 2 * q - 2);
        add (2 * q - 1, 3 * q - 3);
        add (3 * q - 2, height - 1);
    }

    return bands;
}

void applyPerspectiveDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map,
                                   const SxMaterial& material, const SxStrokePoint& centre)
{
    if (image.isEmpty() || ! hasHeights (map))
        return;

    const auto copy = image.clone();
    const auto bands = getPerspectiveBands (image.height, getNumCpusCached());

    auto boundsOf = [&image] (juce::Range<int> rows)
    {
        return SxBounds { 0.0f, (float) rows.getStart(), (float) (image.width - 1), (float) rows.getEnd() };
    };

    std::vector<std::unique_ptr<PerspectiveThread>> threads;

    for (int i = 0; i < bands.size() - 1; ++i)
    {
        if (bands[i].getEnd() < bands[i].getStart())
            continue;

        threads.push_back (std::make_unique<PerspectiveThread> (image, *copy, map, material, centre, boundsOf (bands[i])));

        // Without a thread the band is done here, so the picture is complete either way.
        if (! threads.back()->startThread())
        {
            threads.back()->run();
            threads.pop_back();
        }
    }

    perspectiveDisplaceBand (*copy, image, map, material, centre, boundsOf (bands.getLast()));

    for (auto& thread : threads)
        thread->waitForThreadToExit (-1);
}

//==============================================================================
PerspectiveThread::PerspectiveThread (SxImageRgbaBytes& destinationImage, const SxImageRgbaBytes& sourceImage,
                                      const SxHeightMap& map, const SxMaterial& surface,
                                      const SxStrokePoint& centrePoint, const SxBounds& rows)
    : juce::Thread ("PerspectiveThread"),
      destination (destinationImage),
      source (sourceImage),
      heightMap (map),
      material (surface),
      centre (centrePoint),
      band (rows)
{
}

void PerspectiveThread::run()
{
    perspectiveDisplaceBand (source, destination, heightMap, material, centre, band);
}
