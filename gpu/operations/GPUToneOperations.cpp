// The GPU resize, local contrast, saturation-contrast-gamma and lookup of SxImageRgbaBytes
// (declared with the image).

#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelBuffer.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageColourFilters.h"
#include "gpu/filters/GPUImageResize.h"
#include "gpu/graph/GPUImageRawDataInput.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/operations/GPUTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/**
    A resize of one result tile from the source rect its pixels sample: the texture
    coordinates of the draw are mapped so that result pixel r samples (r + 0.5) / q source
    texels, as a resize of the whole image would, whatever tile it falls in.
*/
class TileResize : public GPUImageResize
{
public:
    /** The draw's texture coordinates 0..1 map to window start..end of the source tile. */
    void setWindow (float u0, float u1, float v0, float v1) noexcept
    {
        // Kept in the order renderQuad reads it: horizontal start and end, then vertical start and
        // end.
        window = { u0, u1, v0, v1 };
    }

    /** The picture's horizontal scale: a tile's own frame-to-source ratio drifts from it
        by the source span's margin, and it decides blocks or linear sampling. */
    void setPictureScale (double q) noexcept { pictureScale = (float) q; }

    // The base call comes first, so that whatever it leaves in scale is replaced by the picture's
    // value before the uniforms are sent.
    void setupForFramebufferSize (const SxStrokePoint& size) override
    {
        GPUImageResize::setupForFramebufferSize (size);
        scale = pictureScale;
        sendDirectUniformsNow();
    }

    // Maps each corner linearly into the window before the base class draws: in a window of 0.1 to
    // 0.6, coordinate 0 becomes 0.1 and 1 becomes 0.6. The corners keep their order, so the
    // orientation of the incoming coordinates is kept too.
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint inputTexture) override
    {
        GLfloat mapped[8];

        for (int i = 0; i < 4; ++i)
        {
            mapped[i * 2] = window[0] + textureCoordinates[i * 2] * (window[1] - window[0]);
            mapped[i * 2 + 1] = window[2] + textureCoordinates[i * 2 + 1] * (window[3] - window[2]);
        }

        GPUImageResize::renderQuad (vertices, mapped, inputTexture);
    }

private:
    // The default window covers the whole source, which leaves the coordinates as they came.
    std::array<float, 4> window { 0.0f, 1.0f, 0.0f, 1.0f };
    float pictureScale = 1.0f;
};

/** The coordinate range of result pixels r0 .. r0 + count - 1 in a source tile starting at
    first with size pixels, for the scale q. */
std::pair<float, float> sourceWindow (int r0, int count, double q, int first, int size)
{
    // The range runs from the outer edge of the first pixel to that of the last, so interpolation
    // puts pixel centres at (r + 0.5) / q. With q = 0.5, r0 = 1000, count = 1000, first = 1998 and
    // size = 2004 it is 2 / 2004 to 2002 / 2004. The arithmetic stays in double until the end,
    // which limits rounding at large coordinates.
    return { (float) ((r0 / q - first) / size), (float) (((r0 + count) / q - first) / size) };
}

/** One result tile: the source span copied, a blank frame of the tile's size uploaded, the
    resize drawn and its read-back pasted into the result. */
bool resizeTile (const SxImageRgbaBytes& image, SxImageRgbaBytes& result, const GPUResizePlan& plan, const SxBounds& rect,
                 int resizeType, TileResize& filter, GPUImageRawDataInput& input, std::vector<uint32_t>& blank)
{
    GLFailureScope failures;
    const int rx0 = (int) rect.left, ry0 = (int) rect.top;
    const int width = (int) (rect.right - rect.left) + 1, height = (int) (rect.bottom - rect.top) + 1;
    int sx0, sx1, sy0, sy1;
    // Both spans are inclusive, hence the + 1 in the size of the source copy. They are found from
    // the tile's place in the whole result, not from the tile alone.
    getResizeSourceSpan (rx0, rx0 + width - 1, plan.scaleX, image.width, sx0, sx1);
    getResizeSourceSpan (ry0, ry0 + height - 1, plan.scaleY, image.height, sy0, sy1);

    SxImageRgbaBytes source (sx1 - sx0 + 1, sy1 - sy0 + 1);
    SxImageRgbaBytes::copyRegionFromUnclipped (source, image, { (float) sx0, (float) sy0, (float) sx1, (float) sy1 }, {});

    // The blank frame only gives the draw its size; the picture itself reaches the filter through
    // setSource. The vector is handed in by the caller so that its storage can be reused from tile
    // to tile.
    blank.assign ((size_t) width * (size_t) height, 0u);
    // One input serves all tiles, so the filter attached for the previous tile is taken off before
    // it is added again below.
    input.removeAllTargets();
    input.setBytes (blank.data(), gpuSize ((float) width, (float) height));

    const auto [u0, u1] = sourceWindow (rx0, width, plan.scaleX, sx0, source.width);
    const auto [v0, v1] = sourceWindow (ry0, height, plan.scaleY, sy0, source.height);
    filter.setWindow (u0, u1, v0, v1);
    filter.setPictureScale (plan.scaleX);
    filter.setSource (source.pixels, source.width, source.height, resizeType);
    input.addTarget (&filter);
    input.processData();

    int stride = 4;
    // After a failed draw there is nothing worth reading, and the null pointer makes the tile fail
    // below.
    const auto* bytes = failures.hasFailed() ? nullptr : filter.readPixels (stride);
    const auto size = filter.getFramebufferSize();
    // The paste trusts the tile's rectangle for its extent, so a read-back of another size, or
    // with padded rows, counts as a failure.
    const bool clean = bytes != nullptr && gpuSizeToPixels (size.x) == width && gpuSizeToPixels (size.y) == height
                    && stride == width * 4 && ! failures.hasFailed();

    if (clean)
        pasteTile (result, bytes, stride, rect);

    // Runs on failure too, and only after the paste, which still reads through bytes.
    filter.freeReadBuffer();
    return clean;
}

