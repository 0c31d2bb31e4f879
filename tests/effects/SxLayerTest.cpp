/*
 * Exercises Layer through its public calls: saving and loading, the tool list, the sub-layer tree,
 * change flags and the render cache, compositing, addons and preset files. Tests hand sub-layers
 * and tools over as unique_ptr and keep raw pointers to inspect them, so those pointers are valid
 * only while the layer, or the unique_ptr it gave back, still owns the object. Rendering tests
 * pass a LayerRenderContext that merely points at images on the test's stack. The preset tests
 * share a fixture that points the product folder at a temporary directory and has to undo that
 * afterwards.
 */
#include "LayerTestHost.h"

#include "core/properties/SxProductFolder.h"
#include "artistic/SxBlendModes.h"

#include <sys/stat.h>

namespace
{
// Packs alpha into the lowest byte, then red, green and blue upwards: px (128, 64, 0, 128) is
// 0x80004080. The casts come before the shifts because 255 << 24 does not fit a signed int.
uint32_t px (int a, int r, int g, int b) { return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24); }

/** Counts its own destruction and runs the layer's forwarding calls it is asked. */
class CountingAddon : public AddonCallback
{
public:
    // Passing the host to the base class is what registers the addon, so a test need not store the
    // pointer. The counter and the vector are held by reference and must outlive the addon, whose
    // destructor still writes to the counter.
    CountingAddon (Layer* host, int& destroyedCounter, std::vector<int>& order, int id)
        : AddonCallback (host), destroyed (destroyedCounter), calls (order), number (id) {}
    ~CountingAddon() override { ++destroyed; }

    void controlChanged (juce::Component*) override {}
    void createTools (Layer*) override {}
    void loadFromPropertySet (const SxPropertySet&, const LayerSaveOptions*) override { calls.push_back (number); }
    // The number is part of the key, so two addons on one layer write separate entries, such as
    // addon1 and addon2.
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions*) override { setPropertyInt (set, "addon" + juce::String (number), number); }
    void sourceImageChanged (SxImageRgbaBytes*, bool) override {}
    void releaseUI() override {}
    void beginFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void endFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}

    int& destroyed;
    std::vector<int>& calls;
    int number;
};

std::unique_ptr<SxTool> makeTool (const char* name) { return std::make_unique<SxTool> (name, juce::Image(), juce::Image(), juce::Image()); }

// The context borrows the image, so it must not outlive it. Both inputs start as the same picture;
// a test that needs them to differ replaces one pointer afterwards.
LayerRenderContext contextOver (SxImageRgbaBytes& below)
{
    LayerRenderContext ctx;
    ctx.compositeImage = &below;
    ctx.baseImage = &below;
    return ctx;
}
} // namespace

//==============================================================================
TEST (Layer, SavesAndLoadsItsKeysWithDefaults)
{
    Layer layer;
    EXPECT_EQ (layer.getLayerName(), "Layer");
    layer.visible = false;
    layer.layerOpacity = 0.25f;
    layer.compositeMode = 7;
    layer.layerName = "Mine";
    SxPropertySet saved;
    layer.saveToPropertySet (saved, nullptr);
    // Booleans are stored as the text "0" or "1", which is why the cases below can feed raw
    // strings.
    EXPECT_EQ (saved.getValue ("visible"), "0");

    Layer loaded;
    loaded.loadFromPropertySet (saved, nullptr);
    EXPECT_FALSE (loaded.isVisible());
    EXPECT_FLOAT_EQ (loaded.layerOpacity, 0.25f);
    EXPECT_EQ (loaded.compositeMode, 7);
    EXPECT_EQ (loaded.getLayerName(), "Mine");
    // Loading has to leave the layer stale, since an output rendered before the load would not
    // match the new values.
    EXPECT_TRUE (loaded.needsRendering());

    struct Case
    {
        const char* key;
        const char* value;
        float opacity;
        int mode;
        bool visible;
    };
    // Each row sets a single key, so the other two columns also check the defaults: opacity 1,
    // mode 0, visible. Opacity is clamped to 0..1, so 7.5 becomes 1 and -2 becomes 0, while "nan"
    // falls back to the default 1 and not to a limit.
    const Case cases[] = {
        { "unrelated", "1", 1.0f, 0, true }, // every key missing: defaults
        { "layerOpacity", "nan", 1.0f, 0, true },
        { "layerOpacity", "7.5", 1.0f, 0, true },
        { "layerOpacity", "-2", 0.0f, 0, true },
        { "visible", "2", 1.0f, 0, true }, // any non-zero value is visible
        { "compositeMode", "10", 1.0f, 10, true },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        set.setValue (c.key, c.value);
        Layer l;
        l.loadFromPropertySet (set, nullptr);
        EXPECT_FLOAT_EQ (l.layerOpacity, c.opacity) << c.key << "=" << c.value;
        EXPECT_EQ (l.compositeMode, c.mode) << c.key;
        EXPECT_EQ (l.isVisible(), c.visible) << c.key;
    }
}

