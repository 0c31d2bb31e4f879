/*
 * Prepares and draws shadow filters that work from height maps. Each initWithHeightMap picks a
 * depth range and a shadow distance and hands them to initWithDepth, which turns the heights into
 * 8-bit levels, asks the offset callback for the displacement and links the program. Rendering
 * uploads the level image next to the input texture. Deleting the output texture also drops that
 * image, so the filter must be initialised again before it can draw.
 */
#include "gpu/filters/GPUImageShadowFilters.h"

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageUpload.h"
#include "gpu/shaders/GPUShadowShaderSources.h"

#include <cmath>
#include <limits>

//==============================================================================
GPUDepthRange findGpuDepthRange (const SxHeightMap& map) noexcept
{
    // The limits start inverted, so the first finite value replaces both, and a map without one
    // leaves lowest above highest.
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();

    if (map.data != nullptr && map.width > 0 && map.height > 0)
    {
        // Widened before multiplying, as 50000 x 50000 is already too large for a 32-bit int.
        const int64_t count = (int64_t) map.width * map.height;

        for (int64_t i = 0; i < count; ++i)
        {
            const float v = map.data[i];

            // NaN and infinite heights are skipped, so a single one cannot stretch or spoil the
            // range.
            if (std::isfinite (v))
            {
                lowest = std::min (lowest, v);
                highest = std::max (highest, v);
            }
        }
    }

    // Nothing finite was found, so the default range is returned instead of the infinities.
    if (! (lowest <= highest))
        return {};

    return { lowest, highest };
}

// Divides the range into 255 steps and cuts the result down to a whole level. With minimum 0 and
// span 10 a step is about 0.0392, so a value of 5 lands at 127.5 and gives 127.
int gpuDepthLevel (float value, const GPUDepthRange& range) noexcept
{
    const float step = std::abs (range.span()) / 255.0f;

    // Written as a negated comparison so that NaN is caught along with 0; a flat range has no step
    // to divide by and gives level 0.
    if (! (step > 0.0f) || ! std::isfinite (value) || ! std::isfinite (step))
        return 0;

    const float level = (value - range.minimum) / step;

    if (! (level > 0.0f))
        return 0;

    // The limit is tested before the cast because converting a float that does not fit an int is
    // undefined. Values above the range give 255.
    return level >= 255.0f ? 255 : (int) level;
}

//==============================================================================
bool GPUImageShadowFilter::initWithDepth (const Program& program, const SxHeightMap& first, const SxHeightMap* second,
                                          const GPUDepthRange& range, float distance, const GPUShadowOffsetFunction& offset,
                                          int lightIndex, float newDepthScaler)
{
    // Dropped first, so after a failed call isReady cannot answer true on the strength of an
    // earlier map.
    depthImage.reset();

    const bool hasMap = first.data != nullptr && first.width > 0 && first.height > 0;
    // Both maps are read with the same index below, so the second must match the first in width
    // and height, not just in pixel count.
    const bool secondFits = second == nullptr || (second->data != nullptr && second->width == first.width && second->height == first.height);

    // 1. to 3. The depth image.
    if (hasMap && secondFits)
    {
        depthImage = std::make_unique<SxImageRgbaBytes> (first.width, first.height);

        for (int y = 0; y < first.height; ++y)
        {
            uint32_t* out = depthImage->getLinePointer (y);
            const int64_t row = (int64_t) y * first.width;

            for (int x = 0; x < first.width; ++x)
            {
                const auto a = (uint32_t) gpuDepthLevel (first.data[row + x], range);
                const auto b = second != nullptr ? (uint32_t) gpuDepthLevel (second->data[row + x], range) : 0u;
                // The first map's level sits in bits 8 to 15 and the second's in bits 16 to 23:
                // levels 127 and 255 give 0xFF7F00. Without a second map those upper bits stay 0.
                out[x] = (a << 8) | (b << 16);
            }
        }
    }
    else
    {
        GLFailureScope::report (hasMap ? "shadow filter: the second height map differs in size from the first"
                                       : "shadow filter: the height map is empty");
    }

    // 4. The displacement; a distance or offset that is not finite casts none.
    SxStrokePoint point {};
    point.pressure = 1.0f;

    // Without a callback the point keeps its zero position, so the shadow is not displaced.
    if (offset != nullptr && std::isfinite (distance))
        offset (point, distance, (float) lightIndex);

    // The axes are judged together: one bad coordinate zeroes both, so the shadow is never moved
    // along a single axis by mistake.
    const bool finite = std::isfinite (point.x) && std::isfinite (point.y);
    displaceX = finite ? point.x : 0.0f;
    displaceY = finite ? point.y : 0.0f;

    // 5. to 7.
    depthScaler = newDepthScaler;
    // For the dual-depth filter, whose scaler is 1/255, this is 4/255 or about 0.0157, the width
    // of four depth levels.
    closenessCheck = 4.0f * newDepthScaler;
    sendsCloseness = program.dualDepth;
    const auto text = juce::String (program.fragmentSource).replace ("HARD_CODED_LENGTH", juce::String (program.hardCodedLength));
    initWithShaders (defaultVertexShaderSource, text);
    depthSamplerUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("depthImageTexture") : -1;
    // Sends the values stored above, which is why they are all set before this point.
    sendDirectUniformsNow();
    return isReady();
}

