#include "BrushGlTestSupport.h"
#include "BrushShadingReference.h"
#include "brushes/shaders/BrushShaderSources.h"

#include <random>

// Each stamp program drawn over one quad by the harness and compared with its formula
// worked on the CPU (texel-centre sampling, one rounding).

namespace
{
constexpr int W = 16, H = 12;

TexelImage randomTexels (int w, int h, uint32_t seed, bool grey = false)
{
    std::mt19937 rng (seed);
    TexelImage t;
    t.width = w;
    t.height = h;
    for (int i = 0; i < w * h; ++i)
    {
        uint32_t v = rng();
        if (grey)
        {
            const uint8_t g = (uint8_t) v;
            v = memoryBytes (g, g, g, 255);
        }
        t.pixels.push_back (v);
    }
    return t;
}

double glslMod (double x, double y) { return x - y * std::floor (x / y); }
double weighted (double r, double g, double b) { return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b); }

struct Fixture
{
    TexelImage brush = randomTexels (W, H, 1);
    TexelImage canvas = randomTexels (W, H, 2, true);
    TexelImage photo = randomTexels (W, H, 3);
    TexelImage fade = randomTexels (W, H, 4);
    TexelImage normals = randomTexels (W, H, 5);
    Rgba colour { 0.8, 0.3, 0.1, 0.9 }, colour2 { 0.1, 0.5, 0.9, 0.7 };
    double opacity = 0.85, strength = 0.3, spill = 0.4, depth = 0.6;
    double pos[2] = { 3, 5 };
    double lightNormal[3] = { 0.3, -0.4, 0.6 };
    Rgba lightColour { 0.9, 0.8, 0.7, 0.6 };
    double lightAdjuster = 0.7, shadowAdjuster = 0.5, optionG = 0.8;

    QuadProgramHarness harness (const char* fragment, const char* vertex = spriteVertexShader, int tint = 1) const
    {
        QuadProgramHarness h;
        h.vertexText = vertex;
        h.fragmentText = fragment;
        h.width = W;
        h.height = H;
        h.ints["u_do_use_grey_scale"] = tint;
        auto f = [] (std::initializer_list<double> v) { std::vector<float> r; for (double x : v) r.push_back ((float) x); return r; };
        h.floats["u_color"] = f ({ colour[0], colour[1], colour[2], colour[3] });
        h.floats["u_color2"] = f ({ colour2[0], colour2[1], colour2[2], colour2[3] });
        h.floats["u_opacity"] = f ({ opacity });
        h.floats["u_canvasTextureStrength"] = f ({ strength });
        h.floats["u_canvasTextureScale"] = f ({ 1.0 });
        h.floats["u_canvasTextureResolution"] = f ({ (double) W, (double) H });
        h.floats["u_pos"] = f ({ pos[0], pos[1] });
        h.floats["u_resolution"] = f ({ (double) W, (double) H });
        h.floats["u_spill"] = f ({ spill });
        h.floats["u_depth"] = f ({ depth });
        h.floats["lightNormal"] = f ({ lightNormal[0], lightNormal[1], lightNormal[2] });
        h.floats["lightColor"] = f ({ lightColour[0], lightColour[1], lightColour[2], lightColour[3] });
        h.floats["lightAdjuster"] = f ({ lightAdjuster });
        h.floats["shadowAdjuster"] = f ({ shadowAdjuster });
        h.floats["u_options"] = f ({ 0.0, optionG, 0.0 });
        // Neighbour steps land on texel centres: 1.5 / (1.5 W) is one texel.
        h.floats["u_brush_tex_resolution"] = f ({ 1.5 * W, 1.5 * H });
        h.textures = { { "u_brushTexture", 4, brush }, { "u_canvasTexture", 2, canvas }, { "u_fadeTextureID", 3, fade },
                       { "u_origImage", 5, photo }, { "u_normalTexture", 6, normals } };
        return h;
    }

    Rgba brushAt (int x, int y) const { return brush.texel (x, y); }

