#pragma once

#include "app/undo/SxUndo.h"
#include "effects/layers/SxLayerHost.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/colour/ColorHistoryAddon.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

class GenericAppDocument;
class Layer;
class SxColorComponent;
class SxImageRgbaBytes;
class LayerManager;
class SxMainLookAndFeel;
class SxTool;

//==============================================================================
/** The framework's main content component: the one object that holds the state every
    screen, file road and dialog shares, and the table of virtual operations through which
    a product configures the framework. Exactly one exists at a time; getAppComponent
    returns it from its construction until its destruction starts. Its look-and-feel is
    the desktop default while it lives. Message thread only.
*/
class GenericAppComponent : public juce::ImageComponent,
                            public SxAppComponentAccess,
                            public SxModelInputCallback,
                            public juce::MenuBarModel,
                            public ColorHistoryAddon,
                            public LayerAppServices,
                            public LayerCallback,
                            public LayerManagerCallback
{
public:
    GenericAppComponent();

    /** Clears getAppComponent first, then deletes the tooltip window and every child (the
        picture view and the panels with them) and lets go of its look-and-feel.
    */
    ~GenericAppComponent() override;

    //==============================================================================
    // Identity
    /** The product's display name; the framework's placeholder unless a product overrides it. */
    virtual juce::String getProductName() override;

    /** The short name (names the resource archive); the product name by default. */
    virtual juce::String getShortName() override;

    //==============================================================================
    // Start-up, in the order the main window calls them
    /** Opens the settings files (in the product folder), reads the colour history,
        registers the effect prototypes and creates the picture view.
    */
    virtual void initialise();

    /** Builds the main screen: the picture view, the right-hand effect panel and the pan
        tool ("panTool"), which becomes the current tool.
    */
    virtual void buildUI();

    /** Tool tips of the main screen (none at this level). */
    virtual void setUpTooltips() {}

    //==============================================================================
    // Modal activity: one pair serves every kit sheet, pop-over, overlay and dialog
    /** Keeps mode as the alert-sound flag, makes the component modal (no keyboard focus, no
        callback, not deleted when dismissed) and disables the application's controls.
    */
    virtual void beginModalActivity (juce::Component* component, int mode);

    /** Takes the component (when given) out of modal state with the result 1. When another
        component stays modal the alert sound is switched off and nothing more happens;
        otherwise the alert sound is allowed and the controls are enabled again.
    */
    virtual void endModalActivity (juce::Component* component);

    void enterModalComponent (juce::Component* component, int mode) override { beginModalActivity (component, mode); }
    void exitModalComponent (juce::Component* component) override { endModalActivity (component); }
    void runModalComponent (juce::Component* component, int mode) { beginModalActivity (component, mode); }
    void endModalComponent (juce::Component* component) { endModalActivity (component); }

    /** Enables the controls that modal activity disables; does nothing while no photo is
        loaded (previewImage null) or an exclusive mode runs.
    */
    virtual void enableControls();

    /** Disables the top-bar buttons, panels and tool strip. */
    virtual void disableControls();

    /** Adds a control that modal activity disables and enables (top-bar buttons, panels,
        the tool strip). The control is not owned.
    */
    void addModalControlledComponent (juce::Component* control);

    //==============================================================================
    // Tooltips
    /** Creates the tooltip window (700 ms delay) when "showToolTips" reads true (default
        true) and none exists.
    */
    virtual void createTooltipWindow();

    /** Deletes the tooltip window, if any. */
    virtual void deleteTooltipWindow();

    void showTooltipWindow() override { createTooltipWindow(); }
    void hideTooltipWindow() override { deleteTooltipWindow(); }
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    //==============================================================================
    // What the kit and the layers read
    juce::Component& getAppContainer() override { return *this; }
    SxAppDocumentAccess* getDocumentAccess() override;
    GenericAppDocument* getDocument() const noexcept { return document; }
    bool isShuttingDown() const override { return quitRequested; }
    bool isAlertSoundAllowed() const override { return alertSoundAllowed; }
    juce::PropertiesFile* getUserSettings() override;
    bool getUseImageLocation() const override { return useImageLocation; }
    void setUseImageLocation (bool shouldUse) override { useImageLocation = shouldUse; }
    juce::Component* getEffectControlComponent() override;
    SxImageRgbaBytes* getLastRenderedImage() override { return compositeImage; }
    EaseComponentAnimatorLinkedBottomToTopComponent& getLinkedAnimator() override { return linkedAnimator; }

    /** The application's pan tool (the canvas tool named "panTool"), or null. */
    SxTool* getPanTool() override { return panTool; }

    /** True from the start of a render until its completion has been handled. */
    bool isRendering() const override { return rendering; }

    //==============================================================================
    // What the layers use (registered as the layers' application services)
    LayerCallback* getAppLayerCallback() override { return this; }
    SxTool* getCurrentTool() override { return currentTool; }

    /** Clears the current-tool pointers (the component's and the picture view's) that hold the tool. */
    void forgetTool (SxTool* tool) override;
    juce::String getApplicationName() override { return getProductName(); }

    /** Asks for a re-composite of the area on the render worker (a request is kept until
        the worker takes it; nothing while a render runs). Never composites here. */
    void renderRegion (const SxBounds& area, bool flag) override;

    /** The layer stack of the document. */
    LayerManager* getLayerManager() const noexcept { return layerManager.get(); }

    // LayerCallback
    SxImageRgbaBytes* getSourceImage() override { return previewImage; }
    SxImageRgbaBytes* getOriginalImage() override { return originalImage; }
    void repaintDocument() override;
    /** Records the effect's settings in the undo store (app/undo/GenericAppUndo.cpp). */
    void saveUndoState() override;

    /** Step back or forward through the undo store and restore that state; nothing without
        a photo or at either end. */
    virtual void undo();
    virtual void redo();

    /** The effects the user switches between, in order (the effect layer alone here). */
    virtual std::vector<Layer*> getGroupEffects();

    /** Makes effect index of getGroupEffects the effect layer (nothing here). */
    virtual void selectEffect (int /*index*/, bool /*rebuild*/) {}

    /** Makes the tool current: nothing when it already is; refused when the selected layer
        cannot use it; otherwise deselects the previous tool, hands the tool the picture view
        and selects it. Null deselects and restores the normal cursor. Repaints the view. */
    void setCurrentTool (SxTool* tool) override;

    /** The kit's form: the same for a canvas tool, nothing for anything else. */
    void setCurrentTool (SxToolAccess* tool) override;
    std::vector<SxToolAccess*> getApplicationTools() override;
    SxToolAccess* getApplicationPanTool() override;

    // LayerManagerCallback
    /** Records a render request for the render worker (area null: the whole picture). */
    void renderLayers (bool showProgress, const SxBounds* area) override;
    void requestRender() override { renderLayers (false, nullptr); }

    /** max (width, height) of the working image / 1024; 1 without one. */
    float getRenderScale() override;

    /** The pending render request: the area to render (empty when none) and whether one is
        waiting; the render worker takes it. */
    SxBounds pendingRenderArea = SxBounds::empty();
    bool renderPending = false;
    bool rendering = false;

    /** Asks the running application to quit. */
    virtual void requestQuit();

    /** Shows the given picture (not owned) in the picture view. */
    virtual void setDocumentImage (SxImageRgbaBytes* image);

    /** Reports of the main screen's kit controls. "savePreferenceDoneButton" and
        "cancelPreferenceButton" close the preferences sheet (ignored while it moves): it
        slides up out of sight over 300 ms, leaves modal state and is deleted 300 ms later.
    */
    void controlChanged (juce::Component* control) override;

    //==============================================================================
    // Preferences
    /** Opens the preferences sheet ("preferenceDialog"): added above the top edge, slid
        down until all but its top 25 pixels show, modal. Nothing while one is open.
    */
    virtual void showPreferences();

    /** Every registered effect installs its built-in presets again, then the preset
        browser refreshes (no effect is registered at this level).
    */
    void rebuildDefaultPresets() override {}

    juce::Component* getPreferencesSheet() const noexcept { return preferencesSheet.getComponent(); }

    //==============================================================================
    /** A key goes to the selected layer first; when it declines, to the current tool while
        that is selected. Returns whether one of them used it. Message thread.
    */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Tells the selected layer, then the current selected tool, that a key went down or up;
        always true. Message thread.
    */
    bool keyStateChanged (bool isKeyDown) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::MenuBarModel (the menus come with the commands)
    juce::StringArray getMenuBarNames() override { return {}; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}

    //==============================================================================
    bool quitRequested = false;
    bool useImageLocation = false;
    bool alertSoundAllowed = false;
    bool controlsEnabled = false;
    bool exclusiveMode = false;
    juce::Component* exclusiveComponent = nullptr;

    SxImageRgbaBytes* originalImage = nullptr; // owned by the file roads
    SxImageRgbaBytes* previewImage = nullptr;
    SxImageRgbaBytes* compositeImage = nullptr;

    GenericAppDocument* document = nullptr; // a child
    SxColorComponent* effectControlComponent = nullptr; // a child
    std::vector<SxTool*> tools; // the application's own canvas tools (children)
    SxTool* currentTool = nullptr;
    SxTool* panTool = nullptr; // one of tools

    std::unique_ptr<juce::ApplicationProperties> settings;
    std::unique_ptr<juce::ApplicationProperties> defaultLayerSettings;

    SxUndo undoStore;
    EaseComponentAnimator animator;
    EaseComponentAnimatorLinkedBottomToTopComponent linkedAnimator;

private:
    std::unique_ptr<LayerManager> layerManager;
    std::vector<std::unique_ptr<Layer>> effectPrototypes; // registered from initialise until destruction
    std::unique_ptr<SxMainLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::vector<juce::Component::SafePointer<juce::Component>> modalControlled;
    juce::Component::SafePointer<juce::Component> preferencesSheet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponent)
};

/** The one application component, or null before it exists and once its destruction has
    started (teardown code must cope with null). Message thread.
*/
GenericAppComponent* getAppComponent() noexcept;
