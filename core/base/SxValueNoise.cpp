// GCC 12's AVX-512 intrinsics start from undefined registers, which it then reports as
// maybe uninitialised where they are inlined.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/base/SxValueNoise.h"

#include "core/base/SxSimd.h"

#include <juce_core/juce_core.h>

#include <cmath>

#if defined (__SSE2__)
 #include <xmmintrin.h>
 #include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace SxNoiseTables
{
    // The first sixteen entries of each table are the historical ones; the other 240
    // were filled once by a seeded shuffle of the missing values and are frozen here
    // (a golden test pins them).
    const uint8_t A[256] = {
    211,  49,  87, 153, 162, 229,  50, 233,  76,  21, 178, 205, 224,  11,   1, 133,
    243, 164, 232, 189,  47, 106, 191,  60, 154, 246,  20, 151, 219, 210,  15,   4,
     89, 230, 167, 120,  27, 222,  91,  88,  38, 217, 105,  74,  18,  41, 152, 142,
     46, 132, 207, 247,  70,  58, 138, 215, 102, 237,  62, 185, 134,  59,  61, 231,
     33,  98,   7, 169,  14, 118, 227,  24, 147,  95,   2,  65,  68, 113,  67,  22,
    145, 199, 250,  84,  13,   3, 203, 234, 150,  92, 116,  44, 163, 193,  86, 117,
     82,  26,  17,  28, 216, 144,  52, 161, 198, 240, 170,  42, 160, 136,   8, 157,
      6, 176, 124,   5, 128, 212,  73, 209,  19, 140, 253, 252, 159, 184, 190, 165,
     69,  54, 186, 125,  29,  79, 214, 135, 226, 137, 111, 248, 115, 254, 141, 255,
     85,  80, 107,   0,  77, 236, 242, 172,  40, 156, 114, 213, 204, 195, 101, 122,
    202,  53,  72, 100, 181, 220, 148,  99, 121, 218, 179, 249, 177,  35, 173, 241,
     43, 108,  63, 206,  36, 183,  34, 187,  93,   9,  57, 129, 245,  25, 235, 197,
    166, 188, 196,  66, 175,  75, 200,  51, 146, 171, 109,  64, 110, 174,  30, 119,
    131,  55, 228, 194,  83,  48,  45,  81, 143, 168,  71, 180,  16, 158,  39, 208,
     97, 130,  90, 103, 221, 182, 251,  78,  94, 244,  32,  37, 201, 238, 139,  31,
     10,  12, 223, 155, 104, 192, 127, 239, 149,  56,  96, 126,  23, 225, 112, 123
    };

    // hash16 takes its low byte from here, indexed by A[hi] ^ lo, so both bytes of the hashed
    // value affect it.
    const uint8_t B[256] = {
    142,  36, 229, 236,  51, 185,  89, 116,   4, 125, 176, 183, 225, 231,  13, 129,
    242,  98,  32,  58,  62,  68, 226,  88,  43,  64,  63,  30, 202, 123, 146,  10,
    101, 203, 249, 158, 199,  28,  81, 104, 147,  80, 180,  17,  73, 179, 108, 194,
     15,  82,  75,  87,  86, 197, 234,  44,  79, 110, 161, 168, 247, 192,  54, 230,
    143, 106, 189, 159,   0, 209, 122,  95,  12, 224, 177,  78,  59,   8, 205, 107,
     72, 233, 130,  56, 117,   1, 235, 255,  23, 162, 165, 173, 144, 196, 218,  20,
    211,  55, 190, 237, 167, 149, 112, 216, 182,  47,  18, 195,  65,  16, 103,   9,
     24, 191, 206, 201,  77,  49,  40,  33, 118,  94,  91, 208, 113, 135,  53, 219,
    215, 232, 141,  19,  26, 136, 243,  27, 239, 250, 148, 253, 133, 155,  42,  45,
    151,  74,  90, 171, 134, 164, 186,   6, 152,  41, 214, 227,  71, 238, 111, 228,
    153, 252, 120, 245, 248,  93, 109,  70, 169, 200, 172,  34,  85, 115,  83, 175,
    139,  38, 160,   7, 221,   2, 138,  50,  48, 170, 207, 181, 178, 156, 213, 131,
    105,  92,  61,  22, 246, 251,  97,  29, 240,  25,  60,  35,  57, 254,  76, 145,
    128, 212, 193,   5,  31,  69, 119, 174, 157, 187, 210, 127,  52, 102, 188, 244,
     37, 121,  96, 150, 198,  99,  84, 140, 126, 132, 217, 114, 222,   3,  46,  21,
    220,  67, 223, 163, 166,  14,  39, 100, 124, 137,  66, 184, 204,  11, 241, 154
    };

    // Scrambles the low input byte before the high one is xored in to index D. Because the entries
    // are a permutation, two different low bytes cannot land on the same D entry for a given high
    // byte.
    const uint8_t C[256] = {
     14, 189, 160, 196, 252, 105,  25, 192, 210, 248, 142,  81,  40, 251, 140, 161,
    185,  67,  12,  48,  70, 115, 159,   1, 191,  18,  66,  86, 117, 151, 219, 217,
     15, 109,  35, 215,  28, 235, 228, 211, 245, 166,  62, 224,  95, 129,   4, 201,
    116,  45,  89,  49,  41, 209, 125, 180,  23,  13, 131,  65, 214, 243, 227,  98,
    179,  78, 167,  29,  93,  46, 181, 113, 184, 207, 177, 202, 174,  10,  85, 212,
    128, 198, 253,  21,   7, 110, 171, 255, 119, 208,  37, 164, 182, 155,  87, 145,
    169, 147, 149, 223, 190, 193, 236, 122,  77, 163, 204, 138,  32, 121,  24, 173,
     43, 232,  53, 106, 141,  19, 112,  68,  22,   0, 197, 246, 225, 239,  39,  27,
    139, 101,  80,   8, 233,  31,  17, 220,  73,  52, 143,  34,  44, 146, 134, 234,
     20,  69,  88, 240,  26,   3,  91, 153,  59, 126, 124, 213,  84,  94, 123, 244,
     16,  50, 241,  83, 249, 103,  72, 216, 156, 176, 154,  71, 218,  33, 242, 226,
    148, 200, 150, 178,  64, 104, 188, 222,  63,  61, 250, 206,  96, 102, 175, 152,
     54, 135, 137,  57, 108,  97,  90, 118, 238,  79,  99,   6,   2, 203,  76, 168,
      9,  55,  51, 133, 187,  92, 144,  58, 170, 130,  56,  75, 237,   5, 114,  74,
    199, 254, 157, 127, 231, 162,  60, 205, 165, 158, 172, 194,  47, 100, 186,  11,
     82, 120,  38, 136, 230,  42, 195, 229, 107, 221,  36, 247, 132,  30, 111, 183
    };

    // Supplies the high byte of the hash. With B's entry as the low byte the result spans
    // 0..65535, which is why the lookups finish by scaling with 1/65535.
    const uint8_t D[256] = {
     88,  18,  93,  91, 242, 140,   3,  66, 119, 172, 228, 247, 139, 252, 202, 157,
      0, 190,  11, 218, 167,  98, 211, 174, 204,  48, 201, 173, 225, 164,  62, 151,
      6, 144,  76,  44, 156, 112,   1,  71,  35,  28, 162,  87,  20, 239,   7, 128,
      5, 187, 216, 203,  75,  90, 110, 150, 189, 209,  55, 254, 206, 147,  52, 220,
    248, 124,  57,  99, 121,  12,  38,  31, 159, 199, 108, 207, 251,  13, 214, 152,
    198, 227,  23, 188, 141,  26,  56, 131, 241, 186, 123,  46,  84, 226, 243,  47,
    169, 102, 118,  53, 237, 180, 177, 212, 130, 255, 223,  86, 107, 230, 229, 165,
    134, 148, 245,  80,  74, 113, 133, 105,  72,  19, 101,  97,  85,  59, 125,  89,
    234, 182, 146, 195, 233, 208,  27, 158, 143, 129, 219,  61, 253,  16, 161,  24,
     63,  64, 170,  68, 181,   9, 135,  21,  15, 175,  29, 191, 221,  78, 231, 197,
    178, 127, 217, 155, 244, 116,  36,  81, 192, 210,  70, 111,  92, 236, 222, 183,
     73, 137, 145, 115, 249,  33, 163, 176,  22,  43, 193, 185,  17,  51,  83,  41,
      4,  42,  30, 235, 166,  14, 246, 100, 122, 132, 142, 238, 224,  60, 213, 194,
     96, 160, 117,  58, 136, 114,  10, 154, 184,  77, 196,  25, 120, 126,  45,  34,
    138, 104, 168, 109, 240,  79,  37, 232, 205, 153, 171,  39,  67, 200,  95,   2,
    250, 179,  40, 149,  50,  69, 106,  94,  82,  32,   8,  54,  65,  49, 103, 215
    };
} // namespace SxNoiseTables

