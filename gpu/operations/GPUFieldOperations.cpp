// Line-integral smoothing of an SxImageRgbaBytes along a tensor field held on the CPU
// (declared with the image): the angle sweep and the single walk per tile, the sweep's
// tile as an operation of its own, and the CPU road below a GL limit of 2000.

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/cimg/SxLineIntegral.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageAnisotropic.h"
#include "gpu/graph/GPUImageRawDataInput.h"
#include "gpu/operations/GPUFieldSmoothing.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/operations/GPUTiles.h"

#include <cmath>
#include <vector>

namespace
{
/** The GL limit below which the sweep runs on the CPU. */
constexpr int minimumGpuFieldLimit = 2000;

struct FieldSettings
{
    float amplitude = 0.0f, second = 0.0f, angleStep = 0.0f, gaussPrecision = 0.0f, startAngle = 0.0f;
    bool sweep = true; // GPUImageAnisotropic; else GPUImageAnisotropicSinglePass (second: spare)
};

bool hasPixels (const SxImageRgbaBytes& image) noexcept
{
    return image.width > 0 && image.height > 0 && image.pixels != nullptr;
}

/** Refuses what would divide by nothing or never end: values that are not finite, an angle
    step below 1 (360 / step passes), a mask of another size, a field without three
    channels. */
bool refuses (const SxImageRgbaBytes& image, const FieldSettings& s, const SxCImgFloat* field, const SxImageAlphaByte* mask)
{
    juce::String reason;

    for (const float value : { s.amplitude, s.second, s.angleStep, s.gaussPrecision, s.startAngle })
        if (! std::isfinite (value))
            reason = "a value that is not finite";

    if (s.sweep && s.angleStep < 1.0f)
        reason = "angle step " + juce::String (s.angleStep);

    if (mask != nullptr && (mask->width != image.width || mask->height != image.height || (mask->pixels == nullptr && hasPixels (image))))
        reason = "a mask of another size";

    if (field != nullptr && ! field->is_empty() && field->spectrum() < 3)
        reason = "a field without three channels";

    if (reason.isEmpty())
        return false;

    GLFailureScope::report ("field smoothing refused " + reason);
    return true;
}

/** The image with the mask's bytes as its A bytes (null without a mask: the image itself). */
std::unique_ptr<SxImageRgbaBytes> withMaskAsAlpha (const SxImageRgbaBytes& image, const SxImageAlphaByte* mask)
{
    if (mask == nullptr)
        return nullptr;

    auto masked = image.clone();
    auto* bytes = reinterpret_cast<uint8_t*> (masked->pixels);
    const size_t count = (size_t) image.width * (size_t) image.height;

    for (size_t i = 0; i < count; ++i)
        bytes[i * 4] = mask->pixels[i];

    return masked;
}

/** The field of the GPU road: the given one, the zero field for an empty one, or the grey
    image's tensors. */
std::unique_ptr<SxImageRgbaFloat> prepareField (const SxImageRgbaBytes& image, const SxCImgFloat* field)
{
    if (field != nullptr && field->is_empty())
    {
        auto zero = std::make_unique<SxImageRgbaFloat> (image.width, image.height);
        zero->clear();
        return zero;
    }

    std::unique_ptr<SxImageRgbaFloat> result;

    if (! runCatchingCImgFailures ([&] { result = makeTensorFloatImage (field != nullptr ? *field : computeStructureTensors (SxImageAlphaByte (image))); }))
        return nullptr;

    return result;
}

/**
    One filter per tile over the picture. Tiles are of the image the pass runs on, whose
    pixel (0, 0) is the picture's offset; the field is read in the whole picture's
    coordinates through the tile's helper window. The sweep starts from transparent black
    with the tile's pixels as its source; the single walk reads the uploaded tile.
*/
class FieldChain : public GPUTileChain
{
public:
    FieldChain (const FieldSettings& s, const SxImageRgbaFloat& f, const SxImageRgbaBytes& src, int pictureW, int pictureH, int offsetX, int offsetY)
        : settings (s), field (f), source (src), pictureWidth (pictureW), pictureHeight (pictureH), x0 (offsetX), y0 (offsetY) {}

    ~FieldChain() override { release(); }

    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        release();
        const SxBounds picture { tile.outer.left + (float) x0, tile.outer.top + (float) y0, tile.outer.right + (float) x0, tile.outer.bottom + (float) y0 };
        const auto window = getHelperWindow (picture, pictureWidth, pictureHeight, field.width, field.height);
        const SxImageRgbaFloat* fieldPart = &field;

