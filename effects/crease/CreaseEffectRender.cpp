#include "effects/crease/CreaseEffect.h"

#include "artistic/SxLuminanceTint.h"
#include "core/base/SxParallel.h"
#include "core/base/SxUtilities.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxPixelBuffer.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "effects/SxCreaseHeightField.h"
#include "effects/SxMaterial.h"
#include "effects/SxShadingOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined (__SSE2__)
 #include <xmmintrin.h>
#endif

namespace
{
/** Step 2: the picture at "imageSize" of the canvas, centred; the border keeps the
    picture's colours at alpha 0. */
void placePicture (SxImageRgbaBytes& out, const SxImageRgbaBytes& picture, float size)
{
    const int w = out.width, h = out.height;

    if (size == 1.0f)
    {
        out.copyPixelsFrom (picture);
        return;
    }

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint32_t* src = picture.getLinePointer (std::min (y, picture.height - 1));
            uint32_t* dst = out.getLinePointer (y);
            const int n = std::min (w, picture.width);

            for (int x = 0; x < n; ++x)
                dst[x] = src[x] & 0xffffff00u;
        } });

    // (W - W s) / 2 rather than W (1 - s) / 2: the same box, without 1 - s losing the
    // last bit (0.8 on 1000 pixels must start at 100, not 99.99999).
    const float left = ((float) w - (float) w * size) / 2.0f;
    const float top = ((float) h - (float) h * size) / 2.0f;
    out.drawImage (picture, { 0.0f, 0.0f, (float) (picture.width - 1), (float) (picture.height - 1) }, { left, top, left + (float) w * size - 1.0f, top + (float) h * size - 1.0f }, 1);
}

/** Step 6: lifts the map so that its lowest point is at height 0 (when it is below). */
void normaliseHeights (SxHeightMap& map)
{
    std::vector<float> rowMinima ((size_t) map.height, 0.0f);

    parallelForRows (map.height, map.width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            // From 0: a -0 never replaces it, so the zero's sign does not matter.
            const float lowest = scanHeightRow (map.getLinePointer (y), map.width).lowest;
            rowMinima[(size_t) y] = lowest < 0.0f ? lowest : 0.0f;
        } });

    const float lowest = *std::min_element (rowMinima.begin(), rowMinima.end());

    if (! (lowest < 0.0f))
        return;

    parallelForRows (map.height, map.width, [&map, lowest] (int rowBegin, int rowEnd)
                     {
        const float lift = lowest;
        const int width = map.width;

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            float* row = map.getLinePointer (y);
            int x = 0;

           #if defined (__SSE2__)
            // Four at a time: the compiler left this loop scalar.
            const __m128 lifts = _mm_set1_ps (lift);

            for (; x + 4 <= width; x += 4)
                _mm_storeu_ps (row + x, _mm_sub_ps (_mm_loadu_ps (row + x), lifts));
           #endif

            for (; x < width; ++x)
                row[x] -= lift;
        } });
}

/** The same float bits (a kept field is reused only for exactly the same input). */
bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** The same end points (the height field reads nothing else of a segment). */
bool sameEnds (const SxSegment& a, const SxSegment& b) noexcept
{
    return sameBits (a.mPt1.x, b.mPt1.x) && sameBits (a.mPt1.y, b.mPt1.y) && sameBits (a.mPt2.x, b.mPt2.x) && sameBits (a.mPt2.y, b.mPt2.y);
}

/** The same settings and noise record (what the height field reads of a crease). */
bool sameCrease (const SxCreaseData& a, const SxCreaseData& b) noexcept
{
    return a.mCreaseType == b.mCreaseType && sameBits (a.mDepth, b.mDepth) && sameBits (a.mWidth, b.mWidth)
        && a.mWayup == b.mWayup && sameBits (a.mFrequency, b.mFrequency) && a.mSeed == b.mSeed
        && sameBits (a.mUneven, b.mUneven) && sameBits (a.mBumps, b.mBumps)
        && std::memcmp (&a.noise, &b.noise, sizeof (SxValueNoise)) == 0;
}

