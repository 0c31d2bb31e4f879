#include "effects/crease/CrumpleEffect.h"

#include "artistic/SxLuminanceTint.h"
#include "core/base/SxParallel.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/properties/SxPropertySet.h"
#include "effects/effectui/SxEffectPanels.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxMainTabComponent.h"
#include "widgets/sliders/SxLabelSliders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <unordered_set>

namespace
{
/** A 0..1 setting as the network uses it: not finite gives the fallback. */
float limitUnit (float value, float fallback) noexcept
{
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : fallback;
}

/** A stored setting limited to lo..hi: absent reads 0, a value that is not finite the
    fallback. */
float readLimitedSetting (const juce::PropertySet& set, const char* key, float lo, float hi, float fallback)
{
    if (! set.containsKey (key))
        return 0.0f;

    const double value = set.getDoubleValue (key, 0.0);
    return std::isfinite (value) ? (float) std::clamp (value, (double) lo, (double) hi) : fallback;
}

/** Two crease ends, the same whichever end comes first (x and y only). */
struct EndPair
{
    uint64_t low, high;

    static uint64_t pack (const SxStrokePoint& p) noexcept
    {
        return ((uint64_t) std::bit_cast<uint32_t> (p.x) << 32) | std::bit_cast<uint32_t> (p.y);
    }

    EndPair (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
        : low (std::min (pack (a), pack (b))), high (std::max (pack (a), pack (b)))
    {
    }

    bool operator== (const EndPair&) const = default;
};

struct EndPairHash
{
    size_t operator() (const EndPair& pair) const noexcept
    {
        return std::hash<uint64_t>() (pair.low * 0x9e3779b97f4a7c15ULL ^ pair.high);
    }
};
} // namespace

//==============================================================================
CrumpleEffect::CrumpleEffect()
{
    // The crumpled sheet's normals are flatter; the value belongs to this shading alone.
    shading->reliefScale = shadingReliefScale;
    resetToDefaults();
}

CrumpleEffect::~CrumpleEffect() = default;

std::unique_ptr<Layer> CrumpleEffect::createInstance() const
{
    return std::make_unique<CrumpleEffect>();
}

void CrumpleEffect::resetToDefaults()
{
    crumpleScale = 0.25f;
    depth = 0.0f;
    crinkle = 0.0f;
    CreaseEffect::resetToDefaults();
}

void CrumpleEffect::randomize()
{
    // Drawn in this order.
    crumpleScale = 0.35f * randomFloat() + 0.15f;
    depth = 0.35f * randomFloat() + 0.15f;
    crinkle = 0.35f * randomFloat() + 0.15f;
    CreaseEffect::randomize();
}

//==============================================================================
std::span<const SxBuiltInPresetFile> getCrumpleEffectPresetTable() noexcept
{
    // Names only: the bytes are the registered built-in files of these names.
    static const SxBuiltInPresetFile table[] = {
        { "Crumple 01.jpg" },
        { "Crumple 01.pre" },
        { "Crumple 02.jpg" },
        { "Crumple 02.pre" },
        { "Crumple 03.jpg" },
        { "Crumple 03.pre" },
        { "Crumple 04.jpg" },
        { "Crumple 04.pre" },
        { "Crumple 05.jpg" },
        { "Crumple 05.pre" },
        { "Crumple 06.jpg" },
        { "Crumple 06.pre" },
        { "Crumple 07.jpg" },
        { "Crumple 07.pre" },
        { "Crumple 08.jpg" },
        { "Crumple 08.pre" },
        { "Crumple 09.jpg" },
        { "Crumple 09.pre" },
        { "Crumple 10.jpg" },
        { "Crumple 10.pre" },
        { "Crumple 11 GoldLight.jpg" },
        { "Crumple 11 GoldLight.pre" },
        { "Crumple 12.jpg" },
        { "Crumple 12.pre" },
        { "Crumple 13.jpg" },
        { "Crumple 13.pre" },
        { "Crumple 14.jpg" },
        { "Crumple 14.pre" },
        { "Crumple 15.jpg" },
        { "Crumple 15.pre" },
        { "Crumple 16.jpg" },
        { "Crumple 16.pre" },
        { "Crumple 17.jpg" },
        { "Crumple 17.pre" },
        { "Crumple 18.jpg" },
        { "Crumple 18.pre" },
        { "Crumple 19.jpg" },
        { "Crumple 19.pre" },
        { "Crumple 20.jpg" },
        { "Crumple 20.pre" },
    };

    return table;
}

void CrumpleEffect::installDefaultPresets()
{
    installPresetTable (getCrumpleEffectPresetTable());
}

//==============================================================================
void CrumpleEffect::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options)
{
    CreaseEffect::saveToPropertySet (set, options);

    setPropertyFloat (set, "crumpleScale", crumpleScale);
    setPropertyFloat (set, "depth", depth);
    setPropertyFloat (set, "crinkle", crinkle);
}