TEST (Layer, ToolsListAndCurrentTool)
{
    // The host is never handed to the layer, yet selectTool and deleteTools reach it. It is
    // declared first so that it is destroyed after the layer.
    TestLayerHost host;
    Layer layer;
    auto a = makeTool ("a");
    auto b = makeTool ("b");
    auto* aPtr = a.get();
    auto* bPtr = b.get();
    // The flag decides whether a current tool is chosen at all: with false the tool is only
    // listed, with true the head of the list becomes current.
    layer.addTool (std::move (a), false);
    EXPECT_EQ (layer.getCurrentTool(), nullptr);
    layer.addTool (std::move (b), true);
    EXPECT_EQ (layer.getCurrentTool(), aPtr); // the first of the list, not the new one

    // Removal hands ownership back to the caller, and the current tool falls to the one that is
    // left.
    auto removed = layer.removeTool (aPtr);
    EXPECT_EQ (removed.get(), aPtr);
    EXPECT_EQ (layer.getCurrentTool(), bPtr);
    // The returned owner is dropped here, so this destroys the tool and bPtr must not be used
    // afterwards.
    layer.removeTool (bPtr);
    EXPECT_EQ (layer.getCurrentTool(), nullptr);

    // Selecting goes through the application unless the tool is already selected.
    layer.selectTool (aPtr);
    // The tool is in no list at this point; it stays alive because the local variable removed owns
    // it.
    EXPECT_EQ (host.current, aPtr);
    EXPECT_TRUE (aPtr->isSelected());

    // Deleting the layer's tools clears the application's pointer first.
    layer.addTool (std::move (removed), true);
    // This frees the tool, so aPtr dangles from here on. The host must not keep it, hence the
    // check for null.
    layer.deleteTools();
    EXPECT_EQ (host.current, nullptr);
}

TEST (Layer, SubLayersKeepTheirKindOrderAndRefuseCycles)
{
    Layer parent;
    std::unique_ptr<Layer> before = std::make_unique<TestSubLayer> (Layer::beforeKind);
    std::unique_ptr<Layer> after = std::make_unique<TestSubLayer> (Layer::afterKind);
    auto* beforePtr = before.get();
    auto* afterPtr = after.get();
    // The owner is passed without std::move but is given up to the parent all the same, which is
    // why the raw pointers are taken beforehand.
    ASSERT_TRUE (parent.addSubLayer (before));
    ASSERT_TRUE (parent.addSubLayer (after));

    std::unique_ptr<Layer> secondAfter = std::make_unique<TestSubLayer> (Layer::afterKind);
    auto* secondAfterPtr = secondAfter.get();
    // BEFORE layers come ahead of AFTER layers whatever index is asked for. Index -1 is therefore
    // limited to the start of the AFTER group, giving before, secondAfter, after.
    parent.insertSubLayer (secondAfter, -1);
    EXPECT_EQ (parent.getSubLayers()[1].get(), secondAfterPtr);

    std::unique_ptr<Layer> secondBefore = std::make_unique<TestSubLayer> (Layer::beforeKind);
    auto* secondBeforePtr = secondBefore.get();
    // Index 1000 is limited to the end of the BEFORE group in the same way, giving before,
    // secondBefore, secondAfter, after. That puts the first AFTER layer added at index 3.
    parent.insertSubLayer (secondBefore, 1000);
    EXPECT_EQ (parent.getSubLayers()[1].get(), secondBeforePtr);
    EXPECT_EQ (parent.getSubLayers()[0].get(), beforePtr);
    EXPECT_EQ (parent.getSubLayers()[3].get(), afterPtr);
    EXPECT_EQ (beforePtr->getParentLayer(), &parent);

    // Into itself or its own descendant: nothing changes.
    beforePtr->moveSubLayer (beforePtr, 0);
    EXPECT_EQ (beforePtr->getParentLayer(), &parent);
    // Accepting this would make parent and child own each other, and neither would ever be freed.
    beforePtr->moveSubLayer (&parent, 0);
    EXPECT_EQ (parent.getParentLayer(), nullptr);

    // Removal returns the owner and clears the parent link, so the detached layer holds no pointer
    // to a parent that may die before it.
    auto taken = parent.removeSubLayer (afterPtr);
    EXPECT_EQ (taken.get(), afterPtr);
    EXPECT_EQ (afterPtr->getParentLayer(), nullptr);
    EXPECT_EQ (parent.getSubLayers().size(), 3u);
    EXPECT_TRUE (parent.acceptsSubLayer (beforePtr) == parent.acceptsBeforeSubLayers());
    EXPECT_FALSE (parent.acceptsSubLayer (nullptr));
}

