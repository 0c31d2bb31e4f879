/*
 * Renders stamps with the colour brush renderers and compares the canvas with the same stamps
 * drawn by a reference framebuffer, whose fragment colours are worked out in lambdas. The three
 * picture tests build their expected pixels first, then render onto a clone of the scene's
 * background and allow a limited number of near misses. One lighting case alters the shader text
 * and must fail that comparison, which shows that the comparison can tell. The last test counts
 * live GL objects against liveAtStart after renders that keep, release or fail, and checks that a
 * failed render leaves the canvas alone.
 */
#include "BrushRendererFixtures.h"
#include "BrushShadingReference.h"
#include "brushes/renderer/SpriteRendererColourBrushes.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "gpu/GPUTextureLimit.h"

namespace
{
using ColourBrushTest = BrushGpuTest;
} // namespace

//==============================================================================
TEST_F (ColourBrushTest, TwoColourStampsFadeThroughTheirOwnFrames)
{
    Scene scene;
    auto stamps = scatteredStamps<Sprite3Color> (scene.tiny.sheet, 16, 40, 32, 5);
    for (size_t i = 0; i < stamps.size(); ++i)
    {
        // Gives frames 0, 1, 5, 1, 0, 5 to the first six stamps; those with 5 have no fade frame
        // to look up.
        stamps[i].setFadeFrame1 ((int) (i % 3 == 2 ? 5 : i % 2)); // frame 5 is not in the fade sheet
        stamps[i].setFadeFrame2 (1);
    }
    // Copying into a plain Sprite drops the Sprite3Color part, so the dynamic_cast below gives
    // null for this stamp.
    Sprite plain = stamps[3]; // not a Sprite3Color: constant fade coordinates
    plain.setPosition (14, 12);
    // The vector holds addresses of stamps and of plain, so both have to stay in place until the
    // last render.
    auto pointers = pointersTo (stamps);
    pointers.push_back (&plain);

    // A second sheet for the reference, since the renderer is given its own in the constructor.
    std::unique_ptr<SpriteSheet> fadeCopy (makeFadeSheet());
    const auto fadeTexels = TexelImage::of (*fadeCopy->getImage());
    const auto expected = scene.reference (pointers, [&] (const Sprite& s, const ReferenceFramebuffer::Fragment& f)
    {
        const Rgba brush = scene.atlas.linear (f.u, f.v);
        auto [c1, c2] = tintColours (s, brush);
        double fu = 0, fv = 0;
        float coords[8];
        const auto* three = dynamic_cast<const Sprite3Color*> (&s);
        // Without a Sprite3Color or a known frame the coordinates stay at (0, 0), so the whole
        // stamp takes one fade value.
        if (three != nullptr && fadeCopy->getFrameTexCoords (three->fadeFrame1, coords))
        {
            // fs and ft run across the stamp and are stretched over the frame's rectangle:
            // coords[0] and coords[2] bound it in u, coords[1] and coords[5] in v.
            fu = coords[0] + f.fs * (coords[2] - coords[0]);
            fv = coords[1] + f.ft * (coords[5] - coords[1]);
        }
        Rgba c = mixRgba (c1, c2, fadeTexels.linear (fu, fv)[0]);
        c[3] *= scene.grainAt (s, f, 0.125) * scene.spillAt (f, c);
        return c;
    });

    UniformProbe<SpriteRenderer2ColorBrush> renderer (scene.tiny.list, &scene.grain.mask, 2.0f, &scene.photo, makeFadeSheet(), 0.6f, 0.2f,
                                                      0.1f, 0.7f, 0xffffffffu);
    // Has to be set before the render, which then records the texture unit under the sampler's
    // name.
    renderer.samplers = { "u_fadeTextureID" };
    auto canvas = scene.background.clone();
    ASSERT_TRUE (renderer.renderStrokes (*canvas, pointers, true, &scene.background, true, true, false));
    EXPECT_LE (countNearMisses (pixelsOf (*canvas), expected), nearMissAllowance (40 * 32));
    ASSERT_FALSE (renderer.stamps.empty());
    EXPECT_EQ (renderer.stamps[0]["u_fadeTextureID.unit"][0], 3.0f);

    // The program's attributes in their fixed order.
    {
        const GPUContextScope context;
        UniformProbe<SpriteRenderer2ColorBrush> probe (scene.tiny.list, nullptr, 1.0f, nullptr, nullptr, 0, 0, 0, 0, 0);
        SxImageRgbaBytes small (8, 8);
        // Even with no stamps the program is built, and the flags true, false, false keep it for
        // the queries below.
        ASSERT_TRUE (probe.renderStrokes (small, {}, true, nullptr, true, false, false));
        const GLuint id = probe.getProgramIdForTest();
        int index = 0;
        for (const char* name : { "a_position", "a_tex_coords", "a_fade1_coords", "a_fade2_coords" })
        {
            EXPECT_EQ (probe.getAttributeIndexForTest (name), index) << name;
            // The linker drops an unused attribute, so GL has no location for a_fade2_coords,
            // though the renderer still keeps index 3 for it.
            if (index < 3) // the second fade coordinates are read by no fragment text: inactive
            {
                EXPECT_EQ (glGetAttribLocation (id, name), index) << name;
            }
            ++index;
        }
        // After the render the fade arrays are off.
        for (GLuint i : { 2u, 3u })
        {
            // Starts at 1, so a query that writes nothing fails the check.
            GLint enabled = 1;
            glGetVertexAttribiv (i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            EXPECT_EQ (enabled, 0);
        }
        probe.releaseGlObjects();
    }

    // Without a fade sheet every stamp paints pure u_color.
    SpriteRenderer2ColorBrush bare (scene.tiny.list, nullptr, 1.0f, nullptr, nullptr, 0, 0, 0, 0, 0);
    canvas = scene.background.clone();
    ASSERT_TRUE (bare.renderStrokes (*canvas, pointers, true, &scene.background, true, true, false));
    ReferenceFramebuffer pure (40, 32);
    pure.loadStraightArgb (scene.background);
    for (const auto* s : pointers)
        pure.drawStamp (*s, scene.atlas, true, false);
    EXPECT_LE (countNearMisses (pixelsOf (*canvas), pure.straightArgb()), nearMissAllowance (40 * 32));
}

TEST_F (ColourBrushTest, MultiColourTakesTheColoursByBrushBrightness)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 6);
    const auto expected = scene.reference (pointersTo (stamps), [&] (const Sprite& s, const ReferenceFramebuffer::Fragment& f)
    {
        const Rgba brush = scene.atlas.linear (f.u, f.v);
        auto [c1, c2] = tintColours (s, brush);
        // The weights add up to 1, so a white brush texel gives weight 1 and a black one 0; c1 and
        // c2 stand the other way round than in the fade test.
        Rgba c = mixRgba (c2, c1, 0.299 * brush[0] + 0.587 * brush[1] + 0.114 * brush[2]);
        c[3] *= scene.grainAt (s, f, 0.25);
        c[3] *= scene.spillAt (f, c);
        return c;
    });

    // A fade sheet is passed although the expected colours use none: it must not show in the
    // picture.
    SpriteRendererMultiColorBrush renderer (scene.tiny.list, &scene.grain.mask, 2.0f, &scene.photo, makeFadeSheet(), 0.6f, 0.2f, 0.1f,
                                            0.7f, 0xffffffffu);
    auto canvas = scene.background.clone();
    ASSERT_TRUE (renderer.renderStrokes (*canvas, pointersTo (stamps), true, &scene.background, true, true, false));
    EXPECT_LE (countNearMisses (pixelsOf (*canvas), expected), nearMissAllowance (40 * 32));
}

