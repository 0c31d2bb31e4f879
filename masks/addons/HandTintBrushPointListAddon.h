#pragma once

#include "effects/layers/SxLayerAddon.h"
#include "masks/addons/StrokeListState.h"
#include "masks/addons/SxHandTintStroke.h"
#include "masks/tools/SxBrushLineTool.h"
#include "masks/tools/SxPickTools.h"
#include "widgets/base/SxKitInterfaces.h"
#include "widgets/base/SxToolAccess.h"
#include "widgets/colour/SxColorPicker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class SxImageAlphaByte;
class SxLabelColorPickerWithColorHistory;
class SxLabelSliderPro;
class SxLayoutComponent;
class SxProBrushSizeSlider;
class SxTabController;
class SxThreeImageButton;

//==============================================================================
/** Hears what the hand-tint add-on's tools report, unchanged. Not deleted through this
    interface. Message thread.
*/
class HandTintStrokeListener
{
public:
    virtual void lineSegment (SxBrushLineTool* tool, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush& brush, bool erase) = 0;
    virtual void strokeCompleted (SxBrushLineTool* tool, std::vector<SxStrokePoint>& points) = 0;
    virtual void colourPicked (SxEyeDropperTool* tool, const SxStrokePoint& point, bool shiftDown) = 0;

protected:
    ~HandTintStrokeListener() = default;
};

//==============================================================================
/** Hand-tinting with brush strokes kept as data: a paint brush ("brushOnTool"), an erase
    brush ("brushOffTool") and a colour-selection eyedropper ("eyeDropperTool"). Every
    stroke is recorded with the brush colour, opacity, size and colour variance in force;
    the host layer renders the strokes' coverage with renderToMask and tints the picture
    itself. The brush settings are shared by every hand-tint add-on; the size, opacity,
    tool and colour are saved with the layer, the colour also in the user settings.

    Tools made by ensureTools are held here until createTools hands them to the layer,
    whose they are from then on (releaseUI takes them back).

    Threads: message thread, except renderToMask with a render context, which reads the
    copy prepareRenderSnapshot made when the render was planned. Points a cancelled
    render took are drawn by the next one.
*/
class HandTintBrushPointListAddon : public SxBrushLineToolCallback,
                                    public AddonCallback,
                                    public SxColorPickerCallback,
                                    public SxToolCallback,
                                    public juce::Button::Listener,
                                    public juce::Slider::Listener,
                                    public SxControlChangedCallback,
                                    public SxEyeDropperToolCallback,
                                    public StrokeListState<SxHandTintStroke>
{
public:
    /** Registers with the host; reads the brush colour from the user settings. */
    HandTintBrushPointListAddon (Layer* host, bool filled);
    ~HandTintBrushPointListAddon() override;

    /** Shared by every hand-tint add-on for the whole run. */
    static float brushSize, brushOpacity, toolSoftness, hueVariance;
    static int selectedTool; // 0 paint, 1 erase, 2 eyedropper, -1 none; the panel's page

    /** Limits of the saved settings read from outside data. */
    static constexpr int maxPaletteNameLength = 256;

    //==============================================================================
    // SxBrushLineToolCallback
    /** Grows the current stroke (with the size in force at the point) and the pending
        points, tells the listener, and marks the host changed over the dab's area
        (clipped to its output image, else its source image). */
    void lineSegment (SxBrushLineTool* tool, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush& brush, bool erase) override;

    /** Stores a copy of the current stroke with the shared settings; tells the listener. */
    void strokeCompleted (SxBrushLineTool* tool, std::vector<SxStrokePoint>& points) override;

    /** The add-on asks for its own renders. */
    bool shouldRepaintDocument() override { return false; }

    //==============================================================================
    /** A copy of the pending points; the list is emptied. */
    virtual std::vector<SxStrokePoint> takePendingPoints();

    /** Negates filled; erase strokes take paintStyle, every other stroke erases. */
    virtual void invertStrokes();

    virtual bool isPaintToolActive() const;
    virtual bool isEraseToolActive() const;

    /** Renders the strokes' coverage into the mask (not cleared first): mode 0 the
        finished strokes; 1 the pending points as the current stroke (while drawing),
        then empties them; 2 the current stroke (while drawing), then empties the
        pending points; 3 the finished strokes and the current one; any other nothing.
        Reads the live lists: the editing thread. */
    virtual void renderToMask (SxImageAlphaByte& mask, int mode);

    /** The same for a render: it reads the copy in ctx.snapshot (the live lists when ctx
        has none: a render on the editing thread). Render thread. */
    void renderToMask (SxImageAlphaByte& mask, int mode, const LayerRenderContext& ctx);

    /** The style paint strokes get: 0 (the brush colour). */
    virtual int paintStyle() const { return 0; }

    /** B/O, E and I choose a tool (false: the key goes on); "[" and "]" step the shared
        size by 6 below 50, else 12, within 5..250 (false at 0 or at 250). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Makes the tool of selectedTool current (none for -1). */
    virtual void selectCurrentTool();

    /** The selected brush's viewChanged (its cursor follows the view). */
    virtual void viewChanged();

    /** Fills the host's panel: tool strip, tab controller and its three pages (without
        the strip and the sliders when the application shows the sub tool bar). */
    virtual void buildOptionsPanel (SxLayoutComponent* panel);

    //==============================================================================
    // AddonCallback
    /** Tools' option rows and the panel's tab controller show the shared values. */
    void updateUI() override;

    /** Saves the brush colour in the user settings, hands the shared settings to the
        brushes, then reacts to the control by its name. */
    void controlChanged (juce::Component* component) override;

    /** Makes the three tools when they do not exist. */
    void ensureTools() override;

    /** ensureTools; the layer takes the three tools; the brushes' sub-tool-bar rows when
        the application shows that bar. */
    void createTools (Layer* layer) override;

    /** Reads the settings, keeping outside values in range: size 0..250 (120 when not a
        number), opacity 0..1, tool -1..2 (else 0), colour channels (120 when not a
        number), palette name of at most maxPaletteNameLength characters. */
    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override;
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override;

    void sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize) override;

    /** Remembers the selected tool and takes the tools back from the layer. */
    void releaseUI() override;

    /** Maps the strokes to the full-size image (kept at working size for the end). */
    void beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;

    /** Restores the working-size strokes exactly. */
    void endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;

    /** Copies the strokes, the current stroke and the pending points for the render. */
    std::unique_ptr<AddonRenderSnapshot> prepareRenderSnapshot() override;

    //==============================================================================
    // The other callbacks
    void colorPicked (juce::Component* picker, uint32_t colour) override;
    void toolChanged() override {}
    void toolSelectionChanged (SxToolAccess* tool, bool isSelected) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void colourPicked (SxEyeDropperTool* tool, const SxStrokePoint& point, bool shiftDown) override;

    //==============================================================================
    bool filled;
    std::unique_ptr<SxImageAlphaByte> cachedMask;
    uint32_t brushColour = 0; // packed, alpha in the lowest byte
    // The layer's tools once it took them: it may delete them (a rebuilt settings UI).
    juce::Component::SafePointer<SxBrushLineTool> brushOnTool, brushOffTool;
    juce::Component::SafePointer<SxEyeDropperTool> eyeDropperTool;
    // The panel's controls belong to the host's component tree.
    juce::Component::SafePointer<SxThreeImageButton> clearSelectionButton;
    juce::Component::SafePointer<SxLabelColorPickerWithColorHistory> colorPicker;
    juce::Component::SafePointer<SxLayoutComponent> optionsPanel;
    juce::String paletteName { "Color Palette : " };
    // The strokes, the stroke being drawn, its pending points and the full-size backup
    // are StrokeListState's.
    juce::Component::SafePointer<SxTabController> tabController;
    HandTintStrokeListener* strokeListener = nullptr;
    bool uiBuilt = false;
    bool toolsDisabled = false; // createTools builds nothing

