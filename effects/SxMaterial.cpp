#include "effects/SxMaterial.h"

#include "core/base/SxSimd.h"
#include "core/image/SxBilinearBytesAvx2.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "effects/SxShadingKernel.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTROKE_MATERIAL_AVX2 1
#endif

namespace
{
    /** Clamps a texture coordinate into 0..limit; NaN gives 0. */
    inline float clampTextureCoordinate (float v, float limit) noexcept
    {
        if (! (v > 0.0f))
            return 0.0f;

        return v > limit ? limit : v;
    }

    /** std::fmod (v, limit) for a positive limit. Below twice the limit both forms are
        exact (v itself, or v - limit, which loses nothing there), so the library call is
        left for the rest.
    */
    inline float wrapCoordinate (float v, float limit) noexcept
    {
        if (v >= 0.0f && v < limit)
            return v;

        if (v >= limit && v < limit + limit)
            return v - limit;

        return std::fmod (v, limit);
    }
}

//==============================================================================
float SxMaterial::specularMultiplierFor (float gloss) noexcept
{
    return (1.0f - gloss * 0.75f) * 2.0f + 1.0f;
}

float SxMaterial::specularExponentFor (float gloss) noexcept
{
    const float root = (1.0f - (gloss * 0.65f + 0.2f) + 0.1f) * 10.0f;
    return root * root;
}

void SxMaterial::setHeightMap (const SxHeightMap* map, bool isFullSizeRender) noexcept
{
    heightMap = map;
    fullSizeRender = isFullSizeRender;
    specularMultiplier = specularMultiplierFor (glossiness);
    specularExponent = specularExponentFor (glossiness);

    resolutionScale = (map != nullptr && map->getNumValues() > 0)
                          ? (float) juce::jmax (map->width, map->height) / 1024.0f
                          : 1.0f;
}

float SxMaterial::textureHeightAt (float x, float y, float pictureWidth, float pictureHeight) const noexcept
{
    if (texture == nullptr || texture->isEmpty())
        return 0.0f;

    if (heightDisplacement != 0.0f && heightMap != nullptr)
        displaceByHeight (x, y, *heightMap, heightDisplacement);

    const auto textureWidth = (float) texture->width;
    const auto textureHeight = (float) texture->height;
    float tx, ty;

    if (tileTexture)
    {
        tx = wrapCoordinate ((x + textureOffsetX) / textureScale / resolutionScale, textureWidth);
        ty = wrapCoordinate ((y + textureOffsetY) / textureScale / resolutionScale, textureHeight);
    }
    else
    {
        tx = textureWidth / pictureWidth * x;
        ty = textureHeight / pictureHeight * y;
    }

    // A zero scale or picture size makes the coordinate NaN or infinite: it lands on an edge.
    tx = clampTextureCoordinate (tx, textureWidth);
    ty = clampTextureCoordinate (ty, textureHeight);

    uint8_t value = 0;
    texture->sampleAt (value, tx, ty, 1);

    const float relief = fullSizeRender ? 1.0f : 1.35f;
    return relief * 0.03f * (float) value * textureStrength * 0.1f;
}

namespace
{
/** What textureHeightAt's steps share along one row: the displacement's row terms,
        the texture size and the relief factor. The picture point (x, y) gives the same
        float steps as textureHeightAt.
    */
struct TextureRowTerms
{
    const SxHeightMap* map; // null when the point is not displaced
    const float* heightRow;
    float cx, cy, ry, amount, y;
    bool tiled;
    float offsetX, offsetY, scale, resolution;
    float stretchX, stretchY; // texture size over picture size, when not tiled
    const SxImageAlphaByte* texture;
    float textureWidth, textureHeight;
    float reliefFactor, strength; // relief * 0.03, then * value * strength * 0.1

