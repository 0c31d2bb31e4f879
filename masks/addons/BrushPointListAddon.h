#pragma once

#include "core/geometry/SxStroke.h"
#include "effects/layers/SxLayerAddon.h"
#include "masks/addons/StrokeListState.h"
#include "masks/tools/SxBrushLineTool.h"
#include "widgets/sliders/SxSlider.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class SxImageAlphaByte;

//==============================================================================
/** Keeps the user's brush strokes as data: two line tools ("brushOnTool" paints,
    "brushOffTool" erases) report their points, which grow the stroke being drawn and the
    list of points not rendered yet; a finished stroke is stored with the shared size and
    opacity. The owning layer turns the strokes into a mask with renderToMask, so they can
    be re-rendered at full size, inverted, filled or cleared as data.

    Threads: message thread, except renderToMask with a render context, which a render
    calls: it reads the copy prepareRenderSnapshot made when the render was planned. Points
    a cancelled render took are drawn by the next one.
*/
class BrushPointListAddon : public SxBrushLineToolCallback,
                            public AddonCallback,
                            public StrokeListState<SxStroke>
{
public:
    /** Registers with the host; filled: the mask starts full (255). */
    BrushPointListAddon (Layer* host, bool filled);
    ~BrushPointListAddon() override;

    /** Shared by every instance, not saved here. */
    static float brushSize, brushOpacity, toolSoftness;

    //==============================================================================
    // SxBrushLineToolCallback
    /** Grows the current stroke and the pending points, and re-renders the dab's area
        (clipped to the host's output image, else its source image; no render without
        either). The listener hears the same call. */
    void lineSegment (SxBrushLineTool* tool, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush& brush, bool erase) override;

    /** Stores the stroke with the shared size and opacity (style 1 for brushOffTool). */
    void strokeCompleted (SxBrushLineTool* tool, std::vector<SxStrokePoint>& points) override;

    /** The add-on asks for its own renders. */
    bool shouldRepaintDocument() override { return false; }

    //==============================================================================
    /** A copy of the pending points; the list is emptied. Message thread. */
    virtual std::vector<SxStrokePoint> takePendingPoints();

    /** Negates filled; erase strokes (1) paint, every other style erases. */
    virtual void invertStrokes();

    /** Renders a list of strokes into the mask (renderStrokes): mode 0 the finished
        strokes; 1 the pending points as one stroke of the current stroke's settings
        (while drawing), then empties them; 2 the current stroke (while drawing), then
        empties the pending points; 3 the finished strokes and, while drawing, the current
        one; any other nothing. Message thread (reads the live lists). */
    virtual void renderToMask (SxImageAlphaByte& mask, int mode);

    /** The same for a render: it reads the copy in ctx.snapshot (the live lists when ctx
        has none: a render on the editing thread). Render thread. */
    void renderToMask (SxImageAlphaByte& mask, int mode, const LayerRenderContext& ctx);

    /** "[" / "]" as in BrushAddon; keys are ignored while a stroke is drawn. */
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    // AddonCallback
    /** Size sliders, "Fill", "Clear" and "Invert" (on the strokes, then a render). False. */
    void controlChanged (juce::Component* component) override;
    void createTools (Layer* layer) override;
    void loadFromPropertySet (const SxPropertySet&, const LayerSaveOptions*) override {}
    void saveToPropertySet (SxPropertySet&, const LayerSaveOptions*) override {}

    /** Drops cachedMask; the cursor follows the new image. */
    void sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize) override;

    /** Takes the tools back from the layer (the application forgets them first). */
    void releaseUI() override;

    /** Maps the strokes to the full-size image (kept at working size for the end). */
    void beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;

    /** Restores the working-size strokes exactly. */
    void endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;

    /** Copies the strokes, the current stroke and the pending points for the render. */
    std::unique_ptr<AddonRenderSnapshot> prepareRenderSnapshot() override;

    //==============================================================================
    bool notifyLayerOnStroke = false;
    SxBrushLineToolCallback* strokeListener = nullptr;
    bool filled;
    std::unique_ptr<SxImageAlphaByte> cachedMask;
    // The strokes, the stroke being drawn, its pending points and the full-size backup
    // are StrokeListState's.
    juce::Component::SafePointer<SxBrushLineTool> brushOnTool, brushOffTool;
    juce::Component::SafePointer<SxSlider> brushOnSizeSlider, brushOffSizeSlider;
    bool toolsDisabled = false; // createTools builds nothing

protected:
    /** Both tools take the shared size and both sliders show it. */
    void applyBrushSize();

    /** A new line tool (picture names for normal/hover and down), set up and added to
        the layer. */
    SxBrushLineTool* addLineTool (Layer& layer, bool erasing, const char* normalName, const char* downName, float softness);

    /** Removes every finished stroke and empties both tools' point lists. */
    void removeAllStrokes();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrushPointListAddon)
};
