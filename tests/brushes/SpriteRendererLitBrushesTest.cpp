/*
 * Checks the charcoal, two-normal, depth-only and colour brush renderers against a reference
 * worked out on the CPU. The drawing tests hand the reference a lambda that restates the brush's
 * shading for one fragment in doubles, render the same stamps over the same background on the GPU,
 * and allow a limited number of near misses for the 40 by 32 canvas. Constants such as the light
 * angles, the depth and the paper offset appear once in the lambda's inputs and again in the
 * renderer's constructor, so both must change together. The last test ignores colours and follows
 * GL object counts through release, destruction and failure.
 */
#include "BrushRendererFixtures.h"
#include "brushes/renderer/SpriteRendererLitBrushes.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "gpu/GPUTextureLimit.h"

namespace
{
/** Light form C of the lit brushes, from the brush texel's encoded normal. */
void lightFromBrush (Rgba& c, const Rgba& brush, double depth, const LightReference& light, double D)
{
    // The two encoded channels are centred on zero, so a texel of 0.5, 0.5 has no sideways tilt
    // before the depth is applied.
    const Vec3d n = depthNormal ({ brush[0] - 0.5, brush[1] - 0.5, 0.5 }, depth);
    // The light's own z divides lighting from shading. Above it the gain grows with the cube: s
    // 0.75 against Lz 0.25 gives 0.5 cubed times 16, which is 2. Below it the loss is linear: s
    // 0.25 against Lz 0.75 gives only 0.5. When both are equal the second branch adds nothing, so
    // the two pieces meet without a step.
    const double s = dot3 (light.L, n), Lz = light.L[2];
    // Only the three colour channels change, so alpha keeps the coverage the caller worked out,
    // and the sums are not clamped here.
    for (size_t i = 0; i < 3; ++i)
        c[i] += s > Lz ? light.C[i] * (std::pow (s - Lz, 3) * 16) * light.C[3] * light.lightAdjuster * D
                       : -light.C[i] * (Lz - s) * light.C[3] * light.shadowAdjuster * D;
}

// Builds the reference light from the same angles and packed colour the renderer's constructor
// receives. The direction comes from the production lightDirection, so these tests check how the
// light is applied and not how the angles are turned into a vector.
LightReference lightOf (float azimuth, float elevation, uint32_t colour)
{
    const auto L = SpriteRendererTextured_Spill::lightDirection (azimuth, elevation);
    // Splits the colour lowest byte first, the A, R, G, B order rgbaOfArgb reads: 0xd0a0c0ff
    // becomes ff, c0, a0, d0, that is A 255, R 192, G 160, B 208.
    const uint8_t b[4] = { (uint8_t) colour, (uint8_t) (colour >> 8), (uint8_t) (colour >> 16), (uint8_t) (colour >> 24) };
    return { { L[0], L[1], L[2] }, rgbaOfArgb (b), 1, 1 };
}

using LitBrushTest = BrushGpuTest;
} // namespace

