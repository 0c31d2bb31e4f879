#pragma once

// Float rasters and the small pixel toolkit the texture generator draws with.
// Everything here is deterministic: the same calls give the same bits on every run.

#include <cstddef>
#include <cstdint>
#include <vector>

//==============================================================================
/** A single-channel float raster, row-major, values nominally 0..1. */
struct TexPlane
{
    TexPlane() = default;
    TexPlane (int w, int h, float fill = 0.0f);

    float& at (int x, int y) noexcept { return pixels[(size_t) y * (size_t) width + (size_t) x]; }
    float at (int x, int y) const noexcept { return pixels[(size_t) y * (size_t) width + (size_t) x]; }

    /** The pixel at (x, y) with both coordinates wrapped around the plane. */
    float atWrapped (int x, int y) const noexcept;

    /** Bilinear sample; wrapped when wrap is set, else clamped to the edges. */
    float sample (float x, float y, bool wrap) const noexcept;

    int width = 0;
    int height = 0;
    std::vector<float> pixels;
};

/** An RGB float raster (three planes), values 0..1. */
struct TexColourPlane
{
    TexColourPlane() = default;
    TexColourPlane (int w, int h, float r = 0.0f, float g = 0.0f, float b = 0.0f);

    int width = 0;
    int height = 0;
    TexPlane red, green, blue;
};

/** An RGB colour with float channels 0..1. */
struct TexColour
{
    float r = 0.0f, g = 0.0f, b = 0.0f;

    static TexColour fromHex (uint32_t rgb) noexcept;
    TexColour mixedWith (TexColour other, float t) const noexcept;
    TexColour scaled (float f) const noexcept { return { r * f, g * f, b * f }; }
};

//==============================================================================
/** A small seeded generator (splitmix64) for placing marks; never shared between entries. */
class TexRandom
{
public:
    explicit TexRandom (uint64_t seed) noexcept
        : state (seed) {}

    uint64_t next() noexcept;
    /** Uniform in [0, 1). */
    float nextFloat() noexcept;
    /** Uniform in [low, high). */
    float range (float low, float high) noexcept { return low + (high - low) * nextFloat(); }
    /** Uniform integer in [0, n). */
    int nextInt (int n) noexcept;
    /** Approximately normal, mean 0, deviation 1 (sum of four uniforms). */
    float nextGaussian() noexcept;

private:
    uint64_t state;
};

//==============================================================================
float texClamp01 (float v) noexcept;
float texSmoothstep (float edge0, float edge1, float v) noexcept;
float texLerp (float a, float b, float t) noexcept;

/** Maps the plane so that the given low and high quantiles become 0 and 1 (clipped). */
void texNormalise (TexPlane& plane, float lowQuantile = 0.005f, float highQuantile = 0.995f);

/** Separable box blur run three times (close to a Gaussian of the given radius). */
void texBlur (TexPlane& plane, float radius, bool wrap);

/** Adds scale * other to the plane (same size). */
void texAdd (TexPlane& plane, const TexPlane& other, float scale);

/** Raises every value (clamped to 0..1) to the given power. */
void texPower (TexPlane& plane, float exponent);

/** A lit view of a height plane: Lambert shading from the upper left, 0..1. */
TexPlane texShade (const TexPlane& height, float reliefStrength, bool wrap);

/** Area-average (box) reduction or bilinear enlargement to the given size. */
TexPlane texResize (const TexPlane& plane, int newWidth, int newHeight, bool wrap);
TexColourPlane texResize (const TexColourPlane& plane, int newWidth, int newHeight);

/** Multiplies each channel by the plane (same size). */
void texMultiply (TexColourPlane& colour, const TexPlane& factor);

/** Blends colour c into the raster with per-pixel weight mask * opacity. */
void texBlendColour (TexColourPlane& colour, const TexPlane& mask, TexColour c, float opacity);

/** A colour raster that is the grey plane in every channel. */
TexColourPlane texGreyToColour (const TexPlane& plane);
