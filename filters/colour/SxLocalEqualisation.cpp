#include "filters/colour/SxLocalEqualisation.h"

#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxPixelBuffer.h"
#include "core/image/SxPixelOps.h"
#include "filters/SxFilterSimd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTROKE_LANE_KERNEL 1
#else
#define VANTROKE_LANE_KERNEL 0
#endif

namespace
{
constexpr double singlePi = 3.1415927410125732; // pi rounded to single precision
constexpr int unit = 16320; // accumulator units per half output range
constexpr double epsilon = 2.220446049250313e-15;

/** Truncation toward zero that is defined for every double (NaN gives 0, the range
        is limited to +-2^30).
    */
inline int safeTrunc (double v) noexcept
{
    if (! (v == v))
        return 0;

    return (int) std::clamp (v, -1073741824.0, 1073741824.0);
}

//==============================================================================
/** Gamma (1 + e) for e in 0..1 by the eight-term polynomial. */
double gammaOnePlus (double e) noexcept
{
    return 1.0 + e * (-0.577191652 + e * (0.988205891 + e * (-0.897056937 + e * (0.918206857 + e * (-0.756704078 + e * (0.482199394 + e * (-0.193527818 + 0.035868343 * e)))))));
}

/** 1/(e+1) + sum over m >= 1 of (-(pi/2)^2)^m / ((e+1)(e+2)...(e+2m+1)): the integral
        of x^e sin (pi x / 2) over 0..1.
    */
double firstTermSeries (double e) noexcept
{
    double term = 1.0 / (e + 1.0);
    double sum = term;

    for (int m = 1; m < 500; ++m)
    {
        term *= -2.4674012660980225 / ((e + 2.0 * m) * (e + 2.0 * m + 1.0));
        sum += term;

        if (std::abs (term) <= epsilon * std::abs (sum))
            break;
    }

    return sum;
}

/** The real part of the continued fraction of the upper incomplete gamma function
        Gamma (e + 1, z) e^z z^-(e+1) at z = -i b: the tail that turns the integral of
        x^e sin (b x) over 0..infinity into the one over 0..1 (modified Lentz).
    */
double tailFraction (double e, double b, double tolerance) noexcept
{
    using C = std::complex<double>;
    const double a = e + 1.0;
    const C z (0.0, -b);
    const double tiny = 1.0e-300;

    C f = z + 1.0 - a;

    if (std::abs (f) == 0.0)
        f = tiny;

    C c = f, d = 0.0;
    double previous = (1.0 / f).real();

    for (int j = 1; j < 300; ++j)
    {
        const double an = -(double) j * ((double) j - a);
        const C bn = z + (2.0 * j + 1.0 - a);
        d = bn + an * d;

        if (std::abs (d) == 0.0)
            d = tiny;

        c = bn + an / c;

        if (std::abs (c) == 0.0)
            c = tiny;

        d = 1.0 / d;
        f *= c * d;

        const double value = (1.0 / f).real();

        if (std::abs (value - previous) <= tolerance)
            return value;

        previous = value;
    }

    return previous;
}
} // namespace

std::vector<double> localEqualisationSeries (float strength, int count)
{
    const double s = std::isfinite (strength) ? std::clamp ((double) strength, 0.0, 1.0) : 1.0;
    const double e = (double) (1.0f - (float) s);
    count = std::clamp (count, 0, maxLocalEqualisationTerms);
    std::vector<double> c ((size_t) count);

    if (count == 0)
        return c;

    const double scale = std::pow (2.0, e + 1.0);
    const double series = firstTermSeries (e);
    c[0] = scale * series;

    const double gamma = gammaOnePlus (e);
    const double phase = std::sin ((e + 1.0) * 1.5707963705062866);

    for (int k = 2; k <= count; ++k)
    {
        const double b = ((double) k - 0.5) * singlePi;
        const double tail = tailFraction (e, b, epsilon * std::abs (series));
        const double sign = (k % 2 == 0) ? 1.0 : -1.0;
        c[(size_t) k - 1] = scale * (gamma * phase * std::pow (b, -(e + 1.0)) + sign * tail);
    }

    return c;
}

int clipChromaticityToGamut (float& x, float& y, int& level, bool desaturate) noexcept
{
    const float z = 1.0f - x - y;
    enum
    {
        red,
        green,
        blue
    } sector;

    if (y > 0.329f)
        sector = (x > 0.3128f && (y - 0.329f) < (x - 0.3128f) * 0.176247f / 0.10651899999999997f) ? red : green;
    else
        sector = ((y - 0.329f) * 0.008145999999999987f / -0.17480500000000002f > x - 0.3128f) ? blue : red;

    const double xr = (double) x / (double) y, zr = (double) z / (double) y;
    double d;

    if (sector == red)
        d = 3.240479 * xr - 1.53715 - 0.498535 * zr;
    else if (sector == green)
        d = 1.876992 - 0.969256 * xr + 0.041556 * zr;
    else
        d = 1.057311 * zr + 0.055648 * xr - 0.204043;

    // A channel that cannot reach 255 at any level (d <= 0 or not a number) never clips.
    if (! (d > 0.0))
        return 0;

    const int most = safeTrunc (255.0 / d);

    if (most >= level)
        return 0;

    if (! desaturate)
    {
        level = most;
        return 0;
    }

    const int lost = level - most;

    if (level >= 255)
    {
        x = 0.3128f;
        y = 0.329f;
        level = 255;
        return lost;
    }

    const double o = (0.3128 - (double) x) / (0.329 - (double) y);
    const double r = 255.0 / (double) level;
    double v, u;

    if (sector == red)
    {
        v = 3.739014 * x - 3.739014 * o * y - 0.498535;
        u = r - 3.739014 * o + 1.53715 - 0.498535;
    }
    else if (sector == green)
    {
        v = 1.010812 * o * y - 1.010812 * x + 0.041556;
        u = r + 1.010812 * o - 1.876992 + 0.041556;
    }
    else
    {
        v = 1.001663 * o * y - 1.001663 * x + 1.057311;
        u = r + 1.001663 * o + 0.204043 + 1.057311;
    }

    const auto newY = (float) (v / u);
    x = (float) (((double) newY - (double) y) * o + (double) x);
    y = newY;
    return lost;
}

