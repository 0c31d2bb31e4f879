/*
 * Keeps the editable model of a creased-paper picture effect and turns it into self-contained
 * snapshots that a render can read. Crease lines and their records sit in two lists matched by
 * index, so whatever adds or drops a line does the same to its record. The line coordinates are
 * pixels of the current picture: a new picture stretches them, saving converts them to a neutral
 * space, and loading converts them back. A full-size render scales only the copy in its snapshot.
 * Built-in presets follow a separate path: their bytes must be registered first, then installing
 * looks them up by name.
 */
#include "effects/crease/CreaseEffect.h"

#include "core/properties/SxPropertySet.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "effects/SxCreaseHeightField.h"
#include "effects/SxMaterial.h"
#include "effects/SxSettingsReading.h"
#include "widgets/base/SxAppAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// NaN fails both comparisons inside std::clamp and would come through unchanged, so a value from
// outside has to be checked for it before this call.
float clampUnit (float value) noexcept
{
    return std::clamp (value, 0.0f, 1.0f);
}

/** A 0..1 setting from outside input: missing or not finite gives the default. */
float readUnitSetting (const juce::PropertySet& set, const juce::String& key, float defaultValue)
{
    return clampUnit (readFloatSetting (set, key, defaultValue));
}

/** An int setting limited to lo..hi; text that is no number reads as the default. */
int readIntSetting (const juce::PropertySet& set, const juce::String& key, int defaultValue, int lo, int hi)
{
    // Read as a double so that the limits apply before the cast; casting an out-of-range number
    // straight to int is undefined. With limits 0..10000, 1e12 gives 10000, and 2.9 is cut to 2.
    const double value = set.getDoubleValue (key, (double) defaultValue);

    if (! std::isfinite (value))
        return defaultValue;

    return (int) std::clamp (value, (double) lo, (double) hi);
}

// Colours are stored as four byte keys: key + ".red", ".green", ".blue", ".alpha".
void writeColourBytes (juce::PropertySet& set, const juce::String& key, uint32_t colour)
{
    // Alpha is the lowest byte, followed by red, green and blue. 0x112233ff is stored as red 51,
    // green 34, blue 17 and alpha 255.
    setPropertyInt (set, key + ".red", (int) ((colour >> 8) & 0xffu));
    setPropertyInt (set, key + ".green", (int) ((colour >> 16) & 0xffu));
    setPropertyInt (set, key + ".blue", (int) ((colour >> 24) & 0xffu));
    setPropertyInt (set, key + ".alpha", (int) (colour & 0xffu));
}

// Inverse of writeColourBytes. A missing channel counts as 255, so a colour with no keys at all
// reads as opaque white, 0xffffffff.
uint32_t readColourBytes (const juce::PropertySet& set, const juce::String& key)
{
    const auto byte = [&] (const char* suffix)
    {
        const auto name = key + suffix;
        return set.containsKey (name) ? readByteSetting (set, name) : 255u;
    };

    // The channels are joined with OR, so each must lie within 0..255; a larger one would spill
    // into its neighbour.
    return byte (".alpha") | (byte (".red") << 8) | (byte (".green") << 16) | (byte (".blue") << 24);
}

/** Archive entry names are looked up inside their folder; a stored name that reads like a
    path names no entry, so it is dropped rather than passed on. */
juce::String sanitiseEntryName (const juce::String& name)
{
    // The whole name is refused, not trimmed. The test for two dots is broad: "a..b" is dropped as
    // well, although it has no separator.
    if (name.containsAnyOf ("/\\:") || name.contains ("..") || name.containsChar (0))
        return {};

    return name;
}

/** A stored texture name may carry the file's ".jpg" or ".png" suffix. */
juce::String stripImageSuffix (const juce::String& name)
{
    // Both suffixes are four characters long, and only one is removed: "paper.png.jpg" becomes
    // "paper.png".
    if (name.endsWithIgnoreCase (".jpg") || name.endsWithIgnoreCase (".png"))
        return name.dropLastCharacters (4);

    return name;
}