TEST (Layer, ChangeFlagsFollowKindsAndAncestors)
{
    Layer grandparent;
    std::unique_ptr<Layer> parentOwned = std::make_unique<TestSubLayer> (Layer::beforeKind);
    auto* parent = parentOwned.get();
    grandparent.addSubLayer (parentOwned);
    std::unique_ptr<Layer> childOwned = std::make_unique<TestSubLayer> (Layer::beforeKind);
    auto* child = childOwned.get();
    parent->addSubLayer (childOwned);
    std::unique_ptr<Layer> afterOwned = std::make_unique<TestSubLayer> (Layer::afterKind);
    auto* after = afterOwned.get();
    grandparent.addSubLayer (afterOwned);

    // Clears the whole BEFORE chain first, so that a flag seen later comes from the marks that
    // follow.
    grandparent.markChanged (false);
    // A mark on one sub-layer must not spread sideways to its sibling branch.
    after->markChanged (true);
    EXPECT_FALSE (parent->needsRendering());
    grandparent.markChanged (false);
    EXPECT_FALSE (child->needsRendering()); // BEFORE sub-layers follow
    EXPECT_TRUE (after->needsRendering()); // AFTER ones do not

    // The mark has to climb both levels, child to parent to grandparent, or an ancestor would go
    // on serving a cached picture made without the change.
    child->markChanged (true);
    EXPECT_TRUE (parent->needsRendering());
    EXPECT_TRUE (grandparent.needsRendering());
}

TEST (Layer, RenderedImageIsCachedUntilAChangeOrANewSize)
{
    TestEffectLayer layer;
    SxImageRgbaBytes below (4, 3);
    below.fill (px (255, 10, 20, 30));
    auto ctx = contextOver (below);

    auto* first = layer.getRenderedImage (ctx);
    auto* second = layer.getRenderedImage (ctx);
    EXPECT_EQ (layer.renders, 1);
    EXPECT_EQ (first, second);
    // Red lies in the second byte, so one step of red is 0x100 in the packed value: 10 becomes 11
    // and the other channels stay.
    EXPECT_EQ (first->getPixel (0, 0), px (255, 11, 20, 30));

    // Only the composite input changes, from 4 x 3 to 5 x 3, and nothing calls markChanged. The
    // size difference alone has to cause the second render.
    SxImageRgbaBytes bigger (5, 3);
    ctx.compositeImage = &bigger;
    layer.getRenderedImage (ctx);
    EXPECT_EQ (layer.renders, 2);

    // Without an input the layer renders nothing.
    TestEffectLayer empty;
    EXPECT_EQ (empty.getRenderedImage (LayerRenderContext()), nullptr);
}

