// Multi-pass sampling operations guided by an edge map or a direction map: jitter and
// diffusion that respect edges, and streaks along the flow, in overlapped tiles.

#include "gpu/renders/GPUGuidedPasses.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/operations/GPUTiles.h"
#include "gpu/renders/GPUExtraTextureFilter.h"
#include "gpu/renders/GPUGuidedMultiPassFilter.h"
#include "gpu/renders/GPURenders.h"
#include "gpu/shaders/GPUGuidedPassShaderSources.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isBoundedPassCount (int passes) noexcept
{
    // Only the upper bound is tested: a pass count of 0 or below is let through, and the plans
    // then reserve the reach of one pass for it.
    return passes <= GPUGuidedPassBounds::maxPasses;
}

bool isUsableRadius (float radius) noexcept
{
    // A NaN or infinite radius fails at isfinite. 0 is accepted and stands for a pass that reaches
    // no further pixel.
    return std::isfinite (radius) && radius >= 0.0f && radius <= GPUGuidedPassBounds::maxRadius;
}

/** The rule's overlap widened to the passes' reach. */
GPUTilePlan widenedPlan (int tileSize, double ruleOverlap, int passes, double reachPerPass) noexcept
{
    // A pass count of 0 or less is counted as one, so the overlap never falls below one pass's
    // reach.
    const double reach = std::max (passes, 1) * reachPerPass;
    // The larger of the two wins. With a rule overlap of 11.7, 3 passes and 5 pixels per pass, the
    // floor gives 11, the reach 15, and the plan takes 15. A negative rule overlap counts as 0.
    return { tileSize, (float) std::max (std::floor (std::max (ruleOverlap, 0.0)), reach) };
}

/** Runs a guided member over the image: one filter per tile, given the tile's place and
    (when the member has one) its guide. */
bool runGuidedPass (SxImageRgbaBytes& image, const GPUTilePlan& plan, const std::function<GPUImageGuidedMultiPassFilter& (const GPUTile&, GPUOperationStages&)>& makeFilter)
{
    return runGpuOperation (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                            {
                                auto& filter = makeFilter (tile, stages);
                                // The origin is set here, after the member has built its filter,
                                // so no member's own lambda has to remember it. The programs work
                                // per tile and need it to know where in the whole image a tile
                                // lies.
                                filter.setTileOrigin (tile);
                                return filter.isReady();
                            });
}

/** The edge-guided members: the edge map cut for each tile as grey on unit 3. */
bool runEdgeGuidedPass (SxImageRgbaBytes& image, const SxImageAlphaByte& edgeMap, const char* key, const char* fragmentSource, float radius,
                        float seed, int passes, const std::function<void (GPUImageGuidedMultiPassFilter&)>& setUniforms)
{
    const auto plan = planEdgeGuidedPassGpu (radius, passes, image.width, image.height, gpuMaxTextureSize());

    // The plan covers radius and passes but is not given the seed, so the seed has to be tested
    // separately before any tile is started.
    if (plan.isRefused() || ! std::isfinite (seed))
    {
        GLFailureScope::report (juce::String (key) + " refused radius " + juce::String (radius) + ", seed " + juce::String (seed)
                                + " or passes " + juce::String (passes));
        return false;
    }

    return runGuidedPass (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages) -> GPUImageGuidedMultiPassFilter&
                          {
                              // The guide is cut with the same tile as the picture, so both cover
                              // the same part of the image. Nearest filtering hands the program
                              // the map's own values and no blends of two neighbours.
                              auto& filter = stages.addOnly (std::make_unique<GPUImageGuidedMultiPassFilter> (key, defaultVertexShaderSource, fragmentSource, passes,
                                                                                                             makeMapTile (tile, edgeMap, nullptr), "edgeMap", GL_NEAREST));
                              filter.setIntUniform (3, "edgeMap");
                              // The program gets the caller's seed plus one, so seed 0 arrives as
                              // 1. The plain diffuse member passes its seed on without this shift,
                              // so equal seeds do not mean equal uniforms there.
                              filter.setFloatUniform (seed + 1.0f, "seed");
                              // The member's own uniforms come last, on the filter that already
                              // has its guide and seed; the callback only adds the radius and the
                              // like.
                              setUniforms (filter);
                              return filter;
                          });
}

