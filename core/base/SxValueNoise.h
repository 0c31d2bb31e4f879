#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

//==============================================================================
/**
    Fractal two-dimensional value noise: hashed lattice values, smoothly
    interpolated and summed over up to eight octaves.

    A plain record, copied by value with its owner. The lookups only read the
    record and constant tables, so any number of threads may sample their own
    copies (or one shared, unchanging record) at the same time.
*/
struct SxValueNoise
{
    static constexpr int maxOctaves = 8;

    float seed = 0.0f;          // offset mixed into every lattice hash
    float persistence = 0.5f;   // amplitude ratio from one octave to the next
    float frequency = 10.0f;    // base lattice frequency
    float scale = 1.0f;         // divides the base frequency: larger gives larger features
    int32_t octaveFrequency[maxOctaves] {};
    float octaveAmplitude[maxOctaves] {};
    float octaveFactor[maxOctaves] {};
    int32_t octaves = 0;        // octaves in use, 0..8
};

/** The same record under the name the artistic effects use. */
using ValueNoiseGenerator = SxValueNoise;

//==============================================================================
/** Seed, persistence 0.5, frequency 10, scale 1, four octaves; then updateNoiseOctaves. */
void initValueNoise (SxValueNoise& noise, int seed);

/** initValueNoise, then scale 5, frequency 20, four octaves and persistence 0.75, in that
    order (octave factors 0.2, 0.35, 0.65, 1.25): the record of the octave-noise masks. */
void initFourOctaveNoise (SxValueNoise& noise, int seed);

/** Stores the seed as a float; the octave tables are left alone. */
void setValueNoiseSeed (SxValueNoise& noise, int seed);

/** Setters that store the value and recompute the octave tables. */
void setValueNoiseFrequency (SxValueNoise& noise, float frequency);
void setValueNoisePersistence (SxValueNoise& noise, float persistence);
void setValueNoiseScale (SxValueNoise& noise, float scale);

/** Sets the octave count (clamped to 0..8: a larger count has no tables) and recomputes. */
void setValueNoiseOctaves (SxValueNoise& noise, int octaves);

/** Recomputes the octave frequencies, amplitudes (normalised to sum 1) and coordinate
    factors from frequency, scale and persistence. Does nothing while octaves <= 0.
    A frequency-to-scale ratio that is not a finite number below 2^24 (for example a
    scale of 0) uses lattice frequency 2, as the x86 conversion the noise was tuned on did.
*/
void updateNoiseOctaves (SxValueNoise& noise);

/** Fractal noise 0..1, always a multiple of 1/65535; 0 when octaves < 1. */
inline float valueNoise2D (const SxValueNoise& noise, float x, float y) noexcept;

/**
    valueNoise2D along one row. y is fixed, so the row hashes of every octave are
    taken once per row; setSpan() then tabulates the lattice values of every cell
    that x in a range can reach, so a sample costs a few products and table reads.
    sample (x) returns exactly valueNoise2D (noise, x, y), inside the span or not.

    One sampler can be moved from row to row and span to span without allocating
    once its table has grown. The noise record must outlive it and stay unchanged.
    One thread.
*/
class SxValueNoiseRow
{
public:
    explicit SxValueNoiseRow (const SxValueNoise& noiseToSample) noexcept : noise (&noiseToSample) {}

    /** The sampler for row y (without a span). */
    SxValueNoiseRow (const SxValueNoise& noiseToSample, float y) noexcept : noise (&noiseToSample) { setRow (y); }

    /** Samples another noise record from now on (call setRow next); the table's memory is kept. */
    void setNoise (const SxValueNoise& noiseToSample) noexcept
    {
        noise = &noiseToSample;
        numOctaves = 0;
    }

    /** Moves to row y; the span is dropped. */
    void setRow (float y) noexcept;

    /** Tabulates the lattice values for xMin <= x <= xMax on the current row. A span
        wider than a million cells (or not finite) is not tabulated: samples then hash
        directly, with the same results.
    */
    void setSpan (float xMin, float xMax);

    /** valueNoise2D (noise, x, y), bit for bit. */
    inline float sample (float x) const noexcept;