TEST (Layer, CancelledRenderKeepsThePreviousOutputAndStaysStale)
{
    TestEffectLayer layer;
    SxImageRgbaBytes below (2, 2);
    auto ctx = contextOver (below);
    auto* done = layer.getRenderedImage (ctx);
    // Copied by value, because the output image could be rewritten in place and the pointer alone
    // would not reveal it.
    const uint32_t donePixel = done->pixels[0];

    std::atomic<bool> cancel { false };
    ctx.hostCancelFlag = &cancel;
    // The context reads the same flag that the test layer is given, so the cancellation arrives in
    // the middle of a render and not before it starts.
    layer.cancelDuringRender = &cancel;
    layer.addend = 0x300;
    // Without this mark the cached output would be returned and no render would run to be
    // cancelled.
    layer.markChanged (true);
    EXPECT_EQ (layer.getRenderedImage (ctx), nullptr);
    EXPECT_TRUE (layer.needsRendering());
    EXPECT_EQ (layer.getOutputImage(), done);
    EXPECT_EQ (done->pixels[0], donePixel);
}

TEST (Layer, PreparedSourceWithBeforeSubLayers)
{
    Layer layer;
    std::unique_ptr<Layer> subOwned = std::make_unique<TestSubLayer> (Layer::beforeKind);
    auto* sub = static_cast<TestSubLayer*> (subOwned.get());
    layer.addSubLayer (subOwned);
    SxImageRgbaBytes base (3, 3);
    auto ctx = contextOver (base);

    sub->setVisible (false);
    // With no visible BEFORE sub-layer the base image itself is returned, not a copy, so callers
    // must not treat the result as theirs to change.
    EXPECT_EQ (layer.getPreparedSource (ctx), &base);
    EXPECT_EQ (layer.getPreparedSource (ctx), &base);

    // Nothing else marks the layer, so setVisible by itself has to invalidate the prepared source.
    sub->setVisible (true);
    auto* prepared = layer.getPreparedSource (ctx);
    EXPECT_NE (prepared, &base);
    // 0xff0000ff is opaque blue in this packing. The sub-layer draws into a separate image, as the
    // untouched base pixel checked below confirms.
    EXPECT_EQ (prepared->getPixel (1, 1), 0xff0000ffu);
    EXPECT_EQ (layer.getPreparedSource (ctx), prepared);
    EXPECT_EQ (sub->beforeRenders, 1);
    EXPECT_EQ (base.getPixel (1, 1), 0u);
}

TEST (Layer, CopyForAfterSubLayersUnpremultipliesAndClips)
{
    Layer layer;
    SxImageRgbaBytes input (3, 1);
    // The three pixels cover partial alpha, zero alpha, which must not be divided by, and full
    // alpha, where dividing changes nothing.
    input.pixels[0] = px (128, 64, 0, 128);
    input.pixels[1] = px (0, 64, 0, 0);
    input.pixels[2] = px (255, 64, 0, 0);
    EXPECT_EQ (layer.copyForAfterSubLayers (&input, { 0, 0, 2, 0 }, true), nullptr); // no AFTER sub-layer

    std::unique_ptr<Layer> after = std::make_unique<TestSubLayer> (Layer::afterKind);
    layer.addSubLayer (after);
    // The area reaches past every side of the 3 x 1 image and has to be clipped before pixels are
    // read.
    auto* copy = layer.copyForAfterSubLayers (&input, { -10, -5, 90, 40 }, true);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->pixels[0], px (128, 127, 0, 255)); // 64 x 255 / 128 = 127, 128 x 255 / 128 = 255
    EXPECT_EQ (copy->pixels[1], input.pixels[1]);
    EXPECT_EQ (copy->pixels[2], input.pixels[2]);
    EXPECT_EQ (layer.copyForAfterSubLayers (nullptr, { 0, 0, 1, 1 }, true), nullptr);
}

TEST (Layer, FullSizeModeForwardsOnce)
{
    Layer layer;
    std::unique_ptr<Layer> subOwned = std::make_unique<TestSubLayer>();
    auto* sub = static_cast<TestSubLayer*> (subOwned.get());
    layer.addSubLayer (subOwned);
    layer.enterFullSizeMode (nullptr, nullptr);
    // A second enter is ignored and not counted: the sub-layer sees one begin, and the single
    // leave below ends the mode.
    layer.enterFullSizeMode (nullptr, nullptr);
    EXPECT_EQ (sub->fullSizeBegins, 1);
    EXPECT_TRUE (sub->fullSizeMode);
    layer.leaveFullSizeMode (nullptr, nullptr);
    EXPECT_FALSE (sub->fullSizeMode);
    layer.forwardToSubLayers (nullptr, nullptr);
    EXPECT_EQ (sub->notifications, 1);
}