namespace
{
//==============================================================================
struct Settings
{
    int width = 0, height = 0;
    int halfWidth = 0, halfHeight = 0;
    int terms = 0, activeTerms = 0;
    std::vector<double> c, a;
    float p = 0.0f;
};

Settings makeSettings (int W, int H, float windowFactor, float strength, float termFactor, float smoothing, float mix)
{
    Settings s;
    s.width = W;
    s.height = H;

    const float window = (windowFactor * 100.0f + 10.0f) * (float) std::max (W, H) / 1024.0f;
    const int limit = std::min (W, H) - 1;
    const int side = window >= (float) limit ? limit : (window > 0.0f ? (int) window : 0);
    s.halfWidth = s.halfHeight = side / 2;

    const float termCount = 15.0f * termFactor;
    s.terms = termCount >= (float) maxLocalEqualisationTerms ? maxLocalEqualisationTerms : (termCount > 0.0f ? (int) termCount : 0);
    s.p = 1.0f - std::clamp (mix, 0.0f, 1.0f);
    const double smooth = (double) (smoothing * 100.0f);

    s.c = localEqualisationSeries (strength, s.terms);
    s.a.assign ((size_t) s.terms, 0.0);
    const int n = s.terms;

    for (int k = 1; k <= n; ++k)
    {
        const double odd = 2.0 * k - 1.0;
        const double q = (k % 2 == 1) ? 1.0 : -1.0;
        double& c = s.c[(size_t) k - 1];
        double& a = s.a[(size_t) k - 1];

        // Take out the straight line that the pass-through adds back.
        c -= q * (double) s.p * 16.0 / (singlePi * singlePi * odd * odd);

        const float argument = 3.1415927f * (float) (2 * k - 1) / (float) (2 * n);
        double weight = 0.54 + 0.46 * std::cos ((double) argument);
        weight *= std::exp (odd * odd * -0.000018972712322919827 * smooth * smooth);
        c *= weight;
        a *= weight;
        c = 1.0 - (double) (float) (1.0 - c);
        a = 1.0 - (double) (float) (1.0 - a);
    }

    s.activeTerms = 1;
    double sum = 0.0;

    for (int k = n; k >= 1; --k)
    {
        sum += std::max (std::abs (s.c[(size_t) k - 1]), std::abs (s.a[(size_t) k - 1]));

        if (sum >= 0.0025)
        {
            s.activeTerms = std::min (k, n);
            break;
        }
    }

    return s;
}

/** The fixed-point scaling of one field of one term. */
struct FieldScaling
{
    bool skip = true;
    int shift = 0; // S: accumulation shift
    int rowShift = 0; // -E1 - X: right shift after the row sums (negative: left)
    int32_t fieldTable[256] {};
    int32_t centreTable[256] {};
};

FieldScaling makeField (const Settings& s, int k, bool sine)
{
    FieldScaling f;
    const int hw = s.halfWidth, hh = s.halfHeight;
    const double N = (double) (2 * hh + 1) * (double) (2 * hw + 1);

    int E1 = 0;
    const double m1 = std::frexp (1.0 / N, &E1);
    const auto C = (float) (m1 * 255.0 * 8388608.0);

    const float denominator = 8388608.0f * 16320.0f;
    const float tiny = std::ldexp (1.0f, -126);
    int E2 = 0, E3 = 0;
    const float m2 = std::frexp ((float) s.c[(size_t) k - 1] / denominator + tiny, &E2);
    const float m3 = std::frexp ((float) s.a[(size_t) k - 1] / denominator + tiny, &E3);
    float A = m2 * 16320.0f, B = m3 * 16320.0f;
    int E = E2;

    if (sine)
    {
        if (E2 < E3)
        {
            A = std::ldexp (A, E2 - E3);
            E = E3;
        }
        else
        {
            B = std::ldexp (B, E3 - E2);
            E = E2;
        }
    }

    const int S = -22 - E;

    if (S >= 32 || k > s.activeTerms)
        return f;

    f.skip = false;
    f.shift = std::max (S, 0);

    const float frequency = (float) (2 * k - 1) * 3.1415927f / 255.0f * 1.0f * 0.5f;
    int X = 0;
    std::frexp ((double) (2 * hw + 1) * (double) C / (255.0 * 8388608.0), &X);
    f.rowShift = -E1 - X;
    const double fieldScale = std::ldexp ((double) C, -X);

    for (int v = 0; v < 256; ++v)
    {
        const double phase = (double) (((float) v - 127.5f) * frequency);
        const double t = sine ? std::sin (phase) : std::cos (phase);
        f.fieldTable[v] = safeTrunc (t * fieldScale + 0.5);

        if (sine)
            f.centreTable[v] = safeTrunc (0.5 - (std::cos (phase) * (double) A - (double) B));
        else
            f.centreTable[v] = safeTrunc (std::sin (phase) * (double) A + 0.5);
    }

    return f;
}

inline int32_t shiftRight (int64_t v, int shift) noexcept
{
    return (int32_t) (shift >= 0 ? (v >> shift) : v * ((int64_t) 1 << -shift));
}

//==============================================================================
/** Adds the contributions of the given fields (box-filtered tables of the grey
        plane, times the centre tables) to the accumulator.
    */
void accumulateFields (const Settings& s, const uint8_t* grey, int16_t* acc, const FieldScaling* const* fields, int numFields, std::vector<int32_t>& rowSums)
{
    const int W = s.width, H = s.height, hw = s.halfWidth, hh = s.halfHeight;
    const int windowW = 2 * hw + 1;

    // Row sums of every field, shifted: rowSums[field][y][x].
    rowSums.resize ((size_t) numFields * (size_t) W * (size_t) H);

    parallelForRows (H, (int64_t) W * numFields, [&] (int begin, int end)
                     {
            std::vector<int32_t> values ((size_t) W);

            for (int f = 0; f < numFields; ++f)
            {
                const FieldScaling& field = *fields[f];

                for (int y = begin; y < end; ++y)
                {
                    const uint8_t* g = grey + (size_t) y * (size_t) W;

                    for (int x = 0; x < W; ++x)
                        values[(size_t) x] = field.fieldTable[g[x]];

                    int64_t sum = 0;

                    for (int x = 0; x < windowW; ++x)
                        sum += values[(size_t) x];

                    int32_t* out = rowSums.data() + ((size_t) f * (size_t) H + (size_t) y) * (size_t) W;
                    const int32_t edgeLeft = shiftRight (sum, field.rowShift);

                    for (int x = 0; x <= hw; ++x)
                        out[x] = edgeLeft;

                    for (int x = hw + 1; x <= W - hw - 1; ++x)
                    {
                        sum += values[(size_t) (x + hw)] - values[(size_t) (x - hw - 1)];
                        out[x] = shiftRight (sum, field.rowShift);
                    }

                    for (int x = std::max (W - hw, hw + 1); x < W; ++x)
                        out[x] = out[W - hw - 1];
                }
            } });

    // Column sums, centred on clamp (y, hh, H - hh - 1), feed the accumulator.
    parallelForRows (H, (int64_t) W * numFields, [&] (int begin, int end)
                     {
            std::vector<int64_t> columns ((size_t) W);

            for (int f = 0; f < numFields; ++f)
            {
                const FieldScaling& field = *fields[f];
                const int32_t* planeSums = rowSums.data() + (size_t) f * (size_t) H * (size_t) W;
                const int64_t round = field.shift > 0 ? ((int64_t) 1 << (field.shift - 1)) : 0;

                int centre = std::clamp (begin, hh, H - hh - 1);
                std::fill (columns.begin(), columns.end(), 0);

                for (int yy = centre - hh; yy <= centre + hh; ++yy)
                {
                    const int32_t* row = planeSums + (size_t) yy * (size_t) W;

                    for (int x = 0; x < W; ++x)
                        columns[(size_t) x] += row[x];
                }

                for (int y = begin; y < end; ++y)
                {
                    const int next = std::clamp (y, hh, H - hh - 1);

                    if (next != centre)
                    {
                        const int32_t* entering = planeSums + (size_t) (next + hh) * (size_t) W;
                        const int32_t* leaving = planeSums + (size_t) (centre - hh) * (size_t) W;

                        // Row sums of a one-row window are shifted left and may wrap, so
                        // their difference is taken in 64 bits (the column keeps it modulo 2^32).
                        for (int x = 0; x < W; ++x)
                            columns[(size_t) x] += (int64_t) entering[x] - (int64_t) leaving[x];

                        centre = next;
                    }

                    const uint8_t* g = grey + (size_t) y * (size_t) W;
                    int16_t* a = acc + (size_t) y * (size_t) W;

                    for (int x = 0; x < W; ++x)
                    {
                        const auto fieldValue = (int32_t) columns[(size_t) x];
                        const int64_t term = (round + (int64_t) (fieldValue >> 16) * field.centreTable[g[x]]) >> field.shift;
                        a[x] = (int16_t) (uint16_t) ((uint32_t) (uint16_t) a[x] + (uint32_t) term);
                    }
                }
            } });
}

#if VANTROKE_LANE_KERNEL
//==============================================================================
/*
    The vector form of the term loop: eight fields (AVX2) or sixteen (AVX-512) side by
    side in the lanes of one register. A grey value then indexes one row of table
    entries (a plain load, no gather), and a column strip of the image is swept once
    per group of fields with running row and column sums that stay in cache, instead
    of writing and reading every field's row sums over the whole image. A row's window
    sums at the strip's first column are kept from its turn as entering row for its
    turn as leaving row. The kernel's source (SxLocalEqualisationLanes.inc) serves
    both widths. Each field keeps its own
    integer arithmetic (the shift of the row sums, 32-bit column sums, the top 16 bits
    times the centre table, the rounding shift); the accumulator takes the sum of the
    fields modulo 2^16, which is what adding them one after another into 16 bits gives.
*/
/** N fields side by side: their tables by grey value, shifts and rounding terms. */
template <int N>
struct alignas (64) LaneBlockOf
{
    int32_t field[256][N];
    int32_t centre[256][N]; // centre value << 16, the high half of a 16-bit pair product
    int32_t shift[N];
    int32_t round[N];
};

/** One vector of N lanes in memory. */
template <int N>
struct alignas (4 * N) LaneValuesOf
{
    int32_t v[N];
};

struct LaneJob
{
    const uint8_t* grey;
    int16_t* acc;
    int width, height, halfWidth, halfHeight, rowShift;
};

/** True when the fields fit the vector arithmetic: one right shift of the row sums for
    all of them, and centre values small enough that the rounded product of a 16-bit
    field value stays within 32 bits (both always hold for windows of 3 rows or more).
*/
bool fieldsFitLanes (const std::vector<const FieldScaling*>& fields)
{
    if (fields.empty() || fields.front()->rowShift < 0 || fields.front()->rowShift > 31)
        return false;

    for (const auto* f : fields)
    {
        if (f->rowShift != fields.front()->rowShift)
            return false;

        for (int v = 0; v < 256; ++v)
            if (f->centreTable[v] < -16384 || f->centreTable[v] > 16384)
                return false;
    }

    return true;
}

/** The fields in blocks of N lanes; unused lanes have zero tables and add 0. */
template <int N>
std::vector<LaneBlockOf<N>> makeLaneBlocks (const std::vector<const FieldScaling*>& fields)
{
    std::vector<LaneBlockOf<N>> blocks ((fields.size() + N - 1) / N);

    for (size_t i = 0; i < fields.size(); ++i)
    {
        LaneBlockOf<N>& b = blocks[i / N];
        const size_t lane = i % N;
        const FieldScaling& f = *fields[i];

        for (int v = 0; v < 256; ++v)
        {
            b.field[v][lane] = f.fieldTable[v];
            b.centre[v][lane] = (int32_t) ((uint32_t) f.centreTable[v] << 16);
        }

        b.shift[lane] = f.shift;
        b.round[lane] = f.shift > 0 ? (int32_t) (1u << (f.shift - 1)) : 0;
    }

    return blocks;
}

/** The rows of one column strip: the column sums start with the window of the first
    centre row (addRow (row)), then every row y accumulates (accumulate (entering,
    leaving, y)), with the grey rows that enter and leave the window when its centre
    row moves it and -1 for both otherwise.
*/
template <typename AddRow, typename Accumulate>
void sweepStrip (const LaneJob& job, AddRow&& addRow, Accumulate&& accumulate)
{
    const int H = job.height, hh = job.halfHeight;

    for (int yy = 0; yy <= 2 * hh; ++yy)
        addRow (yy);

    int centre = hh;

    for (int y = 0; y < H; ++y)
    {
        const int next = std::clamp (y, hh, H - hh - 1);

        if (next != centre)
        {
            accumulate (next + hh, centre - hh, y);
            centre = next;
        }
        else
        {
            accumulate (-1, -1, y);
        }
    }
}

/** Adds the eight lane sums of v[0..7] (one pixel each), modulo 2^16, to acc[0..count). */
__attribute__ ((target ("avx2"))) inline void addLaneTotals (const __m256i* v, int16_t* acc, int count) noexcept
{
    const __m256i h01 = _mm256_hadd_epi32 (v[0], v[1]), h23 = _mm256_hadd_epi32 (v[2], v[3]);
    const __m256i h45 = _mm256_hadd_epi32 (v[4], v[5]), h67 = _mm256_hadd_epi32 (v[6], v[7]);
    const __m256i h0123 = _mm256_hadd_epi32 (h01, h23), h4567 = _mm256_hadd_epi32 (h45, h67);
    const __m256i total = _mm256_add_epi32 (_mm256_permute2x128_si256 (h0123, h4567, 0x20),
                                            _mm256_permute2x128_si256 (h0123, h4567, 0x31));
    const __m256i low = _mm256_and_si256 (total, _mm256_set1_epi32 (0xffff));
    const __m128i packed = _mm_packus_epi32 (_mm256_castsi256_si128 (low), _mm256_extracti128_si256 (low, 1));

    if (count == 8)
    {
        auto* p = reinterpret_cast<__m128i*> (acc);
        _mm_storeu_si128 (p, _mm_add_epi16 (_mm_loadu_si128 (p), packed));
        return;
    }

    alignas (16) uint16_t lanes[8];
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), packed);

    for (int i = 0; i < count; ++i)
        acc[i] = (int16_t) (uint16_t) ((uint32_t) (uint16_t) acc[i] + lanes[i]);
}

