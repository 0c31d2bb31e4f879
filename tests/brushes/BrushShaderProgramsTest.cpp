/*
 * Feeds fragment programs fixed textures and uniform values, draws each over a 16 x 12 quad, and
 * checks the resulting bytes against the same arithmetic done in double precision. The stamp tests
 * share one parameter set that fills the uniforms and also drives the expected formulas, so a
 * value has to be changed before the harness is built and the expected image is worked out. The
 * relief and paint-flow programs set up their own harness, and the shadow, lighting and flow ones
 * have reference structs that repeat the program's marches and blends. Many tests then change one
 * constant in the program text and require a mismatch, which shows that the comparison can see
 * that constant.
 */
#include "BrushGlTestSupport.h"
#include "BrushShadingReference.h"
#include "brushes/shaders/BrushShaderSources.h"

#include <random>

// Each stamp program drawn over one quad by the harness and compared with its formula
// worked on the CPU (texel-centre sampling, one rounding).

namespace
{
// The textures have the same size as the quad, so pixel (x, y) reads texel (x, y). The sides
// differ, so swapped axes give a mismatch.
constexpr int W = 16, H = 12;

// The standard fixes the output of mt19937, so a seed gives the same image on every platform. All
// four bytes are random, alpha included, so the colours are not premultiplied.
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
            // One random byte goes into the first three channels and the last is 255, so a program
            // may read the grain from any colour channel.
            const uint8_t g = (uint8_t) v;
            v = memoryBytes (g, g, g, 255);
        }
        t.pixels.push_back (v);
    }
    return t;
}

// Rounds down as GLSL mod does, so a negative x still lands inside the tile: glslMod (-1, 16) is
// 15, where std::fmod would give -1.
double glslMod (double x, double y) { return x - y * std::floor (x / y); }
// The weights add up to 1, so a grey of value g has brightness g.
double weighted (double r, double g, double b) { return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b); }

// One set of inputs for both sides of a comparison. The helpers below read these fields when they
// are called, so a test that changes a field changes the expected values worked out after it too.
struct Fixture
{
    TexelImage brush = randomTexels (W, H, 1);
    TexelImage canvas = randomTexels (W, H, 2, true);
    TexelImage photo = randomTexels (W, H, 3);
    TexelImage fade = randomTexels (W, H, 4);
    TexelImage normals = randomTexels (W, H, 5);
    // The two colours differ in every channel and in alpha, so mixing them in the wrong order
    // shows up.
    Rgba colour { 0.8, 0.3, 0.1, 0.9 }, colour2 { 0.1, 0.5, 0.9, 0.7 };
    double opacity = 0.85, strength = 0.3, spill = 0.4, depth = 0.6;
    double pos[2] = { 3, 5 };
    double lightNormal[3] = { 0.3, -0.4, 0.6 };
    Rgba lightColour { 0.9, 0.8, 0.7, 0.6 };
    double lightAdjuster = 0.7, shadowAdjuster = 0.5, optionG = 0.8;

    // The uniform numbers are taken at the time of the call, so later changes to the fixture do
    // not reach a harness already built. A tint of 1 selects the colour path; 0 selects the mask
    // branch in the programs that have one.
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
        // Scale 1 and a resolution of W x H make the canvas repeat every W x H pixels, which is
        // what grain() assumes.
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
        // The middle option is the light's depth strength. The last one stays 0 here, and the
        // wetness tests replace it.
        h.floats["u_options"] = f ({ 0.0, optionG, 0.0 });
        // Neighbour steps land on texel centres: 1.5 / (1.5 W) is one texel.
        h.floats["u_brush_tex_resolution"] = f ({ 1.5 * W, 1.5 * H });
        // Units 2 to 6 are taken, so a test that adds a texture needs another one; the wet oil
        // test uses 7.
        h.textures = { { "u_brushTexture", 4, brush }, { "u_canvasTexture", 2, canvas }, { "u_fadeTextureID", 3, fade },
                       { "u_origImage", 5, photo }, { "u_normalTexture", 6, normals } };
        return h;
    }

    Rgba brushAt (int x, int y) const { return brush.texel (x, y); }

    // The factor for alpha from the canvas grain, never above 1. Strength 0 gives t = 0 and a
    // factor of exactly 1; from 0.35 upwards t is 1 and the grain counts in full. At 0.3, t is
    // 0.857 and the contrast result is multiplied by 1.85 before the cap.
    double grain (int x, int y, double k) const
    {
        const double S = strength;
        // The canvas is fixed to the document, so the dab position is added before wrapping: x =
        // 15 with pos 3 gives 18.5, which wraps to 2.5 and reads texel 2.
        const double px = x + 0.5 + pos[0], py = y + 0.5 + pos[1];
        const Rgba c = canvas.nearest (glslMod (px, W) / W, glslMod (py, H) / H);
        const double g = 1.0 - c[0];
        const double t = std::min (S / 0.35, 1.0);
        return (1 - t) + t * std::min (contrastOf (g, S * k) * (1 + (1 - S * 0.5)), 1.0);
    }

    // Fades the paint where its brightness differs from the photo's. With spill 0.4 a difference
    // of 0.5 gives 1 - 0.5 x 1.65 x 0.4 = 0.67. Only the paint's colour is read, so it does not
    // matter whether grain has already been applied to its alpha.
    double spillFactor (int x, int y, const Rgba& paint) const
    {
        const Rgba o = photo.texel (x, y); // bytes A, R, G, B: swizzleIn gives R, G, B
        return 1.0 - std::min (std::abs (weighted (paint[0], paint[1], paint[2]) - weighted (o[1], o[2], o[3])) * 1.65 * spill, 1.0);
    }

    // Mixes n with the flat normal (0, 0, 1) and makes the result unit length again. Depth 0 gives
    // exactly flat and depth 1 gives n itself. The vector passed in must not be zero, or the first
    // division fails.
    std::array<double, 3> depthNormal (std::array<double, 3> n) const
    {
        auto normalise = [] (std::array<double, 3> v) { const double l = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); return std::array<double, 3> { v[0] / l, v[1] / l, v[2] / l }; };
        n = normalise (n);
        return normalise ({ n[0] * depth, n[1] * depth, 1 + (n[2] - 1) * depth });
    }

    /** Light form C with depth strength D on a unit normal n. */
    void lightC (Rgba& c, const std::array<double, 3>& n, double D) const
    {
        // A flat normal scores exactly L.z, so it takes the second branch and adds 0. Above L.z
        // the light grows with the cube of the excess, below it the shade grows linearly. Alpha is
        // not touched.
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
        // Red and green are centred on 0.5 and z is fixed at 0.5, so blue is ignored and the
        // vector can never be zero.
        return depthNormal ({ b[0] - 0.5, b[1] - 0.5, 0.5 });
    }

    // The brush gives only its alpha here; the colour is the uniform one. With the default values
    // a fully opaque texel ends at 0.9 x 0.85 = 0.765.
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

    // Alpha is mixed along with the colour, and f is not clamped, so callers must keep it within 0
    // to 1.
    static Rgba mix (const Rgba& a, const Rgba& b, double f)
    {
        return { a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f, a[3] + (b[3] - a[3]) * f };
    }

    template <typename PerPixel>
    static std::vector<Rgba> image (PerPixel perPixel)
    {
        // Filled row by row with x running fastest, the order in which the comparison pairs these
        // values with the pixels read back.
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
    // If the program text no longer holds the constant, the replacement would do nothing, so this
    // names the missing text. Only the first occurrence is changed, which means the search string
    // has to be specific enough to hit the intended place.
    EXPECT_TRUE (original.contains (from)) << from;
    return original.replaceFirstOccurrenceOf (from, to);
}