protected:
    /** The paint brush's pictures and tooltip (the variants differ there). */
    virtual const char* paintToolImage() const { return "icon_Mtab_brush_paint"; }
    virtual const char* paintToolDownImage() const { return "icon_Mtab_brush_paint_active"; }
    virtual const char* paintToolTip() const { return "Paint using a custom color : keyboard ( B )"; }

private:
    /** The style of a stroke drawn with the tool (unchanged for another tool). */
    int styleFor (const SxBrushLineTool* tool, int current) const;

    void applyBrushSettings();
    void buildSubToolBarRow (SxBrushLineTool& tool);
    void buildToolStrip (SxLayoutComponent& panel);
    void buildPages (SxTabController& tabs, bool compact);
    void detachColourHistory();
    void saveColourToUserSettings() const;

    // Tools made before a layer took them (ensureTools before createTools).
    std::unique_ptr<SxBrushLineTool> unownedOnTool, unownedOffTool;
    std::unique_ptr<SxEyeDropperTool> unownedEyeDropper;

    // The panel's sliders report here: they forget the add-on when it goes first.
    juce::Array<juce::Component::SafePointer<SxLabelSliderPro>> listeningSliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HandTintBrushPointListAddon)
};

//==============================================================================
/** The hand-tint add-on whose paint strokes take the picture's own colour (style 2);
    its panel has no colour picker.
*/
class HandTintColorizeBrushPointListAddon : public HandTintBrushPointListAddon
{
public:
    using HandTintBrushPointListAddon::HandTintBrushPointListAddon;

    int paintStyle() const override { return 2; }

protected:
    const char* paintToolImage() const override { return "icon_Mtab_brush_orig"; }
    const char* paintToolDownImage() const override { return "icon_Mtab_brush_orig_active"; }
    const char* paintToolTip() const override { return "Paint using the original color : keyboard ( B )"; }
};
