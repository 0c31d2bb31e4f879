#pragma once

#include "core/base/SxRandom.h"
#include "core/geometry/SxGeometry.h"
#include "effects/SxCreaseData.h"
#include "effects/SxShading.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerAddon.h"
#include "effects/tools/SxToolCallbacks.h"
#include "widgets/base/SxKitInterfaces.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class BackgroundUI;
class CreaseMainUI;
class SxMainTabComponent;
class SxCreaseTool;
class SxImageAlphaByte;
class SxLightTool;
struct SxHeightMap;

//==============================================================================
/** One built-in preset file compiled into the program: its file name in the effect's
    preset folder and its bytes. An entry without bytes is not installed.
*/
struct SxBuiltInPresetFile
{
    const char* fileName = nullptr;
    const void* data = nullptr;
    size_t length = 0;
};

/** The crease effect's built-in presets: 25 presets, each a thumbnail (".jpg") followed
    by its settings (".pre"), in install order. The entries carry the names only; their
    bytes come from the registered built-in files (see setBuiltInPresetFiles).
*/
std::span<const SxBuiltInPresetFile> getCreaseEffectPresetTable() noexcept;

//==============================================================================
// Where the preset tables get their bytes. The files are rendered at build time by a
// generator that runs the effects themselves, so they are compiled into a library above
// the effects (vt_builtin_presets); it hands them down through this registration point.

/** Makes the files (static data that outlives every use) the built-in preset files; an
    empty span forgets them. Replaces an earlier registration. Message thread, at start-up,
    before any effect installs its presets.
*/
void setBuiltInPresetFiles (std::span<const SxBuiltInPresetFile> files) noexcept;

/** The registered built-in preset files (empty before registration). Message thread. */
std::span<const SxBuiltInPresetFile> getBuiltInPresetFiles() noexcept;

/** The registered file of exactly that name, or null. Message thread. */
const SxBuiltInPresetFile* findBuiltInPresetFile (const juce::String& fileName) noexcept;

/** Registers the program's compiled-in preset files with setBuiltInPresetFiles. Defined
    by the built-in preset library, which the application links and calls this from at
    start-up, before the install rule runs. Message thread.
*/
void registerBuiltInPresetFiles();

//==============================================================================
/**
    Everything one render of a crease effect reads: the layer's shared fields, the
    settings, the crease lines (in the render's pixel coordinates) with their records, and
    the lighting. Taken on the message thread when the render is planned and then owned by
    that render alone, so the user may keep editing while the worker runs. The fold and
    crumple effects extend it with their own values.
*/
struct CreaseRenderSnapshot : LayerRenderSnapshot
{
    CreaseRenderSnapshot() = default;
    CreaseRenderSnapshot (CreaseRenderSnapshot&&) = default;
    CreaseRenderSnapshot& operator= (CreaseRenderSnapshot&&) = default;

    float imageSize = 0.95f;
    float perspective = 0.0f;
    float seed = 0.0f;
    float paperTextureStrength = 0.0f;
    float textureScale = 0.5f;
    float textureStrengthFactor = 1.0f;
    /** A further factor of the paper texture's strength (the fold and crumple effects'
        depth makes the grain stronger). */
    float textureStrengthScale = 1.0f;
    bool textureTiled = false;
    juce::String paperTextureFileName;

    /** The height displacement is perspective x this + 0.15 (the crumple effect's paper
        bulges further). */
    float perspectiveDisplacement = 1.25f;
    /** How far the relief lengthens the drop shadows (the crumple effect's are longer). */
    float shadowReliefFactor = 1.0f;

    int backgroundStyleMode = 1;
    uint32_t backgroundColor = 0xffffffffu;
    float backgroundStrength = 1.0f;
    juce::String backgroundPaper;
    uint32_t backgroundPaperColor = 0xffffffffu;
    float backgroundPaperTintStrength = 0.0f;

    /** Equal lengths: record i belongs to segment i. */
    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;

    /** A private copy of the lighting; the render prepares its lights in place. */
    SxShading shading;
};

