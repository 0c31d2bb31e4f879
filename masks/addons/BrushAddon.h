#pragma once

#include "effects/layers/SxLayerAddon.h"
#include "masks/tools/SxBrushLineTool.h"
#include "masks/tools/SxBrushTool.h"
#include "widgets/sliders/SxSlider.h"

#include <initializer_list>
#include <memory>

class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxPropertySet;

//==============================================================================
/** Gives its host layer an 8-bit mask of the source image's size, painted with two brush
    tools ("brushOnTool" paints, "brushOffTool" erases). Each tool's options row holds the
    shared brush-size slider and "Fill", "Clear" and "Invert" for the whole mask. The host's
    render applies the mask with applyMask. Message thread, except applyMask (render).
*/
class BrushAddon : public SxBrushToolCallback,
                   public AddonCallback
{
public:
    /** Registers with the host; startFilled makes each new mask start at 255. */
    BrushAddon (Layer* host, bool startFilled);
    ~BrushAddon() override;

    /** The brush diameter of every BrushAddon tool (not saved). */
    static float brushSize;

    //==============================================================================
    // SxBrushToolCallback
    SxImageAlphaByte* getMask() override { return mask.get(); }

    /** A dab changed the mask: the host renders again (its composite re-renders changed
        layers only). */
    void brushToolChanged() override;

    //==============================================================================
    // AddonCallback
    /** The size sliders set the shared size for both tools and each other; "Fill",
        "Clear" and "Invert" change the whole mask (with an undo state and a render).
        Always false. */
    void controlChanged (juce::Component* component) override;

    /** The two tools (added to the layer) with their option rows. */
    void createTools (Layer* layer) override;
    void loadFromPropertySet (const SxPropertySet&, const LayerSaveOptions*) override {}
    void saveToPropertySet (SxPropertySet&, const LayerSaveOptions*) override {}

    /** A new mask of the image's size (0, or 255 when startFilled); the cursor follows. */
    void sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize) override;

    /** Takes the tools back from the layer; the application forgets them first. */
    void releaseUI() override;
    void beginFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void endFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}

    /** A copy of the mask for the render. */
    std::unique_ptr<AddonRenderSnapshot> prepareRenderSnapshot() override;

    /** "[" and "]" step the shared size by a tenth of the slider's maximum within its
        range; false at the limit, for other keys and without tools. */
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    /** Copies ctx's composite image into image over ctx's area (clipped to image), then
        composites source over it through the mask. A mask of another size than image
        (a full-size render) is read through a bilinear copy at image's size. Nothing
        without a source. Render thread: reads the mask copied for ctx's render (the live
        mask only when ctx has no snapshot).
    */
    void applyMask (const LayerRenderContext& ctx, SxImageRgbaBytes* image, SxImageRgbaBytes* source) const;

    /** "Fill" 255, "Clear" 0, "Invert" 255 - byte over the whole mask. Message thread. */
    enum class MaskEdit
    {
        fill,
        clear,
        invert
    };

    void editMask (MaskEdit edit);

    bool startFilled;
    // The tools belong to the host layer's tool list, the sliders to the tools' option
    // panels: the layer may delete them (a rebuilt settings UI), so they are held weakly.
    juce::Component::SafePointer<SxBrushTool> brushOnTool, brushOffTool;
    juce::Component::SafePointer<SxSlider> brushOnSizeSlider, brushOffSizeSlider;
    std::unique_ptr<SxImageAlphaByte> mask;

protected:
    /** Both tools take the shared size and both sliders show it. */
    void applyBrushSize();

    /** Builds one tool and its options row; the tool goes to the layer's list. */
    SxBrushTool* createTool (Layer& layer, bool erasing, SxSlider*& sizeSlider);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrushAddon)
};

//==============================================================================
/** The options row both brush add-ons build into a tool's panel: "Brush Size:", the size
    slider (5..250, step 1), "Mask:" and the "Fill", "Clear" and "Invert" buttons, every
    control reporting to the listener. suffix is "1" or "2". Returns the slider. */
SxSlider* buildBrushOptionsRow (juce::Component& panel, const juce::String& suffix, float size, const juce::String& sliderTooltip, Layer& listener);

/** Sets a new brush tool up as both brush add-ons have it: softness, its place in the
    tool strip, no mask overlay and its tooltip (paint or erase). */
void setUpBrushTool (SxBrushTool& tool, bool erasing, float softness);

/** Hands the tools (null entries skipped) back from the layer's list, which deletes them;
    the application forgets each first. */
void releaseBrushTools (Layer* layer, std::initializer_list<SxTool*> tools);

/** viewChanged of the first selected tool of the two (the cursor follows a new image). */
void refreshSelectedBrushCursor (SxBrushTool* first, SxBrushTool* second);

/** Every tool (null entries skipped) takes the size; every slider shows it without
    notifying anyone. */
void applySharedBrushSize (float size, std::initializer_list<SxBrushTool*> tools, std::initializer_list<SxSlider*> sliders);

/** When changed is one of the sliders (or its inner slider), size takes its value and true
    is returned. */
bool takeSliderBrushSize (const juce::Component* changed, float& size, std::initializer_list<SxSlider*> sliders);

/** The shared "[" / "]" size step of the brush add-ons: by int (maximum x 0.1) of the
    range, kept inside it. False (size unchanged) for other keys and at the limit. */
bool stepBrushSize (const juce::KeyPress& key, float& size, juce::Range<double> range);

/** A number the brush add-ons read from saved settings: inside lowest..highest, the
    fallback when missing or not a number. */
float storedSetting (const SxPropertySet& set, const char* key, double fallback, double lowest, double highest);

/** The area a dab of the given radius at the point needs re-rendered: clipped to the
    host's output image, else (before its first render) its source image; empty without
    either. */
SxBounds brushDabRenderArea (const Layer* host, const SxStrokePoint& point, float radius);

/** Every brush (null entries skipped) takes the size, then its cursor follows. */
void sizeBrushes (float size, std::initializer_list<SxBrushTool*> tools);

/** Hands the tools an add-on made before a layer took them to the layer, in order, each
    with makeCurrent (the layer's first tool becomes current); null ones are skipped. */
template <class LayerType, class... Tools>
void giveToolsToLayer (LayerType& layer, std::unique_ptr<Tools>&... tools)
{
    (layer.addTool (std::move (tools), true), ...);
}

/** A line tool ("brushOnTool", or "brushOffTool" when erasing) with the pictures (normal
    and hover, down), set up as setUpBrushTool has it, reporting its points to lineOwner
    and its selection to selectionOwner (null: none). */
std::unique_ptr<SxBrushLineTool> makeBrushLineTool (bool erasing, const char* normalName, const char* downName, float softness, SxBrushLineToolCallback* lineOwner, SxToolCallback* selectionOwner);
