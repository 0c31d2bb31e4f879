/*
 * Checks a brush renderer that simulates wet paint against a simpler renderer, a software
 * reference and hand-made canvases. A derived struct exposes the renderer's pass flags and records
 * its wet-canvas refreshes, and small factories build flow images, banded canvases and the
 * renderer itself. The tests run through one cycle: stamps are rendered, the colour texture is
 * uploaded, then the lighting is composed, and the flow passes leave their flags behind during
 * that last step. The final test counts live GL objects, so renderers in it must be destroyed
 * before the count is compared with the one taken at the start.
 */
#include "BrushRendererFixtures.h"
#include "brushes/renderer/SpriteRendererWetOil.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "gpu/GPUTextureLimit.h"

namespace
{
constexpr uint32_t lightColour = 0xa0e0c0ffu;

/** Exposes what the tests read and records the wet-canvas refreshes. */
struct WetOil : SpriteRendererWetOilBrush
{
    using SpriteRendererWetOilBrush::SpriteRendererWetOilBrush;

    // Notes the box before handing it on, so the renderer behaves exactly as it would without the
    // recording.
    void refreshWetCanvas (const SxBounds& box) override
    {
        refreshes.push_back (box);
        SpriteRendererWetOilBrush::refreshWetCanvas (box);
    }

    bool meltedNormals() const { return normalMeltValid; }
    bool bled() const { return bleedValid; }
    bool pulled() const { return fingerPullValid; }
    bool hasPaintField() const { return paintFieldTexture != 0; }

    /** The finger-pull program's flags and the textures on units 2 and 3 (context held). */
    std::array<float, 4> fingerPullUnits() const
    {
        // The value -1 marks a missing program, which keeps that case apart from a flag that was
        // read and found to be 0.
        std::array<float, 4> out { -1, -1, -1, -1 };
        if (fingerPullProgram == nullptr)
            return out;
        // Both flags come from the program object itself, so they show what the last pass set,
        // whichever program is current now.
        const GLuint id = fingerPullProgram->getProgramId();
        glGetUniformfv (id, fingerPullProgram->getUniformIndex ("u_hasGating"), &out[0]);
        glGetUniformfv (id, fingerPullProgram->getUniformIndex ("u_hasStripe"), &out[1]);
        GLint bound = 0;
        // The binding query answers for the active unit, so the unit has to be selected first.
        // Unit 3 stays active when the function returns.
        glActiveTexture (GL_TEXTURE2);
        glGetIntegerv (GL_TEXTURE_BINDING_2D, &bound);
        out[2] = bound == (GLint) tensorTexture ? 1.0f : 0.0f;
        glActiveTexture (GL_TEXTURE3);
        glGetIntegerv (GL_TEXTURE_BINDING_2D, &bound);
        out[3] = bound == (GLint) tensorTexture ? 1.0f : 0.0f;
        return out;
    }

    // Boxes in the order of the calls, so that entry i belongs to refresh i. It is never cleared
    // here, so a test that compares the size needs a fresh renderer.
    std::vector<SxBounds> refreshes;
};

// With normals off, the renderer gets no normal sheet, which makes it pick another fragment
// shader. The scene must outlive the renderer, because the sheet list, grain mask and photo are
// handed over by address.
std::unique_ptr<WetOil> makeWetOil (Scene& scene, bool normals = true)
{
    return std::make_unique<WetOil> (scene.tiny.list, &scene.grain.mask, (float) Scene::scale, &scene.photo, nullptr,
                                     normals ? makeNormalSheet() : nullptr, (float) Scene::spill, 0.3f, 0.4f, (float) Scene::depth,
                                     lightColour);
}

/** A flow-field image of the canvas size: flow (1, 0), or (0, 1) where turned. */
std::unique_ptr<SxImageRgbaBytes> flowImage (int w, int h, bool (*turned) (int x, int y))
{
    // Red and green carry the two flow components, with 255 standing for 1 and 128 for 0. Flow (1,
    // 0) is therefore red 255 and green 128, and the turned pixels swap the two.
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel (turned (x, y) ? memoryBytes (0, 128, 255, 128) : memoryBytes (128, 255, 128, 0), x, y); // A, R, G, B
    return image;
}

/** An opaque canvas of horizontal bands: the colour changes with y only. */
SxImageRgbaBytes bands (int w, int h)
{
    // Blue is y * 7, which stays below 256 up to row 36, so no two rows of a 32-row canvas share a
    // colour. Any mixing between rows therefore shows as a changed pixel, while mixing within a
    // row shows nothing.
    SxImageRgbaBytes image (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel (memoryBytes (255, (uint8_t) (y % 4 * 80), (uint8_t) (255 - y % 3 * 100), (uint8_t) (y * 7)), x, y);
    return image;
}

/** Renders nothing over the canvas (the targets are made), uploads it and composes. */
bool composeOver (SpriteRendererWetOilBrush& renderer, SxImageRgbaBytes& canvas)
{
    // An empty stamp list still goes through the render step, which creates the targets that the
    // upload and the compose step draw on.
    return paintAndCompose (renderer, {}, canvas);
}

using WetOilTest = BrushGpuTest;
} // namespace

//==============================================================================
TEST_F (WetOilTest, DryPaintWithoutFlowComposesAsTheDualPass)
{
    // Neither wetness nor a tensor image is set, so the extra wet passes have nothing to add and
    // both renderers must give the same canvas.
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 41);
    std::vector<SxImageRgbaBytes> results;

