// The ellipse add-on: its mask against a reference written from the falloff rule, the add
// and delete rules, the stored form and the full-size mapping; then its row in the
// application window, driven by clicks.

#include "masks/addons/EllipseAddon.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/masks/MaskToolTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** The host's part: the working image the add-on measures by, and the undo steps. */
struct WorkingHost : LayerCallback
{
    explicit WorkingHost (int w, int h) : image (w, h) {}

    SxImageRgbaBytes* getSourceImage() override { return &image; }
    SxImageRgbaBytes* getOriginalImage() override { return nullptr; }
    void repaintDocument() override {}
    void saveUndoState() override { ++undoSteps; }
    void setCurrentTool (SxTool*) override {}

    SxImageRgbaBytes image;
    int undoSteps = 0;
};

/** A layer with the add-on (the layer owns it) and a working image of w x h. */
struct AddonFixture
{
    AddonFixture (int w, int h) : host (w, h)
    {
        layer.setLayerCallback (&host);
        addon = new EllipseAddon (&layer);
    }

    /** Renders into a fresh mask of the given size. */
    SxImageAlphaByte& render (int w, int h)
    {
        composite = std::make_unique<SxImageRgbaBytes> (w, h);
        LayerRenderContext ctx;
        ctx.compositeImage = composite.get();
        addon->render (ctx);
        return *addon->getMask();
    }

    WorkingHost host;
    Layer layer;
    EllipseAddon* addon = nullptr;
    std::unique_ptr<SxImageRgbaBytes> composite;
};

/** The falloff rule for one ellipse at a pixel, without the dither (0..255, float):
    radii enlarged 1.2 times, t from the inner fraction to the rim, smoothstep. */
double referenceLevel (const SxEllipse& e, int x, int y, bool invert)
{
    const double dx = x - e.center.x, dy = y - e.center.y;
    const double c = std::cos (e.angle), s = std::sin (e.angle);
    const double ux = (dx * c + dy * s) / ((double) e.radii.x * 1.2), uy = (dy * c - dx * s) / ((double) e.radii.y * 1.2);
    const double d = std::sqrt (ux * ux + uy * uy);
    const double inner = (double) (float) e.inner;
    const double t = juce::jlimit (0.0, 1.0, (d - inner) / (1.0 - inner));
    const double v = t * t * (3.0 - 2.0 * t);
    return 255.0 * (invert ? 1.0 - v : v);
}

/** Every byte within the dither (up to 1.5 levels, truncated) of the reference. */
void expectMatchesReference (const SxImageAlphaByte& mask, const std::vector<SxEllipse>& list, bool invert)
{
    int misses = 0;

    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
        {
            // The screen union of the rule, each term at its lowest and highest dithered value.
            double low = 0.0, high = 0.0;

            for (const auto& e : list)
            {
                const double level = referenceLevel (e, x, y, invert);
                const int lo = juce::jlimit (0, 255, (int) std::floor (level - 1.5)), hi = juce::jlimit (0, 255, (int) (level + 1.5));
                low = list.size() == 1 ? lo : low + std::floor ((255.0 - low) * lo / 255.0);
                high = list.size() == 1 ? hi : high + std::ceil ((255.0 - high) * hi / 255.0);
            }

            const int byte = mask.getPixel (x, y);

            if (byte < (int) low - 1 || byte > (int) high + 1)
                ++misses;
        }

    EXPECT_EQ (misses, 0);
}
} // namespace

TEST (EllipseAddon, NoEllipsesGiveAMaskOfZeroAtTheCompositesSize)
{
    AddonFixture f (120, 90);
    auto& mask = f.render (60, 45);
    EXPECT_EQ (mask.width, 60);
    EXPECT_EQ (mask.height, 45);

    for (int i = 0; i < 60 * 45; ++i)
        ASSERT_EQ (mask.pixels[i], 0);

    // The same after a render with ellipses (the mask's buffer is reused at one size).
    f.addon->ellipses = { makeEllipse (30.0f, 20.0f, 10.0f, 10.0f), makeEllipse (10.0f, 10.0f, 5.0f, 5.0f) };
    f.addon->handOverToRender();
    EXPECT_GE (f.render (60, 45).getPixel (59, 44), 253);
    f.addon->ellipses.clear();
    f.addon->handOverToRender();
    auto& again = f.render (60, 45);

    for (int i = 0; i < 60 * 45; ++i)
        ASSERT_EQ (again.pixels[i], 0);
}