using namespace SxNoiseTables;

// Writes the fields directly instead of through the setters, so the octave tables are built once,
// at the end. The ratio is 10 / 1, which gives lattice frequencies 10, 19, 37, 72, factors 1, 1.9,
// 3.7, 7.2 and weights of about 0.533, 0.267, 0.133, 0.067.
void initValueNoise (SxValueNoise& noise, int seed)
{
    noise.seed = (float) seed;
    noise.persistence = 0.5f;
    noise.frequency = 10.0f;
    noise.scale = 1.0f;
    noise.octaves = 4;
    // Must come after the octave count is set, since the rebuild returns early while the count is
    // 0.
    updateNoiseOctaves (noise);
}

// Each setter rebuilds all tables in use from the current fields, so the last call leaves tables
// that depend only on the final values: ratio 20 / 5 = 4, lattice frequencies 4, 7, 13, 25 and
// weights of about 0.366, 0.274, 0.206, 0.154.
void initFourOctaveNoise (SxValueNoise& noise, int seed)
{
    initValueNoise (noise, seed);
    setValueNoiseScale (noise, 5.0f);
    setValueNoiseFrequency (noise, 20.0f);
    setValueNoiseOctaves (noise, 4);
    setValueNoisePersistence (noise, 0.75f);
}

// No rebuild is needed because updateNoiseOctaves does not read the seed. A SxValueNoiseRow on
// this record does need a new setRow, as its row hashes contain the seed. A float holds integers
// exactly only up to 2^24, so 16777217 is stored as 16777216 and gives the same noise.
void setValueNoiseSeed (SxValueNoise& noise, int seed)
{
    noise.seed = (float) seed;
}

