/*
 * Drives a LayerManager through one fixture, which registers prototypes, installs a recording host
 * and puts a 4 by 3 picture at index 0, so effects added by a test start at index 1. The tests
 * save and load stacks through property sets, render composites, edit layers, and then compare
 * pixels, render counts and needsRendering flags. Two layer types block inside render, so that an
 * edit on the test thread can meet a composite still running on a worker. Those tests need a fixed
 * order: start the worker, wait for started, edit, let the render go on, join, and only then read
 * the plain results.
 */
#include "LayerSnapshotSupport.h"
#include "LayerTestHost.h"

#include "effects/layers/SxLayerRegistry.h"
#include "tests/core/TestTimeLimit.h"

#include <chrono>
#include <functional>
#include <limits>
#include <thread>

namespace
{
// Packs alpha into the lowest byte and blue into the highest, so px (255, 10, 20, 30) is
// 0x1E140AFF. Adding 0x100 to a pixel therefore raises red by one, and 0x10000 raises green by
// one. The channels are not masked, so each must stay within 0 to 255 or it spills into its
// neighbour.
uint32_t px (int a, int r, int g, int b) { return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24); }
} // namespace

/** A prototype that hands its marker to the instances it makes (outside any namespace:
    its class name is what the registry matches). */
class MarkedLayer : public Layer
{
public:
    explicit MarkedLayer (int m = 0)
        : marker (m) {}
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<MarkedLayer> (marker); }
    int marker;
};

class LayerStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order counts: both marked prototypes have the same class name, and the registry test
        // expects the one registered first to answer for it.
        for (auto* p : { (Layer*) &effectPrototype, (Layer*) &firstMarked, (Layer*) &secondMarked })
            registerLayerPrototype (p);

        registerSubLayerPrototype (&subPrototype);
        manager.callback = &host;
        std::unique_ptr<Layer> base = std::make_unique<TestImageLayer> (4, 3, px (255, 10, 20, 30));
        // The raw pointer is taken before addLayer, which receives the owning pointer by reference
        // and takes the layer over.
        baseLayer = static_cast<TestImageLayer*> (base.get());
        manager.addLayer (base);
    }

    // The registry refers to prototypes that are members of this fixture, so they must be taken
    // out before the fixture is destroyed, or later lookups would reach dead objects.
    void TearDown() override
    {
        for (auto* p : { (Layer*) &effectPrototype, (Layer*) &firstMarked, (Layer*) &secondMarked, (Layer*) &subPrototype })
            unregisterLayerPrototype (p);
    }

    // Returns a pointer that does not own the layer; it is good only until the manager deletes
    // that layer or a load rebuilds the stack. The default addend is one red level.
    TestEffectLayer* addEffect (uint32_t addend = 0x100)
    {
        std::unique_ptr<Layer> layer = std::make_unique<TestEffectLayer>();
        auto* effect = static_cast<TestEffectLayer*> (layer.get());
        effect->addend = addend;
        manager.addLayer (layer);
        return effect;
    }

    TestLayerHost host;
    TestEffectLayer effectPrototype;
    MarkedLayer firstMarked { 1 }, secondMarked { 2 };
    TestSubLayer subPrototype;
    // Declared after the host and the prototypes, so it is destroyed before them and its layers go
    // while the callback still exists.
    LayerManager manager;
    TestImageLayer* baseLayer = nullptr;
};

//==============================================================================
TEST_F (LayerStack, RegistryMakesFreshInstancesByExactName)
{
    auto made = createLayerByClassName ("TestEffectLayer");
    ASSERT_NE (made, nullptr);
    EXPECT_NE (made.get(), (Layer*) &effectPrototype);
    EXPECT_EQ (static_cast<TestEffectLayer*> (made.get())->addend, 0x100u);
    EXPECT_EQ (createLayerByClassName ("testeffectlayer"), nullptr);
    EXPECT_EQ (createLayerByClassName ("Nothing"), nullptr);

    auto marked = createLayerByClassName ("MarkedLayer");
    ASSERT_NE (marked, nullptr);
    // Marker 1 shows that the first of two prototypes with the same name wins; a result of 2 would
    // mean that the later registration had replaced it.
    EXPECT_EQ (static_cast<MarkedLayer*> (marked.get())->marker, 1);

    EXPECT_NE (createLayerByClassName ("TestSubLayer"), nullptr); // falls back to the sub-layers
    EXPECT_NE (createSubLayerByClassName ("TestSubLayer"), nullptr);
    // The fallback runs one way: a general lookup also finds sub-layers, but a sub-layer lookup
    // does not find effects.
    EXPECT_EQ (createSubLayerByClassName ("TestEffectLayer"), nullptr);
}