// Googletest builds a new object for each test, so changes to the fixture values in one test do
// not reach another.
struct BrushShaderPrograms : BrushGpuTest
{
    Fixture fx;

    void expectMatches (const QuadProgramHarness& harnessIn, const std::vector<Rgba>& expected)
    {
        // Works on a copy because the harness comes in const, while run() and the failure text
        // belong to one object used afterwards.
        auto harness = harnessIn;
        const auto actual = harness.run();
        // An empty result means that the run failed. The assertion leaves only this helper, so the
        // calling test goes on with its next check.
        ASSERT_FALSE (actual.empty()) << harness.failureText;
        EXPECT_EQ (countMismatches (actual, expected, 0), 0);
    }

    void expectMismatch (QuadProgramHarness harness, const std::vector<Rgba>& expected)
    {
        const auto actual = harness.run();
        // A program that fails to run would also differ from the expected image, so an altered
        // text has to produce pixels before its mismatch counts.
        ASSERT_FALSE (actual.empty()) << harness.failureText;
        EXPECT_GT (countMismatches (actual, expected, 0, 3, false), 0);
    }
};
} // namespace

TEST_F (BrushShaderPrograms, MaskBranchWritesPremultipliedGreyInEveryStampProgram)
{
    const auto expected = Fixture::image ([this] (int x, int y)
                                          { const Rgba b = fx.brushAt (x, y);
                                            // Red times alpha is the grey, while the opacity goes
                                            // into alpha only: red 1 and alpha 0.5 give a grey of
                                            // 0.5 with alpha 0.425. Grain, spill and light play no
                                            // part, so one expected image serves all the programs.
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

    // The lambda reads the fixture through this, so the same function gives the right image for
    // each strength set below.
    auto grained = [this] (int x, int y) { Rgba c = fx.tint (x, y); c[3] *= fx.grain (x, y, 0.125); return c; };

    // The three values cover grain off (t = 0), partly on (t = 0.857) and above the 0.35 limit,
    // where t is capped at 1.
    for (double strength : { 0.0, 0.3, 0.5 })
    {
        fx.strength = strength;
        expectMatches (fx.harness (canvasTintFragmentShader), Fixture::image (grained));
    }

    // The altered programs need a strength above 0, since at 0 the grain factor is 1 whatever the
    // constants are. At 0.3 the changed limit lowers t from 0.857 to 0.353.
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
        // Fade red 0 gives the first colour and 1 the second. The spill factor then has to see the
        // mixed colour, not either of the two inputs.
        Rgba c = Fixture::mix (fx.tint (x, y), fx.tint2 (x, y), fx.fade.texel (x, y)[0]);
        c[3] *= fx.grain (x, y, 0.125);
        c[3] *= fx.spillFactor (x, y, c);
        return c;
    };
    expectMatches (fx.harness (twoColorFadeFragmentShader, fadeSpriteVertexShader), Fixture::image (expected));

    auto changed = fx.harness (twoColorFadeFragmentShader, fadeSpriteVertexShader);
    // The slope of the spill rises from 0.66 to 1.06 at spill 0.4, enough to move the alpha of
    // many pixels.
    changed.fragmentText = altered (twoColorFadeFragmentShader, "* 1.65 *", "* 2.65 *");
    expectMismatch (changed, Fixture::image (expected));

    fx.spill = 0.0; // the photo has no effect
    auto noSpill = [this] (int x, int y) { Rgba c = Fixture::mix (fx.tint (x, y), fx.tint2 (x, y), fx.fade.texel (x, y)[0]); c[3] *= fx.grain (x, y, 0.125); return c; };
    expectMatches (fx.harness (twoColorFadeFragmentShader, fadeSpriteVertexShader), Fixture::image (noSpill));
}

TEST_F (BrushShaderPrograms, MultiColourMixesByBrushBrightness)
{
    // The arguments run the other way from the fade test: a bright brush texel gives the first
    // colour and a dark one the second.
    auto mixed = [this] (int x, int y)
    {
        const Rgba b = fx.brushAt (x, y);
        // These weights also add up to 1, so the mix stays within 0 to 1.
        const double lum = b[0] * 0.299 + b[1] * 0.587 + b[2] * 0.114;
        Rgba c = Fixture::mix (fx.tint2 (x, y), fx.tint (x, y), lum);
        // This program's grain constant is 0.25, twice that of the tint programs.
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
        // Accumulates a 3 x 3 weighted average: 4 x 0.077 + 4 x 0.123 + 0.2 = 1, so an even sheet
        // comes out unchanged. At the border the index leaves the image, and the match relies on
        // texel() treating that as the harness's texture wrapping does.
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
        // The smoothed alpha scales the light, so a transparent part of the normal sheet is left
        // unlit.
        const double D = N[3] * fx.optionG;
        const double s = n[0] * fx.lightNormal[0] + n[1] * fx.lightNormal[1] + n[2] * fx.lightNormal[2];
        const double Lz = fx.lightNormal[2];
        for (int i = 0; i < 3; ++i)
        {
            // Both sides are linear in this form, but the shade is divided by L.z + 1 and clamped.
            // With L.z = 0.6, s = -0.2 gives 0.8 / 1.6 = 0.5. No spill is applied in this program,
            // unlike the one checked above.
            if (s > Lz)
                c[(size_t) i] += fx.lightColour[(size_t) i] * (s - Lz) * fx.lightColour[3] * fx.lightAdjuster * D;
            else
                c[(size_t) i] -= fx.lightColour[(size_t) i] * std::clamp ((Lz - s) / (Lz + 1), 0.0, 1.0) * fx.lightColour[3] * fx.shadowAdjuster * D;
        }
        return c;
    };
    // The normal sheet's neighbour step is 1 / u_brush_tex_resolution: one texel.
    auto harness = fx.harness (multiColorSurfaceNormalFragmentShader);
    // Replaces the fixture's 1.5 x size, which would make the step two thirds of a texel and read
    // between centres.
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
        // The slope comes from brush alpha: left column minus right, top row minus bottom. If
        // alpha rises from 0 to 1 towards the right, x is -3 against z = 1, so the normal leans
        // away from the higher side.
        const std::array<double, 3> n { (a (-1, -1) + a (-1, 0) + a (-1, 1)) - (a (1, -1) + a (1, 0) + a (1, 1)),
                                        (a (-1, -1) + a (0, -1) + a (1, -1)) - (a (-1, 1) + a (0, 1) + a (1, 1)), 1.0 };
        const auto d = fx.depthNormal (n);
        const double s = (d[0] * fx.lightNormal[0] + d[1] * fx.lightNormal[1] + d[2] * fx.lightNormal[2]);
        const double Lz = fx.lightNormal[2];
        // Linear on both sides, with neither the options factor nor the division by L.z + 1 that
        // the normal-sheet program uses.
        for (int i = 0; i < 3; ++i)
            c[(size_t) i] += s > Lz ? fx.lightColour[(size_t) i] * (s - Lz) * fx.lightColour[3] * fx.lightAdjuster
                                    : -fx.lightColour[(size_t) i] * (Lz - s) * fx.lightColour[3] * fx.shadowAdjuster;
        return c;
    };
    expectMatches (fx.harness (spillBumpFragmentShader), Fixture::image (expected));

    // With u_depth 0 the light leaves the colour as it is.
    fx.depth = 0.0;
    // A normal mixed with depth 0 is (0, 0, 1), which scores exactly L.z, so the light term is 0
    // and only grain and spill remain.
    auto flat = [this] (int x, int y) { Rgba c = fx.tint (x, y); c[3] *= fx.grain (x, y, 0.125) * fx.spillFactor (x, y, fx.colour); return c; };
    expectMatches (fx.harness (spillBumpFragmentShader), Fixture::image (flat));
}