//==============================================================================
TEST_F (LitBrushTest, CharcoalPaperIsAnchoredToTheCanvasOffset)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 21);

    // The second pass has no paper, and the reference then keeps g at 1 and S at 0.
    for (bool paper : { true, false })
    {
        const auto expected = scene.reference (pointersTo (stamps), [&] (const Sprite& s, const ReferenceFramebuffer::Fragment& f)
        {
            Rgba c = tintColours (s, scene.atlas.linear (f.u, f.v)).first;
            double g = 1.0, S = 0.0; // no paper: a texel of grey 0, strength sent as 0
            if (paper)
            {
                // The pixel centre is moved by the canvas offset before scaling, so the paper
                // stays fixed to the whole canvas and not to the stamp. The 4 and 9 must equal the
                // first two values of the offset given to the renderer below.
                const double px = (f.x + 0.5 + 4) / Scene::scale, py = (f.y + 0.5 + 9) / Scene::scale;
                const double w = scene.grainTexels.width, h = scene.grainTexels.height;
                // Subtracting whole widths wraps the position into 0 to 1, also for negative
                // values: on a paper 7 wide, 9 becomes 2 and is sampled at 2/7. The grey is
                // inverted, so dark paper takes more charcoal.
                g = 1.0 - scene.grainTexels.linear ((px - w * std::floor (px / w)) / w, (py - h * std::floor (py / h)) / h)[0];
                S = s.textureStrength;
            }
            // Coverage saturates at 1: at full strength, any g from 0.35 up leaves the alpha as it
            // was. Without paper the factor is 0.1 / 0.35, about 0.29, so the stroke is drawn
            // fainter and not at full alpha.
            c[3] *= std::min (g * (0.1 + S * 0.9) / 0.35, 1.0);
            // The spill is judged by the stamp's own colour here, not by the tinted texel in c.
            c[3] *= scene.spillAt (f, rgbaOfArgb (s.colour));
            return c;
        });

        SpriteRendererCharcoal renderer (scene.tiny.list, paper ? &scene.grain.mask : nullptr, (float) Scene::scale, { 4, 9, 1, 0, 0, 0 },
                                         &scene.photo, (float) Scene::spill);
        EXPECT_EQ (renderer.fragmentShaderSource(), juce::String (charcoalFragmentShader));
        auto canvas = scene.background.clone();
        // The flags after the source are resetGl, releaseGl and erase: this one call starts from
        // the background, draws, reads the result back and frees its GL objects.
        ASSERT_TRUE (renderer.renderStrokes (*canvas, pointersTo (stamps), true, &scene.background, true, true, false));
        EXPECT_LE (countNearMisses (pixelsOf (*canvas), expected), nearMissAllowance (40 * 32)) << paper;
    }
}

TEST_F (LitBrushTest, TwoNormalBrushFadesAndLightsEachDab)
{
    Scene scene;
    auto stamps = scatteredStamps<Sprite3Color> (scene.tiny.sheet, 16, 40, 32, 22);
    // Neighbouring stamps alternate between fade frames 0 and 1, so a renderer that used one frame
    // for the whole batch would not match.
    for (size_t i = 0; i < stamps.size(); ++i)
        stamps[i].setFadeFrame1 ((int) (i % 2));
    // The renderer is handed a fade sheet of its own, so the reference reads its texels from a
    // second sheet made the same way.
    const std::unique_ptr<SpriteSheet> fadeCopy (makeFadeSheet());
    const auto fadeTexels = TexelImage::of (*fadeCopy->getImage());
    const auto light = lightOf (0.4f, 0.25f, 0xd0a0c0ffu);

    const auto expected = scene.reference (pointersTo (stamps), [&] (const Sprite& s, const ReferenceFramebuffer::Fragment& f)
    {
        const Rgba brush = scene.atlas.linear (f.u, f.v);
        auto [c1, c2] = tintColours (s, brush);
        float coords[8];
        fadeCopy->getFrameTexCoords (static_cast<const Sprite3Color&> (s).fadeFrame1, coords);
        // Maps the position inside the quad onto the fade frame: u runs from coords[0] to
        // coords[2] as fs goes from 0 to 1, and v from coords[1] to coords[5] with ft. Only the
        // first channel counts.
        const double fade = fadeTexels.linear (coords[0] + f.fs * (coords[2] - coords[0]), coords[1] + f.ft * (coords[5] - coords[1]))[0];
        // The fade is halved, so even a full fade of 1 asks for a mix of 0.5 and the second colour
        // never replaces the first.
        Rgba c = mixRgba (c1, c2, fade * 0.5);
        c[3] *= scene.grainAt (s, f, 0.125);
        // Order matters: the spill reads the mixed colour in c, so it has to come before the light
        // changes that colour.
        c[3] *= scene.spillAt (f, c);
        lightFromBrush (c, brush, Scene::depth, light, s.options[1]);
        return c;
    });

    SpriteRenderer2NormalBrush renderer (scene.tiny.list, &scene.grain.mask, (float) Scene::scale, &scene.photo, makeFadeSheet(),
                                         (float) Scene::spill, 0.4f, 0.25f, (float) Scene::depth, 0xd0a0c0ffu);
    auto canvas = scene.background.clone();
    ASSERT_TRUE (renderer.renderStrokes (*canvas, pointersTo (stamps), true, &scene.background, true, true, false));
    EXPECT_LE (countNearMisses (pixelsOf (*canvas), expected), nearMissAllowance (40 * 32));

    // The programs each asks for.
    EXPECT_EQ (renderer.getFragmentShaderSource(), juce::String (twoColorNormalFragmentShader));
    // With a fade sheet but neither paper nor photo, getFragmentShaderSource answers with the
    // plain tint program, while fragmentShaderSource still names the brush's own.
    SpriteRenderer2NormalBrush plain (scene.tiny.list, nullptr, 1.0f, nullptr, makeFadeSheet(), 0, 0, 0, 0, 0);
    EXPECT_EQ (plain.getFragmentShaderSource(), juce::String (tintFragmentShader));
    EXPECT_EQ (plain.fragmentShaderSource(), juce::String (twoColorNormalFragmentShader));
    // Paper without a fade sheet or photo gives the tint program as well.
    SpriteRenderer2NormalBrush noFade (scene.tiny.list, &scene.grain.mask, 1.0f, nullptr, nullptr, 0, 0, 0, 0, 0);
    EXPECT_EQ (noFade.getFragmentShaderSource(), juce::String (tintFragmentShader));
}

