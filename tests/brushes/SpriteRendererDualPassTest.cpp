/*
 * Checks the renderer that paints colour and surface normals in two passes and then lights the
 * canvas from them. DualPassReference repeats the work by the rules: run fills colour and
 * normalTarget, painted gives the canvas before lighting and lit the canvas after it. The
 * renderer's calls have an order: renderStrokes makes the targets, uploadColourTexture hands over
 * canvas colours and composeLighting writes the lit pixels, which works only while targets of the
 * canvas's size are alive. Further tests cover pixels outside the painted box, darkening by shadow
 * and occlusion, guarded settings, refused sizes, a broken lighting program and the return of GL
 * objects.
 */
#include "BrushRendererFixtures.h"
#include "brushes/renderer/SpriteRendererDualPass.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "brushes/transfer/BrushCanvasTransfer.h"
#include "effects/SxLight.h"
#include "gpu/GPUTextureLimit.h"

namespace
{
using DualPass = SpriteRendererMultiColorDualPassSurfaceNormalBrush;
constexpr uint32_t lightColour = 0xa0e0c0ffu; // A 255, R 192, G 224, B 160

/** A dual-pass renderer over the scene's sheets, grain and photo. */
std::unique_ptr<DualPass> makeDualPass (Scene& scene, bool normals)
{
    // The light angles 0.3 and 0.4 are repeated in lit(), so a change here needs one there.
    return std::make_unique<DualPass> (scene.tiny.list, &scene.grain.mask, (float) Scene::scale, &scene.photo, nullptr,
                                       normals ? makeNormalSheet() : nullptr, (float) Scene::spill, 0.3f, 0.4f, (float) Scene::depth,
                                       lightColour);
}

/** The colour pass, normal target and lit result of a whole render from a transparent
    canvas, written from the rules. */
struct DualPassReference
{
    Scene& scene;
    // Held by reference: the braced initialisers in the tests extend the life of the temporary
    // vector from pointersTo, which works only while this struct stays an aggregate.
    const std::vector<Sprite*>& stamps;
    bool normals;
    // Has to equal the renderer's depthFusion as soon as a stamp counts as wet.
    double wetFusion = 0.5;
    // Fixed at 40 x 32, so a canvas compared with it must have that size.
    ReferenceFramebuffer colour { 40, 32 }, normalTarget { 40, 32 };
    /** The source the colour pass starts from (transparent without one). */
    const SxImageRgbaBytes* background = nullptr;
    /** The normal target as texels, made on first use after run(). */
    mutable TexelImage normalTexels {};

    // Call it once, after setting background and before painted(), lit() or normalAt(): a second
    // call would paint the stamps over the first result.
    void run()
    {
        if (background != nullptr)
            colour.loadStraightArgb (*background);
        const auto normalSheet = std::unique_ptr<SpriteSheet> (makeNormalSheet());
        // These are the sheet's texels; the local name hides the member, which holds those of the
        // normal target.
        const auto normalTexels = TexelImage::of (*normalSheet->getImage());
        // An unpainted pixel holds the flat normal, with x and y at 128 / 255, just above a half,
        // and a coverage of 0.
        for (auto& p : normalTarget.pixels)
            p = { 128 / 255.0, 128 / 255.0, 1.0, 0.0 };
        normalTarget.plainAlphaBlend = true;

        for (const auto* s : stamps)
        {
            colour.drawStampWith (*s, false, [&] (const ReferenceFramebuffer::Fragment& f)
            {
                const Rgba brush = scene.atlas.linear (f.u, f.v);
                auto [c1, c2] = tintColours (*s, brush);
                // With a normal sheet the brush brightness weighs the two colours, without one the
                // red channel alone.
                Rgba c = mixRgba (c2, c1, normals ? 0.299 * brush[0] + 0.587 * brush[1] + 0.114 * brush[2] : brush[0]);
                c[3] *= scene.grainAt (*s, f, 0.0625);
                c[3] *= scene.spillAt (f, c);
                return c;
            });
            const double z = s->options[2];
            // A stamp is wet from options[2] = 0.0005 up: 0.001 gives wet = 0.5, which scales the
            // coverage below by 1 - 0.5 * 0.8 = 0.6. The cap of 0.9 keeps that factor at 0.28 or
            // more.
            const double wet = std::min ((z >= 0.0005 ? 1.0 : 0.0) * wetFusion, 0.9);
            normalTarget.drawStampWith (*s, false, [&] (const ReferenceFramebuffer::Fragment& f)
            {
                const Rgba brush = scene.atlas.linear (f.u, f.v);
                const double coverage = s->textureStrength > 0 ? scene.grainAt (*s, f, 0.0625) : 1.0;
                // Without a normal sheet the brush texel itself is written, at half strength; a
                // wet stamp then loses coverage but is not flattened.
                if (! normals)
                    return Rgba { brush[0], brush[1], brush[2], brush[3] * s->opacity * 0.5 * coverage * (1 - wet * 0.8) };
                Rgba N = normalTexels.linear (f.u, f.v);
                // Pulls x and y towards 0.5 on wet stamps: 0.9 with wet = 0.5 becomes 0.8 * 0.7 *
                // 0.5 + 0.5 = 0.78. z is left alone.
                for (size_t i = 0; i < 2; ++i)
                    N[i] = ((N[i] * 2 - 1) * (1 - wet * 0.6)) * 0.5 + 0.5;
                N[3] = N[3] * brush[3] * s->opacity * coverage * (1 - wet * 0.8);
                return N;
            });
        }
    }