    float at (float x) const noexcept
    {
        float px = x, py = y;

        if (map != nullptr)
        {
            const float rx = (px - cx) / cx;
            const float h = heightRow[clampedIndex (px, map->width)];
            px = clampIntoSize (px - h * rx * 2.75f * amount, map->width);
            py = clampIntoSize (py - h * ry * 2.75f * amount, map->height);
        }

        float tx, ty;

        if (tiled)
        {
            tx = wrapCoordinate ((px + offsetX) / scale / resolution, textureWidth);
            ty = wrapCoordinate ((py + offsetY) / scale / resolution, textureHeight);
        }
        else
        {
            tx = stretchX * px;
            ty = stretchY * py;
        }

        uint8_t value = 0;
        texture->sampleAt (value, clampTextureCoordinate (tx, textureWidth), clampTextureCoordinate (ty, textureHeight), 1);
        return reliefFactor * (float) value * strength * 0.1f;
    }
};

#if VANTROKE_MATERIAL_AVX2
/** 1 / v when v is a power of two (so that a product by it rounds as the quotient by v
    does), otherwise 0.
*/
inline float exactReciprocalOf (float v) noexcept
{
    int exponent = 0;
    return v > 0.0f && std::isfinite (v) && std::frexp (v, &exponent) == 0.5f ? 1.0f / v : 0.0f;
}

// clampIntoSize, clampTextureCoordinate and clampSampleCoordinate, lane by lane.
__attribute__ ((target ("avx2"))) inline __m256 intoSizeAvx2 (__m256 v, int size) noexcept
{
    const __m256 r = _mm256_blendv_ps (v, _mm256_set1_ps ((float) (size - 1)), _mm256_cmp_ps (v, _mm256_set1_ps ((float) size), _CMP_GE_OQ));
    return _mm256_and_ps (r, _mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GE_OQ));
}

__attribute__ ((target ("avx2"))) inline __m256 onTextureAvx2 (__m256 v, __m256 limit) noexcept
{
    const __m256 r = _mm256_blendv_ps (v, limit, _mm256_cmp_ps (v, limit, _CMP_GT_OQ));
    return _mm256_and_ps (r, _mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GT_OQ));
}

__attribute__ ((target ("avx2"))) inline __m256 sampleCoordinateAvx2 (__m256 v, int size) noexcept
{
    const __m256 last = _mm256_set1_ps ((float) (size - 1));
    const __m256 r = _mm256_blendv_ps (v, last, _mm256_cmp_ps (last, v, _CMP_LT_OQ));
    return _mm256_and_ps (r, _mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GE_OQ));
}

/** wrapCoordinate (std::fmod) when every lane lies in 0..2^23; false (v unchanged)
        otherwise. There the quotient's floor is off by at most one, and v - q x limit, like
        the one correction step, is exact: every term is a whole multiple of v's unit.
        exactReciprocal is 1 / limit when limit is a power of two, otherwise 0.
    */
__attribute__ ((target ("avx2"))) inline bool wrapAvx2 (__m256& v, __m256 limit, __m256 exactReciprocal) noexcept
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 inRange = _mm256_and_ps (_mm256_cmp_ps (v, zero, _CMP_GE_OQ), _mm256_cmp_ps (v, _mm256_set1_ps (8388608.0f), _CMP_LT_OQ));

    if (_mm256_movemask_ps (inRange) != 0xff)
        return false;

    // For a power-of-two limit v x (1 / limit) is the same float as v / limit.
    const __m256 quotient = exactReciprocal[0] != 0.0f ? _mm256_mul_ps (v, exactReciprocal) : _mm256_div_ps (v, limit);
    const __m256 q = _mm256_floor_ps (quotient);
    __m256 r = _mm256_sub_ps (v, _mm256_mul_ps (q, limit));
    r = _mm256_blendv_ps (r, _mm256_add_ps (r, limit), _mm256_cmp_ps (r, zero, _CMP_LT_OQ));
    r = _mm256_blendv_ps (r, _mm256_sub_ps (r, limit), _mm256_cmp_ps (r, limit, _CMP_GE_OQ));
    v = r;
    return true;
}

/** TextureRowTerms::at for columns firstColumn + i, eight per AVX2 step: the same float
        steps lane by lane and the bilinear rule of SxImageAlphaByte::sampleAt, each lane
        reading four bytes of a texture row from min (x0, width - 4). A group with a tiled
        coordinate below 0 or from 2^23 is done by the scalar steps. Returns how many it did.
    */