TEST_F (LitBrushTest, DepthOnlyBrushesRelightThePhotoOrPaintGreyRelief)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 23);
    const auto light = lightOf (0.6f, 0.2f, 0xe0ffe0c0u);

    // The three kinds differ only in the colour the relief starts from; coverage and light are the
    // same for all of them.
    enum class Kind { photo, noPhoto, grey };
    for (const auto kind : { Kind::photo, Kind::noPhoto, Kind::grey })
    {
        const auto expected = scene.reference (pointersTo (stamps), [&] (const Sprite& s, const ReferenceFramebuffer::Fragment& f)
        {
            const Rgba brush = scene.atlas.linear (f.u, f.v);
            Rgba c { 0.5, 0.5, 0.5, 0 };
            if (kind == Kind::photo)
            {
                // Photo texels are held as A, R, G, B, so the colour starts at index 1. The photo
                // is read at the canvas pixel, not at the stamp's texture coordinates.
                const Rgba o = scene.photoTexels.texel (f.x, f.y);
                c = { o[1], o[2], o[3], 0 };
            }
            else if (kind == Kind::noPhoto)
            {
                // A missing photo stands for the byte value 128, about 0.502, and not for the
                // exact 0.5 of the grey brush.
                c = { 128 / 255.0, 128 / 255.0, 128 / 255.0, 0 };
            }
            // The stamp's colour plays no part: alpha is its opacity times the brush texel's
            // alpha.
            c[3] = s.opacity * brush[3];
            lightFromBrush (c, brush, Scene::depth, light, s.options[1]);
            return c;
        });

        std::unique_ptr<SpriteRendererDepthOnlyNormalBrush> renderer;
        if (kind == Kind::grey)
            renderer = std::make_unique<SpriteRendererDepthOnlyGrayNormalBrush> (scene.tiny.list, 0.6f, 0.2f, (float) Scene::depth, 0xe0ffe0c0u);
        else
            renderer = std::make_unique<SpriteRendererDepthOnlyNormalBrush> (kind == Kind::photo ? &scene.photo : nullptr, scene.tiny.list,
                                                                             0.6f, 0.2f, (float) Scene::depth, 0xe0ffe0c0u);
        auto canvas = scene.background.clone();
        ASSERT_TRUE (renderer->renderStrokes (*canvas, pointersTo (stamps), true, &scene.background, true, true, false));
        EXPECT_LE (countNearMisses (pixelsOf (*canvas), expected), nearMissAllowance (40 * 32)) << (int) kind;
        // Holds for the grey kind too. Its own program shows up through fragmentShaderSource,
        // checked after the loop.
        EXPECT_EQ (renderer->getFragmentShaderSource(), juce::String (depthOnlyFragmentShader));
    }
    SpriteRendererDepthOnlyGrayNormalBrush grey (scene.tiny.list, 0, 0, 0, 0);
    EXPECT_EQ (grey.fragmentShaderSource(), juce::String (depthOnlyGrayFragmentShader));
}

