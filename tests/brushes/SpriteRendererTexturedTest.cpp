/*
 * Checks two textured sprite renderers on the GPU: one that multiplies canvas grain into stamp
 * alpha, and its spill variant that also compares with a photo and adds bump light. Pixel tests
 * start a canvas and a CPU reference framebuffer from the same random background, draw the same
 * stamps into both and count the pixels that differ. Uniform tests wrap a renderer in a probe and
 * read back what was sent for each stamp or render. The last test follows the count of live GL
 * objects through failed, kept and released renders. The texture limit is set before rendering
 * because it decides whether a canvas is drawn whole or in tiles.
 */
#include "BrushRendererFixtures.h"
#include "BrushShadingReference.h"
#include "brushes/renderer/SpriteRendererTextured.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "core/base/SxRandom.h"
#include "core/image/SxImageAlphaByte.h"
#include "gpu/GPUTextureLimit.h"

namespace
{
/** The spill renderer's per-fragment colour: grain (0.125), spill against u_color, the
    bump normal from the brush alpha at +-1.5 texels and light form A. */
struct SpillBumpReference
{
    // The images are held by reference, so they must outlive this object; the tests keep them as
    // locals declared before it.
    const TexelImage& atlas;
    const TexelImage& grain;
    const TexelImage& photo;
    double scale, canvasW, canvasH, spill, depth;
    LightReference light;

    // Alpha is built up as a product of colour, opacity, brush, grain and spill. The light comes
    // last, so spillFactor sees the stamp's own colour and not a lit one.
    Rgba operator() (const Sprite& s, const ReferenceFramebuffer::Fragment& f) const
    {
        const Rgba brush = atlas.linear (f.u, f.v);
        Rgba c = rgbaOfArgb (s.colour);
        c[3] *= s.opacity * brush[3];
        // Fragment positions are moved by half a pixel to the pixel's centre, where GL evaluates a
        // fragment. The grain and photo lookups both use this point.
        const double fx = f.x + 0.5, fy = f.y + 0.5;
        c[3] *= canvasGrain (grain, scale, s.textureStrength, 0.125, fx, fy, s.x, s.y);
        c[3] *= spillFactor (photo, canvasW, canvasH, fx, fy, c[0], c[1], c[2], spill);
        // Texture coordinates run from 0 to 1, so the step is divided by the atlas size: for an
        // atlas 20 wide and 10 high, 1.5 texels are 0.075 across and 0.15 down.
        const double ex = 1.5 / atlas.width, ey = 1.5 / atlas.height;
        auto a = [&] (int i, int j) { return atlas.linear (f.u + i * ex, f.v + j * ey)[3]; };
        // Each component is three samples on one side minus the three opposite, with z fixed at 1.
        // Flat alpha gives (0, 0, 1); alpha of 1 on the left column and 0 on the right, with the
        // middle column uniform, gives x = 3 and y = 0.
        const Vec3d n { (a (-1, -1) + a (-1, 0) + a (-1, 1)) - (a (1, -1) + a (1, 0) + a (1, 1)),
                        (a (-1, -1) + a (0, -1) + a (1, -1)) - (a (-1, 1) + a (0, 1) + a (1, 1)), 1.0 };
        light.formA (c, depthNormal (n, depth));
        return c;
    }
};

using SpriteRendererTexturedTest = BrushGpuTest;
} // namespace

//==============================================================================
TEST_F (SpriteRendererTexturedTest, WithoutCanvasTextureDrawsLikeThePlainRenderer)
{
    TinySheet tiny;
    const auto background = randomCanvas (48, 40, 6);
    auto stamps = scatteredStamps (tiny.sheet, 16, 48, 40, 1);
    SxImageAlphaByte empty (0, 0);

    // A null pointer and a 0 by 0 mask must both count as having no canvas texture, so the scale
    // of 2 has nothing to act on.
    for (const SxImageAlphaByte* texture : std::vector<const SxImageAlphaByte*> { nullptr, &empty })
    {
        SpriteRenderer plain (tiny.list);
        SpriteRendererTextured textured (tiny.list, texture, 2.0f);
        EXPECT_FALSE (textured.hasCanvasTexture());
        EXPECT_EQ (textured.getFragmentShaderSource(), plain.getFragmentShaderSource());
        // Both renderers need their own copy of one background, since each draws into the canvas
        // it is given.
        auto a = background.clone(), b = background.clone();
        ASSERT_TRUE (plain.renderStrokes (*a, pointersTo (stamps), true, &background, true, true, false));
        ASSERT_TRUE (textured.renderStrokes (*b, pointersTo (stamps), true, &background, true, true, false));
        // Both sides run the same shader on the same GPU, so the comparison is exact and needs no
        // near-miss allowance.
        EXPECT_TRUE (a->isEqualTo (*b));
    }
}

