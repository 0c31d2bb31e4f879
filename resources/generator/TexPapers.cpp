/*
 * Makes a finished colour paper from a kind, a size and a seed. A fresh maker object carries the
 * size and a seed counter through one paper: the body is built first, then a pattern function
 * computes a coverage mask per pixel and inks it in, while plain papers stop at the body. Nearly
 * all steps colour the paper by multiplication, so the relief laid down with the body still shows
 * through later ink. Each random ingredient takes the next seed from the counter, so adding,
 * removing or reordering such steps changes everything drawn after them.
 */
#include "TexDraw.h"
#include "TexLibrary.h"
#include "TexNoise.h"

#include <algorithm>
#include <cmath>

// Colour background papers: a paper body (base colour, cloudy mottling, fibres and
// flecks, lit by its own surface relief), optionally printed with a pattern whose ink
// sits in the paper: it darkens by multiplication and varies a little in strength.

namespace
{
constexpr float pi = 3.1415927f;

// Recipes are written with designated initialisers, so they must name fields in this order, and a
// field left out keeps its default. With the defaults there are no fibres and no flecks.
struct PaperRecipe
{
    TexColour base {};
    TexColour mottle {};
    float mottleAmount = 0.4f;
    float mottleCells = 4.0f;
    TexColour fibre {};
    float fibreAmount = 0.0f;
    float fibreLength = 60.0f;
    float fibreDensity = 1.0f; // fibres per 1000 square pixels
    TexColour fleck {};
    float fleckDensity = 0.0f; // flecks per 10000 square pixels
    TexSurface surface = TexSurface::cotton;
    float relief = 0.35f; // how strongly the surface's light and shade show
    float reliefScale = 3.0f; // steepness of the lit surface
};

// An aggregate filled as { width, height, seed }, so the order of the first three fields matters.
// Pattern functions take it by reference so that the counter runs on from the body into the
// prints.
struct PaperMaker
{
    int width, height;
    uint32_t seed;
    uint32_t next = 0;

    // Every call gives a new seed, wrapping modulo 2^32. For seed 2 the first is 2 * 6271 +
    // 15485863 = 15498405 and the second 30984268.
    uint32_t takeSeed() { return seed * 6271u + (++next) * 15485863u; }

    /** Fractal noise normalised to 0..1. */
    TexPlane fractal (float cells, int octaves, float gain, TexFractalKind kind = TexFractalKind::plain)
    {
        TexPlane plane = texFractalPlane (width, height, cells, octaves, gain, kind, takeSeed(), false);
        texNormalise (plane, 0.01f, 0.99f);
        return plane;
    }

    TexRandom random() { return TexRandom (((uint64_t) takeSeed() << 21) ^ 0xa5a5u); }

    // Takes exactly three seeds whatever the recipe: mottling, fibres with flecks, and surface. A
    // pattern therefore starts from the fourth, and switching fibres on or off leaves the surface
    // and the later prints as they were.
    TexColourPlane body (const PaperRecipe& r)
    {
        TexColourPlane paper (width, height, r.base.r, r.base.g, r.base.b);
        texBlendColour (paper, fractal (r.mottleCells, 6, 0.55f), r.mottle, r.mottleAmount);
        TexRandom rnd = random();

        if (r.fibreAmount > 0.0f)
        {
            TexPlane fibres (width, height);
            // Density is per area, so the look holds at other sizes: 1024 x 1024 at density 0.5
            // gives 524 fibres. The fraction is dropped, so a very small paper may get none.
            const int count = (int) ((float) width * (float) height / 1000.0f * r.fibreDensity);
            texScatterFibres (fibres, rnd, count, { r.fibreLength, 1.0f, 0.05f, 1.0f }, TexStamp::lighten, false);
            texBlur (fibres, 0.6f, false);
            texBlendColour (paper, fibres, r.fibre, r.fibreAmount);
        }

        if (r.fleckDensity > 0.0f)
        {
            TexPlane flecks (width, height);
            const int count = (int) ((float) width * (float) height / 10000.0f * r.fleckDensity);

            for (int i = 0; i < count; ++i)
                texDrawDot (flecks, rnd.range (0.0f, (float) width), rnd.range (0.0f, (float) height), rnd.range (0.8f, 2.4f), rnd.range (0.5f, 1.0f), TexStamp::lighten, false);

            texBlendColour (paper, flecks, r.fleck, 1.0f);
        }

        // The relief comes last so that its light and shade fall on mottling, fibres and flecks
        // alike.
        applyRelief (paper, texMakeSurface (r.surface, width, height, false, takeSeed()), r.relief, r.reliefScale);
        return paper;
    }

