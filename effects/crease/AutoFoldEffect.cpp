/*
 * Folds a photo along a grid that is computed from a few settings at render time and is never
 * stored. The settings are plain members, written by the sliders through pointers, by randomize
 * and by loading a property set. createRenderSnapshot copies them beside the crease effect's own
 * values, and addRenderCreases passes that copy to appendFoldGrid, which appends one segment and
 * one crease record per fold. A render therefore works from the snapshot and not from members that
 * the controls may be changing. Reset, randomize, save and load each handle the fold settings
 * first or last and leave the rest to CreaseEffect.
 */
#include "effects/crease/AutoFoldEffect.h"

#include "core/properties/SxPropertySet.h"
#include "effects/SxSettingsReading.h"
#include "effects/effectui/SxEffectPanels.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutController.h"
#include "widgets/layout/SxMainTabComponent.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A 0..1 fold setting: not finite gives the fallback. */
float limitUnit (float value, float fallback) noexcept
{
    // Infinity also gives the fallback; it is not clamped to 1.
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : fallback;
}

/** A fold count as the grid uses it: truncated, 0..maxFoldCount, NaN as 0. */
int foldCount (float value) noexcept
{
    // Written as a negated comparison so that NaN, for which every comparison is false, leaves
    // here together with zero and negative values.
    if (! (value > 0.0f))
        return 0;

    // The limit comes before the cast, because casting a float too large for int is undefined. 3.9
    // gives 3, and infinity gives 10.
    return (int) std::min (value, AutoFoldEffect::maxFoldCount);
}

/** A fold built as segments are built from stroke points: equal x or equal y moves the
    second end by 0.01, so no fold lies exactly on a pixel row or column.
*/
SxSegment makeFold (float x1, float y1, float x2, float y2)
{
    // The two tests are independent: a horizontal fold at y = 500 runs from (0, 500) to (W,
    // 500.01), and a fold with both ends equal is moved on both axes.
    if (x2 == x1)
        x2 += 0.01f;

    if (y2 == y1)
        y2 += 0.01f;

    SxStrokePoint start { x1, y1 }, end { x2, y2 };
    start.pressure = end.pressure = 1.0f;
    return { start, end };
}
} // namespace

//==============================================================================
AutoFoldEffect::AutoFoldEffect()
{
    // During construction the virtual calls resolve to this class, so the reset reaches this
    // effect's own randomize. A new effect therefore starts with drawn fold values and not with
    // the defaults in the class.
    resetToDefaults();
}

AutoFoldEffect::~AutoFoldEffect() = default;

std::unique_ptr<Layer> AutoFoldEffect::createInstance() const
{
    return std::make_unique<AutoFoldEffect>();
}

void AutoFoldEffect::resetToDefaults()
{
    // The defaults must be set before the base reset: that reset ends in randomize, and setting
    // them afterwards would wipe out the values just drawn.
    foldDirection = 1;
    depth = 0.0f;
    crinkle = 0.0f;
    foldNeatness = 1.0f;
    columns = 1.0f;
    rows = 1.0f;
    foldWidth = 0.5f;
    CreaseEffect::resetToDefaults();
}

void AutoFoldEffect::clearManualCreases()
{
    // Both lists describe the same creases, so they are emptied together to keep their entries
    // matched.
    manualSegments.clear();
    manualSegmentData.clear();
}

void AutoFoldEffect::randomize()
{
    clearManualCreases();

    // Drawn in this order; the counts come out 1 to 4.
    depth = 0.35f * randomFloat() + 0.15f;
    // For a draw r in 0..1, depth and crinkle fall in 0.15 to 0.5, foldNeatness in 0.25 to 0.8 and
    // foldWidth in 0.35 to 0.6. A count with r = 0.5 is 0.275 x 10 = 2.75, cut to 2. Moving a line
    // changes which draw each setting receives.
    crinkle = 0.35f * randomFloat() + 0.15f;
    foldDirection = (int) (2.0f * randomFloat());
    foldNeatness = 0.55f * randomFloat() + 0.25f;
    columns = (float) (int) ((0.35f * randomFloat() + 0.1f) * 10.0f);
    rows = (float) (int) ((0.35f * randomFloat() + 0.1f) * 10.0f);
    foldWidth = 0.25f * randomFloat() + 0.35f;

    CreaseEffect::randomize();
}