TEST_F (SpriteRendererTexturedTest, CanvasGrainMatchesTheReference)
{
    setMaxTextureSize (400); // whole: the grain counts from the framebuffer's corner
    TinySheet tiny;
    CanvasTexture grain;
    const auto atlas = tiny.atlasTexels();
    const auto grainTexels = grain.texels();
    const auto background = randomCanvas (48, 40, 7);
    auto stamps = scatteredStamps (tiny.sheet, 16, 48, 40, 2);

    // Scales that are not positive finite numbers act as 1.
    struct Case { float scale; double effective; };
    // The renderer gets the raw scale and the reference gets the effective one, so the 0 and NaN
    // cases pass only if the renderer replaces them with 1 itself.
    for (const auto& c : { Case { 2.0f, 2.0 }, Case { 0.0f, 1.0 }, Case { std::nanf (""), 1.0 } })
    {
        ReferenceFramebuffer reference (48, 40);
        reference.loadStraightArgb (background);
        for (const auto& s : stamps)
            reference.drawStampWith (s, false, [&] (const ReferenceFramebuffer::Fragment& f)
            {
                Rgba col = rgbaOfArgb (s.colour);
                // Grain touches alpha alone. The stamp's position enters the grain lookup too, so
                // two stamps over the same pixel can meet different grain.
                col[3] *= s.opacity * atlas.linear (f.u, f.v)[3] * canvasGrain (grainTexels, c.effective, s.textureStrength, 0.125, f.x + 0.5, f.y + 0.5, s.x, s.y);
                return col;
            });

        SpriteRendererTextured renderer (tiny.list, &grain.mask, c.scale);
        auto canvas = background.clone();
        ASSERT_TRUE (renderer.renderStrokes (*canvas, pointersTo (stamps), true, &background, true, true, false));
        // GPU and CPU arithmetic need not round alike, so some differing pixels are accepted, with
        // the allowance worked out from the pixel count, here 48 x 40 = 1920.
        EXPECT_LE (countNearMisses (pixelsOf (*canvas), reference.straightArgb()), nearMissAllowance (reference.width * reference.height)) << "scale " << c.scale;
    }
}

TEST_F (SpriteRendererTexturedTest, RandomOffsetsMoveTheGrainPerStamp)
{
    TinySheet tiny;
    CanvasTexture grain;
    // Both stamps share one position, so any difference between their u_pos values must come from
    // the random offset.
    auto a = stampAt (tiny.sheet, 5, 6, 0, 0xffffffffu), b = a;
    SxImageRgbaBytes canvas (32, 24);

    for (bool random : { false, true })
    {
        // Seeding on each pass makes the offsets repeatable; the check below that two draws differ
        // would otherwise rest on chance.
        setRandomSeed (5);
        UniformProbe<SpriteRendererTextured> probe (tiny.list, &grain.mask, 1.0f);
        probe.floatUniforms = { { "u_pos", 2 }, { "u_canvasTextureStrength", 1 } };
        probe.setRandomCanvasOffset (random);
        // Only the first stamp gets this strength, as b was copied earlier, which is why only
        // stamps[0] is checked for it.
        a.setTextureStrength (0.4f);
        ASSERT_TRUE (probe.renderStrokes (canvas, { &a, &b }, true, nullptr, true, true, false));
        ASSERT_EQ (probe.stamps.size(), 2u);
        EXPECT_EQ (probe.stamps[0]["u_canvasTextureStrength"][0], 0.4f);
        const auto p0 = probe.stamps[0]["u_pos"], p1 = probe.stamps[1]["u_pos"];
        if (! random)
        {
            // With random offsets off, u_pos is simply the stamp's position.
            EXPECT_EQ (p0, (std::vector<float> { 5, 6 }));
            EXPECT_EQ (p1, p0);
            continue;
        }
        EXPECT_NE (p0, p1);
        // Random offsets replace the position with a point inside the 32 x 24 canvas, the upper
        // bounds excluded.
        for (const auto& p : { p0, p1 })
        {
            EXPECT_GE (p[0], 0.0f);
            EXPECT_LT (p[0], 32.0f);
            EXPECT_GE (p[1], 0.0f);
            EXPECT_LT (p[1], 24.0f);
        }
    }
}