    static void applyRelief (TexColourPlane& paper, const TexPlane& surface, float amount, float steepness)
    {
        const TexPlane lit = texShade (surface, steepness, false);
        // If this differed from the level value of texShade, the relief would brighten or darken
        // the whole sheet instead of only its slopes.
        constexpr float flat = 0.71f; // what texShade gives a level surface
        TexPlane factor (paper.width, paper.height);

        // Only the departure from level is scaled: a lit value of 0.852 is 1.2 times flat, and
        // amount 0.35 turns that into a factor of 1.07. Amount 0 leaves the paper unchanged.
        for (size_t i = 0; i < lit.pixels.size(); ++i)
            factor.pixels[i] = 1.0f + (lit.pixels[i] / flat - 1.0f) * amount;

        texMultiply (paper, factor);
    }

    /** Prints ink through the mask: multiplied into the paper, strength varying softly. */
    void print (TexColourPlane& paper, const TexPlane& mask, TexColour ink, float opacity)
    {
        // This takes a seed on each call, so two prints on one paper vary independently.
        const TexPlane variation = fractal (24.0f, 4, 0.5f);

        for (size_t i = 0; i < mask.pixels.size(); ++i)
        {
            // Strength runs from 82% to 100% of the opacity: a full mask at opacity 0.85 with
            // variation 0.5 gives 0.85 * 0.91, about 0.77. The clamp matters because a mask may
            // exceed 1, as the age mask of the parchment can. The mask must have the paper's size,
            // since both are walked by one index.
            const float w = texClamp01 (mask.pixels[i] * opacity * (0.82f + 0.18f * variation.pixels[i]));
            // An ink channel of 1 leaves the paper's channel alone and a lower one darkens it, so
            // printing cannot lighten; paint() is there for that.
            paper.red.pixels[i] *= texLerp (1.0f, ink.r, w);
            paper.green.pixels[i] *= texLerp (1.0f, ink.g, w);
            paper.blue.pixels[i] *= texLerp (1.0f, ink.b, w);
        }
    }

    /** Paints opaque colour through the mask (light inks on dark paper). */
    static void paint (TexColourPlane& paper, const TexPlane& mask, TexColour ink, float opacity)
    {
        texBlendColour (paper, mask, ink, opacity);
    }
};

TexColour hex (uint32_t rgb) { return TexColour::fromHex (rgb); }

/** Anti-aliased coverage of a band of half width w around 0, for distance d (pixels). */
float band (float d, float halfWidth) noexcept
{
    // The edge is a ramp one pixel wide, centred on halfWidth: for halfWidth 1 the coverage is 1
    // up to distance 0.5, 0.5 at 1 and 0 from 1.5.
    return texClamp01 (halfWidth + 0.5f - std::abs (d));
}

/** Distance from v to the nearest multiple of spacing. */
float toGrid (float v, float spacing) noexcept
{
    // The result is signed and at most half a spacing either way: v = 27 with spacing 10 gives -3,
    // three short of the line at 30.
    return v - spacing * std::round (v / spacing);
}

// Builds a mask of parallel lines without printing it. With vertical set the distance is measured
// along x, so the lines run down the sheet; otherwise they run across it. Takes one seed for the
// drift.
TexPlane ruledLines (PaperMaker& m, float spacing, float firstLine, float halfWidth, bool vertical, float wobble)
{
    TexPlane mask (m.width, m.height);
    const TexPlane drift = m.fractal (6.0f, 3, 0.5f);

    for (int y = 0; y < m.height; ++y)
    {
        for (int x = 0; x < m.width; ++x)
        {
            // The drift is centred on 0, so a wobble of 1.5 bends a line by at most 0.75 pixels
            // either way.
            const float along = (vertical ? (float) x : (float) y) - firstLine + wobble * (drift.at (x, y) - 0.5f);

            // Pixels more than half a spacing before the first line are left out, or the grid
            // would continue up to the sheet's edge.
            if (along > -spacing * 0.5f)
                mask.at (x, y) = band (toGrid (along, spacing), halfWidth);
        }
    }

    return mask;
}

//==============================================================================
TexColourPlane notebook (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xfbfbf6), .mottle = hex (0xf1efe6), .mottleAmount = 0.5f, .surface = TexSurface::hotPress, .relief = 0.25f });
    // Spacing follows the height: at 1040 pixels the lines are 40 apart and the first lies at y =
    // 120, leaving a blank head.
    const float spacing = (float) m.height / 26.0f;
    m.print (paper, ruledLines (m, spacing, spacing * 3.0f, 1.0f, false, 1.5f), hex (0x7fa6d6), 0.85f);

    TexPlane margin (m.width, m.height);
    const float marginX = (float) m.width * 0.11f;

    // A double rule: the second line is 6 pixels to the right of the first. The gap and line
    // widths are in pixels and do not grow with the sheet, though the margin's position does.
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            margin.at (x, y) = std::max (band ((float) x - marginX, 1.1f), band ((float) x - marginX - 6.0f, 0.9f));

    m.print (paper, margin, hex (0xe07f7f), 0.85f);
    return paper;
}

