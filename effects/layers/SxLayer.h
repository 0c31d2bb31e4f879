#pragma once

#include "core/geometry/SxPlacement.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayerHost.h"
#include "effects/layers/SxTool.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxToolAccess.h"
#include "widgets/popups/SxComboBox.h"
#include "widgets/segments/SxSegmentController.h"

#include <functional>
#include <memory>
#include <vector>

class AddonCallback;
class LayerManager;
class SxMainTabComponent;
class GenericImageList;

//==============================================================================
/**
    One entry of the layer stack: the base image layer or an effect. Holds what every
    layer shares (name, visibility, opacity, blend mode), its persistence, its settings
    pages and canvas tools, its add-ons and ordered sub-layers (every BEFORE kind ahead of
    every AFTER kind), and its render caches and change flags.

    Ownership: a layer is owned by the LayerManager that holds it or, as a sub-layer, by
    its parent. It owns its tools, add-ons, settings pages, sub-layers and images.

    Threads: message thread, except the render operations, which run on the render worker
    while the manager keeps edits out (see LayerManager).
*/
class Layer : public SegmentControllerCallback,
              public juce::Button::Listener,
              public SxControlChangedCallback,
              public juce::Slider::Listener,
              public juce::MultiTimer,
              public SxComboBoxCallback,
              public SxLayerAccess
{
public:
    Layer();

    /** Deletes, in order, the prepared source, the sub-layers, the output, post-pass and work
        images, the add-ons, the tools (clearing the application's current-tool pointers
        first) and the settings container unless it has a parent. */
    ~Layer() override;

    /** Kind of a sub-layer. */
    enum SubLayerKind
    {
        beforeKind = 0,
        afterKind = 1
    };

    //==============================================================================
    // Identity, settings UI and tools
    virtual void imageListItemSelected (GenericImageList*, int) {}

    /** Deletes every tool (the application forgets it first when it is current). */
    virtual void deleteTools();

    /** A new default-constructed object of the same class; the caller owns it. */
    virtual std::unique_ptr<Layer> createInstance() const;

    /** Takes other's settings and copies of its sub-layers; nothing for null or this. */
    virtual void copyFrom (Layer* other);

    /** The layers-panel row, made by the installed row factory; null until the panels
        install one. The caller owns it. */
    virtual std::unique_ptr<juce::Component> createListItem();

    virtual bool usesCompositeModeItem() const { return false; }
    virtual void releaseUI();
    virtual void settingsUIWillShow() {}
    virtual bool showsOpacitySlider() const { return showOpacitySlider; }
    virtual bool showsSourceImageButton() const { return showSourceImageButton; }
    virtual void resetToDefaults() {}
    virtual void randomize() {}
    virtual void randomizeFully() { randomize(); }
    virtual juce::String getDisplayName() const { return "Layer"; }
    virtual juce::String getShortName() const { return getDisplayName(); }
    virtual juce::String getLayerName() const { return layerName.isEmpty() ? getDisplayName() : layerName; }

    /** Appends the tool (owned from now on); with makeCurrent the first tool of the list
        becomes current. Null is ignored. */
    virtual void addTool (std::unique_ptr<SxTool> tool, bool makeCurrent);

    /** Takes the tool out of the list and hands it back (null when absent); the first
        remaining tool, or none, becomes current. */
    virtual std::unique_ptr<SxTool> removeTool (SxTool* tool);

    SxTool* getCurrentTool() override { return currentTool; }
    virtual bool hasTools() const { return ! tools.empty(); }

    /** Tells every add-on; subclasses create their tools and return their button holder. */
    virtual juce::Component* createTools();
    virtual bool canUseTool (SxTool*) { return true; }

    /** Makes the tool current (through the application unless it is already selected). */
    virtual void selectTool (SxTool* tool);

    /** Appends / removes (first occurrence) an add-on; the layer owns what it holds. */
    virtual void addAddon (AddonCallback* addon);
    virtual void removeAddon (AddonCallback* addon);

    /** Deletes the tools (the application forgets them first), then creates the pages. */
    virtual void buildSettingsUI();
    virtual void settingsUIBuilt() {}
    virtual bool pagesShowToolTab() const { return false; }
    virtual void createSettingsPages();
    virtual int getSettingsPageCount() const { return 0; }
    virtual void updateUI();
    virtual void saveUndoState();
    virtual std::vector<SxMainTabComponent*> getSettingsPages() const;
    virtual SxTool* getPanTool() const;

    /** True when the layer's preset folder holds more than one visible file. */
    virtual bool hasEffectPresets() const;
    virtual void installDefaultPresets() {}

    //==============================================================================
    // Persistence
    /** The add-ons' keys, then "layerName", "subLayersShown", "layerOpacity", "visible"
        and "compositeMode". */
    virtual void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options);

    /** Reads what saveToPropertySet writes (missing keys give their defaults; the opacity
        is limited to 0..1, a value that is not a number gives 1) and marks the layer
        changed. */
    virtual void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options);

    //==============================================================================
    // Rendering, caches and sub-layers
    virtual void invalidate() { markChanged (true); }
    virtual void sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize);
    virtual void releaseCaches();
    virtual SxImageRgbaBytes* prepareInput (SxImageRgbaBytes* image) { return image; }
    virtual void beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage);
    virtual void endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage);

    /** The one entry through which a layer reports an edit (null area: everything). */
    virtual void notifyChanged (const SxBounds* area);

    virtual bool isPinnedToBottom() const { return false; }
    virtual bool isSelected() const { return selected; }
    virtual void setSelected (bool shouldBeSelected) { selected = shouldBeSelected; }
    int getSelectedTabIndex() const override { return selectedTabIndex == -1 ? getDefaultTabIndex() : selectedTabIndex; }
    void setSelectedTabIndex (int index) override { selectedTabIndex = index; }

    /** The tools in strip order, for the kit's tool strips. */
    std::vector<SxToolAccess*> getToolList() override;
    virtual int getDefaultTabIndex() const { return 0; }
    virtual bool isVisible() const { return visible; }
    virtual void setVisible (bool shouldBeVisible) { visible = shouldBeVisible; }
    virtual bool needsRendering() const { return needsRender; }

    /** Sets needsRender; true also drops the prepared sources of the layer and its
        ancestors and marks the ancestors. BEFORE sub-layers follow either way. */
    virtual void markChanged (bool changed);

    /** Copies what the layer's next render reads from state the user may keep editing,
        so that the render reads only that copy. The base does nothing. Message thread,
        before the host starts a render on its worker (LayerManager::prepareRenderSnapshots).
    */
    virtual void prepareRenderSnapshot() {}

    /** Base: drops the prepared source, runs the add-ons, allocates the output. Subclasses
        call it, then draw into outputImage, checking ctx.isCancelled() now and then.
        Render thread. */
    virtual void render (const LayerRenderContext& ctx);

    /** Lays layerImage over ctx's composite image into dst with the blend mode, over ctx's
        area clipped to the layer image (an empty area: the whole of it) and to dst. The
        opacity is not applied. Nothing when an image is null. */
    virtual void compositeOnto (const LayerRenderContext& ctx, SxImageRgbaBytes* layerImage, SxImageRgbaBytes* dst);

    /** The cached output when it is current and of the composite image's size; otherwise
        renders. A cancelled render returns null and keeps the previous output and
        needsRender. Render thread. */
    virtual SxImageRgbaBytes* getRenderedImage (const LayerRenderContext& ctx);
    virtual void allocateOutputImage (const LayerRenderContext& ctx);
    virtual void releaseOutputImage();
    virtual bool isAlwaysRendered() const { return false; }
    virtual bool hasPostPass() const { return false; }
    virtual SxImageRgbaBytes* renderPostPass (const LayerRenderContext&) { return nullptr; }
    virtual void releasePostPassImage() { postPassImage.reset(); }
    virtual void paintOnDocument (juce::Graphics&, SxAppDocumentAccess*, const SxBounds& /*drawnArea*/, const SxBounds& /*imageBounds*/) {}
    virtual bool keyPressed (const juce::KeyPress&) { return false; }
    virtual bool keyStateChanged (bool /*isKeyDown*/) { return false; }
    virtual LayerRenderContext* getRenderContext() { return &renderContext; }

    /** Asks the application for an asynchronous re-composite of the area. */
    virtual void renderRegion (const SxBounds& area, bool flag);

    /** The same for the whole output image, else the whole source image; nothing without. */
    virtual void renderAll (bool flag);
    virtual void allocateWorkImage (const LayerRenderContext& ctx);
    virtual void allocatePostPassImage (const LayerRenderContext& ctx);
    virtual bool acceptsBeforeSubLayers() const { return false; }
    virtual bool acceptsAfterSubLayers() const { return false; }
    virtual int getSubLayerKind() const { return beforeKind; }
    virtual bool showsKindLabel() const { return true; }
    virtual SxImageRgbaBytes* getBaseImage (const LayerRenderContext& ctx) { return ctx.baseImage; }

    /** The base image with the visible BEFORE sub-layers applied (cached), or the base
        image itself when none applies. Render thread. */
    virtual SxImageRgbaBytes* getPreparedSource (const LayerRenderContext& ctx);

    /** Appends a sub-layer (owned from now on); see insertSubLayer. */
    virtual bool addSubLayer (std::unique_ptr<Layer>& sub);

    /** Inserts a parentless sub-layer after afterIndex, kept on its kind's side of the
        list. On success the layer takes it (sub becomes null) and marks itself changed;
        false (sub untouched) for null or this. */
    virtual bool insertSubLayer (std::unique_ptr<Layer>& sub, int afterIndex);

    /** Moves a layer that already is a sub-layer (of this or another layer) here. Nothing
        for null, this or an ancestor of this, or a layer that is no sub-layer. */
    virtual void moveSubLayer (Layer* sub, int afterIndex);

    /** Takes the sub-layer out and hands it back (null when absent). */
    virtual std::unique_ptr<Layer> removeSubLayer (Layer* sub);

    virtual void enterFullSizeMode (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage);
    virtual void leaveFullSizeMode (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage);
    virtual void forwardToSubLayers (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage);
    virtual void renderBeforeSubLayers (const LayerRenderContext& ctx, SxImageRgbaBytes* image);
    virtual void renderAfterSubLayers (const LayerRenderContext& ctx, SxImageRgbaBytes* image);

    //==============================================================================
    // Non-virtual operations
    void setLayerCallback (LayerCallback* callback);
    void setLayerManager (LayerManager* manager);
    LayerCallback* getLayerCallback() const noexcept { return layerCallback; }
    LayerManager* getLayerManager() const noexcept { return layerManager; }
    SxImageRgbaBytes* getOutputImage() const noexcept { return outputImage.get(); }

    /** Hands the output image to the caller (the layer keeps none). */
    std::unique_ptr<SxImageRgbaBytes> detachOutputImage() noexcept { return std::move (outputImage); }

    bool acceptsSubLayer (const Layer* candidate) const;
    bool insertSubLayerBefore (std::unique_ptr<Layer>& sub, Layer* existing);
    bool hasVisibleAfterSubLayer() const;

    /** A copy of the area of input (clipped to it) in afterEffectsImage for the AFTER
        sub-layers, colours unpremultiplied on request; null for null input or when no
        visible AFTER sub-layer with opacity exists. */
    SxImageRgbaBytes* copyForAfterSubLayers (const SxImageRgbaBytes* input, const SxBounds& area, bool unpremultiply);

    /** Writes the bytes into EffectPresets/<category or short name>/fileName in the product
        folder, replacing the file only when the whole new file is on disk. False (old file
        kept) when the name is not a plain file name or the write fails. Message thread. */
    bool installPresetFile (const juce::String& fileName, const void* data, size_t length, const juce::String& category) const;

    /** The preset folder of a category (empty: the short name). */
    juce::File getPresetFolder (const juce::String& category) const;

    const std::vector<std::unique_ptr<Layer>>& getSubLayers() const noexcept { return subLayers; }
    Layer* getParentLayer() const noexcept { return parentLayer; }
    const std::vector<AddonCallback*>& getAddons() const noexcept { return addons; }
    const std::vector<std::unique_ptr<SxTool>>& getTools() const noexcept { return tools; }

    //==============================================================================
    // Kit callbacks: every control change becomes controlChanged
    void controlChanged (juce::Component* component) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void comboBoxChanged (juce::ComboBox* box) override { controlChanged (box); }
    void segmentChanged (int, juce::Component*) override {}
    void timerCallback (int timerId) override { stopTimer (timerId); }

    //==============================================================================
    int compositeMode = 0;
    float layerOpacity = 1.0f;
    bool showOpacitySlider = false;
    bool showSourceImageButton = false;
    juce::String layerName;
    SxTool* currentTool = nullptr; // one of tools
    std::vector<SxUpdateComponent*> uiUpdaters; // not owned
    int selectedTabIndex = -1;
    SxPlacement placement;
    bool fullSizeMode = false;
    bool selected = false;
    bool visible = true;
    bool needsRender = true;
    bool dependsOnLayersBelow = true;
    bool includeInPreset = true;
    bool subLayersShown = true;