void CrumpleEffect::loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options)
{
    // Outside input: limited to the sliders' ranges before a render builds a grid from it.
    crumpleScale = readLimitedSetting (set, "crumpleScale", 0.0f, maxCrumpleScale, 0.25f);
    depth = readLimitedSetting (set, "depth", 0.0f, 1.0f, 0.0f);
    crinkle = readLimitedSetting (set, "crinkle", 0.0f, 1.0f, 0.0f);

    CreaseEffect::loadFromPropertySet (set, options);
}

//==============================================================================
int CrumpleEffect::crumpleCellSize (float scale, float renderScale) noexcept
{
    const float size = (scale * 20.0f + 30.0f) * renderScale;

    // Beyond the largest picture's side the grid is 2 x 2 points whatever the size.
    if (! (size >= 1.0f))
        return 0;

    return (int) std::min (size, 1.0e6f);
}

float CrumpleEffect::crinkleHeightFactor (float crinkleValue) noexcept
{
    return (float) (((double) (crinkleValue * 0.125f) + 0.1) * 7.0);
}

void CrumpleEffect::appendCrumpleNetwork (const CrumpleNetworkSettings& settings, int width, int height, float renderScale, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases)
{
    const float scale = std::isfinite (settings.crumpleScale) ? std::clamp (settings.crumpleScale, 0.0f, maxCrumpleScale) : 0.25f;
    const float depthValue = limitUnit (settings.depth, 0.0f);
    const float seedValue = limitUnit (settings.seed, 0.0f);
    const int integerSeed = (int) (seedValue * 2000.0f);

    // The render's own generator: nothing else running can change the network.
    SxSeededRandom random;
    std::vector<SxStrokePoint> points;
    jitteredGridPoints (points, width, height, crumpleCellSize (scale, renderScale), integerSeed, random);

    if (points.empty())
        return;

    random.setSeed ((int64_t) (int) (seedValue * 2000.0f + 2000.0f));
    const size_t n = points.size();
    std::unordered_set<EndPair, EndPairHash> joined;
    joined.reserve (n);
    segments.reserve (segments.size() + n);
    creases.reserve (creases.size() + n);

    // One record serves every crease: each sets all it changes, and the noise tables
    // (the same for all) are worked out by the first prepare only.
    SxCreaseData record;

    for (const auto& p : points)
    {
        random.nextFloat(); // one number is drawn and not used
        const auto index = std::min ((size_t) (random.nextFloat() * (float) n), n - 1);
        const auto& q = points[index];

        // Two points already joined (either way round) are not joined again.
        if (! joined.insert ({ p, q }).second)
            continue;

        record.mWayup = random.nextFloat() > 0.5f ? 1 : 0;
        record.mDepth = random.nextFloat() * (depthValue * 0.25f) + depthValue * 0.15f + 0.1f;
        record.mSeed = integerSeed;
        record.mWidth = random.nextFloat() * 0.25f + 0.25f;
        record.mUneven = 0.0f;
        record.mBumps = 0.0f;
        record.mCreaseType = 0;

        // The full points, without the nudge for equal coordinates: the height field
        // applies its own rule for a crease whose ends coincide.
        const SxSegment segment (p, q);
        record.prepare (segment, integerSeed);
        segments.push_back (segment);
        creases.push_back (record);
    }
}

std::unique_ptr<CreaseRenderSnapshot> CrumpleEffect::createRenderSnapshot() const
{
    auto base = CreaseEffect::createRenderSnapshot();
    auto snapshot = std::make_unique<CrumpleRenderSnapshot>();
    static_cast<CreaseRenderSnapshot&> (*snapshot) = std::move (*base);

    // The cell size is truncated and the seed made whole: both as a saved copy holds them.
    snapshot->network = { storedPropertyFloat (crumpleScale), depth, snapshot->seed };
    snapshot->crinkle = crinkle;
    // Deeper creases show more of the paper's grain.
    snapshot->textureStrengthScale = 1.0f + 0.5f * limitUnit (depth, 0.0f);
    snapshot->perspectiveDisplacement = perspectiveDisplacement;
    snapshot->shadowReliefFactor = shadowReliefFactor;
    snapshot->shading.reliefScale = shadingReliefScale;
    return snapshot;
}