//==============================================================================
/**
    The "Crease" paper effect: the photo becomes a sheet of paper with crease lines the
    user draws and edits on the picture, a paper texture, lights with drop shadows, and a
    background around the sheet (the photo itself, a colour or a background paper).

    It is the base of the automatic fold and crumple effects, which keep its model,
    settings page, tools, persistence and render pipeline and override single operations.

    The two crease lists are parallel (record i belongs to segment i) and always of equal
    length; every operation that adds or removes a crease does both. Segments are in pixel
    coordinates of segmentCanvasSize, the size of the current source picture.

    Threads: the model, the settings UI and the tool callbacks live on the message thread.
    A render reads only the CreaseRenderSnapshot of its plan (snapshotForRender, taken on
    the message thread when the layer manager plans the render) or, for a render called
    directly on the thread that edits the effect (no snapshot in the context), one it
    takes itself at its start.
*/
class CreaseEffect : public Layer,
                     public SxUIComponentCallback,
                     public SxBrushToolCallback,
                     public SxLightToolCallback,
                     public SxCreaseToolCallback
{
public:
    /** The table's defaults, one default light, the default texture's options, then a
        randomize. Message thread.
    */
    CreaseEffect();

    /** Deletes the tools (clearing them from the application first), the lighting and
        both lists. Message thread.
    */
    ~CreaseEffect() override;

    //==============================================================================
    // Limits of outside input
    /** The most creases a stored effect loads; later entries are ignored. */
    static constexpr int maxStoredCreases = 10000;

    /** How often generateCreases draws a crease's second end again before it keeps a
        horizontal or vertical line (a canvas without area has no other).
    */
    static constexpr int maxCreaseRedraws = 64;

    /** Values of "backgroundStyleMode". */
    enum BackgroundStyle
    {
        backgroundStyleImage = 0,
        backgroundStyleColour = 1,
        backgroundStylePaper = 2
    };

    //==============================================================================
    // Identity
    std::unique_ptr<Layer> createInstance() const override;
    juce::String getDisplayName() const override { return "Crease"; }
    void settingsUIWillShow() override {}
    bool pagesShowToolTab() const override { return true; }
    int getSettingsPageCount() const override { return 0; }
    bool keyPressed (const juce::KeyPress&) override { return false; }

    //==============================================================================
    // Settings
    /** The defaults of picture size, texture and background, then randomize (the
        subclass's, through the virtual table). Message thread.
    */
    void resetToDefaults() override;

    /** New texture strength and scale, perspective and variation (randomFloat), new
        creases, and one default light, selected. Message thread.
    */
    void randomize() override;

    /** Replaces the creases by 3 to 7 random lines from edge to edge of the canvas, each
        with a fresh record (initNewCreaseData). Message thread.
    */
    virtual void generateCreases();

    /** Replaces the creases by one line from (0, H / 2) to (W / 2, 0) of the source
        picture (the canvas without one). Message thread.
    */
    virtual void resetCreases();

    /** Kept for the effects' common operation table; does nothing. */
    virtual void effectHook() {}

    /** Sets "paperTextureFileName" and reads that texture's archive options. */
    void setPaperTexture (const juce::String& entryName);

    /** Appends a default light (selected, every other light deselected). False, changing
        nothing, when the lighting already holds SxShading::maxLights. Message thread.
    */
    bool addDefaultLight();

    //==============================================================================
    // Presets
    /** Writes the built-in presets into the effect's preset folder. Message thread. */
    void installDefaultPresets() override;

    /** Writes each entry of the table under its name into the effect's preset folder
        ("EffectPresets" / short name), replacing a file of that name; an entry without
        bytes takes those of the registered built-in file of its name, and one that has
        none there either is skipped. Returns how many were written. Message thread.
    */
    int installPresetTable (std::span<const SxBuiltInPresetFile> table) const;

    //==============================================================================
    // Source picture, working size and full-size mode
    /** Rescales the creases to the new picture, which becomes the canvas; unless
        keepImageSize, sets "imageSize" from the picture's transparent border (1.0 when
        its visible part leaves 2.5 % free on every side, else 0.8). Message thread.
    */
    void sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize) override;

    /** The working canvas for a picture: the picture itself when it is at least as large
        as its fit into 2000 x 2000 (or a host asks for it unchanged), else a new image of
        that fit with the picture stretched over it; the caller then owns the result.
        Null gives null. Any thread.
    */
    SxImageRgbaBytes* prepareInput (SxImageRgbaBytes* image) override;

    /** From now until endFullSizeRender, renders planned scale the creases by full size /
        working size; the live crease lines stay as they are, and calling it again replaces
        the factors. Message thread, under the render lock (the manager's
        beginFullSizeRender takes it).
    */
    void beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;

    /** Back to working-size renders. Message thread, under the render lock. */
    void endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;

    //==============================================================================
    // Persistence
    /** The layer's keys, then the effect's settings, creases (in a 1000 x 1000 space) and
        lights. Message thread.
    */
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override;

    /** Reads what saveToPropertySet writes. Outside input is checked: numbers that are not
        finite take their defaults and every value is limited to its control's range;
        counts are limited (creases to maxStoredCreases, lights to SxShading::maxLights)
        before anything is read; an index whose segment or record is missing is dropped
        from both lists; texture and paper names are archive entry names and are looked up
        in their folder only. Message thread.
    */
    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override;

    //==============================================================================
    // Rendering
    /** What the next render reads (settings, creases scaled to the render's size in
        full-size mode, lighting) with the layer's shared fields: a CreaseRenderSnapshot
        (createRenderSnapshot, filled by the base). Message thread, when the render is
        planned.
    */
    std::unique_ptr<LayerRenderSnapshot> snapshotForRender() const override;

    /** The photo as paper: picture size, crinkle maps, height field, displacement,
        lighting, shadows and background, from ctx's snapshot. Render worker (never the
        message thread); stops early when ctx is cancelled.
    */
    void render (const LayerRenderContext& ctx) override;

    /** The layer's caches, and the height field kept from the last preview. */
    void releaseCaches() override;

    /** Places the background of the render's snapshot under the finished sheet in the
        output image. Render worker.
    */
    virtual void compositeBackground (const LayerRenderContext& ctx);

    /** A new snapshot of the model (without the layer's shared fields); subclasses add
        their own values. Message thread.
    */
    virtual std::unique_ptr<CreaseRenderSnapshot> createRenderSnapshot() const;

    /** The crinkle map the seed chooses: two of the archive's crinkle maps blended
        (the second sampled at the first's pixel scaled to its size); null when the
        archive lacks the first. rng serves randomAt. Any thread.
    */
    static std::unique_ptr<SxImageAlphaByte> createCrinkleMap (float seed, SxSeededRandom& rng);

    /** The number by which a seed chooses its crinkle map: seeds with the same number get
        the same map from createCrinkleMap. Any thread.
    */
    static int crinkleChoice (float seed) noexcept;

    //==============================================================================
    // UI (settings page, tool strip, control and tool callbacks)
    void buildSettingsUI() override;
    juce::Component* createTools() override;
    void releaseUI() override;
    void updateUI() override;
    void controlChanged (juce::Component* component) override;
    void imageListItemSelected (GenericImageList* list, int index) override;

    void uiControlChanged (juce::Component* component) override { controlChanged (component); }
    void uiImageListItemSelected (GenericImageList* list, int index) override { imageListItemSelected (list, index); }

    void lightsChanged (SxLight* light) override;
    void lightSelected (SxLight* light) override;
    void refresh() override;

    std::vector<SxSegment>* getSegments() override { return &manualSegments; }
    std::vector<SxCreaseData>* getCreaseData() override { return &manualSegmentData; }

    /** The record's defaults, then bumps 0.5, unevenness 0.4..0.7, depth 0.25..0.6,
        direction up or down, seed 0, width 0.25 and type 0 or 1 (randomFloat). Null is
        ignored. Message thread.
    */
    void initNewCreaseData (SxCreaseData* record) override;
    void segmentChanged (int index) override;
    void segmentSelected (int index) override;

    //==============================================================================
    BackgroundUI* backgroundUI = nullptr; // owned by the settings page
    CreaseMainUI* mainUI = nullptr; // owned by the settings page
    int backgroundStyleMode = backgroundStyleColour;
    uint32_t backgroundColor = 0xffffffffu;
    float backgroundStrength = 1.0f;
    juce::String backgroundPaper { "PaperTexture_01" };
    uint32_t backgroundPaperColor = 0xffffffffu;
    float backgroundPaperTintStrength = 0.0f;
    SxStrokePoint segmentCanvasSize { 200.0f, 200.0f };
    float imageSize = 0.95f;
    float perspective = 0.0f;
    float seed = 0.0f;
    float textureStrengthFactor = 1.0f;
    bool textureTiled = false;
    juce::String paperTextureFileName { "limestone_t" };
    float paperTextureStrength = 0.0f;
    float textureScale = 0.5f;
    std::vector<SxCreaseData> manualSegmentData;
    std::vector<SxSegment> manualSegments;
    SxLightTool* lightTool = nullptr; // owned; see releaseTools
    SxCreaseTool* creaseTool = nullptr; // owned; see releaseTools
    std::unique_ptr<SxShading> shading;