//==============================================================================
TEST_F (BrushShaderPrograms, TwoColourNormalFadesHalfwayAndLightsTheBrushNormal)
{
    auto expected = [this] (int x, int y)
    {
        // The fade is halved, so the second colour never makes up more than half of the mix.
        Rgba c = Fixture::mix (fx.tint (x, y), fx.tint2 (x, y), fx.fade.texel (x, y)[0] * 0.5);
        c[3] *= fx.grain (x, y, 0.125);
        c[3] *= fx.spillFactor (x, y, c);
        // Light comes last. Applied before the spill, it would change the brightness that is
        // compared with the photo.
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
    // The photo supplies the colour and the dab only its coverage; there is no grain and no spill.
    // The photo's bytes are A, R, G, B, hence the indexes 1 to 3.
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
        // Only the photo version needs the photo's size. The grey version starts from 0.5 and runs
        // on the common uniforms.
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
    // At depth 1 the normal is not mixed with flat, so the numbers can be worked by hand.
    fx.depth = 1.0;
    fx.lightNormal[0] = 0.70710678;
    fx.lightNormal[1] = 0.0;
    fx.lightNormal[2] = 0.0;
    fx.lightColour = { 0.1, 0.05, 0.02, 1.0 };
    fx.lightAdjuster = 1.0;
    fx.optionG = 0.5;
    // The excess of 0.5 cubed is 0.125, times 16 is 2, times D = 0.5 is 1, so the light colour is
    // added as it stands: 0.5 + 0.1 = 0.6 in red. With 14 in place of 16 the red byte drops from
    // 153 to 150.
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
        // The offset takes the place of the fixture's pos, so a program that still used u_pos
        // would fail.
        const double px = x + 0.5 + 2, py = y + 0.5 + 7; // canvasOffset (2, 7), scale 1
        const double g = 1.0 - fx.canvas.nearest (glslMod (px, W) / W, glslMod (py, H) / H)[0];
        Rgba c = fx.tint (x, y);
        // The canvas value is used directly, without the contrast step of grain(). At strength 0.3
        // the factor is g x 0.37 / 0.35, so only the lightest g values reach the cap.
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
    // The strength is still 0.3 from the last pass of the loop, so the altered divisor changes the
    // factor from 1.057 g to 0.822 g.
    changed.fragmentText = altered (charcoalFragmentShader, "/ 0.35", "/ 0.45");
    expectMismatch (changed, Fixture::image (expected));
}

TEST_F (BrushShaderPrograms, LightFromStraightBelowLeavesTheColourAtDepthZero)
{
    // Light form B divides by L.z + 1: a light at (0, 0, -1) must not make 0 / 0.
    fx.lightNormal[0] = 0.0;
    fx.lightNormal[1] = 0.0;
    fx.lightNormal[2] = -1.0;
    // Depth 0 makes the normal (0, 0, 1), so s equals L.z at -1 and the numerator and the divisor
    // of the shade are both 0. The expected image is therefore the unlit mix, and a NaN would show
    // as a mismatch.
    fx.depth = 0.0;
    auto mixed = [this] (int x, int y)
    {
        const Rgba b = fx.brushAt (x, y);
        Rgba c = Fixture::mix (fx.tint2 (x, y), fx.tint (x, y), b[0] * 0.299 + b[1] * 0.587 + b[2] * 0.114);
        c[3] *= fx.grain (x, y, 0.25);
        return c;
    };
    // The neighbour step keeps the fixture's value because at depth 0 the sampled normals drop
    // out.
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
            // The two programs differ only in this mixing value, so one expected formula serves
            // both.
            const double mixBy = red ? b[0] : b[0] * 0.299 + b[1] * 0.587 + b[2] * 0.114;
            Rgba c = Fixture::mix (fx.tint2 (x, y), fx.tint (x, y), mixBy);
            // The dual-pass colour programs use the smallest grain constant here, 0.0625.
            c[3] *= fx.grain (x, y, 0.0625);
            c[3] *= fx.spillFactor (x, y, c);
            return c;
        };
        const char* text = red ? dualPassColorRedFragmentShader : dualPassColorFragmentShader;
        expectMatches (fx.harness (text), Fixture::image (expected));
        // With the tint switch at 0 both variants give the same premultiplied grey mask as the
        // other stamp programs.
        expectMatches (fx.harness (text, spriteVertexShader, 0), Fixture::image ([this] (int x, int y)
                       { const Rgba b = fx.brushAt (x, y); const double g = b[0] * b[3]; return Rgba { g, g, g, b[3] * fx.opacity }; }));
    }
}

TEST_F (BrushShaderPrograms, WetFactorAndReliefHeight)
{
    // The wet factor: 0 below 0.0001, single x fusion up to 0.0005, fusion from there (capped at 0.9).
    struct Case { double z, fusion, single, heightCrown, wet; };
    // The cases meet each rule in turn: 0.5 x 0.7 = 0.35 in the middle range, 0.7 used directly
    // above it, and 0.8 x 2.0 = 1.6 cut to 0.9, which shows that the cap applies to the single-dab
    // product too.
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
            // A smoothstep of brush alpha from 0 to 0.6, so the crown reaches full height well
            // before the brush is opaque.
            const double t = std::clamp (a / 0.6, 0.0, 1.0), crown = t * t * (3 - 2 * t);
            // With option 0.8 the base height is 0.35 + 0.52 = 0.87. A crown strength of 0.6
            // lowers it to 0.348 where the alpha is 0.
            const double height = (0.35 + 0.65 * fx.optionG) * (1 - c.heightCrown * (1 - crown)); // crown 0: flat 0.35 + 0.65 y
            // Wetness thins the coverage but leaves the height alone; at the cap of 0.9 the alpha
            // keeps 28 percent.
            return Rgba { height, height, height, a * fx.opacity * (1 - c.wet * 0.8) };
        };
        expectMatches (harness, Fixture::image (expected));
        // Only the first case passes this test, so the altered constant is tried once, where
        // nothing else shapes the height. Comparing the doubles exactly is fine because they come
        // straight from literals.
        if (c.heightCrown == 0.0 && c.wet == 0.0)
        {
            harness.fragmentText = altered (reliefHeightFragmentShader, "(0.35 + 0.65", "(0.45 + 0.65");
            expectMismatch (harness, Fixture::image (expected));
        }
    }
}