// Rejects NaN as well as both infinities; an empty list passes.
bool isFiniteSetting (std::initializer_list<float> values)
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace

// Draws the result tile by tile into a separate buffer and swaps it in at the end. Until then the
// tiles sample this image's own pixels, and a failure on the way leaves it as it was.
bool SxImageRgbaBytes::resizeGpu (const SxStrokePoint& target, int resizeType)
{
    GLFailureScope failures;
    const auto plan = planResizeGpu (width, height, target.x, target.y, gpuMaxTextureSize());

    if (plan.isRefused())
    {
        GLFailureScope::report ("resize refused the target " + juce::String (target.x) + " x " + juce::String (target.y));
        return false;
    }

    auto result = std::make_unique<SxImageRgbaBytes>();
    // The buffer may start uninitialised because it becomes visible only after the tiles have
    // covered all of it, or after the memset for an empty source.
    result->replacePixels (static_cast<uint32_t*> (allocateUninitialisedPixelBuffer (plan.resultWidth, plan.resultHeight, sizeof (uint32_t))),
                           plan.resultWidth, plan.resultHeight);

    if (result->pixels == nullptr)
    {
        GLFailureScope::report ("resize: no memory for the result");
        return false;
    }

    // An empty source still gets the size asked for, filled with transparent black, and counts as
    // success without any GL work.
    if (width <= 0 || height <= 0 || pixels == nullptr)
    {
        std::memset (result->pixels, 0, (size_t) plan.resultWidth * (size_t) plan.resultHeight * 4);
        replacePixels (result->pixels, result->width, result->height);
        // The buffer now belongs to this image, so result must let go of it before it is
        // destroyed. The same hand-over ends the normal path.
        result->pixels = nullptr;
        return true;
    }

    {
        // Declared before the filter and the input, so it is destroyed after them and the context
        // is held for as long as they exist.
        const GPUContextScope context;

        if (! context.isCurrent())
            return false;

        TileResize filter;
        filter.useProgramCache = false;
        filter.init();
        GPUImageRawDataInput input;
        std::vector<uint32_t> blank;
        // A failure while setting up the filter makes this false, and then no tile is tried.
        bool clean = ! failures.hasFailed();
        // Integer division rounded up: 4100 pixels in tiles of 2000 give 6099 / 2000 = 3 columns.
        const int columns = (plan.resultWidth + plan.tileWidth - 1) / plan.tileWidth;
        const int rows = (plan.resultHeight + plan.tileHeight - 1) / plan.tileHeight;

        for (int c = 0; c < columns && clean; ++c)
            for (int r = 0; r < rows && clean; ++r)
            {
                // Edges are inclusive, and the last column and row stop at the result's border, so
                // those tiles may be smaller.
                const SxBounds rect { (float) (c * plan.tileWidth), (float) (r * plan.tileHeight),
                                      (float) std::min ((c + 1) * plan.tileWidth - 1, plan.resultWidth - 1),
                                      (float) std::min ((r + 1) * plan.tileHeight - 1, plan.resultHeight - 1) };
                clean = resizeTile (*this, *result, plan, rect, resizeType, filter, input, blank);
            }

        // Reached after a failed tile as well, since the loops end through clean rather than by
        // returning; the context is still held here.
        input.releaseGlResources();
        filter.releaseGlResources();

        if (! clean)
            return false;
    }

    replacePixels (result->pixels, result->width, result->height);
    result->pixels = nullptr;
    return true;
}

