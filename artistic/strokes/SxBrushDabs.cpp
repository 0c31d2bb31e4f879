#include "artistic/strokes/SxBrushDabs.h"

#include "artistic/strokes/SxDabPlacement.h"
#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <memory>

namespace
{
/** The limit byte of (col, row): 255 without a limit, 0 where the limit has no pixel. */
inline uint32_t limitAt (const SxImageAlphaByte* limit, int col, int row) noexcept
{
    return limit == nullptr ? 255u : limit->getPixel (col, row);
}

/** Reads the mask of paintBrushDabColor and paintBrushDabFromImage: bilinear at
    (col r, row r) for a mask of another width than the image, the byte itself
    otherwise (0 where the mask has none). */
struct MaskReader
{
    MaskReader (const SxImageAlphaByte* m, int imageWidth) noexcept
        : mask (m != nullptr && ! m->isEmpty() ? m : nullptr)
        , absent (m != nullptr && mask == nullptr)
        , ratio (mask != nullptr ? (float) mask->width / (float) imageWidth : 1.0f)
    {
    }

    uint32_t at (int col, int row) const noexcept
    {
        if (mask == nullptr)
            return absent ? 0u : 255u;

        if (ratio == 1.0f)
            return mask->getPixel (col, row);

        uint8_t value = 0;
        mask->sampleAt (value, (float) col * ratio, (float) row * ratio, 1);
        return value;
    }

    const SxImageAlphaByte* mask;
    bool absent;
    float ratio;
};

/** Calls visit (col, row, c) for every pixel of the dab's span whose weight
    c = round (t m / 255) is not 0, m from weightOf (col, row). */
template <typename MaskByte, typename Visit>
void forEachDabPixel (const SxImageAlphaByte& tip, const SxDabSpan& span, MaskByte&& weightOf, Visit&& visit)
{
    for (int row = span.y0; row <= span.y1; ++row)
    {
        const uint8_t* tipRow = tip.getLinePointer (row - span.top);

        for (int col = span.x0; col <= span.x1; ++col)
        {
            const uint32_t t = tipRow[col - span.left];

            if (t == 0)
                continue;

            const uint32_t m = weightOf (col, row);

            if (m == 0)
                continue;

            visit (col, row, div255 (t * m));
        }
    }
}

inline bool hasPixels (const SxImageAlphaByte& image) noexcept { return ! image.isEmpty(); }
inline bool hasPixels (const SxImageRgbaBytes& image) noexcept { return image.pixels != nullptr && image.width > 0 && image.height > 0; }

inline void blendCoverage (uint32_t& pixel, uint32_t colour, int coverage) noexcept
{
    uint8_t bytes[4], colourBytes[4];
    std::memcpy (bytes, &pixel, 4);
    std::memcpy (colourBytes, &colour, 4);
    blendColorOverPixel (bytes, colourBytes, coverage);
    std::memcpy (&pixel, bytes, 4);
}

/** trunc (v) kept to its low 8 bits, v first clamped into the range of int (0 when NaN). */
inline uint8_t lowByteOf (double v) noexcept
{
    if (! (v == v))
        return 0;

    const double limited = std::clamp (v, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    return (uint8_t) (uint32_t) (int) limited;
}

/** The paint rule's b for the weight c: a = trunc (c / 255 value), b = trunc (a pressure). */
inline uint8_t paintIncrement (uint32_t c, uint8_t value, float pressure) noexcept
{
    const auto a = (uint8_t) (int) ((float) c / 255.0f * (float) value);
    return lowByteOf ((double) ((float) a * pressure));
}

inline void paintByte (uint8_t& byte, uint32_t b) noexcept
{
    byte = (uint8_t) (byte + b * (255u - byte) / 255u);
}

/** The erase rule's amount c strength pressure, in float as the rule multiplies. */
inline float eraseDrop (uint32_t c, float strength, float pressure) noexcept
{
    return (float) c * strength * pressure;
}

inline void eraseByte (uint8_t& byte, float drop) noexcept
{
    const float v = (float) byte - drop;

    if (v == v) // a strength or pressure that is not a number changes nothing
        byte = (uint8_t) (v >= 255.0f ? 255 : (v > 0.0f ? (int) v : 0));
}

inline uint32_t bitsOf (float f) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &f, 4);
    return bits;
}