TEST_F (LitBrushTest, ColourBrushDrawsAllStampsAtOnceAsOneByOne)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 24);
    // Two turned stamps make the batch carry rotated corners as well as upright quads.
    stamps[3].setRotation (0.5f);
    stamps[7].setRotation (-1.1f);

    for (const float sepia : { 0.0f, 0.35f })
    {
        for (bool paper : { false, true })
        {
            // The probe records the uniforms of each draw, which is how the test tells one batched
            // draw from many.
            UniformProbe<SpriteRendererColorBrush> together (scene.tiny.list, sepia);
            SpriteRendererColorBrush oneByOne (scene.tiny.list, sepia);
            together.floatUniforms = { { "sepiaStrength", 1 } };
            EXPECT_FALSE (together.hasCanvasTexture());
            if (paper)
                for (auto* r : { (SpriteRendererColorBrush*) &together, &oneByOne })
                {
                    // Each renderer gets its own clone of the mask, with the size and scale set
                    // beside it by hand.
                    r->canvasTextureImage = scene.grain.mask.clone();
                    r->canvasTextureWidth = 7;
                    r->canvasTextureHeight = 5;
                    r->canvasTextureScale = (float) Scene::scale;
                }
            EXPECT_EQ (together.getVertexShaderSource(),
                       juce::String (paper ? batchedTexturedSpriteVertexShader : batchedSpriteVertexShader));

            auto all = scene.background.clone(), single = scene.background.clone();
            ASSERT_TRUE (together.renderStrokes (*all, pointersTo (stamps), true, &scene.background, true, true, false));
            // A single recorded draw for the whole list shows that the stamps went out as one
            // batch.
            ASSERT_EQ (together.renders.size(), 1u);
            EXPECT_EQ (together.renders[0]["sepiaStrength"][0], sepia);
            EXPECT_TRUE (together.stamps.empty()); // no per-stamp path
            // Only the first call resets and only the last releases, so the calls in between build
            // up in one framebuffer. Releasing earlier would pass the picture through the canvas
            // bytes and could round it, and the exact comparison below would no longer be fair.
            for (size_t i = 0; i < stamps.size(); ++i)
                ASSERT_TRUE (oneByOne.renderStrokes (*single, { &stamps[i] }, true, &scene.background, i == 0, i + 1 == stamps.size(), false));
            EXPECT_TRUE (all->isEqualTo (*single)) << sepia << " " << paper;

            // Against the rule: texel x opacity, blended toward the stamp colour.
            const auto expected = scene.reference (pointersTo (stamps), [&] (const Sprite& s, const ReferenceFramebuffer::Fragment& f)
            {
                Rgba c = scene.atlas.linear (f.u, f.v);
                c[3] *= s.opacity;
                const Rgba colour = rgbaOfArgb (s.colour);
                // Sepia 0 keeps the texel's colour. At 0.35 a texel channel of 0.2 under a stamp
                // channel of 1 becomes 0.13 + 0.35 = 0.48.
                for (size_t i = 0; i < 3; ++i)
                    c[i] = c[i] * (1 - sepia) + colour[i] * sepia;
                if (paper)
                    c[3] *= scene.grainAt (s, f, 0.125);
                return c;
            });
            // Turned edges may fall either way on a few pixels.
            EXPECT_LE (countNearMisses (pixelsOf (*all), expected), nearMissAllowance (40 * 32)) << sepia << " " << paper;
        }
    }

    // A sepia strength that is not a number must not make the render fail; the colours it yields
    // are not checked.
    SpriteRendererColorBrush guarded (scene.tiny.list, std::nanf (""));
    auto canvas = scene.background.clone();
    ASSERT_TRUE (guarded.renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, true, false));
}