// Sizes that pass can be divided by: zero, negative, infinite and NaN sides all fail.
bool hasArea (const SxStrokePoint& size) noexcept
{
    return std::isfinite (size.x) && std::isfinite (size.y) && size.x > 0.0f && size.y > 0.0f;
}

bool isFinitePoint (const SxStrokePoint& p) noexcept
{
    return std::isfinite (p.x) && std::isfinite (p.y);
}

// Moves the end points only. Values derived from them are out of date afterwards, so a segment
// that stays in use needs updateCache or updateSegmentDerived next.
void scaleSegment (SxSegment& segment, float sx, float sy) noexcept
{
    segment.mPt1.x *= sx;
    segment.mPt1.y *= sy;
    segment.mPt2.x *= sx;
    segment.mPt2.y *= sy;
}

/** Both ends lie on one edge line: generateCreases draws again. */
bool isAxisAligned (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    // The exact comparison also catches two identical points, which would make a crease of zero
    // length.
    return a.x == b.x || a.y == b.y;
}
} // namespace

//==============================================================================
CreaseEffect::CreaseEffect()
    : shading (std::make_unique<SxShading>())
{
    // Goes through the setter, not the member's default name, because the tiling and strength
    // factor have to be read for that texture too.
    setPaperTexture (resourceDefaultPaperTexture);
    // During construction virtual calls stop at this class, so the generateCreases inside also
    // runs this class's version, even when a subclass is being built.
    CreaseEffect::randomize();
}

CreaseEffect::~CreaseEffect()
{
    // The tools are raw pointers, so nothing else would delete them. In the destructor's body they
    // go while the crease lists and the lighting still exist.
    releaseTools();
}

std::unique_ptr<Layer> CreaseEffect::createInstance() const
{
    // Gives a fresh effect with its own random values, not a copy of this one.
    return std::make_unique<CreaseEffect>();
}

//==============================================================================
void CreaseEffect::setPaperTexture (const juce::String& entryName)
{
    paperTextureFileName = entryName;
    // Tiling and strength factor are derived from the name and are not saved; loading restores
    // them by calling this method. Assigning the name directly would leave the previous texture's
    // options in force.
    const auto options = readPaperTextureOptions (entryName, getResourceArchiveOption (resourceFolderPaperTextures, entryName));
    textureTiled = options.tiled;
    textureStrengthFactor = options.strengthFactor;
}

void CreaseEffect::resetToDefaults()
{
    imageSize = 0.95f;
    paperTextureStrength = 0.0f;
    setPaperTexture (resourceDefaultPaperTexture);
    backgroundStyleMode = backgroundStyleColour;
    backgroundColor = 0xffffffffu;
    backgroundStrength = 1.0f;
    backgroundPaper = resourceDefaultBackgroundPaper;
    backgroundPaperColor = 0xffffffffu;
    backgroundPaperTintStrength = 0.0f;
    // Has to come last: here it replaces the texture strength of 0 set above with 0.15 to 0.5,
    // while the picture size and background keep their defaults.
    randomize();
}

void CreaseEffect::randomize()
{
    // With randomFloat in 0..1 the ranges are 0.15 to 0.5 for strength, 0.25 to 0.7 for texture
    // scale and 0.2 to 0.7 for perspective.
    paperTextureStrength = 0.35f * randomFloat() + 0.15f;
    textureScale = 0.45f * randomFloat() + 0.25f;
    perspective = 0.5f * randomFloat() + 0.2f;
    seed = randomFloat();
    generateCreases();

    // The old lights go first, so the new one does not count against the limit and is the last in
    // the list when the tool is shown it.
    shading->deleteLights();
    addDefaultLight();
    showLightInTool (shading->lights.getLast());
    updateUI();
}

bool CreaseEffect::addDefaultLight()
{
    // Tested before any light is deselected, so a refusal leaves the user's selection as it was.
    if (shading->lights.size() >= SxShading::maxLights)
        return false;

    for (auto* light : shading->lights)
        light->selected = false;

    auto* light = shading->lights.add (new SxLight (SxLight::defaultAzimuth, SxLight::defaultElevation, SxLight::defaultLightColour));
    light->selected = true;
    return true;
}