TEST_F (SpriteRendererTexturedTest, LightDirectionTable)
{
    struct Case { float azimuth, elevation; std::array<float, 3> direction; };
    // The rows fit (cos A cos E, sin A cos E, -sin E) with A = (azimuth - pi/4) x 2 pi and E =
    // elevation x pi/2. Azimuth pi/4 makes A = 0 and so (1, 0, 0); adding elevation 0.5 makes E =
    // 45 degrees and so (0.707107, 0, -0.707107).
    for (const auto& c : { Case { 0, 0, { 0.220584f, 0.975368f, 0 } }, Case { 0, 1, { 0, 0, -1 } },
                           Case { 0.7853981633974483f, 0, { 1, 0, 0 } }, Case { 0.7853981633974483f, 0.5f, { 0.707107f, 0, -0.707107f } } })
    {
        const auto d = SpriteRendererTextured_Spill::lightDirection (c.azimuth, c.elevation);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (d[(size_t) i], c.direction[(size_t) i], 2e-6) << c.azimuth << " " << c.elevation << " " << i;
    }
    // A = (0 - pi/4) x 2 pi.
    EXPECT_NEAR (std::atan2 (0.975368, 0.220584) - 2 * juce::MathConstants<double>::pi, -4.934802, 1e-5);
}