TEST_F (BrushShaderPrograms, DualPassNormalsCarryCoverageAndWetFlattening)
{
    // The z value is above 0.0005, so the wet factor is the fusion value itself and the single-dab
    // factor of 0 set below has no effect.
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
            // Decodes to -1..1, shrinks x and y by 1 - 0.5 x 0.6 = 0.7 and encodes again without
            // restoring unit length. A red of 1.0 becomes 0.85; blue stays as it was.
            const double n = N[i] * 2 - 1;
            out[i] = (i < 2 ? n * (1 - wet * 0.6) : n) * 0.5 + 0.5;
        }
        // Coverage multiplies the sheet's alpha, the brush alpha, the opacity, the grain raised to
        // the normal strength (squared here) and 0.6 for the wetness.
        out[3] = N[3] * fx.brushAt (x, y)[3] * fx.opacity * std::pow (fx.grain (x, y, 0.0625), normalStrength) * (1 - wet * 0.8);
        return out;
    }));
    expectMatches (setUp (dualPassNormalStampFragmentShader), Fixture::image ([&] (int x, int y)
    {
        Rgba b = fx.brushAt (x, y);
        // The stamp version passes the brush colour through as the normal and carries an extra
        // factor of 0.5 in alpha.
        b[3] = b[3] * fx.opacity * 0.5 * std::pow (fx.grain (x, y, 0.0625), normalStrength) * (1 - wet * 0.8);
        return b;
    }));
}

namespace
{
/** The shadow program's rule with nearest sampling of the heights (red). */
struct ShadowReference
{
    // Held by reference, so the heights must outlive this object. The members are filled by
    // position in the test, so their order matters.
    const TexelImage& heights;
    double steps, stepPx, lightDir[2], reliefScale, lightSlope, softness, aoRadius, soften;
    // Kept apart from steps because steps still sets the spacing and the reach even when fewer
    // samples are taken.
    int samples; // the march's own count, for checking the cap

    double h (double u, double v) const { return heights.nearest (u, v)[0]; }

    Rgba at (int x, int y) const
    {
        const double u = (x + 0.5) / W, v = (y + 0.5) / H, tx = 1.0 / W, ty = 1.0 / H;
        double h0 = h (u, v);
        // Above 0.01 the starting height is the mean of the centre and four neighbours, which
        // keeps one high or low texel from deciding the whole march.
        if (soften > 0.01)
            h0 = (h0 + h (u + soften * tx, v) + h (u - soften * tx, v) + h (u, v + soften * ty) + h (u, v - soften * ty)) * 0.2;
        // Starts at the full reach, so a pixel with nothing in the way gets dt = 1. Its shadow is
        // still 0, and the knee is at least 0.15, so the division below never meets 0 / 0.
        double occ = 0, occDist = steps * stepPx;
        for (int i = 1; i <= samples; ++i)
        {
            // The spacing widens with distance. With 16 steps of 0.2 the first sample is 0.1 texel
            // away and the last about 3.85, beyond the nominal reach of 3.2, which is why the
            // distance ratio is clamped later.
            const double t = (i - 1) / steps, dist = i * stepPx * (0.5 + 0.75 * t);
            const double rise = (h (u + lightDir[0] * dist * tx, v + lightDir[1] * dist * ty) - h0) * reliefScale - lightSlope * dist;
            // Keeps the steepest rise per distance, not the highest point. The strict comparison
            // lets the nearer of two equal slopes win.
            if (rise / dist > occ)
            {
                occ = rise / dist;
                occDist = dist;
            }
        }
        const double dt = std::clamp (occDist / (steps * stepPx), 0.0, 1.0);
        // A distant blocker gives a softer and weaker shadow. With softness 0.5 the knee is 0.6
        // close by and 1.8 at full reach, so a slope of 1.8 there gives 0.5 x 0.4 = 0.2.
        const double knee = (0.15 + 0.9 * softness) * (1 + 2 * dt);
        const double shadow = occ / (occ + knee) * (1 - 0.6 * dt);
        const double rx = aoRadius * tx, ry = aoRadius * ty;
        // Nine heights at half and full radius, each weighted about one ninth. The weights add up
        // to just under 1, so level ground comes out slightly negative and the max below turns it
        // into 0.
        const double blurred = (h0 + h (u + rx / 2, v) + h (u - rx / 2, v) + h (u, v + ry / 2) + h (u, v - ry / 2) + h (u + rx, v)
                                + h (u - rx, v) + h (u, v + ry) + h (u, v - ry)) * 0.11111;
        // Only a point lower than its surroundings is darkened. The curve reaches 0.5 at q = 1 and
        // stays below 1.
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
                // A pixel counts once even if both channels are off.
                ++misses;
                break;
            }
    // The quad has 192 pixels, so adding 1000 makes a result of the wrong size exceed the
    // tolerance used below.
    return misses + (actual.size() != expected.size() ? 1000 : 0);
}
} // namespace

TEST_F (BrushShaderPrograms, ShadowMarchTakesAtMost24Samples)
{
    TexelImage heights = fx.canvas; // grey: red is the height
    // One count below the cap of 24 and one above it.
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
        // Allows 7 of the 192 pixels to miss.
        EXPECT_LE (misses, W * H / 25) << steps; // a sample on a texel edge may fall either way
        // The march of all 30 would differ.
        if (steps > 24)
        {
            // Only the number of samples changes; the spacing still follows 30 steps, so the
            // difference comes from samples 25 to 30 alone.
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
    // The first case checks plain diffuse light with the extras off; the second turns on damping,
    // specular, cast shadow and occlusion together.
    for (const auto& c : { Case { 0, 0, 0, 0, 0 }, Case { 0, 0.3, 0.6, 0.5, 0.4 } })
    {
        QuadProgramHarness harness;
        harness.vertexText = defaultVertexShaderSource;
        harness.fragmentText = reliefLightingFragmentShader;
        harness.width = W;
        harness.height = H;
        harness.textures = { { "u_colorTexture", 0, colour }, { "u_normalTexture", 1, normals }, { "u_shadowAOTexture", 2, shadowAO } };
        // This vector has unit length (0.2304 + 0.1296 + 0.64 = 1). The same three numbers are
        // written again as the uniform below, so change both together.
        const double L[3] = { 0.48, -0.36, 0.8 };
        // Both cast-shadow strengths get the same value, so the expected shadow does not depend on
        // how the program combines them.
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
            // With both strengths at or below 0.001 the shadow texture is ignored. Otherwise red
            // is the cast shadow and green the occlusion, each scaled by its own strength.
            const bool shadows = c.cast > 0.001 || c.ao > 0.001;
            return light.apply ({ t[1], t[2], t[3], t[0] }, normals.texel (x, y), shadows ? T[0] * c.cast : 0, shadows ? T[1] * c.ao : 0);
        };
        expectMatches (harness, Fixture::image (expected));
    }
}