/** A mask member: the mask as grey through the RGBA member, then its channel average. */
bool runOnGreyMask (SxImageAlphaByte& mask, const std::function<bool (SxImageRgbaBytes&)>& operation)
{
    if (mask.width <= 0 || mask.height <= 0 || mask.pixels == nullptr)
    {
        SxImageRgbaBytes empty (0, 0); // still refuses what the member refuses
        // The operation runs on a 0 x 0 image so that its checks of radius, seed and passes still
        // decide the result; the mask itself is not written.
        return operation (empty);
    }

    SxImageRgbaBytes grey (mask.width, mask.height);
    grey.copyFromAlphaByte (mask);

    // The operation works on the grey copy alone, so returning here leaves the mask's pixels as
    // they were.
    if (! operation (grey))
        return false;

    mask.setFromRgbaAverage (grey);
    return true;
}
} // namespace

//==============================================================================
int getGuidedPassTileSize (int tileLimit, int maxTextureSize) noexcept
{
    // The product is taken in double and truncated: a GL limit of 2048 gives 1945.6 and so a side
    // of 1945, while 4096 gives 3891.2 and the tile limit of 2000 holds.
    return (int) std::min ((double) tileLimit, 0.95 * maxTextureSize);
}

GPUTilePlan planEdgeGuidedPassGpu (float radius, int passes, int width, int height, int maxTextureSize) noexcept
{
    // A default plan is the refusal; callers must ask isRefused before they use its side or
    // overlap.
    if (! isUsableRadius (radius) || ! isBoundedPassCount (passes))
        return {};

    const double s = std::max (width, height) / 1024.0;
    // The rule's part grows with the image, the passes' part does not, as the radius is in pixels.
    // For radius 10 on a 2048 x 1024 image s is 2 and the rule gives 40: 3 passes reach 30 and
    // keep 40, 5 passes reach 50 and widen it to 50.
    return widenedPlan (getGuidedPassTileSize (2000, maxTextureSize), 2.0 * radius * s, passes, std::floor (radius));
}

int getTensorStreakSteps (float length) noexcept
{
    // The bound is applied before the cast, so a huge length cannot overflow the int: 7.9 gives 7
    // and 1000 gives 64. A length below 1 or not finite gives 1, so the program has at least one
    // step.
    return std::isfinite (length) && length >= 1.0f ? (int) std::min (length, (float) GPUGuidedPassBounds::maxStreakLength) : 1;
}

GPUTilePlan planTensorStreakGpu (float length, float sigma, float scale, int passes, int maxTextureSize) noexcept
{
    using namespace GPUGuidedPassBounds;

    // The isfinite tests are needed beside the range tests, because a NaN compares false with
    // every bound and would pass them. Sigma has no upper bound here: it does not enter the
    // overlap.
    if (! std::isfinite (length) || ! std::isfinite (sigma) || ! std::isfinite (scale) || length < 0.0f || sigma < 0.0f || scale < 0.0f
        || length > (float) maxStreakLength || scale > maxStreakScale || ! isBoundedPassCount (passes))
        return {};

    // The reach follows the truncated steps, the rule the length as given. Length 10.7 at scale
    // 1.5 makes 10 steps, 15 pixels and 1 more for the linear read, so 16 per pass; two passes
    // need 32, above the rule's 16.
    const double reach = std::ceil (getTensorStreakSteps (length) * (double) scale) + 1.0;
    return widenedPlan (getGuidedPassTileSize (2000, maxTextureSize), (double) length * scale, passes, reach);
}

juce::String getTensorStreakProgramText (float length)
{
    // The step count goes into the source as a literal, so each count is a program text of its
    // own: length 12.6 writes 12 into it.
    return juce::String (tensorStreakFragmentShaderSource).replace ("HARD_CODED_LENGTH", juce::String (getTensorStreakSteps (length)));
}