/** What a dab of paintBrushDab or eraseBrushDab does: paint value, or erase with strength. */
struct DabRule
{
    bool erase = false;
    uint8_t value = 0;
    float strength = 0.0f;
};

/** Without a limit the weight c is the tip byte t itself, so a dab's change of a byte
    depends on t alone: these tables hold it for every t, made with the rule's own
    expressions (t = 0 changes nothing, as a skipped pixel). They are kept while rule
    and pressure stay (a stroke of constant pressure fills them once); a dab too small
    to repay 256 entries is painted by the rule directly.
*/
struct DabTables
{
    /** True when the tables hold the dab's rule, filling them when that pays for pixels. */
    bool prepare (const DabRule& rule, float pressure, int64_t pixels) noexcept
    {
        const uint32_t key[3] = { rule.erase ? 1u : 0u, rule.erase ? bitsOf (rule.strength) : rule.value, bitsOf (pressure) };

        if (filled && std::memcmp (key, heldKey, sizeof (key)) == 0)
        {
            reused = true;
            return true;
        }

        if (pixels < 256)
            return false;

        for (uint32_t t = 0; t < 256; ++t)
        {
            const uint32_t c = div255 (t * 255u);

            if (rule.erase)
                drop[t] = t == 0 ? 0.0f : eraseDrop (c, rule.strength, pressure);
            else
                increment[t] = t == 0 ? 0 : paintIncrement (c, rule.value, pressure);
        }

        std::memcpy (heldKey, key, sizeof (key));
        filled = true;
        reused = false;
        ++generation;
        return true;
    }

    /** The paint increments of a whole tip row, mapped once while the tip and the tables
        stay: the dabs of a stroke of constant pressure then skip the look-ups. */
    const uint8_t* mappedIncrements (const SxImageAlphaByte& tip, int tipRow)
    {
        const auto w = (size_t) tip.width;

        if (&tip != mappedTip)
        {
            const size_t size = w * (size_t) tip.height;

            if (mappedCapacity < size)
            {
                mapped.reset (new uint8_t[size]); // rows are written before they are read
                mappedCapacity = size;
            }

            rowGeneration.assign ((size_t) tip.height, 0);
            mappedTip = &tip;
        }

        uint8_t* row = mapped.get() + (size_t) tipRow * w;

        if (rowGeneration[(size_t) tipRow] != generation)
        {
            const uint8_t* source = tip.getLinePointer (tipRow);

            for (size_t u = 0; u < w; ++u)
                row[u] = increment[source[u]];

            rowGeneration[(size_t) tipRow] = generation;
        }

        return row;
    }

    bool filled = false, reused = false;
    uint32_t heldKey[3] {};
    uint8_t increment[256] {};
    float drop[256] {};
    const bool sse2 = activeSimdPath() >= SxSimdPath::sse2; // read once per band or dab

    const SxImageAlphaByte* mappedTip = nullptr;
    uint32_t generation = 1;
    std::vector<uint32_t> rowGeneration;
    std::unique_ptr<uint8_t[]> mapped;
    size_t mappedCapacity = 0;
};

/** paintByte along a row with the increments b given; SSE2 16 at a time in 16-bit lanes,
    where b (255 - byte) <= 65025 and floor (p / 255) = (p 0x8081) >> 23 for every p < 65536. */
void applyIncrements (uint8_t* out, const uint8_t* increments, int count, bool sse2) noexcept
{
    int x = 0;

#if defined(__SSE2__)
    if (sse2)
    {
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (255), magic = _mm_set1_epi16 ((short) 0x8081);

        auto update = [&] (__m128i byte, __m128i b)
        {
            const __m128i p = _mm_mullo_epi16 (b, _mm_sub_epi16 (full, byte));
            return _mm_add_epi16 (byte, _mm_srli_epi16 (_mm_mulhi_epu16 (p, magic), 7));
        };

        for (; x + 16 <= count; x += 16)
        {
            const __m128i bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (out + x));
            const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (increments + x));
            const __m128i low = update (_mm_unpacklo_epi8 (bytes, zero), _mm_unpacklo_epi8 (b, zero));
            const __m128i high = update (_mm_unpackhi_epi8 (bytes, zero), _mm_unpackhi_epi8 (b, zero));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (low, high));
        }
    }