    // Kind 0 is the plain dual-pass renderer and kind 1 the wet one. Both are held through the
    // base class and get the same stamps and settings, so a difference can come only from the wet
    // code.
    for (int kind = 0; kind < 2; ++kind)
    {
        std::unique_ptr<SpriteRendererMultiColorDualPassSurfaceNormalBrush> renderer;
        if (kind == 0)
            renderer = std::make_unique<SpriteRendererMultiColorDualPassSurfaceNormalBrush> (
                scene.tiny.list, &scene.grain.mask, (float) Scene::scale, &scene.photo, nullptr, makeNormalSheet(), (float) Scene::spill, 0.3f,
                0.4f, (float) Scene::depth, lightColour);
        else
            renderer = makeWetOil (scene);
        renderer->castShadowStrength = 0.4f;
        SxImageRgbaBytes canvas (40, 32);
        ASSERT_TRUE (paintAndCompose (*renderer, pointersTo (stamps), canvas));
        results.push_back (std::move (canvas));
    }
    // The comparison is exact, without the near-miss allowance used against the software
    // reference, because both canvases come from the same GPU.
    EXPECT_TRUE (results[0].isEqualTo (results[1]));
}

TEST_F (WetOilTest, WetCanvasRefreshesEveryIntervalOverTheGrownBoxes)
{
    // The ten stamps make the counts below: at interval 3 the refreshes follow dabs 3, 6 and 9,
    // and the tenth dab brings none.
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 10, 40, 32, 42);
    stamps[0].setPosition (-3, -2); // near the corner: its grown box is clipped
    const float nan = std::nanf ("");

    struct Case { int interval; float wetness; bool whenDry; size_t refreshes; };
    // Intervals of 0 and below act as 1. A wetness of 0 or NaN counts as dry and stops the
    // refreshes, unless refreshWhenDry asks for them all the same.
    for (const auto& c : { Case { 1, 0.5f, false, 10 }, Case { 3, 0.5f, false, 3 }, Case { 0, 0.5f, false, 10 }, Case { -2, 0.5f, false, 10 },
                           Case { 3, 0.0f, false, 0 }, Case { 3, 0.0f, true, 3 }, Case { 3, nan, false, 0 } })
    {
        // A new renderer for each case starts with an empty list of refreshes and no dabs counted
        // towards the next one.
        auto renderer = makeWetOil (scene);
        renderer->wetRefreshInterval = c.interval;
        renderer->wetness = c.wetness;
        renderer->refreshWhenDry = c.whenDry;
        SxImageRgbaBytes canvas (40, 32);
        ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, true, true, false));
        EXPECT_EQ (renderer->refreshes.size(), c.refreshes) << c.interval << " " << c.wetness;

        if (c.interval == 1)
            for (size_t i = 0; i < stamps.size(); ++i)
            {
                const SxBounds b = SpriteRenderer::getStampBox (stamps[i]);
                // The box grows by 2 pixels on each side and is then clipped to the last valid
                // column and row, 39 and 31. A left edge at 1, for example, gives max (0, 1 - 2) =
                // 0.
                const SxBounds grown { std::max (0.0f, b.left - 2), std::max (0.0f, b.top - 2), std::min (39.0f, b.right + 2),
                                       std::min (31.0f, b.bottom + 2) };
                EXPECT_EQ (renderer->refreshes[i], grown) << i;
            }
        if (c.interval == 3 && c.refreshes == 3)
        {
            // After dabs 3, 6 and 9: the union of the three latest boxes.
            SxBounds union3 = SxBounds::empty();
            // Stamps 3 to 5 are the dabs between the first and the second refresh. Comparing their
            // union with entry 1 shows that the collected box starts again from empty after each
            // refresh.
            for (size_t i = 3; i < 6; ++i)
            {
                const SxBounds b = SpriteRenderer::getStampBox (stamps[i]);
                unionBounds (union3, { std::max (0.0f, b.left - 2), std::max (0.0f, b.top - 2), std::min (39.0f, b.right + 2),
                                       std::min (31.0f, b.bottom + 2) });
            }
            EXPECT_EQ (renderer->refreshes[1], union3);
        }
    }
}