    /** The normal the lighting reads at a pixel: blurred over nine linear taps (centre,
        half and whole radius along x and y) when softened. */
    Rgba normalAt (int x, int y, double soften) const
    {
        const size_t i = (size_t) y * 40 + (size_t) x;
        if (soften <= 0)
            return normalTarget.pixels[i];
        // Filled by the first softened read and not refreshed later, so the normal target must not
        // change after that.
        if (normalTexels.pixels.empty())
        {
            normalTexels = { 40, 32, {} };
            for (const auto& p : normalTarget.pixels)
                normalTexels.pixels.push_back (memoryBytes (toByte (p[0]), toByte (p[1]), toByte (p[2]), toByte (p[3])));
        }
        // Taps are placed around the pixel's centre; soften is a radius in pixels, so 6 becomes
        // 0.15 of the width.
        const double u = (x + 0.5) / 40, v = (y + 0.5) / 32, ox = soften / 40, oy = soften / 32;
        Rgba sum {};
        for (const auto& [du, dv] : { std::pair { 0.0, 0.0 }, { ox * 0.5, 0.0 }, { -ox * 0.5, 0.0 }, { 0.0, oy * 0.5 }, { 0.0, -oy * 0.5 },
                                      { ox, 0.0 }, { -ox, 0.0 }, { 0.0, oy }, { 0.0, -oy } })
        {
            const Rgba n = normalTexels.linear (u + du, v + dv);
            // Nine taps of 0.11111 add up to 0.99999, so an even area keeps its normal and
            // coverage.
            for (size_t c = 0; c < 4; ++c)
                sum[c] += n[c] * 0.11111;
        }
        return sum;
    }

    /** The canvas after composeLighting: straight A, R, G, B expectations. */
    std::vector<Rgba> lit (double soften = 0, double adjuster = 1) const
    {
        const auto L = DualPass::reliefLightDirection (0.3f, 0.4f);
        const ReliefLightingReference light { { L[0], L[1], L[2] }, { 192 / 255.0, 224 / 255.0, 160 / 255.0, 1.0 }, Scene::depth,
                                              adjuster, adjuster, 0, 0, 8 };
        ReferenceFramebuffer out (40, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x)
                out.at (x, y) = light.apply (colour.pixels[(size_t) y * 40 + (size_t) x], normalAt (x, y, soften), 0, 0);
        // Rounds to bytes while the colours are still premultiplied; rounding only after the
        // change to straight colour would give other values at low alpha.
        for (auto& p : out.pixels)
            for (auto& v : p)
                v = ReferenceFramebuffer::quantise (v);
        return out.straightArgb();
    }

    /** The canvas after the colour pass (premultiplied A, R, G, B). */
    std::vector<Rgba> painted() const
    {
        // Only the order of the channels changes, to alpha first; the colours stay multiplied by
        // alpha.
        std::vector<Rgba> out;
        for (const auto& p : colour.pixels)
            out.push_back ({ p[3], p[0], p[1], p[2] });
        return out;
    }
};

using DualPassTest = BrushGpuTest;
} // namespace