SxBounds getTensorStreakMapRect (int width, int height, int mapWidth, int mapHeight, int tileSize, float overlap, int column, int row) noexcept
{
    // Each axis by its own ratio: a map of another shape still covers the tile's picture.
    const double jx = (double) mapWidth / std::max (width, 1), jy = (double) mapHeight / std::max (height, 1);
    const SxStrokePoint mapSize { (float) mapWidth, (float) mapHeight };
    SxBounds alongX, alongY, margins;
    const auto whole = [] (double v) { return (int) std::clamp (v, 0.0, 1.0e9); }; // no int overflow for huge maps
    // The helper takes one tile side for both axes, so it is called once per axis with that axis's
    // scaled side, and only left and right are kept from this call, top and bottom from the next.
    // The side is held at 1 or more: a strongly reduced map could otherwise scale it to 0.
    getOverlappedTileRect (alongX, mapSize, std::max (1, whole (tileSize * jx)), column, row, whole (overlap * jx), margins);
    getOverlappedTileRect (alongY, mapSize, std::max (1, whole (tileSize * jy)), column, row, whole (overlap * jy), margins);
    // A map far smaller than the image runs out of tiles before the image does: such a
    // tile keeps the map's last texels rather than an empty rect.
    const auto within = [] (float first, float last, int side, float& from, float& to)
    {
        // The start is clamped first and the end against it, so the end never precedes the start.
        // On a side of 10 texels a range of 12 to 15 becomes 9 to 9, one texel. The side must be
        // at least 1, or the clamp's limits would cross.
        from = std::clamp (first, 0.0f, (float) (side - 1));
        to = std::clamp (last, from, (float) (side - 1));
    };

    // Whatever the truncations, the crop covers the texels the tile proper reads (its
    // picture scaled onto the map, one texel more each side for the linear reads).
    SxBounds proper;
    // This is the tile without its overlap, the part the crop has to cover in any case.
    getTileRect (proper, { (float) width, (float) height }, tileSize, column, row);
    const auto cover = [] (float first, float last, double ratio, float& from, float& to)
    {
        // Edges only move outwards here. A tile proper from 1000 to 1999 at ratio 0.25 needs
        // texels 250 to 499, and the rect is widened to at least 249 and 500.
        from = std::min (from, (float) std::floor (first * ratio) - 1.0f);
        to = std::max (to, (float) std::ceil ((last + 1.0f) * ratio));
    };

    SxBounds rect { alongX.left, alongY.top, alongX.right, alongY.bottom };
    cover (proper.left, proper.right, jx, rect.left, rect.right);
    cover (proper.top, proper.bottom, jy, rect.top, rect.bottom);
    // Clamping has to come after the widening, which can step to -1 at the first tile or one past
    // the last texel at the far end. The edges go in by value, so writing the start does not
    // disturb the end.
    within (rect.left, rect.right, mapWidth, rect.left, rect.right);
    within (rect.top, rect.bottom, mapHeight, rect.top, rect.bottom);
    return rect;
}

//==============================================================================
bool edgeJitterGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& edgeMap, float jitterRadius, float edgeDifference, float seed, int passes)
{
    GLFailureScope failures;

    // Only the value that is the jitter's own is tested here; radius, seed and passes are refused
    // in runEdgeGuidedPass.
    if (! std::isfinite (edgeDifference))
    {
        GLFailureScope::report ("edge jitter refused edge difference " + juce::String (edgeDifference));
        return false;
    }

    return runEdgeGuidedPass (image, edgeMap, "edgeJitter", edgeJitterFragmentShaderSource, jitterRadius, seed, passes,
                              [&] (GPUImageGuidedMultiPassFilter& filter)
                              {
                                  filter.setFloatUniform (jitterRadius, "jitterRadius");
                                  filter.setFloatUniform (edgeDifference, "edgeDifference");
                              });
}

bool edgeDiffuseGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& edgeMap, float diffuseRadius, float seed, int passes)
{
    GLFailureScope failures;
    return runEdgeGuidedPass (image, edgeMap, "edgeDiffuse", edgeDiffuseFragmentShaderSource, diffuseRadius, seed, passes,
                              [&] (GPUImageGuidedMultiPassFilter& filter) { filter.setFloatUniform (diffuseRadius, "diffuseRadius"); });
}