void CreaseEffect::generateCreases()
{
    manualSegments.clear();
    manualSegmentData.clear();

    // The cast drops the fraction: a draw of 0.5 gives 5.5 and so 5 creases.
    const int count = (int) (5.0f * randomFloat() + 3.0f);
    const SxBounds canvas { 0.0f, 0.0f, segmentCanvasSize.x, segmentCanvasSize.y };

    for (int i = 0; i < count; ++i)
    {
        const auto start = canvas.randomEdgePoint();
        auto end = canvas.randomEdgePoint();

        // Only the second end is drawn again, and the limit guarantees that the loop ends even if
        // no slanted line can be found.
        for (int redraw = 0; redraw < maxCreaseRedraws && isAxisAligned (start, end); ++redraw)
            end = canvas.randomEdgePoint();

        SxSegment segment (start, end);
        // The list receives a copy, so the derived values must be ready before push_back.
        updateSegmentDerived (segment);
        manualSegments.push_back (segment);

        SxCreaseData record;
        initNewCreaseData (&record);
        manualSegmentData.push_back (record);
    }

    selectCreaseInTool (0);
}

void CreaseEffect::resetCreases()
{
    manualSegments.clear();
    manualSegmentData.clear();

    SxCreaseData record;
    initNewCreaseData (&record);
    manualSegmentData.push_back (record);

    // Measured on the source picture where there is one, not on segmentCanvasSize. A 1200 x 800
    // picture gets a line from (0, 400) to (600, 0).
    const auto size = getSegmentSpaceSize();
    SxSegment segment ({ 0.0f, size.y / 2.0f }, { size.x / 2.0f, 0.0f });
    updateSegmentDerived (segment);
    manualSegments.push_back (segment);

    // Selected only once both lists hold their new entry, so index 0 is valid in each.
    selectCreaseInTool (0);
}

void CreaseEffect::initNewCreaseData (SxCreaseData* record)
{
    if (record == nullptr)
        return;

    *record = SxCreaseData();
    record->mBumps = 0.5f;
    record->mUneven = 0.3f * randomFloat() + 0.4f;
    record->mDepth = (float) (0.35 * (double) randomFloat() + 0.25);
    record->mWayup = randomFloat() > 0.5f ? 1 : 0;
    record->mSeed = 0;
    record->mWidth = 0.25f;
    // The cast turns the draw into one of two types: 0.4 gives 0 and 0.7 gives 1.
    record->mCreaseType = (int) (2.0f * randomFloat());
}

//==============================================================================
std::span<const SxBuiltInPresetFile> getCreaseEffectPresetTable() noexcept
{
    // Names only: the bytes are the registered built-in files of these names.
    static const SxBuiltInPresetFile table[] = {
        { "Crease 01.jpg" },
        { "Crease 01.pre" },
        { "Crease 02.jpg" },
        { "Crease 02.pre" },
        { "Crease 03 Gold Light.jpg" },
        { "Crease 03 Gold Light.pre" },
        { "Crease 03.jpg" },
        { "Crease 03.pre" },
        { "Crease 04.jpg" },
        { "Crease 04.pre" },
        { "Crease 05.jpg" },
        { "Crease 05.pre" },
        { "Crease 06.jpg" },
        { "Crease 06.pre" },
        { "Crease 07.jpg" },
        { "Crease 07.pre" },
        { "Crease 08.jpg" },
        { "Crease 08.pre" },
        { "Crease 09 BeigeLight.jpg" },
        { "Crease 09 BeigeLight.pre" },
        { "Crease 09.jpg" },
        { "Crease 09.pre" },
        { "Crease 10.jpg" },
        { "Crease 10.pre" },
        { "Crease 11.jpg" },
        { "Crease 11.pre" },
        { "Crease 12.jpg" },
        { "Crease 12.pre" },
        { "Crease 13.jpg" },
        { "Crease 13.pre" },
        { "Crease 14 Blue Light.jpg" },
        { "Crease 14 Blue Light.pre" },
        { "Crease 14.jpg" },
        { "Crease 14.pre" },
        { "Crease 15.jpg" },
        { "Crease 15.pre" },
        { "Crease 16.jpg" },
        { "Crease 16.pre" },
        { "Crease 17.jpg" },
        { "Crease 17.pre" },
        { "Crease 18.jpg" },
        { "Crease 18.pre" },
        { "Crease 19.jpg" },
        { "Crease 19.pre" },
        { "Crease 20.jpg" },
        { "Crease 20.pre" },
        { "Crease 21.jpg" },
        { "Crease 21.pre" },
        { "Crease 22.jpg" },
        { "Crease 22.pre" },
    };

    // The array is static, so the span stays valid after the return. Its entries have null data,
    // which sends installPresetTable to the registered files for the bytes.
    return table;
}