//==============================================================================
TEST_F (DualPassTest, ReliefLightsThePaintedCanvasAsTheRulesSay)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 31);
    // 0.001 lies above the wet threshold of 0.0005, so stamps 0, 3, 6 and so on are wet.
    for (size_t i = 0; i < stamps.size(); ++i)
        stamps[i].options[2] = i % 3 == 0 ? 0.001f : 0.0f; // some dabs continue a stroke: wet

    for (bool normals : { true, false })
    {
        DualPassReference reference { scene, pointersTo (stamps), normals };
        reference.run();
        auto renderer = makeDualPass (scene, normals);
        renderer->depthFusion = 0.5f;
        // The normal sheet decides both shaders, the one for the colour pass and the one for the
        // normal pass.
        EXPECT_EQ (renderer->fragmentShaderSource(), juce::String (normals ? dualPassColorFragmentShader : dualPassColorRedFragmentShader));
        EXPECT_EQ (renderer->normalPassFragmentShaderSource(),
                   juce::String (normals ? dualPassNormalFragmentShader : dualPassNormalStampFragmentShader));

        // A stamp naming no frame is skipped by every pass.
        Sprite noFrame = stamps[2];
        noFrame.frameIndex = 7;
        auto withSkipped = pointersTo (stamps);
        // Put among the others, so the stamps after it show that skipping one does not disturb the
        // rest.
        withSkipped.insert (withSkipped.begin() + 3, &noFrame);
        SxImageRgbaBytes canvas (40, 32);
        ASSERT_TRUE (renderer->renderStrokes (canvas, withSkipped, true, nullptr, true, false, false));
        // At this point the canvas holds premultiplied colour; composeLighting leaves it straight,
        // hence the different reference below.
        EXPECT_LE (countMismatches (pixelsOf (canvas), reference.painted(), 0, 0, false), nearMissAllowance (40 * 32)) << normals;

        // Empty bounds stand for the whole canvas.
        SxBounds all = SxBounds::empty();
        ASSERT_TRUE (renderer->uploadColourTexture (canvas, all));
        ASSERT_TRUE (renderer->composeLighting (canvas));
        EXPECT_LE (countNearMisses (pixelsOf (canvas), reference.lit()), nearMissAllowance (40 * 32)) << normals;
    }
}

TEST_F (DualPassTest, TranslucentCanvasOutsideThePaintedBoxComesBackUnchanged)
{
    // The colour pass leaves premultiplied bytes only in its dirty box; the canvas's own
    // straight pixels elsewhere must come back as they were where nothing lit them, and
    // lit from their premultiplied colour where softened normals reach past the box.
    Scene scene;
    // Scattered over 24 x 24 only, so the right and lower parts of the canvas stay free of paint.
    auto stamps = scatteredStamps (scene.tiny.sheet, 6, 24, 24, 37);
    auto background = randomCanvas (40, 32, 38);
    // Alpha is the lowest byte of a pixel. The cycle takes in 0 and 1, where premultiplied bytes
    // keep next to nothing of the straight colour, so a round trip through them would show.
    const uint8_t alphas[] = { 128, 128, 40, 200, 255, 0, 1 };
    for (int i = 0; i < 40 * 32; ++i)
        background.pixels[i] = (background.pixels[i] & 0xffffff00u) | alphas[i % 7];

    SxBounds box = SxBounds::empty(), painted;
    for (const auto& s : stamps)
        unionBounds (box, SpriteRenderer::getStampBox (s));
    clipBoundsToImage (painted, box, 40, 32);
    // Guarantees at least eight columns and six rows outside the box to compare.
    ASSERT_LT (painted.right, 32.0f);
    ASSERT_LT (painted.bottom, 26.0f);
    // Right and bottom name the last pixel inside, so both ends are compared with <=.
    auto inPainted = [&] (int x, int y) { return painted.left <= x && x <= painted.right && painted.top <= y && y <= painted.bottom; };

    DualPassReference reference { scene, pointersTo (stamps), true };
    reference.background = &background;
    reference.run();

    // Softened normals reach only a faint coverage past the box: stronger light shows it.
    struct Case { bool wholeUpload; float soften, adjuster; };
    for (const auto& c : { Case { true, 0.0f, 1.0f }, Case { false, 0.0f, 1.0f }, Case { true, 6.0f, 60.0f } })
    {
        auto renderer = makeDualPass (scene, true);
        renderer->softenSurfaceNormals = c.soften;
        renderer->lightAdjuster = renderer->shadowAdjuster = c.adjuster;
        auto canvas = background.clone();
        ASSERT_TRUE (renderer->renderStrokes (*canvas, pointersTo (stamps), true, &background, true, false, false));
        SxBounds upload = c.wholeUpload ? SxBounds::empty() : painted;
        ASSERT_TRUE (renderer->uploadColourTexture (*canvas, upload));
        ASSERT_TRUE (renderer->composeLighting (*canvas));

        // Lit: the painted box and, past it, wherever the softened coverage passes 0.001
        // (pixels whose coverage lies near that threshold are left out).
        const auto lit = reference.lit (c.soften, c.adjuster);
        // Box and halo pixels are compared with the lit reference, the unlit ones byte for byte
        // with the background.
        std::vector<uint32_t> boxPixels, haloPixels;
        std::vector<Rgba> boxExpected, haloExpected;
        int unlit = 0, changedUnlit = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const int i = y * 40 + x;
                // Outside the box, coverages from 0.0005 to 0.002 go into no group, since rounding
                // could put them on either side of 0.001.
                const double coverage = reference.normalAt (x, y, c.soften)[3];
                if (inPainted (x, y) || coverage > 0.002)
                {
                    (inPainted (x, y) ? boxPixels : haloPixels).push_back (canvas->pixels[i]);
                    (inPainted (x, y) ? boxExpected : haloExpected).push_back (lit[(size_t) i]);
                }
                else if (coverage < 0.0005)
                {
                    ++unlit;
                    changedUnlit += canvas->pixels[i] != background.pixels[i];
                }
            }
        // Makes sure that the zero count below rests on many pixels.
        EXPECT_GT (unlit, 600);
        EXPECT_EQ (changedUnlit, 0) << c.soften;
        // More than 40 halo pixels must appear with softening and must not appear without it.
        EXPECT_EQ (haloPixels.size() > 40, c.soften > 0);
        EXPECT_LE (countNearMisses (haloPixels, haloExpected), nearMissAllowance ((int) haloPixels.size()));

        // The strong light magnifies the reference's rounding inside the box.
        if (c.adjuster == 1.0f)
        {
            EXPECT_LE (countNearMisses (boxPixels, boxExpected), nearMissAllowance ((int) boxPixels.size())) << c.wholeUpload;
        }
    }
}

