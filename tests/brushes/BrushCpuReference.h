#pragma once

#include "BrushGlTestSupport.h"
#include "brushes/sprites/Sprite.h"

#include <cmath>
#include <vector>

// A CPU reference of the brush renderer, written from its drawing rules: the stamp quad
// (turned about its pivot, placed at its position plus the render offset), texture
// coordinates interpolated across it and sampled linearly (clamped), the tint or mask
// colour, the paint or erase blend factors, and one rounding to bytes after each stamp.

/** A framebuffer of premultiplied R, G, B, A values held as whole bytes / 255. */
struct ReferenceFramebuffer
{
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    /** (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) on all four channels, as the relief targets blend. */
    bool plainAlphaBlend = false;

    ReferenceFramebuffer (int w, int h) : width (w), height (h), pixels ((size_t) w * (size_t) h, Rgba {}) {}

    Rgba& at (int x, int y) { return pixels[(size_t) y * (size_t) width + (size_t) x]; }

    static double quantise (double v) { return std::lround (std::clamp (v, 0.0, 1.0) * 255.0) / 255.0; }

    /** The image (bytes A, R, G, B, straight) as the premultiplying upload leaves it. */
    void loadStraightArgb (const SxImageRgbaBytes& image)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint32_t p = image.getPixel (x, y);
                const double a = byteAt (p, 0) / 255.0;
                at (x, y) = { quantise (byteAt (p, 1) / 255.0 * a), quantise (byteAt (p, 2) / 255.0 * a),
                              quantise (byteAt (p, 3) / 255.0 * a), quantise (a) };
            }
    }

    /** Where a fragment of a stamp lies: its pixel (x, y), the interpolated texture
        coordinates (u, v) and the coordinates (fs, ft) 0..1 across the quad. */
    struct Fragment
    {
        int x, y;
        double u, v, fs, ft;
    };

    /** Draws one stamp whose straight source colour the function gives per fragment
        (clamped to 0..1), blended as the renderer blends. */
    template <typename Shade>
    void drawStampWith (const Sprite& s, bool erase, Shade&& shade, double offsetX = 0, double offsetY = 0)
    {
        const double px = s.pivotX + s.width / 2.0, py = s.pivotY + s.height / 2.0;
        const double c = std::abs (s.rotation) > 0.00001 ? std::cos ((double) s.rotation) : 1.0;
        const double sn = std::abs (s.rotation) > 0.00001 ? std::sin ((double) s.rotation) : 0.0;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // world = p + t + R (local - p): back to stamp space.
                const double wx = x + 0.5 - px - s.x - offsetX, wy = y + 0.5 - py - s.y - offsetY;
                const double lx = c * wx + sn * wy + px, ly = -sn * wx + c * wy + py;
                const double fs = (lx - s.originX) / s.width, ft = (ly - s.originY) / s.height;

                if (! (fs >= 0 && fs < 1 && ft >= 0 && ft < 1))
                    continue;

                const double u = s.texCoords[0] + fs * (s.texCoords[2] - s.texCoords[0]);
                const double v = s.texCoords[1] + ft * (s.texCoords[5] - s.texCoords[1]);
                Rgba src = shade (Fragment { x, y, u, v, fs, ft });

                for (auto& v2 : src)
                    v2 = std::clamp (v2, 0.0, 1.0);

                Rgba& d = at (x, y);
                if (plainAlphaBlend)
                    d = { src[0] * src[3] + d[0] * (1 - src[3]), src[1] * src[3] + d[1] * (1 - src[3]),
                          src[2] * src[3] + d[2] * (1 - src[3]), src[3] * src[3] + d[3] * (1 - src[3]) };
                else if (erase)
                    d = { d[0] * (1 - src[3]), d[1] * (1 - src[3]), d[2] * (1 - src[3]), d[3] * (1 - src[3]) };
                else
                    d = { src[0] * src[3] + d[0] * (1 - src[3]), src[1] * src[3] + d[1] * (1 - src[3]),
                          src[2] * src[3] + d[2] * (1 - src[3]), src[3] * (1 - d[3]) + d[3] };

                for (auto& v2 : d)
                    v2 = quantise (v2);
            }
    }

    /** Draws one stamp: atlas in R, G, B, A memory order, sampled linearly. */
    void drawStamp (const Sprite& s, const TexelImage& atlas, bool tintMode, bool erase, double offsetX = 0, double offsetY = 0)
    {
        drawStampWith (s, erase, [&] (const Fragment& f)
        {
            const Rgba brush = atlas.linear (f.u, f.v);
            if (tintMode)
                return Rgba { s.colour[1] / 255.0, s.colour[2] / 255.0, s.colour[3] / 255.0, s.colour[0] / 255.0 * s.opacity * brush[3] };
            return Rgba { brush[0] * brush[3], brush[0] * brush[3], brush[0] * brush[3], brush[3] * s.opacity };
        }, offsetX, offsetY);
    }

    /** The straight A, R, G, B bytes the un-premultiplying read-back gives, as
        R, G, B, A-ordered expectations of memory bytes 0..3 (A, R, G, B). */
    std::vector<Rgba> straightArgb() const
    {
        std::vector<Rgba> out;
        for (const auto& p : pixels)
        {
            if (p[3] <= 0)
                out.push_back ({ 0, 0, 0, 0 });
            else
                out.push_back ({ p[3], std::min (1.0, p[0] / p[3]), std::min (1.0, p[1] / p[3]), std::min (1.0, p[2] / p[3]) });
        }
        return out;
    }

    /** The raw bytes: memory order R, G, B, A. */
    std::vector<Rgba> raw() const { return pixels; }
};