TEST_F (SpriteRendererTexturedTest, SettingsReachTheProgramThroughTheirGuards)
{
    TinySheet tiny;
    CanvasTexture grain;
    const auto photo = randomCanvas (10, 10, 1);
    auto dab = stampAt (tiny.sheet, 2, 2, 0, 0xffffffffu);
    dab.setTextureStrength (0.6f);
    SxImageRgbaBytes canvas (20, 20);
    const float nan = std::nanf ("");

    struct Case
    {
        // These are the values put into the renderer; the sent fields below are what must arrive
        // in the program.
        float depth, spill, lightAdjuster, azimuth;
        bool texture, withPhoto;
        float sentDepth, sentSpill, sentAdjuster, sentStrength;
        std::array<float, 3> light;
    };
    // Depth is clamped to 0..1 (1.7 becomes 1, -0.2 becomes 0) and NaN becomes 0. Spill is sent as
    // 0 when it is NaN or there is no photo. A NaN light adjuster becomes 1, a NaN azimuth gives
    // the direction of azimuth 0, and without a canvas texture the strength is 0 despite the
    // stamp's 0.6.
    for (const auto& c : { Case { 1.7f, 0.5f, 2.0f, 0.0f, true, true, 1.0f, 0.5f, 2.0f, 0.6f, { 0.220584f, 0.975368f, 0 } },
                           Case { -0.2f, 0.5f, nan, nan, true, false, 0.0f, 0.0f, 1.0f, 0.6f, { 0.220584f, 0.975368f, 0 } },
                           Case { nan, nan, 1.5f, 0.0f, false, true, 0.0f, 0.0f, 1.5f, 0.0f, { 0.220584f, 0.975368f, 0 } } })
    {
        // The grain program of the subclasses, so every uniform is there to read.
        struct WithGrain : UniformProbe<SpriteRendererTextured_Spill>
        {
            using UniformProbe::UniformProbe;
            juce::String fragmentShaderSource() const override { return spillBumpFragmentShader; }
        };
        WithGrain renderer (tiny.list, c.texture ? &grain.mask : nullptr, 1.0f, c.withPhoto ? &photo : nullptr, 0.5f, 0.0f, 0.0f, 0.3f,
                            0x80ff4020u);
        // These assignments override the constructor's depth, spill and azimuth, so values that
        // never passed through the constructor must still be guarded before they are sent.
        renderer.depth = c.depth;
        renderer.spill = c.spill;
        renderer.lightAdjuster = c.lightAdjuster;
        renderer.lightAzimuth = c.azimuth;
        // Each entry pairs a uniform's name with its number of components; lightAdjuster reads one
        // float, lightNormal three.
        renderer.floatUniforms = { { "u_depth", 1 }, { "u_spill", 1 }, { "lightAdjuster", 1 }, { "shadowAdjuster", 1 }, { "lightNormal", 3 },
                                   { "lightColor", 4 }, { "u_canvasTextureStrength", 1 }, { "u_brush_tex_resolution", 2 },
                                   { "u_canvasTextureResolution", 2 }, { "u_canvasTextureScale", 1 } };
        renderer.samplers = { "u_canvasTexture", "u_origImage", "u_brushTexture" };
        ASSERT_TRUE (renderer.renderStrokes (canvas, { &dab }, true, nullptr, true, true, false));
        ASSERT_EQ (renderer.stamps.size(), 1u);
        auto& r = renderer.stamps[0];
        EXPECT_EQ (r["u_depth"][0], c.sentDepth);
        EXPECT_EQ (r["u_spill"][0], c.sentSpill);
        EXPECT_EQ (r["lightAdjuster"][0], c.sentAdjuster);
        EXPECT_EQ (r["shadowAdjuster"][0], 1.0f);
        EXPECT_EQ (r["u_canvasTextureStrength"][0], c.sentStrength);
        EXPECT_EQ (r["u_brush_tex_resolution"], (std::vector<float> { 20, 10 }));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (r["lightNormal"][(size_t) i], c.light[(size_t) i], 2e-6);
        // The colour 0x80ff4020 has alpha 80, red ff, green 40 and blue 20 in hex, and is sent in
        // the order green, red, alpha, blue: 64, 255, 128, 32 over 255. The reference lights in
        // the tests below use the same order.
        EXPECT_EQ (r["lightColor"], (std::vector<float> { 64 / 255.0f, 255 / 255.0f, 128 / 255.0f, 32 / 255.0f }));
        // The grain mask measures 7 x 5; with no mask the size sent is (1, 1).
        EXPECT_EQ (r["u_canvasTextureResolution"], (c.texture ? std::vector<float> { 7, 5 } : std::vector<float> { 1, 1 }));
        EXPECT_EQ (r["u_canvasTextureScale"][0], 1.0f);
        // Brush, canvas texture and photo sit on units 4, 2 and 5. They must stay distinct,
        // because one program samples all three.
        EXPECT_EQ (r["u_brushTexture.unit"][0], 4.0f);
        if (c.texture)
        {
            EXPECT_EQ (r["u_canvasTexture.unit"][0], 2.0f);
            // GL uses texture name 0 for no texture, so a nonzero name shows that something was
            // bound to the unit.
            EXPECT_NE (r["u_canvasTexture.texture"][0], 0.0f);
        }
        if (c.withPhoto)
        {
            EXPECT_EQ (r["u_origImage.unit"][0], 5.0f);
            EXPECT_NE (r["u_origImage.texture"][0], 0.0f);
        }
    }

    // Without a first sheet the texel size is (1, 1).
    SpriteSheetList none;
    UniformProbe<SpriteRendererTextured_Spill> bare (none, &grain.mask, 1.0f, nullptr, 0.5f, 0.0f, 0.0f, 0.3f, 0xffffffffu);
    bare.floatUniforms = { { "u_brush_tex_resolution", 2 } };
    // No stamps are drawn, so the value is read from the per-render record and not from the
    // per-stamp one.
    ASSERT_TRUE (bare.renderStrokes (canvas, {}, true, nullptr, true, true, false));
    ASSERT_EQ (bare.renders.size(), 1u);
    EXPECT_EQ (bare.renders[0]["u_brush_tex_resolution"], (std::vector<float> { 1, 1 }));
}