TEST (Layer, AddonsRegisterInOrderAndDieWithTheLayer)
{
    int destroyed = 0;
    std::vector<int> order;
    auto layer = std::make_unique<Layer>();
    auto* first = new CountingAddon (layer.get(), destroyed, order, 1);
    // The pointer is dropped on purpose, since the layer owns its addons and deletes them.
    new CountingAddon (layer.get(), destroyed, order, 2);
    ASSERT_EQ (layer->getAddons().size(), 2u);

    layer->loadFromPropertySet (SxPropertySet(), nullptr);
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));

    // Deleting an addon directly must also unregister it, or the layer would delete it again on
    // reset. The final count of 2 is one from here and one from the reset.
    delete first;
    ASSERT_EQ (layer->getAddons().size(), 1u);
    EXPECT_EQ (static_cast<CountingAddon*> (layer->getAddons()[0])->number, 2);

    layer.reset();
    EXPECT_EQ (destroyed, 2);
}

TEST (Layer, CopyOfAnInstanceSavesTheSameSet)
{
    TestEffectLayer source;
    source.addend = 0x500;
    source.layerName = "copied";
    source.compositeMode = 4;
    std::unique_ptr<Layer> subOwned = std::make_unique<TestSubLayer> (Layer::afterKind);
    subOwned->layerName = "sub";
    source.addSubLayer (subOwned);

    // createInstance makes a fresh layer and copyFrom fills it. Comparing the saved sets covers
    // whatever the layer writes, not just the fields set above.
    auto copy = source.createInstance();
    copy->copyFrom (&source);
    SxPropertySet a, b;
    source.saveToPropertySet (a, nullptr);
    copy->saveToPropertySet (b, nullptr);
    EXPECT_EQ (a.getAllProperties(), b.getAllProperties());
    ASSERT_EQ (copy->getSubLayers().size(), 1u);
    EXPECT_EQ (copy->getSubLayers()[0]->getSubLayerKind(), (int) Layer::afterKind);
    EXPECT_EQ (copy->getSubLayers()[0]->layerName, "sub");
}

TEST (Layer, CompositeOntoAppliesTheModeOverTheArea)
{
    Layer layer;
    SxImageRgbaBytes below (3, 2), layerImage (3, 2), dst (3, 2);
    below.fill (px (255, 100, 100, 100));
    layerImage.fill (px (255, 200, 200, 200));
    auto ctx = contextOver (below);

    struct Case
    {
        int mode;
        uint32_t expected;
    };
    const Case cases[] = {
        { 0, px (255, 200, 200, 200) },
        { 7, px (255, 156, 156, 156) },
        { 10, px (255, 228, 228, 228) }, // Vivid Light blends: dodge by 144
        { 12, px (255, 100, 100, 100) }, // no such mode: the picture below
        { -1, px (255, 100, 100, 100) },
    };

    for (const auto& c : cases)
    {
        layer.compositeMode = c.mode;
        // Clearing to 0 keeps a mode that writes nothing from passing on the previous case's
        // pixels. It also separates "shows the picture below" (100) from "left untouched" (0).
        dst.clear();
        layer.compositeOnto (ctx, &layerImage, &dst); // empty area: the whole image

        for (int i = 0; i < 6; ++i)
            ASSERT_EQ (dst.pixels[i], c.expected) << "mode " << c.mode;
    }

    // An area limits the copy and the area modes; a smaller layer image is never overrun.
    layer.compositeMode = 0;
    dst.clear();
    // The edges are inclusive, so this is column 1 in rows 0 and 1: pixel (0, 0) stays clear and
    // (1, 1) is written.
    ctx.area = { 1, 0, 1, 1 };
    layer.compositeOnto (ctx, &layerImage, &dst);
    EXPECT_EQ (dst.getPixel (0, 0), 0u);
    EXPECT_EQ (dst.getPixel (1, 1), px (255, 200, 200, 200));

    SxImageRgbaBytes small (1, 1);
    small.fill (px (255, 1, 2, 3));
    // An empty area means the whole image, which here has to shrink to the 1 x 1 layer image
    // although dst is 3 x 2.
    ctx.area = SxBounds::empty();
    layer.compositeOnto (ctx, &small, &dst);
    EXPECT_EQ (dst.getPixel (0, 0), px (255, 1, 2, 3));
    // A null layer image must simply return; reaching the end of the test is the check.
    layer.compositeOnto (ctx, nullptr, &dst);
}

