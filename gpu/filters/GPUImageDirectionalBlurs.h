#pragma once

#include "gpu/graph/GPUImageTwoPassTextureSamplingFilter.h"

//==============================================================================
/**
    A blur along a line at an angle (radians, image y pointing down), its length compiled
    into the program (the motion texts of GPUBlurShaderSources.h):
    type 1 walks one way, 2 both ways with falling weights, 3 one way with falling
    weights, 0 and every other type both ways with equal weights. Colours are averaged
    with alpha weights. Both passes run the same walk, so one render applies it twice;
    setPasses repeats the render on the filter's own output (glFinish after each repeat).

    The program is cached per class and replaced when another length or type needs
    another text; filters still holding the old program keep it. A length that is not
    finite leaves the filter not ready; lengths are capped at maxLength (negative acts
    as 0: the pixel alone). An angle that is not finite is refused (reported, the old
    angle kept).
*/
class GPUImageMotionBlur : public GPUImageTwoPassTextureSamplingFilter
{
public:
    GPUImageMotionBlur()
    {
        useProgramCache = true;
        compareCachedSource = true;
    }

    static constexpr float maxLength = 1000.0f;

    /** Builds the text for the type with the length (two decimals), inits both passes,
        then angle 0 and 1 render. Returns whether both programs linked. */
    virtual bool initWithLength (float length, int blurType);

    /** Stores the angle and queues "cosa", "sina" and "angle" of minus it for both passes. */
    virtual void setAngle (float angle);

    /** Renders per frame (capped). */
    virtual void setPasses (int passes);

    /** Both passes step one texel both ways: (1 / width, 1 / height). */
    void setupForFramebufferSize (const SxStrokePoint& size) override;

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    /** The fragment text for a type and a length (what initWithLength compiles). */
    static juce::String makeFragmentShader (float length, int blurType);

    float getAngle() const noexcept { return angle; }
    int getPasses() const noexcept { return passes; }
    int getBlurType() const noexcept { return blurType; }

protected:
    GLint firstAngleUniform = -1;
    GLint secondAngleUniform = -1;
    float angle = 0.0f;
    int passes = 1;
    int blurType = 0;
};

//==============================================================================
/**
    An eight-tap box blur along a turned direction: the centre (weight 0.5) and taps at
    1.5 .. 7.5 texel widths times "blurSpread" each side, turned by the angle, divided by
    8.5; both passes alike. Spread or angle values that are not finite are refused.
*/
class GPUImageAngledBoxBlurFilter : public GPUImageTwoPassTextureSamplingFilter
{
public:
    GPUImageAngledBoxBlurFilter() { useProgramCache = true; }

    /** Inits both passes, then angle 0, spread 1.0, 1 render. */
    void init() override;

    /** Stores the angle and queues "angle" = minus it for both passes. */
    virtual void setAngle (float angle);

    /** Stores the spread and queues "blurSpread" for both passes. */
    virtual void setBlurSpread (float spread);

    /** Renders per frame (capped). */
    virtual void setPasses (int passes);

    /** Both passes: (1 / width, 0). */
    void setupForFramebufferSize (const SxStrokePoint& size) override;

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    float getAngle() const noexcept { return angle; }
    float getBlurSpread() const noexcept { return blurSpread; }
    int getPasses() const noexcept { return passes; }

protected:
    GLint firstSpreadUniform = -1, secondSpreadUniform = -1;
    GLint firstAngleUniform = -1, secondAngleUniform = -1;
    float angle = 0.0f;
    float blurSpread = 1.0f;
    int passes = 1;
};
