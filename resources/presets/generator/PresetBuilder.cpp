/*
 * Turns each row of the preset value tables into a function that writes its values into an effect,
 * then uses those functions to produce the files of a preset. The recipes are checked against the
 * file name table, which pairs with them purely by position. Writing a document fills a new effect
 * and serialises what it saves. Rendering starts from that document rather than from the recipe,
 * so the thumbnail shows what loading the saved preset gives. The JPEG step takes the rendered
 * image last.
 */
#include "PresetBuilder.h"

#include "core/files/SxJpegEncoder.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxPixelOps.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxCreaseHeightField.h"
#include "effects/crease/AutoFoldEffect.h"
#include "effects/crease/CrumpleEffect.h"
#include "effects/layers/SxLayerHost.h"

namespace
{
/** Presets store their creases in this square space. */
constexpr float presetSpace = 1000.0f;

// Splits the colour into channels and adds the alpha separately: 0xff8000 with alpha 127 becomes
// makePixel (127, 255, 128, 0). Bits above the low 24 are masked off, so they can't leak into the
// result.
uint32_t packedColour (PresetRgb rgb, uint32_t alpha)
{
    return makePixel (alpha, (rgb >> 16) & 0xffu, (rgb >> 8) & 0xffu, rgb & 0xffu);
}

/** What every paper effect shares: picture, texture, background, creases and lights. */
void applyShared (CreaseEffect& effect, const PresetPaper& paper, const std::vector<PresetCrease>& creases, const std::vector<PresetLight>& lights)
{
    // The crease ends below are copied unscaled, so the effect has to be told that they are
    // measured in this space.
    effect.segmentCanvasSize = { presetSpace, presetSpace };
    effect.imageSize = paper.imageSize;
    effect.perspective = paper.perspective;
    effect.seed = paper.variation;
    effect.setPaperTexture (paper.texture);
    effect.paperTextureStrength = paper.textureStrength;
    effect.textureScale = paper.textureScale;
    effect.backgroundStyleMode = paper.backgroundStyle;
    effect.backgroundColor = packedColour (paper.backgroundColour, 255);
    effect.backgroundStrength = paper.backgroundStrength;
    effect.backgroundPaper = paper.backgroundPaper;
    effect.backgroundPaperColor = packedColour (paper.paperTint, 255);
    effect.backgroundPaperTintStrength = paper.paperTintStrength;

    // These two lists run in parallel: entry i of one describes entry i of the other. They are
    // cleared together and each crease adds one entry to both.
    effect.manualSegments.clear();
    effect.manualSegmentData.clear();

    for (const auto& c : creases)
    {
        SxSegment segment ({ c.x1, c.y1 }, { c.x2, c.y2 });
        // Must follow the setting of the ends and come before push_back, which stores a copy.
        updateSegmentDerived (segment);
        effect.manualSegments.push_back (segment);

        SxCreaseData record;
        record.mCreaseType = c.style;
        record.mDepth = c.depth;
        record.mWidth = c.width;
        record.mWayup = c.up;
        record.mUneven = c.crinkle;
        record.mBumps = c.bumps;
        record.mSeed = 0;
        effect.manualSegmentData.push_back (record);
    }

    // Drops whatever lights the new effect came with, so that only the preset's own remain.
    effect.shading->deleteLights();

    for (const auto& l : lights)
    {
        // The intensity travels as the colour's alpha byte, so it must stay within 0..255.
        auto light = std::make_unique<SxLight> (l.azimuth, l.elevation, packedColour (l.colour, (uint32_t) l.intensity));
        light->lightStrength = l.strength;
        light->shadowColor = packedColour (l.shadowColour, 255);
        light->shadowStrength = l.shadowStrength;
        light->shadowHeight = l.shadowHeight;
        light->shadowRadius = l.shadowSoftness;
        // Evaluated before the light is added, so just the first light of the preset becomes the
        // selected one.
        light->selected = effect.shading->lights.isEmpty();
        effect.shading->lights.add (light.release());
    }
}

// The lambda holds its own copy of the values because the table it came from is a temporary. The
// texture and paper names are copied as pointers only, so their text must outlive the recipe.
PresetRecipe recipeFor (const CreasePresetValues& values)
{
    return { values.name, [values] (CreaseEffect& effect)
             { applyShared (effect, values.paper, values.creases, values.lights); } };
}

PresetRecipe recipeFor (const FoldPresetValues& values)
{
    return { values.name, [values] (CreaseEffect& effect)
             {
                 applyShared (effect, values.paper, values.creases, values.lights);
                 // A reference cast throws std::bad_cast on a different effect type, so a recipe
                 // must be applied to an instance made by the createEffect of its own entry.
                 auto& fold = dynamic_cast<AutoFoldEffect&> (effect);
                 fold.foldDirection = values.direction;
                 fold.columns = values.columns;
                 fold.rows = values.rows;
                 fold.foldWidth = values.foldWidth;
                 fold.foldNeatness = values.neatness;
                 fold.depth = values.depth;
                 fold.crinkle = values.crinkle;
             } };
}

PresetRecipe recipeFor (const CrumplePresetValues& values)
{
    return { values.name, [values] (CreaseEffect& effect)
             {
                 applyShared (effect, values.paper, values.creases, values.lights);
                 auto& crumple = dynamic_cast<CrumpleEffect&> (effect);
                 crumple.crumpleScale = values.scale;
                 crumple.depth = values.depth;
                 crumple.crinkle = values.crinkle;
             } };
}

// Overload resolution on the row type picks the matching recipeFor. Table order is kept, which
// checkPresetRecipes depends on.
template <typename Values>
std::vector<PresetRecipe> recipesFor (const std::vector<Values>& table)
{
    std::vector<PresetRecipe> recipes;

    for (const auto& values : table)
        recipes.push_back (recipeFor (values));

    return recipes;
}

/** The host of the rendering instance: it hands out the picture as the source. */
class PictureHost : public LayerCallback
{
public:
    // Keeps a reference, so the picture must outlive the host.
    explicit PictureHost (SxImageRgbaBytes& pictureToUse)
        : picture (pictureToUse) {}