TEST_F (LayerStack, PrototypesNeverEnterTheStackAndSurviveEveryTeardown)
{
    // This pointer wraps a fixture member that was never allocated on its own, so it must be
    // released before it leaves scope. The checks in between are EXPECTs, which carry on after a
    // failure and so still reach the release.
    std::unique_ptr<Layer> wrapped (&effectPrototype);
    EXPECT_FALSE (manager.addLayer (wrapped));
    EXPECT_FALSE (manager.insertLayerAt (wrapped, 0));
    EXPECT_TRUE (manager.replaceEffectLayer (wrapped, true) == nullptr);
    EXPECT_EQ (wrapped.get(), &effectPrototype);
    wrapped.release();
    EXPECT_EQ (manager.getNumLayers(), 1);

    addEffect();
    SxPropertySet state;
    const LayerSaveOptions nested { true, false, false };
    manager.saveToPropertySet (state, &nested);
    manager.loadFromPropertySet (state, &host, &nested, false); // no "ActiveUndoLayer": rebuilt
    manager.removeAllLayers (true, true);

    {
        // The second manager is destroyed at the end of this block together with its instance,
        // which must not take the shared prototype with it.
        LayerManager other;
        std::unique_ptr<Layer> instance = createLayerByClassName ("TestEffectLayer");
        other.addLayer (instance);
    }

    EXPECT_EQ (effectPrototype.getRenderedImage (LayerRenderContext()), nullptr); // still alive
    EXPECT_NE (createLayerByClassName ("TestEffectLayer"), nullptr);
}

TEST_F (LayerStack, SavesTheEffectLayersOnly)
{
    addEffect();
    SxPropertySet saved;
    manager.saveToPropertySet (saved, nullptr);
    // The count covers one effect although the stack holds two layers, while the key suffix is the
    // stack index: the effect is number 1 and the base leaves no ClassName0. The default of -5
    // cannot be mistaken for a stored count.
    EXPECT_EQ (saved.getIntValue ("LayerCount", -5), 1);
    EXPECT_EQ (saved.getValue ("ClassName1"), "TestEffectLayer");
    EXPECT_EQ (saved.getValue ("SubLayerCount1"), "0");
    EXPECT_FALSE (saved.containsKey ("ClassName0"));
    EXPECT_TRUE (saved.getXmlValue ("EffectDictionary1") != nullptr);
}

TEST_F (LayerStack, FastUndoPathReloadsOnlyTheActiveLayer)
{
    auto* one = addEffect (0x100);
    auto* two = addEffect (0x200);
    manager.selectLayer (one, true);
    SxImageRgbaBytes* firstImage = manager.renderComposite (nullptr, false);
    ASSERT_NE (firstImage, nullptr);
    auto* twoOutput = two->getOutputImage();

    SxPropertySet state;
    const LayerSaveOptions nested { true, false, false };
    // The value 0x300 exists only while the state is saved and is then set back to 0x100, so
    // finding 0x300 later proves that the load restored it.
    one->addend = 0x300;
    manager.saveToPropertySet (state, &nested);
    setPropertyInt (state, "ActiveUndoLayer", 1);
    one->addend = 0x100;
    const int loadsBefore = two->loads;
    host.renderRequests = 0;

    manager.loadFromPropertySet (state, &host, &nested, false);
    // With the active index given, both layers keep their identity. Only layer 1 is loaded again;
    // layer 2 keeps its load count and even its rendered image.
    EXPECT_EQ (manager.getLayer (1), one);
    EXPECT_EQ (manager.getLayer (2), two);
    EXPECT_EQ (one->addend, 0x300u);
    EXPECT_EQ (two->loads, loadsBefore);
    EXPECT_EQ (two->getOutputImage(), twoOutput);
    EXPECT_EQ (host.renderRequests, 1);
    EXPECT_TRUE (host.lastShowProgress);

    state.removeValue ("ActiveUndoLayer");
    manager.loadFromPropertySet (state, &host, &nested, false);
    ASSERT_EQ (manager.getNumLayers(), 3);
    // The stack was rebuilt, so the earlier pointers may no longer be used and the layer is
    // fetched again by index.
    EXPECT_EQ (static_cast<TestEffectLayer*> (manager.getLayer (1))->addend, 0x300u);
    EXPECT_TRUE (manager.getLayer (1)->isSelected()); // "SelectedLayer" 1
}