    double grain (int x, int y, double k) const
    {
        const double S = strength;
        const double px = x + 0.5 + pos[0], py = y + 0.5 + pos[1];
        const Rgba c = canvas.nearest (glslMod (px, W) / W, glslMod (py, H) / H);
        const double g = 1.0 - c[0];
        const double t = std::min (S / 0.35, 1.0);
        return (1 - t) + t * std::min (contrastOf (g, S * k) * (1 + (1 - S * 0.5)), 1.0);
    }

    double spillFactor (int x, int y, const Rgba& paint) const
    {
        const Rgba o = photo.texel (x, y); // bytes A, R, G, B: swizzleIn gives R, G, B
        return 1.0 - std::min (std::abs (weighted (paint[0], paint[1], paint[2]) - weighted (o[1], o[2], o[3])) * 1.65 * spill, 1.0);
    }

    std::array<double, 3> depthNormal (std::array<double, 3> n) const
    {
        auto normalise = [] (std::array<double, 3> v) { const double l = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); return std::array<double, 3> { v[0] / l, v[1] / l, v[2] / l }; };
        n = normalise (n);
        return normalise ({ n[0] * depth, n[1] * depth, 1 + (n[2] - 1) * depth });
    }

    /** Light form C with depth strength D on a unit normal n. */
    void lightC (Rgba& c, const std::array<double, 3>& n, double D) const
    {
        const double s = n[0] * lightNormal[0] + n[1] * lightNormal[1] + n[2] * lightNormal[2];
        const double Lz = lightNormal[2];
        for (size_t i = 0; i < 3; ++i)
            c[i] += s > Lz ? lightColour[i] * (std::pow (s - Lz, 3) * 16) * lightColour[3] * lightAdjuster * D
                           : -lightColour[i] * (Lz - s) * lightColour[3] * shadowAdjuster * D;
    }

    /** The brush texel's encoded normal, mixed from flat by the depth. */
    std::array<double, 3> brushNormal (int x, int y) const
    {
        const Rgba b = brushAt (x, y);
        return depthNormal ({ b[0] - 0.5, b[1] - 0.5, 0.5 });
    }

    Rgba tint (int x, int y) const
    {
        const Rgba b = brushAt (x, y);
        return { colour[0], colour[1], colour[2], colour[3] * opacity * b[3] };
    }

    Rgba tint2 (int x, int y) const
    {
        const Rgba b = brushAt (x, y);
        return { colour2[0], colour2[1], colour2[2], colour2[3] * opacity * b[3] };
    }

    static Rgba mix (const Rgba& a, const Rgba& b, double f)
    {
        return { a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f, a[3] + (b[3] - a[3]) * f };
    }

    template <typename PerPixel>
    static std::vector<Rgba> image (PerPixel perPixel)
    {
        std::vector<Rgba> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                out.push_back (perPixel (x, y));
        return out;
    }
};

/** The program text with one constant altered. */
juce::String altered (const char* text, const char* from, const char* to)
{
    const juce::String original (text);
    EXPECT_TRUE (original.contains (from)) << from;
    return original.replaceFirstOccurrenceOf (from, to);
}

struct BrushShaderPrograms : BrushGpuTest
{
    Fixture fx;

    void expectMatches (const QuadProgramHarness& harnessIn, const std::vector<Rgba>& expected)
    {
        auto harness = harnessIn;
        const auto actual = harness.run();
        ASSERT_FALSE (actual.empty()) << harness.failureText;
        EXPECT_EQ (countMismatches (actual, expected, 0), 0);
    }

    void expectMismatch (QuadProgramHarness harness, const std::vector<Rgba>& expected)
    {
        const auto actual = harness.run();
        ASSERT_FALSE (actual.empty()) << harness.failureText;
        EXPECT_GT (countMismatches (actual, expected, 0, 3, false), 0);
    }
};
} // namespace