// Feature size hardly depends on this value, because the factors divide by it again: the first
// octave's factor stays near 1 / scale. What it sets is the number of lattice cells, hence the
// rounding of the factors and the y period of tileableValueNoise2D.
void setValueNoiseFrequency (SxValueNoise& noise, float frequency)
{
    noise.frequency = frequency;
    updateNoiseOctaves (noise);
}

// With 0 only the first octave keeps any weight. The rebuild renormalises, so a larger value
// shifts weight towards the fine octaves and does not raise the overall level.
void setValueNoisePersistence (SxValueNoise& noise, float persistence)
{
    noise.persistence = persistence;
    updateNoiseOctaves (noise);
}

// Besides the feature size this changes warpedValueNoise2D, which multiplies its displacement by
// the scale.
void setValueNoiseScale (SxValueNoise& noise, float scale)
{
    noise.scale = scale;
    updateNoiseOctaves (noise);
}

void setValueNoiseOctaves (SxValueNoise& noise, int octaves)
{
    // Callers pass at most 8; the tables have no room for more.
    jassert (octaves <= SxValueNoise::maxOctaves);
    // jassert stops only debug builds, so the clamp is what protects the fixed-size arrays in the
    // others. A count of 0 is valid: the tables stay as they were and the lookups return 0.
    noise.octaves = octaves < 0 ? 0 : (octaves > SxValueNoise::maxOctaves ? SxValueNoise::maxOctaves : octaves);
    updateNoiseOctaves (noise);
}

// Works in two passes. The first builds the rising lattice frequencies, the coordinate factors and
// the raw geometric weights; the second divides the weights by their sum, which is known only once
// all octaves have been visited. Entries past the octave count keep old values, and the lookups do
// not read them.
void updateNoiseOctaves (SxValueNoise& noise)
{
    if (noise.octaves <= 0)
        return;

    // The count is a public field and may have been set without the setter, so it is bounded again
    // before it indexes the arrays.
    const int octaves = noise.octaves < SxValueNoise::maxOctaves ? noise.octaves : SxValueNoise::maxOctaves;
    const float ratio = noise.frequency / noise.scale;

    // A ratio beyond the int range converted to INT_MIN on the hardware the noise was
    // tuned on, which the "at least 2" rule then lifted to 2; keep that, without the
    // undefined conversion. The 2^24 limit keeps eight octaves of growth within int.
    int b = (ratio > 0.0f && ratio < 16777216.0f) ? (int) ratio : 2;

    // Ratios between 0 and 2 truncate to 0 or 1. At least 2 keeps the lattice frequency usable as
    // a divisor and lets the growth step below rise.
    if (b < 2)
        b = 2;

    // Differs from 1 only when b was raised above the ratio, and then undoes that raise in the
    // coordinate factor. With frequency 1 and scale 1 the ratio is 1 and b is 2, so the correction
    // is 0.5 and the first factor is 2 / 1 * 0.5 = 1, which is 1 / scale again.
    const float correction = (float) b > ratio ? ratio / (float) b : 1.0f;

    float c = 1.0f;
    float sum = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        noise.octaveFrequency[i] = b;
        noise.octaveAmplitude[i] = c;
        // Converts a coordinate into lattice cells for this octave. Since b is a whole number, the
        // factor can fall slightly below 1 / scale: frequency 10 and scale 3 give b = 3 and a
        // factor of 0.3.
        noise.octaveFactor[i] = (float) b / noise.frequency * correction;
        sum += c;

        // Growing by a little less than 2 and truncating keeps the octaves' lattice points from
        // lining up regularly: from 2 the sequence runs 3, 5, 9, 17, 33, 65, 128.
        const int d = (int) ((float) b * 1.97f);
        // The alternative b + 1 keeps the sequence strictly rising where truncation would stall,
        // as it would from 1.
        b = d > b ? d : b + 1;
        c *= noise.persistence;
    }

    for (int i = 0; i < octaves; ++i)
    {
        // A persistence of -1 with four octaves gives raw weights 1, -1, 1, -1 and a sum of 0; the
        // quotients are infinite and become 0 below. A persistence of -0.5 gives 1.6, -0.8, 0.4,
        // -0.2, which are clamped to 1, 0, 0.4, 0.
        const float amplitude = noise.octaveAmplitude[i] / sum;

        // A persistence that makes the weights cancel or overflow would otherwise
        // push the integer accumulation of the lookups out of range.
        noise.octaveAmplitude[i] = std::isfinite (amplitude) ? (amplitude < 0.0f ? 0.0f : (amplitude > 1.0f ? 1.0f : amplitude)) : 0.0f;

        // A frequency of 0 ends here: 2 / 0 is infinite, times a correction of 0 is NaN. With the
        // factor at 0 every finite point maps to lattice point 0, so the octave adds a constant.
        if (! std::isfinite (noise.octaveFactor[i]))
            noise.octaveFactor[i] = 0.0f;
    }
}