#else
    (void) sse2;
#endif

    for (; x < count; ++x)
        paintByte (out[x], increments[x]);
}

/** paintByte along a row through the increments of the tip bytes, looked up a chunk at a time. */
void paintRow (uint8_t* out, const uint8_t* tipRow, int count, const DabTables& tables) noexcept
{
    uint8_t increments[256];

    for (int x = 0; x < count; x += 256)
    {
        const int n = std::min (count - x, 256);

        for (int k = 0; k < n; ++k)
            increments[k] = tables.increment[tipRow[x + k]];

        applyIncrements (out + x, increments, n, tables.sse2);
    }
}

/** eraseByte along a row through the drops; SSE2 4 floats at a time: v = byte - drop,
    trunc (min (max (v, 0), 255)) is the rule's clamp for every v that is a number, and a
    v that is not one keeps the byte. */
void eraseRow (uint8_t* out, const uint8_t* tipRow, int count, const DabTables& tables) noexcept
{
    int x = 0;

#if defined(__SSE2__)
    if (tables.sse2)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128 lowest = _mm_setzero_ps(), highest = _mm_set1_ps (255.0f);

        auto update = [&] (__m128i byte, const float* drops)
        {
            const __m128 v = _mm_sub_ps (_mm_cvtepi32_ps (byte), _mm_load_ps (drops));
            const __m128i clamped = _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (v, lowest), highest));
            const __m128i number = _mm_castps_si128 (_mm_cmpord_ps (v, v));
            return _mm_or_si128 (_mm_and_si128 (number, clamped), _mm_andnot_si128 (number, byte));
        };

        for (; x + 16 <= count; x += 16)
        {
            alignas (16) float d[16];

            for (int k = 0; k < 16; ++k)
                d[k] = tables.drop[tipRow[x + k]];

            const __m128i bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (out + x));
            const __m128i low = _mm_unpacklo_epi8 (bytes, zero), high = _mm_unpackhi_epi8 (bytes, zero);
            const __m128i a = _mm_packs_epi32 (update (_mm_unpacklo_epi16 (low, zero), d), update (_mm_unpackhi_epi16 (low, zero), d + 4));
            const __m128i b = _mm_packs_epi32 (update (_mm_unpacklo_epi16 (high, zero), d + 8), update (_mm_unpackhi_epi16 (high, zero), d + 12));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (a, b));
        }
    }
#endif

    for (; x < count; ++x)
        eraseByte (out[x], tables.drop[tipRow[x]]);
}

/** One dab of paintBrushDab or eraseBrushDab without a limit, on the rows rowBegin to
    rowEnd - 1 only (a band of the mask), through the tables when they pay. */
void ruleDabRows (SxImageAlphaByte& mask, const SxImageAlphaByte& tip, const SxStrokePoint& point, const DabRule& rule,
                  int rowBegin, int rowEnd, DabTables& tables)
{
    auto span = SxDabSpan::place (point, tip.width, tip.height, mask.width, mask.height);
    span.y0 = std::max (span.y0, rowBegin);
    span.y1 = std::min (span.y1, rowEnd - 1);

    if (span.isEmpty())
        return;

    const float pressure = point.pressure;
    const int width = span.x1 - span.x0 + 1;

    if (! tables.prepare (rule, pressure, (int64_t) width * (int64_t) (span.y1 - span.y0 + 1)))
    {
        forEachDabPixel (tip, span, [] (int, int) { return 255u; },
                         [&] (int col, int row, uint32_t c)
                         {
                             uint8_t& byte = mask.getLinePointer (row)[col];

                             if (rule.erase)
                                 eraseByte (byte, eraseDrop (c, rule.strength, pressure));
                             else
                                 paintByte (byte, paintIncrement (c, rule.value, pressure));
                         });
        return;
    }

    for (int row = span.y0; row <= span.y1; ++row)
    {
        const uint8_t* tipRow = tip.getLinePointer (row - span.top) + (span.x0 - span.left);
        uint8_t* out = mask.getLinePointer (row) + span.x0;

        if (rule.erase)
            eraseRow (out, tipRow, width, tables);
        else if (tables.reused)
            applyIncrements (out, tables.mappedIncrements (tip, row - span.top) + (span.x0 - span.left), width, tables.sse2);
        else
            paintRow (out, tipRow, width, tables);
    }
}