/** Step 5: the creases in small row bands that the threads take in turn; an edit
    stops the render between bands.
*/
void renderHeightField (SxHeightMap& map, const CreaseRenderSnapshot& snapshot, const SxImageAlphaByte* crinkle, const LayerRenderContext& ctx)
{
    if (snapshot.segments.empty() || ctx.isCancelled())
        return;

    const int threads = map.getNumValues() < 16384 ? 1 : std::max (1, getNumCpusCached());

    // Bands short enough that a cancel is seen soon, even on one thread, and shrinking
    // towards the end (a share of the rows still left) so that the threads finish together.
    const int bandRows = std::max (4, map.height / (std::max (threads, 2) * 8));
    std::vector<SxBounds> bands;

    for (int row = 0; row < map.height;)
    {
        const int rows = std::clamp ((map.height - row) / (threads * 2), 4, bandRows);
        bands.push_back ({ 0.0f, (float) row, (float) (map.width - 1), (float) (std::min (map.height, row + rows) - 1) });
        row += rows;
    }

    renderCreaseHeightFieldInBands (map, nullptr, snapshot.segments, snapshot.creases, crinkle, bands, threads);
}
} // namespace

//==============================================================================
int CreaseEffect::crinkleChoice (float seed) noexcept
{
    return (int) (std::clamp (seed, 0.0f, 1.0f) * 2000.0f + 50.0f);
}

std::unique_ptr<SxImageAlphaByte> CreaseEffect::createCrinkleMap (float seedValue, SxSeededRandom& rng)
{
    // The map depends on this number alone (randomAt reseeds the generator for each draw).
    const int v = crinkleChoice (seedValue);
    const int first = (int) (randomAt (rng, 0, v) * 21.0f + 1.0f);
    const int second = (int) (randomAt (rng, 1, v) * 21.0f + 1.0f);
    const int o = (int) (randomAt (rng, 2, v) * 256.0f);

    // Decoded once per process; the blend below makes this render's own map.
    const auto* a = getCachedResourceArchiveAlphaImage (resourceFolderCrinkleMaps, getResourceCrinkleMapName (first));
    const auto* b = getCachedResourceArchiveAlphaImage (resourceFolderCrinkleMaps, getResourceCrinkleMapName (second));

    if (a == nullptr || b == nullptr || a->isEmpty() || b->isEmpty())
        return nullptr;

    // Every byte is blended below: the map need not be zeroed first.
    auto map = std::make_unique<SxImageAlphaByte>();
    map->replacePixels (static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (a->width, a->height, 1)), a->width, a->height);
    const bool sameSize = a->width == b->width && a->height == b->height;

    // Maps of another size are sampled at the first's pixel scaled to their size.
    std::vector<int> columns ((size_t) a->width);

    for (int x = 0; x < a->width; ++x)
        columns[(size_t) x] = sameSize ? x : (int) ((int64_t) x * b->width / a->width);

    parallelForRows (a->height, a->width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint8_t* pa = a->getLinePointer (y);
            const uint8_t* pb = b->getLinePointer (sameSize ? y : (int) ((int64_t) y * b->height / a->height));
            uint8_t* out = map->getLinePointer (y);

            if (sameSize)
                mixByteRows (out, pa, pb, a->width, o);
            else
            {
                for (int x = 0; x < a->width; ++x)
                    out[x] = (uint8_t) ((pa[x] * (256 - o) + pb[columns[(size_t) x]] * o + 127) >> 8);
            }
        } });

    return map;
}

//==============================================================================
void CreaseEffect::render (const LayerRenderContext& ctx)
{
    // Renders read a snapshot and take seconds: the message thread must never wait for one.
    jassert (! juce::MessageManager::existsAndIsCurrentThread());

    Layer::render (ctx);

    if (outputImage == nullptr || outputImage->isEmpty() || ctx.compositeImage == nullptr)
        return;

    const SxParallelCancelScope cancelScope (ctx.cancelFlag, ctx.hostCancelFlag);

    // The plan's snapshot; a render called directly on the editing thread takes its own.
    std::unique_ptr<CreaseRenderSnapshot> own;
    auto* snapshot = dynamic_cast<CreaseRenderSnapshot*> (ctx.snapshot);

    if (snapshot == nullptr)
    {
        own = createRenderSnapshot();
        snapshot = own.get();
    }

    activeSnapshot = snapshot;
    renderSheet (ctx, *snapshot);

    if (! ctx.isCancelled())
        compositeBackground (ctx);

    activeSnapshot = nullptr;
}