// Wraps the lattice row by each octave's frequency n. In world units the period is n / factor,
// which is the same for all octaves: the defaults give 10 / 1 and 19 / 1.9, both 10. That shared
// period is what makes the whole sum repeat, so frequency and factor must stay derived from the
// same b.
float tileableValueNoise2D (const SxValueNoise& noise, float x, float y) noexcept
{
    if (noise.octaves < 1)
        return 0.0f;

    const int octaves = noise.octaves < SxValueNoise::maxOctaves ? noise.octaves : SxValueNoise::maxOctaves;
    float sum = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        const float f = noise.octaveFactor[i];
        const float w = noise.octaveAmplitude[i];
        const int n = noise.octaveFrequency[i];

        // A record whose tables were not built has zeros here, and the remainder below would
        // divide by zero.
        if (n <= 0)
            continue;

        const float fxs = f * x;
        const float fys = f * y;
        const int X = truncToInt (fxs);
        const int Yt = truncToInt (fys);
        const float fx = clampUnit (fxs - (float) X);
        const float fy = clampUnit (fys - (float) Yt);

        const int Y0 = Yt % n;                 // remainder keeps the sign of the dividend
        // The row after the last one is row 0, which closes the seam. With n = 10 and Yt = 29, Y0
        // is 9 and Y1 is 0.
        const int Y1 = addWrap (Y0, 1) % n;

        // The seed shifts the column number, which is then xored with the row. valueNoise2D
        // instead hashes the row with the seed first, so the two give different patterns for the
        // same record.
        const int q0 = truncToInt ((float) X + noise.seed);
        const int q1 = truncToInt ((float) addWrap (X, 1) + noise.seed);

        const float sx = smoothWeight (fx);
        const float sy = smoothWeight (fy);

        const auto a0 = (float) hash16 (q0 ^ Y0);
        const auto a1 = (float) hash16 (q0 ^ Y1);
        const auto b0 = (float) hash16 (q1 ^ Y0);
        const auto b1 = (float) hash16 (q1 ^ Y1);

        // Interpolates along y within each column, then along x between the columns. The sum stays
        // a float throughout, so unlike valueNoise2D the result is not cut to multiples of
        // 1/65535.
        const float column0 = (a0 + (a1 - a0) * sy) * w;
        const float column1 = (b0 + (b1 - b0) * sy) * w;
        sum += column0 + (column1 - column0) * sx;
    }

    return sum * (1.0f / 65535.0f);
}

// Folds each octave around its middle value before adding it: 0.5 becomes 0, both 0 and 1 become
// 1, and 0.25 becomes 0.5. The fold must happen per octave, since folding the finished sum would
// give creases only where the total crosses 0.5.
float turbulenceNoise2D (const SxValueNoise& noise, float x, float y) noexcept
{
    if (noise.octaves < 1)
        return 0.0f;

    const int octaves = noise.octaves < SxValueNoise::maxOctaves ? noise.octaves : SxValueNoise::maxOctaves;
    const int s = truncToInt (noise.seed);
    float sum = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        const float f = noise.octaveFactor[i];
        const float fxs = f * x;
        const float fys = f * y;

        // Unlike valueNoise2D, the cell is lowered by the sign of the scaled coordinate,
        // and the corners are brought to 0..1 before they are interpolated.
        const auto cell = octaveCell (s, noise.seed, fxs, fys, fxs < 0.0f, fys < 0.0f);

        constexpr float inv = 1.0f / 65535.0f;
        const float c00 = cell.corners.c00 * inv;
        const float c10 = cell.corners.c10 * inv;
        const float c01 = cell.corners.c01 * inv;
        const float c11 = cell.corners.c11 * inv;

        const float top = c00 + (c10 - c00) * cell.sx;
        const float bottom = c01 + (c11 - c01) * cell.sx;
        const float v = top + (bottom - top) * cell.sy;

        sum += std::abs ((v - 0.5f) * 2.0f) * noise.octaveAmplitude[i];
    }

    return sum;
}

// Evaluates the noise once to get a displacement and again at the displaced point, so a sample
// costs two full lookups.
float warpedValueNoise2D (const SxValueNoise& noise, float x, float y, int kind) noexcept
{
    if (kind == 1 || kind == 5)
    {
        // One displacement serves both coordinates, so points move along the diagonal. With a
        // positive scale it is at most about the scale, which is roughly one cell of the first
        // octave: scale 5 with factor 0.2 moves at most one cell.
        const float n = valueNoise2D (noise, x, y) * noise.scale;
        return valueNoise2D (noise, x + n, y + n);
    }

    if (kind == 2)
    {
        const float n = valueNoise2D (noise, x, y) * noise.scale;
        // x is kept, while y is multiplied by 6 and offset by the noise, so the pattern is
        // compressed along y and its bands waver.
        return valueNoise2D (noise, x, n + 6.0f * y);
    }

    return 0.0f;
}