        if (! isWholeImageRect (window.part, field.width, field.height))
        {
            fieldTile = std::make_unique<SxImageRgbaFloat> (window.getWidth(), window.getHeight());
            fieldTile->copyRegionFrom (field, window.part, {});
            fieldPart = fieldTile.get();
        }

        const GPUPicturePlacement placement { { picture.left, picture.top }, { (float) pictureWidth, (float) pictureHeight }, { window.part.left, window.part.top },
                                              { (float) field.width, (float) field.height } };

        if (! settings.sweep)
        {
            auto single = std::make_unique<GPUImageAnisotropicSinglePass>();
            const bool ready = single->initWithTensorField (fieldPart, settings.amplitude, settings.second, settings.gaussPrecision, settings.startAngle);
            single->setPicturePlacement (placement);
            filter = std::move (single);
            return connect (ready, input);
        }

        const int width = tile.getWidth(), height = tile.getHeight();
        const uint32_t* sourcePixels = source.pixels;

        if (width != source.width || height != source.height)
        {
            sourceTile = std::make_unique<SxImageRgbaBytes> (width, height);
            SxImageRgbaBytes::copyRegionFromUnclipped (*sourceTile, source, tile.outer, {});
            sourcePixels = sourceTile->pixels;
        }

        // The sum starts at transparent black: the tile's own pixels come in as the source.
        zeros.assign ((size_t) width * (size_t) height, 0u);
        input.setBytes (zeros.data(), gpuSize ((float) width, (float) height));

        auto sweep = std::make_unique<GPUImageAnisotropic>();
        const bool ready = sweep->initWithTensorField (fieldPart, settings.amplitude, settings.second, settings.angleStep, settings.gaussPrecision);
        sweep->setPicturePlacement (placement);
        sweep->setSource (sourcePixels, width, height);
        filter = std::move (sweep);
        return connect (ready, input);
    }

    void finishTile (const GPUTile&) override { release(); }

private:
    GPUImageOutput* connect (bool ready, GPUImageRawDataInput& input)
    {
        if (! ready || ! filter->isReady())
            return nullptr;

        input.addTarget (filter.get());
        return filter.get();
    }

    void release()
    {
        if (filter != nullptr)
            filter->releaseGlResources();

        filter.reset();
        fieldTile.reset();
        sourceTile.reset();
    }

    const FieldSettings& settings;
    const SxImageRgbaFloat& field;
    const SxImageRgbaBytes& source;
    const int pictureWidth, pictureHeight, x0, y0;
    std::unique_ptr<GPUImageFilter> filter;
    std::unique_ptr<SxImageRgbaFloat> fieldTile;
    std::unique_ptr<SxImageRgbaBytes> sourceTile;
    std::vector<uint32_t> zeros;
};

/** The tile pass of the GPU road over the whole image. */
bool runFieldTiles (SxImageRgbaBytes& image, const FieldSettings& settings, const SxCImgFloat* givenField, const SxImageAlphaByte* mask)
{
    if (! hasPixels (image))
        return true;

    const auto plan = planFieldSmoothingGpu (image.width, image.height, settings.amplitude, settings.gaussPrecision, gpuMaxTextureSize(), getNumCpusCached());
    const auto field = prepareField (image, givenField);

    if (plan.isRefused() || field == nullptr)
    {
        GLFailureScope::report ("field smoothing refused its values, or its field could not be made");
        return false;
    }

    if (field->isEmpty())
        return true;

    const auto masked = withMaskAsAlpha (image, mask);
    const auto& source = masked != nullptr ? *masked : image;
    FieldChain chain (settings, *field, source, image.width, image.height, 0, 0);
    GPUTilePassOptions options;
    options.tileSize = plan.tileSize;
    options.overlap = plan.overlap;
    options.source = &source;
    return runGpuTilePass (image, options, chain);
}

/** smoothAnisotropic on the CPU with the field resized to the image (nearest; an empty
    field is the zero field) and the mask. */
bool runOnCpu (SxImageRgbaBytes& image, const FieldSettings& s, float stepLength, const SxCImgFloat* field, const SxImageAlphaByte* mask)
{
    if (! (stepLength > 0.0f))
    {
        GLFailureScope::report ("field smoothing refused step length " + juce::String (stepLength));
        return false;
    }

    if (! hasPixels (image))
        return true;

    return runCatchingCImgFailures ([&]
                                    {
                                        if (field == nullptr)
                                        {
                                            image.smoothAnisotropic (s.amplitude, stepLength, s.angleStep, s.gaussPrecision, nullptr, mask);
                                            return;
                                        }

                                        SxCImgFloat resized;

                                        if (field->is_empty())
                                            resized.assign (image.width, image.height, 1, 3, 0.0f);
                                        else if (field->width() != image.width || field->height() != image.height)
                                            resized = field->get_resize (image.width, image.height, 1, -100, 1);

                                        image.smoothAnisotropic (s.amplitude, stepLength, s.angleStep, s.gaussPrecision, resized.is_empty() ? field : &resized, mask);
                                    });
}
} // namespace