protected:
    std::vector<std::unique_ptr<SxTool>> tools;
    std::vector<AddonCallback*> addons; // owned; each registers itself
    std::vector<std::unique_ptr<SxMainTabComponent>> settingsPages;
    std::unique_ptr<SxImageRgbaBytes> outputImage, postPassImage, workImage;
    std::unique_ptr<SxImageRgbaBytes> spareOutput; // last buffer, reused by the next render
    LayerCallback* layerCallback = nullptr;
    LayerManager* layerManager = nullptr;
    LayerRenderContext renderContext;
    std::unique_ptr<SxImageRgbaBytes> preparedSource;
    const SxImageRgbaBytes* preparedSourceOrigin = nullptr;
    std::unique_ptr<SxImageRgbaBytes> afterEffectsImage;
    SxComponent* settingsContainer = nullptr; // owned unless it has a parent
    std::vector<std::unique_ptr<Layer>> subLayers;
    Layer* parentLayer = nullptr;

private:
    void dropPreparedSource() noexcept;
    bool isSelfOrAncestor (const Layer* candidate) const noexcept;
    void placeSubLayer (std::unique_ptr<Layer> sub, int afterIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Layer)
};

//==============================================================================
/** Makes the layers-panel row of a layer (the panels install it; composite-mode rows for
    layers that use them). */
using LayerRowFactory = std::function<std::unique_ptr<juce::Component> (Layer&)>;

/** Installs (or with an empty function removes) the row factory. Message thread. */
void setLayerRowFactory (LayerRowFactory factory);

/** A new set filled from the XML text stored under key (empty when missing or unreadable). */
std::unique_ptr<SxPropertySet> readNestedXmlSet (const SxPropertySet& set, const juce::String& key);

/** Stores the child's XML form under key. */
void writeNestedXmlSet (const SxPropertySet& child, SxPropertySet& set, const juce::String& key);

/** The registry's class name of a layer: its run-time type name without a "class " prefix. */
juce::String getLayerClassName (const Layer& layer);