float valueNoise1D (const SxValueNoise& noise, float x) noexcept
{
    const int whole = truncToInt (x);
    // The noise repeats every 65536 units. At X = 65535 the neighbour is X + 1 = 65536, whose low
    // 16 bits are 0, so hash16 returns the value of cell 0 and the wrap has no seam.
    const int X = whole & 0xffff;
    const int s = truncToInt (noise.seed);

    const float a0 = (float) hash16 (s ^ X) / 65535.0f;
    const float a1 = (float) hash16 (s ^ (X + 1)) / 65535.0f;

    // The fraction is taken from the whole coordinate, not from its low 16 bits, so
    // that a coordinate of 65536 or more still interpolates between neighbours
    // instead of extrapolating far outside 0..1. Below 65536 both are the same.
    float t = x - (float) whole;

    if (! (t > -1.0f && t < 1.0f))   // only a coordinate beyond the int range (or NaN)
        t = 0.0f;

    // The weight has zero slope at 0 and 1, so neighbouring cells join without a kink. For example
    // t = 0.25 gives 0.0625 * 2.5 = 0.15625.
    return a0 + (a1 - a0) * (t * t * (3.0f - 2.0f * t));
}

//==============================================================================
void SxValueNoiseRow::setRow (float y) noexcept
{
    // The count, factors and weights are copied from the record here, so a later change to the
    // record needs another setRow before sampling. Until the first call the count is 0 and samples
    // are 0.
    numOctaves = noise->octaves < 1 ? 0 : (noise->octaves < SxValueNoise::maxOctaves ? noise->octaves : SxValueNoise::maxOctaves);
    const int s = truncToInt (noise->seed);

    for (int i = 0; i < numOctaves; ++i)
    {
        auto& o = octave[i];
        o.factor = noise->octaveFactor[i];
        o.amplitude = noise->octaveAmplitude[i];

        float fy;
        // The cell is lowered by the sign of y itself, not of the product, exactly as valueNoise2D
        // does; the two must agree for the results to match bit for bit.
        const int Y = latticeCell (o.factor * y, y < 0.0f, fy);
        o.sy = smoothWeight (fy);
        o.r0 = rowHash (s, noise->seed, Y);
        // The wrapping add matters at the extremes: a negative y out of the int range gives
        // INT_MIN, is lowered to INT_MAX, and one more would overflow a plain int.
        o.r1 = rowHash (s, noise->seed, addWrap (Y, 1));
        o.firstCell = 0;
        // The old tables hold values hashed for the previous row. With no cells, the range test in
        // lookUp fails for every x and the corners are hashed directly until setSpan is called
        // again.
        o.numCells = 0;
        o.tops = o.bottoms = nullptr;
    }
}

// Call after setRow, whose row hashes it tabulates. The first pass finds each octave's cell range
// and the total size; only then is the table resized and divided up, because a resize can move the
// storage and would leave pointers handed out earlier dangling.
void SxValueNoiseRow::setSpan (float xMin, float xMax)
{
    constexpr int64_t maxCells = 1 << 20;
    int64_t first[SxValueNoise::maxOctaves] = {}, count[SxValueNoise::maxOctaves] = {};
    size_t needed = 0;

    for (int i = 0; i < numOctaves; ++i)
    {
        auto& o = octave[i];
        // Octaves are accepted or skipped one by one. A skipped one still samples correctly
        // through lookUp, but it makes every group in the vector paths fall back to single
        // samples.
        o.numCells = 0;

        const float lo = o.factor * xMin;
        const float hi = o.factor * xMax;

        // Written as a negation so that NaN is rejected too. The limit keeps the cell numbers well
        // inside int, and a negative factor, which swaps the ends, is skipped by the last test.
        if (! (lo >= -1.0e9f && hi <= 1.0e9f && lo <= hi))
            continue;

        // One cell of margin each side covers the x < 0 adjustment and rounding.
        first[i] = (int64_t) truncToInt (lo) - 1;
        // For scaled ends 2.3 and 5.7 the first cell is 1 and the count 5 + 1 - 1 + 1 = 6, so
        // cells 1 to 6 are covered. For a low end of -1.3 the first cell is -2, which is the
        // lowered cell a negative x uses.
        count[i] = (int64_t) truncToInt (hi) + 1 - first[i] + 1;

        if (count[i] > maxCells)
        {
            // A count of 0 makes the second pass leave this octave alone, so its numCells stays 0.
            count[i] = 0;
            continue;
        }

        needed += 2 * ((size_t) count[i] + 1 + rowPadding);
    }

    // The table only grows, so moving between spans of similar size does not allocate.
    if (table.size() < needed)
        table.resize (needed); // zeros: the padding is only ever loaded, never used

    float* next = table.data();

    for (int i = 0; i < numOctaves; ++i)
    {
        if (count[i] == 0)
            continue;

        auto& o = octave[i];
        o.firstCell = (int) first[i];
        o.numCells = (int) count[i];

        // A cell reads the lattice values at both of its ends, so each row holds one more.
        float* tops = next;
        float* bottoms = tops + count[i] + 1 + rowPadding;
        next = bottoms + count[i] + 1 + rowPadding;

        // The bound is inclusive because the last cell also reads the value at its far end.
        for (int64_t k = 0; k <= count[i]; ++k)
        {
            const int X = (int) (first[i] + k);
            // These are the same hashes cellCorners would compute, converted to float in the same
            // way, so tabulated and direct samples are equal.
            tops[k] = (float) hash16 (o.r0 ^ X);
            bottoms[k] = (float) hash16 (o.r1 ^ X);
        }

        o.tops = tops;
        o.bottoms = bottoms;
    }
}