protected:
    /** Clears the light and crease tools from the application and deletes them. */
    void releaseTools();

    /** Selects the crease in the crease tool when the tool exists. */
    void selectCreaseInTool (int index);

    /** Rebuilds the light tool's controls for the light when the tool exists. */
    void showLightInTool (SxLight* light);

    /** The size the segments are measured against when they are saved or loaded: the
        source picture's, or the canvas's when there is no picture or it has no area.
    */
    SxStrokePoint getSegmentSpaceSize();

    /** The snapshot the current render reads (render worker, during render). */
    const CreaseRenderSnapshot* getActiveSnapshot() const noexcept { return activeSnapshot; }

    /** Creases a subclass generates for this render (W x H pixels), appended to both
        lists; they go before the manual creases. The default adds none. Render worker.
    */
    virtual void addRenderCreases (const CreaseRenderSnapshot& snapshot, const LayerRenderContext& ctx, int width, int height, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases) const;

    /** Gives the new height field its start before the creases are added. The field
        comes unfilled: true when every height was set, otherwise the caller makes it flat.
        crinkle is this render's crinkle map (null when the archive lacks it); a subclass
        may replace it, and the creases then sample the replacement. The default sets
        nothing. Render worker.
    */
    virtual bool startHeightField (SxHeightMap& map, std::unique_ptr<SxImageAlphaByte>& crinkle, const CreaseRenderSnapshot& snapshot) const;

    /** Every value startHeightField reads besides the crinkle map and the field's size.
        A preview whose creases, crinkle map and these values equal the last preview's
        takes that preview's finished height field instead of computing it again, so a
        subclass that overrides startHeightField lists here all it reads. The default:
        none. Render worker.
    */
    virtual std::vector<float> heightFieldStartKey (const CreaseRenderSnapshot& snapshot) const;

    /** The settings pages built anew (Layer::buildSettingsUI) and the first one set up as
        the "Adjust" page; returns it, or null when there is none. Message thread.
    */
    SxMainTabComponent* beginAdjustPage();

    /** A new background panel bound to this effect's background values, appended to the
        page with 15 pixels less space above it. Message thread.
    */
    void appendBackgroundPanel (SxMainTabComponent& page);

    /** Takes a panel of an earlier page build off every page and deletes it (null: nothing). */
    void dropPanel (juce::Component* panel);

    /** The pipeline up to the finished sheet (before the background). Render worker. */
    void renderSheet (const LayerRenderContext& ctx, CreaseRenderSnapshot& snapshot);