TEST_F (BrushShaderPrograms, MaskBranchWritesPremultipliedGreyInEveryStampProgram)
{
    const auto expected = Fixture::image ([this] (int x, int y)
                                          { const Rgba b = fx.brushAt (x, y);
                                            const double g = b[0] * b[3];
                                            return Rgba { g, g, g, b[3] * fx.opacity }; });

    for (const char* program : { tintFragmentShader, canvasTintFragmentShader, spillBumpFragmentShader, multiColorFragmentShader,
                                 multiColorSurfaceNormalFragmentShader })
        expectMatches (fx.harness (program, spriteVertexShader, 0), expected);

    expectMatches (fx.harness (twoColorFadeFragmentShader, fadeSpriteVertexShader, 0), expected);
    expectMatches (fx.harness (twoColorNormalFragmentShader, fadeSpriteVertexShader, 0), expected);
    expectMatches (fx.harness (charcoalFragmentShader, spriteVertexShader, 0), expected);
}

TEST_F (BrushShaderPrograms, TintAndCanvasGrain)
{
    expectMatches (fx.harness (tintFragmentShader), Fixture::image ([this] (int x, int y) { return fx.tint (x, y); }));

    auto grained = [this] (int x, int y) { Rgba c = fx.tint (x, y); c[3] *= fx.grain (x, y, 0.125); return c; };

    for (double strength : { 0.0, 0.3, 0.5 })
    {
        fx.strength = strength;
        expectMatches (fx.harness (canvasTintFragmentShader), Fixture::image (grained));
    }

    fx.strength = 0.3;
    auto changedK = fx.harness (canvasTintFragmentShader);
    const auto k = altered (canvasTintFragmentShader, "canvasGrain(0.125)", "canvasGrain(0.625)");
    changedK.fragmentText = k;
    expectMismatch (changedK, Fixture::image (grained));
    auto changedLimit = fx.harness (canvasTintFragmentShader);
    changedLimit.fragmentText = altered (canvasTintFragmentShader, "S / 0.35", "S / 0.85");
    expectMismatch (changedLimit, Fixture::image (grained));
}

TEST_F (BrushShaderPrograms, TwoColourFadeWithGrainAndSpill)
{
    auto expected = [this] (int x, int y)
    {
        Rgba c = Fixture::mix (fx.tint (x, y), fx.tint2 (x, y), fx.fade.texel (x, y)[0]);
        c[3] *= fx.grain (x, y, 0.125);
        c[3] *= fx.spillFactor (x, y, c);
        return c;
    };
    expectMatches (fx.harness (twoColorFadeFragmentShader, fadeSpriteVertexShader), Fixture::image (expected));

    auto changed = fx.harness (twoColorFadeFragmentShader, fadeSpriteVertexShader);
    changed.fragmentText = altered (twoColorFadeFragmentShader, "* 1.65 *", "* 2.65 *");
    expectMismatch (changed, Fixture::image (expected));

    fx.spill = 0.0; // the photo has no effect
    auto noSpill = [this] (int x, int y) { Rgba c = Fixture::mix (fx.tint (x, y), fx.tint2 (x, y), fx.fade.texel (x, y)[0]); c[3] *= fx.grain (x, y, 0.125); return c; };
    expectMatches (fx.harness (twoColorFadeFragmentShader, fadeSpriteVertexShader), Fixture::image (noSpill));
}

