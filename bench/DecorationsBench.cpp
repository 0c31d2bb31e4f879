// Decorations: the layer fun-stuff tool painting its overlay over a 1101 x 825 view for
// 8 layers of 25 items (two layers selected, or every item outlined), one step of a group
// corner drag over all 200 items, and a speech bubble drawing its text into a full
// 2000 x 1000 picture.

#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "extras/decorations/SxBubbleItem.h"
#include "extras/decorations/SxLayerFunStuffPlacementTool.h"
#include "panels/layers/LayerController.h"
#include "widgets/base/SxAppAccess.h"
#include "BenchDocumentView.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
// Times the layer tool on a ready-made scene, and the bubble's text drawing on its own.
// DecoratedStack builds the scene: each ItemLayer is both a layer of the stack and the callback
// that offers its items to the tool, and the tool is then given the layers panel and the view. The
// selection is set with selectLayers before the tool is painted or pressed. The bubble benchmark
// uses none of this and starts JUCE for itself.
constexpr int viewW = 1101, viewH = 825, layerCount = 8, itemsPerLayer = 25;

/** A layer holding decorations for the tool (it never renders here). */
class ItemLayer : public Layer,
                  public SxFunStuffPlacementToolCallback
{
public:
    // The layer owns the items in its list, which DecoratedStack makes with new, so an item must
    // sit in one layer only and be deleted nowhere else.
    ~ItemLayer() override
    {
        for (auto* item : items)
            delete item;
    }

    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<ItemLayer>(); }
    void placementChanged (SxFunStuffPlacementTool*, SxPlacement*, const SxPlacement&, const SxBounds&, bool) override {}
    std::vector<SxPlacement*>& getItems (SxFunStuffPlacementTool*) override { return items; }
    void removeItem (SxPlacement*) override {}
    void itemSelected (SxFunStuffPlacementTool*, SxPlacement*) override {}
    void resetItem (SxPlacement*) override {}
    bool rendersWhileDragging() override { return false; }
    void paintOverlay (SxFunStuffPlacementTool*, juce::Graphics&, SxAppDocumentAccess*) override {}

    std::vector<SxPlacement*> items;
};

/** 8 layers of 25 stickers spread over the picture, a layers panel and the tool. */
struct DecoratedStack
{
    DecoratedStack()
    {
        auto base = std::make_unique<ItemLayer>();
        std::unique_ptr<Layer> owned (std::move (base));
        stack.addLayer (owned);

        for (int l = 0; l < layerCount; ++l)
        {
            auto layer = std::make_unique<ItemLayer>();

            for (int i = 0; i < itemsPerLayer; ++i)
            {
                auto* item = new SxFunItem();
                // Items are numbered through all layers and laid out 20 to a row. Item 3 of layer
                // 1 is number 28, so column 8 of row 1, at (460, 130). The last, number 199, lands
                // at (1010, 690), still inside the view.
                item->center = { 60.0f + (float) ((l * itemsPerLayer + i) % 20) * 50.0f, 60.0f + (float) ((l * itemsPerLayer + i) / 20) * 70.0f, 1.0f };
                item->size = { 40.0f, 40.0f, 1.0f };
                item->orientation = 0.1 * (double) i;
                // Called after the centre, size and angle are set, as the corners depend on all
                // three.
                item->updateCorners();
                layer->items.push_back (item);
            }

            // The plain pointer is taken before the layer is moved away, since `layer` is null
            // afterwards. The empty base layer is not listed here, so selectLayers never touches
            // it.
            layers.push_back (layer.get());
            std::unique_ptr<Layer> added (std::move (layer));
            stack.addLayer (added);
        }

        panel.layerManager = &stack;
        tool = std::make_unique<SxLayerFunStuffPlacementTool> ("layerFunStuffTool", juce::Image(), juce::Image(), juce::Image());
        tool->setLayersPanel (&panel);
        tool->setDocumentComponent (&view);
    }

    /** Selects the first n layers (the layer stack's selection, as the panel keeps it). */
    void selectLayers (int n)
    {
        for (int l = 0; l < layerCount; ++l)
            layers[(size_t) l]->setSelected (l < n);

        // The flags are set on the layers directly, so the tool is told afterwards, once they all
        // hold their new values.
        tool->layerChanged (nullptr);
    }

    // Member order matters: JUCE starts before everything else and stops last, and the tool is
    // destroyed first, while the stack, panel and view it was connected to still exist.
    const juce::ScopedJuceInitialiser_GUI gui;
    LayerManager stack;
    std::vector<ItemLayer*> layers;
    LayerController panel;
    BenchView view { viewW, viewH };
    std::unique_ptr<SxLayerFunStuffPlacementTool> tool;
};

void BM_LayerToolPaintOverlay (benchmark::State& state)
{
    DecoratedStack decorated;
    decorated.selectLayers (2);
    decorated.tool->showAllOutlines = state.range (0) != 0;
    juce::Image canvas (juce::Image::ARGB, viewW, viewH, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        decorated.tool->paintOverlay (g, { viewW, viewH });
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_LayerToolPaintOverlay)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_LayerToolGroupCornerDragStep (benchmark::State& state)
{
    DecoratedStack decorated;
    decorated.selectLayers (layerCount);
    auto& tool = *decorated.tool;
    auto& view = decorated.view;

    // A press on the group frame's bottom-right corner, then steps out and back in.
    tool.groupPlacement.updateCorners();
    // The frame's corners are brought up to date before one is read, or the press could miss. The
    // press point is rounded down to whole pixels.
    const auto corner = tool.groupPlacement.corners[3];
    view.down = { std::floor (corner.x), std::floor (corner.y) };
    tool.mouseDown (view.pointer (view.down));

    // SkipWithError does not leave the function, but the timed loop below then makes no passes.
    if (tool.dragMode != 3)
        state.SkipWithError ("the press did not take the corner");

    int step = 0;

    for (auto _ : state)
    {
        // Offsets count from the press point, not from the last step, so the group never drifts:
        // step 0 gives -6, step 1 gives +6, and so on.
        const float d = (step++ & 1) != 0 ? 6.0f : -6.0f;
        tool.mouseDrag (view.pointer (view.down + juce::Point<float> (d, d)));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * layerCount * itemsPerLayer);
}
BENCHMARK (BM_LayerToolGroupCornerDragStep)->Unit (benchmark::kMicrosecond)->UseRealTime();

void BM_BubbleRenderText (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    SxBubbleItem bubble;
    auto picture = std::make_unique<SxImageRgbaBytes> (2000, 1000);
    picture->fill (0xffffffffu);
    bubble.setImage (std::move (picture));
    bubble.text = "Cool Beans! Whats Up with all these folded paper pictures?";
    bubble.currentSelectedFont = 0;

    for (auto _ : state)
    {
        bubble.renderText();
        benchmark::DoNotOptimize (bubble.renderedImage.get());
    }

    // The rate counts the pixels of the whole picture, not just those the text covers.
    state.SetItemsProcessed (state.iterations() * 2000 * 1000);
}
BENCHMARK (BM_BubbleRenderText)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