__attribute__ ((target ("avx2"))) int textureRowAvx2 (const TextureRowTerms& t, float* out, int firstColumn, int count) noexcept
{
    const int tw = t.texture->width, th = t.texture->height;

    if (tw < 4)
        return 0;

    const __m256 zero = _mm256_setzero_ps();
    const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), one = _mm256_set1_epi32 (1);
    const __m256 limitX = _mm256_set1_ps (t.textureWidth), limitY = _mm256_set1_ps (t.textureHeight);
    const __m256 reciprocalX = _mm256_set1_ps (exactReciprocalOf (t.textureWidth));
    const __m256 reciprocalY = _mm256_set1_ps (exactReciprocalOf (t.textureHeight));
    const auto* pixels = reinterpret_cast<const int*> (t.texture->pixels);

    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        __m256 px = _mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (firstColumn + i), lanes));
        __m256 py = _mm256_set1_ps (t.y);

        if (t.map != nullptr)
        {
            const __m256 rx = _mm256_div_ps (_mm256_sub_ps (px, _mm256_set1_ps (t.cx)), _mm256_set1_ps (t.cx));
            const __m256 lastColumn = _mm256_set1_ps ((float) (t.map->width - 1));
            __m256 h;

            // Columns inside the map are their own clamped index: one load, no gather.
            if (firstColumn + i >= 0 && firstColumn + i + 7 < t.map->width)
            {
                h = _mm256_loadu_ps (t.heightRow + firstColumn + i);
            }
            else
            {
                const __m256i column = _mm256_and_si256 (_mm256_castps_si256 (_mm256_cmp_ps (px, zero, _CMP_GT_OQ)),
                                                         _mm256_blendv_epi8 (_mm256_set1_epi32 (t.map->width - 1), _mm256_cvttps_epi32 (px), _mm256_castps_si256 (_mm256_cmp_ps (px, lastColumn, _CMP_LT_OQ))));
                h = _mm256_i32gather_ps (t.heightRow, column, 4);
            }

            const __m256 amount = _mm256_set1_ps (t.amount), factor = _mm256_set1_ps (2.75f);
            const __m256 shiftX = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (h, rx), factor), amount);
            const __m256 shiftY = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (h, _mm256_set1_ps (t.ry)), factor), amount);
            px = intoSizeAvx2 (_mm256_sub_ps (px, shiftX), t.map->width);
            py = intoSizeAvx2 (_mm256_sub_ps (py, shiftY), t.map->height);
        }

        __m256 tx, ty;

        if (t.tiled)
        {
            const __m256 scale = _mm256_set1_ps (t.scale), resolution = _mm256_set1_ps (t.resolution);
            tx = _mm256_div_ps (_mm256_div_ps (_mm256_add_ps (px, _mm256_set1_ps (t.offsetX)), scale), resolution);
            ty = _mm256_div_ps (_mm256_div_ps (_mm256_add_ps (py, _mm256_set1_ps (t.offsetY)), scale), resolution);

            if (! wrapAvx2 (tx, limitX, reciprocalX) || ! wrapAvx2 (ty, limitY, reciprocalY))
            {
                for (int j = i; j < i + 8; ++j)
                    out[j] = t.at ((float) (firstColumn + j));

                continue;
            }
        }
        else
        {
            tx = _mm256_mul_ps (_mm256_set1_ps (t.stretchX), px);
            ty = _mm256_mul_ps (_mm256_set1_ps (t.stretchY), py);
        }

        const __m256 x = sampleCoordinateAvx2 (onTextureAvx2 (tx, limitX), tw);
        const __m256 y = sampleCoordinateAvx2 (onTextureAvx2 (ty, limitY), th);
        const __m256i x0 = _mm256_cvttps_epi32 (x), y0 = _mm256_cvttps_epi32 (y);
        const __m256i x1 = _mm256_add_epi32 (x0, _mm256_and_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (tw - 1), x0), one));
        const __m256i y1 = _mm256_add_epi32 (y0, _mm256_and_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (th - 1), y0), one));
        const __m256i fx = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_sub_ps (x, _mm256_cvtepi32_ps (x0)), _mm256_set1_ps (256.0f)));
        const __m256i fy = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_sub_ps (y, _mm256_cvtepi32_ps (y0)), _mm256_set1_ps (256.0f)));
        const __m256i from = _mm256_min_epi32 (x0, _mm256_set1_epi32 (tw - 4));
        const __m256i stride = _mm256_set1_epi32 (tw);
        const __m256i words0 = _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (_mm256_mullo_epi32 (y0, stride), from), 1);
        const __m256i words1 = _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (_mm256_mullo_epi32 (y1, stride), from), 1);
        const __m256i value = mixBilinearBytesAvx2 (words0, words1, from, x0, x1, fx, fy);

        const __m256 relief = _mm256_mul_ps (_mm256_mul_ps (_mm256_set1_ps (t.reliefFactor), _mm256_cvtepi32_ps (value)), _mm256_set1_ps (t.strength));
        _mm256_storeu_ps (out + i, _mm256_mul_ps (relief, _mm256_set1_ps (0.1f)));
    }

    return i;
}
#endif
} // namespace