/** Eight fields a block in AVX2 registers. */
namespace lanes8
{
#define VANTROKE_LANES __attribute__ ((target ("avx2"))) inline
#define VANTROKE_LANES_LAMBDA __attribute__ ((target ("avx2"), always_inline))

struct Lanes
{
    using V = __m256i;
    static constexpr int width = 8;

    static VANTROKE_LANES V zero() noexcept { return _mm256_setzero_si256(); }
    static VANTROKE_LANES V load (const int32_t* p) noexcept { return _mm256_load_si256 (reinterpret_cast<const __m256i*> (p)); }
    static VANTROKE_LANES V add (V a, V b) noexcept { return _mm256_add_epi32 (a, b); }
    static VANTROKE_LANES V sub (V a, V b) noexcept { return _mm256_sub_epi32 (a, b); }
    static VANTROKE_LANES V sra (V v, __m128i r) noexcept { return _mm256_sra_epi32 (v, r); }
    static VANTROKE_LANES V srav (V v, V r) noexcept { return _mm256_srav_epi32 (v, r); }
    static VANTROKE_LANES V madd (V a, V b) noexcept { return _mm256_madd_epi16 (a, b); }
    static VANTROKE_LANES __m256i fold (V v) noexcept { return v; }
};

#include "filters/colour/SxLocalEqualisationLanes.inc"

#undef VANTROKE_LANES
#undef VANTROKE_LANES_LAMBDA
} // namespace lanes8