TEST (EllipseAddon, OneEllipseIsZeroAtItsCoreAndFullBeyondOnePointTwoTimesItsRadii)
{
    for (const bool invert : { false, true })
    {
        SCOPED_TRACE (invert ? "inverted" : "plain");
        AddonFixture f (200, 160);
        f.addon->ellipses = { makeEllipse (100.0f, 80.0f, 50.0f, 30.0f, 0.3) };
        f.addon->setInvert (invert);
        auto& mask = f.render (200, 160);

        // The dither adds -1.5 to 1.5 levels before truncation: 0 gives 0 or 1, 255 gives 253 to 255.
        const int core = mask.getPixel (100, 80);

        if (invert)
            EXPECT_GE (core, 253);
        else
            EXPECT_LE (core, 1);

        // Points on the enlarged rim's outside (1.25 x the radii along the turned axes).
        for (double t = 0.0; t < 6.28; t += 0.5)
        {
            const double ux = 1.25 * 60.0 * std::cos (t), uy = 1.25 * 36.0 * std::sin (t);
            const int x = (int) std::lround (100.0 + ux * std::cos (0.3) - uy * std::sin (0.3));
            const int y = (int) std::lround (80.0 + ux * std::sin (0.3) + uy * std::cos (0.3));
            const int b = mask.getPixel (x, y);

            if (invert)
                EXPECT_LE (b, 1) << x << ", " << y;
            else
                EXPECT_GE (b, 253) << x << ", " << y;
        }

        expectMatchesReference (mask, f.addon->ellipses, invert);
    }
}

TEST (EllipseAddon, SeveralEllipsesAreScreenedTogether)
{
    AddonFixture f (200, 100);
    f.addon->ellipses = { makeEllipse (50.0f, 50.0f, 30.0f, 30.0f), makeEllipse (150.0f, 50.0f, 20.0f, 30.0f, 0.5, false) };
    f.addon->handOverToRender();
    expectMatchesReference (f.render (200, 100), f.addon->ellipses, false);

    // Each core lies outside the other ellipse, so the union stays full there.
    EXPECT_GE (f.addon->getMask()->getPixel (50, 50), 253);
    EXPECT_GE (f.addon->getMask()->getPixel (150, 50), 253);

    // Inverted, both cores are full and the space between them empty.
    f.addon->setInvert (true);
    auto& inverted = f.render (200, 100);
    EXPECT_GE (inverted.getPixel (50, 50), 253);
    EXPECT_GE (inverted.getPixel (150, 50), 253);
    EXPECT_LE (inverted.getPixel (100, 5), 1);
    expectMatchesReference (inverted, f.addon->ellipses, true);

    // renderInto unites onto what the target holds; one ellipse overwrites it.
    SxImageAlphaByte target (200, 100);
    std::fill (target.pixels, target.pixels + 200 * 100, (uint8_t) 255);
    f.addon->renderInto (target);
    EXPECT_EQ (target.getPixel (100, 5), 255);
    f.addon->ellipses.resize (1);
    f.addon->renderInto (target);
    EXPECT_GE (target.getPixel (50, 50), 253);
    EXPECT_LE (target.getPixel (199, 0), 1);
}

TEST (EllipseAddon, TheRenderReadsTheLastPreparedCopyAndAFullSizeRenderItsOwnMapping)
{
    AddonFixture f (100, 80);
    f.addon->ellipses = { makeEllipse (50.0f, 40.0f, 10.0f, 10.0f) };
    f.addon->handOverToRender();

    // An edit not yet handed over is not seen by the render.
    f.addon->ellipses[0].center = { 10.0f, 10.0f, 1.0f };
    EXPECT_LE (f.render (100, 80).getPixel (50, 40), 1);

    f.addon->handOverToRender();
    EXPECT_LE (f.render (100, 80).getPixel (10, 10), 1);

    // Full size 400 x 320: the copy is mapped there, the edited list stays in working pixels.
    SxImageRgbaBytes full (400, 320);
    f.addon->beginFullSizeRender (&f.host.image, &full);
    auto& big = f.render (400, 320);
    EXPECT_LE (big.getPixel (40, 40), 1);
    EXPECT_GE (big.getPixel (40 + 56, 40), 253); // beyond 1.2 x 40
    EXPECT_EQ (f.addon->ellipses[0].center, (SxStrokePoint { 10.0f, 10.0f, 1.0f }));
    f.addon->endFullSizeRender (&f.host.image, &full);
    EXPECT_LE (f.render (100, 80).getPixel (10, 10), 1);

    f.addon->enabled = false;
    f.addon->handOverToRender();
    auto* before = f.addon->getMask();
    LayerRenderContext ctx;
    ctx.compositeImage = f.composite.get();
    f.addon->render (ctx);
    EXPECT_EQ (f.addon->getMask(), before); // disabled: the last mask stays
}