TexColourPlane graph (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xf6f8f2), .mottle = hex (0xeceee4), .surface = TexSurface::hotPress, .relief = 0.25f });
    // Taken from the width and used for rows too, so the cells are square whatever the sheet's
    // shape: 16 pixels at width 1024.
    const float cell = (float) m.width / 64.0f;
    TexPlane grid (m.width, m.height);

    for (int y = 0; y < m.height; ++y)
    {
        for (int x = 0; x < m.width; ++x)
        {
            // Every fifth line is wider and at full strength; at a cell of 16 pixels that is one
            // each 80. Taking the maximum rather than the sum keeps crossings no darker than the
            // stronger line.
            const float minor = std::max (band (toGrid ((float) x, cell), 0.55f), band (toGrid ((float) y, cell), 0.55f));
            const float major = std::max (band (toGrid ((float) x, cell * 5.0f), 1.1f), band (toGrid ((float) y, cell * 5.0f), 1.1f));
            grid.at (x, y) = std::max (minor * 0.55f, major);
        }
    }

    m.print (paper, grid, hex (0x6fbfa8), 0.8f);
    return paper;
}

TexColourPlane polkaDots (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xf3e9d4), .mottle = hex (0xe6d6b8), .mottleAmount = 0.45f, .relief = 0.35f });
    const float spacing = (float) m.width / 20.0f, radius = spacing * 0.26f;
    TexPlane dots (m.width, m.height);

    for (int y = 0; y < m.height; ++y)
    {
        for (int x = 0; x < m.width; ++x)
        {
            // Testing the nearest row alone is enough, because the radius of 0.26 spacings is less
            // than half the distance between rows.
            const float row = std::round ((float) y / spacing);
            // Odd rows move by half a spacing, which staggers the dots: at spacing 50 an even row
            // has centres at 0, 50, 100 and an odd row at 25, 75.
            const float shift = ((int) row & 1) != 0 ? spacing * 0.5f : 0.0f;
            const float dx = toGrid ((float) x + shift, spacing), dy = (float) y - row * spacing;
            dots.at (x, y) = texClamp01 (radius + 0.5f - std::sqrt (dx * dx + dy * dy));
        }
    }

    m.print (paper, dots, hex (0xc0453f), 0.95f);
    return paper;
}

TexColourPlane stripes (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xf1e8d6), .mottle = hex (0xe2d5bb), .relief = 0.35f });
    struct Stripe
    {
        float start, end;
        uint32_t ink;
    };
    // One repeat of the stripe pattern, as fractions of the period.
    const Stripe pattern[] = { { 0.00f, 0.30f, 0x86aca6 }, { 0.38f, 0.44f, 0xd4876a }, { 0.52f, 0.82f, 0x86aca6 }, { 0.90f, 0.93f, 0x3f5b66 } };
    const float period = (float) m.width / 9.0f;

    // Each stripe has its own ink and so needs its own mask and print; the gaps between them stay
    // bare paper.
    for (const Stripe& s : pattern)
    {
        TexPlane mask (m.width, m.height);

        for (int y = 0; y < m.height; ++y)
        {
            for (int x = 0; x < m.width; ++x)
            {
                const float p = std::fmod ((float) x, period);
                // The smaller distance to the two edges is positive inside the stripe. With period
                // 100 the stripe from 38 to 44 gives 1 at p = 41, 0.5 at p = 38 and 0 at p = 37.
                mask.at (x, y) = texClamp01 (std::min (p - s.start * period, s.end * period - p) + 0.5f);
            }
        }

        m.print (paper, mask, hex (s.ink), 0.8f);
    }

    return paper;
}