/** The strokes of renderStrokes that share one set of brushes: each stroke's tip (built
    before any band starts, so bands only read it) and rule. */
struct StrokePass
{
    struct Stroke
    {
        const SxImageAlphaByte* tip;
        const SxPointList* line;
        DabRule rule;
    };

    std::vector<std::unique_ptr<SxBrush>> brushes;
    std::vector<Stroke> strokes;
    size_t tipBytes = 0;
};

/** Tip bytes a pass holds at most before it is replayed (a few of the largest tips). */
constexpr size_t maxPassTipBytes = (size_t) 64 << 20;

/** Band work below which a replay stays on one thread: pixel updates per band. */
constexpr int64_t minDabPixelsPerBand = (int64_t) 1 << 18;

/** Replays a pass into the mask: each band of rows replays every dab clipped to its
    rows in the strokes' order, so every pixel sees the same updates as in one run. */
void replayPass (SxImageAlphaByte& mask, const StrokePass& pass)
{
    int64_t work = 0;

    for (const auto& stroke : pass.strokes)
        work += (int64_t) stroke.line->size() * std::min (stroke.tip->width, mask.width) * std::min (stroke.tip->height, mask.height);

    parallelForRows (mask.height, std::max<int64_t> (work / mask.height, 1), [&mask, &pass] (int rowBegin, int rowEnd)
                     {
        DabTables tables;

        for (const auto& stroke : pass.strokes)
            for (const auto& point : *stroke.line)
                ruleDabRows (mask, *stroke.tip, point, stroke.rule, rowBegin, rowEnd, tables); },
                     minDabPixelsPerBand);
}
} // namespace

//==============================================================================
void paintBrushDab (SxImageAlphaByte& mask, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                    uint8_t value, SxBrush& brush, float tipScale)
{
    if (! hasPixels (mask) || value == 0)
        return;

    const auto& tip = *brush.getScaledTip (tipScale);

    if (limit == nullptr)
    {
        DabTables tables;
        ruleDabRows (mask, tip, point, { false, value, 0.0f }, 0, mask.height, tables);
        return;
    }

    const auto span = SxDabSpan::place (point, tip.width, tip.height, mask.width, mask.height);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     { paintByte (mask.getLinePointer (row)[col], paintIncrement (c, value, pressure)); });
}

void eraseBrushDab (SxImageAlphaByte& mask, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                    SxBrush& brush, float strength)
{
    if (! hasPixels (mask))
        return;

    const auto& tip = *brush.getScaledTip (1.0f);

    if (limit == nullptr)
    {
        DabTables tables;
        ruleDabRows (mask, tip, point, { true, 0, strength }, 0, mask.height, tables);
        return;
    }

    const auto span = SxDabSpan::place (point, tip.width, tip.height, mask.width, mask.height);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     { eraseByte (mask.getLinePointer (row)[col], eraseDrop (c, strength, pressure)); });
}

void paintBrushDabColor (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const SxStrokePoint& point,
                         uint32_t colour, SxBrush& brush, float tipScale)
{
    if (! hasPixels (image))
        return;

    const auto& tip = *brush.getScaledTip (tipScale);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, image.width, image.height);
    const MaskReader reader (mask, image.width);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span, [&reader] (int col, int row) { return reader.at (col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         const int k = lowByteOf ((double) ((float) c * pressure));
                         blendCoverage (image.getLinePointer (row)[col], colour, k);
                     });
}

void eraseBrushDabRgbaAlpha (SxImageRgbaBytes& image, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                             SxBrush& brush)
{
    if (! hasPixels (image))
        return;

    const auto& tip = *brush.getScaledTip (1.0f);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, image.width, image.height);

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         uint32_t& pixel = image.getLinePointer (row)[col];
                         const uint32_t alpha = pixel & 0xffu;
                         pixel = (pixel & ~0xffu) | (alpha > c ? alpha - c : 0u);
                     });
}