void AutoFoldEffect::generateCreases()
{
    // There is nothing to create, because the folds are computed anew for each render; -1 stands
    // for no selection.
    selectCreaseInTool (-1);
}

void AutoFoldEffect::resetCreases()
{
    clearManualCreases();
    // The list is empty now, so an index kept by the tool would refer to a crease that is gone.
    selectCreaseInTool (-1);
}

//==============================================================================
std::span<const SxBuiltInPresetFile> getAutoFoldEffectPresetTable() noexcept
{
    // Names only: the bytes are the registered built-in files of these names.
    static const SxBuiltInPresetFile table[] = {
        { "Fold 01.jpg" },
        { "Fold 01.pre" },
        { "Fold 02.jpg" },
        { "Fold 02.pre" },
        { "Fold 03.jpg" },
        { "Fold 03.pre" },
        { "Fold 04 Gold Light.jpg" },
        { "Fold 04 Gold Light.pre" },
        { "Fold 04.jpg" },
        { "Fold 04.pre" },
        { "Fold 05.jpg" },
        { "Fold 05.pre" },
        { "Fold 06.jpg" },
        { "Fold 06.pre" },
        { "Fold 07 Down.jpg" },
        { "Fold 07 Down.pre" },
        { "Fold 07 Up.jpg" },
        { "Fold 07 Up.pre" },
        { "Fold 08.jpg" },
        { "Fold 08.pre" },
        { "Fold 09.jpg" },
        { "Fold 09.pre" },
        { "Fold 10 BeigeLight.jpg" },
        { "Fold 10 BeigeLight.pre" },
        { "Fold 10.jpg" },
        { "Fold 10.pre" },
        { "Fold 11 CreaseTool.jpg" },
        { "Fold 11 CreaseTool.pre" },
        { "Fold 11.jpg" },
        { "Fold 11.pre" },
        { "Fold 12.jpg" },
        { "Fold 12.pre" },
        { "Fold 13.jpg" },
        { "Fold 13.pre" },
        { "Fold 14.jpg" },
        { "Fold 14.pre" },
        { "Fold 15.jpg" },
        { "Fold 15.pre" },
        { "Fold 16.jpg" },
        { "Fold 16.pre" },
        { "Fold 17 Orange Light.jpg" },
        { "Fold 17 Orange Light.pre" },
        { "Fold 18 Blue Lights.jpg" },
        { "Fold 18 Blue Lights.pre" },
        { "Fold 19 Blue Shadow.jpg" },
        { "Fold 19 Blue Shadow.pre" },
        { "Fold 19.jpg" },
        { "Fold 19.pre" },
        { "Fold 20 Lines.jpg" },
        { "Fold 20 Lines.pre" },
    };

    // The table is static, so the returned span stays valid after the call.
    return table;
}

void AutoFoldEffect::installDefaultPresets()
{
    installPresetTable (getAutoFoldEffectPresetTable());
}

//==============================================================================
void AutoFoldEffect::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options)
{
    CreaseEffect::saveToPropertySet (set, options);

    // loadFromPropertySet reads these same seven names. Renaming a key on one side only makes that
    // setting load as 0, since a missing key reads as 0 there.
    setPropertyInt (set, "foldDirection", foldDirection);
    setPropertyFloat (set, "columns", columns);
    setPropertyFloat (set, "rows", rows);
    setPropertyFloat (set, "foldNeatness", foldNeatness);
    setPropertyFloat (set, "depth", depth);
    setPropertyFloat (set, "crinkle", crinkle);
    setPropertyFloat (set, "foldWidth", foldWidth);
}

void AutoFoldEffect::loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options)
{
    // Outside input: limited to the sliders' ranges before any render loops over it.
    const double direction = set.getDoubleValue ("foldDirection", 0.0);
    // Clamped as a double before the cast, so a huge value cannot overflow the int. Fractions are
    // cut: 0.9 loads as 0 and 1.7 as 1.
    foldDirection = std::isfinite (direction) ? (int) std::clamp (direction, 0.0, 1.0) : 1;

    // The raw number only decides between value and fallback; the number kept comes from
    // readFloatSetting. 14 is limited to 10 and -3 to 0, while a fraction such as 2.5 is kept here
    // and cut later by foldCount.
    const auto count = [&] (const char* key, float fallback)
    {
        const auto value = readFloatSetting (set, key, 0.0f);
        const auto raw = (float) set.getDoubleValue (key, 0.0);
        return std::isfinite (raw) ? std::clamp (value, 0.0f, maxFoldCount) : fallback;
    };

    columns = count ("columns", 1.0f);
    rows = count ("rows", 1.0f);

    const auto unit = [&] (const char* key, float fallback)
    {
        return limitUnit ((float) set.getDoubleValue (key, 0.0), fallback);
    };

    foldNeatness = unit ("foldNeatness", 1.0f);
    depth = unit ("depth", 0.0f);
    crinkle = unit ("crinkle", 0.0f);
    foldWidth = unit ("foldWidth", 0.5f);

    CreaseEffect::loadFromPropertySet (set, options);
}