TEST_F (BrushShaderPrograms, MultiColourMixesByBrushBrightness)
{
    auto mixed = [this] (int x, int y)
    {
        const Rgba b = fx.brushAt (x, y);
        const double lum = b[0] * 0.299 + b[1] * 0.587 + b[2] * 0.114;
        Rgba c = Fixture::mix (fx.tint2 (x, y), fx.tint (x, y), lum);
        c[3] *= fx.grain (x, y, 0.25);
        return c;
    };
    expectMatches (fx.harness (multiColorFragmentShader),
                   Fixture::image ([&] (int x, int y) { Rgba c = mixed (x, y); c[3] *= fx.spillFactor (x, y, c); return c; }));

    // Lit from the smoothed normal texel (light form B, depth strength N.a x options.g).
    auto lit = [&] (int x, int y)
    {
        Rgba c = mixed (x, y);
        Rgba N {};
        auto add = [&] (double w, int dx, int dy) { const Rgba t = fx.normals.texel (x + dx, y + dy); for (int i = 0; i < 4; ++i) N[(size_t) i] += w * t[(size_t) i]; };
        for (int dx : { -1, 1 })
            for (int dy : { -1, 1 })
                add (0.077, dx, dy);
        add (0.123, 1, 0);
        add (0.123, -1, 0);
        add (0.123, 0, 1);
        add (0.123, 0, -1);
        add (0.200, 0, 0);
        const auto n = fx.depthNormal ({ N[0] - 0.5, N[1] - 0.5, 0.5 });
        const double D = N[3] * fx.optionG;
        const double s = n[0] * fx.lightNormal[0] + n[1] * fx.lightNormal[1] + n[2] * fx.lightNormal[2];
        const double Lz = fx.lightNormal[2];
        for (int i = 0; i < 3; ++i)
        {
            if (s > Lz)
                c[(size_t) i] += fx.lightColour[(size_t) i] * (s - Lz) * fx.lightColour[3] * fx.lightAdjuster * D;
            else
                c[(size_t) i] -= fx.lightColour[(size_t) i] * std::clamp ((Lz - s) / (Lz + 1), 0.0, 1.0) * fx.lightColour[3] * fx.shadowAdjuster * D;
        }
        return c;
    };
    // The normal sheet's neighbour step is 1 / u_brush_tex_resolution: one texel.
    auto harness = fx.harness (multiColorSurfaceNormalFragmentShader);
    harness.floats["u_brush_tex_resolution"] = { (float) W, (float) H };
    expectMatches (harness, Fixture::image (lit));
}

TEST_F (BrushShaderPrograms, SpillBumpLightsTheBrushSlopes)
{
    auto expected = [this] (int x, int y)
    {
        Rgba c = fx.tint (x, y);
        c[3] *= fx.grain (x, y, 0.125);
        c[3] *= fx.spillFactor (x, y, fx.colour);
        auto a = [&] (int i, int j) { return fx.brush.texel (x + i, y + j)[3]; };
        const std::array<double, 3> n { (a (-1, -1) + a (-1, 0) + a (-1, 1)) - (a (1, -1) + a (1, 0) + a (1, 1)),
                                        (a (-1, -1) + a (0, -1) + a (1, -1)) - (a (-1, 1) + a (0, 1) + a (1, 1)), 1.0 };
        const auto d = fx.depthNormal (n);
        const double s = (d[0] * fx.lightNormal[0] + d[1] * fx.lightNormal[1] + d[2] * fx.lightNormal[2]);
        const double Lz = fx.lightNormal[2];
        for (int i = 0; i < 3; ++i)
            c[(size_t) i] += s > Lz ? fx.lightColour[(size_t) i] * (s - Lz) * fx.lightColour[3] * fx.lightAdjuster
                                    : -fx.lightColour[(size_t) i] * (Lz - s) * fx.lightColour[3] * fx.shadowAdjuster;
        return c;
    };
    expectMatches (fx.harness (spillBumpFragmentShader), Fixture::image (expected));

    // With u_depth 0 the light leaves the colour as it is.
    fx.depth = 0.0;
    auto flat = [this] (int x, int y) { Rgba c = fx.tint (x, y); c[3] *= fx.grain (x, y, 0.125) * fx.spillFactor (x, y, fx.colour); return c; };
    expectMatches (fx.harness (spillBumpFragmentShader), Fixture::image (flat));
}

//==============================================================================
TEST_F (BrushShaderPrograms, TwoColourNormalFadesHalfwayAndLightsTheBrushNormal)
{
    auto expected = [this] (int x, int y)
    {
        Rgba c = Fixture::mix (fx.tint (x, y), fx.tint2 (x, y), fx.fade.texel (x, y)[0] * 0.5);
        c[3] *= fx.grain (x, y, 0.125);
        c[3] *= fx.spillFactor (x, y, c);
        fx.lightC (c, fx.brushNormal (x, y), fx.optionG);
        return c;
    };
    expectMatches (fx.harness (twoColorNormalFragmentShader, fadeSpriteVertexShader), Fixture::image (expected));

    auto changed = fx.harness (twoColorNormalFragmentShader, fadeSpriteVertexShader);
    changed.fragmentText = altered (twoColorNormalFragmentShader, "* 16.0)", "* 8.0)");
    expectMismatch (changed, Fixture::image (expected));
}

