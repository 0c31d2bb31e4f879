#pragma once

#include "app/host/HostColourProfile.h"
#include "app/host/HostHandOff.h"
#include "app/undo/SxUndo.h"
#include "core/base/SxSmartPtr.h"
#include "effects/layers/SxLayerHost.h"
#include "gpu/GPUTextureLimit.h"
#include "panels/presets/PresetManager.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/colour/ColorHistoryAddon.h"
#include "widgets/dialogs/SxNamingDialog.h"

#include <juce_data_structures/juce_data_structures.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GenericAppDocument;
class Layer;
class SxActivityContainer;
class SxAdvertisementClass;
class CropController;
class LayerController;
class SxCallOutBox;
class SxGlobalRandomizeHintGlow;
class SxLabel;
class SxMainTabController;
class SxTabSegmentController;
class SxPropertySet;
class SxColorComponent;
class SxImageRgbaBytes;
class SxImageAlphaByte;
class LayerManager;
class RenderThread;
class StaticImageLayer;
class SxMainLookAndFeel;
class SxTool;
class AppPresetBrowserHost;
class PresetPreviewRenderer;
struct ProjectSaveData;
class ThreadedActivityWindow;
struct FullSizeRenderWork;
struct PhotoOpenWork;

class GenericAppComponent;
class BuiltInPresetInstall;
class SxSettingsWriter;
class SxFocusKeeper;

/** The answers of the plug-in mode's "Quit or Apply?" alert: Apply saves (hands the
    picture back), Quit quits, Cancel does nothing. Message thread.
*/
struct PluginQuitAlertAnswers final : SxControlChangedCallback
{
    explicit PluginQuitAlertAnswers (GenericAppComponent& a)
        : app (a) {}

    void controlChanged (juce::Component* control) override;

    GenericAppComponent& app;
};