//==============================================================================
void AutoFoldEffect::appendFoldGrid (const AutoFoldGridSettings& settings, int width, int height, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases)
{
    // These count folds, not panels: R horizontal folds make R + 1 bands, and C vertical folds
    // make C + 1 columns. The limits are applied here again because the function is public and may
    // get settings that did not come through the loader.
    const int C = foldCount (settings.columns);
    const int R = foldCount (settings.rows);
    const float s = limitUnit (settings.imageSize, 1.0f);
    const float W = (float) width, H = (float) height;

    // The picture area is centred on the canvas with margins cut to whole pixels. With H = 1000, s
    // = 0.95 and R = 1, rowStep is 950 / 2 = 475 and top is 25, so the fold lies at 475 + 25 =
    // 500, the middle.
    const float rowStep = H * s / (float) (R + 1);
    const float columnStep = W * s / (float) (C + 1);
    const float left = (float) (int) (W * (1.0f - s) * 0.5f);
    const float top = (float) (int) (H * (1.0f - s) * 0.5f);

    // The 0..1 variation becomes a whole number from 0 to 2000, 0.25 giving 500, and every fold of
    // the grid shares it.
    const int seedValue = (int) (limitUnit (settings.seed, 0.0f) * 2000.0f);
    const auto addFold = [&] (SxSegment segment, int ridge)
    {
        SxCreaseData record;
        record.mCreaseType = 1;
        record.mDepth = limitUnit (settings.depth, 0.0f);
        // Maps 0..1 to 0.25..1, so even the narrowest setting keeps some width; 0.5 gives 0.625.
        record.mWidth = limitUnit (settings.foldWidth, 0.5f) * 0.75f + 0.25f;
        record.mWayup = ridge;
        record.mSeed = seedValue;
        record.mUneven = limitUnit (settings.crinkle, 0.0f);
        // Neatness works in reverse: 1 gives the least bumps, 0.15, then 0.5 gives 0.475 and 0
        // gives 0.8.
        record.mBumps = (float) ((1.0 - (double) limitUnit (settings.foldNeatness, 1.0f)) * 0.65 + 0.15);
        // Segment and record are pushed as a pair, so the entries added to both lists stay in
        // step.
        segments.push_back (segment);
        creases.push_back (record);
    };

    // band is the way-up of a band's horizontal fold and of its first vertical fold. It flips from
    // band to band, and ridge flips from column to column, which makes a checkerboard. With Fold
    // Down, R = 1 and C = 2, the first band has 0 for the horizontal fold and 0, 1 for the
    // verticals, and the second band has verticals 1, 0.
    int band = settings.foldDirection == 0 ? 1 : 0;

    for (int i = 0; i <= R; ++i)
    {
        // The last band has no fold beneath it. In total R + (R + 1) x C folds are added, at most
        // 10 + 11 x 10 = 120, and none when both counts are 0.
        if (i < R)
        {
            const float y = (float) (i + 1) * rowStep + top;
            addFold (makeFold (0.0f, y, W, y), band);
        }

        // The first band reaches the top edge of the canvas and the last the bottom edge.
        const float y0 = i > 0 ? (float) i * rowStep + top : 0.0f;
        // The last band adds the margin twice, once for the offset of the area and once for the
        // strip below it: with rowStep 475, top 25 and R = 1 it ends at 950 + 50 = 1000.
        const float y1 = i < R ? (float) (i + 1) * rowStep + top : (float) (R + 1) * rowStep + 2.0f * top;
        int ridge = band;

        for (int j = 1; j <= C; ++j)
        {
            const float x = (float) j * columnStep + left;
            addFold (makeFold (x, y0, x, y1), ridge);
            ridge = 1 - ridge;
        }

        band = 1 - band;
    }
}