TEST_F (BrushShaderPrograms, DepthOnlyRelightsThePhotoOrMidGrey)
{
    auto photo = [this] (int x, int y)
    {
        const Rgba o = fx.photo.texel (x, y);
        Rgba c { o[1], o[2], o[3], fx.opacity * fx.brushAt (x, y)[3] };
        fx.lightC (c, fx.brushNormal (x, y), fx.optionG);
        return c;
    };
    auto grey = [this] (int x, int y)
    {
        Rgba c { 0.5, 0.5, 0.5, fx.opacity * fx.brushAt (x, y)[3] };
        fx.lightC (c, fx.brushNormal (x, y), fx.optionG);
        return c;
    };
    // No mask branch: the tint switch changes nothing.
    for (int tint : { 0, 1 })
    {
        auto withPhoto = fx.harness (depthOnlyFragmentShader, spriteVertexShader, tint);
        withPhoto.floats["u_origImageTextureResolution"] = { (float) W, (float) H };
        expectMatches (withPhoto, Fixture::image (photo));
        expectMatches (fx.harness (depthOnlyGrayFragmentShader, spriteVertexShader, tint), Fixture::image (grey));
    }
}

TEST_F (BrushShaderPrograms, LightFormCAddsTheCubeOfTheExcess)
{
    // A brush normal of (0.5, 0, 0.5) (red 255, green 128) at full depth is (0.7071, 0.0028, 0.7071);
    // the light (0.70711, 0, 0) gives s - L.z = 0.5: + C.rgb x 2 x C.a x lightAdjuster x D.
    fx.brush.pixels.assign ((size_t) (W * H), memoryBytes (255, 128, 0, 255));
    fx.depth = 1.0;
    fx.lightNormal[0] = 0.70710678;
    fx.lightNormal[1] = 0.0;
    fx.lightNormal[2] = 0.0;
    fx.lightColour = { 0.1, 0.05, 0.02, 1.0 };
    fx.lightAdjuster = 1.0;
    fx.optionG = 0.5;
    const auto expected = Fixture::image ([this] (int, int) { return Rgba { 0.6, 0.55, 0.52, fx.opacity }; });
    expectMatches (fx.harness (depthOnlyGrayFragmentShader), expected);

    auto changed = fx.harness (depthOnlyGrayFragmentShader);
    changed.fragmentText = altered (depthOnlyGrayFragmentShader, "* 16.0)", "* 14.0)");
    expectMismatch (changed, expected);
}

TEST_F (BrushShaderPrograms, CharcoalGrainFollowsTheCanvasOffset)
{
    auto expected = [this] (int x, int y)
    {
        const double S = fx.strength;
        const double px = x + 0.5 + 2, py = y + 0.5 + 7; // canvasOffset (2, 7), scale 1
        const double g = 1.0 - fx.canvas.nearest (glslMod (px, W) / W, glslMod (py, H) / H)[0];
        Rgba c = fx.tint (x, y);
        c[3] *= std::min (g * (0.1 + S * 0.9) / 0.35, 1.0);
        c[3] *= fx.spillFactor (x, y, fx.colour);
        return c;
    };
    for (double strength : { 0.0, 0.3 }) // at 0 the grain still shows: min (g x 0.285714, 1)
    {
        fx.strength = strength;
        auto harness = fx.harness (charcoalFragmentShader);
        harness.floats["canvasOffset"] = { 2.0f, 7.0f };
        expectMatches (harness, Fixture::image (expected));
    }
    auto changed = fx.harness (charcoalFragmentShader);
    changed.floats["canvasOffset"] = { 2.0f, 7.0f };
    changed.fragmentText = altered (charcoalFragmentShader, "/ 0.35", "/ 0.45");
    expectMismatch (changed, Fixture::image (expected));
}