TexColourPlane gingham (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xfaf6f0), .mottle = hex (0xefe9df), .surface = TexSurface::linen, .relief = 0.5f, .reliefScale = 2.0f });
    const float period = (float) m.width / 16.0f;
    TexPlane mask (m.width, m.height);

    for (int y = 0; y < m.height; ++y)
    {
        for (int x = 0; x < m.width; ++x)
        {
            // A half width of a quarter period makes band and gap equally wide: at width 1024 the
            // period is 64 and each band covers 32 pixels.
            const float bx = band (toGrid ((float) x, period), period * 0.25f);
            const float by = band (toGrid ((float) y, period), period * 0.25f);
            // Where a red warp crosses a red weft the colour doubles up.
            mask.at (x, y) = 0.5f * bx + 0.5f * by;
        }
    }

    m.print (paper, mask, hex (0xb3262e), 1.0f);
    return paper;
}

TexColourPlane marbled (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xf2e8d2), .mottle = hex (0xe6d8b9), .relief = 0.2f });
    TexFractal f;
    f.cells = 2.0f;
    f.octaves = 5;
    f.gain = 0.5f;
    // The seeds are drawn once, before the loops; drawing them per pixel would give every pixel a
    // different field and leave only static.
    const uint32_t seedA = m.takeSeed(), seedB = m.takeSeed(), seedC = m.takeSeed();
    const TexColour inks[] = { hex (0x1f3d70), hex (0xc9a04a), hex (0xa6342e), hex (0xf3ead6), hex (0x3f7c8a), hex (0xe8d6a8) };
    const float bandsAcross = 20.0f;
    const float size = (float) m.height;

    const auto field = [&] (float x, float y, uint32_t s)
    {
        // The lambda changes the shared settings, so the seed must be set before every sample.
        f.seed = s;
        return texFractalAt (x, y, m.width, m.height, f, false);
    };

    for (int y = 0; y < m.height; ++y)
    {
        for (int x = 0; x < m.width; ++x)
        {
            // Bands of floated colour pulled into swirls by a warp of a warp, then
            // combed gently sideways.
            const float px = (float) x, py = (float) y;
            const float qx = field (px, py, seedA), qy = field (px + 517.0f, py + 291.0f, seedB);
            // The sampling point is pushed by up to about 0.35 of the height, which is what folds
            // the bands into swirls.
            const float swirl = field (px + 0.35f * size * qx, py + 0.35f * size * qy, seedC);
            // t counts bands: 20 from top to bottom, shifted by up to about 5 by the swirl. Its
            // whole part picks the ink and its fraction is the place within the band.
            float t = py / size * bandsAcross + 5.0f * swirl + 2.0f * qx;
            t += 0.18f * std::sin (px / size * 2.0f * pi * 7.0f);
            const float ft = t - std::floor (t);
            // The second remainder handles negative t, which the warp can cause near the top: t =
            // -0.3 has floor -1, and (-1 + 6) % 6 picks ink 5.
            const int index = (((int) std::floor (t)) % 6 + 6) % 6;
            const TexColour a = inks[index], b = inks[(index + 1) % 6];
            // The ink stays pure for four fifths of the band and then turns into the next one,
            // reaching it just where the next band begins, so there is no jump. The vein spans ft
            // from about 0.951 to 0.999 and so closes before ft returns to 0.
            const TexColour c = a.mixedWith (b, texSmoothstep (0.8f, 1.0f, ft));
            // A thin dark vein where two colours meet.
            const float vein = 1.0f - 0.3f * band ((ft - 0.975f) * 45.0f, 0.6f);
            const size_t i = (size_t) y * (size_t) m.width + (size_t) x;
            // Multiplied in directly at full strength instead of through print(), because the ink
            // differs from pixel to pixel.
            paper.red.pixels[i] *= c.r * vein;
            paper.green.pixels[i] *= c.g * vein;
            paper.blue.pixels[i] *= c.b * vein;
        }
    }

    return paper;
}