TEST_F (WetOilTest, DabsPickUpTheWetColourUnderThem)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 16, 40, 32, 43);
    // Even stamps bring a pick-up of their own and odd ones bring none. At wetness 0.4 the even
    // stamps thus use 0.5 and the odd ones 0.4, which covers both sides of the maximum taken
    // below.
    for (size_t i = 0; i < stamps.size(); ++i)
        stamps[i].options[2] = i % 2 == 0 ? 0.5f : 0.0f;

    for (const float wetness : { 0.4f, 3.0f }) // the pick-up never exceeds 0.85
    {
        // With a refresh after every dab the wet canvas is the target as each dab starts.
        ReferenceFramebuffer reference (40, 32);
        // The reference starts from the same background that the renderer is given, since the
        // first dabs already pick up colour from it.
        reference.loadStraightArgb (scene.background);
        for (const auto& s : stamps)
            reference.drawStampWith (s, false, [&] (const ReferenceFramebuffer::Fragment& f)
            {
                const Rgba brush = scene.atlas.linear (f.u, f.v);
                auto [c1, c2] = tintColours (s, brush);
                // The luma of the brush texel, with the usual weights 0.299, 0.587 and 0.114,
                // decides where the colour lies between the stamp's two tints.
                Rgba c = mixRgba (c2, c1, 0.299 * brush[0] + 0.587 * brush[1] + 0.114 * brush[2]);
                c[3] *= scene.grainAt (s, f, 0.0625);
                c[3] *= scene.spillAt (f, c);
                // This must be read before the fragment is blended: the dab picks up what lay
                // there before it, not its own paint.
                const Rgba wet = reference.at (f.x, f.y);
                // The larger of wetness and the stamp's own value is scaled by how much paint lies
                // underneath, then capped. Over opaque paint, 0.5 stays 0.5 and a wetness of 3
                // becomes 0.85; where the alpha is 0.04 or less, nothing is picked up.
                const double pickup = std::min (std::max ((double) wetness, (double) s.options[2]) * smoothstepOf (0.04, 0.60, wet[3]), 0.85);
                // Dividing by alpha turns the premultiplied wet colour into a straight one, and
                // the floor of 0.02 keeps an empty pixel from dividing by zero. The loop stops
                // before the alpha, so a pick-up changes the colour of a dab but not its coverage.
                for (size_t k = 0; k < 3; ++k)
                    c[k] += (wet[k] / std::max (wet[3], 0.02) - c[k]) * pickup;
                return c;
            });

        // The refresh interval is left at its default here. The reference matches only while that
        // default refreshes after every dab, so changing it means setting the interval to 1 in
        // this place.
        auto renderer = makeWetOil (scene);
        renderer->wetness = wetness;
        EXPECT_EQ (renderer->fragmentShaderSource(), juce::String (wetOilFragmentShader));
        auto canvas = scene.background.clone();
        ASSERT_TRUE (renderer->renderStrokes (*canvas, pointersTo (stamps), true, &scene.background, true, true, false));
        EXPECT_LE (countNearMisses (pixelsOf (*canvas), reference.straightArgb()), nearMissAllowance (40 * 32)) << wetness;
    }
    // Without a normal sheet the renderer must choose the red variant of the shader.
    auto red = makeWetOil (scene, false);
    EXPECT_EQ (red->fragmentShaderSource(), juce::String (wetOilRedFragmentShader));
}