bool tensorStreakGpu (SxImageRgbaBytes& image, const SxImageRgbaBytes& tensorMap, float length, float sigma, float scale, float seed, int passes)
{
    GLFailureScope failures;
    const auto plan = planTensorStreakGpu (length, sigma, scale, passes, gpuMaxTextureSize());

    // The plan knows nothing of the map, so an empty one is stopped here. getTensorStreakMapRect
    // relies on this, since its clamps need map sides of at least 1.
    if (plan.isRefused() || ! std::isfinite (seed) || tensorMap.width <= 0 || tensorMap.height <= 0 || tensorMap.pixels == nullptr)
    {
        GLFailureScope::report ("tensor streak refused length " + juce::String (length) + ", sigma " + juce::String (sigma) + ", scale "
                                + juce::String (scale) + ", seed " + juce::String (seed) + ", passes " + juce::String (passes) + " or an empty map");
        return false;
    }

    const auto programText = getTensorStreakProgramText (length);
    // The key carries the step count because the program text changes with it. Lengths 12.2 and
    // 12.9 truncate to the same 12 and share both key and text.
    const auto key = "tensorStreak" + juce::String (getTensorStreakSteps (length));

    return runGuidedPass (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages) -> GPUImageGuidedMultiPassFilter&
                          {
                              // The map rect must follow the grid the image is really cut into, so
                              // it is worked out from the clamped side and not from the one the
                              // plan asked for.
                              const int tileSize = getClampedGpuTileSize (plan.tileSize, plan.overlap, gpuMaxTextureSize());
                              const auto rect = getTensorStreakMapRect (image.width, image.height, tensorMap.width, tensorMap.height, tileSize, plan.overlap,
                                                                        tile.column, tile.row);
                              // The rect's edges are inclusive, hence the one added: 249 to 500
                              // makes 252 columns.
                              auto crop = std::make_shared<SxImageRgbaBytes> ((int) (rect.right - rect.left) + 1, (int) (rect.bottom - rect.top) + 1);
                              SxImageRgbaBytes::copyRegionFromUnclipped (*crop, tensorMap, rect, {});
                              // Both sides are read before the crop is moved into the filter;
                              // afterwards this pointer is empty.
                              const auto cropWidth = (float) crop->width, cropHeight = (float) crop->height;
                              // The map is read linearly, as its scale may differ from the
                              // image's. That is why the rect was widened by a texel on each side.
                              auto& filter = stages.addOnly (std::make_unique<GPUImageGuidedMultiPassFilter> (key, defaultVertexShaderSource, programText, passes,
                                                                                                             std::move (crop), "tensors", GL_LINEAR));
                              filter.setIntUniform (3, "tensors");
                              filter.setFloatUniform (seed + 1.0f, "seed");
                              filter.setFloatUniform (sigma, "SIGMA");
                              filter.setFloatUniform (cropWidth, "tensorWidth");
                              filter.setFloatUniform (cropHeight, "tensorHeight");
                              filter.setFloatUniform (scale, "Scale");
                              // The crop starts at its own texel 0, so the program needs its place
                              // in the whole map as well as the texels per image pixel below. A
                              // map 1024 wide over an image 4096 wide gives 0.25, the same for
                              // each tile.
                              filter.setPointUniform ({ rect.left, rect.top }, "tensorOrigin");
                              filter.setPointUniform ({ (float) tensorMap.width / (float) image.width, (float) tensorMap.height / (float) image.height }, "tensorScale");
                              return filter;
                          });
}

bool edgeJitterMaskGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& edgeMap, float jitterRadius, float edgeDifference, float seed, int passes)
{
    return runOnGreyMask (mask, [&] (SxImageRgbaBytes& grey) { return edgeJitterGpu (grey, edgeMap, jitterRadius, edgeDifference, seed, passes); });
}

bool edgeDiffuseMaskGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& edgeMap, float diffuseRadius, float seed, int passes)
{
    return runOnGreyMask (mask, [&] (SxImageRgbaBytes& grey) { return edgeDiffuseGpu (grey, edgeMap, diffuseRadius, seed, passes); });
}

//==============================================================================
GPUTilePlan planMultiPassGpu (GPUMultiPassKind kind, float diffuse, int passes, int width, int height, int maxTextureSize) noexcept
{
    // The diffuse value is checked for its own kind only; the other kinds do not use it.
    if (! isBoundedPassCount (passes) || (kind == GPUMultiPassKind::diffuse && ! isUsableRadius (diffuse)))
        return {};

    const double s = std::max (width, height) / 1024.0;

    switch (kind)
    {
        case GPUMultiPassKind::diffuse:
            // With diffuse 3.7, 4 passes and a longest side of 1024, the rule gives 7 and the
            // passes reach 4 x 3, so the overlap is 12.
            return widenedPlan (getGuidedPassTileSize (2000, maxTextureSize), (diffuse + diffuse) * s, passes, std::floor (diffuse));

        case GPUMultiPassKind::neighbourhood:
            // A 3 x 3 window reaches one pixel per pass. At a longest side of 2048 the rule's 20
            // is enough for 20 passes, and more passes widen it.
            return widenedPlan (getGuidedPassTileSize (1024, maxTextureSize), 10.0 * s, passes, 1.0);

        case GPUMultiPassKind::plain:
        default:
        {
            // Pass d reaches d + 1 pixels: n passes reach n (n + 1) / 2.
            const int n = std::max (passes, 1);
            // The sum already covers all passes, so one pass is handed on; passing n would
            // multiply it again. Six passes reach 21 pixels, just over the rule's 20 at a longest
            // side of 1024.
            return widenedPlan (getGuidedPassTileSize (2000, maxTextureSize), 20.0 * s, 1, n * (n + 1) / 2.0);
        }
    }
}

