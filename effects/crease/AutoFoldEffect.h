#pragma once

#include "effects/crease/CreaseEffect.h"

class AutoFoldMainUI;
class SxLabelSegmentController;

/** The fold effect's built-in presets: 25 presets, each a thumbnail (".jpg") followed by
    its settings (".pre"), in install order. The entries carry the names only; their
    bytes come from the registered built-in files (see setBuiltInPresetFiles).
*/
std::span<const SxBuiltInPresetFile> getAutoFoldEffectPresetTable() noexcept;

//==============================================================================
/** The values the fold grid is built from. Counts are used truncated. */
struct AutoFoldGridSettings
{
    int foldDirection = 1; // 0 "Fold Up", 1 "Fold Down"
    float columns = 1.0f;
    float rows = 1.0f;
    float foldWidth = 0.5f;
    float foldNeatness = 1.0f;
    float depth = 0.0f;
    float crinkle = 0.0f;
    float imageSize = 0.95f; // fraction of the canvas the picture occupies
    float seed = 0.0f; // the variation setting
};

/** What a fold render reads besides the crease effect's values. */
struct AutoFoldRenderSnapshot : CreaseRenderSnapshot
{
    AutoFoldGridSettings grid;
};

//==============================================================================
/**
    The product's own paper effect: the photo as a sheet folded along an automatic grid
    like an unfolded map, horizontal and vertical folds evenly spaced over the picture
    area with ridges alternating from panel to panel. Everything else (texture, lights,
    background, perspective, variation, manual creases on top of the folds) is the crease
    effect's. The grid is not stored: every render builds it from the settings.

    Threads: the model and its UI live on the message thread; a render reads its
    snapshot only.
*/
class AutoFoldEffect : public CreaseEffect
{
public:
    /** The table's values, then the crease effect's reset, which ends in this effect's
        randomize. Message thread.
    */
    AutoFoldEffect();
    ~AutoFoldEffect() override;

    /** Largest column and row count outside input may set (the sliders' maximum). */
    static constexpr float maxFoldCount = 10.0f;

    //==============================================================================
    std::unique_ptr<Layer> createInstance() const override;
    juce::String getDisplayName() const override { return "Vantroke"; }
    juce::String getShortName() const override { return "Fold"; }

    /** The own defaults, then the crease effect's reset (ending in randomize). */
    void resetToDefaults() override;

    /** Removes every manual crease, draws the own settings (randomFloat, in table order),
        then the crease effect's randomize. Message thread.
    */
    void randomize() override;

    /** Creates no crease; the crease tool loses its selection. */
    void generateCreases() override;

    /** Removes every manual crease (no default crease is put in place). */
    void resetCreases() override;

    /** Writes the 50 built-in preset files into "EffectPresets" / "Fold". */
    void installDefaultPresets() override;

    /** The crease effect's keys, then the seven fold keys. Message thread. */
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override;

    /** The seven fold keys (absent: 0), then the crease effect's load. Outside input is
        limited: counts to 0..maxFoldCount, the other floats to 0..1, the direction to 0
        or 1; values that are not finite take the constructor's values. Message thread.
    */
    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override;

    //==============================================================================
    /** The "Adjust" page: the fold direction control, the fold panel bound to this
        effect's values and the background panel. Message thread.
    */
    void buildSettingsUI() override;
    void releaseUI() override;
    void updateUI() override;

    //==============================================================================
    /** Appends the fold grid for a W x H render to both lists, band by band: the
        horizontal fold first, then the vertical folds from left to right. Every record
        is complete (prepared later by the height field). Any thread.
    */
    static void appendFoldGrid (const AutoFoldGridSettings& settings, int width, int height, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases);

    std::unique_ptr<CreaseRenderSnapshot> createRenderSnapshot() const override;

    //==============================================================================
    AutoFoldMainUI* foldUI = nullptr; // owned by the settings page
    SxLabelSegmentController* foldDirectionControl = nullptr; // owned by the settings page
    int foldDirection = 1;
    float columns = 1.0f;
    float rows = 1.0f;
    float foldWidth = 0.5f;
    float foldNeatness = 1.0f;
    float depth = 0.0f;
    float crinkle = 0.0f;

protected:
    void addRenderCreases (const CreaseRenderSnapshot& snapshot, const LayerRenderContext& ctx, int width, int height, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases) const override;

private:
    void clearManualCreases();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFoldEffect)
};