TEST_F (WetOilTest, BleedRunsAlongTheFlowOnly)
{
    Scene scene;
    const auto painted = bands (40, 32);
    // The unbled result comes first: composing without a flow has to return the bands unchanged,
    // or the differences counted below would prove nothing about the bleed.
    SxImageRgbaBytes plain = painted;
    {
        auto renderer = makeWetOil (scene);
        ASSERT_TRUE (composeOver (*renderer, plain)); // no flow: the bands as they were
    }
    EXPECT_TRUE (plain.isEqualTo (painted));

    // The lambdas capture nothing, so they convert to plain function pointers, which can be stored
    // here and compared later to tell the cases apart.
    struct Case { bool (*turned) (int, int); };
    const auto along = [] (int, int) { return false; };
    const auto across = [] (int, int) { return true; };
    const auto turn = [] (int x, int) { return x >= 20; };

    for (const auto& c : { Case { along }, Case { across }, Case { turn } })
    {
        auto renderer = makeWetOil (scene);
        // The second argument drives the bleed. At 1 the pass runs, while the finger-pull test
        // passes 0 with the same kind of image and expects no bleed.
        renderer->setTensorImage (flowImage (40, 32, c.turned), 1.0f);
        renderer->bleedColourSensitivity = 0.0f;
        SxImageRgbaBytes canvas = painted;
        ASSERT_TRUE (composeOver (*renderer, canvas));
        EXPECT_TRUE (renderer->bled());
        // Columns 0 to 9 are counted apart from the other 30, because the turning flow must leave
        // the left part alone.
        int changedLeft = 0, changedRight = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const bool changed = canvas.getPixel (x, y) != painted.getPixel (x, y);
                (x < 10 ? changedLeft : changedRight) += changed ? 1 : 0;
            }
        // The unary plus converts the lambda to a function pointer, the type that the case holds.
        const bool turnCase = c.turned == +turn;
        if (c.turned == +along)
        {
            EXPECT_EQ (changedLeft + changedRight, 0); // every sample along a band has the band's colour
        }
        else
        {
            // Flow across the bands mixes rows of different colours. The limit of 200 lies well
            // below the 640 pixels in the turned half, so rows that happen to change little do not
            // matter.
            EXPECT_GT (changedRight, 200);
            EXPECT_EQ (changedLeft > 0, ! turnCase); // a turn 10 pixels on is out of the bleed's reach (9 pixels)
        }
    }
}

TEST_F (WetOilTest, FingerPullAndMeltFollowTheirSwitches)
{
    Scene scene;
    const auto painted = bands (40, 32);
    auto stripes = std::make_unique<SxImageRgbaBytes> (40, 32);
    // The stripes vary with x only, while the bands vary with y only, so colour that moves between
    // the bands cannot be mistaken for the stripe pattern. The red value reaches 39 * 6 = 234 and
    // does not wrap.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x)
            stripes->setPixel (memoryBytes (255, (uint8_t) (x * 6), 128, (uint8_t) (x * 11 % 256)), x, y);

    // No gating and no stripes: the tensor texture stands on units 2 and 3 with the flags 0,
    // and the colour stays.
    {
        auto renderer = makeWetOil (scene);
        // A strength of 0 switches the bleed off but keeps the tensor image, which the finger pull
        // still needs for its direction.
        renderer->setTensorImage (flowImage (40, 32, [] (int, int) { return false; }), 0.0f);
        renderer->setCrossBleed (0.6f, 0.3f);
        SxImageRgbaBytes canvas = painted;
        ASSERT_TRUE (composeOver (*renderer, canvas));
        EXPECT_TRUE (renderer->pulled());
        EXPECT_FALSE (renderer->bled());
        // The query below calls GL directly, so the context has to be held until the end of this
        // block.
        const GPUContextScope context;
        EXPECT_EQ (renderer->fingerPullUnits(), (std::array<float, 4> { 0, 0, 1, 1 }));
        EXPECT_TRUE (canvas.isEqualTo (painted));
    }

    // Stripes: colour is pulled across the flow (across the bands).
    {
        auto renderer = makeWetOil (scene);
        renderer->setTensorImage (flowImage (40, 32, [] (int, int) { return false; }), 0.0f);
        // The image is moved into the renderer, so stripes is null from here on.
        renderer->setStripeImage (std::move (stripes));
        renderer->setCrossBleed (0.8f, 0.2f);
        SxImageRgbaBytes canvas = painted;
        ASSERT_TRUE (composeOver (*renderer, canvas));
        EXPECT_FALSE (canvas.isEqualTo (painted));
    }

    // Drag alone (cross bleed 0.02 and relief drag 0.02, no melt) still melts the normals.
    struct Case { float cross, drag, melt; bool melts; };
    // One renderer serves all three cases. The melt flag has to go from true to false and back to
    // true, which shows that each compose sets it anew.
    auto melting = makeWetOil (scene);
    melting->setTensorImage (flowImage (40, 32, [] (int, int) { return false; }), 0.0f);
    // Relief drag counts only together with cross bleed, so the second case melts nothing. A melt
    // amount works without either of them.
    for (const auto& c : { Case { 0.02f, 0.02f, 0.0f, true }, Case { 0.0f, 0.02f, 0.0f, false }, Case { 0.0f, 0.0f, 0.3f, true } })
    {
        auto* renderer = melting.get();
        renderer->setCrossBleed (c.cross, 0.0f);
        renderer->reliefDrag = c.drag;
        renderer->setMeltAmount (c.melt);
        SxImageRgbaBytes canvas = painted;
        ASSERT_TRUE (composeOver (*renderer, canvas));
        EXPECT_EQ (renderer->meltedNormals(), c.melts) << c.cross << " " << c.drag << " " << c.melt;
    }

    // An empty tensor image counts as none: no flow pass runs.
    auto renderer = makeWetOil (scene);
    // The strength is 1 here, so the missing pixels alone must be what keeps the bleed from
    // running.
    renderer->setTensorImage (std::make_unique<SxImageRgbaBytes> (0, 0), 1.0f);
    SxImageRgbaBytes canvas = painted;
    ASSERT_TRUE (composeOver (*renderer, canvas));
    EXPECT_FALSE (renderer->bled());
}