//==============================================================================
/** One entry of the main component's effect list: the working instances of its effects
    (not owned by the group), its name and icon, and its sub-groups.
*/
struct EffectGroup
{
    std::vector<Layer*> effects;
    juce::String name;
    juce::Image icon;
    std::vector<EffectGroup> subGroups;
};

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
                            public juce::ApplicationCommandTarget,
                            public ColorHistoryAddon,
                            public LayerAppServices,
                            public LayerCallback,
                            public LayerManagerCallback,
                            public PresetManagerCallback,
                            public SxNamingDialogCallback,
                            public juce::Button::Listener,
                            public juce::MultiTimer,
                            public juce::FileDragAndDropTarget,
                            public SxAdvertisementCallback
{
public:
    /** The version this build writes under "lastVersionNumber" (1.8.0). */
    static constexpr int currentProductVersionNumber = 0x10800;

    /** The working copy of the opened photo in the product folder, deleted at quit. */
    static constexpr const char* workingCopyFileName = "origBeforeEdit.tmp";

    /** Timer ids of the component's timed steps. */
    static constexpr int notifyTimerId = 8100;
    static constexpr int pendingPresetTimerId = 300, delayedEffectSelectionTimerId = 302;
    static constexpr int presetThumbnailTimerId = 3005;
    static constexpr int refitAfterOpenTimerId = 8200, randomizeHintTimerId = 8400;

    /** The largest side the working copy's 16-bit sizes hold. */
    static constexpr int maxWorkingCopySide = 32767;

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

    /** "Orlomet"; nothing reads it. */
    virtual juce::String getCompanyName() { return "Orlomet"; }

    /** The product's reverse-domain identifier (sharing and notifications). */
    juce::String getBundleIdentifier() override { return "com.orlomet.framework"; }

    /** The hashtag shares carry; none here. */
    virtual juce::String getShareHashtag() { return {}; }

    /** The project file extension, without the dot. */
    virtual juce::String getProjectExtension() { return "ohp"; }

    /** The inclusive box the preview photo is fitted into (x, y, width, height). */
    virtual juce::Rectangle<float> getPreviewSize() { return { 0.0f, 0.0f, 1300.0f, 1300.0f }; }

    /** The full-size render box; nothing in this program asks for it. */
    virtual juce::Rectangle<float> getRenderSize() { return { 0.0f, 0.0f, 3199.0f, 3199.0f }; }

    /** The most layers a stack may hold (-1: no limit). */
    virtual int getMaximumLayerCount() { return 10; }
    int getMaxLayerCount() override { return getMaximumLayerCount(); }

    /** The version below which a start reinstalls the built-in presets; -1: never. */
    virtual int getPresetReinstallVersion() { return -1; }

    /** The version below which a start empties the product folder; -1: never. */
    virtual int getDataResetVersion() { return -1; }

    virtual juce::String getRandomizeButtonCaption() { return {}; }
    virtual juce::String getSpecialRandomizeButtonCaption() { return {}; }
    virtual juce::StringArray getRandomPresetFolders() { return {}; }
    virtual juce::StringArray getPluginInstallTargets() { return {}; }

    /** Twice the GL maximum texture size read at start-up (negative without a context). */
    virtual int getMaximumImageSize();

    //==============================================================================
    // Framework switches: constant answers a product overrides to turn a mode on or off
    virtual bool isLayerStackMode() { return false; }
    virtual bool detectsHost() { return false; }
    virtual bool suppressesHostDetection() { return false; }
    virtual bool hostRequiresOriginalSize() { return false; }
    virtual bool releasesFullSizeAfterHandOff() { return false; }
    virtual bool hasDefaultLayerSettings() { return false; }
    virtual bool supportsProjects() { return false; }
    virtual bool supportsNewProject() { return false; }
    virtual bool usesCategoryPresetBrowser() { return false; }
    virtual bool showsProjectsCategory() { return false; }
    virtual bool rendersPresetThumbnails() { return false; }
    virtual bool offersManualRendering() { return false; }
    virtual bool limitsImageSize() { return false; }
    virtual bool usesAreaAverageScaling() { return false; }
    virtual bool blursPreview() { return false; }
    virtual bool effectPanelSpansFullHeight() { return false; }
    virtual bool layerModeKeepsRandomize() { return false; }
    virtual bool showsRandomizeHintGlow() { return false; }
    virtual bool showsNewRecipeButton() { return false; }
    virtual bool showsCropButton() { return true; }
    virtual bool showsOriginalButton() { return true; }
    virtual bool usesSubToolBar() { return false; }
    virtual bool hasProductTips() { return false; }
    virtual bool hasSecondProductTips() { return false; }
    virtual bool offersRevealPresetFolder() { return false; }
    virtual bool offersPluginInstall() { return false; }
    virtual bool randomizesAfterRandomPreset() { return false; }
    virtual bool showsProgressWhenRestoringLayers() { return true; }
    virtual bool restoresPreviewAfterFullSizeRender() { return true; }
    virtual bool drawsImageBackdrop() { return true; }

    /** Host test: kind 0 holds when no host editor started the program, kind 1 when any
        plug-in host did.
    */
    virtual bool isHost (int kind);
    virtual bool isPluginMode() { return isHost (1); }

    //==============================================================================
    // Start-up, in the order the main window calls them
    /** Opens the settings files (in the product folder), keeps the version bookkeeping
        ("lastVersionNumber" becomes 67584), registers the effects, creates the picture
        view, reads the colour history and lets every effect whose preset folder holds at
        most one file install its built-in presets.
    */
    virtual void initialise();

    /** Registers the product's effects (none at this level). */
    virtual void registerEffects() {}

    /** Registers an effect prototype (kept until the component is deleted) and appends a
        working instance of it, owned by this component while outside the stack, to the
        default effect group, which the first call creates (named after the product, with
        the "icon_png" icon at 128 x 128). Returns the working instance; null for null.
    */
    Layer* addEffect (std::unique_ptr<Layer> prototype);

    /** Finishes the first screen once the application's start-up message arrives: focus,
        the panels' remembered open state, the batch run (then quit) and the notification
        timer.
    */
    virtual void restorePanelState();

    /** Built-in preset install of the layer-stack mode (nothing here). */
    virtual void installBuiltInPresetsInLayerMode (bool reinstall) { juce::ignoreUnused (reinstall); }

    /** Blocks until the start's built-in preset install has finished (at once when none
        runs). Message thread.
    */
    void waitForBuiltInPresetInstall();

    /** True while the start's built-in preset install runs on its worker. */
    bool isInstallingBuiltInPresets() const;

    /** Called on the message thread, by a posted message, once the start's built-in preset
        install has finished: the preset strip reads its folder again.
    */
    virtual void builtInPresetsInstalled();

    //==============================================================================
    // Host hand-off mode (app/GenericAppComponentHost.cpp); nothing outside host mode.
    static constexpr int loadHostDataTimerId = 8300;

    /** The host code of the program that started this one (the command line "photoshop ",
        else the parent's executable path); prints the process ids. */
    virtual int detectHostKind();

    /** Plug-in hosts (unless hostRequiresOriginalSize): after 500 ms the four hand-off
        paths name the files in the user's home folder. */
    virtual void prepareHandOffPaths();

    /** Hosts that take pixels back: without the flag file, or with a missing or damaged
        image file header, the process ends (endHostSession 174). */
    virtual void openHandOffSession();

    /** The first screen's host step: the header is read again (ending the session when it
        fails) and the full read is timed 325 ms later. */
    virtual void startHostSession();

    /** Ends the process at once with the exit code (a line on stderr first). */
    virtual void endHostSession (int exitCode);

    /** Reads the host image file whole, checked before anything is allocated; the picture
        becomes the photo (the file is deleted unless hostRequiresOriginalSize) and the
        document is rebuilt. A missing or bad file ends the session. A timed load still
        pending is cancelled. Returns success. */
    virtual bool loadHostData();

    /** savePhoto's host road: renders at full size and converts the result into the
        host's layout on the render's worker; the message thread writes the bytes back,
        signals the host and quits. A render or conversion that fails (memory) is reported
        and nothing is handed back. False when no host takes pixels back (the normal road
        follows). */
    virtual bool handBackToHost();

    /** Hosts that take a file back (codes 3, 4 and 8): renders at full size and writes
        the result over the opened file (the photo-library host also gets the settings as
        a "VER2" preset at hostPresetPath), then quits. A failed render or write is
        reported and nothing quits. False for other hosts (the normal road follows). */
    virtual bool handFileBackToHost();

    /** After the host picture was read: without a repeat, rebuilds the document for
        editing. With one, reads the action-data file (ending the session when it is
        missing, damaged, or names no effect of the group), loads its settings into the
        named effect (the whole stack in layer-stack mode) and saves at once, unseen. */
    virtual void applyHostActionData();

    /** Converts a picture from the host's colour profile to sRGB, or back. Only in plug-in
        mode with a profile present; a profile Little CMS refuses leaves the picture as it
        was (a line on stderr). Returns whether it converted. Any thread. */
    bool convertHostImageToSrgb (SxImageRgbaBytes& image);
    bool convertSrgbToHostProfile (SxImageRgbaBytes& image);
    bool convertWithHostProfile (SxImageRgbaBytes& image, HostProfileDirection direction);

    /** In plug-in mode composites photo over result weighted by the host mask (inverted
        selection, the photo's size) and multiplies the result's alpha by the photo's, so
        what the host did not select comes back unchanged. False (result untouched)
        outside plug-in mode, without a mask, or when the sizes differ. */
    virtual bool applyHostMask (SxImageRgbaBytes& result, const SxImageRgbaBytes& photo, const SxImageAlphaByte& mask);

    /** The host mask at the photo's size, or null when the host sent no selection. */
    std::unique_ptr<SxImageAlphaByte> makeHostMaskForPhoto() const;

    /** Shows the unchanged preview outside the host's selection in the composite the view
        gets (a copy: the stack's own composite stays as rendered). */
    void maskCompositeForHost();

    /** A quit request in plug-in mode shows "Quit or Apply?" and refuses (false); true
        otherwise. */
    bool confirmPluginQuit();

    /** The result in the host's layout: the host's selection and colour profile applied
        (in place), then encoded by the host record. Any thread; reads only the hand-off
        state, which nothing changes while a hand-back runs.
    */
    juce::MemoryBlock encodeResultForHost (SxImageRgbaBytes& result);

    /** The photo-library host's mode: host kind 8 and the "Apply to Photo" button in place
        of the save button (the get-photo button goes: the host supplies the photo). The
        first completed render then applies pendingPresetPath, when set. Message thread.
    */
    virtual void enterPhotosHostMode();

    static constexpr int photosPresetTimerId = 304;

    /** The photo-library host, at the first completed render: the host's preset is
        applied 100 ms later (applyPhotosHostPreset). */
    void photosHostRenderCompleted();

    /** The photo-library host's preset (pendingPresetPath), chosen as if from the strip. */
    void applyPhotosHostPreset();

    juce::int32 hostRepeatLength = 0;
    bool hostRepeatPending = false; // applyHostActionData's save is the host's repeat
    bool handedBackToHost = false; // the picture went back: quitting asks nothing more
    HostImageRecord hostImageRecord;
    juce::MemoryBlock hostProfile;
    std::vector<uint8_t> hostMask; // one byte a pixel of the host picture, inverted; empty: no selection
    std::unique_ptr<SxImageAlphaByte> previewMask; // hostMask at the preview's size
    SxRef<SxImageRgbaBytes> hostMaskedComposite; // what the view shows in host mode
    juce::String hostPresetPath; // the photo-library host's settings file

    /** Batch mode: opens batchInputPath, picks a random effect with random settings and
        saves to batchOutputPath (or its first free " (n)" name) on the save road. Every
        failure prints one line on stderr, sets exit code 1 and leaves no output file and
        no working copy. Message thread; the caller quits afterwards.
    */
    virtual void runBatchRender();

    //==============================================================================
    // Opening a photo (GenericAppComponentOpen.cpp)
    /** Reads the file, scales its preview and writes the working copy on a worker under
        the busy overlay "Opening Photo..." (the window keeps painting; the controls wait);
        batch mode reads it on the calling thread and writes no working copy. Only when
        the photo decoded are the old photo and preview released, "ImagePath",
        "freshProject" (true), "freshProjectUndoCount" and "NeedsToLoadImagePath" (empty)
        written, the window titled with the file name and the document rebuilt. A file
        that does not decode leaves document, view, title, working copy and settings as
        they were and shows the kit's alert. refitLater (the command line) fits the view
        again 1.5 s later. While a render runs the open waits for its end, in order; a
        file asked for while another is read opens after it (of several, the last).
        Returns once the photo is installed (or refused). Message thread.
    */
    virtual void openImage (const juce::File& file, bool refitLater);

    /** A new, empty open work (PhotoOpenWork); openImage fills in its request. A product
        may hand a subclass that reads the file its own way. Message thread.
    */
    virtual std::shared_ptr<PhotoOpenWork> createPhotoOpenWork();

    /** The file chooser ("Image Selection"), then openImage of the chosen file; with
        "useImageLocation" set a cancelled chooser stores an empty "ImagePath".
        Message thread (runs a modal loop).
    */
    virtual void getPhoto();

    /** Posts getPhoto, so the chooser opens after the click that asked for it has been
        handled. Message thread.
    */
    void postGetPhoto();

    /** The file the user chose in the image chooser, or an empty file when cancelled. */
    virtual juce::File choosePhotoFile();

    /** Tells the user that the file could not be opened (the kit's alert). */
    virtual void showOpenFailure (const juce::File& file);

    /** Outside host mode: whether one of the paths ends (case ignored, no dot needed)
        with "ohp", "JPG", "PNG", "JPEG", "TIF", "TIFF" or the project extension.
    */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Dismisses a panel in exclusive mode, then opens the first path only. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Makes the preview from the photo (fitted into getPreviewSize, area average when
        usesAreaAverageScaling), puts it under the stack as the StaticImageLayer, tells
        every effect of every group the new source, installs effect 0 the first time
        (later photos keep the chosen effect, marked changed), shows the plain preview
        fitted to the view, resets the undo store to the first state and asks for a
        render. keepState: the same photo changed in place (crop). Nothing without a
        photo; waits for a running render. Message thread. In layer-stack mode the stack
        above the base is emptied and filled again from the saved default layers
        (loadStartupLayers), or with the first effect when none were saved.
    */
    virtual void rebuildDocument (bool keepState);

    /** "Reset Layers": rebuildDocument with keepState true. Message thread. */
    void rebuildDocumentFromDefaults() override;

    /** Loads the saved default layers ("startupLayerSettings" of the default-layer-settings
        file) into the stack when hasDefaultLayerSettings and the entry parses to a non-empty
        set; the layers panel (when there is one) re-reads its rows. Returns whether layers
        were loaded; false leaves the stack as it was. Message thread.
    */
    bool loadStartupLayers();

    /** The layers panel of the layer-stack mode; null when not built (this product builds
        none). */
    juce::Component::SafePointer<LayerController> layersPanel;

    /** selectEffect (0, false), then renderPreview. */
    virtual void selectFirstEffect();

    /** Enables the controls, takes the keyboard focus and repaints the picture view. */
    virtual void refreshControls();

    /** The preview box a photo of the given size is fitted into (inclusive spans of
        at most the preview box's spans, aspect kept). */
    juce::Point<int> getPreviewSizeFor (int photoWidth, int photoHeight);

    /** The base layer of the stack, or null before the first photo. */
    StaticImageLayer* getBaseLayer() const;

    /** Makes the photo the full-size original (originalImage), releasing the previous
        one (a view that shows it keeps its own reference). Message thread, never while
        a render runs. */
    void replaceOriginalImage (std::unique_ptr<SxImageRgbaBytes> photo);

    //==============================================================================
    // Project files (app/GenericAppComponentProjects.cpp). Message thread unless said.
    /** Opens a project: at once when "freshProject" reads true (default), otherwise after
        the "Save Project?" question (openProjectQuestionAnswered). */
    virtual void openProject (const juce::File& file);

    /** The answer of "Save Project?": 2 (No) loads the file; 1 (Yes) saves first
        (saveImageOrProject; a document that is not a project stores the file under
        "NeedsToLoadImagePath" to be opened after); anything else does nothing. */
    void openProjectQuestionAnswered (int result, const juce::File& file);

    /** The native Yes/No/Cancel box "Save Project?" over this component; answer gets 1
        (Yes), 2 (No) or 0 (Cancel). */
    void askToSaveProject (std::function<void (int)> answer);

    /** Yes to "Save Project?" before file opens: saveImageOrProject, which opens the file
        afterwards (stored under "NeedsToLoadImagePath") unless the document is itself a
        project. */
    void saveProjectBeforeOpening (const juce::File& file);

    /** Reads the project whole into temporaries; a missing, damaged or forged file leaves
        the document as it was and is reported (showProjectFailure). Otherwise the project's
        photo and resolution replace the document's, "ImagePath" names the file, the stack
        is rebuilt (single-effect mode: the first stored layer of a registered effect's
        class loads into that effect, which becomes the effect layer; other layers are
        ignored), the colour history is replaced, the undo store holds one state and the
        preview renders. Waits for a running render. Returns whether it loaded now. */
    virtual bool loadProject (const juce::File& file);

    /** Tells the user why a project did not open: a stderr line, and the kit's alert
        outside batch mode when the file exists. */
    virtual void showProjectFailure (const juce::File& file, const juce::String& reason);

    /** Hook inside loadProject, after the stack was filled; empty. */
    virtual void projectLoaded() {}

    /** Writes the document as a "VER3" project (the layer stack, the colour history, the
        photo with its resolution, a 400 x 400 thumbnail of the picture shown) through a
        temporary file, so a failure keeps an older file; lastProjectSaveResult says
        whether it was written and why not. Message thread (SaveProjectActivityWindow
        gathers the same on the message thread and writes it on its worker). */
    virtual void saveProject (const juce::File& file);
    juce::Result lastProjectSaveResult { juce::Result::ok() };

    /** What a project save writes, gathered now (see ProjectSaveData); null without a
        photo. Message thread. */
    std::unique_ptr<ProjectSaveData> gatherProjectSave();

    /** The photo under "ORIG_IMAGE" and the resolution ("doc_WidthDPI", "doc_HeightDPI");
        false (nothing stored) without a photo or for one too large to store. */
    virtual bool saveDocumentImage (SxPropertySet& set);

    /** The application's list of files to open: discarded. */
    virtual void openFiles (const std::vector<juce::String>& paths) { juce::ignoreUnused (paths); }

    /** Empties the product folder: every entry whose name does not begin with a dot
        goes with its contents; links are removed, never followed. Nothing happens unless
        the folder is the product's own (see clearDataFolderContents). Message thread.
    */
    virtual void clearApplicationDataFolder();

    /** Each timed step stops its own timer; the ids are listed above. Message thread. */
    void timerCallback (int timerId) override;

    /** Asks the preset-thumbnail renderer to stop, waits for it and deletes it (nothing
        when none runs). Message thread.
    */
    virtual void stopPresetPreviewThread();

    /** Decides a quit request: outside host mode deletes the working copy
        "origBeforeEdit.tmp" in the product folder and answers true.
    */
    virtual bool confirmQuit();

    /** False exactly once after suppressOverlayOnce was set (clearing it); true otherwise. */
    virtual bool shouldShowActivityOverlay();

    /** Shows the component's busy overlay centred in the picture view (see the cpp for
        the attach rule). Message thread.
    */
    void showActivityOverlay (const juce::String& message, bool spinning, bool attach);

    /** Removes and deletes the busy overlay, if any. */
    void hideActivityOverlay();
    SxActivityContainer* getActivityOverlay() const noexcept { return activityOverlay.get(); }

    /** A property set read from an XML file; empty when it does not parse. */
    virtual std::unique_ptr<SxPropertySet> loadPropertySetFromXmlFile (const juce::File& file);

    /** The lines of a text file, or none when the file parses as XML or is empty. */
    virtual juce::StringArray loadFileLinesUnlessXml (const juce::File& file);

    //==============================================================================
    // Notifications (app/GenericAppComponentNotifications.cpp)
    /** Creates the idle notification component (once): a zero-size child named
        "SxAdvertisementClass" that opens links through this component.
    */
    virtual void createNotificationComponent();

    /** Starts the notification component when the main setting "currentSaveCount_v2"
        (default 0) is above 5; the component itself starts at most once per run.
    */
    virtual void startNotificationCheck();

    SxAdvertisementClass* notificationComponent = nullptr; // a child

    //==============================================================================
    // Effect groups
    std::vector<EffectGroup>& getEffectGroups() noexcept { return effectGroups; }
    int getCurrentEffectGroupIndex() const noexcept { return currentGroupIndex; }
    juce::String getCurrentEffectGroupName() const;
    juce::Image getCurrentEffectGroupIcon() const;

    /** Builds the main screen at 1024 x 768: the top bar with its buttons, the preset strip
        below the bottom edge, the effect panel beyond the right edge with its title and
        tabs, the two arrows that slide it, the hidden sub-tool bar, the picture view
        between them and the pan tool, which becomes the current tool. The edit controls
        start disabled. Called once, after initialise. Message thread.
    */
    virtual void buildUI();

    /** Appends an empty group and makes it current. */
    void addEffectGroup (const juce::String& name, const juce::Image& icon);

    /** Appends an empty sub-group to the current group and makes it current. */
    void addEffectSubGroup (const juce::String& name);

    /** Further effects go to the current group itself. */
    void endEffectSubGroup() { currentSubGroupIndex = -1; }

    /** The current group (a default one is created when there is none). */
    EffectGroup& getCurrentEffectGroup();

    /** Makes groupIndex (clamped) current and remembers it under "LastCategory", names the
        preset strip after it, rebuilds its segments and selects effectIndex; nothing when
        the group already is current.
    */
    void selectEffectGroup (int groupIndex, int effectIndex, bool notify) override;

    /** selectEffectGroup with the first group of that name, case ignored (0 when none). */
    void selectEffectGroupByName (juce::String name, int effectIndex, bool notify) override;

    std::vector<juce::Image> getEffectGroupIcons() override;
    std::vector<juce::String> getEffectGroupNames() override;
    void presetCategoryChanged (int, int, bool) override;

    /** Makes the effect the document's effect layer and builds its panels: the outgoing
        effect leaves the stack unchanged (it keeps its settings for the next switch), every
        effect drops its preview caches, the current tool is cleared, the new effect is
        marked changed (with notify a preview render follows), its settings pages fill the
        effect panel, the preset strip selects its segment and its tool panel (when it has
        one) shows in the sub-tool bar. Nothing for null, before the first photo (no base
        layer) or when the effect already is the effect layer. Message thread, no render
        running.
    */
    virtual void switchToEffect (Layer* effect, bool notify);

    /** The effect and the tool panel the panels were last built for (null: none). */
    Layer* getShownEffect() const noexcept { return shownEffect; }

    /** Hands an effect's working instance back to the component while it is outside the
        stack (a rebuild that empties the stack returns the effect layer this way); the
        component keeps it for the next switch. Null is ignored.
    */
    void keepEffectInstance (std::unique_ptr<Layer> instance);

    /** Takes the working instance of effect out of the component's keeping (null when the
        component does not hold it, e.g. while it is in the stack).
    */
    std::unique_ptr<Layer> takeEffectInstance (Layer* effect);

    /** A random index into the current group's effects, drawn from the process-wide seeded
        generator; 0 for an empty group.
    */
    virtual int getRandomEffectIndex();

    /** The randomize button: a random effect of the group with every layer's settings
        randomized, rendered, then recorded for undo (layer-stack mode: a random preset).
    */
    virtual void randomize();

    /** A random preset (layer-stack mode only; filled in with the preset road). */
    virtual void applyRandomPreset() {}

    /** The effect layer randomizes its own settings (the effect stays); recorded for undo. */
    void randomizeCurrentEffect() override;

    /** Hides the panels that show, or opens both when both are hidden (the Tab key). */
    virtual void togglePanels();

    /** Slides the effect panel out to the right / in from the right over 150 ms, the preset
        strip's top following; ignored while it slides. The open state is remembered under
        "effectControlComponentOpened".
    */
    virtual void hideEffectPanel();
    virtual void showEffectPanel();

    /** Whether the effect panel's left edge is at or beyond this component's right edge. */
    bool isEffectPanelHidden() const;

    /** true: the view shows the preview photo; false: the layer stack's cached composite. */
    virtual void showOriginal (bool show);
    bool isShowingOriginal() const noexcept { return showingOriginal; }

    /** Products with those buttons fill them in. */
    virtual void randomizeSpecial() {}
    virtual void newRecipe() {}

    /** The randomize hint (never shown in this product, whose switch is off); hiding
        tolerates absent glows.
    */
    virtual void showRandomizeHintGlow();
    virtual void hideRandomizeHintGlow();
    virtual void positionRandomizeHintGlow();

    /** Opens the crop pop-over over the working copy, starting from the last rectangle. */
    virtual void openCropPopover();

    /** A successful crop: cropped (the crop of the working copy) becomes the photo and the
        document is rebuilt keeping every effect's settings; the preview renders again and
        a save writes the cropped size. The working copy stays the uncropped photo, so the
        next crop starts from it. Null or empty: nothing changes. Waits for a running
        render. Message thread.
    */
    virtual void installCroppedPhoto (std::unique_ptr<SxImageRgbaBytes> cropped);

    /** The rectangle and mode of the last applied crop (empty before the first). */
    SxBounds cropRectangle = SxBounds::empty();
    int cropMode = 0;

    /** Forwards a button's click to controlChanged. */
    void buttonClicked (juce::Button* button) override;

    /** The original button's press state drives the original view. */
    void buttonStateChanged (juce::Button* button) override;

    /** The screen's children (null until buildUI; all owned as children). */
    SxMainTabController* mainTabController = nullptr;
    SxTabSegmentController* tabSegmentController = nullptr;
    SxLabel* effectTitleLabel = nullptr;
    juce::Component* topBar = nullptr;
    juce::Component* topBarShadow = nullptr;
    juce::Component* subToolBar = nullptr;
    juce::Component* subToolInside = nullptr;
    juce::ImageButton* hidePanelArrow = nullptr;
    juce::ImageButton* showPanelArrow = nullptr;

    /** Finds a child of this component by its component name (null when none). */
    juce::Component* findScreenChild (const juce::String& name) const;

    /** Timer ids of the screen and the effect switches. */
    static constexpr int effectPanelHiddenTimerId = 100, effectPanelShownTimerId = 101;
    static constexpr int randomizeTimerId = 301, selectFirstEffectTimerId = 302;
    static constexpr int documentFocusTimerId = 9000;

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

    /** Takes the screen for one component: disables the controls, silences the alert,
        keeps the component and makes enableControls do nothing until endExclusiveMode.
    */
    virtual void beginExclusiveMode (juce::Component* component);

    /** Gives the screen back (alert silent, no exclusive component) and enables the
        controls again when a photo is open.
    */
    virtual void endExclusiveMode();

    //==============================================================================
    // Tooltips
    /** Creates the tooltip window when "showToolTips" reads true (default true) and none
        exists: a desktop window of its own that shows a tip 800 ms after the pointer
        rests, drawn by the component's look-and-feel.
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
    void saveUserSettings() override;
    ColorHistoryAddon* getColorHistory() override { return this; }
    bool showsSubToolBar() override { return usesSubToolBar(); }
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

    /** A quick partial update: a render of the area on the worker without the busy
        overlay (dropped while a render runs: its completion shows the change). Never
        composites on the message thread. */
    void renderRegion (const SxBounds& area, bool flag) override;
    /** The job on a ThreadedActivityWindow worker under the busy overlay, waited for. */
    void runBusyJob (const juce::String& message, int stopTimeoutMs, int priority, const std::function<void()>& job) override;
    /** SxInfoWizardController::show without a "More Info..." button. */
    void showTipsWizard (const std::vector<juce::Image>& pages, const juce::String& name, bool force, const juce::String& title, juce::Point<float> size) override;

    /** The view keeps a copy of the last composite until the smaller stack's arrives. */
    void layersWillBeDeleted() override { holdShownComposite(); }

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

    /** Whether Undo / Redo would act now: the controls are enabled and the undo store has a
        step that way. The buttons and the menu items follow these. */
    bool canUndo() const;
    bool canRedo() const;

    /** Enables the undo and redo buttons as canUndo and canRedo say and tells the menu bar
        when that changed. Message thread. */
    void refreshUndoControls();

    /** The effects the user switches between: the current group's, in order. */
    virtual std::vector<Layer*> getGroupEffects();

    /** Makes effect index of the current group the effect layer (switchToEffect); nothing
        for an index outside the group.
    */
    virtual void selectEffect (int index, bool notify);

    /** Makes the tool current: nothing when it already is; refused when the selected layer
        cannot use it; otherwise deselects the previous tool, hands the tool the picture view
        and selects it. Null deselects and restores the normal cursor. Repaints the view. */
    void setCurrentTool (SxTool* tool) override;

    /** The kit's form: the same for a canvas tool, nothing for anything else. */
    void setCurrentTool (SxToolAccess* tool) override;
    std::vector<SxToolAccess*> getApplicationTools() override;
    SxToolAccess* getApplicationPanTool() override;

    // LayerManagerCallback
    /** Starts the preview render worker for the area (null: the whole preview), with
        the "Rendering..." overlay (attached when showProgress and not suppressed once)
        modal and the controls disabled. Dropped while a render runs or batch mode holds
        renders, and without a preview. Records the request in renderPending and
        pendingRenderArea. Message thread. (GenericAppComponentRender.cpp)
    */
    void renderLayers (bool showProgress, const SxBounds* area) override;
    /** Renders unless the user renders by hand ("manualRedraw" with manual rendering and
        the sub-tool bar offered; never in this product). */
    void requestRender() override;

    /** max (width, height) of the base layer's image (the preview, or the full-size
        input while saving) / 1024; 1 without a photo. Any thread. */
    float getRenderScale() override;

    /** The last render request (area, empty for the whole picture) and that one
        arrived; set by every request, cleared only by whoever watches them. */
    SxBounds pendingRenderArea = SxBounds::empty();
    bool renderPending = false;

    /** True while a preview render worker exists (until its completion was handled). */
    bool rendering = false;

    //==============================================================================
    // Saving and batch mode (app/GenericAppComponentSave.cpp, GenericAppComponentBatch.cpp)
    /** The save road: renders the document at full size, asks for the file with JUCE's
        own chooser ("Save Image Location"; batch mode takes batchOutputPath and its first
        free " (n)" name) and writes it by its type. A refused render, an unsupported type
        or a failed write is reported (reportSaveFailure) and leaves any earlier file as it
        was; a cancelled chooser writes nothing. Message thread.
    */
    virtual void savePhoto();

    /** Hook called first by savePhoto; empty. */
    virtual void willSavePhoto() {}

    /** Renders the layer stack over the full-size photo (long side enlarged to 2000 when
        shorter) and returns the composite; the view keeps showing the preview and, with
        restoresPreviewAfterFullSizeRender, gets the preview composite rendered again.
        Returns null without a photo or effect layer, or when the render would not fit in
        memory (lastSaveError says so). Interactive: on a RenderHiResActivityThread under
        the modal "Saving..." overlay; in batch mode on a worker that is joined, without a
        modal loop. Message thread.
    */
    virtual std::unique_ptr<SxImageRgbaBytes> renderFullSize();

    /** renderFullSize, then afterRender on the result on the render's own worker, still
        under the overlay (it must touch no component). Message thread.
    */
    std::unique_ptr<SxImageRgbaBytes> renderFullSizeThen (const std::function<void (SxImageRgbaBytes&)>& afterRender);

    /** The host's repeat: renders the stack over the host's picture itself (never
        enlarged) on a RenderHiResActivityThread without rendering the preview again, and
        runs afterRender on the result on the same worker. Null when there is no picture
        or the render would not fit in memory (lastSaveError says why). Message thread.
    */
    std::unique_ptr<SxImageRgbaBytes> renderHostRepeat (const std::function<void (SxImageRgbaBytes&)>& afterRender);

    /** Puts the stack into full-size state over input (not owned; it must outlive the
        render): the base layer shows it and the layers scale their size-dependent data to
        it. Message thread (a preview render that still runs is stopped first).
    */
    void enterFullSizeState (SxImageRgbaBytes& input);

    /** Back to preview state after a full-size render: the layers leave full-size mode and
        the base layer shows the preview again. Message thread, the worker ended.
    */
    void leaveFullSizeState();

    /** Runs the work's renders (planned by the caller, see FullSizeRenderWork) on a
        worker. Interactive: under the modal "Rendering..." overlay, whose status reads
        "Saving..."; batch: the worker is joined. Returns false when the component was
        deleted while the job's modal loop ran (the window closed): the caller then
        touches nothing of it and returns. Message thread.
    */
    bool runFullSizeJob (FullSizeRenderWork& work);

    /** Shows a private copy (owned from now on) as the composite until the next render. */
    void holdShownCopy (std::unique_ptr<SxImageRgbaBytes> copy);

    /** A batch run hands its decoded photo (the render's input) to the work, which lets it
        go once the render reads it no more; takeBackBatchInput afterwards keeps it again
        when the render still needed it, else forgets it. Message thread. */
    void handOverBatchInput (FullSizeRenderWork& work, SxImageRgbaBytes& input);
    void takeBackBatchInput (FullSizeRenderWork& work);

    /** After a full-size render: a preview render when a layer shown was edited meanwhile
        (render requests are dropped while it runs). Message thread. */
    void renderEditsMadeMeanwhile();

    /** Writes the picture to the file by its type with the document's resolution and the
        opened photo's properties (a JPEG is flattened onto white in place). Any thread.
    */
    juce::Result writeSavedImage (const juce::File& file, SxImageRgbaBytes& picture);

    /** Tells the user why a save did not happen: one stderr line (and exit code 1) in
        batch mode, the kit's alert otherwise.
    */
    virtual void reportSaveFailure (const juce::String& message);

    /** Asks for the output file; empty when cancelled. JUCE's own chooser (a native one
        would block where no desktop helper answers). Message thread, modal.
    */
    virtual juce::File chooseSaveFile (const juce::File& proposal);

    /** Bytes the full-size render may take (the system's available memory). */
    virtual int64_t getMemoryAvailableForRender();

    /** Makes the base layer show the image (not owned): the full-size input during a
        save, the preview otherwise. Nothing before the first photo. Message thread (a
        render reads the image its plan named).
    */
    virtual void setBaseLayerImage (SxImageRgbaBytes* image);

    std::unique_ptr<SxImageRgbaBytes> fullSizeImage; // the composite of a save in progress
    std::unique_ptr<SxImageRgbaBytes> repeatShownCopy; // what the view shows after the host's repeat
    SxImageRgbaBytes* fullSizeInput = nullptr; // what the base layer shows during a full-size render
    float documentDpiX = 72.0f, documentDpiY = 72.0f;
    juce::NamedValueSet imageProperties; // the opened photo's, handed to the writers
    juce::String lastSaveError;
    bool batchFailed = false;

    /** renderLayers (true, whole preview). */
    virtual void renderPreview();

    /** Composites the stack from the layers' caches and shows it. Message thread, only
        while no worker runs. */
    virtual void renderNow();

    /** Writes the timing line ("Render Complete" + "Total : " + seconds); called when a
        render (full-size included) ended. */
    virtual void onRenderComplete();

    /** The worker's completion, on the message thread: stale ones are ignored. A layer
        found changed (an edit cancelled the composite or came after it) starts the
        worker again; otherwise the composite from caches is shown. Then the overlay
        goes, the controls come back and the actions that waited run in order. After an
        allocation failure the last composite stays and the kit's alert says so.
    */
    void previewRenderCompleted (juce::uint64 serial);

    /** Runs the action now when no render runs, otherwise after the render's end, in
        the order asked. Message thread. */
    void runWhenRenderIdle (std::function<void()> action);

    /** True while a preview render worker runs or another render holds renderBusy. */
    bool isRenderRunning() const noexcept { return rendering || renderBusy; }

    /** Runs the actions that waited for the end of a render, in order, until one starts
        another render. Whoever ends a render (preview or full size) calls it. */
    void runDeferredActions();

    /** The running preview render, or null. */
    RenderThread* getRunningRenderThread() const noexcept { return runningRenderThread.get(); }

    /** Stops and joins every worker that can reach this component, its stack or its
        images: the preview render (cancelled), the jobs under a busy overlay (abandoned:
        their work is asked to stop, the worker joined, the overlay taken out of the view),
        the preset thumbnail renderer and the start's preset install. The render actions
        that waited are dropped. Nothing starts afterwards: the component is going. Every
        destructor of the component's class chain calls it first, so it runs at the start
        of the most-derived one; the main window calls it before it deletes the component.
        Idempotent. Message thread.
    */
    void stopWorkers();

    /** A job under a busy overlay began / ended (ThreadedActivityWindow). Message thread. */
    void activityJobStarted (ThreadedActivityWindow* job);
    void activityJobEnded (ThreadedActivityWindow* job);

    /** Tells the user that a render ran out of memory (the kit's alert). */
    virtual void showRenderMemoryFailure();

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
    // Preferences, about box and links
    /** Opens the preferences sheet ("preferenceDialog", 450 x 235): added wholly above the
        top edge, slid down over 300 ms to y = -26, modal with the alert sound on. Nothing
        while one is open.
    */
    virtual void showPreferences();

    /** Closes the preferences sheet: nothing while it slides or when none is open;
        otherwise it slides up out of sight over 300 ms and, 300 ms later, leaves modal
        state and is deleted.
    */
    void closePreferences();

    /** Shows the about box ("aboutBox", 400 x 197) over the picture: the application icon,
        the product name followed by " - x64", "Orlomet Software" and "Version : 1.8". It
        is modal with the alert sound off and closes itself on a click outside it.
    */
    virtual void showAboutBox();

    /** Opens the maker's developer page in the platform's app store. */
    virtual void openMakerAppsPage();

    /** Opens the product's information page; the framework has none, products override. */
    virtual void openProductInfoPage() {}

    /** Opens a link through the desktop's opener when the link is permitted (https to the
        maker's or the store's host, or the program's own support mail); anything else is
        ignored. Failures are not reported. Message thread.
    */
    void openURL (const juce::String& link) override;

    /** "Rebuild Default Presets": reinstallBuiltInPresets. */
    void rebuildDefaultPresets() override { reinstallBuiltInPresets(); }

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

    //==============================================================================
    // Menus and commands
    /** The command ids of the component (category "General"). */
    enum CommandIds
    {
        savePresetCommand = 8192,
        savePhotoCommand = 8193,
        undoCommand = 8194,
        redoCommand = 8195,
        cutCommand = 8196,
        copyCommand = 8197,
        pasteCommand = 8198,
        pasteAndMatchStyleCommand = 8199,
        deleteCommand = 8200,
        selectAllCommand = 8201,
        preferencesCommand = 8208,
        getPhotoCommand = 8209,
        printCommand = 8210,
        zoomInCommand = 12289,
        zoomOutCommand = 12290,
        fitInWindowCommand = 12291,
        actualSizeCommand = 12292,
        hidePanelsCommand = 12293,
        productInfoCommand = 16385,
        makerProductsCommand = 16386,
        productTipsCommand = 16388,
        checkForUpdatesCommand = 16389,
        revealPresetFolderCommand = 16390,
        secondProductTipsCommand = 16391,
        aboutCommand = 16392,
        installPluginCommand = 16640,
        defineDefaultsCommand = 16641,
        resetDefaultsCommand = 16642,
        openProjectCommand = 20480,
        saveProjectCommand = 20481,
        newProjectCommand = 20482,
        penGestureCommand = 69889
    };

    /** "File", "Edit", "Window", "Help". */
    juce::StringArray getMenuBarNames() override;

    /** The command items of menu 0 to 3 as the switches allow them (never a separator first
        or twice in a row); an empty menu for any other index.
    */
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;

    /** Empty: menu items are commands, performed through the command manager. */
    void menuItemSelected (int, int) override {}

    /** JUCE's search among the parent components. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return findFirstTargetParentComponent(); }

    /** Every command id of the component, in the order of its list. */
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;

    /** Name, description, category, default key and the active state the command has now
        (from the enabled controls, the exclusive mode and the switches). Unknown ids leave
        the info untouched.
    */
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& info) override;

    /** Performs the command and returns true; false for ids that are not the component's. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    /** The command manager: menus and key mappings, from construction to destruction. */
    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager.get(); }

    /** Sends Ctrl+A to the current tool when the picture shows an image, the tool is
        selected, no render runs and nothing is modal.
    */
    virtual void selectAll();

    /** Asks for the plug-in targets and does nothing more (this platform has no plug-in). */
    virtual void installPlugin();
    virtual void showProductTips() {}
    virtual void showSecondProductTips() {}

    /** The preset browser's folder of effect presets (Reveal Preset Folder); none here. */
    virtual juce::File getEffectPresetsFolder() { return {}; }

    // Operations the commands reach; later roads fill them.
    virtual void showOpenProjectDialog() {}
    virtual void saveImageOrProject (bool /*saveImage*/) {}
    virtual void newProject() {}

    //==============================================================================
    // Presets (app/GenericAppComponentPresets.cpp). Message thread unless said otherwise.
    static constexpr int savePresetDialogBoundsTimerId = 400;
    static constexpr int presetBrowserReloadTimerId = 500;
    static constexpr int showSavePresetDialogTimerId = 512;
    static constexpr int showSaveLayersPresetDialogTimerId = 513;
    static constexpr int defaultSettingsMessageTimerId = 4001;

    /** Files at least this large load 100 ms after the click, behind "Loading Preset". */
    static constexpr juce::int64 deferredPresetLoadBytes = (juce::int64) 5000 * 1024;

    /** Writes the current settings as a preset named name into the preset browser's
        current folder: an effect preset (".pre": the effect layer's settings, the whole
        stack in layer-stack mode) or, with layers, a layer preset (".prel"). The preset of
        the other kind with that name and the side thumbnail name + ".jpg" are deleted; the
        file carries a 400 x 400 thumbnail of the picture shown. A name that cannot name a
        file writes nothing. A failed write keeps the old file and shows the kit's alert.
        The browser reloads 400 ms later and the thumbnail renderer restarts 2 s later.
    */
    virtual void savePreset (const juce::String& name, bool layers);

    /** Every effect installs its built-in presets again (user presets with other names
        stay), then the preset browser rebuilds.
    */
    virtual void reinstallBuiltInPresets();

    /** Stores the current settings as the settings every newly opened photo starts with
        ("startupLayerSettings" in the default-layer-settings file) and says so 200 ms later.
    */
    virtual void saveStartupLayerSettings();

    /** Asks for the name of an effect preset ("Save Preset"); nothing while the dialog shows. */
    virtual void showSavePresetDialog();

    /** Asks for the name of a layer preset ("Save selected Layer(s) as Preset"). */
    virtual void showSaveLayersPresetDialog();

    /** The naming dialog's answer: an empty name or another dialog's does nothing; a name
        whose preset exists asks "Replace Preset?"; otherwise the preset is saved.
    */
    void nameEntered (const juce::String& name, SxNamingDialog* dialog) override;

    /** The answer of "Replace Preset?": OK (non-zero) saves, Cancel does nothing. */
    void replacePresetAnswered (int result, const juce::String& name);

    /** Runs after a preset file's settings were applied (nothing here). */
    virtual void presetApplied() {}

    /** Applies currentPresetFile now (the load step); returns whether anything was applied.
        Removes the busy overlay when nothing was.
    */
    bool loadCurrentPreset();

    /** Where a saved preset goes: the browser's current folder, or the folder it would
        use when there is no browser.
    */
    juce::File getPresetSaveFolder();

    /** Makes the strip this component's preset browser (not owned; null to forget it)
        and this component its callback.
    */
    void attachPresetBrowser (PresetManager* browser);
    PresetManager* getPresetBrowser() const noexcept { return presetBrowser.getComponent(); }

    /** The base layer the preset-thumbnail renderer puts under each preset: a
        StaticImageLayer showing the picture (not owned; it outlives the layer). Message
        thread.
    */
    virtual std::unique_ptr<Layer> createPresetPreviewBaseLayer (SxImageRgbaBytes* picture);

    // PresetManagerCallback
    /** renderBusy. */
    bool isBusy() override { return renderBusy; }

    /** Applies a clicked preset: nothing while a render runs; with a photo open, files
        below 5,000 KB load at once, larger ones 100 ms later behind "Loading Preset".
    */
    void presetChosen (const juce::File& file) override;

    /** A preset file was deleted: the thumbnail renderer restarts 1 s later. */
    void presetListChanged() override;

    /** Makes effect index of the group current, records an undo step and restarts the
        thumbnail renderer 2 s later.
    */
    void effectSegmentSelected (int index) override;

    juce::File currentPresetFile;
    bool savePresetIsLayers = false;
    juce::Component::SafePointer<SxNamingDialog> savePresetDialog;

    //==============================================================================
    int hostKind = 0;
    bool quitRequested = false;
    int lastVersionNumber = 0;
    int currentVersionNumber = 0;
    bool batchMode = false;
    juce::String batchInputPath, batchOutputPath;
    juce::File currentFile;
    bool renderBusy = false;
    bool fullSizeRendering = false; // a full-size render (save, hand-back) runs
    bool suppressOverlayOnce = false;
    bool batchRunning = false;
    bool showingOriginal = false;
    int currentGroupIndex = 0, currentSubGroupIndex = -1;
    int lastNotifyValue = 0;
    juce::String hostEffectName;
    juce::String handOffImagePath { ".\\.OrloImg.dat" }, handOffFlagPath { ".\\.OrloFlag.dat" };
    juce::String handOffDataPath { ".\\.OrloData.dat" }, handOffActionDataPath { ".\\.OrloActionData.dat" };
    juce::String pendingPresetPath;
    bool renderCompleteSeen = false;
    std::vector<EffectGroup> effectGroups;
    bool presetBrowserShouldOpen = true, effectPanelShouldOpen = true; // as restorePanelState read them
    juce::File requestedImageFile, requestedProjectFile; // the last open requests, whether they succeed or not
    bool useImageLocation = false;
    bool alertSoundAllowed = false;
    bool controlsEnabled = false;
    bool exclusiveMode = false;
    juce::Component* exclusiveComponent = nullptr;

    SxImageRgbaBytes* originalImage = nullptr; // owned (one counted reference) by the file roads
    SxImageRgbaBytes* previewImage = nullptr; // owned (one counted reference) by the rebuild
    SxImageRgbaBytes* compositeImage = nullptr;
    /** A copy of the last composite while the effect that drew it has let go of its images. */
    std::unique_ptr<SxImageRgbaBytes> heldComposite;
    /** The view's copy after a full-size render that does not restore the preview. */
    std::unique_ptr<SxImageRgbaBytes> shownAfterSave;
    bool firstDocumentBuilt = false;
    bool undoShownEnabled = false, redoShownEnabled = false; // as the menu bar last heard

    GenericAppDocument* document = nullptr; // a child
    SxColorComponent* effectControlComponent = nullptr; // a child
    std::vector<SxTool*> tools; // the application's own canvas tools (children)
    SxTool* currentTool = nullptr;
    SxTool* panTool = nullptr; // one of tools

    std::unique_ptr<juce::ApplicationProperties> settings;
    std::unique_ptr<juce::ApplicationProperties> defaultLayerSettings;
    std::unique_ptr<SxSettingsWriter> settingsWriter; // the user settings' only writer; goes before them

    SxUndo undoStore;
    EaseComponentAnimator animator;
    EaseComponentAnimatorLinkedBottomToTopComponent linkedAnimator;