TEST_F (LayerStack, RebuildsFromTextWithSubLayersAndSelection)
{
    auto* effect = addEffect (0x700);
    std::unique_ptr<Layer> sub = std::make_unique<TestSubLayer>();
    sub->layerName = "inner";
    effect->addSubLayer (sub);
    // Selecting the inner layer rather than its parent makes the save record a sub-layer index,
    // here 0, and the restored manager must select the matching inner layer.
    manager.selectLayer (effect->getSubLayers()[0].get(), true);

    SxPropertySet saved;
    manager.saveToPropertySet (saved, nullptr);
    EXPECT_EQ (saved.getIntValue ("SelectedSubLayer"), 0);
    EXPECT_EQ (saved.getValue ("SubLayerClassName1Sub0"), "TestSubLayer");

    LayerManager restored;
    std::unique_ptr<Layer> base = std::make_unique<TestImageLayer>();
    // Saved stacks hold effects only, so the new manager needs its own base first; the saved
    // effect then lands at index 1 again.
    restored.addLayer (base);
    restored.loadFromPropertySet (saved, &host, nullptr, true);
    ASSERT_EQ (restored.getNumLayers(), 2);
    auto* loaded = restored.getLayer (1);
    EXPECT_EQ (static_cast<TestEffectLayer*> (loaded)->addend, 0x700u);
    ASSERT_EQ (loaded->getSubLayers().size(), 1u);
    EXPECT_EQ (loaded->getSubLayers()[0]->layerName, "inner");
    EXPECT_EQ (restored.getSelectedLayer(), loaded->getSubLayers()[0].get());
    EXPECT_EQ (loaded->getLayerCallback(), &host);
}

TEST_F (LayerStack, ForgedStacksLoadInBoundedTime)
{
    // The counts claim the largest int32 value while only 80 entries exist, so a loader that
    // trusted them would loop about two billion times, both over layers and over each layer's
    // sub-layers.
    SxPropertySet forged;
    setPropertyInt (forged, "LayerCount", std::numeric_limits<int32_t>::max());
    setPropertyInt (forged, "SelectedLayer", 3);

    for (int i = 1; i <= 80; ++i)
    {
        setPropertyString (forged, "ClassName" + juce::String (i), i % 3 == 0 ? "NoSuchClass" : "TestEffectLayer");
        SxPropertySet dictionary;
        dictionary.setValue ("layerOpacity", "nan");
        dictionary.setValue ("addend", "12");
        writeNestedXmlSet (dictionary, forged, "EffectDictionary" + juce::String (i));
        setPropertyInt (forged, "SubLayerCount" + juce::String (i), std::numeric_limits<int32_t>::max());
        setPropertyString (forged, "SubLayerClassName" + juce::String (i) + "Sub0", "TestSubLayer");
        writeNestedXmlSet (dictionary, forged, "SubLayerEffectDictionary" + juce::String (i) + "Sub0");
    }

    const ProcessCpuTimer cpu;
    manager.loadFromPropertySet (forged, &host, nullptr, false);
    EXPECT_LT (cpu.seconds(), 5);

    // Ten indices were read; every third names no class.
    EXPECT_EQ (manager.getNumLayers(), 1 + 7);

    // Of the indices 1 to 10, numbers 3, 6 and 9 are unknown, which leaves seven effects above the
    // base. In each of them the opacity "nan" must give 1, and the one named sub-layer must be the
    // only one made.
    for (int i = 1; i < manager.getNumLayers(); ++i)
    {
        EXPECT_FLOAT_EQ (manager.getLayer (i)->layerOpacity, 1.0f);
        EXPECT_EQ (manager.getLayer (i)->getSubLayers().size(), 1u);
    }

    // A preset without any layers counts as a success, unlike one whose count is too large.
    EXPECT_TRUE (manager.addLayersFromPreset (SxPropertySet(), &host, false));
}