TEST_F (BrushShaderPrograms, LightFromStraightBelowLeavesTheColourAtDepthZero)
{
    // Light form B divides by L.z + 1: a light at (0, 0, -1) must not make 0 / 0.
    fx.lightNormal[0] = 0.0;
    fx.lightNormal[1] = 0.0;
    fx.lightNormal[2] = -1.0;
    fx.depth = 0.0;
    auto mixed = [this] (int x, int y)
    {
        const Rgba b = fx.brushAt (x, y);
        Rgba c = Fixture::mix (fx.tint2 (x, y), fx.tint (x, y), b[0] * 0.299 + b[1] * 0.587 + b[2] * 0.114);
        c[3] *= fx.grain (x, y, 0.25);
        return c;
    };
    expectMatches (fx.harness (multiColorSurfaceNormalFragmentShader), Fixture::image (mixed));
}

//==============================================================================
TEST_F (BrushShaderPrograms, DualPassColourMixesByLuminanceOrRed)
{
    for (bool red : { false, true })
    {
        auto expected = [&] (int x, int y)
        {
            const Rgba b = fx.brushAt (x, y);
            const double mixBy = red ? b[0] : b[0] * 0.299 + b[1] * 0.587 + b[2] * 0.114;
            Rgba c = Fixture::mix (fx.tint2 (x, y), fx.tint (x, y), mixBy);
            c[3] *= fx.grain (x, y, 0.0625);
            c[3] *= fx.spillFactor (x, y, c);
            return c;
        };
        const char* text = red ? dualPassColorRedFragmentShader : dualPassColorFragmentShader;
        expectMatches (fx.harness (text), Fixture::image (expected));
        expectMatches (fx.harness (text, spriteVertexShader, 0), Fixture::image ([this] (int x, int y)
                       { const Rgba b = fx.brushAt (x, y); const double g = b[0] * b[3]; return Rgba { g, g, g, b[3] * fx.opacity }; }));
    }
}

TEST_F (BrushShaderPrograms, WetFactorAndReliefHeight)
{
    // The wet factor: 0 below 0.0001, single x fusion up to 0.0005, fusion from there (capped at 0.9).
    struct Case { double z, fusion, single, heightCrown, wet; };
    for (const auto& c : { Case { 0.00005, 0.7, 0.5, 0.0, 0.0 }, Case { 0.0003, 0.7, 0.5, 0.0, 0.35 }, Case { 0.001, 0.7, 0.5, 0.0, 0.7 },
                           Case { 0.001, 2.0, 0.5, 0.0, 0.9 }, Case { 0.0003, 2.0, 0.8, 0.6, 0.9 }, Case { 0.002, 0.3, 0.0, 0.6, 0.3 } })
    {
        auto harness = fx.harness (reliefHeightFragmentShader);
        harness.floats["u_options"] = { 0.0f, (float) fx.optionG, (float) c.z };
        harness.floats["u_depthFusion"] = { (float) c.fusion };
        harness.floats["u_singleDabReliefFusion"] = { (float) c.single };
        harness.floats["u_heightCrown"] = { (float) c.heightCrown };
        auto expected = [&] (int x, int y)
        {
            const double a = fx.brushAt (x, y)[3];
            const double t = std::clamp (a / 0.6, 0.0, 1.0), crown = t * t * (3 - 2 * t);
            const double height = (0.35 + 0.65 * fx.optionG) * (1 - c.heightCrown * (1 - crown)); // crown 0: flat 0.35 + 0.65 y
            return Rgba { height, height, height, a * fx.opacity * (1 - c.wet * 0.8) };
        };
        expectMatches (harness, Fixture::image (expected));
        if (c.heightCrown == 0.0 && c.wet == 0.0)
        {
            harness.fragmentText = altered (reliefHeightFragmentShader, "(0.35 + 0.65", "(0.45 + 0.65");
            expectMismatch (harness, Fixture::image (expected));
        }
    }
}