/** Sixteen fields a block in AVX-512 registers (F and BW). The zero-masked forms of
    the shifts and the halves spare the compiler's undefined-value warnings of the
    plain ones.
*/
namespace lanes16
{
#define VANTROKE_LANES __attribute__ ((target ("avx512f,avx512vl,avx512bw"))) inline
#define VANTROKE_LANES_LAMBDA __attribute__ ((target ("avx512f,avx512vl,avx512bw"), always_inline))

struct Lanes
{
    using V = __m512i;
    static constexpr int width = 16;
    static constexpr auto all = (__mmask16) 0xffff;

    static VANTROKE_LANES V zero() noexcept { return _mm512_setzero_si512(); }
    static VANTROKE_LANES V load (const int32_t* p) noexcept { return _mm512_load_si512 (p); }
    static VANTROKE_LANES V add (V a, V b) noexcept { return _mm512_add_epi32 (a, b); }
    static VANTROKE_LANES V sub (V a, V b) noexcept { return _mm512_sub_epi32 (a, b); }
    static VANTROKE_LANES V sra (V v, __m128i r) noexcept { return _mm512_maskz_sra_epi32 (all, v, r); }
    static VANTROKE_LANES V srav (V v, V r) noexcept { return _mm512_maskz_srav_epi32 (all, v, r); }
    static VANTROKE_LANES V madd (V a, V b) noexcept { return _mm512_madd_epi16 (a, b); }