void SxMaterial::textureHeightsAlongRow (float* out, int firstColumn, int count, float y, float pictureWidth, float pictureHeight) const noexcept
{
    if (texture == nullptr || texture->isEmpty())
    {
        std::fill (out, out + std::max (count, 0), 0.0f);
        return;
    }

    TextureRowTerms t {};
    t.map = heightDisplacement != 0.0f && heightMap != nullptr && hasHeights (*heightMap) ? heightMap : nullptr;

    if (t.map != nullptr)
    {
        t.cx = (float) t.map->width * 0.5f;
        t.cy = (float) t.map->height * 0.5f;
        t.ry = (y - t.cy) / t.cy;
        t.heightRow = t.map->data + (int64_t) clampedIndex (y, t.map->height) * t.map->width;
    }

    t.amount = heightDisplacement;
    t.y = y;
    t.tiled = tileTexture;
    t.offsetX = textureOffsetX;
    t.offsetY = textureOffsetY;
    t.scale = textureScale;
    t.resolution = resolutionScale;
    t.texture = texture;
    t.textureWidth = (float) texture->width;
    t.textureHeight = (float) texture->height;
    t.stretchX = t.textureWidth / pictureWidth;
    t.stretchY = t.textureHeight / pictureHeight;
    t.reliefFactor = (fullSizeRender ? 1.0f : 1.35f) * 0.03f;
    t.strength = textureStrength;

    int i = 0;

#if VANTROKE_MATERIAL_AVX2
    if (activeSimdPath() >= SxSimdPath::avx2)
        i = textureRowAvx2 (t, out, firstColumn, count);
#endif

    for (; i < count; ++i)
        out[i] = t.at ((float) (firstColumn + i));
}

//==============================================================================
void displaceByHeight (float& x, float& y, const SxHeightMap& map, float amount) noexcept
{
    if (map.data == nullptr || map.getNumValues() == 0)
        return;

    const float cx = (float) map.width * 0.5f;
    const float cy = (float) map.height * 0.5f;
    const float rx = (x - cx) / cx;
    const float ry = (y - cy) / cy;
    const float h = heightUnder (map, x, y);

    x = clampIntoSize (x - h * rx * 2.75f * amount, map.width);
    y = clampIntoSize (y - h * ry * 2.75f * amount, map.height);
}

//==============================================================================
SxPaperTextureOptions readPaperTextureOptions (const juce::String& textureName, const juce::String& optionText)
{
    SxPaperTextureOptions options;

    if (textureName.isEmpty() || optionText.isEmpty())
        return options;

    const int percent = optionText.getIntValue();
    options.strengthFactor = percent != 0 ? (float) percent / 100.0f : 1.0f;
    options.tiled = textureName.endsWithIgnoreCase ("_t");
    return options;
}