TEST_F (DualPassTest, CastShadowAndOcclusionOnlyDarken)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 24, 40, 32, 32);
    std::vector<SxImageRgbaBytes> results;

    // The first round gives the plain relief, the second the same with both effects at 0.8.
    for (const float strength : { 0.0f, 0.8f })
    {
        auto renderer = makeDualPass (scene, true);
        renderer->castShadowStrength = strength;
        renderer->aoStrength = strength;
        renderer->reliefHeight = 1.0f;
        SxImageRgbaBytes canvas (40, 32);
        ASSERT_TRUE (paintAndCompose (*renderer, pointersTo (stamps), canvas));
        results.push_back (std::move (canvas));
    }

    int darker = 0;
    for (int i = 0; i < 40 * 32; ++i)
    {
        EXPECT_EQ (byteAt (results[1].pixels[i], 0), byteAt (results[0].pixels[i], 0)); // alpha untouched
        for (int c = 1; c < 4; ++c)
        {
            EXPECT_LE (byteAt (results[1].pixels[i], c), byteAt (results[0].pixels[i], c) + 1) << i;
            // Counts channels, not pixels, that are more than three steps darker: 96 against 100
            // counts, 97 does not. Without this count, effects that do nothing would pass.
            darker += byteAt (results[1].pixels[i], c) + 3 < byteAt (results[0].pixels[i], c);
        }
    }
    EXPECT_GT (darker, 40);
}