std::unique_ptr<SxImageRgbaFloat> makeTensorFloatImage (const SxCImgFloat& field)
{
    if (field.is_empty())
        return std::make_unique<SxImageRgbaFloat>();

    if (field.spectrum() < 3)
        return nullptr;

    auto image = std::make_unique<SxImageRgbaFloat> (field.width(), field.height());

    for (int y = 0; y < field.height(); ++y)
    {
        auto* row = image->getLinePointer (y);

        for (int x = 0; x < field.width(); ++x)
            row[x] = { { 0.0f, field (x, y, 0, 0), field (x, y, 0, 1), field (x, y, 0, 2) } };
    }

    return image;
}

bool SxImageRgbaBytes::smoothAnisotropicFieldGpu (float amplitude, float stepLength, float angleStep, float gaussPrecision, const SxCImgFloat* field,
                                                  const SxImageAlphaByte* mask)
{
    GLFailureScope failures;

    if (amplitude == 0.0f)
        return true;

    const FieldSettings settings { amplitude, stepLength, angleStep, gaussPrecision, 0.0f, true };

    if (refuses (*this, settings, field, mask))
        return false;

    if (gpuMaxTextureSize() < minimumGpuFieldLimit)
        return runOnCpu (*this, settings, stepLength, field, mask);

    return runFieldTiles (*this, settings, field, mask);
}

bool SxImageRgbaBytes::smoothAnisotropicSinglePassGpu (float amplitude, float spare, float gaussPrecision, const SxCImgFloat* field, const SxImageAlphaByte* mask,
                                                       float startAngle)
{
    GLFailureScope failures;
    const FieldSettings settings { amplitude, spare, 0.0f, gaussPrecision, startAngle, false };
    return ! refuses (*this, settings, field, mask) && runFieldTiles (*this, settings, field, mask);
}

bool SxImageRgbaBytes::smoothAnisotropicFieldTileGpu (float amplitude, float stepLength, float angleStep, float gaussPrecision,
                                                      const SxImageRgbaFloat& tensorFloatImage, const SxImageAlphaByte& mask, int column, int row, int tileSize)
{
    GLFailureScope failures;
    const FieldSettings settings { amplitude, stepLength, angleStep, gaussPrecision, 0.0f, true };

    if (refuses (*this, settings, nullptr, &mask))
        return false;

    if (! hasPixels (*this))
        return true;

    const auto plan = planFieldSmoothingGpu (width, height, amplitude, gaussPrecision, gpuMaxTextureSize(), getNumCpusCached());
    const auto size = gpuSize ((float) width, (float) height);
    int columns = 0, rows = 0;
    getTileCounts (size, tileSize, columns, rows);

    if (plan.isRefused() || tensorFloatImage.isEmpty() || column < 0 || row < 0 || column >= columns || row >= rows)
    {
        GLFailureScope::report ("field tile refused: values, an empty field, or tile " + juce::String (column) + ", " + juce::String (row));
        return false;
    }

    // The tile with its overlap as an image of its own, run as one tile, the tile proper
    // pasted back.
    SxBounds outer, margins;
    getOverlappedTileRect (outer, size, tileSize, column, row, (int) plan.overlap, margins);
    GPUTile tile { column, row, outer, margins };
    const int limit = gpuMaxTextureSize();

    if (tile.getWidth() > limit || tile.getHeight() > limit)
    {
        GLFailureScope::report ("field tile refused: the overlapped tile does not fit the GL limit");
        return false;
    }

    SxImageRgbaBytes part (tile.getWidth(), tile.getHeight());
    SxImageRgbaBytes::copyRegionFromUnclipped (part, *this, outer, {});
    const auto maskPart = cropAlphaTile (mask, outer);
    const auto masked = withMaskAsAlpha (part, maskPart.get());
    FieldChain chain (settings, tensorFloatImage, *masked, width, height, (int) outer.left, (int) outer.top);
    GPUTilePassOptions options;
    options.tileSize = std::max (part.width, part.height);
    options.source = masked.get();

    if (! runGpuTilePass (part, options, chain))
        return false;

    pasteTileInner (*this, reinterpret_cast<const uint8_t*> (part.pixels), part.width * 4, outer, margins);
    return true;
}