TEST_F (SpriteRendererTexturedTest, SpillAndBumpLightMatchTheReference)
{
    setMaxTextureSize (400); // whole: the grain counts from the framebuffer's corner
    TinySheet tiny;
    CanvasTexture grain;
    const auto atlas = tiny.atlasTexels();
    const auto grainTexels = grain.texels();
    const auto background = randomCanvas (48, 40, 8);
    const auto photo = randomCanvas (48, 40, 9);
    const auto photoTexels = TexelImage::of (photo);
    auto stamps = scatteredStamps (tiny.sheet, 16, 48, 40, 3);

    SpriteRendererTextured_Spill renderer (tiny.list, &grain.mask, 2.0f, &photo, 0.7f, 0.3f, 0.2f, 0.6f, 0xc0e08040u);
    // The constructor takes no adjusters, so they are set afterwards, and again on the altered
    // renderer below to keep the two alike.
    renderer.lightAdjuster = 1.4f;
    renderer.shadowAdjuster = 0.8f;
    const auto L = SpriteRendererTextured_Spill::lightDirection (0.3f, 0.2f);
    // These numbers repeat the renderer's settings: scale 2, canvas 48 x 40, spill 0.7, depth 0.6,
    // and adjusters 1.4 and 0.8. Changing one side alone makes the comparison fail.
    const SpillBumpReference shade { atlas, grainTexels, photoTexels, 2.0, 48, 40, 0.7, 0.6,
                                     { { L[0], L[1], L[2] }, { 0x80 / 255.0, 0xe0 / 255.0, 0xc0 / 255.0, 0x40 / 255.0 }, 1.4, 0.8 } };
    ReferenceFramebuffer reference (48, 40);
    reference.loadStraightArgb (background);
    for (const auto& s : stamps)
        reference.drawStampWith (s, false, [&] (const ReferenceFramebuffer::Fragment& f) { return shade (s, f); });

    auto canvas = background.clone();
    ASSERT_TRUE (renderer.renderStrokes (*canvas, pointersTo (stamps), true, &background, true, true, false));
    EXPECT_LE (countNearMisses (pixelsOf (*canvas), reference.straightArgb()), nearMissAllowance (reference.width * reference.height));

    // The check sees a spill constant altered.
    struct Altered : SpriteRendererTextured_Spill
    {
        using SpriteRendererTextured_Spill::SpriteRendererTextured_Spill;
        // The replacement works on the shader's text. If the constant is written differently
        // there, nothing is replaced, the altered renderer matches the reference and the last
        // check fails.
        juce::String fragmentShaderSource() const override { return juce::String (spillBumpFragmentShader).replace ("1.65", "1.0"); }
    };
    Altered altered (tiny.list, &grain.mask, 2.0f, &photo, 0.7f, 0.3f, 0.2f, 0.6f, 0xc0e08040u);
    altered.lightAdjuster = 1.4f;
    altered.shadowAdjuster = 0.8f;
    canvas = background.clone();
    ASSERT_TRUE (altered.renderStrokes (*canvas, pointersTo (stamps), true, &background, true, true, false));
    // Five times the allowance keeps a clear gap between rounding differences and a real change in
    // the formula.
    EXPECT_GT (countNearMisses (pixelsOf (*canvas), reference.straightArgb()), 5 * nearMissAllowance (reference.width * reference.height));
}