void CreaseEffect::installDefaultPresets()
{
    // The number written is not passed on. Before any files are registered, every lookup finds
    // nothing and no preset is written.
    installPresetTable (getCreaseEffectPresetTable());
}

int CreaseEffect::installPresetTable (std::span<const SxBuiltInPresetFile> table) const
{
    int written = 0;

    for (const auto& named : table)
    {
        if (named.fileName == nullptr)
            continue;

        // Bytes carried by the table entry win; the registered files are searched only when it has
        // none.
        const auto* entry = named.data != nullptr ? &named : findBuiltInPresetFile (named.fileName);

        // The write is the last condition, so it is tried only with real bytes, and a failed write
        // is left out of the count while the loop goes on.
        if (entry != nullptr && entry->data != nullptr && entry->length > 0
            && installPresetFile (named.fileName, entry->data, entry->length, {}))
            ++written;
    }

    return written;
}

//==============================================================================
namespace
{
// constinit sets the empty span before any dynamic initialiser runs, so start-up order cannot wipe
// an early registration. There is no lock, hence the message-thread rule.
constinit std::span<const SxBuiltInPresetFile> builtInPresetFiles {};
}

void setBuiltInPresetFiles (std::span<const SxBuiltInPresetFile> files) noexcept
{
    // Copies the view, not the files. Pointers handed out by findBuiltInPresetFile lead into the
    // registered array itself.
    builtInPresetFiles = files;
}

std::span<const SxBuiltInPresetFile> getBuiltInPresetFiles() noexcept
{
    return builtInPresetFiles;
}

const SxBuiltInPresetFile* findBuiltInPresetFile (const juce::String& fileName) noexcept
{
    // A linear search: if a name is registered twice, the first entry wins. Entries without a name
    // are skipped before the comparison.
    for (const auto& file : builtInPresetFiles)
        if (file.fileName != nullptr && fileName == file.fileName)
            return &file;

    return nullptr;
}

//==============================================================================
void CreaseEffect::sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize)
{
    Layer::sourceImageChanged (image, keepImageSize);

    // A picture without area cannot be a canvas: the creases keep their coordinates.
    if (image == nullptr || image->isEmpty())
        return;

    const SxStrokePoint newSize { (float) image->width, (float) image->height };

    // Without a usable old size there is no ratio to scale by, so the creases keep their numbers
    // and only the canvas changes.
    if (hasArea (segmentCanvasSize))
    {
        for (auto& segment : manualSegments)
        {
            rescalePoint (segment.mPt1, newSize, segmentCanvasSize, sxFitStretch);
            rescalePoint (segment.mPt2, newSize, segmentCanvasSize, sxFitStretch);
            updateSegmentDerived (segment);
        }
    }

    // Must follow the loop, which still needs the old size to work out the scale.
    segmentCanvasSize = newSize;

    if (! keepImageSize)
    {
        // For a 1000 x 800 picture the visible box must lie within 25..975 across and 20..780 down
        // to count as framed.
        const auto box = image->getAlphaBounds (10);
        const float w = newSize.x, h = newSize.y;
        const bool framed = box.left >= 0.025f * w && box.right <= 0.975f * w && box.top >= 0.025f * h && box.bottom <= 0.975f * h;
        imageSize = framed ? 1.0f : 0.8f;
        updateUI();
    }
}