    SxImageRgbaBytes* getSourceImage() override { return &picture; }
    SxImageRgbaBytes* getOriginalImage() override { return &picture; }
    void repaintDocument() override {}
    void saveUndoState() override {}
    void setCurrentTool (SxTool*) override {}

private:
    SxImageRgbaBytes& picture;
};
} // namespace

//==============================================================================
std::vector<EffectPresetRecipes> getBuiltInPresetRecipes()
{
    std::vector<EffectPresetRecipes> all;
    all.push_back ({ "Crease", []
                     { return std::make_unique<CreaseEffect>(); },
                     getCreaseEffectPresetTable(),
                     recipesFor (getCreasePresetValues()) });
    all.push_back ({ "Fold", []
                     { return std::unique_ptr<CreaseEffect> (std::make_unique<AutoFoldEffect>()); },
                     getAutoFoldEffectPresetTable(),
                     recipesFor (getFoldPresetValues()) });
    all.push_back ({ "Crumple", []
                     { return std::unique_ptr<CreaseEffect> (std::make_unique<CrumpleEffect>()); },
                     getCrumpleEffectPresetTable(),
                     recipesFor (getCrumplePresetValues()) });
    return all;
}

juce::String checkPresetRecipes (const EffectPresetRecipes& recipes)
{
    // This must pass before the loop, which indexes the table from the preset count: 3 presets
    // need 6 entries.
    if (recipes.table.size() != 2 * recipes.presets.size())
        return recipes.effectName + ": the table holds " + juce::String ((int) recipes.table.size()) + " entries for "
               + juce::String ((int) recipes.presets.size()) + " presets";

    for (size_t i = 0; i < recipes.presets.size(); ++i)
    {
        const auto& name = recipes.presets[i].name;
        const auto* thumbnail = recipes.table[2 * i].fileName;
        const auto* document = recipes.table[2 * i + 1].fileName;

        // Null names are ruled out before the comparisons read them. For i = 1 the entries are 2
        // and 3, and the message counts that preset as 2.
        if (thumbnail == nullptr || document == nullptr || name + ".jpg" != thumbnail || name + ".pre" != document)
            return recipes.effectName + ": preset " + juce::String ((int) i + 1) + " is \"" + name + "\", the table names another";
    }

    return {};
}

juce::MemoryBlock writePresetDocument (const EffectPresetRecipes& recipes, const PresetRecipe& preset)
{
    // A new instance per preset keeps values from leaking between presets; settings no recipe
    // touches are saved at their initial values.
    auto effect = recipes.createEffect();
    preset.apply (*effect);

    SxPropertySet set;
    const LayerSaveOptions options;
    effect->saveToPropertySet (set, &options);

    const auto xml = set.createPlistXml();

    if (xml == nullptr)
        return {};

    juce::XmlElement::TextFormat format;
    // JUCE would otherwise end lines with "\r\n".
    format.newLineChars = "\n";
    const auto text = xml->toString (format);
    // The block copies the bytes without a terminating null.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::unique_ptr<SxImageRgbaBytes> renderPresetDocument (const EffectPresetRecipes& recipes, const juce::MemoryBlock& document, SxImageRgbaBytes& picture)
{
    const auto xml = parsePropertySetXml (document.toString());
    SxPropertySet set;

    if (xml == nullptr || ! set.restoreFromPlistXml (*xml))
        return nullptr;

    // Declared before the effect, so it is destroyed after it and the callback pointer stays valid
    // on every return path.
    PictureHost host (picture);
    auto effect = recipes.createEffect();
    effect->setLayerCallback (&host);
    effect->sourceImageChanged (&picture, true);

    const LayerSaveOptions options;
    effect->loadFromPropertySet (set, &options);

    LayerRenderContext ctx;
    ctx.compositeImage = &picture;
    ctx.baseImage = &picture;
    // A 512 x 384 picture gives 0.5, a 2048 x 1024 one gives 2.
    ctx.renderScale = (float) std::max (picture.width, picture.height) / 1024.0f;
    ctx.area = { 0.0f, 0.0f, (float) (picture.width - 1), (float) (picture.height - 1) };
    const auto* rendered = effect->getRenderedImage (ctx);

    if (rendered == nullptr || rendered->isEmpty())
        return nullptr;

    // The rendered image is reached through a plain pointer, so its pixels are composited into an
    // image the caller can own. The opaque grey goes in first because JPEG has no alpha:
    // transparent parts show it.
    auto thumbnail = std::make_unique<SxImageRgbaBytes> (rendered->width, rendered->height);
    thumbnail->fill (makePixel (255, 127, 127, 127));
    compositeOver (*thumbnail, *rendered);
    effect->setLayerCallback (nullptr);
    return thumbnail;
}

juce::MemoryBlock encodePresetThumbnail (const SxImageRgbaBytes& thumbnail)
{
    juce::MemoryOutputStream out;

    // On failure anything already written to the stream is dropped, so the caller gets an empty
    // block, not a partial file.
    if (! encodeJpegImage (thumbnail, 0.85f, {}, out))
        return {};

    return out.getMemoryBlock();
}