TexColourPlane harlequin (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0x27385f), .mottle = hex (0x1d2a4a), .mottleAmount = 0.5f, .relief = 0.35f });
    // w and h are the width and height of one diamond, so twelve fit across and each is half as
    // tall again as it is wide.
    const float w = (float) m.width / 12.0f, h = w * 1.5f;
    TexPlane dark (m.width, m.height), lines (m.width, m.height);

    for (int y = 0; y < m.height; ++y)
    {
        for (int x = 0; x < m.width; ++x)
        {
            // Diamond coordinates: u and v run along the two diagonals.
            const float u = (float) x / w + (float) y / h;
            const float v = (float) x / w - (float) y / h;
            const float fu = u - std::floor (u), fv = v - std::floor (v);
            // Crossing any diamond edge changes one of the two floors by 1 and flips the parity.
            // The bit test also works for the negative values that v takes.
            const bool alternate = (((int) std::floor (u) + (int) std::floor (v)) & 1) != 0;
            dark.at (x, y) = alternate ? 1.0f : 0.0f;
            // Zero on an edge and growing inwards; a smaller factor than 0.55 would widen the
            // lines.
            const float edge = std::min ({ fu, 1.0f - fu, fv, 1.0f - fv }) * w * 0.55f;
            lines.at (x, y) = band (edge, 0.9f);
        }
    }

    // The mask is a hard 0 or 1, so its slanted edges would show steps without this.
    texBlur (dark, 0.5f, false);
    m.print (paper, dark, hex (0x9aa6c0), 0.35f);
    // Gold on dark blue has to be painted, since printing only darkens. Coming last, it also
    // covers the joins between diamonds.
    PaperMaker::paint (paper, lines, hex (0xc9a550), 0.85f);
    return paper;
}

TexColourPlane roseWash (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xf8f2ec), .mottle = hex (0xf1e6de), .surface = TexSurface::coldPress, .relief = 0.45f });
    const TexPlane flow = m.fractal (1.6f, 6, 0.5f);
    const TexPlane granulation = texMakeSurface (TexSurface::watercolourGrain, m.width, m.height, false, m.takeSeed());
    TexPlane wash (m.width, m.height);

    for (size_t i = 0; i < wash.pixels.size(); ++i)
    {
        const float f = flow.pixels[i];
        // Pigment everywhere, pooled darker along the drying edges of the wash.
        const float pool = band ((f - 0.6f) * 80.0f, 2.0f) * 0.18f;
        // The base runs from 0.35 where the flow is at most 0.15 to 0.85 from 0.95 up. The pool
        // adds a thin contour where the flow passes 0.6, gone beyond about 0.03 either side, and
        // the grain shifts the sum by up to 0.075.
        wash.pixels[i] = 0.35f + 0.5f * texSmoothstep (0.15f, 0.95f, f) + pool + 0.15f * (granulation.pixels[i] - 0.5f);
    }

    m.print (paper, wash, hex (0xd48f99), 0.75f);
    return paper;
}

TexColourPlane parchment (PaperMaker& m)
{
    TexColourPlane paper = m.body ({ .base = hex (0xeddcb3), .mottle = hex (0xc9a468), .mottleAmount = 0.55f, .mottleCells = 3.0f, .fibre = hex (0xf6ead0), .fibreAmount = 0.4f, .fibreDensity = 0.2f, .surface = TexSurface::parchment, .relief = 0.3f });
    // Age: darker towards the edges and in a few soft stains.
    TexPlane age = m.fractal (6.0f, 5, 0.5f, TexFractalKind::turbulence);

    for (int y = 0; y < m.height; ++y)
    {
        for (int x = 0; x < m.width; ++x)
        {
            // The distance to the nearer side as a fraction of the sheet, 0 on the outermost
            // pixels.
            const float ex = std::min (x, m.width - 1 - x) / (float) m.width;
            const float ey = std::min (y, m.height - 1 - y) / (float) m.height;
            const float edge = 1.0f - texSmoothstep (0.0f, 0.18f, std::min (ex, ey));
            // The plane is reused in place: each pixel reads its own noise before it is
            // overwritten. Halfway into the 18% border, at ex = 0.09, the edge part is 0.75 * 0.5
            // = 0.375. Only noise above 0.55 leaves a stain, and both parts together can reach
            // 1.1.
            age.at (x, y) = 0.75f * edge + 0.35f * texSmoothstep (0.55f, 1.0f, age.at (x, y));
        }
    }

    m.print (paper, age, hex (0x9a7440), 0.8f);
    return paper;
}