TEST_F (SpriteRendererTexturedTest, TilesCompareWithThePhotoScaledToTheCanvas)
{
    TinySheet tiny;
    CanvasTexture grain;
    const auto atlas = tiny.atlasTexels();
    const auto grainTexels = grain.texels();
    const auto background = randomCanvas (64, 48, 10);
    // The photo's size differs from the 64 x 48 canvas on purpose, so that it has to be scaled.
    const auto photo = randomCanvas (50, 40, 11);
    auto stamps = scatteredStamps (tiny.sheet, 24, 64, 48, 4);
    for (auto& s : stamps)
        s.setTextureStrength (0.0f); // the grain shifts with the tile origin; at 0 it has no effect

    SxImageRgbaBytes scaled (64, 48);
    // The rectangles name their last pixel, so 0..49 by 0..39 covers the whole 50 x 40 photo and
    // 0..63 by 0..47 the whole canvas.
    scaled.drawImage (photo, { 0, 0, 49, 39 }, { 0, 0, 63, 47 }, 1);
    const auto L = SpriteRendererTextured_Spill::lightDirection (0.1f, 0.3f);
    const LightReference light { { L[0], L[1], L[2] }, { 1, 1, 0x80 / 255.0, 1 }, 1, 1 }; // 0x80ffffff: A 255, R 255, G 255, B 128

    // Tiles of 40 (limit 136) against the scaled photo; whole (limit 400) against the
    // photo sampled over the canvas.
    for (int limit : { 136, 400 })
    {
        setMaxTextureSize (limit);
        // Scaling the photo first and then sampling it need not give the same values as sampling
        // the original directly, so each mode has its own reference photo.
        const auto photoTexels = TexelImage::of (limit == 136 ? scaled : photo);
        const SpillBumpReference shade { atlas, grainTexels, photoTexels, 1.0, 64, 48, 0.9, 0.5, light };
        ReferenceFramebuffer reference (64, 48);
        reference.loadStraightArgb (background);
        for (const auto& s : stamps)
            reference.drawStampWith (s, false, [&] (const ReferenceFramebuffer::Fragment& f) { return shade (s, f); });

        // The adjusters stay at their defaults, which must equal the two 1s at the end of the
        // reference light.
        SpriteRendererTextured_Spill renderer (tiny.list, &grain.mask, 1.0f, &photo, 0.9f, 0.1f, 0.3f, 0.5f, 0x80ffffffu);
        auto canvas = background.clone();
        ASSERT_TRUE (renderer.renderStrokes (*canvas, pointersTo (stamps), true, &background, true, true, false));
        // After a tiled render the renderer must still point at the caller's photo and not at a
        // scaled copy.
        EXPECT_EQ (renderer.origImage, &photo);
        EXPECT_LE (countNearMisses (pixelsOf (*canvas), reference.straightArgb()), nearMissAllowance (reference.width * reference.height)) << "limit " << limit;
    }
}

TEST_F (SpriteRendererTexturedTest, FailuresLeaveTheCanvasAndEveryObjectIsGivenBack)
{
    TinySheet tiny;
    CanvasTexture grain;
    const auto photo = randomCanvas (30, 20, 12);
    const auto background = randomCanvas (30, 20, 13);
    auto dab = stampAt (tiny.sheet, 2, 2, 0, 0xffffffffu);

    {
        BrokenProgram<SpriteRendererTextured_Spill> broken (tiny.list, &grain.mask, 1.0f, &photo, 0.5f, 0, 0, 0.5f, 0xffffffffu);
        expectRenderFailsCleanly (broken, background, { &dab }, liveAtStart);
    }

    SpriteRendererTextured_Spill renderer (tiny.list, &grain.mask, 1.0f, &photo, 0.5f, 0, 0, 0.5f, 0xffffffffu);
    setMaxTextureSize (20000);
    // The width is one past 16384 and still below the texture limit of 20000 set above, so the
    // refusal does not come from that limit.
    SxImageRgbaBytes wide (16385, 1);
    wide.fill (0x12345678u);
    {
        GLFailureScope failures;
        EXPECT_FALSE (renderer.renderStrokes (wide, { &dab }, true, nullptr, true, true, false));
    }
    // A refused render must leave the pixels as they were filled.
    EXPECT_EQ (wide.getPixel (5, 0), 0x12345678u);
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
    setMaxTextureSize (136);

    // Objects live until a releasing render, releaseGlObjects or destruction.
    auto canvas = background.clone();
    ASSERT_TRUE (renderer.renderStrokes (*canvas, { &dab }, true, nullptr, true, false, false));
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart + 5); // framebuffer, its texture, sheet, canvas texture, photo
    // The flag pair true, false above kept the objects alive after the render; false, true here
    // ends with all of them given back.
    ASSERT_TRUE (renderer.renderStrokes (*canvas, { &dab }, true, nullptr, false, true, false));
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
    ASSERT_TRUE (renderer.renderStrokes (*canvas, { &dab }, true, nullptr, true, false, false));
    renderer.releaseGlObjects();
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
    {
        // Both renderers hold objects at once, and the inner one is destroyed at the end of the
        // block. It may give back only its own, so the count must stay above the start.
        SpriteRendererTextured textured (tiny.list, &grain.mask, 1.0f);
        ASSERT_TRUE (textured.renderStrokes (*canvas, { &dab }, true, nullptr, true, false, false));
        ASSERT_TRUE (renderer.renderStrokes (*canvas, { &dab }, true, nullptr, true, false, false));
    }
    EXPECT_GT (getLiveBrushGlObjectCount(), liveAtStart); // the spill renderer still holds its own
}