TEST (EllipseAddon, RendersOnAWorkerWhileTheListIsEdited)
{
    // The render reads the handed-over copy only: editing the list and handing it over
    // meanwhile is safe (ThreadSanitizer checks this test).
    AddonFixture f (200, 100);
    f.addon->ellipses = { makeEllipse (50.0f, 50.0f, 20.0f, 20.0f) };
    f.addon->handOverToRender();
    SxImageRgbaBytes composite (200, 100);
    std::atomic<bool> stop { false };
    std::atomic<int> renders { 0 };

    std::thread worker ([&]
    {
        LayerRenderContext ctx;
        ctx.compositeImage = &composite;

        while (! stop.load())
        {
            f.addon->render (ctx);
            ++renders;
        }
    });

    for (int i = 0; i < 200 || renders.load() < 3; ++i)
    {
        f.addon->ellipses[0].center.x = (float) (i % 150);
        f.addon->setInvert ((i & 1) != 0);

        if (i % 50 == 0 && f.addon->ellipses.size() < 4)
            f.addon->ellipses.push_back (makeEllipse (100.0f, 50.0f, 10.0f, 10.0f, 0.0, false));

        f.addon->handOverToRender();
    }

    stop = true;
    worker.join();
    EXPECT_GE (renders.load(), 3);
}

TEST (EllipseAddon, ASaveAndLoadKeepTheShapesThroughTheThousandSpace)
{
    AddonFixture f (1101, 825);
    f.addon->ellipses = { makeEllipse (550.5f, 412.0f, 220.0f, 165.0f, 0.0734), makeEllipse (100.25f, 700.75f, 33.3f, 12.5f, -0.09, false),
                          makeEllipse (1000.0f, 10.0f, 5.0f, 400.0f, 3.0) };

    SxPropertySet set;
    f.addon->saveToPropertySet (set, nullptr);
    EXPECT_EQ (set.getValue ("numberEllipses"), "3");
    EXPECT_EQ (set.getValue ("ellipseXValue"), "500"); // 550.5 of 1101 in the thousand space
    EXPECT_TRUE (set.containsKey ("mOrientation2"));
    EXPECT_FALSE (set.containsKey ("ellipseXValue0"));
    EXPECT_FALSE (set.containsKey ("ellipseXValue3"));

    // Saving leaves the list in working pixels.
    EXPECT_EQ (f.addon->ellipses[1].center, (SxStrokePoint { 100.25f, 700.75f, 1.0f }));

    AddonFixture g (1101, 825);
    g.addon->loadFromPropertySet (set, nullptr);
    ASSERT_EQ (g.addon->ellipses.size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE ((int) i);
        const auto& a = f.addon->ellipses[i];
        const auto& b = g.addon->ellipses[i];
        // Six significant digits in the thousand space, and the angle through a float.
        EXPECT_NEAR (b.center.x, a.center.x, 1e-5 * 1101);
        EXPECT_NEAR (b.center.y, a.center.y, 1e-5 * 825);
        EXPECT_NEAR (b.radii.x, a.radii.x, 1e-5 * 1101);
        EXPECT_NEAR (b.radii.y, a.radii.y, 1e-5 * 825);
        EXPECT_NEAR (b.angle, (double) (float) a.angle, 1e-6 * std::abs (a.angle));
        EXPECT_FALSE (b.flag);
        EXPECT_EQ (b.inner, 0.0);
        EXPECT_EQ (b.center.pressure, 1.0f);
    }
}

