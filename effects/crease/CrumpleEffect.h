#pragma once

#include "effects/crease/CreaseEffect.h"

class CrumpleMainUI;

/** The crumple effect's built-in presets: 20 presets, each a thumbnail (".jpg") followed
    by its settings (".pre"), in install order. The entries carry the names only; their
    bytes come from the registered built-in files (see setBuiltInPresetFiles).
*/
std::span<const SxBuiltInPresetFile> getCrumpleEffectPresetTable() noexcept;

//==============================================================================
/** The values the crumple network is built from. */
struct CrumpleNetworkSettings
{
    float crumpleScale = 0.25f; // cell size: (crumpleScale x 20 + 30) x render scale pixels
    float depth = 0.0f; // 0..1
    float seed = 0.0f; // the variation setting, 0..1
};

/** What a crumple render reads besides the crease effect's values. */
struct CrumpleRenderSnapshot : CreaseRenderSnapshot
{
    CrumpleNetworkSettings network;
    float crinkle = 0.0f;
};

//==============================================================================
/**
    The "Crumple" paper effect: the photo as a crumpled sheet. Every render scatters
    points over the canvas on a jittered grid and joins each point to another one drawn
    at random by a crease; the height field starts from the crinkle map, so the whole
    sheet is wrinkled between the creases. The manual creases, texture, lights,
    background, perspective and variation are the crease effect's. The network is not
    stored: the same settings, picture size and render scale give the same network in
    every render.

    Threads: the model and its UI live on the message thread; a render reads its
    snapshot only, and its random draws come from a generator of its own.
*/
class CrumpleEffect : public CreaseEffect
{
public:
    /** The table's values, then the crease effect's reset, which ends in this effect's
        randomize. Message thread.
    */
    CrumpleEffect();
    ~CrumpleEffect() override;

    /** Largest crumple scale outside input may set (the slider's maximum). */
    static constexpr float maxCrumpleScale = 10.0f;

    /** The shading's relief scale: flatter normals than the crease effect's. */
    static constexpr float shadingReliefScale = 0.75f;

    /** The drop shadows' relief factor (the crease effect passes 1). */
    static constexpr float shadowReliefFactor = 1.25f;

    /** The height displacement per unit of perspective (the crease effect's is 1.25). */
    static constexpr float perspectiveDisplacement = 1.75f;

    //==============================================================================
    std::unique_ptr<Layer> createInstance() const override;
    juce::String getDisplayName() const override { return "Crumple"; }

    /** crumpleScale 0.25, depth 0, crinkle 0, then the crease effect's reset (ending in
        randomize). Message thread.
    */
    void resetToDefaults() override;

    /** crumpleScale, depth and crinkle each 0.35 r + 0.15 (randomFloat, in that order),
        then the crease effect's randomize with its 3 to 7 manual creases. Message thread.
    */
    void randomize() override;

    /** Writes the 40 built-in preset files into "EffectPresets" / "Crumple". */
    void installDefaultPresets() override;

    /** The crease effect's keys, then "crumpleScale", "depth", "crinkle". Message thread. */
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override;

    /** "crumpleScale", "depth", "crinkle" (absent: 0), then the crease effect's load.
        Outside input is limited: the scale to 0..maxCrumpleScale, the others to 0..1;
        values that are not finite take the constructor's values. Message thread.
    */
    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override;

    //==============================================================================
    /** The "Adjust" page: the crumple panel bound to this effect's values and the
        background panel. Message thread.
    */
    void buildSettingsUI() override;
    void releaseUI() override;
    void updateUI() override;

    //==============================================================================
    /** Appends the crumple network of a W x H render at the render scale to both lists:
        one crease from each grid point to a point drawn at random, a pair of ends that
        is already joined (in either direction) only once. A cell size that truncates to
        0 gives no crease. Each record is prepared for its segment. Draws only from a
        generator of its own, so the same arguments always give the same network. Any
        thread.
    */
    static void appendCrumpleNetwork (const CrumpleNetworkSettings& settings, int width, int height, float renderScale, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases);

    /** The cell size of the network in pixels: truncate ((crumpleScale x 20 + 30) x
        renderScale); 0 for values that are not finite or not positive.
    */
    static int crumpleCellSize (float crumpleScale, float renderScale) noexcept;

    /** The factor of the positive crinkle heights: (crinkle x 0.125 + 0.1) x 7, 0.7 at
        crinkle 0 and 1.575 at crinkle 1.
    */
    static float crinkleHeightFactor (float crinkle) noexcept;

    std::unique_ptr<CreaseRenderSnapshot> createRenderSnapshot() const override;

    //==============================================================================
    CrumpleMainUI* crumpleUI = nullptr; // owned by the settings page
    float crumpleScale = 0.25f;
    float depth = 0.0f;
    float crinkle = 0.0f;

protected:
    void addRenderCreases (const CreaseRenderSnapshot& snapshot, const LayerRenderContext& ctx, int width, int height, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases) const override;

    /** The crinkle map resized to the field (it replaces the render's map), every height
        its value / 255, positive heights scaled by crinkleHeightFactor. Without a map
        (or the memory to resize it) it sets nothing and returns false. Render worker.
    */
    bool startHeightField (SxHeightMap& map, std::unique_ptr<SxImageAlphaByte>& crinkleMap, const CreaseRenderSnapshot& snapshot) const override;

    /** The crinkle setting (the relief's factor). */
    std::vector<float> heightFieldStartKey (const CreaseRenderSnapshot& snapshot) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrumpleEffect)
};