TEST (Layer, RenderRequestsGoToTheApplication)
{
    TestLayerHost host;
    Layer layer;
    // With neither a source image nor a callback there is no size to ask for, so no region is
    // requested.
    layer.renderAll (false);
    EXPECT_TRUE (host.regions.empty());

    SxImageRgbaBytes source (8, 6);
    host.sourceImage = &source;
    layer.setLayerCallback (&host);
    layer.renderAll (false);
    ASSERT_EQ (host.regions.size(), 1u);
    // Bounds hold the last column and row, not the size, so 8 x 6 gives 7 and 5.
    EXPECT_EQ (host.regions[0], (SxBounds { 0, 0, 7, 5 }));

    layer.saveUndoState();
    EXPECT_EQ (host.undoStates, 1);
}

//==============================================================================
class LayerPresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the directory still has to be created.
        folder = juce::File::createTempFile ("layerpresets");
        folder.createDirectory();
        setProductFolder (folder);
    }

    void TearDown() override
    {
        // The product folder is not tied to any layer, so it is reset here; otherwise later tests
        // would be pointed at a deleted directory.
        setProductFolder (juce::File());
        // Restores write permission before deleting, because entries cannot be removed from a
        // read-only directory. In tests that never made this folder the call just fails, without
        // effect.
        chmod (folder.getChildFile ("EffectPresets").getChildFile ("Test").getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }

    juce::File folder;
};

TEST_F (LayerPresetFiles, InstallWritesWholeFilesAndKeepsTheOldOneOnFailure)
{
    TestEffectLayer layer;
    const char first[] = "first preset";
    // Empty braces select the layer's own preset folder, "Test", while "Other" further down names
    // a different one. The size includes the terminating zero, so 13 bytes are written.
    ASSERT_TRUE (layer.installPresetFile ("a.preset", first, sizeof (first), {}));
    const auto file = folder.getChildFile ("EffectPresets").getChildFile ("Test").getChildFile ("a.preset");
    juce::MemoryBlock once;
    file.loadFileAsData (once);
    ASSERT_TRUE (layer.installPresetFile ("a.preset", first, sizeof (first), {}));
    juce::MemoryBlock twice;
    file.loadFileAsData (twice);
    EXPECT_EQ (once, twice);
    EXPECT_EQ (once.getSize(), sizeof (first));

    // A name that would climb out of the preset folder is refused, and so is an empty one.
    EXPECT_FALSE (layer.installPresetFile ("../escape", first, sizeof (first), {}));
    EXPECT_FALSE (layer.installPresetFile ("", first, sizeof (first), {}));
    EXPECT_TRUE (layer.installPresetFile ("b.preset", "x", 1, "Other"));
    EXPECT_TRUE (folder.getChildFile ("EffectPresets").getChildFile ("Other").getChildFile ("b.preset").existsAsFile());

    // Root ignores permission bits, so the read-only directory would not make the install fail.
    if (geteuid() != 0)
    {
        // Blocks creating or renaming entries but leaves the existing file itself writable.
        // Writing straight into a.preset would still succeed, so the expected failure depends on
        // the new content going through a new directory entry.
        chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0555);
        const char second[] = "second";
        EXPECT_FALSE (layer.installPresetFile ("a.preset", second, sizeof (second), {}));
        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (after, once);
    }
}

TEST_F (LayerPresetFiles, PresetsCountOnlyVisibleFiles)
{
    TestEffectLayer layer;
    // One visible file is not enough. The answer is false with no folder, still false with .hidden
    // and one, and true once two exists as well.
    EXPECT_FALSE (layer.hasEffectPresets());
    const auto presets = folder.getChildFile ("EffectPresets").getChildFile ("Test");
    presets.createDirectory();
    presets.getChildFile (".hidden").replaceWithText ("x");
    presets.getChildFile ("one").replaceWithText ("x");
    EXPECT_FALSE (layer.hasEffectPresets());
    presets.getChildFile ("two").replaceWithText ("x");
    EXPECT_TRUE (layer.hasEffectPresets());
}