TEST_F (LayerStack, PresetsRespectTheLayerLimit)
{
    auto* effect = addEffect (0x900);
    manager.selectLayer (effect, true);
    SxPropertySet preset;
    manager.savePreset (preset);
    EXPECT_EQ (preset.getIntValue ("LayerCount"), 1);
    // Preset keys count from 0, whereas a saved stack numbers its effects from 1.
    EXPECT_EQ (preset.getValue ("ClassName0"), "TestEffectLayer");

    // The base and the first effect make two layers, and nine presets bring the stack to 11, which
    // is ten effects above the base. The next preset must be refused without changing the stack.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE (manager.addLayersFromPreset (preset, &host, false)) << i;

    EXPECT_EQ (manager.getNumLayers(), 11);
    EXPECT_FALSE (manager.addLayersFromPreset (preset, &host, false));
    EXPECT_EQ (manager.getNumLayers(), 11);
    EXPECT_EQ (static_cast<TestEffectLayer*> (manager.getLayer (10))->addend, 0x900u);
    EXPECT_TRUE (manager.getLayer (10)->isSelected());

    SxPropertySet huge;
    setPropertyInt (huge, "LayerCount", std::numeric_limits<int32_t>::max());
    // Layers are removed first so that the refusal below is due to the preset's count and not to a
    // stack that is already full.
    manager.removeAllLayers (false, true);
    EXPECT_FALSE (manager.addLayersFromPreset (huge, &host, false));
}

TEST_F (LayerStack, CompositeRendersOnceAndDetachesSafely)
{
    auto detachedBase = manager.renderCompositeDetached (nullptr, false);
    ASSERT_NE (detachedBase, nullptr);
    EXPECT_NE (detachedBase.get(), &baseLayer->image); // a copy of the base picture
    EXPECT_TRUE (detachedBase->isEqualTo (baseLayer->image));

    auto* one = addEffect (0x100);
    auto* two = addEffect (0x10000);
    auto* first = manager.renderComposite (nullptr, false);
    auto* second = manager.renderComposite (nullptr, false);
    // The same pointer and a render count of one for each layer show that the second call used the
    // cached images.
    EXPECT_EQ (first, second);
    EXPECT_EQ (one->renders, 1);
    EXPECT_EQ (two->renders, 1);
    // Red goes from 10 to 11 through the first effect and green from 20 to 21 through the second.
    // Once the second is hidden, green is back at 20.
    EXPECT_EQ (first->getPixel (0, 0), px (255, 11, 21, 30));

    two->setVisible (false);
    manager.layerChanged (one, false);
    EXPECT_EQ (manager.renderComposite (nullptr, false)->getPixel (0, 0), px (255, 11, 20, 30));

    auto detached = manager.renderCompositeDetached (nullptr, false);
    ASSERT_NE (detached, nullptr);
    EXPECT_EQ (one->getOutputImage(), nullptr); // the top rendered layer gave its image up
}

TEST_F (LayerStack, CancelledCompositeReturnsNullAndKeepsCaches)
{
    auto* one = addEffect();
    auto* done = manager.renderComposite (nullptr, false);
    ASSERT_NE (done, nullptr);

    std::atomic<bool> cancel { false };
    // The layer is given the same flag that the composite watches, so the cancellation arrives in
    // the middle of its render. The old image must stay and the layer must remain marked, or the
    // next composite would take stale pixels for current ones.
    one->cancelDuringRender = &cancel;
    manager.layerChanged (one, false);
    EXPECT_EQ (manager.renderComposite (nullptr, false, &cancel), nullptr);
    EXPECT_TRUE (one->needsRendering());
    EXPECT_EQ (one->getOutputImage(), done);

    cancel = false;
    // The layer must let go of the flag, which is a local of this test, and must not cancel the
    // next composite too.
    one->cancelDuringRender = nullptr;
    EXPECT_NE (manager.renderComposite (nullptr, false, &cancel), nullptr);
}