SxImageRgbaBytes* CreaseEffect::prepareInput (SxImageRgbaBytes* image)
{
    if (image == nullptr || image->isEmpty())
        return image;

    if (auto* app = getAppComponentAccess(); app != nullptr && app->isHostMode (1))
        return image;

    // The longer side becomes 2000; integer steps as the working canvas has always used.
    const int64_t w = image->width - 1, h = image->height - 1;
    // These start as the picture's own size, so a picture one pixel wide or high, which the
    // division below could not handle, is returned unchanged.
    int64_t fittedWidth = image->width, fittedHeight = image->height;

    if (w != 0 && h != 0)
    {
        // Fits the width first. 1000 x 500 gives b = 499 * 1999 / 999 = 998, so a canvas of 2000 x
        // 999. The 64-bit type keeps the product from overflowing.
        int64_t a = 1999, b = h * 1999 / w;

        // Too tall for the box, so the height leads instead: 500 x 1000 first gives b = 4002, then
        // b = 1999 and a = 998, a canvas of 999 x 2000.
        if (b > 1999)
        {
            b = 1999;
            a = w * 1999 / h;
        }

        fittedWidth = a + 1;
        fittedHeight = b + 1;
    }

    // Pictures are enlarged but never shrunk: 4000 x 3000 would fit as 2000 x 1500 and is returned
    // as it is.
    if (image->width >= fittedWidth && image->height >= fittedHeight)
        return image;

    // The result is a new allocation only when its pointer differs from the input; a caller that
    // deletes it without comparing would destroy its own picture.
    auto* canvas = new SxImageRgbaBytes ((int) fittedWidth, (int) fittedHeight);
    canvas->drawImage (*image, { 0.0f, 0.0f, (float) w, (float) h }, { 0.0f, 0.0f, (float) (fittedWidth - 1), (float) (fittedHeight - 1) }, 1);
    return canvas;
}

void CreaseEffect::beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    // Refusing empty images keeps the divisions below away from zero and leaves any earlier
    // factors in place.
    if (workingImage == nullptr || fullSizeImage == nullptr || workingImage->isEmpty() || fullSizeImage->isEmpty())
        return;

    fullSizeScaling = true;
    // Each axis has its own factor, as rounding to whole pixels can leave the two sizes with
    // slightly different proportions.
    fullSizeScaleX = (float) fullSizeImage->width / (float) workingImage->width;
    fullSizeScaleY = (float) fullSizeImage->height / (float) workingImage->height;
}

void CreaseEffect::endFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    // An end without a matching begin, for instance after begin refused an empty image, changes
    // nothing.
    if (! fullSizeScaling)
        return;

    fullSizeScaling = false;
    fullSizeScaleX = fullSizeScaleY = 1.0f;
}

//==============================================================================
SxStrokePoint CreaseEffect::getSegmentSpaceSize()
{
    // The layer's own callback comes first, then the application's. If neither has a picture, the
    // canvas size is used, and without that 1000 x 1000, where saving and loading scale by 1.
    LayerCallback* host = layerCallback;

    if (host == nullptr)
        if (auto* services = getLayerAppServices())
            host = services->getAppLayerCallback();

    if (host != nullptr)
        if (auto* source = host->getSourceImage(); source != nullptr && ! source->isEmpty())
            return { (float) source->width, (float) source->height };

    return hasArea (segmentCanvasSize) ? segmentCanvasSize : SxStrokePoint { 1000.0f, 1000.0f };
}