TEST_F (BrushShaderPrograms, DualPassNormalsCarryCoverageAndWetFlattening)
{
    const double z = 0.001, fusion = 0.5, normalStrength = 2.0; // wet 0.5
    auto setUp = [&] (const char* text)
    {
        auto harness = fx.harness (text);
        harness.floats["u_options"] = { 0.0f, (float) fx.optionG, (float) z };
        harness.floats["u_depthFusion"] = { (float) fusion };
        harness.floats["u_singleDabReliefFusion"] = { 0.0f };
        harness.floats["u_canvasNormalStrength"] = { (float) normalStrength };
        return harness;
    };
    const double wet = 0.5;
    expectMatches (setUp (dualPassNormalFragmentShader), Fixture::image ([&] (int x, int y)
    {
        const Rgba N = fx.normals.texel (x, y);
        Rgba out {};
        for (size_t i = 0; i < 3; ++i)
        {
            const double n = N[i] * 2 - 1;
            out[i] = (i < 2 ? n * (1 - wet * 0.6) : n) * 0.5 + 0.5;
        }
        out[3] = N[3] * fx.brushAt (x, y)[3] * fx.opacity * std::pow (fx.grain (x, y, 0.0625), normalStrength) * (1 - wet * 0.8);
        return out;
    }));
    expectMatches (setUp (dualPassNormalStampFragmentShader), Fixture::image ([&] (int x, int y)
    {
        Rgba b = fx.brushAt (x, y);
        b[3] = b[3] * fx.opacity * 0.5 * std::pow (fx.grain (x, y, 0.0625), normalStrength) * (1 - wet * 0.8);
        return b;
    }));
}

namespace
{
/** The shadow program's rule with nearest sampling of the heights (red). */
struct ShadowReference
{
    const TexelImage& heights;
    double steps, stepPx, lightDir[2], reliefScale, lightSlope, softness, aoRadius, soften;
    int samples; // the march's own count, for checking the cap

    double h (double u, double v) const { return heights.nearest (u, v)[0]; }

    Rgba at (int x, int y) const
    {
        const double u = (x + 0.5) / W, v = (y + 0.5) / H, tx = 1.0 / W, ty = 1.0 / H;
        double h0 = h (u, v);
        if (soften > 0.01)
            h0 = (h0 + h (u + soften * tx, v) + h (u - soften * tx, v) + h (u, v + soften * ty) + h (u, v - soften * ty)) * 0.2;
        double occ = 0, occDist = steps * stepPx;
        for (int i = 1; i <= samples; ++i)
        {
            const double t = (i - 1) / steps, dist = i * stepPx * (0.5 + 0.75 * t);
            const double rise = (h (u + lightDir[0] * dist * tx, v + lightDir[1] * dist * ty) - h0) * reliefScale - lightSlope * dist;
            if (rise / dist > occ)
            {
                occ = rise / dist;
                occDist = dist;
            }
        }
        const double dt = std::clamp (occDist / (steps * stepPx), 0.0, 1.0);
        const double knee = (0.15 + 0.9 * softness) * (1 + 2 * dt);
        const double shadow = occ / (occ + knee) * (1 - 0.6 * dt);
        const double rx = aoRadius * tx, ry = aoRadius * ty;
        const double blurred = (h0 + h (u + rx / 2, v) + h (u - rx / 2, v) + h (u, v + ry / 2) + h (u, v - ry / 2) + h (u + rx, v)
                                + h (u - rx, v) + h (u, v + ry) + h (u, v - ry)) * 0.11111;
        const double q = std::max ((blurred - h0) * reliefScale, 0.0);
        return { shadow, q * q / (q * q + 1), 0, 1 };
    }
};

/** Pixels whose red or green is more than 3 away (the dither moves each by up to half a step). */
int shadowMisses (const std::vector<uint32_t>& actual, const std::vector<Rgba>& expected)
{
    int misses = 0;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        for (int c = 0; c < 2; ++c)
            if (std::abs ((int) byteAt (actual[i], c) - (int) toByte (expected[i][(size_t) c])) > 3)
            {
                ++misses;
                break;
            }
    return misses + (actual.size() != expected.size() ? 1000 : 0);
}
} // namespace