// Shrinks and blurs a copy of the picture, then runs a contrast filter over each tile of the
// original with the matching part of that copy as its second picture.
bool SxImageRgbaBytes::localContrastGpu (float radius, float intensity)
{
    const auto plan = planLocalContrastGpu (radius, intensity, gpuMaxTextureSize(), getNumCpusCached());

    if (plan.isRefused())
    {
        GLFailureScope::report ("local contrast refused radius " + juce::String (radius) + " or intensity " + juce::String (intensity));
        return false;
    }

    // Comes after the plan check, so refused settings fail even for an empty picture.
    if (width <= 0 || height <= 0)
        return true;

    // Resizing and blurring work in place, so they are done on a clone; the tiles still need the
    // original pixels.
    auto small = clone();
    const int smallWidth = getLocalContrastSmallSide (width), smallHeight = getLocalContrastSmallSide (height);

    // The steps run in order and stop at the first failure, before this image has been written to.
    if (small == nullptr || ! small->resizeGpu ({ (float) smallWidth, (float) smallHeight }, 1)
        || ! small->gaussianBlurGpu (getLocalContrastSigma (radius), false))
        return false;

    // The small copy is made once for the picture; every tile reads it where the whole
    // picture lies on it, so tiles of any size give the one-tile result.
    std::unique_ptr<SxImageRgbaBytes> smallPart;

    return runGpuOperation (*this, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                            {
                                const auto window = getHelperWindow (tile.outer, width, height, smallWidth, smallHeight);
                                // Held outside the lambda because the filter is given a pointer to
                                // these pixels and is drawn after the lambda returns. The next
                                // tile's crop replaces it.
                                smallPart = cropHelperPart (*small, window);
                                // Without a crop the tile reads the whole small copy.
                                const auto& part = smallPart != nullptr ? *smallPart : *small;

                                auto contrast = std::make_unique<GPUImageContrast>();
                                contrast->useProgramCache = false;
                                contrast->init();
                                contrast->setSource (part.pixels, part.width, part.height);
                                contrast->setSourceWindow (window.scale, window.offset);
                                contrast->setIntensity (intensity);
                                auto& filter = stages.add (std::move (contrast));
                                // The chain has a single stage, so the tile's input feeds the same
                                // filter that is read back.
                                stages.first = &filter;
                                stages.last = &filter;
                                return filter.isReady();
                            });
}

// Builds and sets up a new filter for each tile through the stages object, which takes ownership
// of it.
bool SxImageRgbaBytes::saturateContrastGammaGpu (float saturation, float contrast, float gamma, const std::array<float, 4>& weights)
{
    // A texture limit below 1 is refused here as well, since it would leave no usable tile side.
    if (! isFiniteSetting ({ saturation, contrast, gamma, weights[1], weights[2], weights[3] }) || gpuMaxTextureSize() < 1)
    {
        GLFailureScope::report ("saturation, contrast and gamma refused a setting that is not finite");
        return false;
    }

    // The tile side follows the smaller of the two limits: a GL limit of 4096 gives 2000, one of
    // 1024 gives 1024. The tiles do not overlap.
    const GPUTilePlan plan { std::min (2000, gpuMaxTextureSize()), 0.0f };

    return runGpuOperation (*this, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& filter = stages.add (std::make_unique<GPUImageSaturateContrastGamma>());
                                filter.init();
                                filter.setConversionMatrix (weights);
                                filter.setSaturation (saturation);
                                filter.setContrast (contrast);
                                filter.setGamma (gamma);
                                stages.first = &filter;
                                stages.last = &filter;
                                return filter.isReady();
                            });
}

// Sets up one filter with its table and lets it serve all tiles, so the table is set once and not
// per tile.
bool SxImageRgbaBytes::lookupGpu (const SxImageRgbaBytes& table, float strength)
{
    if (! std::isfinite (strength) || table.width != 512 || table.height != 512 || table.pixels == nullptr)
    {
        GLFailureScope::report ("lookup refused: strength " + juce::String (strength) + ", table " + juce::String (table.width) + " x "
                                + juce::String (table.height) + " (512 x 512 needed)");
        return false;
    }

    // Covers the filter's set-up, the tiled run and the release. The runner takes the shared
    // context again inside this scope.
    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    GPUImageLookupFilter filter;
    filter.init();
    filter.setLookupImage (&table);
    filter.setStrength (strength);
    // The tiles are skipped when the filter is not ready, but the release below happens either
    // way.
    const bool done = filter.isReady() && runGpuFilterChainTiled (*this, &filter, &filter, 0.0f, 2000);
    filter.releaseGlResources();
    return done;
}