//==============================================================================
TEST_F (BrushShaderPrograms, WetOilPicksUpTheWetCanvas)
{
    // A premultiplied wet canvas; a quarter of it nearly dry (alpha below 0.04).
    TexelImage wetCanvas = randomTexels (W, H, 6);
    for (size_t i = 0; i < wetCanvas.pixels.size(); ++i)
    {
        uint32_t& p = wetCanvas.pixels[i];
        // Every fourth texel gets an alpha of 0 to 9, at most 0.035, which is below the point
        // where pickup starts.
        const int a = i % 4 == 0 ? (int) (p >> 24) % 10 : (int) (p >> 24);
        // The integer division rounds down, so no colour byte ends above its alpha, as
        // premultiplied pixels require. All three are worked out before p is overwritten.
        const auto scaled = [&] (int shift) { return (uint32_t) (((p >> shift) & 0xff) * (uint32_t) a / 255); };
        p = scaled (0) | (scaled (8) << 8) | (scaled (16) << 16) | ((uint32_t) a << 24);
    }
    for (bool red : { false, true })
        for (const double wetness : { 0.3, 3.0 })
            for (const double z : { 0.0, 0.6 })
            {
                auto harness = fx.harness (red ? wetOilRedFragmentShader : wetOilFragmentShader);
                harness.textures.push_back ({ "u_wetCanvas", 7, wetCanvas });
                harness.floats["u_wetness"] = { (float) wetness };
                harness.floats["u_options"] = { 0.0f, 0.0f, (float) z };
                auto expected = [&] (int x, int y)
                {
                    const Rgba b = fx.brushAt (x, y);
                    Rgba c = Fixture::mix (fx.tint2 (x, y), fx.tint (x, y), red ? b[0] : b[0] * 0.299 + b[1] * 0.587 + b[2] * 0.114);
                    c[3] *= fx.grain (x, y, 0.0625);
                    c[3] *= fx.spillFactor (x, y, c);
                    const Rgba w = wetCanvas.texel (x, y);
                    // A smoothstep of the canvas alpha from 0.04 to 0.60: nearly dry paint gives
                    // nothing and anything above 0.60 counts in full.
                    const double t = std::clamp ((w[3] - 0.04) / 0.56, 0.0, 1.0), coverage = t * t * (3 - 2 * t);
                    // The larger of the two wetness values counts: 0.3 with z = 0.6 acts as 0.6.
                    // At wetness 3 and alpha 0.32 the coverage is 0.5 and the product 1.5, so the
                    // cap decides.
                    const double pickup = std::min (std::max (wetness, z) * coverage, 0.85); // never above 0.85
                    // The canvas colour is divided by its alpha before mixing, with a floor of
                    // 0.02 against division by almost nothing. The paint's own alpha does not
                    // change.
                    for (size_t i = 0; i < 3; ++i)
                        c[i] += (w[i] / std::max (w[3], 0.02) - c[i]) * pickup; // the dither adds under half a step
                    return c;
                };
                expectMatches (harness, Fixture::image (expected));
                // The cap matters only when the wetness exceeds it. At 0.3 or 0.6 the pickup stays
                // below 0.85 and the altered text would still match.
                if (wetness > 1 && ! red && z == 0.0)
                {
                    harness.fragmentText = altered (wetOilFragmentShader, "0.85)", "0.95)");
                    expectMismatch (harness, Fixture::image (expected));
                }
            }
}

TEST_F (BrushShaderPrograms, PaintFieldRecordsLoadingGrooveAndACharacterPerCell)
{
    std::vector<float> characters;
    // Multiplied by 0.25 and rounded down, the positions fall in cells (2, 5), (2, 5), (7, 5) and
    // (2, 15), so the second shares a cell with the first and the others differ in one axis each.
    for (const auto& pos : { std::pair { 10.0f, 20.0f }, std::pair { 11.5f, 22.0f }, std::pair { 30.0f, 20.0f }, std::pair { 10.0f, 60.0f } })
    {
        auto harness = fx.harness (paintFieldFragmentShader);
        harness.floats["u_pos"] = { pos.first, pos.second };
        harness.floats["u_docScale"] = { 1.0f };
        const auto actual = harness.run();
        ASSERT_FALSE (actual.empty()) << harness.failureText;
        auto expected = Fixture::image ([&] (int x, int y)
        {
            const Rgba b = fx.brushAt (x, y), N = fx.normals.texel (x, y);
            const double nx = N[0] * 2 - 1, ny = N[1] * 2 - 1;
            // Red is mostly the brush's loading plus a share of the sideways tilt. The tilt can be
            // as long as 1.414, so the sum can reach 1.06 and needs the clamp. Blue is taken from
            // the first pixel drawn, so this comparison proves that it is constant, not what its
            // value is.
            return Rgba { std::clamp (b[0] * 0.85 + std::sqrt (nx * nx + ny * ny) * 0.15, 0.0, 1.0),
                          std::clamp (0.5 + (nx + ny) * 0.25, 0.0, 1.0), byteAt (actual[0], 2) / 255.0, b[3] * fx.opacity };
        });
        EXPECT_EQ (countMismatches (actual, expected, 0), 0); // one character over the whole dab
        characters.push_back (byteAt (actual[0], 2));
    }
    EXPECT_EQ (characters[0], characters[1]); // the same cell of floor (pos / docScale x 0.25)
    EXPECT_NE (characters[0], characters[2]);
    EXPECT_NE (characters[0], characters[3]);
}

//==============================================================================
namespace
{
using Vec2d = std::array<double, 2>;


/** A tensor texel (memory bytes A, R, G, B) whose flow (R - B, G - A) is the direction. */
uint32_t tensorTexel (double fx, double fy)
{
    // Opposite directions sit in opposite channels, so subtracting a pair cancels the offset. For
    // (1, 0), red is 255 and blue 0, while green and alpha both round to 128 and leave exactly 0
    // in y.
    const auto half = [] (double v) { return (uint8_t) std::lround (127.5 + v * 127.5); };
    return memoryBytes (half (-fy), half (fx), half (fy), half (-fx));
}

/** Uniform flow (1, 0), or a 90-degree turn to (0, 1) in the right half (byRows: the
    lower half, so that marches across the flow meet it). */
TexelImage flowField (bool turn, bool byRows = false)
{
    TexelImage t;
    t.width = W;
    t.height = H;
    // The turn is a sharp right angle with no blending between the halves, so a march that crosses
    // it sees the alignment drop from 1 to 0 in one step.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            t.pixels.push_back (turn && (byRows ? y >= H / 2 : x >= W / 2) ? tensorTexel (0, 1) : tensorTexel (1, 0));
    return t;
}

/** The paint-flow programs' rules on the CPU, sampling every texture nearest (as the
    harness uploads them). */
struct FlowReference
{
    // Both images are held by reference and must outlive this object.
    const TexelImage& tensor;
    const TexelImage& colour; // A, R, G, B bytes
    double docScale = 1;

    static Rgba rgbaOf (const Rgba& argb) { return { argb[1], argb[2], argb[3], argb[0] }; }
    Rgba colourAt (Vec2d p) const { return rgbaOf (colour.nearest (p[0], p[1])); }

    // The unit flow at p, or the fallback where the tensor is too weak to have a direction; the
    // test on the squared length also avoids dividing by 0.
    Vec2d dir (Vec2d p, Vec2d fallback) const
    {
        const Rgba t = rgbaOf (tensor.nearest (p[0], p[1]));
        const double fx = t[0] - t[2], fy = t[1] - t[3];
        if (fx * fx + fy * fy < 0.0001)
            return fallback;
        const double l = std::sqrt (fx * fx + fy * fy);
        return { fx / l, fy / l };
    }