TEST_F (BrushShaderPrograms, ShadowMarchTakesAtMost24Samples)
{
    TexelImage heights = fx.canvas; // grey: red is the height
    for (const double steps : { 16.0, 30.0 })
    {
        QuadProgramHarness harness;
        harness.vertexText = defaultVertexShaderSource;
        harness.fragmentText = reliefShadowFragmentShader;
        harness.width = W;
        harness.height = H;
        harness.textures = { { "u_heightTexture", 0, heights } };
        harness.floats = { { "u_resolution", { (float) W, (float) H } }, { "u_steps", { (float) steps } }, { "u_stepPx", { 0.2f } },
                           { "u_lightDir", { 0.8f, 0.6f } }, { "u_reliefScale", { 6.0f } }, { "u_lightSlope", { 0.0f } },
                           { "u_shadowSoftness", { 0.5f } }, { "u_aoRadius", { 2.6f } }, { "u_heightSoften", { 1.0f } },
                           { "u_reliefDepthGain", { 1.0f } }, { "u_reliefGuideEnabled", { 0.0f } } };
        ShadowReference reference { heights, steps, 0.2, { 0.8, 0.6 }, 6.0, 0.0, 0.5, 2.6, 1.0, (int) std::min (steps, 24.0) };
        const auto actual = harness.run();
        ASSERT_FALSE (actual.empty()) << harness.failureText;
        const auto expected = Fixture::image ([&] (int x, int y) { return reference.at (x, y); });
        const int misses = shadowMisses (actual, expected);
        EXPECT_LE (misses, W * H / 25) << steps; // a sample on a texel edge may fall either way
        // The march of all 30 would differ.
        if (steps > 24)
        {
            reference.samples = 30;
            EXPECT_GT (shadowMisses (actual, Fixture::image ([&] (int x, int y) { return reference.at (x, y); })), misses);
        }
        // Dither: the same pixel the same value, at most half a step.
        EXPECT_EQ (harness.run(), actual);
    }
}

TEST_F (BrushShaderPrograms, LightingRelightsFromTheNormals)
{
    const TexelImage colour = fx.photo, normals = fx.normals, shadowAO = fx.fade;
    struct Case { double soften, dampen, specular, cast, ao; };
    for (const auto& c : { Case { 0, 0, 0, 0, 0 }, Case { 0, 0.3, 0.6, 0.5, 0.4 } })
    {
        QuadProgramHarness harness;
        harness.vertexText = defaultVertexShaderSource;
        harness.fragmentText = reliefLightingFragmentShader;
        harness.width = W;
        harness.height = H;
        harness.textures = { { "u_colorTexture", 0, colour }, { "u_normalTexture", 1, normals }, { "u_shadowAOTexture", 2, shadowAO } };
        const double L[3] = { 0.48, -0.36, 0.8 };
        harness.floats = { { "u_resolution", { (float) W, (float) H } }, { "u_depth", { 0.7f } },
                           { "lightNormal", { 0.48f, -0.36f, 0.8f } }, { "lightColor", { 0.9f, 0.8f, 0.7f, 0.6f } },
                           { "lightAdjuster", { 1.2f } }, { "shadowAdjuster", { 0.8f } }, { "u_softenSurfaceNormals", { (float) c.soften } },
                           { "u_dampenSurfaceNormals", { (float) c.dampen } }, { "u_reliefDepthGain", { 1.0f } },
                           { "u_reliefGuideEnabled", { 0.0f } }, { "u_specularStrength", { (float) c.specular } }, { "u_shininess", { 8.0f } },
                           { "u_castShadowStrength", { (float) c.cast } }, { "u_baseCastShadowStrength", { (float) c.cast } },
                           { "u_aoStrength", { (float) c.ao } } };
        const ReliefLightingReference light { { L[0], L[1], L[2] }, { 0.9, 0.8, 0.7, 0.6 }, 0.7, 1.2, 0.8, c.dampen, c.specular, 8 };
        auto expected = [&] (int x, int y)
        {
            const Rgba t = colour.texel (x, y), T = shadowAO.texel (x, y);
            const bool shadows = c.cast > 0.001 || c.ao > 0.001;
            return light.apply ({ t[1], t[2], t[3], t[0] }, normals.texel (x, y), shadows ? T[0] * c.cast : 0, shadows ? T[1] * c.ao : 0);
        };
        expectMatches (harness, Fixture::image (expected));
    }
}