std::unique_ptr<CreaseRenderSnapshot> AutoFoldEffect::createRenderSnapshot() const
{
    auto base = CreaseEffect::createRenderSnapshot();
    auto snapshot = std::make_unique<AutoFoldRenderSnapshot>();
    // Moves the crease effect's part into the larger snapshot. This has to come before the grid is
    // filled, which reads snapshot->seed. The grid's values are given by position, and all but the
    // direction are floats, so their order must follow AutoFoldGridSettings: a swapped pair would
    // still compile.
    static_cast<CreaseRenderSnapshot&> (*snapshot) = std::move (*base);

    // The counts are truncated, as the seed is: they too are taken as a saved copy holds them.
    snapshot->grid = { foldDirection, storedPropertyFloat (columns), storedPropertyFloat (rows), foldWidth, foldNeatness, depth, crinkle, imageSize, snapshot->seed };
    // Deeper folds show more of the paper's grain.
    snapshot->textureStrengthScale = 1.0f + 0.5f * limitUnit (depth, 0.0f);
    return snapshot;
}

void AutoFoldEffect::addRenderCreases (const CreaseRenderSnapshot& snapshot, const LayerRenderContext&, int width, int height, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases) const
{
    // A snapshot of another type adds no folds.
    if (const auto* own = dynamic_cast<const AutoFoldRenderSnapshot*> (&snapshot))
        appendFoldGrid (own->grid, width, height, segments, creases);
}

//==============================================================================
void AutoFoldEffect::buildSettingsUI()
{
    // This effect's own rows of an earlier build go the way the crease panels go.
    dropPanel (foldDirectionControl);
    dropPanel (foldUI);
    // Cleared before beginAdjustPage, so that the early return below leaves no pointer to a
    // dropped panel for updateUI to follow.
    foldDirectionControl = nullptr;
    foldUI = nullptr;

    auto* page = beginAdjustPage();

    if (page == nullptr)
        return;

    // The control writes straight into foldDirection, so the items must be added in the order of
    // its values: 0 is Fold Up and 1 is Fold Down.
    auto* direction = new SxLabelSegmentController ("foldUpDownSegment", "Fold Direction", &foldDirection, false, false);
    direction->changeCallback = this;
    direction->setSize (page->layoutController != nullptr ? page->layoutController->getWidth() : page->getWidth(), 53);
    direction->setTooltip ("Direction of main fold.");
    direction->addItem ("Fold Up");
    direction->addItem ("Fold Down");
    page->addRow (direction, false);
    direction->buildButtons();
    foldDirectionControl = direction;

    foldUI = new AutoFoldMainUI();
    foldUI->callback = this;
    page->addRow (foldUI, true);

    // Ties each slider to the member it edits. The names must match those inside the panel, as a
    // name that is not found is skipped without notice. The variation slider edits seed.
    const std::pair<const char*, float*> bindings[] = {
        { "columnsSlider", &columns },
        { "rowsSlider", &rows },
        { "perspectiveSlider", &perspective },
        { "variationSlider", &seed },
        { "foldNeatnessSlider", &foldNeatness },
        { "foldWidthSlider", &foldWidth },
        { "imageSizeSlider", &imageSize },
        { "depthSlider", &depth },
        { "crinkleSlider", &crinkle },
        { "textureScaleSlider", &textureScale },
    };

    for (const auto& [name, value] : bindings)
        if (auto* slider = foldUI->findProSlider (name))
            slider->setValuePointer (value);

    if (foldUI->paperTextureSlider != nullptr)
        foldUI->paperTextureSlider->setValuePointer (&paperTextureStrength);

    appendBackgroundPanel (*page);
    // Layout waits until the last panel has been added, and the controls are then refreshed from
    // the values just bound.
    page->layoutNow();
    updateUI();
}

void AutoFoldEffect::releaseUI()
{
    CreaseEffect::releaseUI();
    // The settings page owns both controls, so they are only forgotten here, not deleted.
    foldUI = nullptr;
    foldDirectionControl = nullptr;
}

void AutoFoldEffect::updateUI()
{
    CreaseEffect::updateUI();

    // Null before the page is built and after releaseUI.
    if (foldUI != nullptr)
        foldUI->update();
}