namespace
{
/** A plain multi-pass member over the image (no guide). */
bool runMultiPassMember (SxImageRgbaBytes& image, GPUMultiPassKind kind, float diffuse, int passes, float seed)
{
    GLFailureScope failures;
    const auto plan = planMultiPassGpu (kind, diffuse, passes, image.width, image.height, gpuMaxTextureSize());

    if (plan.isRefused() || ! std::isfinite (seed))
    {
        GLFailureScope::report ("multi-pass operation refused diffuse " + juce::String (diffuse) + ", seed " + juce::String (seed)
                                + " or passes " + juce::String (passes));
        return false;
    }

    return runGuidedPass (image, plan, [&] (const GPUTile&, GPUOperationStages& stages) -> GPUImageGuidedMultiPassFilter&
                          {
                              const auto make = [&] (const char* key, const char* vertex, const char* fragment) -> GPUImageGuidedMultiPassFilter&
                              {
                                  // The stages take over the filter and hand back a reference,
                                  // which the caller uses to set uniforms. The null pointer means
                                  // that there is no guide texture.
                                  return stages.addOnly (std::make_unique<GPUImageGuidedMultiPassFilter> (key, vertex, fragment, passes, nullptr, "", GL_NEAREST));
                              };

                              if (kind == GPUMultiPassKind::neighbourhood)
                                  return make ("neighbourhoodMultiPass", neighbourhoodVertexShaderSource, neighbourhoodMultiPassFragmentShaderSource);

                              if (kind == GPUMultiPassKind::plain)
                                  return make ("plainMultiPass", defaultVertexShaderSource, plainMultiPassFragmentShaderSource);

                              // The two kinds above have returned without uniforms of their own;
                              // only diffuse gets this far.
                              auto& filter = make ("diffuse", texelSizeVertexShaderSource, diffuseFragmentShaderSource);
                              filter.setFloatUniform (diffuse, "diffuse");
                              filter.setFloatUniform (seed, "seed");
                              return filter;
                          });
}
} // namespace

bool SxImageRgbaBytes::diffuseGpu (float diffuse, int passes, float seed)
{
    return runMultiPassMember (*this, GPUMultiPassKind::diffuse, diffuse, passes, seed);
}

bool SxImageRgbaBytes::neighbourhoodMultiPassGpu (int passes)
{
    // The zeros for diffuse and seed merely satisfy the shared checks; this kind's program is
    // given neither.
    return runMultiPassMember (*this, GPUMultiPassKind::neighbourhood, 0.0f, passes, 0.0f);
}

bool SxImageRgbaBytes::plainMultiPassGpu (int passes)
{
    return runMultiPassMember (*this, GPUMultiPassKind::plain, 0.0f, passes, 0.0f);
}

bool diffuseMaskGpu (SxImageAlphaByte& mask, float diffuse, int passes, float seed)
{
    // The mask is written only if the grey copy came through, so a refused diffuse or seed leaves
    // it as it was.
    return runOnGreyMask (mask, [&] (SxImageRgbaBytes& grey) { return grey.diffuseGpu (diffuse, passes, seed); });
}

bool neighbourhoodMultiPassMaskGpu (SxImageAlphaByte& mask, int passes)
{
    return runOnGreyMask (mask, [&] (SxImageRgbaBytes& grey) { return grey.neighbourhoodMultiPassGpu (passes); });
}

bool plainMultiPassMaskGpu (SxImageAlphaByte& mask, int passes)
{
    return runOnGreyMask (mask, [&] (SxImageRgbaBytes& grey) { return grey.plainMultiPassGpu (passes); });
}