    // Tells whether n points the same way as d (1), the opposite way (-1) or neither (0). Flow has
    // no front or back, so the marches use this to avoid turning round. For d = (1, 0), n = (1, 0)
    // sums to 2, and n = (0, 1) to 0.
    static double turnSign (Vec2d d, Vec2d n)
    {
        const double v = std::abs (d[0] + n[0]) + std::abs (d[1] + n[1]) - std::abs (d[0] - n[0]) - std::abs (d[1] - n[1]);
        return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
    }

    // The finger pattern from a brush pattern (the paint field), no stripe, no gating.
    const TexelImage* pattern = nullptr;
    double patternWidth = 0.5, participationBoost = 0, reachBoost = 0, relaxation = 0, crossBleed = 0.5, streak = 0.3;

    Rgba patternAt (Vec2d uv, Vec2d flow) const
    {
        // The distance between the taps, in texels: 0.25 + 1.75 x 0.5 = 1.125 at the default
        // width. Blurring along the flow stretches the pattern into streaks.
        const double k = docScale * (0.25 + 1.75 * patternWidth);
        const Vec2d o { flow[0] / W * k, flow[1] / H * k };
        const Rgba a = pattern->nearest (uv[0], uv[1]), b = pattern->nearest (uv[0] - o[0], uv[1] - o[1]),
                   c = pattern->nearest (uv[0] + o[0], uv[1] + o[1]);
        Rgba p;
        for (size_t i = 0; i < 4; ++i)
            p[i] = a[i] * 0.5 + b[i] * 0.25 + c[i] * 0.25;
        // The colour channels are divided by the blurred alpha, with a floor for empty spots,
        // while alpha itself is returned undivided for the weight in pullParams().
        const double alpha = std::max (p[3], 0.001);
        return { p[0] / alpha, p[1] / alpha, p[2] / alpha, p[3] };
    }

    /** (mask, side, reach, weight) of the pattern path. */
    Rgba pullParams (Vec2d uv, Vec2d flow) const
    {
        const Rgba p = patternAt (uv, flow);
        const double mask = std::min (smoothstepOf (0.15 + 0.2 * streak, 0.85, p[0]) * (1 + participationBoost), 1.0);
        // Loading lengthens the finger and the character varies it: loading 0.5 with a neutral
        // character of 0.5 gives 0.35 + 0.4 = 0.75.
        const double reach = (0.35 + 0.8 * p[0] + (p[2] - 0.5) * (0.2 + 0.4 * streak)) * (1 + reachBoost);
        const double k = 1 - relaxation;
        // The character picks the side of the flow to pull from. Near 0.5 that choice is
        // arbitrary, so the weight is 0 within 0.03 of it and full from 0.18 on. Thin pattern
        // coverage lowers the weight as well.
        return { mask, p[2] < 0.5 ? -1.0 : 1.0, reach, smoothstepOf (0.03 * k, 0.18 * k, std::abs (p[2] - 0.5)) * smoothstepOf (0.08, 0.6, p[3]) };
    }

    struct March
    {
        // The end point, the point after three steps, and the number of steps taken before the
        // flow turned away (0 to 6).
        Vec2d pos, half;
        double travel;
    };

    March march (Vec2d start, Vec2d flow0, double side, double stepPx) const
    {
        // Starts at right angles to the flow. For flow (1, 0) and side 1 that is (0, 1), straight
        // along y.
        Vec2d d { -flow0[1] * side, flow0[0] * side }, pos = start, half = start;
        double live = 1, travel = 0;
        for (int i = 0; i < 6; ++i)
        {
            const Vec2d next { pos[0] + d[0] * stepPx / W, pos[1] + d[1] * stepPx / H };
            const Vec2d flowS = dir (next, flow0);
            // live is a running product, so one step into flow turned by more than about 57
            // degrees ends the march for good. The absolute value treats reversed flow as the same
            // flow.
            live *= std::abs (flowS[0] * flow0[0] + flowS[1] * flow0[1]) >= 0.55 ? 1.0 : 0.0;
            if (live > 0)
                pos = next;
            travel += live;
            // If the march has already stopped, this is the last point it reached, so both samples
            // come from the near side of the turn.
            if (i == 2)
                half = pos;
            const Vec2d n { -flowS[1] * side, flowS[0] * side };
            const double s = turnSign (d, n);
            // Steers to stay at right angles to the local flow, flipped so that it keeps going
            // forward. A sign of 0 counts as 1 here, so the direction never becomes zero.
            if (live > 0)
                d = { n[0] * (s == 0 ? 1 : s), n[1] * (s == 0 ? 1 : s) };
        }
        return { pos, half, travel };
    }

    /** The finger pull (pattern path): memory bytes A, R, G, B. */
    Rgba fingerPull (int x, int y) const
    {
        const Vec2d uv { (x + 0.5) / W, (y + 0.5) / H };
        const Rgba c0 = colourAt (uv);
        const double where = smoothstepOf (0.2, 0.9, c0[3]);
        // Thin paint or no cross bleed passes the input through in its A, R, G, B order, without
        // the division and multiplication by alpha that could change a byte.
        if (where < 0.004 || crossBleed < 0.004)
            return { c0[3], c0[0], c0[1], c0[2] };
        const Vec2d flow0 = dir (uv, { 1, 0 });
        const Rgba fp = pullParams (uv, flow0);
        // With cross bleed 0.5 a mask of 0.3 or less takes no part, and one of 0.55 or more takes
        // part in full.
        const double particip = smoothstepOf (0.0, 0.25, fp[0] - (1 - crossBleed) * 0.6), core = fp[0];
        // At cross bleed 0.5 and reach 0.75 the finger is 11 x 0.75 = 8.25 pixels long, so each of
        // the six steps is 1.375.
        const double reachPx = (4 + 14 * crossBleed) * docScale * fp[2];
        const March m = march (uv, flow0, fp[1], reachPx / 6);
        const Rgba cEnd = colourAt (m.pos), cMid = colourAt (m.half);
        const double endCov = smoothstepOf (0.04, 0.60, cEnd[3]), midCov = smoothstepOf (0.04, 0.60, cMid[3]);
        std::array<double, 3> centre, src;
        double diff = 0;
        for (size_t k = 0; k < 3; ++k)
        {
            centre[k] = c0[k] / std::max (c0[3], 0.02);
            const double mid = cMid[k] / std::max (cMid[3], 0.02), end = cEnd[k] / std::max (cEnd[3], 0.02);
            // Uses the far colour where there is paint at the far end and falls back to the
            // halfway colour where there is none.
            src[k] = mid + (end - mid) * endCov;
            diff += std::abs (src[k] - centre[k]) * 0.333;
        }
        // Blocks the pull between very different colours: full up to a mean difference of 0.80,
        // none from 1.20.
        const double guard = 1 - smoothstepOf (0.80, 1.20, diff);
        // Each factor can stop the pull on its own. A march of one step has a travel factor of
        // about 0.26 and two steps give 1, so pixels right beside a turn are hardly moved.
        const double w = where * particip * core * fp[3] * std::max (endCov, midCov * 0.8) * guard * smoothstepOf (0.5, 2.0, m.travel)
                         * (0.75 + 0.25 * crossBleed);
        Rgba out { c0[3], 0, 0, 0 };
        // Mixes colours divided by alpha and multiplies by the pixel's own alpha again, so the
        // pull changes colour but never coverage.
        for (size_t k = 0; k < 3; ++k)
            out[k + 1] = (centre[k] + (src[k] - centre[k]) * std::min (w, 0.97)) * c0[3]; // the dither: under half a step x w
        return out;
    }