// Each path takes as many samples as its group size allows and hands the rest down. On the AVX2
// path, 23 samples split into 16 with AVX2, 4 with SSE2 and 3 one by one. The comparisons rely on
// the SxSimdPath values rising with the instruction set.
void SxValueNoiseRow::sampleMany (const float* xs, float* out, int count) const noexcept
{
    int i = 0;
    const auto path = activeSimdPath();

#if defined(__x86_64__) && defined(__GNUC__)
    // The wider functions are compiled for their own instruction sets through target attributes,
    // so they may be called only when the active path permits them.
    if (path >= SxSimdPath::avx512)
    {
        sampleManyAvx512 (xs, out, count);
        return;
    }

    if (path >= SxSimdPath::avx2)
        i = sampleManyAvx2 (xs, out, count);
#endif

#if defined(__SSE2__)
    // The SSE2 function counts from the shifted pointers it is given, so its result is added to i.
    if (path >= SxSimdPath::sse2)
        i += sampleManySse2 (xs + i, out + i, count - i);
#endif

    for (; i < count; ++i)
        out[i] = sample (xs[i]);
}

// The vector paths below repeat the scalar steps lane by lane (the truncating
// conversions give INT_MIN out of range, as truncToInt does; max before min clamps NaN
// to 0 as clampUnit does), so their results are identical. A group with a lane outside
// the tabulated span is done one sample at a time.