TEST_F (WetOilTest, EveryObjectIsGivenBackAndSettersTakeTheContext)
{
    Scene scene;
    auto stamps = scatteredStamps (scene.tiny.sheet, 12, 40, 32, 44);
    auto renderer = makeWetOil (scene);
    // Everything optional is switched on from here, so that each texture, target and program that
    // the renderer can own has a chance to show up as a leak.
    renderer->setTensorImage (flowImage (40, 32, [] (int x, int) { return x >= 20; }), 0.5f);
    renderer->setGatingImage (std::make_unique<SxImageRgbaBytes> (randomCanvas (40, 32, 45)));
    auto stripes = std::make_unique<SxImageRgbaBytes> (randomCanvas (40, 32, 46));
    renderer->setStripeImage (std::move (stripes));
    renderer->setCrossBleed (0.5f, 0.3f);
    renderer->setMeltAmount (0.4f);
    renderer->reliefDrag = 0.5f;
    renderer->paintFieldEnabled = true;
    renderer->castShadowStrength = 0.5f;
    renderer->wetness = 0.5f;

    SxImageRgbaBytes canvas (40, 32);
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, true, false, false));
    EXPECT_TRUE (renderer->hasPaintField());
    SxBounds all = SxBounds::empty();
    ASSERT_TRUE (renderer->uploadColourTexture (canvas, all));
    ASSERT_TRUE (renderer->composeLighting (canvas));
    EXPECT_TRUE (renderer->bled() && renderer->pulled() && renderer->meltedNormals());

    // A setter deletes its texture under the context it takes itself.
    const int before = getLiveBrushGlObjectCount();
    // No context is held at this point. The count must fall by exactly one, the gating texture,
    // since nothing else depends on it.
    renderer->setGatingImage (nullptr);
    EXPECT_EQ (getLiveBrushGlObjectCount(), before - 1);

    // releaseGl keeps the stripe texture and the paint field (a framebuffer and its texture).
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, false, true, false));
    // The three are the stripe texture plus the framebuffer and texture of the paint field. The
    // gating texture would have been a fourth, but it was removed above.
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart + 3);
    // This call frees also what the release after rendering keeps, so the count must return to its
    // starting value while the renderer still exists.
    renderer->releaseGlObjects();
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
    // Drawing again after a full release must rebuild whatever is needed. The renderer is then
    // destroyed with its objects alive, so the destructor has to free them.
    ASSERT_TRUE (renderer->renderStrokes (canvas, pointersTo (stamps), true, nullptr, true, false, false));
    ASSERT_TRUE (renderer->composeLighting (canvas));
    renderer.reset();
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);

    // renderOnto: the colour pass only, then the paint field without refreshes.
    auto onto = makeWetOil (scene);
    onto->wetness = 0.5f;
    SxBounds dirty;
    ASSERT_TRUE (onto->renderOnto (canvas, pointersTo (stamps), 40, 32, true, nullptr, dirty, true, true, false));
    // One entry for each stamp: the colour pass refreshes after every dab, and a second round from
    // the paint field would make the number larger.
    EXPECT_EQ (onto->refreshes.size(), stamps.size());
    onto.reset();
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
}