private:
    /** The built-in preset install: every effect of every group whose folder holds at most
        one file, or every effect when forced (layer-stack mode: its own install).
    */
    void installBuiltInPresets (bool force);
    /** The same install on a worker, for the start: the files are written one by one, each
        whole under its name, and builtInPresetsInstalled follows by message. */
    void startBuiltInPresetInstall (bool force);
    std::unique_ptr<BuiltInPresetInstall> builtInPresetInstall;
    bool handlePresetTimer (int timerId);
    void startPresetThumbnailRenderer();
    void savePresetNow (const juce::String& name, bool layers);
    bool applyPresetToEffect (const juce::File& file);
    bool applyPresetToStack (const juce::File& file);
    const SxImageRgbaBytes* getPictureForPresetThumbnail() const;
    void startRender (bool showProgress, const SxBounds* area, bool modal);
    void startRenderThread (const SxBounds& area);
    void stopPreviewRender();
    void finishRender();
    void installFirstEffectIfMissing();
    void loadStoredEffect (const SxPropertySet& settings);
    juce::Result writeProject (const juce::File& file);
    bool readHostHeader();
    std::unique_ptr<PluginQuitAlertAnswers> pluginAlertAnswers;
    void returnStackLayers();

    SxRef<SxImageRgbaBytes> ownedOriginal, ownedPreview; // what originalImage and previewImage point to after an open

    // The open road (GenericAppComponentOpen.cpp).
    void installOpenedPhoto (PhotoOpenWork& work, bool refitLater);
    struct OpenRequest
    {
        juce::File file;
        bool refitLater = false;
    };
    bool photoOpenRunning = false; // a photo is read under the busy overlay
    std::optional<OpenRequest> queuedOpen; // asked for meanwhile
    SxRef<SxImageRgbaBytes> preparedPreview; // the open's preview of preparedPreviewSource
    const SxImageRgbaBytes* preparedPreviewSource = nullptr;

    std::unique_ptr<RenderThread> runningRenderThread;
    std::vector<ThreadedActivityWindow*> activityJobs; // running, not owned
    bool workersStopped = false; // the component is going: no worker starts again
    juce::uint64 renderSerial = 0;
    bool lastRenderFailed = false;
    std::deque<std::function<void()>> deferredActions;

    // The main screen (GenericAppComponentScreen.cpp) and the effect switches
    // (GenericAppComponentEffects.cpp).
    bool handleScreenControl (juce::Component* control);
    bool handleScreenTimer (int timerId);
    void closeCropPopover();
    void applyCrop();
    void randomizeEffectAndSettings();
    Layer* getKeyLayer();
    bool hasBaseLayer() const;
    void buildEffectPanels (Layer* effect);
    /** Points the view and compositeImage at a copy of the composite when it may be an
        effect's own output, which that effect's releaseCaches frees. Message thread. */
    void holdShownComposite();
    void showToolPanel (Layer* effect);
    bool isModalBlockingDocument() const;
    std::unique_ptr<juce::MouseListener> originalButtonWatcher; // the pointer leaving it while held
    std::unique_ptr<SxImageRgbaBytes> cropSourceImage;
    juce::Component::SafePointer<SxCallOutBox> cropCallOutBox;
    CropController* cropController = nullptr; // owned by the call-out box
    std::vector<SxGlobalRandomizeHintGlow*> randomizeHintGlows; // children
    std::vector<std::unique_ptr<juce::Component>> unplacedControls; // created, not shown
    Layer* shownEffect = nullptr;
    std::unique_ptr<juce::Component> shownToolPanel; // the effect's tool panel, handed over by createTools

    std::unique_ptr<LayerManager> layerManager;
    std::vector<std::unique_ptr<Layer>> effectPrototypes; // registered from initialise until destruction
    std::vector<std::unique_ptr<Layer>> workingEffects; // the groups' instances while outside the stack
    std::unique_ptr<SxActivityContainer> activityOverlay;
    std::unique_ptr<SxMainLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<SxFocusKeeper> focusKeeper; // the focus comes back here, where the commands listen
    std::vector<juce::Component::SafePointer<juce::Component>> modalControlled;
    juce::Component::SafePointer<juce::Component> preferencesSheet;
    bool preferencesClosing = false; // slid up, waiting to be deleted

    void initialiseCommands();
    void releaseCommands();
    bool showsPhotoWhileDisabled() const;
    void preferencesClosed();

    juce::Component::SafePointer<PresetManager> presetBrowser;
    std::unique_ptr<AppPresetBrowserHost> presetBrowserHost;
    std::unique_ptr<PresetPreviewRenderer> presetPreviewThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponent)
};


/** The one application component, or null before it exists and once its destruction has
    started (teardown code must cope with null). Message thread.
*/
GenericAppComponent* getAppComponent() noexcept;
