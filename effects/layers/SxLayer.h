#pragma once

#include "core/geometry/SxPlacement.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayerHost.h"
#include "effects/layers/SxLayerRenderPlan.h"
#include "effects/layers/SxTool.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxToolAccess.h"
#include "widgets/popups/SxComboBox.h"
#include "widgets/segments/SxSegmentController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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

    Threads (the rule is in SxLayerRenderPlan.h):
      - Settings (name, visibility, opacity, blend mode, a subclass's own model), tools,
        add-on settings and the UI belong to the thread that edits the layer (the message
        thread for the document's layers). A render never reads them: it reads the layer's
        LayerRenderSnapshot in ctx.snapshot, taken by snapshotForRender when the render was
        planned.
      - The change count (markChanged, needsRendering) is atomic: any thread.
      - The sub-layer and add-on lists and the render caches (outputImage, spareOutput,
        workImage, postPassImage, preparedSource, afterEffectsImage, renderContext,
        fullSizeMode) are guarded by the manager's render lock. A composite holds it while
        it renders; every operation here that changes them takes it (lockForEdit), after
        raising the composite's cancel flag. A layer outside any manager has no lock: it
        belongs to the one thread that uses it.
      - The render operations run on the render worker (or on the thread that edits, for a
        layer rendered directly).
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
    /** The live visibility (the editing thread's; a render reads its snapshot). */
    virtual bool isVisible() const { return visible; }
    virtual void setVisible (bool shouldBeVisible) { visible = shouldBeVisible; }

    /** True while the cached output is older than the layer's last change. Any thread. */
    virtual bool needsRendering() const { return changeCount.load() != renderedCount.load(); }

    /** true: the layer changed (its change count goes up, and its ancestors' too); a
        composite of the stack running on another thread is told to stop (it is not waited
        for: the change goes into the next render). false: the cached output counts as
        current. BEFORE sub-layers follow either way. The editing thread; the prepared
        sources of the layer and its ancestors are made again by their next render.
    */
    virtual void markChanged (bool changed);

    /** A new snapshot of what this layer's render reads of its settings: the base fills
        the shared fields (fillRenderSnapshot); a layer with settings of its own returns its
        own subclass, filled the same way. The thread that edits the layer (the layer
        manager plans a render with it, LayerManager::planRender).
    */
    virtual std::unique_ptr<LayerRenderSnapshot> snapshotForRender() const;

    /** Base: drops the prepared source, runs the add-ons, allocates the output. Subclasses
        call it, then draw into outputImage, checking ctx.isCancelled() now and then.
        Render thread. */
    virtual void render (const LayerRenderContext& ctx);

    /** Lays layerImage over ctx's composite image into dst with the blend mode, over ctx's
        area clipped to the layer image (an empty area: the whole of it) and to dst. The
        opacity is not applied. Nothing when an image is null. */
    virtual void compositeOnto (const LayerRenderContext& ctx, SxImageRgbaBytes* layerImage, SxImageRgbaBytes* dst);

    /** The cached output when it is current for ctx's snapshot (or, without one, for the
        layer's change count) and of the composite image's size; otherwise renders. A
        cancelled render returns null and keeps the previous output, which stays stale.
        Render thread, under the render lock. */
    virtual SxImageRgbaBytes* getRenderedImage (const LayerRenderContext& ctx);
    virtual void allocateOutputImage (const LayerRenderContext& ctx);
    virtual void releaseOutputImage();
    virtual bool isAlwaysRendered() const { return false; }
    virtual bool hasPostPass() const { return false; }
    virtual SxImageRgbaBytes* renderPostPass (const LayerRenderContext&) { return nullptr; }
    virtual void releasePostPassImage();
    virtual void paintOnDocument (juce::Graphics&, SxAppDocumentAccess*, const SxBounds& /*drawnArea*/, const SxBounds& /*imageBounds*/) {}
    /** Offers the key to the add-ons in order; true once one handles it. */
    virtual bool keyPressed (const juce::KeyPress& key);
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

    /** Appends a sub-layer (owned from now on); see insertSubLayer. The sub-layer edits
        take the render lock (they change what a composite walks). */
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

    /** The cached output. A render may replace it: read it while no composite of the
        stack runs, or under the render lock. */
    SxImageRgbaBytes* getOutputImage() const noexcept { return outputImage.get(); }

    /** True when image is the layer's spare buffer: the one its next render writes into
        (the output before the last render, which a view may still show). Takes the render
        lock. */
    bool isSpareBuffer (const SxImageRgbaBytes* image) const;

    /** Hands the output image to the caller (the layer keeps none). Under the render lock. */
    std::unique_ptr<SxImageRgbaBytes> detachOutputImage() noexcept { return std::move (outputImage); }

    /** The manager's render lock (see LayerManager::lockForEdit), or none for a layer
        outside a manager. */
    std::unique_lock<std::recursive_mutex> lockForEdit (bool structureChange) const;

    /** Drops the pointers to a plan's snapshots that the last composite left in the render
        contexts of the layer and its sub-layers (the plan goes with the composite). Under
        the render lock. */
    void forgetRenderSnapshot() noexcept;

    bool acceptsSubLayer (const Layer* candidate) const;
    bool insertSubLayerBefore (std::unique_ptr<Layer>& sub, Layer* existing);

    /** A visible AFTER sub-layer with opacity exists (the live list: editing thread). */
    bool hasVisibleAfterSubLayer() const;

    /** A copy of the area of input (clipped to it) in afterEffectsImage for the AFTER
        sub-layers, colours unpremultiplied on request; null for null input or when no
        visible AFTER sub-layer with opacity exists (as the current render's snapshot says,
        or the live list without one). Render thread. */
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
    // Settings and UI state: the editing thread's. A worker never reads them; a render
    // reads what snapshotForRender copied of them.
    int compositeMode = 0;
    float layerOpacity = 1.0f;
    bool showOpacitySlider = false;
    bool showSourceImageButton = false;
    juce::String layerName;
    SxTool* currentTool = nullptr; // one of tools
    std::vector<SxUpdateComponent*> uiUpdaters; // not owned
    int selectedTabIndex = -1;
    SxPlacement placement;
    bool fullSizeMode = false; // render lock (changed only by the full-size calls)
    bool selected = false;
    bool visible = true;
    bool dependsOnLayersBelow = true;
    bool includeInPreset = true;
    bool subLayersShown = true;

    /** Fills the shared fields of a snapshot from the live layer (sub-layers and the
        add-ons' copies included):
        what a subclass's snapshotForRender calls for its own snapshot class. The editing
        thread. */
    void fillRenderSnapshot (LayerRenderSnapshot& snapshot) const;

protected:
    /** Counts the output as current for ctx's snapshot (for layers that override
        getRenderedImage). Render thread. */
    void markRendered (const LayerRenderContext& ctx) noexcept;

    std::vector<std::unique_ptr<SxTool>> tools; // the editing thread's
    std::vector<std::unique_ptr<SxMainTabComponent>> settingsPages; // the editing thread's

    // Walked by a render: changed on the editing thread under the render lock.
    std::vector<AddonCallback*> addons; // owned; each registers itself

    // Render caches: a worker reads and writes them under the render lock, which the
    // composite holds; any other thread takes it first (lockForEdit).
    std::unique_ptr<SxImageRgbaBytes> outputImage, postPassImage, workImage;
    std::unique_ptr<SxImageRgbaBytes> spareOutput; // last buffer, reused by the next render
    LayerRenderContext renderContext;
    std::unique_ptr<SxImageRgbaBytes> preparedSource;
    const SxImageRgbaBytes* preparedSourceOrigin = nullptr;
    uint64_t preparedSourceChange = 0; // the change count preparedSource was made for
    std::unique_ptr<SxImageRgbaBytes> afterEffectsImage;

    // Set on the editing thread while no render of the layer can run (adding it to a
    // stack or parent, under the render lock); a render may read them.
    LayerCallback* layerCallback = nullptr;
    LayerManager* layerManager = nullptr;
    Layer* parentLayer = nullptr;
    std::vector<std::unique_ptr<Layer>> subLayers; // changed under the render lock

    SxComponent* settingsContainer = nullptr; // owned unless it has a parent; editing thread

private:
    void dropPreparedSource() noexcept;
    bool isSelfOrAncestor (const Layer* candidate) const noexcept;
    void placeSubLayer (std::unique_ptr<Layer> sub, int afterIndex);
    uint64_t changeCountFor (const LayerRenderContext& ctx) const noexcept;
    void renderSubLayers (const LayerRenderContext& ctx, SxImageRgbaBytes* image, int kind);

    /** One sub-layer as a render sees it. */
    struct SubLayerView
    {
        Layer* layer;
        int kind;
        bool visible;
        float opacity;
        LayerRenderSnapshot* snapshot; // null: the live layer (a render on the editing thread)
    };

    /** The sub-layers a render of ctx reads: those of its snapshot, or (no snapshot: a
        render on the editing thread) the live list. */
    std::vector<SubLayerView> subLayersFor (const LayerRenderContext& ctx) const;

    // Change count: bumped by markChanged (true); renderedCount is the count the cached
    // output is current for. Any thread.
    std::atomic<uint64_t> changeCount { 1 }, renderedCount { 0 };
    std::atomic<bool> workImageStale { false }; // a load asks the next render to drop it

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