    static VANTROKE_LANES __m256i fold (V v) noexcept
    {
        return _mm256_add_epi32 (_mm512_maskz_extracti64x4_epi64 (0xff, v, 0), _mm512_maskz_extracti64x4_epi64 (0xff, v, 1));
    }
};

#include "filters/colour/SxLocalEqualisationLanes.inc"

#undef VANTROKE_LANES
#undef VANTROKE_LANES_LAMBDA
} // namespace lanes16

/** Adds every field to the accumulator with the vector kernel: column strips on the
    threads, each swept once per group of up to three blocks (sixteen fields a block
    with AVX-512, eight with AVX2).
*/
void accumulateLanes (const Settings& s, const uint8_t* grey, int16_t* acc, const std::vector<const FieldScaling*>& fields)
{
    static const bool hasAvx512bw = __builtin_cpu_supports ("avx512bw");
    const bool wide = activeSimdPath() >= SxSimdPath::avx512 && hasAvx512bw;
    const auto blocks = wide ? std::vector<LaneBlockOf<8>>() : makeLaneBlocks<8> (fields);
    const auto wideBlocks = wide ? makeLaneBlocks<16> (fields) : std::vector<LaneBlockOf<16>>();
    const LaneJob job { grey, acc, s.width, s.height, s.halfWidth, s.halfHeight, fields.front()->rowShift };

    // Each strip starts its row sums afresh, so strips narrower than a few windows waste work.
    const int strips = std::clamp (std::min (getNumCpusCached(), s.width / std::max (4 * s.halfWidth, 64)), 1, 64);
    std::atomic<int> nextStrip { 0 };

    runParticipants (strips, [&]
                     {
        std::vector<LaneValuesOf<8>> columns, starts;
        std::vector<LaneValuesOf<16>> wideColumns, wideStarts;

        for (int strip = nextStrip++; strip < strips; strip = nextStrip++)
        {
            const int x0 = (int) ((int64_t) s.width * strip / strips), x1 = (int) ((int64_t) s.width * (strip + 1) / strips);

            if (wide)
                lanes16::runLaneStrip (job, wideBlocks, x0, x1, wideColumns, wideStarts);
            else
                lanes8::runLaneStrip (job, blocks, x0, x1, columns, starts);
        } });
}
#endif

//==============================================================================
/** The last part of the output step: R, G, B from the scaled X, the level and the
    scaled Z, dark source pixels blended toward the plain grey level t.
*/
uint32_t colourOfLevel (int R, int G, int B, int L, int t, int Xn, int Zn, uint32_t alpha)
{
    int r = std::clamp (safeTrunc (3.240479 * Xn - 1.53715 * L - 0.498535 * Zn + 0.5), 0, 255);
    int g = std::clamp (safeTrunc (1.876992 * L - 0.969256 * Xn + 0.041556 * Zn + 0.5), 0, 255);
    int b = std::clamp (safeTrunc (0.055648 * Xn - 0.204043 * L + 1.057311 * Zn + 0.5), 0, 255);

    const int brightest = std::max ({ R, G, B });

    if (brightest < 127)
    {
        // Dark pixels lean toward the plain grey level, the more the darker.
        const float d = (float) (255 - brightest) / 255.0f;
        const float P = d * d * d;
        const float grey = (float) t * P;
        r = (int) ((float) r * (1.0f - P) + grey);
        g = (int) ((float) g * (1.0f - P) + grey);
        b = (int) ((float) b * (1.0f - P) + grey);
    }

    return makePixel (alpha, (uint32_t) r, (uint32_t) g, (uint32_t) b);
}