TEST_F (DualPassTest, PassSettingsThroughTheirGuards)
{
    Scene scene;
    auto renderer = makeDualPass (scene, true);

    // The relief light as an SxLight of azimuth 0.25 - a and elevation e gives it.
    for (const auto& [a, e] : { std::pair { 0.3f, 0.4f }, std::pair { 0.0f, 0.0f }, std::pair { 0.8f, 0.9f } })
    {
        const auto mine = DualPass::reliefLightDirection (a, e);
        // The azimuth handed to SxLight may be negative: a = 0.3 gives -0.05.
        const SxLight light (0.25f - a, e, 0xffffffffu);
        const auto theirs = light.computeDirection();
        EXPECT_NEAR (mine[0], theirs.x, 1e-5);
        EXPECT_NEAR (mine[1], theirs.y, 1e-5);
        EXPECT_NEAR (mine[2], theirs.z, 1e-5);
    }

    // The first five fields are set on the renderer; the rest are the values expected once its
    // guards have been applied.
    struct Case { float elevation, stepScale, shininess, reliefHeight, dampen; float dir[2], slope, stepPx, aoRadius, shin, scale; };
    const float nan = std::nanf ("");
    const auto L = DualPass::reliefLightDirection (0.3f, 0.4f);
    // Length of the light's horizontal part; dividing by it gives a unit direction and the height
    // gained per unit of distance.
    const float t = std::sqrt (L[0] * L[0] + L[1] * L[1]);
    // The step scales 0, NaN and 2 act as 0.25, 1 and 2: the step is 1.75 times that and the
    // radius 3 times. A relief height of NaN acts as 0.2 and 1.5 as 1, so 10 * h + 4 is 6 or 14.
    // Dampening 2 counts as 1, leaving 0.65. A light straight overhead has no horizontal
    // direction, so (1, 0) and a slope of 1000 take its place.
    for (const auto& c : { Case { 1.0f, 0.0f, 0.0f, 0.2f, 0.0f, { 1, 0 }, 1000, 0.4375f, 0.75f, 1, (0.2f * 10 + 4) * 0.7f * 0.25f },
                           Case { 0.4f, nan, nan, nan, 0.5f, { L[0] / t, L[1] / t }, L[2] / t, 1.75f, 3, 8, (1 - 0.5f * 0.35f) * 6 * 0.7f },
                           Case { 0.4f, 2.0f, 20.0f, 1.5f, 2.0f, { L[0] / t, L[1] / t }, L[2] / t, 3.5f, 6, 20, 0.65f * 14 * 0.7f * 2 } })
    {
        // One renderer serves the three cases, so each field is set anew in each round.
        renderer->reliefLightElevation = c.elevation;
        renderer->reliefStepScale = c.stepScale;
        renderer->shininess = c.shininess;
        renderer->reliefHeight = c.reliefHeight;
        renderer->dampenSurfaceNormals = c.dampen;
        const auto s = renderer->getShadowPassSettings();
        EXPECT_NEAR (s.lightDir[0], c.dir[0], 1e-5);
        EXPECT_NEAR (s.lightDir[1], c.dir[1], 1e-5);
        EXPECT_NEAR (s.lightSlope, c.slope, 1e-3);
        EXPECT_FLOAT_EQ (s.stepPx, c.stepPx);
        EXPECT_FLOAT_EQ (s.aoRadius, c.aoRadius);
        EXPECT_FLOAT_EQ (s.steps, 16.0f);
        EXPECT_FLOAT_EQ (renderer->guardedShininess(), c.shin);
        EXPECT_NEAR (s.reliefScale, c.scale, 1e-5);
    }
    renderer->heightCrown = 3.0f;
    EXPECT_EQ (renderer->guardedHeightCrown(), 1.0f);
    renderer->shadowSoftness = nan;
    EXPECT_EQ (renderer->getShadowPassSettings().shadowSoftness, 0.5f);
}