void CreaseEffect::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options)
{
    Layer::saveToPropertySet (set, options);

    setPropertyFloat (set, "imageSize", imageSize);
    setPropertyFloat (set, "perspective", perspective);
    setPropertyFloat (set, "seed", seed);
    setPropertyString (set, "paperTextureFileName", paperTextureFileName);
    setPropertyFloat (set, "paperTextureStrength", paperTextureStrength);
    setPropertyFloat (set, "textureScale", textureScale);
    setPropertyInt (set, "backgroundStyleMode", backgroundStyleMode);
    writeColourBytes (set, "backgroundColor", backgroundColor);
    setPropertyFloat (set, "backgroundStrength", backgroundStrength);
    setPropertyString (set, "backgroundPaper", backgroundPaper);
    writeColourBytes (set, "backgroundPaperColor", backgroundPaperColor);
    setPropertyFloat (set, "backgroundPaperTintStrength", backgroundPaperTintStrength);

    // Creases are stored in a 1000 x 1000 space, so a preset fits any picture.
    const auto space = getSegmentSpaceSize();
    // For a 2000 x 1500 picture the factors are 0.5 and 0.667, so the point (1000, 750) is stored
    // as (500, 500).
    const float sx = 1000.0f / space.x, sy = 1000.0f / space.y;

    setPropertyInt (set, "manualSegments.size", (int) manualSegments.size());

    for (size_t i = 0; i < manualSegments.size(); ++i)
    {
        // Scales a copy; scaling the live segment would shift the creases on screen with each
        // save.
        auto stored = manualSegments[i];
        scaleSegment (stored, sx, sy);
        stored.saveToPropertySet (set, "segment" + juce::String ((int) i));
    }

    setPropertyInt (set, "manualSegmentData.size", (int) manualSegmentData.size());

    for (size_t i = 0; i < manualSegmentData.size(); ++i)
        manualSegmentData[i].saveToPropertySet (set, "segmentData" + juce::String ((int) i));

    setPropertyInt (set, "lightCount", shading->lights.size());

    for (int i = 0; i < shading->lights.size(); ++i)
        shading->lights[i]->saveToPropertySet (set, "light" + juce::String (i));
}

void CreaseEffect::loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options)
{
    // A missing key gives the default named here, not the current value, so nothing of the earlier
    // settings survives a load. Changing a default changes how stored effects lacking that key
    // look.
    imageSize = readUnitSetting (set, "imageSize", 0.0f);
    perspective = readUnitSetting (set, "perspective", 0.0f);
    seed = readUnitSetting (set, "seed", 0.0f);
    // The limits are the first and last style values; a style added beyond them would be pulled
    // back to the paper style unless the upper limit moves too.
    backgroundStyleMode = readIntSetting (set, "backgroundStyleMode", backgroundStyleColour, backgroundStyleImage, backgroundStylePaper);
    backgroundColor = readColourBytes (set, "backgroundColor");
    backgroundStrength = readUnitSetting (set, "backgroundStrength", 1.0f);
    backgroundPaper = sanitiseEntryName (set.getValue ("backgroundPaper", resourceDefaultBackgroundPaper));
    backgroundPaperColor = readColourBytes (set, "backgroundPaperColor");
    backgroundPaperTintStrength = readUnitSetting (set, "backgroundPaperTintStrength", 0.0f);

    // A missing or refused name arrives as an empty string. Going through setPaperTexture also
    // refreshes the tiling and strength factor.
    setPaperTexture (sanitiseEntryName (stripImageSuffix (set.getValue ("paperTextureFileName", {}))));
    paperTextureStrength = readUnitSetting (set, "paperTextureStrength", 0.0f);
    textureScale = readUnitSetting (set, "textureScale", 0.5f);

    // Counts come from outside: they are limited before any loop, and only indices that
    // have both a readable segment and a crease record are kept, so both lists stay equal.
    const int segmentCount = readIntSetting (set, "manualSegments.size", 0, 0, maxStoredCreases);
    const int recordCount = readIntSetting (set, "manualSegmentData.size", 0, 0, maxStoredCreases);
    const int count = std::min (segmentCount, recordCount);
    const auto space = getSegmentSpaceSize();
    // The inverse of the factors in saveToPropertySet, taken from the picture present now: a
    // stored x of 500 becomes 1000 on a picture 2000 wide.
    const float sx = space.x / 1000.0f, sy = space.y / 1000.0f;

    manualSegments.clear();
    manualSegmentData.clear();

    for (int i = 0; i < count; ++i)
    {
        const auto segmentKey = "segment" + juce::String (i);
        const auto recordKey = "segmentData" + juce::String (i);
        SxPropertySet nested;

        // Serves only as a test that both groups can be read; the values come from set further
        // down. Later creases move up after a skip: if index 1 is dropped, stored index 2 becomes
        // 1 in both lists.
        if (! readNestedSettings (set, segmentKey, nested) || ! readNestedSettings (set, recordKey, nested))
            continue;

        constexpr float unset = std::numeric_limits<float>::quiet_NaN();
        // Starts from NaN so that a coordinate the load leaves unset stays NaN through the scaling
        // and is caught by the test below, instead of passing as a real position.
        SxSegment segment ({ unset, unset }, { unset, unset });
        segment.loadFromPropertySet (set, segmentKey);
        scaleSegment (segment, sx, sy);

        if (! isFinitePoint (segment.mPt1) || ! isFinitePoint (segment.mPt2))
            continue;

        // Comes after the scaling, so the cached values match the final pixel coordinates.
        segment.updateCache();

        SxCreaseData record;
        record.loadFromPropertySet (set, recordKey);
        manualSegments.push_back (segment);
        manualSegmentData.push_back (record);
    }

    shading->deleteLights();
    const int lightCount = readIntSetting (set, "lightCount", 0, 0, SxShading::maxLights);

    for (int i = 0; i < lightCount; ++i)
    {
        // The unique_ptr owns the light while its settings are read; release then hands it to the
        // list.
        auto light = std::make_unique<SxLight> (SxLight::defaultAzimuth, SxLight::defaultElevation, SxLight::defaultLightColour);
        light->loadFromPropertySet (set, "light" + juce::String (i));
        shading->lights.add (light.release());
    }

    updateUI();
    Layer::loadFromPropertySet (set, options);
}