void CreaseEffect::renderSheet (const LayerRenderContext& ctx, CreaseRenderSnapshot& snapshot)
{
    auto& out = *outputImage;
    const int w = out.width, h = out.height;

    placePicture (out, *ctx.compositeImage, snapshot.imageSize);

    // Only the photo background reads the picture below again.
    if (ctx.inputNoLongerRead != nullptr && ctx.compositeImage == ctx.baseImage && snapshot.backgroundStyleMode != backgroundStyleImage)
        ctx.inputNoLongerRead();

    {
        // Generated creases lie under the manual ones, so they come first.
        std::vector<SxSegment> segments;
        std::vector<SxCreaseData> creases;
        addRenderCreases (snapshot, ctx, w, h, segments, creases);
        jassert (segments.size() == creases.size());

        if (! segments.empty() && segments.size() == creases.size())
        {
            snapshot.segments.insert (snapshot.segments.begin(), segments.begin(), segments.end());
            snapshot.creases.insert (snapshot.creases.begin(), creases.begin(), creases.end());
        }
    }

    // A preview edit that leaves the creases, crinkle map and relief alone (lights,
    // texture, perspective, picture size, background) reuses the last preview's field,
    // and makes no crinkle map. Full-size renders always make their own, and the
    // preview's is let go first: a full-size render holds no memory beyond its own.
    if (ctx.fullSizeRender)
        dropHeightField();

    const auto startKey = heightFieldStartKey (snapshot);
    const int choice = crinkleChoice (snapshot.seed);
    auto field = ctx.fullSizeRender ? nullptr : findHeightField (w, h, snapshot, choice, startKey);

    if (field == nullptr)
    {
        SxSeededRandom rng;
        auto crinkle = createCrinkleMap (snapshot.seed, rng);
        const bool hasCrinkle = crinkle != nullptr && ! crinkle->isEmpty();
        std::shared_ptr<SxHeightMap> made = SxHeightMap::createUninitialised (w, h);

        if (made == nullptr || ctx.isCancelled())
            return;

        // A start that leaves heights unset gets a flat field, zeroed on every thread (a
        // map's worth of memset on this one took as long as a render stage).
        if (! startHeightField (*made, crinkle, snapshot))
            parallelForRows (h, w, [&made] (int rowBegin, int rowEnd)
                             { std::fill (made->getLinePointer (rowBegin), made->getLinePointer (rowEnd), 0.0f); });

        if (ctx.isCancelled())
            return;

        renderHeightField (*made, snapshot, crinkle.get(), ctx);
        crinkle.reset();

        if (ctx.isCancelled())
            return;

        normaliseHeights (*made);

        // A stop during the lift leaves rows unlifted: such a field must never be kept.
        if (ctx.isCancelled())
            return;

        field = made;

        if (! ctx.fullSizeRender && hasCrinkle)
            keepHeightField (field, snapshot, choice, startKey);
    }

    const SxHeightMap& map = *field;

    SxMaterial material;
    material.textureStrength = snapshot.paperTextureStrength * 0.35f * snapshot.textureStrengthFactor * snapshot.textureStrengthScale;
    material.texture = snapshot.paperTextureFileName.isEmpty()
                           ? nullptr
                           : getCachedResourceArchiveAlphaImage (resourceFolderPaperTextures, snapshot.paperTextureFileName);
    material.tileTexture = snapshot.textureTiled;
    material.textureScale = (snapshot.textureScale * 1.2f + 0.3f) * 0.5f;
    material.environmentMix = 0.0f;
    material.heightDisplacement = snapshot.perspective * snapshot.perspectiveDisplacement + 0.15f;
    material.setHeightMap (&map, ctx.fullSizeRender);

    applyHeightDisplacement (out, map, material);

    if (ctx.isCancelled())
        return;

    // Kept buffers stay: the mask takes the crumple relief's freed one, already mapped.
    SxImageAlphaByte paperMask;
    copyAlphaFrom (paperMask, out);

    // One pass over every row: its tiles stop once an edit cancels the render.
    snapshot.shading.prepareLights (out, &material, true);
    snapshot.shading.shade (out, out, nullptr, map, material, 1.0f);

    if (ctx.isCancelled())
        return;

    snapshot.shading.renderShadows (out, &paperMask, map, nullptr, ctx.renderScale, snapshot.shadowReliefFactor, true);
}

std::shared_ptr<const SxHeightMap> CreaseEffect::findHeightField (int width, int height, const CreaseRenderSnapshot& snapshot, int crinkle, const std::vector<float>& startKey)
{
    const std::lock_guard<std::mutex> guard (heightFieldCache.lock);
    const auto& kept = heightFieldCache;

    if (kept.map == nullptr || kept.map->width != width || kept.map->height != height)
        return nullptr;

    if (kept.segments.size() != snapshot.segments.size() || kept.creases.size() != snapshot.creases.size()
        || kept.startKey.size() != startKey.size() || kept.crinkle != crinkle)
        return nullptr;

    for (size_t i = 0; i < startKey.size(); ++i)
        if (! sameBits (kept.startKey[i], startKey[i]))
            return nullptr;

    for (size_t i = 0; i < snapshot.segments.size(); ++i)
        if (! sameEnds (kept.segments[i], snapshot.segments[i]) || ! sameCrease (kept.creases[i], snapshot.creases[i]))
            return nullptr;

    return kept.map;
}