/** The plain papers: a body and nothing printed on it. */
PaperRecipe plainRecipe (TexPaper paper)
{
    // A new plain paper needs a case here, or it falls through to the bare defaults of the recipe.
    switch (paper)
    {
        case TexPaper::warmWhite:
            return { .base = hex (0xf4efe4), .mottle = hex (0xe7dcc7), .mottleAmount = 0.45f, .fibre = hex (0xfffdf8), .fibreAmount = 0.6f, .fibreDensity = 0.5f, .fleck = hex (0xcdbb9a), .fleckDensity = 0.6f, .surface = TexSurface::cotton, .relief = 0.4f };
        case TexPaper::kraft:
            return { .base = hex (0xae8152), .mottle = hex (0x8f653b), .mottleAmount = 0.5f, .fibre = hex (0x6f4a28), .fibreAmount = 0.7f, .fibreLength = 30.0f, .fibreDensity = 1.2f, .fleck = hex (0x4f3319), .fleckDensity = 2.5f, .surface = TexSurface::recycled, .relief = 0.35f };
        case TexPaper::recycledBlue:
            return { .base = hex (0xaebccb), .mottle = hex (0x95a6b8), .mottleAmount = 0.45f, .fibre = hex (0xdfe6ee), .fibreAmount = 0.5f, .fibreLength = 25.0f, .fibreDensity = 0.8f, .fleck = hex (0x34465e), .fleckDensity = 2.0f, .surface = TexSurface::recycled, .relief = 0.35f };
        case TexPaper::sageFibre:
            return { .base = hex (0xb5c3a2), .mottle = hex (0x9fb08a), .mottleAmount = 0.5f, .fibre = hex (0xe8eedc), .fibreAmount = 0.85f, .fibreLength = 140.0f, .fibreDensity = 0.35f, .surface = TexSurface::mulberry, .relief = 0.35f };
        case TexPaper::charcoal:
            // On this dark base the mottling and flecks are lighter than the paper, the reverse of
            // kraft.
            return { .base = hex (0x2c2c2f), .mottle = hex (0x3a3a3e), .mottleAmount = 0.6f, .fleck = hex (0x76767a), .fleckDensity = 1.2f, .surface = TexSurface::sandstone, .relief = 0.45f, .reliefScale = 2.0f };
        case TexPaper::mustardCardstock:
            return { .base = hex (0xd8a72c), .mottle = hex (0xc4931b), .mottleAmount = 0.45f, .surface = TexSurface::pebble, .relief = 0.4f, .reliefScale = 2.5f };
        case TexPaper::burgundySuede:
            return { .base = hex (0x70212d), .mottle = hex (0x531620), .mottleAmount = 0.6f, .fibre = hex (0x8e3441), .fibreAmount = 0.4f, .fibreLength = 12.0f, .fibreDensity = 3.0f, .surface = TexSurface::felt, .relief = 0.35f };
        case TexPaper::sketchWhite:
            return { .base = hex (0xfafaf6), .mottle = hex (0xf0efe8), .mottleAmount = 0.4f, .surface = TexSurface::watercolourGrain, .relief = 0.35f, .reliefScale = 2.5f };
        case TexPaper::sketchToned:
            return { .base = hex (0xcbc1b0), .mottle = hex (0xb9ae9a), .mottleAmount = 0.45f, .fibre = hex (0xded6c8), .fibreAmount = 0.35f, .fibreLength = 30.0f, .fibreDensity = 0.6f, .surface = TexSurface::watercolourGrain, .relief = 0.35f, .reliefScale = 2.5f };
        default:
            return {};
    }
}
} // namespace

TexColourPlane texMakePaper (TexPaper paper, int width, int height, uint32_t seed)
{
    // The counter starts at 0 for every paper, so the result depends on the arguments alone and
    // not on papers made before.
    PaperMaker m { width, height, seed };

    switch (paper)
    {
        case TexPaper::notebook:
            return notebook (m);
        case TexPaper::graph:
            return graph (m);
        case TexPaper::polkaDots:
            return polkaDots (m);
        case TexPaper::stripes:
            return stripes (m);
        case TexPaper::gingham:
            return gingham (m);
        case TexPaper::marbled:
            return marbled (m);
        case TexPaper::harlequin:
            return harlequin (m);
        case TexPaper::roseWash:
            return roseWash (m);
        case TexPaper::parchment:
            return parchment (m);
        // Kinds without a pattern function end up here, so a new patterned paper needs its own
        // case above.
        default:
            return m.body (plainRecipe (paper));
    }
}