TEST_F (LayerStack, StackOperationsAndSelection)
{
    EXPECT_EQ (manager.getSelectedLayerIndex(), 0);
    auto* one = addEffect();
    std::unique_ptr<Layer> top = std::make_unique<TestEffectLayer>();
    auto* topPtr = top.get();
    ASSERT_TRUE (manager.insertLayerAt (top, 99)); // past the top appends
    EXPECT_EQ (manager.getLayer (2), topPtr);

    std::unique_ptr<Layer> middle = std::make_unique<TestEffectLayer>();
    auto* middlePtr = middle.get();
    manager.selectLayer (one, true);
    manager.insertLayerAfterSelected (middle);
    // With the selection at 1, the new layer takes index 2 and pushes the former top to 3; the
    // selection itself does not move.
    EXPECT_EQ (manager.getLayer (2), middlePtr);
    EXPECT_EQ (manager.getSelectedLayerIndex(), 1);
    EXPECT_EQ (manager.findLayer (nullptr), 0);
    // A layer that is not in the stack gives the layer count, one past the last index, while null
    // gives 0; a caller must compare with the count before using the result.
    EXPECT_EQ (manager.findLayer (&effectPrototype), manager.getNumLayers());

    // Deleting the base marks every dependent layer above changed.
    manager.renderComposite (nullptr, false);
    topPtr->dependsOnLayersBelow = false;
    // The composite just rendered cleared the flags, so those set now come from this deletion. It
    // also frees the base, so baseLayer must not be used after it.
    manager.deleteLayer (baseLayer);
    EXPECT_TRUE (one->needsRendering());
    EXPECT_TRUE (middlePtr->needsRendering());
    EXPECT_FALSE (topPtr->needsRendering());

    auto handedBack = manager.detachLayer (middlePtr);
    EXPECT_EQ (handedBack.get(), middlePtr);
    EXPECT_EQ (handedBack->getLayerManager(), nullptr);
    auto rest = manager.removeAllLayers (true, false);
    // The base was deleted and the middle layer detached, so two effects are left, and the
    // returned list now owns them.
    EXPECT_EQ (rest.size(), 2u);
    EXPECT_EQ (manager.getNumLayers(), 0);
    EXPECT_EQ (manager.renderComposite (nullptr, false), nullptr); // an empty stack renders nothing
}

TEST_F (LayerStack, EditsReachTheHostThroughNotify)
{
    auto* one = addEffect();
    manager.renderComposite (nullptr, false);
    host.renderRequests = 0;
    one->notifyChanged (nullptr);
    EXPECT_TRUE (one->needsRendering());
    EXPECT_EQ (host.renderRequests, 1);
    EXPECT_TRUE (host.lastAreaWasNull);

    const SxBounds area { 0, 0, 1, 1 };
    one->notifyChanged (&area);
    EXPECT_EQ (host.renderRequests, 2);
    EXPECT_FALSE (host.lastAreaWasNull);

    EXPECT_TRUE (manager.randomizeSelectedLayer() == false); // nothing selected
    manager.selectLayer (one, true);
    EXPECT_TRUE (manager.randomizeSelectedLayer());
}

/** An effect whose render waits until its composite is cancelled (two seconds at most). */
class WaitingEffectLayer : public TestEffectLayer
{
public:
    // Calls the Layer base directly and skips TestEffectLayer's own rendering, since only the
    // timing matters here. The deadline is set once and shared by both waits.
    void render (const LayerRenderContext& ctx) override
    {
        Layer::render (ctx);
        started = true;
        // Each wait gives up long after any machine would have ended it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        const auto waitFor = [deadline] (const std::function<bool()>& condition)
        {
            while (! condition() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            // The condition is read once more after the loop, so the result tells whether it was
            // met or the time ran out.
            return condition();
        };

        cancelSeen = waitFor ([&ctx] { return ctx.isCancelled(); });
        // Still rendering when the edit returns: the edit did not wait for this render.
        editReturnSeen = waitFor ([this] { return editReturned.load(); });
    }

    std::atomic<bool> started { false }, editReturned { false }, cancelSeen { false }, editReturnSeen { false };
};

TEST_F (LayerStack, AnEditCancelsACompositeRunningOnAnotherThread)
{
    std::unique_ptr<Layer> owned = std::make_unique<WaitingEffectLayer>();
    auto* waiting = static_cast<WaitingEffectLayer*> (owned.get());
    manager.addLayer (owned);

    // Starts as a valid address, so a null at the end can only have come from the composite's
    // return value.
    std::atomic<SxImageRgbaBytes*> result { &baseLayer->image };
    std::thread worker ([&]
                        { result = manager.renderComposite (nullptr, false); });

    while (! waiting->started)
        std::this_thread::yield();

    // The edit raises the flag and marks the layer without waiting for the composite.
    manager.layerChanged (waiting, false);
    // Set only after layerChanged has returned, while the render is still waiting for it. Had the
    // edit waited for the composite, the render would have run into its deadline and
    // editReturnSeen would be false.
    waiting->editReturned = true;
    worker.join();
    EXPECT_TRUE (waiting->cancelSeen);
    EXPECT_TRUE (waiting->editReturnSeen);
    EXPECT_EQ (result.load(), nullptr);
    EXPECT_TRUE (waiting->needsRendering());
}

//==============================================================================
/** An effect whose render reads its addend from its snapshot and holds at a gate until
    released or cancelled (ten seconds at most). */
class GatedLayer : public Layer
{
public:
    // Copies the addend when the render is planned, so later edits to the member do not reach a
    // render already under way.
    std::unique_ptr<LayerRenderSnapshot> snapshotForRender() const override { return makeSnapshotWith (*this, addend); }