//==============================================================================
/** The output colour of one pixel for accumulator value u. */
uint32_t outputPixel (uint32_t source, uint32_t destination, int u)
{
    const int R = (int) pixelRed (source), G = (int) pixelGreen (source), B = (int) pixelBlue (source);
    int L = (u + unit) / 128;
    const int t = std::clamp (L, 0, 255);
    const uint32_t alpha = pixelAlpha (destination);

    if ((R == G && G == B) || (R < 5.20209854658134 && G < 1.898288494882264 && B < 14.356364921226566))
        return makePixel (alpha, (uint32_t) t, (uint32_t) t, (uint32_t) t);

    const int X = (int) (0.392453 * R + 0.37758 * G + 0.180423 * B);
    const int Y = (int) (0.71516 * G + 0.212671 * R + 0.072169 * B);
    const int Z = (int) (0.119193 * G + 0.009334 * R + 0.950227 * B);
    int Xn, Zn;

    if (L > Y)
    {
        const auto total = (float) (X + Y + Z);
        float x = (float) X / total, y = (float) Y / total;

        if (clipChromaticityToGamut (x, y, L, true) != 0)
        {
            Xn = safeTrunc ((double) ((float) L * x / y));
            Zn = safeTrunc ((1.0 - (double) x - (double) y) * (double) L / (double) y);
        }
        else
        {
            Xn = X * L / Y;
            Zn = Z * L / Y;
        }
    }
    else
    {
        L = std::max (L, 0);
        Xn = X * L / Y;
        Zn = Z * L / Y;
    }

    return colourOfLevel (R, G, B, L, t, Xn, Zn, alpha);
}
//==============================================================================
/** The products of the output step's colour sums, per channel byte: the same doubles
    the expressions form (a byte times a constant), so sums of them in the same order
    are the same too.
*/
struct OutputTables
{
    double xR[256], xG[256], xB[256];
    double yR[256], yG[256], yB[256];
    double zR[256], zG[256], zB[256];
    uint64_t reciprocal[256]; // ceil (2^32 / Y): n * it >> 32 = n / Y for n < 2^17

    OutputTables()
    {
        for (int v = 0; v < 256; ++v)
        {
            xR[v] = 0.392453 * v;
            xG[v] = 0.37758 * v;
            xB[v] = 0.180423 * v;
            yR[v] = 0.212671 * v;
            yG[v] = 0.71516 * v;
            yB[v] = 0.072169 * v;
            zR[v] = 0.009334 * v;
            zG[v] = 0.119193 * v;
            zB[v] = 0.950227 * v;
            reciprocal[v] = v == 0 ? 0 : (((uint64_t) 1 << 32) + (uint64_t) v - 1) / (uint64_t) v;
        }
    }

    /** trunc (0.71516 G + 0.212671 R + 0.072169 B): the grey level and the Y of the output. */
    int luminance (int R, int G, int B) const noexcept { return (int) (yG[G] + yR[R] + yB[B]); }

    static const OutputTables& get()
    {
        static const OutputTables tables;
        return tables;
    }
};

/** outputPixel with fewer divisions; the same bytes. The chromaticity's gamut test
    255 / d >= L is made as 255 y against L (d y) without dividing (y > 0), and a pixel
    whose two sides lie within a relative 1e-9 of each other, or whose colour must be
    clipped, takes outputPixel itself. X L / Y and Z L / Y (numerators below 2^17) come
    from a multiply by the rounded-up reciprocal of Y.
*/
uint32_t outputPixelFast (uint32_t source, uint32_t destination, int u, const OutputTables& k)
{
    const int R = (int) pixelRed (source), G = (int) pixelGreen (source), B = (int) pixelBlue (source);
    int L = (u + unit) / 128;
    const int t = std::clamp (L, 0, 255);

    if ((R == G && G == B) || (R < 5.20209854658134 && G < 1.898288494882264 && B < 14.356364921226566))
        return makePixel (pixelAlpha (destination), (uint32_t) t, (uint32_t) t, (uint32_t) t);

    const int X = (int) (k.xR[R] + k.xG[G] + k.xB[B]);
    const int Y = k.luminance (R, G, B);
    const int Z = (int) (k.zG[G] + k.zR[R] + k.zB[B]);

    if (L > Y)
    {
        const auto total = (float) (X + Y + Z);
        const float x = (float) X / total, y = (float) Y / total, z = 1.0f - x - y;
        const double dx = x, dy = y, dz = z;
        double dTimesY;

        if (y > 0.329f)
            dTimesY = (x > 0.3128f && (y - 0.329f) < (x - 0.3128f) * 0.176247f / 0.10651899999999997f)
                          ? 3.240479 * dx - 1.53715 * dy - 0.498535 * dz
                          : 1.876992 * dy - 0.969256 * dx + 0.041556 * dz;
        else
            dTimesY = ((y - 0.329f) * 0.008145999999999987f / -0.17480500000000002f > x - 0.3128f)
                          ? 1.057311 * dz + 0.055648 * dx - 0.204043 * dy
                          : 3.240479 * dx - 1.53715 * dy - 0.498535 * dz;

        const double fits = 255.0 * dy, needs = (double) L * dTimesY;

        if (needs > fits * (1.0 - 1.0e-9))
            return outputPixel (source, destination, u); // clipped, or too close to tell
    }
    else
    {
        L = std::max (L, 0);
    }

    const uint64_t inverseY = k.reciprocal[Y];
    const auto Xn = (int) (((uint64_t) (X * L) * inverseY) >> 32);
    const auto Zn = (int) (((uint64_t) (Z * L) * inverseY) >> 32);

    return colourOfLevel (R, G, B, L, t, Xn, Zn, pixelAlpha (destination));
}