TEST_F (LitBrushTest, EveryRendererGivesItsObjectsBackAndFailsCleanly)
{
    Scene scene;
    // Sprite3Color stamps carry the fade frame the two-normal brush needs and still serve the
    // other kinds as plain sprites.
    auto stamps = scatteredStamps<Sprite3Color> (scene.tiny.sheet, 4, 40, 32, 25);
    // Makes one of five renderers, working or with a broken program. The broken arm is wrapped in
    // the base pointer type so that both arms of the conditional agree on a type.
    const auto make = [&] (int kind, bool broken) -> std::unique_ptr<SpriteRenderer>
    {
        const SxStrokePoint offset { 1, 2, 1, 0, 0, 0 };
        switch (kind)
        {
            case 0: return broken ? std::unique_ptr<SpriteRenderer> (new BrokenProgram<SpriteRendererCharcoal> (scene.tiny.list, &scene.grain.mask, 1.0f, offset, &scene.photo, 0.5f))
                                  : std::make_unique<SpriteRendererCharcoal> (scene.tiny.list, &scene.grain.mask, 1.0f, offset, &scene.photo, 0.5f);
            case 1: return broken ? std::unique_ptr<SpriteRenderer> (new BrokenProgram<SpriteRenderer2NormalBrush> (scene.tiny.list, &scene.grain.mask, 1.0f, &scene.photo, makeFadeSheet(), 0.5f, 0, 0, 0.5f, 0xffffffffu))
                                  : std::make_unique<SpriteRenderer2NormalBrush> (scene.tiny.list, &scene.grain.mask, 1.0f, &scene.photo, makeFadeSheet(), 0.5f, 0, 0, 0.5f, 0xffffffffu);
            case 2: return broken ? std::unique_ptr<SpriteRenderer> (new BrokenProgram<SpriteRendererDepthOnlyNormalBrush> (nullptr, scene.tiny.list, 0, 0, 0.5f, 0xffffffffu))
                                  : std::make_unique<SpriteRendererDepthOnlyNormalBrush> (nullptr, scene.tiny.list, 0, 0, 0.5f, 0xffffffffu);
            case 3: return broken ? std::unique_ptr<SpriteRenderer> (new BrokenProgram<SpriteRendererDepthOnlyGrayNormalBrush> (scene.tiny.list, 0, 0, 0.5f, 0xffffffffu))
                                  : std::make_unique<SpriteRendererDepthOnlyGrayNormalBrush> (scene.tiny.list, 0, 0, 0.5f, 0xffffffffu);
            default: return broken ? std::unique_ptr<SpriteRenderer> (new BrokenProgram<SpriteRendererColorBrush> (scene.tiny.list, 0.5f))
                                   : std::make_unique<SpriteRendererColorBrush> (scene.tiny.list, 0.5f);
        }
    };

    for (int kind = 0; kind < 5; ++kind)
    {
        auto canvas = scene.background.clone();
        auto r = make (kind, false);
        // Rendering without releaseGl must leave objects alive; the next call continues with them
        // and, with releaseGl set, brings the count back to its start.
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false)) << kind;
        EXPECT_GT (getLiveBrushGlObjectCount(), liveAtStart);
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, false, true, false)) << kind;
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << kind;
        // Renders again after the release, which shows that a renderer can build its objects anew,
        // then frees them by the explicit call.
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false)) << kind;
        r->releaseGlObjects();
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << kind;
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false)) << kind;
        // The third way out: the destructor alone has to free what the last render left alive.
        r.reset();
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << kind;

        // Taken after the good renders, so the comparison shows that the failed one wrote nothing
        // over them.
        const auto before = canvas->clone();
        auto broken = make (kind, true);
        GLFailureScope failures;
        EXPECT_FALSE (broken->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false)) << kind;
        EXPECT_TRUE (canvas->isEqualTo (*before)) << kind;
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << kind;
    }
}