#if defined (__SSE2__)
int SxValueNoiseRow::sampleManySse2 (const float* xs, float* out, int count) const noexcept
{
    int i = 0;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f), three = _mm_set1_ps (3.0f);
    // SSE2 compares integers only as signed; flipping the top bit of both sides turns that into an
    // unsigned comparison.
    const __m128i signBit = _mm_set1_epi32 ((int) 0x80000000u);

    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (xs + i);
        // A true comparison is all ones, which is -1 as an integer, so adding it lowers the cell
        // in lanes where x is negative. The test is on x, not on the product, as in lookUp.
        const __m128i negative = _mm_castps_si128 (_mm_cmplt_ps (x, zero));
        __m128i accumulator = _mm_setzero_si128();
        bool inSpan = true;

        for (int o = 0; o < numOctaves && inSpan; ++o)
        {
            const auto& oct = octave[o];
            const __m128 fxs = _mm_mul_ps (_mm_set1_ps (oct.factor), x);
            const __m128i X = _mm_add_epi32 (_mm_cvttps_epi32 (fxs), negative);
            const __m128i k = _mm_sub_epi32 (X, _mm_set1_epi32 (oct.firstCell));
            // One unsigned test covers both ends of the span: a cell below firstCell gives a
            // negative k, which reads as a huge number and fails as well.
            const __m128i below = _mm_cmplt_epi32 (_mm_xor_si128 (k, signBit), _mm_xor_si128 (_mm_set1_epi32 (oct.numCells), signBit));

            if (_mm_movemask_epi8 (below) != 0xffff)
            {
                inSpan = false;
                break;
            }

            // SSE2 has no gather instruction, so the indices go through memory and the corners are
            // loaded one by one.
            alignas (16) int32_t cells[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (cells), k);
            const float* t = oct.tops;
            const float* b = oct.bottoms;
            const __m128 c00 = _mm_setr_ps (t[cells[0]], t[cells[1]], t[cells[2]], t[cells[3]]);
            const __m128 c10 = _mm_setr_ps (t[cells[0] + 1], t[cells[1] + 1], t[cells[2] + 1], t[cells[3] + 1]);
            const __m128 c01 = _mm_setr_ps (b[cells[0]], b[cells[1]], b[cells[2]], b[cells[3]]);
            const __m128 c11 = _mm_setr_ps (b[cells[0] + 1], b[cells[1] + 1], b[cells[2] + 1], b[cells[3] + 1]);

            // The order of operands matters: the maximum returns its second operand when one is
            // NaN, so zero has to come second.
            const __m128 fx = _mm_min_ps (_mm_max_ps (_mm_sub_ps (fxs, _mm_cvtepi32_ps (X)), zero), one);
            const __m128 sx = _mm_mul_ps (_mm_mul_ps (fx, fx), _mm_sub_ps (three, _mm_mul_ps (two, fx)));
            const __m128 top = _mm_add_ps (c00, _mm_mul_ps (_mm_sub_ps (c10, c00), sx));
            const __m128 bottom = _mm_add_ps (c01, _mm_mul_ps (_mm_sub_ps (c11, c01), sx));
            const __m128 value = _mm_add_ps (top, _mm_mul_ps (_mm_sub_ps (bottom, top), _mm_set1_ps (oct.sy)));
            // Truncating after every octave is part of the result, as in sample(). Product and sum
            // have to round separately too, since a fused multiply-add could land on the other
            // side of an integer.
            accumulator = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (value, _mm_set1_ps (oct.amplitude)), _mm_cvtepi32_ps (accumulator)));
        }

        // A group that left the span in any octave is computed afresh, so its partial sums are
        // simply dropped.
        if (inSpan)
            _mm_storeu_ps (out + i, _mm_mul_ps (_mm_cvtepi32_ps (accumulator), _mm_set1_ps (1.0f / 65535.0f)));
        else
            for (int j = i; j < i + 4; ++j)
                out[j] = sample (xs[j]);
    }

    return i;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__ ((target ("avx2"))) int SxValueNoiseRow::sampleManyAvx2 (const float* xs, float* out, int count) const noexcept
{
    int i = 0;
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f), two = _mm256_set1_ps (2.0f), three = _mm256_set1_ps (3.0f);
    const __m256i signBit = _mm256_set1_epi32 ((int) 0x80000000u), oneCell = _mm256_set1_epi32 (1);
    // Offsets stop at 6 because the far corner uses offset + 1, and 7 is the last float in the
    // register. A lane below the first one gives a negative offset, which reads as huge and sends
    // the group to the gathers.
    const __m256i windowEnd = _mm256_set1_epi32 ((int) 0x80000000u + 7); // offsets 0..6 (biased by the sign bit)

    for (; i + 8 <= count; i += 8)
    {
        const __m256 x = _mm256_loadu_ps (xs + i);
        const __m256i negative = _mm256_castps_si256 (_mm256_cmp_ps (x, zero, _CMP_LT_OQ));
        __m256i accumulator = _mm256_setzero_si256();
        bool inSpan = true;

        for (int o = 0; o < numOctaves; ++o)
        {
            const auto& oct = octave[o];
            const __m256 fxs = _mm256_mul_ps (_mm256_set1_ps (oct.factor), x);
            const __m256i X = _mm256_add_epi32 (_mm256_cvttps_epi32 (fxs), negative);
            const __m256i k = _mm256_sub_epi32 (X, _mm256_set1_epi32 (oct.firstCell));
            const __m256i below = _mm256_cmpgt_epi32 (_mm256_xor_si256 (_mm256_set1_epi32 (oct.numCells), signBit), _mm256_xor_si256 (k, signBit));

            if (_mm256_movemask_epi8 (below) != -1)
            {
                inSpan = false;
                break;
            }

            // Neighbouring samples mostly share a few cells: when all eight lie within
            // seven cells of the first lane's, one load of each row and lane permutes
            // replace the gathers.
            const int base = _mm256_cvtsi256_si32 (k);
            const __m256i offset = _mm256_sub_epi32 (k, _mm256_set1_epi32 (base));
            const __m256i inWindow = _mm256_cmpgt_epi32 (windowEnd, _mm256_xor_si256 (offset, signBit));
            __m256 c00, c10, c01, c11;

            if (_mm256_movemask_epi8 (inWindow) == -1)
            {
                // This may read up to seven floats past base, beyond the last tabulated value when
                // base is near the end of the span; the row padding keeps the load inside the
                // table.
                const __m256 t = _mm256_loadu_ps (oct.tops + base), b = _mm256_loadu_ps (oct.bottoms + base);
                const __m256i next = _mm256_add_epi32 (offset, oneCell);
                c00 = _mm256_permutevar8x32_ps (t, offset);
                c10 = _mm256_permutevar8x32_ps (t, next);
                c01 = _mm256_permutevar8x32_ps (b, offset);
                c11 = _mm256_permutevar8x32_ps (b, next);
            }
            else
            {
                const __m256i next = _mm256_add_epi32 (k, oneCell);
                // The span test has already shown every k to be in range, so the signed indices
                // are not negative. The 4 is the size of a float in bytes.
                c00 = _mm256_i32gather_ps (oct.tops, k, 4);
                c10 = _mm256_i32gather_ps (oct.tops, next, 4);
                c01 = _mm256_i32gather_ps (oct.bottoms, k, 4);
                c11 = _mm256_i32gather_ps (oct.bottoms, next, 4);
            }

            const __m256 fx = _mm256_min_ps (_mm256_max_ps (_mm256_sub_ps (fxs, _mm256_cvtepi32_ps (X)), zero), one);
            const __m256 sx = _mm256_mul_ps (_mm256_mul_ps (fx, fx), _mm256_sub_ps (three, _mm256_mul_ps (two, fx)));
            const __m256 top = _mm256_add_ps (c00, _mm256_mul_ps (_mm256_sub_ps (c10, c00), sx));
            const __m256 bottom = _mm256_add_ps (c01, _mm256_mul_ps (_mm256_sub_ps (c11, c01), sx));
            const __m256 value = _mm256_add_ps (top, _mm256_mul_ps (_mm256_sub_ps (bottom, top), _mm256_set1_ps (oct.sy)));
            accumulator = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (value, _mm256_set1_ps (oct.amplitude)), _mm256_cvtepi32_ps (accumulator)));
        }

        if (inSpan)
            _mm256_storeu_ps (out + i, _mm256_mul_ps (_mm256_cvtepi32_ps (accumulator), _mm256_set1_ps (1.0f / 65535.0f)));
        else
            for (int j = i; j < i + 8; ++j)
                out[j] = sample (xs[j]);
    }

    return i;
}