private:
    CreaseRenderSnapshot* activeSnapshot = nullptr; // render worker, during render

    /** The last preview's height field (lifted to 0) and what it was made from. */
    struct HeightFieldCache
    {
        std::mutex lock; // a render on the worker, releaseCaches on any thread
        std::vector<SxSegment> segments;
        std::vector<SxCreaseData> creases;
        int crinkle = 0; // the crinkleChoice of the crinkle map the field was made with
        std::vector<float> startKey;
        std::shared_ptr<const SxHeightMap> map; // null: nothing kept
    };

    HeightFieldCache heightFieldCache;

    /** The preview field kept for these inputs, or null. */
    std::shared_ptr<const SxHeightMap> findHeightField (int width, int height, const CreaseRenderSnapshot& snapshot, int crinkle, const std::vector<float>& startKey);

    /** Lets the kept field go. */
    void dropHeightField();

    /** Keeps a finished preview field with its inputs (replacing the one kept before); a
        field made without a crinkle map is not kept (it is cheap to make again).
    */
    void keepHeightField (std::shared_ptr<const SxHeightMap> map, const CreaseRenderSnapshot& snapshot, int crinkle, std::vector<float> startKey);

    // Full-size mode: the factors from working size to full size (render lock: written by
    // begin/endFullSizeRender, read when a render is planned).
    bool fullSizeScaling = false;
    float fullSizeScaleX = 1.0f, fullSizeScaleY = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreaseEffect)
};