    /** The field melt of a raw R, G, B, A field (no gating): memory bytes R, G, B, A. */
    Rgba melt (const TexelImage& field, int x, int y, double amount, double drag, double furrow, bool normalMap) const
    {
        const Vec2d uv { (x + 0.5) / W, (y + 0.5) / H };
        const Rgba c = field.nearest (uv[0], uv[1]);
        if (amount < 0.004 && drag < 0.004)
            return c;
        const Vec2d flow0 = dir (uv, { 1, 0 });
        Rgba out = c;
        if (amount >= 0.004)
        {
            // Melt steps go straight across the flow, 1.5 texels x docScale each, and do not steer
            // like march().
            const Vec2d d { -flow0[1] * docScale * 1.5 / W, flow0[0] * docScale * 1.5 / H };
            Rgba sum = c;
            double count = 1;
            for (const double way : { 1.0, -1.0 })
            {
                Vec2d pos = uv;
                for (int i = 0; i < 4; ++i)
                {
                    pos = { pos[0] + d[0] * way, pos[1] + d[1] * way };
                    const Vec2d flowS = dir (pos, flow0);
                    // A sample across a turn gets weight 0. In even flow all eight have weight 1,
                    // and with the centre the result is the mean of nine texels.
                    const double m = smoothstepOf (0.70, 0.92, std::abs (flow0[0] * flowS[0] + flow0[1] * flowS[1]));
                    const Rgba f = field.nearest (pos[0], pos[1]);
                    for (size_t k = 0; k < 4; ++k)
                        sum[k] += f[k] * m;
                    count += m;
                }
            }
            for (size_t k = 0; k < 4; ++k)
                out[k] = c[k] + (sum[k] / count - c[k]) * amount;
        }
        if (pattern != nullptr && drag >= 0.004)
        {
            const Rgba fp = pullParams (uv, flow0);
            const double particip = smoothstepOf (0.0, 0.25, fp[0] - (1 - crossBleed) * 0.6);
            const March m = march (uv, flow0, fp[1], (4 + 14 * crossBleed) * docScale * fp[2] / 6);
            const double rw = drag * particip * fp[0] * fp[3] * smoothstepOf (0.5, 2.0, m.travel);
            const Rgba end = field.nearest (m.pos[0], m.pos[1]);
            // Drags the already melted value, so the order of the two blocks matters. The fourth
            // channel is left out and keeps its melted value.
            for (size_t k = 0; k < 3; ++k)
                out[k] += (end[k] - out[k]) * std::min (rw, 0.9);
            if (normalMap)
            {
                // Tilts the encoded normal along the flow by the groove value, which is neutral at
                // 0.5. It is scaled by the drag weight, so furrows appear only where a finger
                // pulled.
                const double f = patternAt (uv, flow0)[1] - 0.5;
                out[0] += flow0[0] * f * furrow * rw * 0.5;
                out[1] += flow0[1] * f * furrow * rw * 0.5;
            }
        }
        return out;
    }

    /** The bleed: memory bytes A, R, G, B of the output. */
    Rgba bleed (int x, int y, double amount, double invSigma) const
    {
        const Vec2d uv { (x + 0.5) / W, (y + 0.5) / H };
        const Rgba c0 = colourAt (uv);
        // The amount is reduced by the pixel's own coverage, so thin edges take in little colour
        // and nearly empty pixels return unchanged.
        const double strength = amount * smoothstepOf (0.2, 0.9, c0[3]);
        if (strength < 0.004)
            return { c0[3], c0[0], c0[1], c0[2] };
        // A larger amount also lengthens the steps: 0.6 gives 0.75 + 0.45 = 1.2 texels.
        const Vec2d scale { docScale * (0.75 + amount * 0.75) / W, docScale * (0.75 + amount * 0.75) / H };
        const Vec2d f0 = dir (uv, { 1, 0 });
        const Vec2d d0 { f0[0] * scale[0], f0[1] * scale[1] };
        const double a0 = std::max (c0[3], 0.02);
        const std::array<double, 3> centre { c0[0] / a0, c0[1] / a0, c0[2] / a0 };
        std::array<double, 3> sum = centre;
        // The centre counts once before the two walks, so the divisor is at least 1 even when
        // every sample is rejected.
        double count = 1;
        for (const double way : { 1.0, -1.0 })
        {
            Vec2d d { d0[0] * way, d0[1] * way }, pos = uv;
            for (int i = 0; i < 12; ++i)
            {
                pos = { pos[0] + d[0], pos[1] + d[1] };
                const Rgba c = colourAt (pos);
                const double a = std::max (c[3], 0.02);
                double diff = 0;
                for (size_t k = 0; k < 3; ++k)
                    diff += std::abs (c[k] / a - centre[k]) * 0.333;
                // Rejects thin samples and unlike colours. With an inverse sigma of 1.5 a mean
                // difference of 0.333 halves the weight and 0.667 removes it.
                const double weight = smoothstepOf (0.04, 0.60, c[3]) * (1 - std::min (diff * invSigma, 1.0));
                for (size_t k = 0; k < 3; ++k)
                    sum[k] += c[k] / a * weight;
                count += weight;
                const Vec2d f = dir (pos, { 1, 0 });
                const Vec2d n { f[0] * scale[0] * way, f[1] * scale[1] * way };
                const double s = turnSign (d, n);
                // Keeps the walk from turning back where the tensor's direction flips. A sign of 0
                // gives a zero direction here, so the next sample falls on the same point, whereas
                // march() takes 1 in that case.
                d = { n[0] * s, n[1] * s };
            }
        }
        Rgba out { c0[3], 0, 0, 0 };
        for (size_t k = 0; k < 3; ++k)
            out[k + 1] = (centre[k] + (sum[k] / count - centre[k]) * strength) * c0[3];
        return out;
    }
};

/** Pixels with a byte more than 3 away. */
int flowMisses (const std::vector<uint32_t>& actual, const std::vector<Rgba>& expected, bool report = true)
{
    int misses = 0;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        for (int c = 0; c < 4; ++c)
            if (std::abs ((int) byteAt (actual[i], c) - (int) toByte (expected[i][(size_t) c])) > 3)
            {
                // ADD_FAILURE fails the test by itself, so a caller that expects differences
                // passes false for report. No more than three pixels are printed.
                if (++misses <= 3 && report)
                    ADD_FAILURE() << "pixel " << i << " byte " << c << ": " << (int) byteAt (actual[i], c) << " vs " << (int) toByte (expected[i][(size_t) c]);
                break;
            }
    return misses + (actual.size() != expected.size() ? 1000 : 0);
}

// Draws the full quad with the default vertex shader, colour on unit 0 and tensor on unit 1. Each
// test adds its own amounts.
QuadProgramHarness flowHarness (const char* fragment, const TexelImage& colour, const TexelImage& tensor)
{
    QuadProgramHarness harness;
    harness.vertexText = defaultVertexShaderSource;
    harness.fragmentText = fragment;
    harness.width = W;
    harness.height = H;
    harness.textures = { { "u_colorTexture", 0, colour }, { "u_tensorTexture", 1, tensor } };
    harness.floats = { { "texelWidth", { 1.0f / W } }, { "texelHeight", { 1.0f / H } }, { "u_docScale", { 1.0f } } };
    return harness;
}
} // namespace