// Unlike the other paths this one finishes the whole array, including a short last group, so
// sampleMany returns straight after it.
__attribute__ ((target ("avx512f,avx512vl"))) void SxValueNoiseRow::sampleManyAvx512 (const float* xs, float* out, int count) const noexcept
{
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps (1.0f), two = _mm512_set1_ps (2.0f), three = _mm512_set1_ps (3.0f);
    const __m512i oneCell = _mm512_set1_epi32 (1), windowLast = _mm512_set1_epi32 (14);

    for (int i = 0; i < count; i += 16)
    {
        // The last group's missing lanes repeat its first sample and are not stored.
        const int lanes = count - i < 16 ? count - i : 16;
        // Five remaining samples give the mask 0x1f. For 16 the shift is done in 32 bits, so 65536
        // - 1 gives all sixteen lanes.
        const auto active = (__mmask16) ((1u << lanes) - 1u);
        // The masked load does not touch memory past the end of xs. Filling idle lanes with the
        // first sample means they pass or fail the span test together with it and cannot force a
        // fallback themselves.
        const __m512 x = _mm512_mask_loadu_ps (_mm512_set1_ps (xs[i]), active, xs + i);
        const __m512i negative = _mm512_maskz_set1_epi32 (_mm512_cmp_ps_mask (x, zero, _CMP_LT_OQ), -1);
        __m512i accumulator = _mm512_setzero_si512();
        bool inSpan = true;

        for (int o = 0; o < numOctaves; ++o)
        {
            const auto& oct = octave[o];
            const __m512 fxs = _mm512_mul_ps (_mm512_set1_ps (oct.factor), x);
            const __m512i X = _mm512_add_epi32 (_mm512_cvttps_epi32 (fxs), negative);
            const __m512i k = _mm512_sub_epi32 (X, _mm512_set1_epi32 (oct.firstCell));

            if (_mm512_cmplt_epu32_mask (k, _mm512_set1_epi32 (oct.numCells)) != 0xffff)
            {
                inSpan = false;
                break;
            }

            // As in the AVX2 path, with a window of fifteen cells.
            const int base = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (k));
            const __m512i offset = _mm512_sub_epi32 (k, _mm512_set1_epi32 (base));
            __m512 c00, c10, c01, c11;

            // The largest offset is 14 so that offset + 1 still indexes the sixteen loaded floats.
            // The load reaches base + 15, so rowPadding must not be cut below what that needs.
            if (_mm512_cmple_epu32_mask (offset, windowLast) == 0xffff)
            {
                const __m512 t = _mm512_loadu_ps (oct.tops + base), b = _mm512_loadu_ps (oct.bottoms + base);
                const __m512i next = _mm512_add_epi32 (offset, oneCell);
                c00 = _mm512_permutexvar_ps (offset, t);
                c10 = _mm512_permutexvar_ps (next, t);
                c01 = _mm512_permutexvar_ps (offset, b);
                c11 = _mm512_permutexvar_ps (next, b);
            }
            else
            {
                const __m512i next = _mm512_add_epi32 (k, oneCell);
                c00 = _mm512_i32gather_ps (k, oct.tops, 4);
                c10 = _mm512_i32gather_ps (next, oct.tops, 4);
                c01 = _mm512_i32gather_ps (k, oct.bottoms, 4);
                c11 = _mm512_i32gather_ps (next, oct.bottoms, 4);
            }

            const __m512 fx = _mm512_min_ps (_mm512_max_ps (_mm512_sub_ps (fxs, _mm512_cvtepi32_ps (X)), zero), one);
            const __m512 sx = _mm512_mul_ps (_mm512_mul_ps (fx, fx), _mm512_sub_ps (three, _mm512_mul_ps (two, fx)));
            const __m512 top = _mm512_add_ps (c00, _mm512_mul_ps (_mm512_sub_ps (c10, c00), sx));
            const __m512 bottom = _mm512_add_ps (c01, _mm512_mul_ps (_mm512_sub_ps (c11, c01), sx));
            const __m512 value = _mm512_add_ps (top, _mm512_mul_ps (_mm512_sub_ps (bottom, top), _mm512_set1_ps (oct.sy)));
            accumulator = _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (value, _mm512_set1_ps (oct.amplitude)), _mm512_cvtepi32_ps (accumulator)));
        }

        // The mask keeps the store from writing beyond out + count; the fallback loop is bounded
        // by lanes for the same reason.
        if (inSpan)
            _mm512_mask_storeu_ps (out + i, active, _mm512_mul_ps (_mm512_cvtepi32_ps (accumulator), _mm512_set1_ps (1.0f / 65535.0f)));
        else
            for (int j = i; j < i + lanes; ++j)
                out[j] = sample (xs[j]);
    }
}
#endif