TEST_F (ColourBrushTest, SurfaceNormalsAreLitFromTheNormalSheet)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 7);
    std::unique_ptr<SpriteSheet> normalCopy (makeNormalSheet());
    const auto normals = TexelImage::of (*normalCopy->getImage());

    struct Case { float elevation; bool withNormals; float depth; const char* fragment; bool matches; };
    for (const auto& k : { Case { 0.3f, true, 0.7f, nullptr, true },
                           Case { 0.3f, false, 0.7f, nullptr, true },   // flat normal: no light
                           Case { 1.0f, true, 0.0f, nullptr, true },    // light from below, depth 0: unchanged
                           Case { 0.3f, true, 0.7f, "0.123", false } }) // a weight altered: caught
    {
        const auto L = SpriteRendererTextured_Spill::lightDirection (0.15f, k.elevation);
        // The packed light 0xbf80cce6 holds blue, green, red and alpha from the top byte down,
        // unpacked here as red 0xcc, green 0x80, blue 0xbf, alpha 0xe6. 1.3 and 0.9 repeat the
        // light and shadow adjusters set on the renderer below.
        const LightReference light { { L[0], L[1], L[2] }, { 0xcc / 255.0, 0x80 / 255.0, 0xbf / 255.0, 0xe6 / 255.0 }, 1.3, 0.9 };
        const auto expected = scene.reference (pointersTo (stamps), [&] (const Sprite& s, const ReferenceFramebuffer::Fragment& f)
        {
            const Rgba brush = scene.atlas.linear (f.u, f.v);
            auto [c1, c2] = tintColours (s, brush);
            Rgba c = mixRgba (c2, c1, 0.299 * brush[0] + 0.587 * brush[1] + 0.114 * brush[2]);
            // Alpha takes the grain alone; unlike in the test before, no spill enters the expected
            // value.
            c[3] *= scene.grainAt (s, f, 0.25);
            if (! k.withNormals)
                return c;
            const double tx = 1.0 / 20, ty = 1.0 / 10;
            Rgba N {};
            // Adds one weighted tap of the normal sheet. The nine weights add up to 4 * 0.077 + 4
            // * 0.123 + 0.2 = 1, so an even area keeps its value.
            auto add = [&] (double w, double dx, double dy)
            {
                const Rgba t = normals.linear (f.u + dx, f.v + dy);
                for (size_t i = 0; i < 4; ++i)
                    N[i] += w * t[i];
            };
            for (int i : { -1, 1 })
                for (int j : { -1, 1 })
                    add (0.077, i * tx, j * ty);
            for (int i : { -1, 1 })
            {
                add (0.123, i * tx, 0);
                add (0.123, 0, i * ty);
            }
            add (0.2, 0, 0);
            light.formB (c, depthNormal ({ N[0] - 0.5, N[1] - 0.5, 0.5 }, k.depth), N[3] * s.options[1]);
            return c;
        });

        struct Renderer : SpriteRendererMultiColorSurfaceNormalBrush
        {
            using SpriteRendererMultiColorSurfaceNormalBrush::SpriteRendererMultiColorSurfaceNormalBrush;
            const char* altered = nullptr;
            juce::String fragmentShaderSource() const override
            {
                const juce::String text (multiColorSurfaceNormalFragmentShader);
                return altered != nullptr ? text.replace (altered, "0.3") : text;
            }
        };
        Renderer renderer (scene.tiny.list, &scene.grain.mask, 2.0f, &scene.photo, nullptr, k.withNormals ? makeNormalSheet() : nullptr,
                           0.6f, 0.15f, k.elevation, k.depth, 0xbf80cce6u);
        // Has to be set before the render, because the shader text is needed when the program is
        // built.
        renderer.altered = k.fragment;
        renderer.lightAdjuster = 1.3f;
        renderer.shadowAdjuster = 0.9f;
        EXPECT_EQ (renderer.noNormalSheet, ! k.withNormals);
        auto canvas = scene.background.clone();
        ASSERT_TRUE (renderer.renderStrokes (*canvas, pointersTo (stamps), true, &scene.background, true, true, false));
        // The altered shader must miss more than five times the allowance, so its error cannot be
        // taken for rounding.
        const int misses = countNearMisses (pixelsOf (*canvas), expected);
        if (k.matches)
            EXPECT_LE (misses, nearMissAllowance (40 * 32)) << k.elevation << " " << k.withNormals;
        else
            EXPECT_GT (misses, 5 * nearMissAllowance (40 * 32));
    }
}