TEST (EllipseAddon, StoredSetsAreReadSafely)
{
    AddonFixture f (500, 250);

    // One ellipse under the unsuffixed keys, in the thousand space.
    SxPropertySet one;
    setPropertyInt (one, "numberEllipses", 1);
    setPropertyFloat (one, "ellipseXValue", 500.0f);
    setPropertyFloat (one, "ellipseYValue", 200.0f);
    setPropertyFloat (one, "ellipseRadiusXValue", 100.0f);
    setPropertyFloat (one, "ellipseRadiusYValue", 400.0f);
    setPropertyFloat (one, "mOrientation", 0.25f);
    f.addon->loadFromPropertySet (one, nullptr);
    ASSERT_EQ (f.addon->ellipses.size(), 1u);
    EXPECT_EQ (f.addon->ellipses[0].center, (SxStrokePoint { 250.0f, 50.0f, 1.0f }));
    EXPECT_EQ (f.addon->ellipses[0].radii, (SxStrokePoint { 50.0f, 100.0f, 1.0f }));
    EXPECT_DOUBLE_EQ (f.addon->ellipses[0].angle, 0.25);

    // A count far beyond the keys present, a value that is not a number, a radius of 0.
    SxPropertySet damaged;
    setPropertyInt (damaged, "numberEllipses", 2000000000);
    setPropertyFloat (damaged, "ellipseXValue", 10.0f);
    setPropertyString (damaged, "ellipseYValue1", "nan");
    setPropertyFloat (damaged, "ellipseRadiusXValue2", 0.0f);
    setPropertyFloat (damaged, "ellipseXValue3", 3.0e38f); // would overflow at the working size
    f.addon->loadFromPropertySet (damaged, nullptr);
    ASSERT_LE (f.addon->ellipses.size(), (size_t) EllipseAddon::maxStoredEllipses);

    EXPECT_GE (f.addon->ellipses.size(), 3u); // ellipses 0, 2 and 4 onward load

    for (const auto& e : f.addon->ellipses)
    {
        EXPECT_TRUE (std::isfinite (e.center.x));
        EXPECT_TRUE (std::isfinite (e.center.y));
        EXPECT_GE (e.radii.x, 1.0f);
        EXPECT_GE (e.radii.y, 1.0f);
    }

    // Five stored ellipses load whole (more than the tool adds).
    SxPropertySet five;
    setPropertyInt (five, "numberEllipses", 5);

    for (int i = 0; i < 5; ++i)
        for (const char* key : { "ellipseXValue", "ellipseYValue", "ellipseRadiusXValue", "ellipseRadiusYValue", "mOrientation" })
            setPropertyFloat (five, i == 0 ? juce::String (key) : key + juce::String (i), 100.0f + (float) i);

    f.addon->loadFromPropertySet (five, nullptr);
    EXPECT_EQ (f.addon->ellipses.size(), 5u);

    // An empty list writes nothing and leaves an earlier save's keys.
    f.addon->ellipses.clear();
    SxPropertySet earlier;
    setPropertyInt (earlier, "numberEllipses", 2);
    f.addon->saveToPropertySet (earlier, nullptr);
    EXPECT_EQ (earlier.getAllProperties().size(), 1);
    SxPropertySet empty;
    f.addon->saveToPropertySet (empty, nullptr);
    EXPECT_EQ (empty.getAllProperties().size(), 0);
}

TEST (EllipseAddon, TheDefaultEllipseSitsInTheMiddleAtAFifthOfTheSize)
{
    AddonFixture f (1101, 825);

    for (int i = 0; i < 20; ++i)
    {
        const auto e = f.addon->makeDefaultEllipse();
        EXPECT_EQ (e.center, (SxStrokePoint { 550.0f, 412.0f, 1.0f }));
        EXPECT_EQ (e.radii, (SxStrokePoint { 220.0f, 165.0f, 1.0f }));
        EXPECT_GE (e.angle, -0.1);
        EXPECT_LE (e.angle, 0.1);
        EXPECT_EQ (e.inner, 0.4);
        EXPECT_TRUE (e.flag);
    }

    EXPECT_TRUE (f.addon->toggleInvert());
    EXPECT_FALSE (f.addon->toggleInvert());
}

//==============================================================================
namespace
{
/** The add-on's layer in the application window over a 300 x 200 picture (zoom 2, origin
    at view (10, 10)), its tool current and its row in a 768 x 27 strip above the view. */
class EllipseAddonWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<DocumentTestWindow> (300, 200, packedPixel (255, 60, 90, 120), 2.0f, 10.0f, 10.0f);
        layer = std::make_unique<Layer>();
        layer->setLayerCallback (window->app);
        addon = new EllipseAddon (layer.get());
        addon->createTools (layer.get());
        tool = addon->getTool();
        ASSERT_NE (tool, nullptr);

        strip = std::make_unique<SxComponent> ("strip");
        window->addAndMakeVisible (*strip);
        strip->setBounds (0, window->getHeight() - 27, 768, 27);
        strip->addAndMakeVisible (*tool->toolUIComponent);
        tool->toolUIComponent->setBounds (strip->getLocalBounds());
        pumpMessages();
    }

    void TearDown() override
    {
        window->app->setCurrentTool ((SxTool*) nullptr);
        strip->removeAllChildren();
        layer.reset();
        strip.reset();
        window.reset();
    }

    void click (juce::Component& c)
    {
        window->clickAt (window->positionOf (c, c.getLocalBounds().getCentre()));
        pumpMessages();
    }

    juce::Component& child (const juce::String& name)
    {
        for (auto* c : tool->toolUIComponent->getChildren())
            if (c->getName() == name)
                return *c;

        throw std::runtime_error ("no child named " + name.toStdString());
    }

    std::unique_ptr<DocumentTestWindow> window;
    std::unique_ptr<Layer> layer;
    std::unique_ptr<SxComponent> strip;
    EllipseAddon* addon = nullptr;
    SxEllipseTool* tool = nullptr;
};
} // namespace