void GPUImageShadowFilter::sendDirectUniforms()
{
    GPUImageTextureSamplingFilter::sendDirectUniforms();
    const auto& program = *filterProgram;
    // The levels were already fitted to the range, and an 8-bit channel is sampled as 0 to 1, so
    // the shader's depth limits are fixed instead of being the map's own heights.
    glUniform1f (program.getUniformIndex ("minDepth"), 0.0f);
    glUniform1f (program.getUniformIndex ("maxDepth"), 1.0f);
    glUniform1f (program.getUniformIndex ("depthScaler"), depthScaler);
    glUniform1f (program.getUniformIndex ("shadowDisplaceX"), displaceX);
    glUniform1f (program.getUniformIndex ("shadowDisplaceY"), displaceY);

    if (sendsCloseness)
    {
        glUniform1f (program.getUniformIndex ("depthClosenessCheck"), closenessCheck);
        glUniform1f (program.getUniformIndex ("closenessAccuracy"), 3.0f);
    }
}

void GPUImageShadowFilter::deleteOutputTexture()
{
    GPUImageTextureSamplingFilter::deleteOutputTexture();
    deleteGLTexture (depthTexture);
    depthImage.reset();
}

bool GPUImageShadowFilter::isReady() const
{
    return GPUImageTextureSamplingFilter::isReady() && depthImage != nullptr;
}

void GPUImageShadowFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderQuadBinding (vertices, textureCoordinates, sourceTexture, [this]
                       {
                           // The image goes up again on every render. Nearest sampling keeps each
                           // level as stored; linear sampling would invent depths between
                           // neighbouring pixels.
                           if (! uploadImageTexture (depthTexture, GL_TEXTURE4, depthImage->pixels, depthImage->width, depthImage->height, GL_NEAREST))
                               return false;

                           glUniform1i (depthSamplerUniform, 4);
                           return true;
                       });
}

//==============================================================================
GPUDepthRange GPUImageShadowFilter::getFrameRange (const SxHeightMap& map) const noexcept
{
    // A frame range that has been set replaces the map's own and saves the scan, so filters given
    // the same frame range turn equal heights into equal levels.
    return frameRange.has_value() ? *frameRange : findGpuDepthRange (map);
}

int GPUImageShadowFilter::getFrameLongestSide (const SxHeightMap& map) const noexcept
{
    // The test is on frameRange, so the stored side counts only when a frame range is set as well.
    return frameRange.has_value() ? frameLongestSide : std::max (map.width, map.height);
}

bool GPUImageRenderShadowPaper::initWithHeightMap (const SxHeightMap& map, const GPUShadowOffsetFunction& offset, int lightIndex, float strength)
{
    const auto range = getFrameRange (map);
    // A span of 10 at strength 1 gives a distance of 1, whatever the size of the map.
    const float distance = std::abs (range.span()) * 0.1f * strength;
    return initWithDepth ({ renderShadowPaperFragmentShaderSource, 0, false }, map, nullptr, range, distance, offset, lightIndex, 0.01f);
}

bool GPUImageDropShadow::initWithHeightMap (const SxHeightMap& map, const GPUShadowOffsetFunction& offset, int lightIndex, float strength)
{
    const auto range = getFrameRange (map);
    // Here the distance also grows with the picture: span 10 at strength 1 gives 2 for a longest
    // side of 2048 and 0.5 for 512.
    const float distance = std::abs (range.span()) * 0.1f * strength * (float) getFrameLongestSide (map) / 1024.0f;
    return initWithDepth ({ dropShadowFragmentShaderSource, 0, false }, map, nullptr, range, distance, offset, lightIndex, 0.01f);
}

bool GPUImageRenderShadowPaperDualDepth::initWithHeightMap (const SxHeightMap& first, const SxHeightMap& second,
                                                            const GPUShadowOffsetFunction& offset, int lightIndex,
                                                            float strength, float factor)
{
    // The step is one level of the range, 1/255 of it, also for a flat map (whose levels are all 0).
    const auto range = getFrameRange (first);
    // A span of 10 with strength 1 and factor 2 gives about 0.43.
    const float distance = std::abs (range.span()) * 0.021568628f * strength * factor;
    // The range comes from the first map or the frame, so heights of the second map outside it are
    // held at level 0 or 255.
    return initWithDepth ({ renderShadowPaperDualDepthFragmentShaderSource, 255, true }, first, &second, range, distance,
                          offset, lightIndex, 1.0f / 255.0f);
}