TEST_F (ColourBrushTest, EveryTextureIsGivenBackAndFailuresLeaveTheCanvas)
{
    Scene scene;
    auto stamps = scatteredStamps<Sprite3Color> (scene.tiny.sheet, 4, 40, 32, 8);
    auto canvas = scene.background.clone();

    // Kind 1 gets both a fade and a normal sheet and kind 2 gets neither, yet each must hold the
    // same six objects.
    for (int kind = 0; kind < 3; ++kind)
    {
        std::unique_ptr<SpriteRenderer> r;
        if (kind == 0)
            r = std::make_unique<SpriteRenderer2ColorBrush> (scene.tiny.list, &scene.grain.mask, 1.0f, &scene.photo, makeFadeSheet(), 0.5f, 0, 0,
                                                             0.5f, 0xffffffffu);
        else if (kind == 1)
            r = std::make_unique<SpriteRendererMultiColorSurfaceNormalBrush> (scene.tiny.list, &scene.grain.mask, 1.0f, &scene.photo,
                                                                              makeFadeSheet(), makeNormalSheet(), 0.5f, 0, 0, 0.5f, 0xffffffffu);
        else
            r = std::make_unique<SpriteRendererMultiColorSurfaceNormalBrush> (scene.tiny.list, &scene.grain.mask, 1.0f, &scene.photo,
                                                                              nullptr, nullptr, 0.5f, 0, 0, 0.5f, 0xffffffffu);
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false));
        // framebuffer, its texture, sheet, canvas texture, photo, fade or normal texture
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart + 6) << kind;
        // The flags false, true, false make the render give everything back before it returns,
        // including what the previous render kept.
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, false, true, false));
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << kind;
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false));
        r->releaseGlObjects();
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << kind;
        // Rendering again after the release shows that the renderer can set itself up anew, and
        // leaves objects for the destructor to return.
        ASSERT_TRUE (r->renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false));
        r.reset();
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << kind; // destruction gives the rest back
    }

    // Taken after the successful renders, so it is the painted canvas that the failing one must
    // not change.
    const auto before = canvas->clone();
    BrokenProgram<SpriteRendererMultiColorSurfaceNormalBrush> broken (scene.tiny.list, &scene.grain.mask, 1.0f, &scene.photo,
                                                                      makeFadeSheet(), makeNormalSheet(), 0.5f, 0, 0, 0.5f, 0xffffffffu);
    GLFailureScope failures;
    EXPECT_FALSE (broken.renderStrokes (*canvas, pointersTo (stamps), true, nullptr, true, false, false));
    EXPECT_TRUE (canvas->isEqualTo (*before));
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);

    // Set above 16385, so this limit does not stop the wide canvas and the refusal has to come
    // from further on.
    setMaxTextureSize (20000);
    SpriteRenderer2ColorBrush two (scene.tiny.list, &scene.grain.mask, 1.0f, &scene.photo, makeFadeSheet(), 0.5f, 0, 0, 0.5f, 0xffffffffu);
    SxImageRgbaBytes wide (16385, 1);
    wide.fill (0x12345678u);
    EXPECT_FALSE (two.renderStrokes (wide, pointersTo (stamps), true, nullptr, true, true, false));
    EXPECT_EQ (wide.getPixel (100, 0), 0x12345678u);
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
}