TEST_F (BrushShaderPrograms, BleedFollowsTheFlow)
{
    const TexelImage colour = fx.photo; // varied coverage
    for (bool turn : { false, true })
    {
        const auto tensor = flowField (turn);
        const FlowReference reference { tensor, colour };
        // One amount that bleeds and one below the 0.004 threshold.
        for (const double bleed : { 0.6, 0.003 })
        {
            auto harness = flowHarness (flowBleedFragmentShader, colour, tensor);
            harness.floats["u_bleed"] = { (float) bleed };
            harness.floats["u_bleedInvSigma"] = { 1.5f };
            const auto actual = harness.run();
            ASSERT_FALSE (actual.empty()) << harness.failureText;
            const auto expected = Fixture::image ([&] (int x, int y) { return reference.bleed (x, y, bleed, 1.5); });
            EXPECT_EQ (flowMisses (actual, expected), 0) << turn << " " << bleed;
            if (bleed < 0.004) // below the threshold every pixel passes unchanged
            {
                // Compares raw bytes without tolerance, because a pass-through must not round.
                EXPECT_EQ (actual, colour.pixels);
            }
        }
        // Only six steps each way would differ.
        auto changed = flowHarness (flowBleedFragmentShader, colour, tensor);
        // The amount has to be the larger one, since below the threshold the number of steps has
        // no effect.
        changed.floats["u_bleed"] = { 0.6f };
        changed.floats["u_bleedInvSigma"] = { 1.5f };
        changed.fragmentText = altered (flowBleedFragmentShader, "i < 12", "i < 6");
        EXPECT_GT (flowMisses (changed.run(), Fixture::image ([&] (int x, int y) { return reference.bleed (x, y, 0.6, 1.5); }), false), 0);
    }
}

TEST_F (BrushShaderPrograms, FingerPullDragsAcrossTheFlow)
{
    const TexelImage colour = fx.photo, pattern = fx.normals;
    for (bool turn : { false, true })
    {
        // The fingers run along y when the flow is (1, 0), so the turn has to lie between rows for
        // a march to meet it.
        const auto tensor = flowField (turn, true);
        FlowReference reference { tensor, colour };
        // Points at the local image, which lives until the end of the test.
        reference.pattern = &pattern;
        auto harness = flowHarness (fingerPullColorFragmentShader, colour, tensor);
        harness.textures.push_back ({ "u_brushPattern", 4, pattern });
        harness.floats["u_hasBrushPattern"] = { 1.0f };
        // Gating and stripes are off, matching the reference, which works from the brush pattern
        // alone.
        harness.floats["u_hasGating"] = { 0.0f };
        harness.floats["u_hasStripe"] = { 0.0f };
        harness.floats["u_patternWidth"] = { 0.5f };
        harness.floats["u_crossBleed"] = { 0.5f };
        harness.floats["u_streak"] = { 0.3f };
        harness.floats["u_debugView"] = { 0.0f };
        const auto actual = harness.run();
        ASSERT_FALSE (actual.empty()) << harness.failureText;
        EXPECT_LE (flowMisses (actual, Fixture::image ([&] (int x, int y) { return reference.fingerPull (x, y); })), W * H / 50) << turn;
        EXPECT_NE (actual, colour.pixels); // something was pulled

        // Neither stripes nor a brush pattern: the colour stays.
        harness.floats["u_hasBrushPattern"] = { 0.0f };
        // Exact equality again: without a pattern source the program must hand back the input
        // bytes.
        EXPECT_EQ (harness.run(), colour.pixels);
        // The debug view writes (cover, coherence, edge, 1) x max (alpha, 0.5) there.
        harness.floats["u_debugView"] = { 1.0f };
        const auto debug = harness.run();
        ASSERT_EQ (debug.size(), colour.pixels.size());
        for (size_t i = 0; i < debug.size(); ++i)
        {
            // Byte 0 of the colour image is alpha. An empty pixel is still shown at half strength,
            // because k never falls below 0.5.
            const double a = byteAt (colour.pixels[i], 0) / 255.0, k = std::max (a, 0.5);
            EXPECT_NEAR (byteAt (debug[i], 1), smoothstepOf (0.2, 0.9, a) * k * 255, 1.5) << i; // cover, in R
            EXPECT_NEAR (byteAt (debug[i], 2), k * 255, 1.5);                                  // coherence 1, in G
        }
    }
}

TEST_F (BrushShaderPrograms, FieldMeltAcrossTheFlowAndDragAlongTheFingers)
{
    const TexelImage field = fx.brush, colour = fx.photo, pattern = fx.normals;
    struct Case { double amount, drag, furrow; bool normalMap, withPattern; };
    // The cases are melt alone, drag with furrows alone, both together, and both below the
    // threshold.
    for (bool turn : { false, true })
        for (const auto& c : { Case { 0.7, 0.0, 0.0, false, false }, Case { 0.0, 0.6, 0.8, true, true }, Case { 0.5, 0.4, 0.5, true, true },
                               Case { 0.003, 0.003, 0.0, false, true } })
        {
            const auto tensor = flowField (turn, true);
            FlowReference reference { tensor, colour, 1.2 }; // melt steps of 1.8 texels: off the texel edges
            // A null pattern makes the reference skip the drag, as the uniform set to 0 below does
            // in the program.
            reference.pattern = c.withPattern ? &pattern : nullptr;
            auto harness = flowHarness (fieldMeltFragmentShader, colour, tensor);
            harness.floats["u_docScale"] = { 1.2f };
            // Replaces the whole list, since this program reads the field on unit 0 where the
            // others read the colour.
            harness.textures = { { "u_fieldTexture", 0, field }, { "u_tensorTexture", 1, tensor }, { "u_brushPattern", 4, pattern } };
            harness.floats["u_hasBrushPattern"] = { c.withPattern ? 1.0f : 0.0f };
            harness.floats["u_hasGating"] = { 0.0f };
            harness.floats["u_hasStripe"] = { 0.0f };
            harness.floats["u_patternWidth"] = { 0.5f };
            harness.floats["u_crossBleed"] = { 0.5f };
            harness.floats["u_streak"] = { 0.3f };
            harness.floats["u_amount"] = { (float) c.amount };
            harness.floats["u_reliefDrag"] = { (float) c.drag };
            harness.floats["u_furrow"] = { (float) c.furrow };
            harness.floats["u_isNormalMap"] = { c.normalMap ? 1.0f : 0.0f };
            const auto actual = harness.run();
            ASSERT_FALSE (actual.empty()) << harness.failureText;
            const auto expected = Fixture::image ([&] (int x, int y) { return reference.melt (field, x, y, c.amount, c.drag, c.furrow, c.normalMap); });
            EXPECT_LE (flowMisses (actual, expected), W * H / 50) << turn << " " << c.amount << " " << c.drag;
            if (c.amount < 0.004 && c.drag < 0.004)
            {
                // With both amounts below 0.004 the field has to come back byte for byte, even
                // though a pattern is bound.
                EXPECT_EQ (actual, field.pixels);
            }
        }
}