TEST_F (DualPassTest, LightingRunsOnlyOnTargetsOfItsOwnSize)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 33);
    const auto painted = randomCanvas (40, 32, 34);

    {
        // Before any render: nothing to light.
        auto renderer = makeDualPass (scene, true);
        auto image = painted.clone();
        SxBounds all = SxBounds::empty();
        EXPECT_FALSE (renderer->uploadColourTexture (*image, all));
        EXPECT_FALSE (renderer->composeLighting (*image));
        EXPECT_TRUE (image->isEqualTo (painted));
    }

    auto renderer = makeDualPass (scene, true);
    SxImageRgbaBytes canvas (40, 32);
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, true, false, false));

    // An image of another size is refused.
    auto other = randomCanvas (41, 32, 35);
    // The image is only one column wider than the targets, yet both calls refuse it.
    const auto otherCopy = other.clone();
    SxBounds all = SxBounds::empty();
    EXPECT_FALSE (renderer->uploadColourTexture (other, all));
    EXPECT_FALSE (renderer->composeLighting (other));
    EXPECT_TRUE (other.isEqualTo (*otherCopy));

    // A box wholly outside writes nothing and becomes the empty value; a box inside is clipped.
    SxBounds outside { 50, 50, 60, 60 }, partly { -5, 30, 3, 40 };
    EXPECT_TRUE (renderer->uploadColourTexture (canvas, outside));
    // The bounds are an output too. Empty bounds passed in mean the whole canvas, so this result
    // must not be reused as a box in which nothing was written.
    EXPECT_TRUE (outside == SxBounds::empty());
    EXPECT_TRUE (renderer->uploadColourTexture (canvas, partly));
    // Left -5 becomes 0 and bottom 40 becomes 31, the last row; top and right lie inside and stay.
    EXPECT_EQ (partly, (SxBounds { 0, 30, 3, 31 }));

    // A lighting program that does not link: false, image untouched, nothing left behind.
    struct BrokenLighting : DualPass
    {
        using DualPass::DualPass;
        // The undeclared name stops this shader from compiling, while the painting passes keep
        // their own shaders and succeed.
        juce::String lightingFragmentShaderSource() const override { return "precision highp float; void main() { gl_FragColor = nothing; }"; }
    };
    BrokenLighting broken (scene.tiny.list, &scene.grain.mask, 2.0f, &scene.photo, nullptr, makeNormalSheet(), 0.5f, 0.3f, 0.4f, 0.7f, lightColour);
    SxImageRgbaBytes brokenCanvas (40, 32);
    ASSERT_TRUE (broken.renderStrokes (brokenCanvas, pointersTo (stamps), true, nullptr, true, false, false));
    // Counted after painting, so the objects of the two passes may stay but the failed lighting
    // must add none.
    const int alive = getLiveBrushGlObjectCount();
    const auto before = brokenCanvas.clone();
    {
        GLFailureScope failures;
        // The upload does not depend on the lighting program and succeeds; the failure shows only
        // in composeLighting.
        EXPECT_TRUE (broken.uploadColourTexture (brokenCanvas, all));
        EXPECT_FALSE (broken.composeLighting (brokenCanvas));
    }
    EXPECT_TRUE (brokenCanvas.isEqualTo (*before));
    EXPECT_EQ (getLiveBrushGlObjectCount(), alive);
}

TEST_F (DualPassTest, TiledRendersLeaveNoReliefAndEveryObjectIsGivenBack)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 36);

    // 48 x 40 exceeds the tile side of 40: each tile renders with releaseGl.
    auto renderer = makeDualPass (scene, true);
    renderer->castShadowStrength = 0.5f;
    SxImageRgbaBytes big (48, 40);
    ASSERT_TRUE (renderer->renderStrokes (big, pointersTo (stamps), true, nullptr, true, false, false));
    const auto painted = big.clone();
    // The tiles' targets are already released, so there is nothing left to light.
    EXPECT_FALSE (renderer->composeLighting (big));
    EXPECT_TRUE (big.isEqualTo (*painted));
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);

    // Whole renders: targets live until releaseGl, releaseGlObjects or destruction.
    SxImageRgbaBytes canvas (40, 32);
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, true, false, false));
    SxBounds all = SxBounds::empty();
    ASSERT_TRUE (renderer->uploadColourTexture (canvas, all));
    ASSERT_TRUE (renderer->composeLighting (canvas));
    EXPECT_GT (getLiveBrushGlObjectCount(), liveAtStart);
    // The flags false, true, false release the targets before the call returns, so the lighting
    // that follows is refused.
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, false, true, false));
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
    EXPECT_FALSE (renderer->composeLighting (canvas));
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, true, false, false));
    // Lights without an upload in between, which is allowed right after a render.
    ASSERT_TRUE (renderer->composeLighting (canvas));
    renderer->releaseGlObjects();
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, true, false, false));
    ASSERT_TRUE (renderer->composeLighting (canvas));
    renderer.reset();
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);

    // A colour target beyond the driver's limit: false, canvas unchanged, nothing behind.
    setMaxTextureSize (20000);
    auto wide = makeDualPass (scene, true);
    SxImageRgbaBytes huge (16385, 1);
    huge.fill (0x12345678u);
    {
        GLFailureScope failures;
        EXPECT_FALSE (wide->renderStrokes (huge, pointersTo (stamps), true, nullptr, true, false, false));
        // A failed render leaves no targets of this size, so the lighting refuses as well.
        EXPECT_FALSE (wide->composeLighting (huge));
    }
    EXPECT_EQ (huge.getPixel (9, 0), 0x12345678u);
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
}