    void render (const LayerRenderContext& ctx) override
    {
        Layer::render (ctx);
        started = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (! release && ! ctx.isCancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // Without an output, an image below or a snapshot there is nothing to compute, and the
        // output stays as the base class left it.
        if (outputImage == nullptr || ctx.compositeImage == nullptr || ctx.snapshot == nullptr)
            return;

        // The value must come from the snapshot: the member is not atomic, and the test thread
        // writes it while this render runs.
        const auto planned = snapshotValue (ctx, addend);

        for (int i = 0; i < outputImage->width * outputImage->height; ++i)
            outputImage->pixels[i] = ctx.compositeImage->pixels[i] + planned;
    }

    uint32_t addend = 0x100; // one red level; the editing thread's
    std::atomic<bool> started { false }, release { false };
};

TEST_F (LayerStack, APlanRendersItsOwnStateWhileSettingsEditsNeverWait)
{
    std::unique_ptr<Layer> owned = std::make_unique<GatedLayer>();
    auto* gated = static_cast<GatedLayer*> (owned.get());
    manager.addLayer (owned);

    auto plan = manager.planRender();
    plan->stopsOnEdit = false; // as a save plans it: the render goes on whatever is edited
    // A plain pointer, written by the worker and read only after the join; finished is atomic
    // because it is read while the worker still runs.
    SxImageRgbaBytes* result = nullptr;
    std::atomic<bool> finished { false };
    std::thread worker ([&]
                        {
                            result = manager.renderComposite (*plan, nullptr);
                            finished = true; });

    while (! gated->started)
        std::this_thread::yield();

    // Settings edits while the composite holds the stack return at once.
    gated->addend = 0x10000;
    gated->setVisible (false);
    manager.layerChanged (gated, false);
    // The gate is still closed, so an unfinished composite here proves that the edits returned
    // without waiting for it.
    EXPECT_FALSE (finished.load());
    EXPECT_TRUE (gated->needsRendering());

    gated->release = true;
    worker.join();
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (plan->completed);
    // The planned 0x100 lifts red from 10 to 11, although by now the layer is hidden and its
    // addend is 0x10000. Shown again below, it lifts green to 21 instead.
    EXPECT_EQ (result->getPixel (0, 0), px (255, 11, 20, 30)); // the planned addend, visible
    EXPECT_TRUE (gated->needsRendering()); // the edits go into the next render

    EXPECT_EQ (manager.renderComposite (nullptr, false)->getPixel (0, 0), px (255, 10, 20, 30)); // hidden
    gated->setVisible (true);
    EXPECT_EQ (manager.renderComposite (nullptr, false)->getPixel (0, 0), px (255, 10, 21, 30));
    EXPECT_FALSE (gated->needsRendering());
}

TEST_F (LayerStack, APlanFromBeforeTheStackChangedRendersNothing)
{
    auto* one = addEffect();
    auto stale = manager.planRender();
    manager.deleteLayer (one); // the plan still names it: the composite must not follow it

    // The deletion freed a layer that the plan was made with, so the composite must give up before
    // touching it. A plan made afterwards covers the base alone and completes.
    EXPECT_EQ (manager.renderComposite (*stale, nullptr), nullptr);
    EXPECT_FALSE (stale->completed);

    auto fresh = manager.planRender();
    ASSERT_NE (manager.renderComposite (*fresh, nullptr), nullptr);
    EXPECT_TRUE (fresh->completed);
}