void CrumpleEffect::addRenderCreases (const CreaseRenderSnapshot& snapshot, const LayerRenderContext& ctx, int width, int height, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases) const
{
    if (const auto* own = dynamic_cast<const CrumpleRenderSnapshot*> (&snapshot))
        appendCrumpleNetwork (own->network, width, height, ctx.renderScale, segments, creases);
}

bool CrumpleEffect::startHeightField (SxHeightMap& map, std::unique_ptr<SxImageAlphaByte>& crinkleMap, const CreaseRenderSnapshot& snapshot) const
{
    startTimingA();

    // Without a crinkle map the sheet starts flat.
    if (crinkleMap == nullptr || crinkleMap->isEmpty() || map.width <= 0 || map.height <= 0)
        return false;

    const auto* own = dynamic_cast<const CrumpleRenderSnapshot*> (&snapshot);
    const float factor = crinkleHeightFactor (own != nullptr ? limitUnit (own->crinkle, 0.0f) : 0.0f);

    if (crinkleMap->width != map.width || crinkleMap->height != map.height)
    {
        try
        {
            crinkleMap->resize (map.width, map.height, sxQualityAutomatic);
        }
        catch (const std::bad_alloc&)
        {
            return false; // no memory for the relief: a flat start, the creases still sample the map
        }
    }

    const auto& relief = *crinkleMap;

    // A byte has 256 heights: each is worked out once rather than once per pixel.
    std::array<float, 256> heights;

    for (size_t b = 0; b < heights.size(); ++b)
    {
        const float h = (float) b / 255.0f;
        heights[b] = h > 0.0f ? h * factor : h;
    }

    parallelForRows (map.height, map.width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint8_t* source = relief.getLinePointer (y);
            float* row = map.getLinePointer (y);

            for (int x = 0; x < map.width; ++x)
                row[x] = heights[source[x]];
        } });

    logTimingCheckpoint ("crumple relief");
    return true;
}

std::vector<float> CrumpleEffect::heightFieldStartKey (const CreaseRenderSnapshot& snapshot) const
{
    const auto* own = dynamic_cast<const CrumpleRenderSnapshot*> (&snapshot);
    return { own != nullptr ? 1.0f : 0.0f, own != nullptr ? own->crinkle : 0.0f };
}

//==============================================================================
void CrumpleEffect::buildSettingsUI()
{
    // This effect's panel of an earlier build goes the way the crease panels go.
    dropPanel (crumpleUI);
    crumpleUI = nullptr;

    auto* page = beginAdjustPage();

    if (page == nullptr)
        return;

    crumpleUI = new CrumpleMainUI();
    crumpleUI->callback = this;
    page->addRow (crumpleUI, true);

    const std::pair<SxLabelSliderPro*, float*> bindings[] = {
        { crumpleUI->crumpleScaleSlider, &crumpleScale },
        { crumpleUI->perspectiveSlider, &perspective },
        { crumpleUI->variationSlider, &seed },
        { crumpleUI->imageSizeSlider, &imageSize },
        { crumpleUI->depthSlider, &depth },
        { crumpleUI->crinkleSlider, &crinkle },
        { crumpleUI->textureScaleSlider, &textureScale },
    };

    for (const auto& [slider, value] : bindings)
        if (slider != nullptr)
            slider->setValuePointer (value);

    if (crumpleUI->paperTextureSlider != nullptr)
        crumpleUI->paperTextureSlider->setValuePointer (&paperTextureStrength);

    appendBackgroundPanel (*page);
    page->layoutNow();
    updateUI();
}

void CrumpleEffect::releaseUI()
{
    CreaseEffect::releaseUI();
    crumpleUI = nullptr;
}

void CrumpleEffect::updateUI()
{
    CreaseEffect::updateUI();

    if (crumpleUI != nullptr)
    {
        crumpleUI->update();
        // The list shows the model's choice (an owner's choice is not reported back).
        if (crumpleUI->textureImageList != nullptr)
            crumpleUI->textureImageList->selectItemNamed (paperTextureFileName);
    }
}