    /** out[i] = sample (xs[i]) for i < count. Four samples at a time run interleaved,
        so the per-octave sums of different samples overlap in the processor.
    */
    void sampleMany (const float* xs, float* out, int count) const noexcept;

private:
   #if defined (__SSE2__)
    /** sampleMany's groups of four with SSE2; returns how many it did. */
    int sampleManySse2 (const float* xs, float* out, int count) const noexcept;
   #endif

#if defined(__x86_64__) && defined(__GNUC__)
    /** sampleMany's groups of eight with AVX2; returns how many it did. */
    int sampleManyAvx2 (const float* xs, float* out, int count) const noexcept;

    /** sampleMany for all count samples, sixteen at a time with AVX-512. */
    void sampleManyAvx512 (const float* xs, float* out, int count) const noexcept;
#endif

    struct Octave;
    static inline float lookUp (const Octave& o, float x) noexcept;

    struct Octave
    {
        float factor = 0, amplitude = 0, sy = 0;
        int r0 = 0, r1 = 0;
        int firstCell = 0, numCells = 0;   // tabulated cells: firstCell .. firstCell + numCells - 1
        const float* tops = nullptr; // hash16 (r0 ^ X) for X = firstCell .. firstCell + numCells,
        const float* bottoms = nullptr; // and hash16 (r1 ^ X); each row is followed by rowPadding
            // more floats, so a whole register may be loaded at any cell
    };

    static constexpr int rowPadding = 16;

    const SxValueNoise* noise;
    Octave octave[SxValueNoise::maxOctaves];
    int numOctaves = 0;
    std::vector<float> table;
};

/** Variant whose lattice repeats in y after each octave's frequency. */
float tileableValueNoise2D (const SxValueNoise& noise, float x, float y) noexcept;

/** Variant that sums each octave's absolute deviation from 0.5, doubled. */
float turbulenceNoise2D (const SxValueNoise& noise, float x, float y) noexcept;

/** Noise of a displaced point: kinds 1 and 5 shift both coordinates, kind 2 replaces y; others give 0. */
float warpedValueNoise2D (const SxValueNoise& noise, float x, float y, int kind) noexcept;

/** One octave of smooth noise along a line, ignoring the octave tables. */
float valueNoise1D (const SxValueNoise& noise, float x) noexcept;

/** A 16-bit hash (0..65535) of the low 16 bits of v through the four permutation tables. */
inline int hash16 (int v) noexcept;

/** hash16 (a ^ b). */
inline int hashNoise2D (int a, int b) noexcept;

//==============================================================================
// Implementation details of the inline lookups.

namespace SxNoiseTables
{
    /** The four fixed permutations of 0..255. They must never change: stored seeds
        have to keep producing the same paper.
    */
    extern const uint8_t A[256];
    extern const uint8_t B[256];
    extern const uint8_t C[256];
    extern const uint8_t D[256];

    /** Truncation toward zero without undefined behaviour: a value outside the int range
        (or NaN) gives INT_MIN, the x86 "integer indefinite" the noise was tuned on.
    */
    inline int truncToInt (float v) noexcept
    {
        return (v > -2147483904.0f && v < 2147483648.0f) ? (int) v : INT_MIN;
    }

    /** Wrapping integer addition (only the low 16 bits reach the hash). */
    inline int addWrap (int a, int b) noexcept
    {
        return (int) ((uint32_t) a + (uint32_t) b);
    }

    /** Keeps an interpolation weight in 0..1 (NaN gives 0); in range it is unchanged. */
    inline float clampUnit (float t) noexcept
    {
        return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    }

    /** The smooth interpolation weight 3t^2 - 2t^3. */
    inline float smoothWeight (float t) noexcept
    {
        return t * t * (3.0f - 2.0f * t);
    }

    /** The lattice cell holding the scaled coordinate v (one lower when lowerCell is set,
        for a negative coordinate), with v's position inside it in fraction (0..1).
    */
    inline int latticeCell (float v, bool lowerCell, float& fraction) noexcept
    {
        int cell = truncToInt (v);

        if (lowerCell)
            cell = addWrap (cell, -1);

        fraction = clampUnit (v - (float) cell);
        return cell;
    }