TEST_F (EllipseAddonWindowTest, TheRowAddsUpToFourDeletesToNoneAndInverts)
{
    EXPECT_EQ (tool->getName(), "ellipseTool");
    EXPECT_EQ (tool->getBounds(), juce::Rectangle<int> (115, 0, 50, 27));
    EXPECT_EQ (child ("addEllipseTool").getBounds(), juce::Rectangle<int> (52, 0, 52, 27));
    EXPECT_EQ (child ("removeEllipseTool").getBounds(), juce::Rectangle<int> (167, 0, 50, 27));
    EXPECT_EQ (child ("invertEllipseButton").getBounds(), juce::Rectangle<int> (220, 5, 65, 20));
    EXPECT_EQ (child ("applyButton").getBounds(), juce::Rectangle<int> (412, 6, 75, 18));
    EXPECT_FALSE (addon->removeButton->isEnabled());

    for (int i = 1; i <= 4; ++i)
    {
        click (*addon->addButton);
        ASSERT_EQ ((int) addon->ellipses.size(), i);
        EXPECT_TRUE (addon->ellipses.back().flag);
        EXPECT_TRUE (tool->isSelected()); // the add made the tool current
        EXPECT_TRUE (addon->removeButton->isEnabled());
    }

    EXPECT_FALSE (addon->addButton->isEnabled());
    addon->controlChanged (addon->addButton.getComponent()); // a fifth add does nothing
    EXPECT_EQ (addon->ellipses.size(), 4u);

    // The overlay shows the new ellipses over the picture.
    tool->overlayHidden = true;
    click (*addon->removeButton);
    EXPECT_FALSE (tool->overlayHidden);
    EXPECT_EQ (addon->ellipses.size(), 3u);
    EXPECT_TRUE (addon->addButton->isEnabled());
    EXPECT_TRUE (addon->ellipses.front().flag);

    for (int left = 2; left >= 0; --left)
    {
        click (*addon->removeButton);
        EXPECT_EQ ((int) addon->ellipses.size(), left);
    }

    EXPECT_FALSE (addon->removeButton->isEnabled());

    click (child ("invertEllipseButton"));
    EXPECT_TRUE (addon->invert);
    click (child ("invertEllipseButton"));
    EXPECT_FALSE (addon->invert);

    // The ellipse drawn where the add put it: the centre handle at view (10 + 2 x 150, 10 + 2 x 100).
    click (*addon->addButton);
    auto shot = window->snapshot();
    EXPECT_EQ (shot.getPixelAt (310, 210), juce::Colours::white);

    juce::Image row (juce::Image::ARGB, 768, 27, true);
    {
        juce::Graphics g (row);
        strip->paintEntireComponent (g, true);
    }
    saveTestShot (row, "ellipse-addon-row.png");
}

TEST_F (EllipseAddonWindowTest, AToolTheLayerDeletedIsForgotten)
{
    juce::ImageButton stray ("addEllipseTool");
    layer->deleteTools();
    EXPECT_EQ (addon->getTool(), nullptr);
    EXPECT_EQ (addon->addButton.getComponent(), nullptr); // the buttons went with the tool's panel
    addon->controlChanged (&stray); // no tool: nothing
    addon->sourceImageChanged (nullptr, false);
    EXPECT_TRUE (addon->ellipses.empty());

    // Built again, the add-on holds the new tool.
    addon->createTools (layer.get());
    EXPECT_NE (addon->getTool(), nullptr);
    EXPECT_EQ (layer->getTools().size(), 1u);
    addon->createTools (layer.get());
    EXPECT_EQ (layer->getTools().size(), 1u);
    addon->releaseUI();
    EXPECT_EQ (addon->addButton.getComponent(), nullptr);
    EXPECT_NE (addon->getTool(), nullptr); // the tool stays with the layer

    // An add-on that goes before its layer leaves the tool without a callback.
    auto* tool = addon->getTool();
    delete addon;
    EXPECT_EQ (tool->callback, nullptr);
    window->app->setCurrentTool (tool);
    window->clickAt (window->atView (300, 200));
    EXPECT_TRUE (layer->getAddons().empty());
}