//==============================================================================
std::unique_ptr<CreaseRenderSnapshot> CreaseEffect::createRenderSnapshot() const
{
    auto snapshot = std::make_unique<CreaseRenderSnapshot>();
    snapshot->imageSize = imageSize;
    snapshot->perspective = perspective;
    // Whole-number seeds are drawn from it: the render uses the value a saved copy reads
    // back, so a reopened project or an undo step shows the folds the user saw (one sixth
    // digit can put seed x 2000 on the other side of a whole number).
    snapshot->seed = storedPropertyFloat (seed);
    snapshot->paperTextureStrength = paperTextureStrength;
    snapshot->textureScale = textureScale;
    snapshot->textureStrengthFactor = textureStrengthFactor;
    snapshot->textureTiled = textureTiled;
    snapshot->paperTextureFileName = paperTextureFileName;
    snapshot->backgroundStyleMode = backgroundStyleMode;
    snapshot->backgroundColor = backgroundColor;
    snapshot->backgroundStrength = backgroundStrength;
    snapshot->backgroundPaper = backgroundPaper;
    snapshot->backgroundPaperColor = backgroundPaperColor;
    snapshot->backgroundPaperTintStrength = backgroundPaperTintStrength;

    // One segment per crease record, by index.
    const size_t count = std::min (manualSegments.size(), manualSegmentData.size());
    // getSegments and getCreaseData hand out both lists for editing, so equal lengths are not
    // assumed here. With 5 segments and 4 records, the first 4 pairs are taken.
    snapshot->segments.assign (manualSegments.begin(), manualSegments.begin() + (std::ptrdiff_t) count);
    snapshot->creases.assign (manualSegmentData.begin(), manualSegmentData.begin() + (std::ptrdiff_t) count);

    if (fullSizeScaling)
    {
        for (auto& segment : snapshot->segments)
        {
            // Works on the snapshot's copies, so planning several full-size renders does not
            // multiply the factors into the live creases.
            scaleSegment (segment, fullSizeScaleX, fullSizeScaleY);
            updateSegmentDerived (segment);
        }
    }

    snapshot->shading = *shading;
    return snapshot;
}

std::unique_ptr<LayerRenderSnapshot> CreaseEffect::snapshotForRender() const
{
    // The virtual call lets a subclass supply its own snapshot type with extra values; the layer's
    // shared fields are then filled into that same object.
    auto snapshot = createRenderSnapshot();
    fillRenderSnapshot (*snapshot);
    return snapshot;
}