#if VANTROKE_LANE_KERNEL
//==============================================================================
/*
    The output step eight pixels at a time, written once with the compiler's generic
    vectors (SxLocalEqualisationOutput.inc) and built twice, for AVX2 and for AVX-512
    (each wrapper below inlines its own). Every step is outputPixel's own operation in the
    same precision and order (a double sum of the same products truncates to the same
    integer, a single-precision division gives the same float), so the bytes are the
    same. The gamut test runs without dividing, as in outputPixelFast: a lane beyond a
    relative 1e-9 of the boundary is clipped in vector form, one within it is reported
    and takes outputPixel. The quotients X L / Y and Z L / Y come from the product with
    1 / Y, corrected by one integer step.
*/
// The helpers pass vectors by value but are always inlined into the wrappers, so no
// call ever crosses an ABI boundary with them (GCC reports it at the end of the file,
// so the warning stays off from here on).
#pragma GCC diagnostic ignored "-Wpsabi"

using Int8 = int32_t __attribute__ ((vector_size (32)));
using Uint8 = uint32_t __attribute__ ((vector_size (32)));
using Float8 = float __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));
using Mask8x64 = int64_t __attribute__ ((vector_size (64)));
using Short8 = int16_t __attribute__ ((vector_size (16)));

/** Eight pixels in AVX2 registers: a Double8 is two halves anyway. */
namespace steps8
{
#define VANTROKE_VECTOR_STEP inline __attribute__ ((target ("avx2"), always_inline))

VANTROKE_VECTOR_STEP Double8 toDouble8 (Int8 v) noexcept
{
    return __builtin_convertvector(v, Double8);
}

VANTROKE_VECTOR_STEP Double8 toDouble8 (Float8 v) noexcept
{
    return __builtin_convertvector(v, Double8);
}

VANTROKE_VECTOR_STEP Mask8x64 widenMask (Int8 m) noexcept
{
    return __builtin_convertvector(m, Mask8x64);
}

VANTROKE_VECTOR_STEP bool anyLane (Int8 mask) noexcept
{
    return _mm256_testz_si256 ((__m256i) mask, (__m256i) mask) == 0;
}

#include "filters/colour/SxLocalEqualisationOutput.inc"

#undef VANTROKE_VECTOR_STEP
} // namespace steps8

/** Eight pixels with AVX-512: a Double8 fills one register, and each widening
    conversion is one instruction (the zero-masked forms spare the compiler's
    undefined-value warnings of the plain ones).
*/
namespace steps16
{
#define VANTROKE_VECTOR_STEP inline __attribute__ ((target ("avx512f,avx512vl"), always_inline))

constexpr auto all = (__mmask8) 0xff;

VANTROKE_VECTOR_STEP Double8 toDouble8 (Int8 v) noexcept
{
    return (Double8) _mm512_maskz_cvtepi32_pd (all, (__m256i) v);
}

VANTROKE_VECTOR_STEP Double8 toDouble8 (Float8 v) noexcept
{
    return (Double8) _mm512_maskz_cvtps_pd (all, (__m256) v);
}

VANTROKE_VECTOR_STEP Mask8x64 widenMask (Int8 m) noexcept
{
    return (Mask8x64) _mm512_maskz_cvtepi32_epi64 (all, (__m256i) m);
}

VANTROKE_VECTOR_STEP bool anyLane (Int8 mask) noexcept
{
    return _mm256_testz_si256 ((__m256i) mask, (__m256i) mask) == 0;
}

#include "filters/colour/SxLocalEqualisationOutput.inc"

#undef VANTROKE_VECTOR_STEP
} // namespace steps16

__attribute__ ((target ("avx2"))) void greyRowAvx2 (const uint32_t* in, uint8_t* grey, int16_t* acc, int count, float half, float offset) noexcept
{
    steps8::greyRowVector (in, grey, acc, count, half, offset);
}

__attribute__ ((target ("avx512f,avx512vl"))) void greyRowAvx512 (const uint32_t* in, uint8_t* grey, int16_t* acc, int count, float half, float offset) noexcept
{
    steps16::greyRowVector (in, grey, acc, count, half, offset);
}

__attribute__ ((target ("avx2"))) void outputRowAvx2 (const uint32_t* in, uint32_t* out, const int16_t* acc, int count) noexcept
{
    steps8::outputRowVector (in, out, acc, count);
}