void CreaseEffect::keepHeightField (std::shared_ptr<const SxHeightMap> map, const CreaseRenderSnapshot& snapshot, int crinkle, std::vector<float> startKey)
{
    const std::lock_guard<std::mutex> guard (heightFieldCache.lock);
    auto& kept = heightFieldCache;
    kept.map.reset();

    if (map == nullptr)
        return;

    kept.crinkle = crinkle;
    kept.segments = snapshot.segments;
    kept.creases = snapshot.creases;
    kept.startKey = std::move (startKey);
    kept.map = std::move (map);
}

void CreaseEffect::dropHeightField()
{
    const std::lock_guard<std::mutex> guard (heightFieldCache.lock);
    heightFieldCache.map.reset();
    heightFieldCache.segments = {};
    heightFieldCache.creases = {};
}

void CreaseEffect::releaseCaches()
{
    Layer::releaseCaches();
    dropHeightField();
}

std::vector<float> CreaseEffect::heightFieldStartKey (const CreaseRenderSnapshot&) const
{
    return {};
}

void CreaseEffect::addRenderCreases (const CreaseRenderSnapshot&, const LayerRenderContext&, int, int, std::vector<SxSegment>&, std::vector<SxCreaseData>&) const
{
}

bool CreaseEffect::startHeightField (SxHeightMap&, std::unique_ptr<SxImageAlphaByte>&, const CreaseRenderSnapshot&) const
{
    return false;
}

void CreaseEffect::compositeBackground (const LayerRenderContext& ctx)
{
    if (outputImage == nullptr || outputImage->isEmpty())
        return;

    std::unique_ptr<CreaseRenderSnapshot> ownSnapshot;
    const CreaseRenderSnapshot* snapshot = activeSnapshot;

    if (snapshot == nullptr)
        snapshot = dynamic_cast<const CreaseRenderSnapshot*> (ctx.snapshot);

    if (snapshot == nullptr)
    {
        ownSnapshot = createRenderSnapshot();
        snapshot = ownSnapshot.get();
    }

    auto& out = *outputImage;
    const int w = out.width, h = out.height;
    const SxParallelCancelScope cancelScope (ctx.cancelFlag, ctx.hostCancelFlag);

    // The background paper is drawn whole; every other style is made row by row.
    std::unique_ptr<SxImageRgbaBytes> paper;
    int style = snapshot->backgroundStyleMode;

    if (style == backgroundStylePaper)
    {
        const auto* source = snapshot->backgroundPaper.isEmpty()
                                 ? nullptr
                                 : getCachedResourceArchiveRgbaImage (resourceFolderBackgroundPapers, snapshot->backgroundPaper);

        if (source == nullptr || source->isEmpty())
        {
            // A paper the archive lacks falls back to the colour background.
            style = backgroundStyleColour;
        }
        else
        {
            paper = std::make_unique<SxImageRgbaBytes> (w, h);
            paper->drawImage (*source, { 0.0f, 0.0f, (float) (source->width - 1), (float) (source->height - 1) }, { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) }, 1);
            tintByLuminance (*paper, snapshot->backgroundPaperColor, snapshot->backgroundPaperTintStrength, nullptr);
        }
    }

    const uint32_t colour = (snapshot->backgroundColor & 0xffffff00u)
                            | (uint32_t) std::clamp ((int) (snapshot->backgroundStrength * 255.0f), 0, 255);
    const SxImageRgbaBytes* base = ctx.baseImage;

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            uint32_t* row = out.getLinePointer (y);
            const uint32_t* paperRow = paper != nullptr ? paper->getLinePointer (y) : nullptr;
            const uint32_t* baseRow = base != nullptr && base->width == w && y < base->height ? base->getLinePointer (y) : nullptr;

            // The sheet goes over its background, and the result replaces the sheet; an
            // opaque sheet pixel replaces what is below, so it stays as it is.
            for (int x = 0; x < w; ++x)
            {
                if ((row[x] & 0xffu) == 0xffu)
                    continue;

                uint32_t below = 0;

                if (style == backgroundStyleImage)
                    below = baseRow != nullptr ? baseRow[x] : (base != nullptr ? base->getPixel (x, y) : 0u);
                else if (paperRow != nullptr)
                    below = paperRow[x];
                else if (style == backgroundStyleColour || style == backgroundStylePaper)
                    below = colour;

                blendPixelOver (below, row[x]);
                row[x] = below;
            }
        } });
}
