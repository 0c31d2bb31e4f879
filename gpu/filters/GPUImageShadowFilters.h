#pragma once

#include "gpu/graph/GPUImageTextureSamplingFilter.h"

#include <functional>
#include <memory>
#include <optional>

struct SxHeightMap;

//==============================================================================
/**
    The shadow offset of a light: moves the point by the offset a paper height of
    distance casts for the light of the (float) index, as the shading engine's
    applyShadowOffset does. The filters pass a point at the origin and read x and y.
*/
using GPUShadowOffsetFunction = std::function<void (SxStrokePoint& point, float distance, float lightIndex)>;

/** The smallest and largest finite value of a height map (both 0 when it has none). */
struct GPUDepthRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float span() const noexcept { return maximum - minimum; }
};

/** A true search over the map's finite values. */
GPUDepthRange findGpuDepthRange (const SxHeightMap& map) noexcept;

/** The depth level of a height: (value - minimum) / (span / 255) in single precision,
    clamped to 0..255 and truncated; 0 for a flat range or a value that is not finite. */
int gpuDepthLevel (float value, const GPUDepthRange& range) noexcept;

//==============================================================================
/**
    The base of the shadow filters: quantises a height map into a depth image (level in
    the red byte, the second map's level in the green byte of the dual-depth filter, the
    other bytes 0), computes the shadow displacement of one light and draws a shadow
    program that writes grey coverage (gpu/shaders/GPUShadowShaderSources.h). The depth
    image is uploaded on unit 4 ("depthImageTexture", GL_NEAREST, edges clamped) at every
    render into one texture, and the depth uniforms are sent before every draw.

    Use: construct, initWithHeightMap, connect the image to shade (of the map's size),
    render, read back, release. A filter without a depth image (not initialised, an
    empty map, a second map of another size) is not ready: it draws nothing and reports
    the failure in the thread's GLFailureScope.

    Threads: the thread that holds the GPU context; the height maps and the offset
    function are used only during initWithHeightMap.
*/
class GPUImageShadowFilter : public GPUImageTextureSamplingFilter
{
public:
    /** The output texture, the depth texture and the depth image. */
    void deleteOutputTexture() override;

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    /** Linked, with a depth image. */
    bool isReady() const override;

    /** Makes later initWithHeightMap calls quantise over range and scale their distance by
        longestSide, the whole map's, instead of the (cropped) map they are given: every
        tile of a map then casts the shadow the whole map casts there. */
    void setWholeMapFrame (const GPUDepthRange& range, int longestSide) noexcept
    {
        frameRange = range;
        frameLongestSide = longestSide;
    }

    const SxImageRgbaBytes* getDepthImage() const noexcept { return depthImage.get(); }
    float getShadowDisplaceX() const noexcept { return displaceX; }
    float getShadowDisplaceY() const noexcept { return displaceY; }
    float getDepthScaler() const noexcept { return depthScaler; }
    float getDepthClosenessCheck() const noexcept { return closenessCheck; }

protected:
    /** What a class fixes: its program text (with "HARD_CODED_LENGTH"), the loop length
        put in for it, and whether it sends the closeness uniforms. */
    struct Program
    {
        const char* fragmentSource;
        int hardCodedLength;
        bool dualDepth;
    };

    /** Steps 1 to 7 of every class: the depth image from first (and second), the
        displacement of distance through the offset, the program and its uniforms.
        Answers whether the filter is ready to draw. */
    bool initWithDepth (const Program& program, const SxHeightMap& first, const SxHeightMap* second,
                        const GPUDepthRange& range, float distance, const GPUShadowOffsetFunction& offset,
                        int lightIndex, float newDepthScaler);

    /** The texel size, strength and the depth uniforms. */
    void sendDirectUniforms() override;

    /** The map's own range, or the whole map's when a frame is set. */
    GPUDepthRange getFrameRange (const SxHeightMap& map) const noexcept;

    /** max (width, height) of the map, or of the whole map when a frame is set. */
    int getFrameLongestSide (const SxHeightMap& map) const noexcept;

    std::unique_ptr<SxImageRgbaBytes> depthImage;
    GLuint depthTexture = 0;
    GLint depthSamplerUniform = -1;
    bool sendsCloseness = false;
    float depthScaler = 0.01f;
    float displaceX = 0.0f;
    float displaceY = 0.0f;
    float closenessCheck = 0.0f;
    std::optional<GPUDepthRange> frameRange;
    int frameLongestSide = 0;
};

/** The paper's shadow from one height map: the ray starts at each pixel's own depth;
    distance range x 0.1 x strength, "depthScaler" 0.01. */
class GPUImageRenderShadowPaper : public GPUImageShadowFilter
{
public:
    GPUImageRenderShadowPaper() { useProgramCache = compareCachedSource = true; }

    virtual bool initWithHeightMap (const SxHeightMap& map, const GPUShadowOffsetFunction& offset, int lightIndex, float strength);
};

/** The shadow a relief drops on the flat ground: as the paper shadow with every ray
    starting on the floor; distance range x 0.1 x strength x max (width, height) / 1024. */
class GPUImageDropShadow : public GPUImageShadowFilter
{
public:
    GPUImageDropShadow() { useProgramCache = compareCachedSource = true; }

    virtual bool initWithHeightMap (const SxHeightMap& map, const GPUShadowOffsetFunction& offset, int lightIndex, float strength);
};

/** The paper's shadow from two height maps over the first map's range, marched one depth
    level per step (255 steps); distance range x 5.5 / 255 x strength x factor,
    "depthScaler" 1/255, "depthClosenessCheck" 4/255, "closenessAccuracy" 3. */
class GPUImageRenderShadowPaperDualDepth : public GPUImageShadowFilter
{
public:
    GPUImageRenderShadowPaperDualDepth() { compareCachedSource = true; }

    virtual bool initWithHeightMap (const SxHeightMap& first, const SxHeightMap& second, const GPUShadowOffsetFunction& offset,
                                    int lightIndex, float strength, float factor);
};