    /** The hash of lattice row Y that the corner values of that row are hashed with. */
    inline int rowHash (int seedBits, float seed, int Y) noexcept
    {
        return truncToInt ((float) hash16 (seedBits ^ Y) + seed);
    }

    /** The four corner values (0..65535) of cell X between the rows hashed r0 and r1. */
    struct CellCorners
    {
        float c00, c10, c01, c11;
    };

    inline CellCorners cellCorners (int r0, int r1, int X) noexcept
    {
        return { (float) hash16 (r0 ^ X), (float) hash16 (r0 ^ addWrap (X, 1)),
                 (float) hash16 (r1 ^ X), (float) hash16 (r1 ^ addWrap (X, 1)) };
    }

    /** One octave's corner values and smoothed weights around the scaled point (fxs, fys);
        the flags lower the cell indices as latticeCell does.
    */
    struct OctaveCell
    {
        CellCorners corners;
        float sx, sy;
    };

    inline OctaveCell octaveCell (int seedBits, float seed, float fxs, float fys, bool lowerX, bool lowerY) noexcept
    {
        float fx, fy;
        const int X = latticeCell (fxs, lowerX, fx);
        const int Y = latticeCell (fys, lowerY, fy);
        const int r0 = rowHash (seedBits, seed, Y);
        const int r1 = rowHash (seedBits, seed, addWrap (Y, 1));
        return { cellCorners (r0, r1, X), smoothWeight (fx), smoothWeight (fy) };
    }
} // namespace SxNoiseTables

inline int hash16 (int v) noexcept
{
    using namespace SxNoiseTables;
    const int lo = v & 255;
    const int hi = (v >> 8) & 255;
    return (int) D[hi ^ C[lo]] * 256 + (int) B[A[hi] ^ lo];
}

inline int hashNoise2D (int a, int b) noexcept
{
    return hash16 (a ^ b);
}

inline float valueNoise2D (const SxValueNoise& noise, float x, float y) noexcept
{
    using namespace SxNoiseTables;

    if (noise.octaves < 1)
        return 0.0f;

    const int octaves = noise.octaves < SxValueNoise::maxOctaves ? noise.octaves : SxValueNoise::maxOctaves;
    const int s = truncToInt (noise.seed);
    int accumulator = 0;

    for (int i = 0; i < octaves; ++i)
    {
        const float f = noise.octaveFactor[i];
        const auto cell = octaveCell (s, noise.seed, f * x, f * y, x < 0.0f, y < 0.0f);
        const auto& c = cell.corners;

        const float top = c.c00 + (c.c10 - c.c00) * cell.sx;
        const float bottom = c.c01 + (c.c11 - c.c01) * cell.sx;
        const float value = top + (bottom - top) * cell.sy;

        // The running sum is cut to an integer after every octave. Amplitudes are
        // sanitised to 0..1 by updateNoiseOctaves, so it stays within 0..65535.
        accumulator = truncToInt (value * noise.octaveAmplitude[i] + (float) accumulator);
    }

    return (float) accumulator * (1.0f / 65535.0f);
}

/** One octave's interpolated lattice value at x (before weighting). */
inline float SxValueNoiseRow::lookUp (const Octave& o, float x) noexcept
{
    using namespace SxNoiseTables;

    float fx;
    const int X = latticeCell (o.factor * x, x < 0.0f, fx);
    const auto k = (unsigned) ((int64_t) X - o.firstCell);
    CellCorners c;

    if (k < (unsigned) o.numCells)
        c = { o.tops[k], o.tops[k + 1], o.bottoms[k], o.bottoms[k + 1] };
    else
        c = cellCorners (o.r0, o.r1, X);

    const float sx = smoothWeight (fx);
    const float top = c.c00 + (c.c10 - c.c00) * sx;
    const float bottom = c.c01 + (c.c11 - c.c01) * sx;
    return top + (bottom - top) * o.sy;
}

inline float SxValueNoiseRow::sample (float x) const noexcept
{
    using namespace SxNoiseTables;

    int accumulator = 0;

    for (int i = 0; i < numOctaves; ++i)
        accumulator = truncToInt (lookUp (octave[i], x) * octave[i].amplitude + (float) accumulator);

    return (float) accumulator * (1.0f / 65535.0f);
}
