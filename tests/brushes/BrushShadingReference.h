#pragma once

#include "BrushCpuReference.h"
#include "core/image/SxImageAlphaByte.h"

#include <random>

#include <array>
#include <cmath>

// The building blocks of the stamp programs written from their rules, in double: canvas
// grain, spill against the photo, depth normal and the light forms.

using Vec3d = std::array<double, 3>;

inline double dot3 (const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline Vec3d normalise3 (const Vec3d& v)
{
    const double l = std::sqrt (dot3 (v, v));
    return { v[0] / l, v[1] / l, v[2] / l };
}

inline double smoothstepOf (double e0, double e1, double x)
{
    const double t = std::clamp ((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

inline double contrastOf (double v, double k) { return (v - 0.5) * std::max (k + 1.0, 0.0) + 0.5; }

/** A canvas texture as its GL upload holds it: (v, v, v, 255) per texel. */
inline TexelImage greyTexels (const std::vector<uint8_t>& values, int w, int h)
{
    TexelImage t;
    t.width = w;
    t.height = h;
    for (auto v : values)
        t.pixels.push_back (memoryBytes (v, v, v, 255));
    return t;
}

/** The grain factor at a fragment, with S the strength and pos "u_pos". */
inline double canvasGrain (const TexelImage& canvasTexture, double scale, double S, double k, double fragX, double fragY,
                           double posX, double posY)
{
    const double w = canvasTexture.width, h = canvasTexture.height;
    const double px = (fragX + posX) / scale, py = (fragY + posY) / scale;
    const double wx = px - w * std::floor (px / w), wy = py - h * std::floor (py / h);
    const double g = 1.0 - canvasTexture.linear (wx / w, wy / h)[0];
    const double t = std::min (S / 0.35, 1.0);
    return (1.0 - t) + t * std::min (contrastOf (g, S * k) * (1.0 + (1.0 - S * 0.5)), 1.0);
}

inline double weightedBrightness (double r, double g, double b) { return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b); }

/** The spill factor: photo holds A, R, G, B bytes (texel r = A, g = R, ...), sampled at
    the fragment over the canvas size. */
inline double spillFactor (const TexelImage& photo, double canvasW, double canvasH, double fragX, double fragY,
                           double r, double g, double b, double spill)
{
    const Rgba o = photo.linear (fragX / canvasW, fragY / canvasH);
    const double k1 = weightedBrightness (o[1], o[2], o[3]);
    return 1.0 - std::min (std::abs (weightedBrightness (r, g, b) - k1) * 1.65 * spill, 1.0);
}

inline Vec3d depthNormal (const Vec3d& n, double depth)
{
    const Vec3d u = normalise3 (n);
    return normalise3 ({ u[0] * depth, u[1] * depth, 1.0 + (u[2] - 1.0) * depth });
}

struct LightReference
{
    Vec3d L;
    Rgba C; // R, G, B, A 0..1
    double lightAdjuster = 1, shadowAdjuster = 1;

    void formA (Rgba& c, const Vec3d& n) const
    {
        const double s = dot3 (L, n) / std::sqrt (dot3 (n, n));
        for (int i = 0; i < 3; ++i)
            c[(size_t) i] += s > L[2] ? C[(size_t) i] * (s - L[2]) * C[3] * lightAdjuster : -C[(size_t) i] * (L[2] - s) * C[3] * shadowAdjuster;
    }

    /** With the divisor kept from 0 (a light from straight below). */
    void formB (Rgba& c, const Vec3d& n, double D) const
    {
        const double s = dot3 (n, L);
        const double h = std::clamp ((L[2] - s) / std::max (L[2] + 1.0, 1e-4), 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            c[(size_t) i] += s > L[2] ? C[(size_t) i] * (s - L[2]) * C[3] * lightAdjuster * D : -C[(size_t) i] * h * C[3] * shadowAdjuster * D;
    }
};

inline Rgba rgbaOfArgb (const uint8_t argb[4]) { return { argb[1] / 255.0, argb[2] / 255.0, argb[3] / 255.0, argb[0] / 255.0 }; }

/** A 7 x 5 canvas texture of varied grey. */
struct CanvasTexture
{
    CanvasTexture() : mask (7, 5)
    {
        std::mt19937 rng (21);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
            {
                const auto v = (uint8_t) (rng() & 0xff);
                mask.getLinePointer (y)[x] = v;
                values.push_back (v);
            }
    }

    TexelImage texels() const { return greyTexels (values, 7, 5); }

    SxImageAlphaByte mask;
    std::vector<uint8_t> values;
};


/** The relief lighting of one pixel: colour (R, G, B, A, as sampled), the normal texel N
    (encoded, coverage in alpha), cast shadow and occlusion already scaled by their
    strengths; clamped to 0..1. */
struct ReliefLightingReference
{
    Vec3d L;
    Rgba C;
    double depth = 1, lightAdjuster = 1, shadowAdjuster = 1, dampen = 0, specular = 0, shininess = 8;

    Rgba apply (Rgba out, const Rgba& N, double shadow, double ao) const
    {
        if (N[3] > 0.001)
        {
            Vec3d n { N[0] * 2 - 1, N[1] * 2 - 1, N[2] * 2 - 1 };
            n[0] *= 1 - dampen;
            n[1] *= 1 - dampen;
            const Vec3d normal = normalise3 ({ n[0] * depth, n[1] * depth, 1 + (n[2] - 1) * depth });
            const Vec3d l = normalise3 (L);
            const double D = std::clamp (N[3], 0.0, 1.0), G = 1 - shadow, s = dot3 (normal, l);
            for (size_t i = 0; i < 3; ++i)
                out[i] += s > l[2] ? C[i] * (s - l[2]) * G * C[3] * lightAdjuster * D
                                   : -C[i] * std::clamp ((l[2] - s) / std::max (l[2] + 1, 1e-4), 0.0, 1.0) * C[3] * shadowAdjuster * D;
            if (specular > 0.001)
            {
                const Vec3d halfway = normalise3 ({ l[0], l[1], l[2] + 1 });
                double sp = std::max (std::pow (std::max (dot3 (normal, halfway), 0.0), shininess) - std::pow (std::max (halfway[2], 0.0), shininess), 0.0)
                            * specular * D * depth;
                sp *= 1 - 0.5 * sp;
                for (size_t i = 0; i < 3; ++i)
                    out[i] += C[i] * sp * C[3] * G;
            }
            for (size_t i = 0; i < 3; ++i)
                out[i] *= 1 - shadow * 0.35 - ao * 0.5;
        }
        for (auto& v : out)
            v = std::clamp (v, 0.0, 1.0);
        return out;
    }
};