void paintBrushDabFromImage (SxImageRgbaBytes& target, const SxImageRgbaBytes& source, const SxImageAlphaByte* mask,
                             const SxStrokePoint& point, SxBrush& brush, const SxBounds* area, float tipScale)
{
    if (! hasPixels (target) || ! hasPixels (source))
        return;

    const auto& tip = *brush.getScaledTip (tipScale);
    auto span = SxDabSpan::place (point, tip.width, tip.height, target.width, target.height);

    if (area != nullptr)
    {
        SxBounds box = *area;
        box.clipTo ({ 0.0f, 0.0f, (float) target.width - 1.0f, (float) target.height - 1.0f });

        // Edges are inside the target after clipping unless the box was NaN: then no area.
        if (box.left == box.left && box.top == box.top && box.right == box.right && box.bottom == box.bottom)
        {
            // The span meets the area (clamping both ends into it would leave one column
            // or row of a span beside the area, outside the tip).
            span.x0 = std::max (span.x0, (int) box.left);
            span.x1 = std::min (span.x1, (int) box.right);
            span.y0 = std::max (span.y0, (int) box.top);
            span.y1 = std::min (span.y1, (int) box.bottom);
        }
        else
        {
            return;
        }
    }

    const MaskReader reader (mask, target.width);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span,
                     [&] (int col, int row) { return col < source.width && row < source.height ? reader.at (col, row) : 0u; },
                     [&] (int col, int row, uint32_t c)
                     {
                         const int k = lowByteOf ((double) ((float) c * pressure));
                         blendCoverage (target.getLinePointer (row)[col], source.getLinePointer (row)[col], k);
                     });
}

void paintBrushDabHeightMap (SxHeightMap& map, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                             float strength, SxBrush& brush)
{
    if (map.data == nullptr || map.width <= 0 || map.height <= 0)
        return;

    const auto& tip = *brush.getScaledTip (1.0f);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, map.width, map.height);

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         float& v = map.data[(size_t) col + (size_t) row * (size_t) map.width];
                         v = v + (float) c / 255.0f * strength * (1.0f - v);
                     });
}

//==============================================================================
void renderStrokes (SxImageAlphaByte& mask, const std::vector<SxStroke>& strokes)
{
    if (! hasPixels (mask))
        return;

    // A brush is rebuilt only when the whole diameter changes, which is all its tip
    // depends on. The tips of a pass are built here, before its bands read them; a pass
    // ends when it would hold too many tip bytes.
    StrokePass pass;
    int brushDiameter = 0;

    for (const auto& stroke : strokes)
    {
        const float d = stroke.mDiameter;
        const int diameter = d == d ? (int) std::clamp (d, -1.0f, SxBrush::maxTipDiameter) : 0;

        if (pass.brushes.empty() || diameter != brushDiameter)
        {
            auto brush = std::make_unique<SxBrush> ((float) diameter, 0.5f, 1.0f);
            brush->buildTip();
            const auto& tip = *brush->getScaledTip (1.0f);
            const size_t bytes = (size_t) tip.width * (size_t) tip.height;

            if (! pass.strokes.empty() && pass.tipBytes + bytes > maxPassTipBytes)
            {
                replayPass (mask, pass);
                pass = {};
            }

            pass.brushes.push_back (std::move (brush));
            pass.tipBytes += bytes;
            brushDiameter = diameter;
        }

        const float opacity = std::isfinite (stroke.mOpacity) ? stroke.mOpacity : 0.0f;
        DabRule rule;

        if (stroke.strokeStyle == 1)
        {
            rule = { true, 0, opacity };
        }
        else
        {
            rule = { false, opacity <= 1.0f ? lowByteOf ((double) (opacity * 255.0f)) : lowByteOf ((double) opacity), 0.0f };

            if (rule.value == 0) // paints nothing
                continue;
        }

        if (! stroke.mLine.empty())
            pass.strokes.push_back ({ pass.brushes.back()->getScaledTip (1.0f), &stroke.mLine, rule });
    }

    if (! pass.strokes.empty())
        replayPass (mask, pass);
}