__attribute__ ((target ("avx512f,avx512vl"))) void outputRowAvx512 (const uint32_t* in, uint32_t* out, const int16_t* acc, int count) noexcept
{
    steps16::outputRowVector (in, out, acc, count);
}
#endif

} // namespace

namespace
{
/** The grey plane's row (trunc (0.71516 G + 0.212671 R + 0.072169 B)) and the
    accumulator's pass-through start trunc (256 g half + offset) for count pixels. */
void greyRow (const uint32_t* in, uint8_t* grey, int16_t* acc, int count, float half, float offset) noexcept
{
#if VANTROKE_LANE_KERNEL
    if (filtersUseSimd() && activeSimdPath() >= SxSimdPath::avx512)
        return greyRowAvx512 (in, grey, acc, count, half, offset);

    if (filtersUseSimd() && activeSimdPath() >= SxSimdPath::avx2)
        return greyRowAvx2 (in, grey, acc, count, half, offset);
#endif

    // The table form of the sum (switched off with the vector paths, so that tests
    // compare it with the plain expression).
    const OutputTables* tables = filtersUseSimd() ? &OutputTables::get() : nullptr;

    for (int x = 0; x < count; ++x)
    {
        const uint32_t p = in[x];
        const auto g = tables != nullptr ? tables->luminance ((int) pixelRed (p), (int) pixelGreen (p), (int) pixelBlue (p))
                                         : (int) (0.71516 * pixelGreen (p) + 0.212671 * pixelRed (p) + 0.072169 * pixelBlue (p));
        grey[x] = (uint8_t) std::min (g, 255);
        acc[x] = (int16_t) (int) (256.0f * (float) grey[x] * half + offset);
    }
}
} // namespace

void equalizeLocalHistogram (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float windowFactor, float strength, float termFactor, float smoothing, float mix)
{
    if (src.width != dst.width || src.height != dst.height || dst.isEmpty() || src.pixels == nullptr)
        return;

    if (! std::isfinite (windowFactor) || ! std::isfinite (strength) || ! std::isfinite (termFactor)
        || ! std::isfinite (smoothing) || ! std::isfinite (mix))
        return;

    const Settings s = makeSettings (dst.width, dst.height, windowFactor, strength, termFactor, smoothing, mix);
    const int W = s.width, H = s.height;

    // Both planes are written whole below; reused large buffers spare the page faults.
    const SxPixelBufferPtr<uint8_t> greyPlane (static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (W, H, 1)));
    const SxPixelBufferPtr<int16_t> accPlane (static_cast<int16_t*> (allocateUninitialisedPixelBuffer (W, H, 2)));
    uint8_t* const grey = greyPlane.get();
    int16_t* const acc = accPlane.get();
    const auto passThroughOffset = (float) (int16_t) (int) (-16320.0f * s.p);
    const float half = s.p / 2.0f;

    parallelForRows (H, W, [&] (int begin, int end)
                     {
        for (int y = begin; y < end; ++y)
            greyRow (src.getLinePointer (y), grey + (size_t) y * (size_t) W, acc + (size_t) y * (size_t) W, W, half, passThroughOffset); });

    // Every term's cosine and sine field, in order; the skipped ones are left out.
    std::vector<std::unique_ptr<FieldScaling>> scalings;
    std::vector<const FieldScaling*> fields;

    for (int k = 1; k <= s.terms; ++k)
        for (const bool sine : { false, true })
            if (auto f = std::make_unique<FieldScaling> (makeField (s, k, sine)); ! f->skip)
            {
                fields.push_back (f.get());
                scalings.push_back (std::move (f));
            }

#if VANTROKE_LANE_KERNEL
    if (filtersUseSimd() && activeSimdPath() >= SxSimdPath::avx2 && fieldsFitLanes (fields))
        accumulateLanes (s, grey, acc, fields);
    else
#endif
    {
        std::vector<int32_t> rowSums;

        for (size_t i = 0; i < fields.size(); i += 2)
            accumulateFields (s, grey, acc, fields.data() + i, (int) std::min ((size_t) 2, fields.size() - i), rowSums);
    }

    parallelForRows (H, W, [&] (int begin, int end)
                     {
        for (int y = begin; y < end; ++y)
            equaliseOutputRow (src.getLinePointer (y), dst.getLinePointer (y), acc + (size_t) y * (size_t) W, W); });
}

void equaliseOutputRow (const uint32_t* src, uint32_t* dst, const int16_t* levels, int count) noexcept
{
    if (count <= 0)
        return;

#if VANTROKE_LANE_KERNEL
    if (filtersUseSimd() && activeSimdPath() >= SxSimdPath::avx512)
        return outputRowAvx512 (src, dst, levels, count);

    if (filtersUseSimd() && activeSimdPath() >= SxSimdPath::avx2)
        return outputRowAvx2 (src, dst, levels, count);
#endif

    if (filtersUseSimd())
    {
        const OutputTables& tables = OutputTables::get();

        for (int x = 0; x < count; ++x)
            dst[x] = outputPixelFast (src[x], dst[x], levels[x], tables);
    }
    else
    {
        for (int x = 0; x < count; ++x)
            dst[x] = outputPixel (src[x], dst[x], levels[x]);
    }
}

void equalizeLocalHistogramDefault (SxImageRgbaBytes& image)
{
    equalizeLocalHistogram (image, image, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
}
